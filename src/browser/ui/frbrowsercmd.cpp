// The files browser's commands: renaming, the file clipboard, drops, file
// operations, the trash, new folders, the filter and the properties.
#include "browser/ui/frbrowser.h"

#include "browser/dirmon.h"
#include "browser/shfileoperator.h"
#include "browser/trash.h"
#include "browser/ui/browsermodel.h"
#include "browser/ui/browserprops.h"
#include "browser/ui/fileopdialogs.h"
#include "browser/ui/foldertree.h"
#include "browser/ui/newfolderdialog.h"
#include "docking/ui/mainservices.h"
#include "localization/localizator.h"
#include "settings/config.h"
#include "settings/interfaceelements.h"
#include "settings/localtimer.h"
#include "settings/reginistorage.h"
#include "settings/shellopen.h"
#include "settings/ui/dialogservices.h"
#include "viewer/formats/qrnformats.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSplitter>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Number of the localized text shown as the disabled placeholder when no application is offered;
// the built-in English text at the LangText call is the fallback.
constexpr int kNoApplication = 177;
// Number of the localized status text shown when an application from Open with fails to start; the
// application's name fills its %s.
constexpr int kAppNotStarted = 178;

// Clipboard target that carries the cut-or-copy flag: the first line is "cut" or "copy", and each
// following line holds one encoded file URL.
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");

QMimeData* fileClipboardData(const QStringList& paths, bool cut) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome = cut ? "cut" : "copy";
    for (const QString& p : paths) {
        const QUrl u = QUrl::fromLocalFile(p);
        urls << u;
        gnome += '\n' + u.toEncoded();
    }
    data->setUrls(urls);
    data->setData(kGnomeFiles, gnome);
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

} // namespace

// --- commands

bool TfrBrowser::CanRename() {
    // With the tree focused, the tree's current node is renamed, and it must resolve to a real
    // path.
    if (!listFocused())
        return m_tree->currentIndex().isValid() && !selectedTreePath().isEmpty();
    // Only the first selected row decides. It must lie inside the listing, must not be the ".."
    // entry, and the listing must allow renaming it.
    const QList<int> rows = SelectedRows();
    return !rows.isEmpty() && rows.first() < m_listing->Count() &&
           m_listing->Item(rows.first()) != m_listing->UpEntry() &&
           m_listing->CanRename(rows.first());
}

// Archives and the computer location never offer deleting rows; anywhere else any selected name is
// enough.
bool TfrBrowser::canDeleteRows() const {
    if (m_listing->LocationKind() == lkArchive || m_listing->LocationKind() == lkComputer)
        return false;
    return !SelectedNames().isEmpty();
}

void TfrBrowser::renameElapsed() {
    // Runs when the slow-second-click wait ends. The rename only starts if the current row is
    // still the clicked candidate and lies above row 0.
    m_timers->Stop(m_renameTimer);
    if (m_renameCandidate > 0 && ListView()->currentIndex().row() == m_renameCandidate)
        RenameSelected();
}

void TfrBrowser::cancelRename() {
    // Forgetting the candidate as well as stopping the timer keeps a later click from being taken
    // as the second click of an earlier one.
    m_timers->Stop(m_renameTimer);
    m_renameCandidate = -1;
}

void TfrBrowser::RenameSelected() {
    QAbstractItemView* v = ListView();
    const QModelIndex cur = v->currentIndex();
    if (!cur.isValid() || !m_listing->CanRename(cur.row()))
        return;
    // The editor always opens on column 0, the name, whichever column is current.
    const QModelIndex label = m_model->index(cur.row(), 0);
    if (v->indexWidget(label))
        return; // already being edited (F2 reaches both the action and the list)
    // The model lets only this row be edited, so the row has to be set before edit() is called.
    m_model->SetEditableRow(cur.row());
    v->edit(label);
}

// Returns an empty string on success, or else the error text, which is also sent to the status
// bar. The new name stays in the old entry's folder, so "/" and the dot names are refused first.
// The monitor is paused so the program's own rename does not come back as a change, and exceptions
// from the monitor are swallowed.
QString TfrBrowser::rename(int row, const QString& newName) {
    if (newName.contains(QLatin1Char('/')) || newName == QLatin1String(".") ||
        newName == QLatin1String(".."))
        return QStringLiteral("%1: not a valid name").arg(newName);
    const QString from = m_listing->ItemFullPath(row);
    const QString to = QFileInfo(from).absolutePath() + QLatin1Char('/') + newName;
    const bool monitoring = m_dirmon->Active();
    try {
        m_dirmon->StopMonitoring();
    } catch (...) {
    }
    QString error;
    // An existing target is refused rather than overwritten. The comma expression records the
    // error and yields false; for example, renaming to "b.txt" where b.txt exists gives
    // "<folder>/b.txt: already exists".
    const bool ok = QFileInfo::exists(to)
                        ? (error = QStringLiteral("%1: already exists").arg(to), false)
                        : QFile::rename(from, to);
    if (!ok && error.isEmpty())
        error = QStringLiteral("%1: cannot be renamed").arg(from);
    // The list follows once the editor has closed: refreshing from inside the
    // edit's commit would pull the rows away under the open editor.
    QMetaObject::invokeMethod(
        this,
        [this, newName, monitoring] {
            // If the rename failed because the name was taken, this selects the entry that already
            // had that name. If the row is not found, nothing is selected.
            m_listing->Refresh();
            const int r = m_listing->IndexOfFileName(newName);
            if (r >= 0)
                SelectRow(r);
            // The monitor starts again only if it was running before the rename, and only after
            // the refresh, so the refresh is not reported a second time.
            if (monitoring) {
                try {
                    m_dirmon->StartMonitoring();
                } catch (...) {
                }
            }
        },
        Qt::QueuedConnection);
    if (!error.isEmpty() && d.Main)
        d.Main->ShowStatusText(error);
    return error;
}

bool TfrBrowser::CanCopy() {
    // For the tree any current node counts; CopyOrCut still copies nothing when that node has no
    // path.
    if (!listFocused())
        return m_tree->currentIndex().isValid();
    return !SelectedNames().isEmpty();
}

void TfrBrowser::CopySelected() {
    CopyOrCut(false);
}

// Collects the full paths of the selected rows, skipping ".." and empty paths. In an archive the
// list collects nothing, so the call ends without touching the clipboard.
void TfrBrowser::CopyOrCut(bool cut) {
    QStringList paths;
    QSet<QString> ids;
    if (listFocused()) {
        for (int r : SelectedRows()) {
            if (m_listing->Item(r) == m_listing->UpEntry())
                continue;
            const QString p = m_listing->ItemFullPath(r);
            if (!p.isEmpty() && m_listing->LocationKind() != lkArchive) {
                paths << p;
                // The ItemIDs are kept so that the model can mark the cut rows.
                ids.insert(m_listing->Item(r)->ItemID);
            }
        }
    } else if (!selectedTreePath().isEmpty()) {
        paths << selectedTreePath();
    }
    if (paths.isEmpty())
        return;
    QApplication::clipboard()->setMimeData(fileClipboardData(paths, cut));
    // Only a cut from the list marks rows; a cut folder from the tree marks nothing.
    if (cut && listFocused())
        m_model->SetCutRows(ids);
}

bool TfrBrowser::CanPasteFiles() const {
    // Pasting needs local paths on the clipboard and a current location that is a plain folder or
    // the desktop.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && !LocalPathsOf(data).isEmpty() &&
           (m_listing->LocationKind() == lkFolder || m_listing->LocationKind() == lkDesktop);
}

void TfrBrowser::PasteFiles(bool links) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const QStringList paths = LocalPathsOf(data);
    if (paths.isEmpty())
        return;
    // The list's location is the target unless the tree is focused on a folder that has a path.
    const QString target = listFocused() || selectedTreePath().isEmpty() ? m_listing->LocationPath()
                                                                         : selectedTreePath();
    if (target.isEmpty())
        return;
    // Whether to move depends only on the GNOME target's first word. Data without that target,
    // such as plain URLs from elsewhere, is always copied.
    const bool cut = data->data(kGnomeFiles).startsWith("cut");
    auto* op = new TShFileOperator;
    op->Sources = paths;
    op->TargetFolder = target;
    // Links take precedence over cut. Linking to cut files leaves them in place and keeps them on
    // the clipboard.
    const quint8 operation = links ? TShFileOperator::opLinks
                             : cut ? TShFileOperator::opMove
                                   : TShFileOperator::opCopy;
    startOperation(op, operation);
    // What was cut is gone from its place: the clipboard no longer offers it.
    if (cut && !links)
        QApplication::clipboard()->clear();
}

void TfrBrowser::startOperation(TShFileOperator* op, quint8 operation) {
    // Dialogs for the operation are parented to the main window's dialog parent when there is one.
    QWidget* owner = d.Main ? d.Main->DialogParent() : this;
    RunFileOperation(op, operation, owner);
    QPointer<TfrBrowser> self(this);
    // Two queued hops pass through: Done is delivered into this thread, then the refresh is queued
    // again. The QPointer stops either hop if the frame was destroyed meanwhile.
    connect(
        op, &TShFileOperator::Done, this,
        [self] {
            if (!self)
                return;
            // The monitor catches up by itself; the list follows now so that what the
            // user did shows at once, and tests can wait for it.
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) {
                        self->m_listing->Refresh();
                        Q_EMIT self->FileOperationDone();
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// --- a drag held over a folder

void TfrBrowser::dragHover(QObject* watched, QEvent* event) {
    // Only drag events are handled, and only over the tree's, the report's or the icon view's
    // viewport; anything else passes untouched.
    const QEvent::Type t = event->type();
    if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::DragLeave &&
        t != QEvent::Drop)
        return;
    const bool overTree = watched == m_tree->viewport();
    if (!overTree && watched != m_report->viewport() && watched != m_icons->viewport())
        return;
    if (t == QEvent::DragLeave || t == QEvent::Drop) {
        // Leaving the view or dropping always ends any wait.
        stopDragHover();
        return;
    }
    // QDragEnterEvent derives from QDragMoveEvent, so this cast holds for both enter and move.
    const QPoint at = static_cast<QDragMoveEvent*>(event)->position().toPoint();
    if (overTree) {
        // Each node the drag comes to starts the wait anew.
        const QModelIndex node = m_tree->indexAt(at);
        // Staying on the same node keeps its wait running. The row check matters when the drag
        // comes from a waiting list row onto empty tree space: both nodes are then invalid, and
        // the list row's wait must still end.
        if (node == m_dragHoverNode && m_dragHoverRow < 0)
            return;
        stopDragHover();
        m_dragHoverNode = node;
        // Empty tree space starts no wait.
        if (node.isValid())
            m_timers->Restart(m_dragHoverTimer);
        return;
    }
    // Only the ".." row and folder rows open; other rows end the wait.
    auto* view = static_cast<QAbstractItemView*>(watched->parent());
    const int row = view->indexAt(at).row();
    const TFileObject* o = row >= 0 ? m_listing->Item(row) : nullptr;
    const bool opens = o && (o == m_listing->UpEntry() || o->isFolder());
    // Coming from the tree drops the tree node's wait.
    if (m_dragHoverNode.isValid())
        stopDragHover();
    // Staying on the same opening row keeps its running timer. Moving to another row, or onto a
    // file, restarts or ends the wait.
    if (opens && row == m_dragHoverRow)
        return;
    stopDragHover();
    if (opens) {
        m_dragHoverRow = row;
        m_timers->Restart(m_dragHoverTimer);
    }
}

void TfrBrowser::stopDragHover() {
    // Clearing both targets keeps at most one of them, a row or a node, waiting at a time.
    m_timers->Stop(m_dragHoverTimer);
    m_dragHoverRow = -1;
    m_dragHoverNode = QPersistentModelIndex();
}

void TfrBrowser::dragHoverElapsed() {
    m_timers->Stop(m_dragHoverTimer);
    // A collapsed node opens. An open node closes, except a top node, which has no valid parent.
    if (m_dragHoverNode.isValid()) {
        // The top node stays open, as it does for a click.
        const QModelIndex node = m_dragHoverNode;
        if (!m_tree->isExpanded(node))
            m_tree->expand(node);
        else if (node.parent().isValid())
            m_tree->collapse(node);
        return;
    }
    const int row = m_dragHoverRow;
    m_dragHoverRow = -1;
    // The row is checked again because the listing may have changed during the wait.
    if (row < 0 || row >= m_listing->Count())
        return;
    if (m_listing->Item(row) == m_listing->UpEntry()) {
        GoUp();
        return;
    }
    const QString loc = m_listing->ItemLocation(row);
    if (!loc.isEmpty())
        GoToAndSyncTree(loc);
}

bool TfrBrowser::drop(int row, const QStringList& paths, Qt::DropAction action) {
    QString target;
    // Dropping onto a row targets that row. When the listing has an up entry, row 0 is taken to be
    // it and means the parent location. Targets that are not absolute paths, such as virtual
    // items, refuse the drop.
    if (row >= 0) {
        target = row == 0 && m_listing->UpEntry() ? m_listing->ParentLocation()
                                                  : m_listing->ItemFullPath(row);
        if (!target.startsWith(QLatin1Char('/')))
            return false;
    } else {
        // Only the first path's folder is compared. Dragging /home/u/a.txt onto the empty part of
        // /home/u gives /home/u on both sides, so the drop is refused.
        target = m_listing->LocationPath();
        // Dropping entries back onto the folder they lie in does nothing.
        if (QFileInfo(paths.first()).absolutePath() == QDir::cleanPath(target))
            return false;
    }
    // The target must exist as a directory. Dropping onto a file row therefore fails here.
    if (target.isEmpty() || !QFileInfo(target).isDir())
        return false;
    auto* op = new TShFileOperator;
    op->Sources = paths;
    op->TargetFolder = target;
    // Move and Link actions map to their operations; every other action copies.
    const quint8 operation = action == Qt::MoveAction   ? TShFileOperator::opMove
                             : action == Qt::LinkAction ? TShFileOperator::opLinks
                                                        : TShFileOperator::opCopy;
    startOperation(op, operation);
    m_report->clearSelection();
    return true;
}

void TfrBrowser::DeleteSelected() {
    // Paths are gathered as for copying; the operation is the one behind the Move to trash item.
    QStringList paths;
    if (listFocused()) {
        for (int r : SelectedRows())
            if (m_listing->Item(r) != m_listing->UpEntry())
                paths << m_listing->ItemFullPath(r);
    } else if (!selectedTreePath().isEmpty()) {
        paths << selectedTreePath();
    }
    paths.removeAll(QString());
    // Rows or nodes without a path are dropped, and nothing is deleted from an archive.
    if (paths.isEmpty() || m_listing->LocationKind() == lkArchive)
        return;
    auto* op = new TShFileOperator;
    op->Sources = paths;
    startOperation(op, TShFileOperator::opDelete);
}

void TfrBrowser::RestoreSelected() {
    // Works only while the trash is listed. Each entry's files and info paths come from its
    // ItemID: "x.txt" gives <trash>/files/x.txt and <trash>/info/x.txt.trashinfo.
    if (m_listing->LocationKind() != lkRecycleBin)
        return;
    const QString trash = QFile::decodeName(TTrash::HomeTrash());
    QStringList errors;
    for (int r : SelectedRows()) {
        const TFileObject* o = m_listing->Item(r);
        if (o == m_listing->UpEntry())
            continue;
        TTrashRecord rec;
        rec.TrashFile = QFile::encodeName(trash + QStringLiteral("/files/") + o->ItemID);
        rec.InfoFile = QFile::encodeName(trash + QStringLiteral("/info/") + o->ItemID +
                                         QStringLiteral(".trashinfo"));
        QString original;
        // Without the original location in the .trashinfo record, the entry is skipped and noted
        // in the error list.
        if (!TFileListing::TrashOriginal(QFile::decodeName(rec.InfoFile), &original)) {
            errors << QStringLiteral("%1: the trash has no record of where it was").arg(o->ItemID);
            continue;
        }
        rec.Original = QFile::encodeName(original);
        QString error;
        if (!TTrash::Restore(rec, &error))
            errors << error;
    }
    // The list is listed again once after all entries; every failure is then reported in a single
    // warning, titled by text 136 or "Restore".
    m_listing->Enumerate();
    if (!errors.isEmpty())
        QMessageBox::warning(d.Main ? d.Main->DialogParent() : this,
                             str(136).isEmpty() ? QStringLiteral("Restore") : str(136),
                             TFileOpDialogs::ReportText(errors));
}

void TfrBrowser::NewFolder() {
    // Only plain folders get new folders. The monitor is paused during the dialog and restarted
    // only if it was running before.
    if (m_listing->LocationKind() != lkFolder)
        return;
    const bool monitoring = m_dirmon->Active();
    try {
        m_dirmon->StopMonitoring();
    } catch (...) {
    }
    QString created;
    std::unique_ptr<TRecentEntries> recent;
    // The dialog's recent names come from the configuration's MRU store; if that store cannot be
    // opened, the dialog gets no recent list.
    if (d.Config) {
        auto stored = std::make_unique<TStoredRecentEntries>(d.Config->Mrus(),
                                                             QStringLiteral("MRUs\\NewFolder"));
        if (stored->IsOpen())
            recent = std::move(stored);
    }
    if (NewFolderDialog(m_listing->LocationPath(), &created, recent.get(),
                        d.Main ? d.Main->DialogParent() : this)) {
        m_listing->Enumerate();
        if (!created.isEmpty()) {
            // The created path may lie deeper than the location, so the first component is
            // selected. For example, creating /home/u/a/b under /home/u selects "a".
            const QString rel = QDir(m_listing->LocationPath()).relativeFilePath(created);
            const int row = m_listing->IndexOfFileName(rel.section(QLatin1Char('/'), 0, 0));
            if (row >= 0)
                SelectRow(row);
        }
    }
    if (monitoring) {
        try {
            m_dirmon->StartMonitoring();
        } catch (...) {
        }
    }
}

void TfrBrowser::ApplyFilter() {
    // An empty or blank filter becomes "*.*". The listing is asynchronous unless switched off.
    QString text = m_filter->currentText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("*.*");
    m_listing->SetMask(text, m_asyncListing);
    // The combo is refilled from the recent list. Setting index 0 and then the edit text keeps the
    // applied text shown whatever order the list uses. If the list has no entries, the text is
    // added on its own.
    if (m_filterMru) {
        m_filterMru->Add(text);
        m_filter->clear();
        m_filter->addItems(m_filterMru->Entries());
        if (m_filter->count() == 0)
            m_filter->addItem(text);
        m_filter->setCurrentIndex(0);
        m_filter->setEditText(text);
    }
}

bool TfrBrowser::CanShowProperties() {
    // The list allows properties for any selection outside an archive; the tree needs a path.
    return listFocused() ? !SelectedNames().isEmpty() && m_listing->LocationKind() != lkArchive
                         : !selectedTreePath().isEmpty();
}

void TfrBrowser::ShowProperties() {
    QStringList paths;
    if (listFocused()) {
        for (int r : SelectedRows())
            if (m_listing->Item(r) != m_listing->UpEntry())
                paths << m_listing->ItemFullPath(r);
    } else {
        paths << selectedTreePath();
    }
    paths.removeAll(QString());
    if (paths.isEmpty())
        return;
    TBrowserPropsDialog dlg(
        paths,
        [this](qint64 s) { return TConfig::FormatSize(s, m_listing->Options.SizesInKBytes); },
        d.Main ? d.Main->DialogParent() : this);
    dlg.exec();
}

void TfrBrowser::ShellOpenSelected() {
    QString path;
    // Only the current row is opened, not the whole selection.
    if (listFocused()) {
        const QModelIndex cur = ListView()->currentIndex();
        if (cur.isValid())
            path = m_listing->ItemFullPath(cur.row());
    } else {
        path = selectedTreePath();
    }
    if (!path.isEmpty())
        ShellOpen(path);
}

bool TfrBrowser::CanView() {
    // Needs only list focus and a selection; ViewSelected then takes the current row.
    return listFocused() && !SelectedRows().isEmpty();
}

void TfrBrowser::ViewSelected(bool convert) {
    const QModelIndex cur = ListView()->currentIndex();
    // Folders and ".." are never viewed. Without the main window nothing happens.
    if (!cur.isValid() || m_listing->Item(cur.row()) == m_listing->UpEntry() ||
        m_listing->IsFolder(cur.row()))
        return;
    if (d.Main)
        d.Main->ShowFile(m_listing->ItemFullPath(cur.row()), convert);
}

void TfrBrowser::PrintSelected() {
    // Each selected file, skipping folders and "..", is handed to the desktop's default handler;
    // nothing is printed here.
    for (int r : SelectedRows())
        if (m_listing->Item(r) != m_listing->UpEntry() && !m_listing->IsFolder(r))
            QDesktopServices::openUrl(QUrl::fromLocalFile(m_listing->ItemFullPath(r)));
}

void TfrBrowser::RefreshContents() {
    // The location is read before the rebuild, which resets the tree. After the rebuild, the top
    // node is expanded and the tree is synced back to that location.
    const QString loc = m_listing->Location();
    m_treeModel->ShowHidden = m_listing->Options.ShowHidden;
    m_treeModel->Rebuild();
    m_tree->expand(m_treeModel->index(0, 0));
    syncTree(loc);
}

// --- context menu

void TfrBrowser::listContextMenu(const QPoint& pos) {
    QAbstractItemView* v = ListView();
    const QPoint global = v->viewport()->mapToGlobal(pos);
    const QList<int> rows = SelectedRows();
    // The general menu appears for a click on empty space, for no selection, or when ".." alone is
    // selected.
    const bool onRow = v->indexAt(pos).isValid();
    if (rows.isEmpty() || !onRow ||
        (rows.size() == 1 && m_listing->Item(rows.first()) == m_listing->UpEntry())) {
        m_pmList->popup(global);
        return;
    }
    const bool trash = m_listing->LocationKind() == lkRecycleBin;
    const bool archive = m_listing->LocationKind() == lkArchive;
    const bool files = !trash && !archive;
    // Actions are found by object name, so the names must match buildItemMenu; a missing name is
    // ignored.
    auto show = [this](const char* name, bool visible, bool enabled = true) {
        if (QAction* a = m_pmItems->findChild<QAction*>(QLatin1String(name))) {
            a->setVisible(visible);
            a->setEnabled(enabled);
        }
    };
    // The trash shows Restore and hides Open. An archive keeps only Open among the toggled items.
    // Copy path and the Open with submenu are not touched here.
    show("miRestore", trash);
    show("miOpen", !trash);
    show("miOpenWith", files);
    show("miCut", files);
    show("miCopy", files);
    show("miItemPaste", files, CanPasteFiles());
    // Rename is enabled by the current row, not the first selected one.
    show("miRename", files, m_listing->CanRename(ListView()->currentIndex().row()));
    show("miTrash", files);
    show("miProperties", files);
    m_pmItems->popup(global);
}

void TfrBrowser::buildItemMenu() {
    m_pmItems = new QMenu(this);
    m_pmItems->setObjectName(QStringLiteral("pmItems"));
    // Each action is given an object name so listContextMenu can find it.
    auto add = [this](const char* name, const QString& text, auto slot) {
        QAction* a = m_pmItems->addAction(text, this, slot);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    add("miRestore", QStringLiteral("&Restore"), [this] { RestoreSelected(); });
    add("miOpen", QStringLiteral("&Open"), [this] {
        const QModelIndex cur = ListView()->currentIndex();
        if (cur.isValid())
            openRow(cur.row());
    });
    add("miOpenWith", QStringLiteral("Open with default &application"),
        [this] { ShellOpenSelected(); });
    // The applications that open the focused file's type, asked for each popup.
    QMenu* with = m_pmItems->addMenu(QStringLiteral("Open &with"));
    with->setObjectName(QStringLiteral("pmOpenWith"));
    // The submenu is rebuilt each time it is about to show, so it always follows the current row.
    connect(with, &QMenu::aboutToShow, this, [this, with] { fillOpenWith(with); });
    m_pmItems->addSeparator();
    add("miCut", QStringLiteral("Cu&t"), [this] { CopyOrCut(true); });
    add("miCopy", QStringLiteral("&Copy"), [this] { CopyOrCut(false); });
    // Copies full paths as plain text only, unlike Copy, which uses the file clipboard with its
    // cut flag.
    add("miCopyPath", QStringLiteral("Copy &path"), [this] {
        QStringList paths;
        for (int r : SelectedRows())
            if (m_listing->Item(r) != m_listing->UpEntry())
                paths << m_listing->ItemFullPath(r);
        QApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
    });
    add("miItemPaste", QStringLiteral("&Paste"), [this] { PasteFiles(false); });
    m_pmItems->addSeparator();
    add("miRename", QStringLiteral("Re&name"), [this] { RenameSelected(); });
    add("miTrash", QStringLiteral("Move to &trash"), [this] { DeleteSelected(); });
    m_pmItems->addSeparator();
    add("miProperties", QStringLiteral("P&roperties"), [this] { ShowProperties(); });
}

void TfrBrowser::fillOpenWith(QMenu* menu) {
    // Cleared first, so entries from an earlier popup never remain.
    menu->clear();
    const QModelIndex cur = ListView()->currentIndex();
    const int row = cur.isValid() ? cur.row() : -1;
    // Row 0 and an invalid current row get no applications. Only regular files outside archives
    // are matched by their MIME type.
    const QString path = row > 0 ? m_listing->ItemFullPath(row) : QString();
    QList<TDesktopApplication> apps;
    if (!path.isEmpty() && QFileInfo(path).isFile() && m_listing->LocationKind() != lkArchive)
        apps = ApplicationsFor(QMimeDatabase().mimeTypeForFile(path).name());
    for (const TDesktopApplication& app : std::as_const(apps)) {
        QAction* a = menu->addAction(QIcon::fromTheme(app.Icon), app.Name);
        a->setObjectName(QStringLiteral("miOpenWithApp"));
        // Each action holds the application and path taken when the menu was filled. A failed
        // start is reported in the status bar.
        connect(a, &QAction::triggered, this, [this, app, path] {
            if (!StartApplication(app, path) && d.Main)
                d.Main->ShowStatusText(
                    LangText(kAppNotStarted, "%s: cannot be started", {app.Name}));
        });
    }
    // With nothing offered, a disabled placeholder shows instead of an empty submenu.
    if (apps.isEmpty())
        menu->addAction(LangText(kNoApplication, "(no application)"))->setEnabled(false);
}

} // namespace tessaro
