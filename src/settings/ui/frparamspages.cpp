// The pages of the Preferences dialog whose changes act at once: Make-up,
// Files Highlight and Windows Shortcuts.
#include "settings/ui/colorselect.h"
#include "settings/ui/dialogservices.h"
#include "settings/ui/fontdialog.h"
#include "settings/ui/frparams.h"
#include "settings/ui/frparams_p.h"
#include "settings/ui/hotkeyedit.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// String indices looked up through DialogString, or the strings callback that FontDescription
// receives. kNoFontString is the text shown in place of a font description for an element that has
// no font.
constexpr int kNoFontString = 36;
constexpr int kBoldString = 118;
constexpr int kItalicString = 119;
constexpr int kStrikeOutString = 120;
constexpr int kUnderlineString = 121;

// The rule's colour rides on its row.
constexpr int kRuleColor = Qt::UserRole;

// Push button for these pages, named by its language-file key. Auto-default is off so a focused
// button does not become the dialog's default button.
QPushButton* button(const char* name, const char* text, QWidget* parent) {
    auto* b = new QPushButton(QLatin1String(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

using params::checkBox;
using params::label;

// Each rule in its own colour on the files browser's background; the selected
// row is framed in the rule's colour instead of being filled.
class TRuleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Fill for every row. applyRulesLook sets it to the same colour it gives the list's Base role,
    // taken from the BrFiles element.
    QColor Background;

    // Paints the whole row by hand. It fills the background, then draws the text in the colour
    // stored under kRuleColor, inset 3 px on each side. The selection frame is shrunk by 1 px so
    // its right and bottom edges stay inside option.rect. save/restore keep this row's pen and
    // font from carrying over to the next row's painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->fillRect(option.rect, Background);
        const QColor color = index.data(kRuleColor).value<QColor>();
        painter->setPen(color);
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_Selected) {
            painter->setPen(color);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
};

} // namespace

// Each attribute gives its letter when set and "· " when not, in the order A, R, H, S, D. For
// example, masks "*.txt" with Archive and Hidden set become "*.txt (A· H· · )".
QString TfrParams::RuleText(const THLItem& rule) {
    QString marks;
    const std::pair<quint32, char> order[] = {
        {faArchive, 'A'}, {faReadOnly, 'R'}, {faHidden, 'H'}, {faSystem, 'S'}, {faDirectory, 'D'}};
    for (const auto& [bit, letter] : order)
        marks += rule.Attributes & bit ? QString(QLatin1Char(letter)) : QStringLiteral("\u00B7 ");
    return QStringLiteral("%1 (%2)").arg(rule.Masks, marks);
}

// Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out. The bold string opens the list without
// a leading space, and each further style is appended as " name,". For example, bold plus italic
// for "Arial" at 10 pt gives "Arial, 10 pt, <bold>, <italic>, <colour name>". With no style bits
// the style part is empty, leaving two spaces before the colour name.
QString TfrParams::FontDescription(const TFontData& font,
                                   const std::function<QString(int)>& strings) {
    QString style;
    if (font.Style & 1)
        style = strings(kBoldString) + QLatin1Char(',');
    const std::pair<quint8, int> more[] = {
        {2, kItalicString}, {4, kUnderlineString}, {8, kStrikeOutString}};
    for (const auto& [bit, string] : more)
        if (font.Style & bit)
            style = QStringLiteral("%1 %2,").arg(style, strings(string));
    return QStringLiteral("%1, %2 pt, %3 %4")
        .arg(font.Name)
        .arg(font.Size)
        .arg(style, ColorName(font.Color));
}

// ---------------------------------------------------------------- Make-up

void TfrParams::buildMakeUp() {
    // Every control is parented to tsMakeUp; addTab then places the page in pcParams.
    tsMakeUp = new QWidget;
    tsMakeUp->setObjectName(QStringLiteral("tsMakeUp"));
    lbxElements = new QListWidget(tsMakeUp);
    lbxElements->setObjectName(QStringLiteral("lbxElements"));
    // The buddy makes the label's & mnemonic move focus to the element list.
    QLabel* elements = label("lbElements", "Interface &element:", tsMakeUp, lbxElements);
    lbSample = new QLabel(QStringLiteral("AaBbCcXxYyZz\n0123456789\nSample text"), tsMakeUp);
    lbSample->setObjectName(QStringLiteral("lbSample"));
    lbSample->setAutoFillBackground(true);
    lbSample->setFrameShape(QFrame::StyledPanel);
    lbSample->setAlignment(Qt::AlignCenter);
    lbSample->setMinimumHeight(70);
    QLabel* sample = label("lbSampleCaption", "Sample:", tsMakeUp, lbSample);
    cgColors = new TColorGrid(tsMakeUp);
    cgColors->setObjectName(QStringLiteral("cgColors"));
    // The Color label's buddy is the grid, so its mnemonic lands on the grid's first cell.
    cgColors->setFocusProxy(cgColors->Cell(0));
    QLabel* color = label("lbColor", "&Color:", tsMakeUp, cgColors);
    btColor = new TColorSelectButton(tsMakeUp);
    btColor->setObjectName(QStringLiteral("btColor"));
    btColor->setText(QStringLiteral("Other colors"));
    lbFontName = new QLabel(tsMakeUp);
    lbFontName->setObjectName(QStringLiteral("lbFontName"));
    lbFontName->setWordWrap(true);
    // Selectable text lets the font description be copied.
    lbFontName->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    btFont = button("btFont", "Change ...", tsMakeUp);
    QLabel* font = label("lbFont", "&Font:", tsMakeUp, btFont);

    auto* right = new QVBoxLayout;
    right->addWidget(sample);
    right->addWidget(lbSample);
    right->addWidget(color);
    auto* colors = new QHBoxLayout;
    colors->addWidget(cgColors);
    colors->addWidget(btColor, 0, Qt::AlignTop);
    colors->addStretch(1);
    right->addLayout(colors);
    right->addWidget(font);
    right->addWidget(lbFontName);
    right->addWidget(btFont, 0, Qt::AlignLeft);
    right->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(elements);
    left->addWidget(lbxElements, 1);
    // The element list and the editing column get equal stretch.
    auto* layout = new QHBoxLayout(tsMakeUp);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    pcParams->addTab(tsMakeUp, QStringLiteral("Make-up"));

    // Changing the element row reloads the right-hand controls. The grid and the "Other colors"
    // button both feed the same colour slot.
    connect(lbxElements, &QListWidget::currentRowChanged, this, &TfrParams::elementSelected);
    connect(cgColors, &TColorGrid::colorChosen, this, &TfrParams::elementColorChosen);
    connect(btColor, &TColorSelectButton::colorChosen, this, &TfrParams::elementColorChosen);
    connect(btFont, &QPushButton::clicked, this, &TfrParams::chooseFont);
}

void TfrParams::elementSelected() {
    refreshElement();
}

// Loads the selected element into the controls. m_loading is saved and restored rather than simply
// cleared, so a call made while another fill already holds the flag leaves it set for that caller.
void TfrParams::refreshElement() {
    const int row = lbxElements->currentRow();
    // A row of -1 (empty list or no selection), or one past the configured elements, leaves the
    // page as it is.
    if (!d.Config || row < 0 || row >= d.Config->Elements.Count())
        return;
    const bool loading = m_loading;
    m_loading = true;
    const TInterfaceElement& e = d.Config->Elements[row];
    const bool hasFont = e.Font.has_value();
    const bool hasColor = e.Flags & TInterfaceElement::HasColor;
    for (QWidget* w : {static_cast<QWidget*>(lbFontName), static_cast<QWidget*>(btFont)})
        w->setEnabled(hasFont);
    for (QWidget* w : {static_cast<QWidget*>(cgColors), static_cast<QWidget*>(btColor)})
        w->setEnabled(hasColor);
    // Starts from the dialog's own palette, so an element without a colour or font shows the
    // dialog's defaults in the sample.
    QPalette palette = this->palette();
    if (hasColor)
        palette.setColor(QPalette::Window, ColorFromStored(e.Color, palette));
    if (hasFont)
        palette.setColor(QPalette::WindowText, ColorFromStored(e.Font->Color, palette));
    lbSample->setPalette(palette);
    lbSample->setFont(hasFont ? FontFromData(*e.Font) : font());
    lbFontName->setText(hasFont ? FontDescription(*e.Font, DialogString)
                                : DialogString(kNoFontString));
    // The grid gets a fixed value when the element has no colour, while the button always receives
    // the stored e.Color.
    cgColors->SetColor(hasColor ? e.Color : 0xFFFFFFFFu);
    btColor->SetColor(e.Color);
    m_loading = loading;
}

// Writes the chosen colour straight into d.Config and applies it at once. Elements without
// HasColor ignore the choice.
void TfrParams::elementColorChosen(quint32 color) {
    const int row = lbxElements->currentRow();
    if (!d.Config || row < 0 || row >= d.Config->Elements.Count())
        return;
    TInterfaceElement& e = d.Config->Elements[row];
    if (!(e.Flags & TInterfaceElement::HasColor))
        return;
    e.Color = color;
    refreshElement();
    elementsChangedNow();
}

void TfrParams::chooseFont() {
    const int row = lbxElements->currentRow();
    if (!d.Config || row < 0 || row >= d.Config->Elements.Count())
        return;
    TInterfaceElement& e = d.Config->Elements[row];
    // Only elements that carry a font can have it changed.
    if (!e.Font)
        return;
    TFontDialog dialog(FontFromData(*e.Font), e.Font->Color, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QFont chosen = dialog.SelectedFont();
    TFontData& data = *e.Font;
    data.Color = dialog.SelectedColor();
    data.Name = chosen.family();
    // QFont::pointSize() is -1 for a font sized in pixels; in that case the previous size is kept.
    if (chosen.pointSize() > 0)
        data.Size = chosen.pointSize();
    // Packs the same bits that FontDescription reads back.
    data.Style = quint8((chosen.bold() ? 1 : 0) | (chosen.italic() ? 2 : 0) |
                        (chosen.underline() ? 4 : 0) | (chosen.strikeOut() ? 8 : 0));
    // A fixed-pitch choice sets Pitch to 2. Otherwise a stored 2 drops to 0 and any other value is
    // kept, so choosing a proportional font clears only the fixed mark.
    data.Pitch = chosen.fixedPitch() ? 2 : data.Pitch == 2 ? 0 : data.Pitch;
    refreshElement();
    elementsChangedNow();
}

// Marks pcInterfaceElements as changed and pushes it to the running program through ApplyConfig
// when that callback is set. It then re-tints the Files Highlight page, whose colours and font
// come from the BrFiles element.
void TfrParams::elementsChangedNow() {
    changed(pcInterfaceElements);
    if (d.ApplyConfig)
        d.ApplyConfig(pcInterfaceElements);
    applyRulesLook();
}

// ---------------------------------------------------------------- Files Highlight

void TfrParams::buildHighlight() {
    tsHighlight = new QWidget;
    tsHighlight->setObjectName(QStringLiteral("tsHighlight"));
    cbUseHighlight = checkBox("cbUseHighlight", "&Use files highlighting", tsHighlight);
    edMasks = new QLineEdit(tsHighlight);
    edMasks->setObjectName(QStringLiteral("edMasks"));
    QLabel* masks = label(
        "lbMasks", "Extension &masks (with optional * and ?) divided by semicolon:", tsHighlight,
        edMasks);
    auto* attributes = new QGroupBox(QStringLiteral(" Attributes for group "), tsHighlight);
    attributes->setObjectName(QStringLiteral("gbAttributes"));
    cbAttrSystem = checkBox("cbAttrSystem", "System", attributes);
    cbAttrHidden = checkBox("cbAttrHidden", "Hidden", attributes);
    cbAttrReadOnly = checkBox("cbAttrReadOnly", "Read only", attributes);
    cbAttrDirectory = checkBox("cbAttrDirectory", "Directory", attributes);
    cbAttrArchive = checkBox("cbAttrArchive", "Archive", attributes);
    auto* attrLayout = new QVBoxLayout(attributes);
    for (QCheckBox* box :
         {cbAttrSystem, cbAttrHidden, cbAttrReadOnly, cbAttrDirectory, cbAttrArchive})
        attrLayout->addWidget(box);

    lbxRules = new QListWidget(tsHighlight);
    lbxRules->setObjectName(QStringLiteral("lbxRules"));
    // The list is the delegate's parent, and applyRulesLook casts the list's delegate back to
    // TRuleDelegate.
    lbxRules->setItemDelegate(new TRuleDelegate(lbxRules));
    QLabel* rules = label("lbRules", "&Registered extension masks:", tsHighlight, lbxRules);
    btRuleUp = new QToolButton(tsHighlight);
    btRuleUp->setObjectName(QStringLiteral("btRuleUp"));
    btRuleUp->setArrowType(Qt::UpArrow);
    btRuleUp->setText(QStringLiteral("Up"));
    btRuleDown = new QToolButton(tsHighlight);
    btRuleDown->setObjectName(QStringLiteral("btRuleDown"));
    btRuleDown->setArrowType(Qt::DownArrow);
    btRuleDown->setText(QStringLiteral("Down"));
    btRuleColor = new TColorSelectButton(tsHighlight);
    btRuleColor->setObjectName(QStringLiteral("btRuleColor"));
    btRuleColor->setText(QStringLiteral(" Co&lor "));
    btRuleChange = button("btRuleChange", "&Change", tsHighlight);
    btRuleAdd = button("btRuleAdd", "A&dd", tsHighlight);
    btRuleDelete = button("btRuleDelete", "%61", tsHighlight);

    // The rule list spans rows 4–6; row 6 takes the extra height and column 0 the extra width.
    auto* grid = new QGridLayout(tsHighlight);
    grid->addWidget(cbUseHighlight, 0, 0, 1, 3);
    grid->addWidget(masks, 1, 0, 1, 3);
    grid->addWidget(edMasks, 2, 0, 1, 2);
    grid->addWidget(btRuleColor, 2, 2);
    grid->addWidget(rules, 3, 0, 1, 2);
    grid->addWidget(lbxRules, 4, 0, 3, 1);
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(btRuleUp);
    arrows->addWidget(btRuleDown);
    arrows->addStretch(1);
    grid->addLayout(arrows, 4, 1, 3, 1);
    grid->addWidget(attributes, 4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btRuleChange);
    buttons->addWidget(btRuleAdd);
    buttons->addWidget(btRuleDelete);
    grid->addLayout(buttons, 7, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(6, 1);
    pcParams->addTab(tsHighlight, QStringLiteral("Files Highlight"));

    // Toggling only marks pcHighlight as changed; the rules themselves are edited in place in
    // d.Config.
    connect(cbUseHighlight, &QCheckBox::toggled, this, [this] { changed(pcHighlight); });
    // Clicking the row that is already current emits no currentRowChanged, so itemClicked is
    // connected too, and both reload the editors.
    connect(lbxRules, &QListWidget::itemClicked, this, &TfrParams::ruleClicked);
    connect(lbxRules, &QListWidget::currentRowChanged, this, &TfrParams::ruleClicked);
    connect(btRuleColor, &TColorSelectButton::colorChosen, this, &TfrParams::setRuleColor);
    connect(btRuleChange, &QPushButton::clicked, this, &TfrParams::changeRule);
    connect(btRuleAdd, &QPushButton::clicked, this, &TfrParams::addRule);
    connect(btRuleDelete, &QPushButton::clicked, this, &TfrParams::deleteRule);
    connect(btRuleUp, &QToolButton::clicked, this, [this] { moveRule(-1); });
    connect(btRuleDown, &QToolButton::clicked, this, [this] { moveRule(1); });
}

// Shows the rules on the files browser's background and in its font, so each rule's colour reads
// as it will in the browser. It does nothing until d.Config holds a BrFiles element.
void TfrParams::applyRulesLook() {
    if (!d.Config)
        return;
    const TInterfaceElement* files = d.Config->Elements.ElementByName(QStringLiteral("BrFiles"));
    if (!files)
        return;
    QPalette palette = lbxRules->palette();
    const QColor back = ColorFromStored(files->Color, palette);
    palette.setColor(QPalette::Base, back);
    if (files->Font) {
        lbxRules->setFont(FontFromData(*files->Font));
        edMasks->setFont(FontFromData(*files->Font));
    }
    lbxRules->setPalette(palette);
    // The delegate's fill is read only in paint, so the viewport update below is needed for it to
    // show.
    static_cast<TRuleDelegate*>(lbxRules->itemDelegate())->Background = back;
    QPalette editPalette = edMasks->palette();
    editPalette.setColor(QPalette::Base, back);
    // The mask edit keeps the current rule colour as its text colour over the new background.
    editPalette.setColor(QPalette::Text, ColorFromStored(m_ruleColor, editPalette));
    edMasks->setPalette(editPalette);
    lbxRules->viewport()->update();
}

// Rebuilds the list from d.Config, which is read without a check and must be set. Each item keeps
// its rule's colour under kRuleColor for the delegate.
void TfrParams::fillRules(int select) {
    const THighlightRules& rules = d.Config->HighlightRules;
    const bool loading = m_loading;
    m_loading = true;
    lbxRules->clear();
    for (int i = 0; i < rules.RuleCount(); ++i) {
        auto* item = new QListWidgetItem(RuleText(rules.Rule(i)), lbxRules);
        item->setData(kRuleColor, ColorFromStored(rules.Rule(i).Color, lbxRules->palette()));
    }
    // The selection is clamped; for example, 5 with 3 rules selects row 2. An empty list selects
    // nothing. Setting the row emits currentRowChanged, which loads that rule into the editors
    // through ruleClicked.
    if (rules.RuleCount() > 0)
        lbxRules->setCurrentRow(qBound(0, select, rules.RuleCount() - 1));
    m_loading = loading;
}

void TfrParams::ruleClicked() {
    const int row = lbxRules->currentRow();
    if (!d.Config || row < 0 || row >= d.Config->HighlightRules.RuleCount())
        return;
    const THLItem& rule = d.Config->HighlightRules.Rule(row);
    edMasks->setText(rule.Masks);
    btRuleColor->SetColor(rule.Color);
    // Sets m_ruleColor and tints the mask edit with the rule's colour.
    setRuleColor(rule.Color);
    cbAttrSystem->setChecked(rule.Attributes & faSystem);
    cbAttrHidden->setChecked(rule.Attributes & faHidden);
    cbAttrReadOnly->setChecked(rule.Attributes & faReadOnly);
    cbAttrDirectory->setChecked(rule.Attributes & faDirectory);
    cbAttrArchive->setChecked(rule.Attributes & faArchive);
}

// The inverse of the checkbox loading in ruleClicked: one bit for each checked box.
quint32 TfrParams::ruleAttributes() const {
    const std::pair<QCheckBox*, quint32> boxes[] = {{cbAttrSystem, faSystem},
                                                    {cbAttrHidden, faHidden},
                                                    {cbAttrReadOnly, faReadOnly},
                                                    {cbAttrDirectory, faDirectory},
                                                    {cbAttrArchive, faArchive}};
    quint32 attributes = 0;
    for (const auto& [box, bit] : boxes)
        if (box->isChecked())
            attributes |= bit;
    return attributes;
}

// m_ruleColor is the colour changeRule stores and the one applyRulesLook uses for the mask edit's
// text.
void TfrParams::setRuleColor(quint32 color) {
    m_ruleColor = color;
    QPalette palette = edMasks->palette();
    palette.setColor(QPalette::Text, ColorFromStored(color, palette));
    edMasks->setPalette(palette);
}

// Overwrites the current rule with the editors' values, then rebuilds the list keeping the same
// row selected.
void TfrParams::changeRule() {
    const int row = lbxRules->currentRow();
    if (!d.Config || row < 0 || row >= d.Config->HighlightRules.RuleCount())
        return;
    THLItem& rule = d.Config->HighlightRules.Rule(row);
    rule.Masks = edMasks->text();
    rule.Color = m_ruleColor;
    rule.Attributes = ruleAttributes();
    fillRules(row);
    changed(pcHighlight);
}

void TfrParams::addRule() {
    if (!d.Config)
        return;
    d.Config->HighlightRules.AddRule(edMasks->text(), btRuleColor->Color(), ruleAttributes());
    // Wherever AddRule places the new rule, the first row ends up selected.
    fillRules(0);
    changed(pcHighlight);
}

void TfrParams::deleteRule() {
    const int row = lbxRules->currentRow();
    if (!d.Config || row < 0 || row >= d.Config->HighlightRules.RuleCount())
        return;
    d.Config->HighlightRules.DeleteRule(row);
    // The rule now at the same place, or the one before when the last went.
    fillRules(qMin(row, d.Config->HighlightRules.RuleCount() - 1));
    // Reloads the editors from the rule now selected. With no rules left it returns at once, and
    // the editors keep the deleted rule's values.
    ruleClicked();
    changed(pcHighlight);
}

// by is -1 for Up or +1 for Down. A move past either end is ignored, and the selection follows the
// moved rule.
void TfrParams::moveRule(int by) {
    const int row = lbxRules->currentRow();
    if (!d.Config || row < 0)
        return;
    const int to = row + by;
    if (to < 0 || to >= d.Config->HighlightRules.RuleCount())
        return;
    d.Config->HighlightRules.MoveRule(row, to);
    fillRules(to);
    changed(pcHighlight);
}

// ---------------------------------------------------------------- Windows Shortcuts

void TfrParams::buildShortcuts() {
    tsShortcuts = new QWidget;
    tsShortcuts->setObjectName(QStringLiteral("tsShortcuts"));
    lvShortcuts = new QTreeWidget(tsShortcuts);
    lvShortcuts->setObjectName(QStringLiteral("lvShortcuts"));
    // A flat list: no expand markers in the first column.
    lvShortcuts->setRootIsDecorated(false);
    lvShortcuts->setHeaderLabels({QStringLiteral("Action"), QStringLiteral("Shortcut")});
    lvShortcuts->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    QLabel* list = label("lbShortcuts",
                         "Following system wide &shortcuts are available for Tessaro:", tsShortcuts,
                         lvShortcuts);
    hkShortcut = new THotKeyEdit(tsShortcuts);
    hkShortcut->setObjectName(QStringLiteral("hkShortcut"));
    lbHotKey = label("lbHotKey", "&Assigned shortcut:", tsShortcuts, hkShortcut);
    btShortcutChange = button("btShortcutChange", "&Change", tsShortcuts);
    lbShortcutTaken = label("lbShortcutTaken",
                            "This shortcut is used by another program. The previous shortcut "
                            "stays; choose another one.",
                            tsShortcuts);
    lbShortcutTaken->setWordWrap(true);
    // Shown only after changeShortcut is refused, and hidden again when another row is selected.
    lbShortcutTaken->setVisible(false);
    // Where the desktop keeps system-wide keys to itself, the user binds the
    // commands there.
    lbShortcutsElsewhere =
        label("lbShortcutsElsewhere",
              "This desktop gives programs no system-wide shortcuts. Bind the commands to keys "
              "in the compositor's configuration instead, for example tessaro-cli paste 1 or "
              "tessaro-cli toggle (tessaro-cli --help lists them all).",
              tsShortcuts);
    lbShortcutsElsewhere->setWordWrap(true);
    lbShortcutsElsewhere->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbShortcutsElsewhere->setVisible(false);
    // The editing controls stay disabled until shortcutSelected finds a row that can be edited.
    for (QWidget* w : {static_cast<QWidget*>(lbHotKey), static_cast<QWidget*>(hkShortcut),
                       static_cast<QWidget*>(btShortcutChange)})
        w->setEnabled(false);

    auto* layout = new QVBoxLayout(tsShortcuts);
    layout->addWidget(lbShortcutsElsewhere);
    layout->addWidget(list);
    layout->addWidget(lvShortcuts, 1);
    auto* edit = new QHBoxLayout;
    edit->addWidget(lbHotKey);
    edit->addWidget(hkShortcut, 1);
    edit->addWidget(btShortcutChange);
    layout->addLayout(edit);
    layout->addWidget(lbShortcutTaken);
    pcParams->addTab(tsShortcuts, QStringLiteral("Windows Shortcuts"));

    connect(lvShortcuts, &QTreeWidget::currentItemChanged, this, &TfrParams::shortcutSelected);
    connect(btShortcutChange, &QPushButton::clicked, this, &TfrParams::changeShortcut);
}

void TfrParams::fillShortcuts() {
    lvShortcuts->clear();
    const TSysShortcutRows& rows = d.Shortcuts;
    // A missing Offered callback counts as offered, so the notice appears only when the callback
    // exists and returns false.
    lbShortcutsElsewhere->setVisible(rows.Offered && !rows.Offered());
    // Without a Count callback the list stays empty.
    if (!rows.Count)
        return;
    for (int i = 0; i < rows.Count(); ++i)
        new QTreeWidgetItem(lvShortcuts, {rows.Description(i), ShortCutText(rows.ShortCut(i))});
}

void TfrParams::shortcutSelected() {
    const int row = lvShortcuts->currentIndex().row();
    const bool offered = !d.Shortcuts.Offered || d.Shortcuts.Offered();
    // Editing needs a selected row, a ShortCut getter and a desktop that offers system-wide keys.
    const bool on = row >= 0 && d.Shortcuts.ShortCut && offered;
    for (QWidget* w : {static_cast<QWidget*>(lbHotKey), static_cast<QWidget*>(hkShortcut),
                       static_cast<QWidget*>(btShortcutChange)})
        w->setEnabled(on);
    lbShortcutTaken->setVisible(false);
    if (!on)
        return;
    hkShortcut->SetShortCut(d.Shortcuts.ShortCut(row));
    hkShortcut->setFocus();
}

void TfrParams::changeShortcut() {
    const int row = lvShortcuts->currentIndex().row();
    if (row < 0 || !d.Shortcuts.SetShortCut)
        return;
    // The row's text is re-read from ShortCut after the call, so a refused change shows the
    // shortcut that stayed.
    const bool accepted = d.Shortcuts.SetShortCut(row, hkShortcut->ShortCut());
    if (QTreeWidgetItem* item = lvShortcuts->topLevelItem(row))
        item->setText(1, ShortCutText(d.Shortcuts.ShortCut(row)));
    lbShortcutTaken->setVisible(!accepted);
    if (!accepted) {
        // An Alert event lets assistive tools announce the refusal.
        QAccessibleEvent alert(lbShortcutTaken, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    hkShortcut->setFocus();
}

} // namespace tessaro
