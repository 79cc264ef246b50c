// The collections frame's commands: the frame protocol, the collection
// commands of the main window, keys and mouse of the two views.

#include "browser/shfileoperator.h"
#include "browser/ui/fileopdialogs.h"
#include "clips/clipexport.h"
#include "clips/ui/cliplistdelegate.h"
#include "clips/ui/clipprint.h"
#include "clips/ui/frclp.h"
#include "clips/ui/frclpviews.h"
#include "clips/ui/frcollprops.h"
#include "customization/actionicons.h"
#include "customization/cstactionlist.h"
#include "docking/ui/mainservices.h"
#include "localization/localizator.h"
#include "settings/config.h"
#include "settings/shellopen.h"
#include "settings/ui/frconf.h"
#include "settings/ui/inputdialog.h"
#include "settings/ui/messagebox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>

#include <functional>

namespace tessaro {

namespace {

// Identifiers passed to GetString for the confirmations and prompts of the commands below.
constexpr int lsDeleteCollection = 22;
constexpr int lsDeleteClip = 93;
constexpr int lsCasePrompt = 97;
constexpr int lsClearCollection = 98;
constexpr int lsMoveFilesTo = 99;
constexpr int lsCopyFilesTo = 100;
// ChangeClipCase reads lsCaseFirst + 0 to lsCaseFirst + 4 as list entries. The chosen list index
// is then cast directly to TCaseKind, so entry i must name case kind i.
constexpr int lsCaseFirst = 113; // .. 117, in the order of TCaseKind

// Names the main window's context menu for the clip under the list's selection. Bitmaps and
// metafiles share one graphics menu. A null clip or an unhandled kind falls back to the groups
// menu, so a right click on empty space still opens a menu.
QString contextMenuOf(const TClip* clip) {
    if (!clip)
        return QStringLiteral("Groups context menu");
    switch (clip->Kind) {
    case ctRTF:
        return QStringLiteral("RTF clips context menu");
    case ctText:
        return QStringLiteral("Text clips context menu");
    case ctBitmap:
    case ctMetafile:
        return QStringLiteral("Graphics clips context menu");
    case ctFiles:
        return QStringLiteral("Files clips context menu");
    default:
        return QStringLiteral("Groups context menu");
    }
}

} // namespace

// Keys and mouse commands run through main-window actions, so they obey the same enabling as the
// menus. Returns false when there is no main window, no action of that name, or the action is
// disabled. Custom actions get Update() first so their enabled state is recomputed for the current
// selection. They then run their first item with this frame as both arguments. Plain actions are
// triggered and count as done.
bool TfrClp::runAction(const char* name) {
    if (!d.Main)
        return false;
    QAction* action = d.Main->Actions().FindAction(QLatin1String(name));
    if (!action)
        return false;
    if (auto* cst = qobject_cast<TCSTAction*>(action)) {
        cst->Update();
        if (!cst->isEnabled())
            return false;
        return cst->ExecuteItem(0, this, this);
    }
    if (!action->isEnabled())
        return false;
    action->trigger();
    return true;
}

// ---------------------------------------------------------------- frame protocol

void TfrClp::RenameSelected() {
    const QModelIndex node = m_tv->currentIndex();
    // Level 0 nodes never enter inline editing; deeper nodes do.
    if (node.isValid() && m_tree->Level(node) > 0)
        m_tv->edit(node);
}

bool TfrClp::CanRename() {
    // Renaming is offered for user collections only, while RenameSelected itself checks just the
    // node level.
    const TClipGroup* group = SelectedTreeGroup();
    return group && group->GroupType == gtUser;
}

void TfrClp::ShowProperties() {
    const QModelIndex node = m_tv->currentIndex();
    if (!node.isValid())
        return;
    // A top-level node opens the general parameters action instead of collection properties.
    if (m_tree->Level(node) == 0)
        runAction("acGNParams");
    else if (TClipGroup* group = m_tree->GroupAt(node))
        ShowCollectionProperties(group);
}

bool TfrClp::CanShowProperties() {
    // Only requires a current node; whether that node has a group is settled in ShowProperties.
    return treeFocused() && m_tv->currentIndex().isValid();
}

void TfrClp::ShellOpenSelected() {
    if (const TClip* clip = SelectedClip())
        ShellOpen(clip->ClipPath(), QStringLiteral("open"), QString(), personalFolder());
}

bool TfrClp::CanShellOpen() {
    return listFocused() && SelectedClip();
}

// Puts the selected clip on the system clipboard and makes it the newest history entry. Inside the
// history it is moved to position 0. From any other collection a copy is inserted at position 0 of
// the history. With no history group only the clipboard changes. PasteSelected reuses this path
// unchanged.
void TfrClp::CopySelected() {
    TClipGroup* group = SelectedGroup();
    const int index = SelectedIndex();
    if (!group || !group->Clip(index))
        return;
    TClipGroup* history = HistoryGroup();
    group->PutOnClipboard(index);
    if (group == history)
        group->MoveClip(index, 0);
    else if (history)
        group->CopyClipTo(index, *history, 0);
}

bool TfrClp::CanCopy() {
    return listFocused() && SelectedClip();
}

void TfrClp::PasteSelected() {
    CopySelected();
}

// Acts by focus: a focused tree deletes the selected user collection and a focused list deletes
// the selected clip. Each asks first and stops unless the answer is IDYES. Any other focus returns
// before the tree is saved.
void TfrClp::DeleteSelected() {
    QWidget* owner = d.Main ? d.Main->DialogParent() : this;
    if (treeFocused()) {
        const QModelIndex node = m_tv->currentIndex();
        const TClipGroup* group = m_tree->GroupAt(node);
        if (!group || group->GroupType != gtUser)
            return;
        if (ConfirmFmt(GetString(lsDeleteCollection), {node.data().toString()}, owner,
                       cfDeleteCollection) != IDYES)
            return;
        const QModelIndex parent = node.parent();
        // The list lets go of the group before the tree deletes its collection, so neither m_model
        // nor m_shown points at it afterwards.
        if (m_shown == group) {
            m_model->SetGroup(nullptr);
            m_shown = nullptr;
        }
        m_tree->DeleteCollection(node);
        // Selection falls back to the parent node, or to the collections node when the deleted
        // collection had no valid parent.
        selectGroupNode(parent.isValid() ? parent : m_tree->CollectionsIndex(), false);
    } else if (listFocused() && SelectedClip()) {
        if (Confirm(GetString(lsDeleteClip), cfDeleteClip, owner) != IDYES)
            return;
        // The clip of the selected row, in its own collection: a found clip
        // lies elsewhere than the row says.
        TClipGroup* shown = SelectedGroup();
        const int index = SelectedIndex();
        const int row = selectedRow();
        if (!shown || !shown->Clip(index))
            return;
        // Clips outside the trash go to the top of the trash. Inside the trash, or with no trash
        // group, they are deleted outright.
        TClipGroup* trash = TrashGroup();
        if (shown != trash && trash)
            shown->MoveClipTo(index, *trash, 0);
        else
            shown->DeleteClip(index);
        rebuildList(false);
        // The same row stays selected, clamped to the new last row: deleting row 4 of 5 leaves 4
        // rows, and qMin(4, 3) selects row 3.
        const int count = m_model->rowCount();
        if (count > 0)
            selectRow(qMin(row, count - 1));
        // index is the clip's position in its own collection, so this tests the group's first
        // clip, not the list's first row.
        if (index == 0 && shown->GroupType == gtClipboard && shown->Count() > 0)
            shown->PutOnClipboard(0); // the clipboard gets the new top clip
        UpdateClipStatus();
    } else {
        return;
    }
    // Reached only after one of the two branches changed something; both share this single save of
    // the tree.
    m_tree->SaveTree();
}

// Finds the collection a trashed clip came from. A depth-first walk over the whole tree skips the
// trash and keeps the first group whose IsOriginOf accepts the clip. Without a match the history
// group is returned, which may itself be null.
TClipGroup* TfrClp::RestoreTarget(const TClip& clip) const {
    TClipGroup* found = nullptr;
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        // The !found test ends each level's loop once a match exists, though the walk still
        // descends into the matching node's children.
        for (int i = 0; !found && i < m_tree->rowCount(parent); ++i) {
            const QModelIndex child = m_tree->index(i, 0, parent);
            TClipGroup* group = m_tree->GroupAt(child);
            if (group && group->GroupType != gtTrash && group->IsOriginOf(clip))
                found = group;
            walk(child);
        }
    };
    walk(m_tree->RootIndex());
    return found ? found : HistoryGroup();
}

// Moves the selected trash clip back to position 0 of its origin collection. The selection then
// stays on the same row, clamped as in DeleteSelected.
void TfrClp::RestoreSelected() {
    if (!CanRestore())
        return;
    TClipGroup* trash = SelectedGroup();
    const int index = SelectedIndex();
    const int row = selectedRow();
    // CanRestore has already proven the trash group and the clip non-null.
    TClipGroup* target = RestoreTarget(*trash->Clip(index));
    if (!target)
        return;
    trash->MoveClipTo(index, *target, 0);
    rebuildList(false);
    const int count = m_model->rowCount();
    if (count > 0)
        selectRow(qMin(row, count - 1));
    UpdateClipStatus();
}

bool TfrClp::CanRestore() const {
    TClipGroup* group = SelectedGroup();
    // True only while the selection is a clip of the trash group itself.
    return group && group == TrashGroup() && group->Clip(SelectedIndex());
}

bool TfrClp::CanDelete() {
    if (treeFocused()) {
        const TClipGroup* group = SelectedTreeGroup();
        return group && group->GroupType == gtUser;
    }
    return listFocused() && SelectedClip();
}

void TfrClp::ViewSelected(bool convert) {
    if (TClip* clip = SelectedClip(); clip && d.Main)
        d.Main->ShowClip(clip, convert);
}

bool TfrClp::CanView() {
    return listFocused() && SelectedClip();
}

void TfrClp::BrowseSelectedFiles() {
    // Only file-list clips have a folder to browse; other kinds do nothing.
    if (TClip* clip = SelectedClip(); clip && clip->Kind == ctFiles && d.Main)
        d.Main->BrowseFolder(static_cast<TFilesClip*>(clip)->Folder);
}

// Prints after the standard print dialog is accepted. The group's RichText flag goes along with
// the clip. A failure returns its text in error, which is shown in an error box.
void TfrClp::PrintSelected() {
    TClip* clip = SelectedClip();
    TClipGroup* group = SelectedGroup();
    if (!clip || !group)
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer, d.Main ? d.Main->DialogParent() : this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!PrintClip(*clip, group->RichText(), printer, &error))
        ShowMessageBox(error, QStringLiteral("Tessaro"), MB_OK | MB_ICONERROR);
}

bool TfrClp::CanPrint() {
    return CanView();
}

void TfrClp::SaveSelectedAs() {
    TClip* clip = SelectedClip();
    TClipGroup* group = SelectedGroup();
    if (!clip || !group)
        return;
    // Filters depend on the clip's kind; the first one is preselected and filter receives the one
    // the user picked.
    const QStringList filters = ClipSaveFilters(*clip);
    QString filter = filters.value(0);
    QString fileName =
        QFileDialog::getSaveFileName(d.Main ? d.Main->DialogParent() : this, QString(),
                                     personalFolder(), filters.join(QStringLiteral(";;")), &filter);
    if (fileName.isEmpty())
        return;
    // A name typed without extension takes the chosen filter's first one.
    if (QFileInfo(fileName).suffix().isEmpty()) {
        // Example: with filter "Text (*.txt *.log)" and the name "note", mid after the star gives
        // ".txt *.log)", section 0 up to the first space gives ".txt", and the result is
        // "note.txt". With "Pictures (*.png)", removing ')' leaves ".png". A filter without "*."
        // adds nothing.
        const qsizetype star = filter.indexOf(QLatin1String("*."));
        if (star >= 0)
            fileName +=
                filter.mid(star + 1).section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(')'));
    }
    QString error;
    if (!SaveClipToFile(*clip, group->RichText(), fileName, &error))
        ShowMessageBox(error, QStringLiteral("Tessaro"), MB_OK | MB_ICONERROR);
}

bool TfrClp::CanSaveAs() {
    return CanView();
}

// ---------------------------------------------------------------- collection commands

bool TfrClp::CanAddCollection() const {
    const TClipGroup* group = SelectedTreeGroup();
    // Children can be added under the collections node or under a user collection only.
    return group && (group->GroupType == gtCollections || group->GroupType == gtUser);
}

// Adds a child under the current node, then expands its parent, selects it and opens its
// properties. Cancelling the dialog deletes the new collection again and reselects the parent, so
// a cancelled add leaves no collection behind. The tree is saved in both cases.
void TfrClp::AddCollection() {
    if (!CanAddCollection())
        return;
    const QModelIndex added = m_tree->AddCollection(m_tv->currentIndex());
    if (!added.isValid())
        return;
    m_tv->expand(added.parent());
    selectGroupNode(added, false);
    TClipGroup* group = m_tree->GroupAt(added);
    if (!ShowCollectionProperties(group)) {
        const QModelIndex parent = added.parent();
        // Selecting the new node may have made its group the shown one, so the list lets go of it
        // before deletion, as in DeleteSelected.
        m_model->SetGroup(nullptr);
        m_shown = nullptr;
        m_tree->DeleteCollection(added); // the folder goes in the background
        selectGroupNode(parent, false);
    }
    m_tree->SaveTree();
}

// Runs the modal properties dialog. Each apply refreshes this frame first and then the main
// window. Returns true only when the dialog is accepted, and false for a null collection;
// AddCollection relies on this result.
bool TfrClp::ShowCollectionProperties(TClipGroup* collection) {
    if (!collection)
        return false;
    TfrCollProps dialog(*collection, d.Main ? d.Main->DialogParent() : this);
    dialog.OnApplied = [this](TClipGroup* group) {
        GroupPropsChanged(group);
        if (d.Main)
            d.Main->GroupPropsChanged(group);
    };
    dialog.OnHelp = d.ShowHelp;
    return dialog.exec() == QDialog::Accepted;
}

bool TfrClp::CanChangeClipCase() const {
    const TClip* clip = SelectedClip();
    return clip && (clip->Kind == ctText || clip->Kind == ctRTF);
}

// Offers five case changes in a list dialog. The caption is the acEDCase action's text when that
// action exists, so the dialog matches its menu entry; otherwise a fixed caption is used.
void TfrClp::ChangeClipCase() {
    if (!CanChangeClipCase())
        return;
    auto* clip = static_cast<TTextClip*>(SelectedClip());
    TInputDialog dialog(d.Main ? d.Main->DialogParent() : this);
    QString caption = QStringLiteral("Change case ...");
    if (d.Main)
        if (QAction* action = d.Main->Actions().FindAction(QStringLiteral("acEDCase")))
            caption = action->text();
    dialog.SetCaption(caption);
    dialog.SetMode(1);
    dialog.SetPrompt(GetString(lsCasePrompt));
    QStringList items;
    for (int i = 0; i < 5; ++i)
        items << GetString(lsCaseFirst + i);
    dialog.SetItems(items);
    dialog.SetItemIndex(0);
    if (!dialog.Execute())
        return;
    const int kind = dialog.ItemIndex();
    // The dialog ran the event loop: the clip must still be the selected one.
    TClipGroup* group = SelectedGroup();
    // Only indexes inside ccToggle..ccLower are cast to TCaseKind; anything else changes nothing.
    if (kind >= ccToggle && kind <= ccLower && group && group->Clip(SelectedIndex()) == clip)
        clip->ChangeCase(TCaseKind(kind));
}

bool TfrClp::CanClearCollection() const {
    // Any selected tree group may be cleared, whatever its type.
    return SelectedTreeGroup() != nullptr;
}

void TfrClp::ClearCollection() {
    TClipGroup* group = SelectedTreeGroup();
    if (!group)
        return;
    // The prompt is formatted with the group's name. Clear() runs only after an IDYES answer.
    if (ConfirmFmt(GetString(lsClearCollection), {group->Name},
                   d.Main ? d.Main->DialogParent() : this, cfClear) != IDYES)
        return;
    group->Clear();
}

bool TfrClp::CanCopyClipFiles() const {
    const TClip* clip = SelectedClip();
    return clip && clip->Kind == ctFiles;
}

// Copies or moves the files of a file-list clip into a chosen folder. The folder comes from
// d.ChooseFolder when set, otherwise from Qt's directory dialog. An empty folder, as on cancel, or
// an empty file list stops here.
void TfrClp::CopyClipFiles(bool move) {
    if (!CanCopyClipFiles())
        return;
    QStringList files;
    static_cast<const TFilesClip*>(SelectedClip())->GetFileNames(files);
    const QString prompt = GetString(move ? lsMoveFilesTo : lsCopyFilesTo);
    const QString folder =
        d.ChooseFolder
            ? d.ChooseFolder(prompt)
            : QFileDialog::getExistingDirectory(d.Main ? d.Main->DialogParent() : this, prompt);
    if (folder.isEmpty() || files.isEmpty())
        return;
    auto* op = new TShFileOperator; // frees itself when done
    op->Sources = files;
    op->TargetFolder = folder;
    // Name conflicts are asked, progress shown and failures reported by file.
    RunFileOperation(op, move ? TShFileOperator::opMove : TShFileOperator::opCopy,
                     d.Main ? d.Main->DialogParent() : this);
}

// Builds one menu level per tree level. Leaves become plain entries. Nodes with children become
// submenus whose first entry selects the node itself, then a separator, then their children,
// recursively.
void TfrClp::fillMenuLevel(QMenu* menu, const QModelIndex& parent) {
    const int rows = m_tree->rowCount(parent);
    for (int i = 0; i < rows; ++i) {
        const QModelIndex child = m_tree->index(i, 0, parent);
        const QString text = child.data().toString();
        const QIcon icon = NodeIcon(child, false);
        // The persistent index keeps following the node if rows move before the entry is chosen.
        const QPersistentModelIndex node(child);
        const auto select = [this, node] { selectGroupNode(node, true); };
        if (m_tree->rowCount(child) == 0) {
            menu->addAction(icon, text, this, select);
        } else {
            QMenu* sub = menu->addMenu(icon, text);
            sub->addAction(icon, text, this, select);
            sub->addSeparator();
            fillMenuLevel(sub, child);
        }
    }
}

// The menu is rebuilt from scratch on each call, so it always reflects the current tree.
void TfrClp::FillCollectionsMenu(QMenu* menu) {
    if (!menu)
        return;
    menu->clear();
    fillMenuLevel(menu, m_tree->RootIndex());
}

// Breadth-first search for a node below level 0 whose group has this hot key id; 0 means no hot
// key and never matches. The key toggles the frame. If it is visible, active and already showing
// that node, it minimizes. Otherwise it restores, activates and selects the node. Returns true
// whenever a group matched.
bool TfrClp::ActivateCollectionByHotKey(int id) {
    if (id == 0)
        return false;
    QList<QModelIndex> pending{m_tree->RootIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex node = pending.takeFirst();
        for (int i = 0; i < m_tree->rowCount(node); ++i)
            pending.append(m_tree->index(i, 0, node));
        const TClipGroup* group = m_tree->GroupAt(node);
        if (!group || group->HotKeyId != id || m_tree->Level(node) == 0)
            continue;
        // Unset callbacks count as not minimized and as active.
        const bool minimized = d.IsMinimized && d.IsMinimized();
        const bool active = !d.IsActiveFrame || d.IsActiveFrame();
        if (minimized || m_tv->currentIndex() != node || !active) {
            if (minimized && d.Restore)
                d.Restore();
            if (d.Activate)
                d.Activate();
            selectGroupNode(node, true);
        } else if (d.Minimize) {
            d.Minimize();
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- keys and mouse

void TfrClp::escapePressed() {
    // Does nothing when no minimize callback is set.
    if (d.Minimize)
        d.Minimize();
}

void TfrClp::listKeyPressed(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        // Esc first takes back a filter, then steps aside.
        if (Filtering())
            CloseFilter();
        else
            escapePressed();
        return;
    }
    // The list view forwards only Return, Enter and Escape here. Ctrl+Enter copies the clip and
    // plain Enter pastes it, except while actions are being customized.
    const bool customizing = d.Main && d.Main->Actions().IsCustomizing();
    if (SelectedClip() && !customizing)
        runAction(e->modifiers() & Qt::ControlModifier ? "acEDCopy" : "acEDPaste");
}

// Runs after each key release, once the key has moved the selection. Delete goes through acDelete;
// any other key schedules a preview of the now selected clip. The row is scrolled into view here
// because the list's auto-scroll is turned off.
void TfrClp::listKeyReleased(QKeyEvent* e) {
    UpdateClipStatus();
    if (e->key() == Qt::Key_Delete)
        runAction("acDelete");
    else if (TClip* clip = SelectedClip(); clip && d.Main)
        d.Main->PreviewClipLater(clip);
    if (const int row = selectedRow(); row >= 0)
        m_lst->scrollTo(m_model->index(row, 0));
}

void TfrClp::listClicked() {
    // A left click makes the list the target of later commands and schedules a preview.
    m_lastFocus = m_lst;
    UpdateClipStatus();
    if (TClip* clip = SelectedClip(); clip && d.Main)
        d.Main->PreviewClipLater(clip);
}

void TfrClp::listDoubleClicked(bool ctrl) {
    // ctrl comes from the release that ends the double click; the mapping is the same as for
    // Enter.
    if (SelectedClip())
        runAction(ctrl ? "acEDCopy" : "acEDPaste");
}

void TfrClp::listContextMenu(const QPoint& globalPos, const QPoint& viewportPos) {
    // The row under the mouse is selected first, so the menu fits the clicked clip. Empty space
    // keeps the current selection.
    const QModelIndex at = m_lst->indexAt(viewportPos);
    if (at.isValid())
        selectRow(at.row());
    m_lastFocus = m_lst;
    if (d.Main)
        d.Main->PopupContextMenu(contextMenuOf(SelectedClip()), globalPos, this);
}

void TfrClp::treeContextMenu(const QPoint& globalPos, const QPoint& viewportPos) {
    // The tree always shows the groups menu, after making the clicked node current.
    const QModelIndex at = m_tv->indexAt(viewportPos);
    if (at.isValid())
        m_tv->setCurrentIndex(at);
    m_lastFocus = m_tv;
    if (d.Main)
        d.Main->PopupContextMenu(QStringLiteral("Groups context menu"), globalPos, this);
}

} // namespace tessaro
