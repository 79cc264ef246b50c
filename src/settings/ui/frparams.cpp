/*
 * Builds the Preferences dialog page by page, loads the configuration into it and writes it back.
 * The constructor calls one build function per tab, adds the button row, translates the form and
 * derives accessible names; unless FormOnly is set or there is no configuration, it snapshots the
 * interface elements, fills the controls and shows the General page. watch connects each control's
 * change signal to changed, which ORs a TParamsChange bit into m_changes and enables Apply, except
 * while fill runs with m_loading set. Apply copies the controls into TParams, some groups only
 * when their bit is set, and passes the set to ApplyConfig. reject puts back the element snapshot.
 */
#include "settings/ui/frparams.h"
#include "settings/ui/frparams_p.h"

#include "localization/localizator.h"
#include "settings/ui/colorselect.h"
#include "settings/ui/dialogservices.h"
#include "settings/ui/hotkeyedit.h"
#include "settings/ui/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessaro {

// The autostart entry's failures (docs/language-strings.md).
constexpr int kAutostartNotWritten = 195;
constexpr int kAutostartNotRemoved = 196;

namespace {

// Language strings of the buttons.
constexpr int kCancelString = 21;
// These become captions "%21" and "%62", which ResolveStringRef turns into language strings once
// the form is translated.
constexpr int kApplyString = 62;
constexpr int kDeleteString = 61;

// Folder listing bits edited on the General page.
constexpr quint32 kUpperFolders = 1u << 1;
// Apply sets or clears only these bits of ListingFlags; every other bit keeps its stored value.
constexpr quint32 kUnsplitFolders = 1u << 2;
constexpr quint32 kShowHidden = 1u << 12;

// Tree items carry their capture bit or confirmation index here.
constexpr int kItemValue = Qt::UserRole;

using params::checkBox;
using params::label;

// A number field: the window colour while enabled, the button face while not.
QSpinBox* numberField(const char* name, int min, int max, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(QLatin1String(name));
    // setRange also clamps later setValue calls, so a stored value above the maximum shows as the
    // maximum (for example, 40000 KBytes in a 1..32767 field shows 32767).
    field->setRange(min, max);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Button));
    field->setPalette(palette);
    return field;
}

// A check box that switches a number field and its unit on and off.
void pairWithField(QCheckBox* box, QSpinBox* field, QLabel* unit) {
    // toggled fires only on a real change of state, which is why fill sets each paired box twice.
    QObject::connect(box, &QCheckBox::toggled, field, [field, unit](bool on) {
        field->setEnabled(on);
        unit->setEnabled(on);
    });
}

// The value under kItemValue marks an item as an option; forEachValueItem uses it to tell options
// from headings.
QTreeWidgetItem* checkItem(QTreeWidgetItem* parent, const char* text, int value) {
    auto* item = new QTreeWidgetItem(parent, {QLatin1String(text)});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, kItemValue, value);
    return item;
}

QTreeWidgetItem* heading(QTreeWidget* tree, const char* text) {
    auto* item = new QTreeWidgetItem(tree, {QLatin1String(text)});
    // Headings are not user-checkable and carry no kItemValue data, so fill and Apply pass over
    // them.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

template <typename F> void forEachValueItem(QTreeWidget* tree, F f) {
    // QTreeWidgetItemIterator walks the whole tree, children included, so items nested under
    // headings are reached.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, kItemValue).isValid())
            f(*it);
}

} // namespace

TfrParams::TfrParams(const TfrParamsDeps& deps, QWidget* parent) : QDialog(parent), d(deps) {
    setObjectName(QStringLiteral("frParams"));
    setWindowTitle(QStringLiteral("Preferences"));
    pcParams = new QTabWidget(this);
    pcParams->setObjectName(QStringLiteral("pcParams"));
    buildGeneral();
    buildClipboard();
    buildViewer();
    buildConfirmations();
    buildMakeUp();
    buildHighlight();
    buildShortcuts();
    buildPrivacy();
    // buildButtons must run before the layout below, which places btHelp, btOk, btCancel and
    // btApply; nameControls likewise needs every page built.
    buildButtons();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcParams, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btHelp);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    buttons->addWidget(btApply);
    layout->addLayout(buttons);

    TranslateDialogForm(this);
    nameControls();
    // A FormOnly dialog stops after building and naming: captions stay as string references,
    // nothing is filled and page changes are not connected.
    if (d.FormOnly)
        return;
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(btCancel), static_cast<QAbstractButton*>(btApply),
          static_cast<QAbstractButton*>(btRuleDelete)})
        ResolveStringRef(b);
    if (!d.Config)
        return;
    // The snapshot holds the element fonts and colours as they were at opening; Make-up edits act
    // on the configuration at once, and reject copies this snapshot back.
    for (int i = 0; i < d.Config->Elements.Count(); ++i)
        m_elementCopies.push_back(d.Config->Elements[i]);
    // fill runs with m_loading set, so loading the values marks no change and Apply stays
    // disabled.
    fill();
    connect(pcParams, &QTabWidget::currentChanged, this, &TfrParams::pageChanged);
    ShowPage(tpGeneral);
}

TfrParams::~TfrParams() = default;

// Controls without a caption or a label of their own are read by the text
// beside them, in the language the form was translated to.
void TfrParams::nameControls() {
    // Removes mnemonic ampersands and surrounding spaces: "Do not capture text fragments &Larger
    // than " becomes "Do not capture text fragments Larger than".
    auto plain = [](QString text) { return text.remove(QLatin1Char('&')).trimmed(); };
    pcParams->setAccessibleName(windowTitle());
    const std::pair<QSpinBox*, QCheckBox*> fields[] = {{seMinSize, cbMinSize},
                                                       {seMaxSize, cbMaxSize},
                                                       {sePreviewDelay, cbPreviewDelay},
                                                       {sePreviewMax, cbPreviewMax}};
    for (const auto& [field, box] : fields)
        field->setAccessibleName(plain(box->text()));
    // The formats tree takes the text of its single top-level heading, "Process following formats"
    // in translated form.
    tvFormats->setAccessibleName(plain(tvFormats->topLevelItem(0)->text(0)));
    // A label with a buddy names that buddy, except buttons, which already have a caption of their
    // own; lbConfirmations names tvConfirmations this way.
    for (QLabel* l : findChildren<QLabel*>())
        if (QWidget* buddy = l->buddy(); buddy && !qobject_cast<QAbstractButton*>(buddy))
            buddy->setAccessibleName(plain(l->text()));
    // When no label named lbFont exists, findChild returns null and lbFontName is left unnamed.
    if (auto* font = findChild<QLabel*>(QStringLiteral("lbFont")))
        lbFontName->setAccessibleName(plain(font->text()));
}

// ---------------------------------------------------------------- pages

void TfrParams::buildGeneral() {
    tsGeneral = new QWidget;
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    cbAutostart = checkBox("cbAutostart", "Launch Tessaro with Windows", tsGeneral);
    cbMinimizeToTray = checkBox("cbMinimizeToTray", "Minimize to system tray", tsGeneral);
    cbSeparatorLines = checkBox("cbSeparatorLines", "Display separation lines in lists", tsGeneral);
    cbSizesInKBytes =
        checkBox("cbSizesInKBytes", "Display size of large files in KBytes", tsGeneral);
    cbShowHints = checkBox("cbShowHints", "Show hints", tsGeneral);
    cbHintShortcuts = checkBox("cbHintShortcuts", "Include shortcuts into hints", tsGeneral);
    cbShowHidden = checkBox("cbShowHidden", "Show hidden files and folders", tsGeneral);
    cbNoFolderExt = checkBox("cbNoFolderExt", "Do not separate folders extensions", tsGeneral);
    cbUpperFolders = checkBox("cbUpperFolders", "All folders in uppercase", tsGeneral);
    cbNormalizeNames = checkBox("cbNormalizeNames", "Normalize files and folders names", tsGeneral);
    cbTreeAutoscroll = checkBox("cbTreeAutoscroll", "Use autoscrolling for tree views", tsGeneral);
    cbHeaderStyle = new QComboBox(tsGeneral);
    cbHeaderStyle->setObjectName(QStringLiteral("cbHeaderStyle"));
    cbHeaderStyle->addItems({QStringLiteral("Small, hatched"), QStringLiteral("Small, gradient"),
                             QStringLiteral("Large, textured")});
    // The buddy link lets nameControls give the combo box this label's text as its accessible
    // name.
    QLabel* styleLabel = label("lbHeaderStyle", "Frames titles style", tsGeneral, cbHeaderStyle);

    auto* grid = new QGridLayout(tsGeneral);
    const QList<QCheckBox*> left{cbAutostart,     cbMinimizeToTray, cbSeparatorLines,
                                 cbSizesInKBytes, cbShowHints,      cbHintShortcuts};
    const QList<QCheckBox*> right{cbShowHidden, cbNoFolderExt, cbUpperFolders, cbNormalizeNames,
                                  cbTreeAutoscroll};
    for (int i = 0; i < left.size(); ++i)
        grid->addWidget(left[i], i, 0);
    for (int i = 0; i < right.size(); ++i)
        grid->addWidget(right[i], i, 1);
    auto* style = new QHBoxLayout;
    style->addWidget(styleLabel);
    style->addWidget(cbHeaderStyle, 1);
    // The style row goes below the taller left column (six boxes, rows 0 to 5), spanning both
    // columns at row 6.
    grid->addLayout(style, int(left.size()), 0, 1, 2);
    // The stretch in row 7 keeps the controls packed at the top of the page.
    grid->setRowStretch(int(left.size()) + 1, 1);
    pcParams->addTab(tsGeneral, QStringLiteral("General"));
    // Every General check box and the style combo mark pcGeneral, but Apply writes the General
    // values whether or not that bit is set.
    for (QCheckBox* box : left + right)
        watch(box, pcGeneral);
    watch(cbHeaderStyle, pcGeneral);
}

void TfrParams::buildClipboard() {
    tsClipboard = new QWidget;
    tsClipboard->setObjectName(QStringLiteral("tsClipboard"));
    tvFormats = new QTreeWidget(tsClipboard);
    tvFormats->setObjectName(QStringLiteral("tvFormats"));
    tvFormats->setHeaderHidden(true);
    tvFormats->setRootIsDecorated(false);
    QTreeWidgetItem* top = heading(tvFormats, "Process following formats");
    const std::pair<const char*, int> groups[] = {
        {"Text fragments", ccfText},
        {"Bitmap images", ccfBitmap},
        {"Files and directories", ccfFiles},
        {"Metafiles", ccfMetafile},
        {"Text with formatting (RTF)", ccfRTF},
        {"All other formats as binary data", ccfOther},
    };
    // Each item carries its ccf bit; fill ticks an item when the bit is in CaptureFormats, and
    // Apply ORs the ticked bits back together.
    for (const auto& [text, bit] : groups)
        checkItem(top, text, bit);
    tvFormats->expandAll();

    cbMinSize = checkBox("cbMinSize", "Do not capture text fragments &Smaller than", tsClipboard);
    // The minimum is edited in bytes and the maximum in KBytes; fill divides MaxSize by 1024, and
    // Apply multiplies by 1024.
    seMinSize = numberField("seMinSize", 1, 32767, tsClipboard);
    lbMinSizeUnit = label("lbMinSizeUnit", "Bytes", tsClipboard);
    cbMaxSize = checkBox("cbMaxSize", "Do not capture text fragments &Larger than ", tsClipboard);
    seMaxSize = numberField("seMaxSize", 1, 32767, tsClipboard);
    lbMaxSizeUnit = label("lbMaxSizeUnit", "KBytes", tsClipboard);
    cbFilesAsText = checkBox(
        "cbFilesAsText", "Duplicate files with text format (Copy Location option)", tsClipboard);
    pairWithField(cbMinSize, seMinSize, lbMinSizeUnit);
    pairWithField(cbMaxSize, seMaxSize, lbMaxSizeUnit);

    auto* grid = new QGridLayout(tsClipboard);
    grid->addWidget(tvFormats, 0, 0, 1, 3);
    grid->addWidget(cbMinSize, 1, 0);
    grid->addWidget(seMinSize, 1, 1);
    grid->addWidget(lbMinSizeUnit, 1, 2);
    grid->addWidget(cbMaxSize, 2, 0);
    grid->addWidget(seMaxSize, 2, 1);
    grid->addWidget(lbMaxSizeUnit, 2, 2);
    grid->addWidget(cbFilesAsText, 3, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    pcParams->addTab(tsClipboard, QStringLiteral("Clipboard"));
    for (QObject* o : {static_cast<QObject*>(tvFormats), static_cast<QObject*>(cbMinSize),
                       static_cast<QObject*>(seMinSize), static_cast<QObject*>(cbMaxSize),
                       static_cast<QObject*>(seMaxSize), static_cast<QObject*>(cbFilesAsText)})
        watch(o, pcCapture);
}

void TfrParams::buildViewer() {
    tsViewer = new QWidget;
    tsViewer->setObjectName(QStringLiteral("tsViewer"));
    cbPreviewDelay = checkBox("cbPreviewDelay", "Autopreview delay:", tsViewer);
    // The delay field starts at 0, so a 0 ms delay can be switched on; a switched-off delay is
    // stored as -1.
    sePreviewDelay = numberField("sePreviewDelay", 0, 30000, tsViewer);
    lbPreviewDelayUnit = label("lbPreviewDelayUnit", "milliseconds", tsViewer);
    cbConfirmConversion =
        checkBox("cbConfirmConversion", "Confirm formats conversion on preview", tsViewer);
    cbPreviewMax =
        checkBox("cbPreviewMax", "Do not preview automaticaly binary files larger than", tsViewer);
    sePreviewMax = numberField("sePreviewMax", 0, 30000, tsViewer);
    lbPreviewMaxUnit = label("lbPreviewMaxUnit", "KBytes", tsViewer);
    cbAutopreviewFloppy =
        checkBox("cbAutopreviewFloppy", "Automatically preview files from floppy", tsViewer);
    pairWithField(cbPreviewDelay, sePreviewDelay, lbPreviewDelayUnit);
    pairWithField(cbPreviewMax, sePreviewMax, lbPreviewMaxUnit);

    auto* grid = new QGridLayout(tsViewer);
    grid->addWidget(cbPreviewDelay, 0, 0);
    grid->addWidget(sePreviewDelay, 0, 1);
    grid->addWidget(lbPreviewDelayUnit, 0, 2);
    grid->addWidget(cbConfirmConversion, 1, 0, 1, 3);
    grid->addWidget(cbPreviewMax, 2, 0);
    grid->addWidget(sePreviewMax, 2, 1);
    grid->addWidget(lbPreviewMaxUnit, 2, 2);
    grid->addWidget(cbAutopreviewFloppy, 3, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(4, 1);
    pcParams->addTab(tsViewer, QStringLiteral("Viewer"));
    for (QObject* o :
         {static_cast<QObject*>(cbPreviewDelay), static_cast<QObject*>(sePreviewDelay),
          static_cast<QObject*>(cbConfirmConversion), static_cast<QObject*>(cbPreviewMax),
          static_cast<QObject*>(sePreviewMax), static_cast<QObject*>(cbAutopreviewFloppy)})
        watch(o, pcPreview);
}

void TfrParams::buildConfirmations() {
    tsConfirmations = new QWidget;
    tsConfirmations->setObjectName(QStringLiteral("tsConfirmations"));
    tvConfirmations = new QTreeWidget(tsConfirmations);
    tvConfirmations->setObjectName(QStringLiteral("tvConfirmations"));
    tvConfirmations->setHeaderHidden(true);
    QLabel* caption =
        label("lbConfirmations", "&Check confirmation you wish to use, uncheck all others",
              tsConfirmations, tvConfirmations);
    // The headings only group the items: they carry no confirmation.
    QTreeWidgetItem* general = heading(tvConfirmations, "General confirmations");
    // The cf constant is stored as the item's value and serves as the index into Confirmations.Ask
    // in both fill and Apply.
    checkItem(general, "Exit Tessaro", cfExit);
    checkItem(general, "Create non existing folders", cfCreateFolders);
    QTreeWidgetItem* clips = heading(tvConfirmations, "Collections and Clips");
    checkItem(clips, "Delete collection", cfDeleteCollection);
    checkItem(clips, "Delete clip", cfDeleteClip);
    checkItem(clips, "Clear collection", cfClear);
    tvConfirmations->expandAll();

    auto* layout = new QVBoxLayout(tsConfirmations);
    layout->addWidget(caption);
    layout->addWidget(tvConfirmations, 1);
    pcParams->addTab(tsConfirmations, QStringLiteral("Confirmations"));
    watch(tvConfirmations, pcConfirmations);
}

void TfrParams::buildButtons() {
    btHelp = new QPushButton(QStringLiteral("Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    // In "%%1" only "%1" is a marker, so arg(21) yields "%21", with the first percent sign kept.
    btCancel = new QPushButton(QStringLiteral("%%1").arg(kCancelString), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btApply = new QPushButton(QStringLiteral("%%1").arg(kApplyString), this);
    btApply->setObjectName(QStringLiteral("btApply"));
    // Apply stays disabled until changed records the first edit.
    btApply->setEnabled(false);
    connect(btOk, &QPushButton::clicked, this, &TfrParams::okClicked);
    connect(btCancel, &QPushButton::clicked, this, &TfrParams::reject);
    connect(btApply, &QPushButton::clicked, this, &TfrParams::Apply);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        // Without a ShowHelp callback, the Help button does nothing.
        if (d.ShowHelp)
            d.ShowHelp(QStringLiteral("::src/preferences.html"));
    });
}

// ---------------------------------------------------------------- state

void TfrParams::watch(QObject* control, quint8 change) {
    auto mark = [this, change] { changed(change); };
    // Only check boxes, spin boxes, combo boxes and tree widgets are connected; a control of any
    // other type passed here never marks a change.
    if (auto* box = qobject_cast<QCheckBox*>(control))
        connect(box, &QCheckBox::toggled, this, mark);
    else if (auto* field = qobject_cast<QSpinBox*>(control))
        connect(field, &QSpinBox::valueChanged, this, mark);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        connect(combo, &QComboBox::currentIndexChanged, this, mark);
    else if (auto* tree = qobject_cast<QTreeWidget*>(control))
        connect(tree, &QTreeWidget::itemChanged, this, mark);
}

void TfrParams::changed(quint8 change) {
    // The guard keeps fill's programmatic setChecked and setValue calls from counting as user
    // edits.
    if (m_loading)
        return;
    m_changes |= change;
    btApply->setEnabled(true);
}

void TfrParams::fill() {
    // fill dereferences d.Config; the constructor calls it only after checking that the pointer is
    // set.
    m_loading = true;
    const TConfig& c = *d.Config;
    const TParams& p = c.Params;
    cbAutostart->setChecked(c.AutostartEnabled());
    cbMinimizeToTray->setChecked(p.MinimizeToTray);
    cbSeparatorLines->setChecked(p.SeparatorLines);
    cbSizesInKBytes->setChecked(p.SizesInKBytes);
    cbShowHints->setChecked(p.ShowHints);
    cbHintShortcuts->setChecked(p.HintShortcuts);
    cbShowHidden->setChecked(p.ListingFlags & kShowHidden);
    cbNoFolderExt->setChecked(p.ListingFlags & kUnsplitFolders);
    cbUpperFolders->setChecked(p.ListingFlags & kUpperFolders);
    cbNormalizeNames->setChecked(p.NormalizeNames);
    cbTreeAutoscroll->setChecked(p.TreeAutoscroll);
    // The combo box has three styles, so HeaderStyle is clamped to 0..2; a stored 5 selects the
    // third style.
    cbHeaderStyle->setCurrentIndex(qBound(0, int(p.HeaderStyle), 2));

    forEachValueItem(tvFormats, [&](QTreeWidgetItem* item) {
        const int bit = item->data(0, kItemValue).toInt();
        item->setCheckState(0, p.CaptureFormats & bit ? Qt::Checked : Qt::Unchecked);
    });
    // Set the fields before their boxes: a box switches its field on and off.
    seMinSize->setValue(p.MinSize);
    // The integer division drops the remainder: a stored MaxSize of 1536 bytes shows as 1 KByte.
    seMaxSize->setValue(p.MaxSize / 1024);
    for (auto [box, on] : {std::pair{cbMinSize, p.MinSizeOn}, std::pair{cbMaxSize, p.MaxSizeOn}}) {
        // Setting the opposite state first makes toggled fire even when the box already holds the
        // target state, so the field and unit enabled state is always brought in line. For
        // example, on false with the box unchecked goes true, then false, and disables the field.
        box->setChecked(!on);
        box->setChecked(on);
    }
    cbFilesAsText->setChecked(p.FilesAsText);

    // A negative stored delay means "off"; the field then shows 500 so that ticking the box offers
    // a starting value.
    sePreviewDelay->setValue(p.PreviewDelay >= 0 ? p.PreviewDelay : 500);
    // PreviewMaxKB is unsigned and is clamped to the field's 30000 maximum before narrowing to
    // int.
    sePreviewMax->setValue(int(qMin<quint32>(p.PreviewMaxKB, 30000)));
    for (auto [box, on] : {std::pair{cbPreviewDelay, p.PreviewDelay >= 0},
                           std::pair{cbPreviewMax, p.PreviewMaxOn}}) {
        box->setChecked(!on);
        box->setChecked(on);
    }
    cbConfirmConversion->setChecked(p.ConfirmConversion);
    cbAutopreviewFloppy->setChecked(p.AutopreviewFloppy);

    forEachValueItem(tvConfirmations, [&](QTreeWidgetItem* item) {
        const int index = item->data(0, kItemValue).toInt();
        // Each confirmation item is ticked from the configuration's ConfirmationEnabled for its
        // index.
        item->setCheckState(0, c.ConfirmationEnabled(index) ? Qt::Checked : Qt::Unchecked);
    });

    lbxElements->clear();
    for (int i = 0; i < c.Elements.Count(); ++i)
        lbxElements->addItem(c.Elements[i].Description);

    cbUseHighlight->setChecked(p.UseHighlight);
    applyRulesLook();
    fillRules(0);
    ruleClicked();

    fillShortcuts();
    fillPrivacy(c.IgnoredOwners);
    // From here on, edits to any watched control mark their group again.
    m_loading = false;
}

void TfrParams::ShowPage(TPage page) {
    pcParams->setCurrentIndex(int(page));
    // pageChanged is called directly because setCurrentIndex emits currentChanged only when the
    // index changes, and the signal is not connected in FormOnly or configuration-less dialogs.
    pageChanged(int(page));
}

void TfrParams::ShowShortcuts() {
    ShowPage(tpShortcuts);
    // show, unlike exec, returns at once; application modality still blocks the other windows
    // while the page is open.
    setWindowModality(Qt::ApplicationModal);
    show();
}

void TfrParams::pageChanged(int index) {
    // "Change" is the default button of the highlight page, OK of the others.
    const bool rules = index == tpHighlight;
    btRuleChange->setDefault(rules);
    btOk->setDefault(!rules);
    // On entering Make-up with no row selected, the first element is selected so the page shows a
    // sample.
    if (index == tpMakeUp && lbxElements->currentRow() < 0 && lbxElements->count() > 0)
        lbxElements->setCurrentRow(0);
}

void TfrParams::Apply() {
    if (!d.Config)
        return;
    TConfig& c = *d.Config;
    TParams& p = c.Params;
    // These General values are written on every Apply, independent of the change set.
    p.TreeAutoscroll = cbTreeAutoscroll->isChecked();
    p.MinimizeToTray = cbMinimizeToTray->isChecked();
    p.AutopreviewFloppy = cbAutopreviewFloppy->isChecked();
    p.SizesInKBytes = cbSizesInKBytes->isChecked();
    p.ShowHints = cbShowHints->isChecked();
    p.HintShortcuts = cbHintShortcuts->isChecked();
    p.HeaderStyle = cbHeaderStyle->currentIndex();
    p.SeparatorLines = cbSeparatorLines->isChecked();
    // The entry is written or removed only when the box says otherwise than the
    // file does now: an entry the user made by hand stays unless the box changed.
    if (cbAutostart->isChecked() != c.AutostartEnabled() &&
        !c.SetAutostart(cbAutostart->isChecked())) {
        ShowMessageBox(
            cbAutostart->isChecked()
                ? LangText(kAutostartNotWritten, "The autostart entry %s could not be written.",
                           {c.AutostartEntryPath()})
                : LangText(kAutostartNotRemoved, "The autostart entry %s could not be removed.",
                           {c.AutostartEntryPath()}),
            windowTitle(), MB_OK | MB_ICONWARNING, this);
        // After a failed write or removal, the box is set back to what the autostart entry now
        // says.
        cbAutostart->setChecked(c.AutostartEnabled());
    }
    auto setFlag = [&p](quint32 bit, bool on) {
        // setFlag example: with ListingFlags 0x1006 and "show hidden" unticked, clearing bit 12
        // leaves 0x0006.
        p.ListingFlags = on ? p.ListingFlags | bit : p.ListingFlags & ~bit;
    };
    setFlag(kShowHidden, cbShowHidden->isChecked());
    setFlag(kUnsplitFolders, cbNoFolderExt->isChecked());
    setFlag(kUpperFolders, cbUpperFolders->isChecked());
    p.NormalizeNames = cbNormalizeNames->isChecked();

    // Confirmations are written only when their tree was edited; an index outside 0..Size-1 is
    // skipped.
    if (m_changes & pcConfirmations)
        forEachValueItem(tvConfirmations, [&](QTreeWidgetItem* item) {
            const int index = item->data(0, kItemValue).toInt();
            if (index >= 0 && index < TConfirmations::Size)
                c.Confirmations.Ask[index] = item->checkState(0) == Qt::Checked;
        });
    if (m_changes & pcHighlight)
        p.UseHighlight = cbUseHighlight->isChecked();
    // The configuration's elements and the snapshot are brought in line here, so a later Cancel
    // restores the look of this Apply rather than that of the opening.
    for (int i = 0; i < c.Elements.Count() && i < int(m_elementCopies.size()); ++i)
        TInterfaceElements::CopyElement(m_elementCopies[i], c.Elements[i]);
    if (m_changes & pcPreview) {
        // An unticked delay box stores -1, the value fill reads as "off".
        p.PreviewDelay = cbPreviewDelay->isChecked() ? qint16(sePreviewDelay->value()) : -1;
        p.ConfirmConversion = cbConfirmConversion->isChecked();
        p.PreviewMaxOn = cbPreviewMax->isChecked();
        // With the limit off, PreviewMaxKB keeps its previous value, so the field shows it again
        // next time.
        if (p.PreviewMaxOn)
            p.PreviewMaxKB = quint32(sePreviewMax->value());
    }
    if (m_changes & pcCapture) {
        p.MinSizeOn = cbMinSize->isChecked();
        if (p.MinSizeOn)
            p.MinSize = seMinSize->value();
        p.MaxSizeOn = cbMaxSize->isChecked();
        if (p.MaxSizeOn)
            p.MaxSize = seMaxSize->value() * 1024;
        // The format set is rebuilt from the ticked items alone, so the bit of an unticked format
        // is cleared.
        qint32 formats = 0;
        forEachValueItem(tvFormats, [&](QTreeWidgetItem* item) {
            if (item->checkState(0) == Qt::Checked)
                formats |= item->data(0, kItemValue).toInt();
        });
        p.CaptureFormats = formats;
        p.FilesAsText = cbFilesAsText->isChecked();
        // The privacy page is written under the capture group and is skipped unless pcCapture is
        // set.
        applyPrivacy();
    }
    // The main window is told only when at least one group bit is set, and it receives all bits
    // gathered so far.
    if (m_changes && d.ApplyConfig)
        d.ApplyConfig(m_changes);
    btApply->setEnabled(false);
}

void TfrParams::okClicked() {
    // OK applies only when there are pending changes, then closes in either case.
    if (btApply->isEnabled())
        Apply();
    accept();
}

void TfrParams::reject() {
    // The elements are restored and the main window is asked to reapply pcInterfaceElements, so
    // the lists lose fonts and colours shown but not applied; a FormOnly dialog has no snapshot,
    // so it skips this step.
    if (d.Config && !d.FormOnly) {
        for (int i = 0; i < d.Config->Elements.Count() && i < int(m_elementCopies.size()); ++i)
            TInterfaceElements::CopyElement(d.Config->Elements[i], m_elementCopies[i]);
        if (d.ApplyConfig)
            d.ApplyConfig(pcInterfaceElements);
    }
    QDialog::reject();
}

} // namespace tessaro
