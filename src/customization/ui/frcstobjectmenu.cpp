// The customization dialog's object menu: what the user does with a bar's
// button (its style, a group before it, deleting it, a sub menu's caption and
// icon) and with the bar itself (its default style, a new sub menu, its
// properties), and the sub menu properties dialog.
#include "customization/actionicons.h"
#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/cstediting.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstctxmenueditor.h"
#include "customization/ui/cstcustomize.h"
#include "customization/ui/csttoolbarwindow.h"
#include "customization/ui/frcstsetup.h"
#include "settings/ui/dialogservices.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// "New submenu", the caption a new sub menu starts with.
constexpr int kNewSubmenuCaption = 247;

// Builds the right-click menu used while customizing bars and carries out its commands. Before
// each showing, PrepareObjectMenu looks under the mouse pointer for the nearest customizing
// TCSTEditableBar and the TCSTButton inside it. It keeps them in m_objectBar, m_objectEdit and
// TargetButton, and sets which items are enabled, visible and checked. Each command then reaches
// its entry through targetEntry, edits the bar's item list and calls EntriesChanged on the bar.
// New sub menus and sub menu properties go through TfrCSTSubmenuProps, a modal dialog for a
// caption and an icon index from the action list's images.
QAction* item(QMenu* menu, const char* name, const QString& text, QActionGroup* group = nullptr,
              int tag = -1) {
    QAction* a = menu->addAction(text);
    if (name)
        a->setObjectName(QLatin1String(name));
    // An action group is exclusive by default, so grouped items become checkable radio items and
    // only one of them is checked at a time.
    if (group) {
        a->setCheckable(true);
        a->setActionGroup(group);
    }
    // A tag of -1 stores no data. The style handlers read the tag back with toInt() as the style
    // value.
    if (tag >= 0)
        a->setData(tag);
    return a;
}

} // namespace

void TfrCSTSetup::buildObjectMenu() {
    pmToolObject = new QMenu(this);
    pmToolObject->setObjectName(QStringLiteral("pmToolObject"));
    miNewSubmenu = item(pmToolObject, "miNewSubmenu", QStringLiteral("New s&ubmenu ..."));
    miSubmenuProps = item(pmToolObject, "miSubmenuProps", QStringLiteral("&Submenu properties..."));
    // Numbered strings: shown in the language in use, never written into the form's section.
    miDelete = item(pmToolObject, nullptr, DialogString(61));
    pmToolObject->addSeparator();
    auto* styles = new QActionGroup(pmToolObject);
    // The default style item has no tag, so it gets its own handler with -1.
    miStyleDefault = item(pmToolObject, nullptr, DialogString(92), styles);
    miStyleIcon = item(pmToolObject, "miStyleIcon", QStringLiteral("&Icon only"), styles, asIcon);
    miStyleText = item(pmToolObject, "miStyleText", QStringLiteral("&Text only"), styles, asText);
    // "&&" displays a single literal & in a menu, while "&o" marks the mnemonic.
    miStyleBoth =
        item(pmToolObject, "miStyleBoth", QStringLiteral("Ic&on && Text "), styles, asBoth);
    pmToolObject->addSeparator();
    miStartGroup = item(pmToolObject, "miStartGroup", QStringLiteral("&Start group"));
    miStartGroup->setCheckable(true);
    pmToolObject->addSeparator();
    miDefStyle = pmToolObject->addMenu(QStringLiteral("Default style"));
    miDefStyle->setObjectName(QStringLiteral("miDefStyle"));
    auto* defStyles = new QActionGroup(miDefStyle);
    miDefStyleIcon =
        item(miDefStyle, "miDefStyleIcon", QStringLiteral("&Icon only"), defStyles, asIcon);
    miDefStyleText =
        item(miDefStyle, "miDefStyleText", QStringLiteral("&Text only"), defStyles, asText);
    miDefStyleBoth =
        item(miDefStyle, "miDefStyleBoth", QStringLiteral("Ic&on && Text "), defStyles, asBoth);
    miProperties = item(pmToolObject, nullptr, DialogString(77));

    // The targets are taken from the mouse pointer's position at the moment the menu is about to
    // show.
    connect(pmToolObject, &QMenu::aboutToShow, this, [this] { PrepareObjectMenu(QCursor::pos()); });
    connect(miNewSubmenu, &QAction::triggered, this, &TfrCSTSetup::newSubmenu);
    connect(miSubmenuProps, &QAction::triggered, this, &TfrCSTSetup::submenuProperties);
    connect(miDelete, &QAction::triggered, this, &TfrCSTSetup::deleteTarget);
    connect(miStyleDefault, &QAction::triggered, this, [this] { setTargetStyle(-1); });
    // Each lambda captures its own action by value and sends that action's style tag.
    for (QAction* a : {miStyleIcon, miStyleText, miStyleBoth})
        connect(a, &QAction::triggered, this, [this, a] { setTargetStyle(a->data().toInt()); });
    connect(miStartGroup, &QAction::triggered, this, &TfrCSTSetup::toggleTargetGroup);
    for (QAction* a : {miDefStyleIcon, miDefStyleText, miDefStyleBoth})
        connect(a, &QAction::triggered, this, [this, a] { setOwnerDefStyle(a->data().toInt()); });
    connect(miProperties, &QAction::triggered, this, &TfrCSTSetup::targetBarProperties);
}

void TfrCSTSetup::PrepareObjectMenu(const QPoint& globalPos) {
    // Cleared first, so a menu opened over nothing leaves every command with no target.
    TargetButton = nullptr;
    m_objectBar = nullptr;
    m_objectEdit = nullptr;
    // The button under the pointer, and the bar that holds it (or the bar
    // itself when the pointer is on its free area).
    TCSTButton* button = nullptr;
    // Walks up from the widget under the point and remembers the first TCSTButton met. The walk
    // stops at the first TCSTEditableBar even when that bar is not customizing, and then no bar is
    // targeted.
    for (QWidget* w = QApplication::widgetAt(globalPos); w; w = w->parentWidget()) {
        if (auto* edit = dynamic_cast<TCSTEditableBar*>(w)) {
            if (edit->BarCustomizing()) {
                m_objectBar = w;
                m_objectEdit = edit;
            }
            break;
        }
        if (!button)
            button = qobject_cast<TCSTButton*>(w);
    }
    // The button counts only when the bar found maps it to an entry.
    if (m_objectEdit && button && m_objectEdit->EntryOfControl(button))
        TargetButton = button;

    TCSTItem* entry = targetEntry();
    TCSTItemList* list = m_objectEdit ? m_objectEdit->EditedList() : nullptr;
    auto* toolbar = qobject_cast<TCSTToolbarWindow*>(m_objectBar.data());
    const bool onBar = list != nullptr;
    const bool onToolbar = toolbar != nullptr;
    const bool onEditor = qobject_cast<TCSTCtxMenuEditor*>(m_objectBar.data()) != nullptr;
    // a is null for sub menu entries and for entries without an action, and such entries allow all
    // three styles.
    TCSTAction* a = entry && !entry->HasSubItemList() ? entry->CSTAction() : nullptr;

    // A sub menu stands on toolbars and in menus; the status line shows none.
    miNewSubmenu->setEnabled(onToolbar || onEditor);
    // A menu item always shows its caption.
    miStyleIcon->setVisible(!onEditor);
    miDefStyleIcon->setVisible(!onEditor);
    miDefStyle->setEnabled(onBar);
    miSubmenuProps->setEnabled(entry && entry->HasSubItemList());
    miDelete->setEnabled(entry != nullptr);
    miStyleDefault->setEnabled(entry != nullptr);
    const std::pair<QAction*, TCSTActionStyle> styles[] = {
        {miStyleIcon, asIcon}, {miStyleText, asText}, {miStyleBoth, asBoth}};
    // For example, an entry whose action's Styles() holds asText and asBoth leaves Icon only
    // disabled.
    for (const auto& [action, style] : styles)
        action->setEnabled(entry && (!a || a->Styles().Has(style)));
    miStyleDefault->setChecked(entry && entry->DefaultStyle());
    for (const auto& [action, style] : styles)
        action->setChecked(entry && !entry->DefaultStyle() && entry->Style() == style);
    // With no entry, every style item is unchecked, overriding the group's last check.
    if (!entry)
        for (QAction* action : {miStyleDefault, miStyleIcon, miStyleText, miStyleBoth})
            action->setChecked(false);
    const int index = entry && list ? list->IndexOf(entry) : -1;
    miStartGroup->setEnabled(index > 0);
    // Index 0 cannot start a group because nothing stands before it. For example, the third entry
    // (index 2) shows as checked when HasGroupStart(list, 2) holds.
    miStartGroup->setChecked(index > 0 && HasGroupStart(*list, index));
    const TCSTActionStyle ownerStyle =
        list && list->Owner() ? list->Owner()->DefStyle() : TCSTActionStyle(asIcon);
    const std::pair<QAction*, TCSTActionStyle> defStyles[] = {
        {miDefStyleIcon, asIcon}, {miDefStyleText, asText}, {miDefStyleBoth, asBoth}};
    for (const auto& [action, style] : defStyles)
        action->setChecked(onBar && ownerStyle == style);
    miProperties->setVisible(onToolbar);
    // Properties exists only for toolbar windows whose model has ctoCanChangeProps.
    miProperties->setEnabled(onToolbar && toolbar->Model() &&
                             toolbar->Model()->HasOption(ctoCanChangeProps));
}

TCSTItem* TfrCSTSetup::targetEntry() const {
    // Checked anew on every call, because the bar or its list may change after the menu was
    // prepared. An entry no longer in the edited list gives null.
    if (!TargetButton || !m_objectEdit || !m_objectBar)
        return nullptr;
    TCSTItem* entry = m_objectEdit->EntryOfControl(TargetButton);
    TCSTItemList* list = m_objectEdit->EditedList();
    return entry && list && list->IndexOf(entry) >= 0 ? entry : nullptr;
}

void TfrCSTSetup::setTargetStyle(int style) {
    TCSTItem* entry = targetEntry();
    if (!entry)
        return;
    // -1 hands the entry back to its bar's default style. Otherwise the explicit style replaces
    // it.
    if (style < 0) {
        entry->SetDefaultStyle(true);
    } else {
        entry->SetDefaultStyle(false);
        entry->SetStyle(TCSTActionStyle(style));
    }
    m_objectEdit->EntriesChanged();
}

void TfrCSTSetup::setOwnerDefStyle(int style) {
    TCSTItemList* list = m_objectBar && m_objectEdit ? m_objectEdit->EditedList() : nullptr;
    // The owner is tried as a toolbar, then a panel, then a context menu editor. Any other owner
    // is left untouched and nothing is reported.
    QObject* owner = list ? dynamic_cast<QObject*>(list->Owner()) : nullptr;
    if (auto* bar = qobject_cast<TCSTToolbar*>(owner))
        bar->SetDefStyle(TCSTActionStyle(style));
    else if (auto* panel = qobject_cast<TCSTPanel*>(owner))
        panel->SetDefStyle(TCSTActionStyle(style));
    else if (auto* editor = qobject_cast<TCSTCtxMenuEditor*>(owner))
        editor->SetDefStyle(TCSTActionStyle(style)); // marks its edit itself
    else
        return;
    // EntriesChanged is called only for toolbar and panel owners.
    if (qobject_cast<TCSTCtxMenuEditor*>(owner))
        return;
    m_objectEdit->EntriesChanged();
}

void TfrCSTSetup::deleteTarget() {
    TCSTItem* entry = targetEntry();
    if (!entry)
        return;
    TCSTItemList& list = *m_objectEdit->EditedList();
    // Removed by the position found through IndexOf, then CleanSeparators runs over the same list
    // before the bar is told.
    list.Delete(list.IndexOf(entry));
    CleanSeparators(list);
    m_objectEdit->EntriesChanged();
}

void TfrCSTSetup::toggleTargetGroup() {
    TCSTItem* entry = targetEntry();
    if (!entry)
        return;
    TCSTItemList& list = *m_objectEdit->EditedList();
    const int index = list.IndexOf(entry);
    // Flips whether a group starts at the entry's index, and SetGroupStart is given the bar's
    // separator action.
    SetGroupStart(list, index, !HasGroupStart(list, index), m_objectEdit->BarSeparatorAction());
    m_objectEdit->EntriesChanged();
}

void TfrCSTSetup::targetBarProperties() {
    auto* toolbar = qobject_cast<TCSTToolbarWindow*>(m_objectBar.data());
    // Checked again rather than relying on PrepareObjectMenu's enabling, because the bar may have
    // gone or changed since.
    if (!toolbar || !toolbar->Model() || !toolbar->Model()->HasOption(ctoCanChangeProps))
        return;
    // Only an accepted properties dialog rebuilds the model's controls and refills the dialog's
    // toolbars.
    if (askToolbarProperties(toolbar->Model())) {
        toolbar->Model()->RebuildControls();
        RefillToolbars();
    }
}

// Applies only when the menu was opened over the context menu editor.
void TfrCSTSetup::keepAboveEditor(QDialog& dialog) const {
    // The editor floats over every window; a dialog asked from it must not
    // open beneath it.
    if (qobject_cast<TCSTCtxMenuEditor*>(m_objectBar.data()))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
}

void TfrCSTSetup::newSubmenu() {
    if (!m_objectBar || !m_objectEdit || !m_objectEdit->EditedList())
        return;
    // The bar may be rebuilt while the dialog is open; it is asked again after.
    QPointer<QWidget> bar = m_objectBar;
    TCSTEditableBar* edit = m_objectEdit;
    TCSTItem* before = targetEntry();
    // The entry is watched through its Lifetime() object, so its deletion during the dialog is
    // noticed afterwards.
    QPointer<QObject> beforeAlive(before ? before->Lifetime() : nullptr);
    TfrCSTSubmenuProps props(DialogString(kNewSubmenuCaption), -1, m_list.Images(), this);
    keepAboveEditor(props);
    if (props.exec() != QDialog::Accepted || !bar || !edit->EditedList())
        return;
    TCSTItemList& list = *edit->EditedList();
    // If the target entry is at index 3, the sub menu is inserted at 3, ahead of it. With no
    // target, or one that is gone or missing from the list, at becomes -1 and the sub menu goes to
    // the end.
    const int at = before && beforeAlive ? list.IndexOf(before) : -1;
    TCSTItem* made = list.Insert(at < 0 ? list.Count() : at);
    // The new entry is a sub menu with no action, and its caption and icon come from the dialog.
    made->SetHasSubItemList(true);
    made->SetSubItemListCaption(props.Caption());
    made->SetSubItemListImageIndex(props.ImageIndex());
    edit->EntriesChanged();
}

void TfrCSTSetup::submenuProperties() {
    TCSTItem* entry = targetEntry();
    if (!entry || !entry->HasSubItemList())
        return;
    QPointer<QWidget> bar = m_objectBar;
    TCSTEditableBar* edit = m_objectEdit;
    QPointer<QObject> alive(entry->Lifetime());
    TfrCSTSubmenuProps props(entry->SubItemListCaption(), entry->SubItemListImageIndex(),
                             m_list.Images(), this);
    keepAboveEditor(props);
    // Nothing changes unless the dialog is accepted and both the bar and the entry still exist.
    if (props.exec() != QDialog::Accepted || !bar || !alive)
        return;
    // The text as edited becomes the stored caption, also where it was a
    // numbered string before.
    entry->SetSubItemListCaption(props.Caption());
    entry->SetSubItemListImageIndex(props.ImageIndex());
    edit->EntriesChanged();
}

// ---- Sub menu properties ----

TfrCSTSubmenuProps::TfrCSTSubmenuProps(const QString& caption, int imageIndex,
                                       TCSTImageList* images, QWidget* parent)
    : QDialog(parent) {
    // Edits a caption and picks one icon, where an icon's row number is its image index in images.
    setObjectName(QStringLiteral("frCSTSubmenuProps"));
    setWindowTitle(QStringLiteral("Submenu properties"));
    edCaption = new QLineEdit(caption);
    edCaption->setObjectName(QStringLiteral("edCaption"));
    lbCaption = new QLabel(QStringLiteral("&Caption"));
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setBuddy(edCaption);
    lvIcons = new QListWidget;
    lvIcons->setObjectName(QStringLiteral("lvIcons"));
    lvIcons->setViewMode(QListView::IconMode);
    lvIcons->setIconSize(QSize(16, 16));
    lvIcons->setGridSize(QSize(26, 26));
    lvIcons->setMovement(QListView::Static);
    lvIcons->setResizeMode(QListView::Adjust);
    lvIcons->setSelectionMode(QAbstractItemView::SingleSelection);
    lbIcons = new QLabel(QStringLiteral("&Available icons:"));
    lbIcons->setObjectName(QStringLiteral("lbIcons"));
    lbIcons->setBuddy(lvIcons);
    // A null image list gives an empty icon grid.
    for (int i = 0; images && i < images->Count(); ++i) {
        auto* icon = new QListWidgetItem(images->Icon(i), QString(), lvIcons);
        // Read out by number: the pictures have no names of their own.
        icon->setData(Qt::AccessibleTextRole, QString::number(i));
    }
    // An index outside the grid, such as -1 for a new sub menu, leaves no icon selected, which
    // ImageIndex reports back as -1.
    if (imageIndex >= 0 && imageIndex < lvIcons->count())
        lvIcons->setCurrentRow(imageIndex);
    else
        lvIcons->clearSelection();
    btOk = new QPushButton(QStringLiteral("Ok"));
    btOk->setObjectName(QStringLiteral("btOk"));
    // Being the default button makes Enter in the caption field accept the dialog.
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("%21"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbCaption);
    layout->addWidget(edCaption);
    layout->addWidget(lbIcons);
    layout->addWidget(lvIcons, 1);
    layout->addLayout(buttons);
    resize(320, 300);
    TranslateDialogForm(this);
    ResolveStringRef(btCancel);
}

QString TfrCSTSubmenuProps::Caption() const {
    return edCaption->text();
}

// Returns the row of the single selected icon, so selecting the fifth icon gives 4. With nothing
// selected it returns -1.
int TfrCSTSubmenuProps::ImageIndex() const {
    const QList<QListWidgetItem*> chosen = lvIcons->selectedItems();
    return chosen.isEmpty() ? -1 : lvIcons->row(chosen.first());
}

} // namespace tessaro
