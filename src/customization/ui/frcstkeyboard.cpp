// The customization dialog's pages over the actions: the actions by category
// (for the bars), the keyboard shortcuts and the status line's elements.
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/cstshortcuts.h"
#include "customization/ui/cstactiondraglist.h"
#include "customization/ui/frcstsetup.h"
#include "customization/ui/frcstwidgets.h"
#include "settings/ui/dialogservices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

// Builds the Toolbars Customization, Keyboard and Status line pages and keeps their lists in step
// with the dialog's action list m_list. Each list shows only TCSTActions that carry the page's
// option and not aoNonAdjustable, grouped by their category after SubstituteMacros, and
// fillCategories refills all of them in one pass. On the Keyboard page, choosing an action clears
// the typed shortcut and reloads the action's shortcut list. Typing a key shows which action of
// the same group holds it. Assign, Remove and Set Default change the chosen action's shortcuts,
// call ShortcutsChanged and reload the list, and updateKeyboardButtons enables those buttons from
// the current state.
constexpr int kActionRole = TCSTActionDragList::ActionRole;

using cstdialog::label;
using cstdialog::named;

// Takes the text by value, so the caller's string is unchanged. Every & goes, so "Save &As"
// becomes "Save As" and a doubled "&&" loses both characters.
QString noAmpersand(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Plain QActions, and entries whose QPointer has become null, fall out through qobject_cast. The
// rest keep the order of m_list.
QList<TCSTAction*> listedActions(const TCSTActionList& list, TCSTActionOption option) {
    QList<TCSTAction*> out;
    for (const QPointer<QAction>& a : list.Actions())
        if (auto* cst = qobject_cast<TCSTAction*>(a.data()))
            if (cst->Options().Has(option) && !cst->Options().Has(aoNonAdjustable))
                out.append(cst);
    return out;
}

// The categories of the actions a page lists, each once, sorted as the user reads them.
QStringList categoriesOf(TCSTActionList& list, TCSTActionOption option) {
    QStringList out;
    for (TCSTAction* a : listedActions(list, option)) {
        // Categories are compared after macro substitution, so actions whose raw categories differ
        // but substitute alike share one entry.
        const QString c = list.SubstituteMacros(a->Category());
        // Duplicates are found by exact text, so two categories differing only by & stay separate.
        // Empty categories are never listed.
        if (!c.isEmpty() && !out.contains(c))
            out.append(c);
    }
    // Compared without their & marks in the user's locale, so "&File" sorts as "File".
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(noAmpersand(a), noAmpersand(b)) < 0;
    });
    return out;
}

// The category must match exactly, with the same text that categoriesOf produced, so the list
// widgets' row texts can be passed straight in.
void fillActions(QListWidget* view, TCSTActionList& list, TCSTActionOption option,
                 const QString& category) {
    view->clear();
    for (TCSTAction* a : listedActions(list, option)) {
        if (list.SubstituteMacros(a->Category()) != category)
            continue;
        auto* item = new QListWidgetItem(noAmpersand(a->Caption()), view);
        if (TCSTImageList* images = a->GetImageList(false, false))
            item->setIcon(images->Icon(a->ImageIndex()));
        item->setData(kActionRole, QVariant::fromValue<QObject*>(a));
    }
    // Selecting row 0 emits currentItemChanged, so the description and, on the Keyboard page, the
    // shortcut state follow the first action.
    view->setCurrentRow(0);
}

TCSTAction* actionOf(const QListWidgetItem* item) {
    return TCSTActionDragList::ActionOf(item);
}

QString descriptionOf(const TCSTAction* a) {
    if (!a)
        return {};
    // The same rule feeds the description boxes and the status line's second column.
    return a->Hint().isEmpty() ? noAmpersand(a->Caption()) : a->Hint();
}

} // namespace

// ---- Toolbars Customization page ----

void TfrCSTSetup::buildCommandsPage() {
    tsCommands = named(new QWidget, "tsCommands");
    lbxTBCategories = named(new QListWidget, "lbxTBCategories");
    // The label is made with the list as its buddy, so its mnemonic focuses the list.
    lbTBCategories = label("lbTBCategories", "%89", lbxTBCategories);
    lbxTBActions = named(new TCSTActionDragList, "lbxTBActions");
    lbTBActions = label("lbTBActions", "%91", lbxTBActions);
    gbTBDescription = named(new QGroupBox(QStringLiteral("%90")), "gbTBDescription");
    lbTBDescription = named(new QLabel, "lbTBDescription");
    lbTBDescription->setWordWrap(true);
    MarkRunTimeText(lbTBDescription);
    (new QVBoxLayout(gbTBDescription))->addWidget(lbTBDescription);
    auto* grid = new QGridLayout(tsCommands);
    grid->addWidget(lbTBCategories, 0, 0);
    grid->addWidget(lbxTBCategories, 1, 0);
    grid->addWidget(lbTBActions, 0, 1);
    grid->addWidget(lbxTBActions, 1, 1);
    grid->addWidget(gbTBDescription, 2, 0, 1, 2);
    pcPages->addTab(tsCommands, QStringLiteral("Toolbars Customization"));
    // currentRowChanged also fires when fillCategories selects row 0, which fills the action list
    // the first time.
    connect(lbxTBCategories, &QListWidget::currentRowChanged, this, &TfrCSTSetup::showTBCategory);
    connect(lbxTBActions, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        lbTBDescription->setText(descriptionOf(actionOf(item)));
    });
}

void TfrCSTSetup::showTBCategory() {
    const QListWidgetItem* item = lbxTBCategories->currentItem();
    // With no category row selected, an empty category is compared, which no listed category has.
    fillActions(lbxTBActions, m_list, aoCanBeOnToolbar, item ? item->text() : QString());
}

// ---- Keyboard page ----

void TfrCSTSetup::buildKeyboardPage() {
    tsKeyboard = named(new QWidget, "tsKeyboard");
    cbKBCategories = named(new QComboBox, "cbKBCategories");
    cbKBCategories->setMaxVisibleItems(20);
    lbKBCategories = label("lbKBCategories", "%89", cbKBCategories);
    lbxKBActions = named(new TCSTActionDragList, "lbxKBActions");
    lbKBActions = label("lbKBActions", "%91", lbxKBActions);
    gbKBDescription = named(new QGroupBox(QStringLiteral("%90")), "gbKBDescription");
    lbKBDescription = named(new QLabel, "lbKBDescription");
    lbKBDescription->setWordWrap(true);
    MarkRunTimeText(lbKBDescription);
    (new QVBoxLayout(gbKBDescription))->addWidget(lbKBDescription);
    hkNewShortcut = named(new THotKeyEdit, "hkNewShortcut");
    hkNewShortcut->SetPlainKeysAllowed(true);
    // 0 is the empty shortcut: Assign stays disabled while the field holds it, and holderOf finds
    // no holder for it.
    hkNewShortcut->SetShortCut(0);
    lbNewShortcut = label("lbNewShortcut", "&New shortcut", hkNewShortcut);
    lbAssignedTo = named(new QLabel(QStringLiteral("Currently assigned to:")), "lbAssignedTo");
    lbAssignedName = named(new QLabel, "lbAssignedName");
    MarkRunTimeText(lbAssignedName);
    lbxCurrentShortcuts = named(new QListWidget, "lbxCurrentShortcuts");
    lbCurrentShortcuts = label("lbCurrentShortcuts", "C&urrent shortcuts", lbxCurrentShortcuts);
    btAssign = named(new QPushButton(QStringLiteral("&Assign")), "btAssign");
    btRemove = named(new QPushButton(QStringLiteral("%61")), "btRemove");
    btSetDefault = named(new QPushButton(QStringLiteral("Set &Default")), "btSetDefault");
    btKBLoad = named(new QPushButton(QStringLiteral("%87")), "btKBLoad");
    btKBSave = named(new QPushButton(QStringLiteral("%88")), "btKBSave");
    // Enter in the shortcut field assigns; the close button is not the default here.
    btAssign->setAutoDefault(true);

    auto* left = new QVBoxLayout;
    left->addWidget(lbKBCategories);
    left->addWidget(cbKBCategories);
    left->addWidget(lbKBActions);
    left->addWidget(lbxKBActions, 1);
    left->addWidget(gbKBDescription);
    auto* right = new QGridLayout;
    right->addWidget(lbNewShortcut, 0, 0, 1, 2);
    right->addWidget(hkNewShortcut, 1, 0, 1, 2);
    right->addWidget(lbAssignedTo, 2, 0, 1, 2);
    right->addWidget(lbAssignedName, 3, 0, 1, 2);
    right->addWidget(lbCurrentShortcuts, 4, 0, 1, 2);
    // The current shortcuts list spans rows 5 to 8, beside the three buttons, and row 8 takes the
    // spare height.
    right->addWidget(lbxCurrentShortcuts, 5, 0, 4, 1);
    right->addWidget(btAssign, 5, 1);
    right->addWidget(btRemove, 6, 1);
    right->addWidget(btSetDefault, 7, 1);
    right->setRowStretch(8, 1);
    right->addWidget(btKBLoad, 9, 0);
    right->addWidget(btKBSave, 9, 1);
    auto* row = new QHBoxLayout(tsKeyboard);
    row->addLayout(left, 1);
    row->addLayout(right, 1);
    pcPages->addTab(tsKeyboard, QStringLiteral("Keyboard"));

    // currentIndexChanged also fires for changes made in code, such as fillCategories filling the
    // combo.
    connect(cbKBCategories, &QComboBox::currentIndexChanged, this, &TfrCSTSetup::showKBCategory);
    connect(lbxKBActions, &QListWidget::currentItemChanged, this, &TfrCSTSetup::kbActionChosen);
    // Picking an action with the mouse leads straight on to typing its key.
    connect(lbxKBActions, &QListWidget::itemClicked, hkNewShortcut,
            [this] { hkNewShortcut->setFocus(); });
    // Each edit of the typed key updates the holder label and the Assign button at once.
    connect(hkNewShortcut, &THotKeyEdit::shortCutEdited, this, &TfrCSTSetup::shortcutTyped);
    connect(lbxCurrentShortcuts, &QListWidget::currentRowChanged, this,
            &TfrCSTSetup::updateKeyboardButtons);
    connect(btAssign, &QPushButton::clicked, this, &TfrCSTSetup::AssignShortcut);
    connect(btRemove, &QPushButton::clicked, this, &TfrCSTSetup::removeShortcut);
    connect(btSetDefault, &QPushButton::clicked, this, &TfrCSTSetup::setDefaultShortcuts);
    connect(btKBLoad, &QPushButton::clicked, this, [this] { loadFile(0); });
    connect(btKBSave, &QPushButton::clicked, this, [this] { saveFile(0); });
}

// Rebuilds every page list from m_list. Selecting row 0 of the two category lists fills their
// action lists through currentRowChanged.
void TfrCSTSetup::fillCategories() {
    lbxTBCategories->clear();
    lbxTBCategories->addItems(categoriesOf(m_list, aoCanBeOnToolbar));
    lbxTBCategories->setCurrentRow(0);
    lbxCMCategories->clear();
    lbxCMCategories->addItems(categoriesOf(m_list, aoCanBeInContextMenu));
    lbxCMCategories->setCurrentRow(0);
    cbCtxMenus->clear();
    TCSTCtxMenuItemList& menus = ContextMenusOf(m_list);
    for (int i = 0; i < menus.Count(); ++i)
        cbCtxMenus->addItem(m_list.SubstituteMacros(menus.Items(i).DisplayName()));
    // -1 leaves no menu chosen, so the editor stays closed until the user activates an entry. The
    // rows follow the order of the menu list, which ctxMenuChosen relies on when it looks a menu
    // up by index.
    cbCtxMenus->setCurrentIndex(-1);
    cbKBCategories->clear();
    cbKBCategories->addItems(categoriesOf(m_list, aoCanAdjustShortcuts));
    cbKBCategories->setCurrentIndex(0);
    // Called directly because setCurrentIndex(0) emits nothing when the index is already 0 after
    // addItems.
    showKBCategory();

    lvElements->clear();
    // Status line elements are not grouped by category. They appear in the order of m_list, with
    // the caption in column 0 and the description in column 1.
    for (const QPointer<QAction>& a : m_list.Actions()) {
        auto* cst = qobject_cast<TCSTAction*>(a.data());
        if (!cst || !cst->Options().Has(aoCanBeOnStatusLine) || cst->Options().Has(aoNonAdjustable))
            continue;
        auto* item =
            new QTreeWidgetItem(lvElements, {noAmpersand(cst->Caption()), descriptionOf(cst)});
        if (TCSTImageList* images = cst->GetImageList(false, false))
            item->setIcon(0, images->Icon(cst->ImageIndex()));
    }
}

void TfrCSTSetup::showKBCategory() {
    fillActions(lbxKBActions, m_list, aoCanAdjustShortcuts, cbKBCategories->currentText());
    kbActionChosen();
}

TCSTAction* TfrCSTSetup::SelectedKeyboardAction() const {
    return actionOf(lbxKBActions->currentItem());
}

// Clears the typed key and its holder first, so a key typed for the previous action is not carried
// over to the new one.
void TfrCSTSetup::kbActionChosen() {
    hkNewShortcut->SetShortCut(0);
    lbAssignedName->clear();
    lbKBDescription->setText(descriptionOf(SelectedKeyboardAction()));
    refreshCurrentShortcuts();
}

void TfrCSTSetup::refreshCurrentShortcuts() {
    // Remembered before clear() resets the selection.
    const int row = lbxCurrentShortcuts->currentRow();
    lbxCurrentShortcuts->clear();
    if (TCSTAction* a = SelectedKeyboardAction())
        for (int i = 0; i < a->Shortcuts().ShortcutCount(); ++i)
            lbxCurrentShortcuts->addItem(ShortCutToText(a->Shortcuts().ShortcutAt(i)));
    // The selection stays where it was, or on the last one when that went.
    if (lbxCurrentShortcuts->count() > 0 && row >= 0)
        lbxCurrentShortcuts->setCurrentRow(qMin(row, lbxCurrentShortcuts->count() - 1));
    updateKeyboardButtons();
}

// The holder of a typed shortcut, among actions of the chosen action's group.
static QAction* holderOf(const TCSTActionList& list, TCSTAction* chosen, quint16 code) {
    return code ? list.FindActionByShortcut(code, chosen ? chosen->Shortcuts().GroupIndex() : -1)
                : nullptr;
}

void TfrCSTSetup::shortcutTyped() {
    QAction* holder = holderOf(m_list, SelectedKeyboardAction(), hkNewShortcut->ShortCut());
    // An empty label means the key is free in that group.
    lbAssignedName->setText(holder ? noAmpersand(holder->text()) : QString());
    updateKeyboardButtons();
}

void TfrCSTSetup::updateKeyboardButtons() {
    TCSTAction* a = SelectedKeyboardAction();
    // Assign needs both an action and a non-zero key. Remove needs a selected shortcut row. Set
    // Default needs only an action.
    btAssign->setEnabled(a && hkNewShortcut->ShortCut() != 0);
    btRemove->setEnabled(a && lbxCurrentShortcuts->currentRow() >= 0);
    btSetDefault->setEnabled(a != nullptr);
}

// Returns true only when the chosen action took the key. With no action, no key, or a refused
// AddShortcut, nothing is changed and false is returned.
bool TfrCSTSetup::AssignShortcut() {
    TCSTAction* chosen = SelectedKeyboardAction();
    const quint16 code = hkNewShortcut->ShortCut();
    if (!chosen || !code)
        return false;
    // The holder is looked up before AddShortcut changes the chosen action's shortcuts.
    QAction* holder = holderOf(m_list, chosen, code);
    try {
        // Taken first, so that an eighth shortcut is refused before the
        // holder has lost its own.
        chosen->Shortcuts().AddShortcut(code);
    } catch (const ECSTActionError& e) {
        report(e.Message());
        return false;
    }
    // A TCSTAction holder loses only this code and keeps its other shortcuts, while a plain
    // QAction has its whole shortcut cleared. Nothing is taken away when the chosen action already
    // held the key.
    if (holder && holder != chosen) {
        if (auto* other = qobject_cast<TCSTAction*>(holder)) {
            other->Shortcuts().RemoveShortcut(code);
            other->ShortcutsChanged();
        } else {
            holder->setShortcut(QKeySequence());
        }
    }
    chosen->ShortcutsChanged();
    refreshCurrentShortcuts();
    // The chosen action is now the holder, and focus returns to the field for the next key.
    lbAssignedName->setText(noAmpersand(chosen->Caption()));
    hkNewShortcut->setFocus();
    return true;
}

void TfrCSTSetup::removeShortcut() {
    TCSTAction* a = SelectedKeyboardAction();
    const QListWidgetItem* item = lbxCurrentShortcuts->currentItem();
    if (!a || !item)
        return;
    // The code is read back from the row's text with TextToShortCut, the reverse of the
    // ShortCutToText that filled the list.
    a->Shortcuts().RemoveShortcut(TextToShortCut(item->text()));
    a->ShortcutsChanged();
    refreshCurrentShortcuts();
}

void TfrCSTSetup::setDefaultShortcuts() {
    if (TCSTAction* a = SelectedKeyboardAction()) {
        // Changes the chosen action only, then ShortcutsChanged and the list refresh follow as
        // after Assign and Remove.
        a->Shortcuts().RestoreDefaults();
        a->ShortcutsChanged();
        refreshCurrentShortcuts();
    }
}

// ---- Status line page ----

void TfrCSTSetup::buildStatusLinePage() {
    tsStatusLine = named(new QWidget, "tsStatusLine");
    lvElements = named(new QTreeWidget, "lvElements");
    lvElements->setRootIsDecorated(false);
    lvElements->setHeaderLabels({QStringLiteral("Element"), QStringLiteral("Description")});
    // Fixed starting widths of 150 and 250 pixels for the element and description columns.
    lvElements->header()->resizeSection(0, 150);
    lvElements->header()->resizeSection(1, 250);
    lbElements = label("lbElements", "Available &elements:", lvElements);
    auto* layout = new QVBoxLayout(tsStatusLine);
    layout->addWidget(lbElements);
    layout->addWidget(lvElements);
    pcPages->addTab(tsStatusLine, QStringLiteral("Status line"));
}

} // namespace tessaro
