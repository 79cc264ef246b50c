#pragma once
// The files browser frame: a folder tree on the left, the current location's
// entries on the right in one of four views, a file-name filter under them.
// Single files are offered to the preview as they are selected; files are
// copied, cut and pasted through the file clipboard (text/uri-list plus
// x-special/gnome-copied-files), dragged in and out, dropped onto folders,
// renamed in place and moved to the trash. A directory monitor keeps the list
// current.
//
// The frame reaches the main window only through TMainServices; everything
// else comes in through TfrBrowserDeps.

#include "browser/filelisting.h"
#include "docking/ui/hform.h"

#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QModelIndex;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QAbstractItemView;

namespace tessaro {

class TBrowserListModel;
class TConfig;
class TDirMon;
class TFolderTreeModel;
class TLocalTimer;
class TMainServices;
class TStoredRecentEntries;
class TRecentEntries;
class TShFileOperator;

struct TfrBrowserDeps {
    TMainServices* Main = nullptr; // required
    TConfig* Config = nullptr;     // display options, highlight rules, MRUs; may be null
    // Hides the program (Esc in the list).
    std::function<void()> Minimize;
    // Brings the preview frame forward, opening it when it is not open (Ctrl+Enter).
    std::function<void()> ActivatePreview;
    // The program's timer service; the frame makes one of its own without it.
    TLocalTimer* Timer = nullptr;
};

// The stored record of the frame's parameters (binary values "Params", "Order", "Size").
struct TBrowserParams {
    qint16 SplitPercent = 30;
    quint8 LeftPartShown = 255;
    quint8 SavedViewStyle = 3; // 0 icons, 1 small icons, 2 list, 3 report
    quint8 SavedSplitMode = 0;
    quint8 SortCodes[8] = {};
    quint8 SortDirections[8] = {};
    qint32 ColumnOrder[24] = {};
    qint32 ColumnWidths[24] = {};
    QString LastPath;
    // The offset (in 32-bit slots) of a kind's columns in ColumnOrder / ColumnWidths.
    static int ColumnSlot(TLocationKind kind);
};

class TfrBrowser : public THForm {
    Q_OBJECT
public:
    explicit TfrBrowser(const TfrBrowserDeps& deps, QWidget* parent = nullptr);
    ~TfrBrowser() override;

    // --- frame protocol
    void SelectAll() override;
    void Deselect() override;
    void RefreshContents() override;
    bool CanRefresh() override { return true; }
    void RenameSelected() override;
    bool CanRename() override;
    void ShowProperties() override;
    bool CanShowProperties() override;
    void ShellOpenSelected() override;
    bool CanShellOpen() override { return CanCopy(); }
    void CopySelected() override;
    bool CanCopy() override;
    void DeleteSelected() override;
    bool CanDelete() override { return CanRename() || canDeleteRows(); }
    void PasteSelected() override { CopySelected(); }
    void ViewSelected(bool convert) override;
    bool CanView() override;
    void PrintSelected() override;
    bool CanPrint() override { return CanView(); }
    void ApplySplitMode(quint8 mode) override;
    bool CanSplit() override { return true; }
    void LocalizeContents() override;
    void SaveParams(TRegIniStorage& storage) override;
    void LoadParams(TRegIniStorage& storage) override;
    void CollectParams() override;
    void ApplyConfig(quint8 changes) override;
    bool ActivateFrame() override;

    // --- for the main window
    // Loads the filter's recent list and the defaults when nothing was stored.
    void PostCreate();
    void GoTo(const QString& location);
    void GoToAndSyncTree(const QString& location);
    bool GoToPath(const QString& path);
    // A folder is opened; a file's folder is opened with the file selected.
    void GoToPathSelecting(const QString& path);
    void GoUp();
    bool CanGoUp() const;
    void GoToRoot();
    bool CanGoToRoot() const;
    void ShowTree(bool show);
    bool TreeShown() const;

    // Cut or copy the selection to the file clipboard; paste it (or links to it).
    void CopyOrCut(bool cut);
    void PasteFiles(bool links);
    bool CanPasteFiles() const;
    // Puts selected trash entries back where they were.
    void RestoreSelected();
    void NewFolder();
    void SortBy(quint8 code);
    void SetViewStyle(int style);
    int ViewStyle() const { return m_params.SavedViewStyle; }
    void ApplyFilter();

    // --- parts, for tests
    TFileListing* Listing() const { return m_listing; }
    QAbstractItemView* ListView() const;
    QTreeView* ReportView() const { return m_report; }
    QTreeView* FolderTree() const { return m_tree; }
    QComboBox* FilterBox() const { return m_filter; }
    QToolButton* ApplyFilterButton() const { return m_apply; }
    TDirMon* DirMon() const { return m_dirmon; }
    TBrowserListModel* Model() const { return m_model; }
    QStringList SelectedNames() const;
    QList<int> SelectedRows() const;
    void SelectRow(int row, bool only = true);
    QMenu* ListMenu() const { return m_pmList; }
    QMenu* ItemMenu() const { return m_pmItems; }
    // Listings run in a worker unless switched off (tests that want them at once).
    void SetAsyncListing(bool on) { m_asyncListing = on; }

Q_SIGNALS:
    // A file operation started by the frame ended (tests wait for it).
    void FileOperationDone();
    // The location changed (after a listing).
    void Listed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    static bool editingLabelIn(QWidget* view);
    void buildMenu();
    void buildItemMenu();
    void fillOpenWith(QMenu* menu);
    void listingChanged();
    void listed();
    void dirChanged();
    void selectAfterListing();
    void buildColumns(TLocationKind kind);
    void storeColumns();
    void restoreColumns();
    void syncTree(const QString& location);
    void treeActivated(const QModelIndex& index);
    void openRow(int row);
    void notifySelection();
    void showStatus();
    void listContextMenu(const QPoint& pos);
    bool drop(int row, const QStringList& paths, Qt::DropAction action);
    // Follows a drag over the list or the tree: a folder held under it opens.
    void dragHover(QObject* watched, QEvent* event);
    void dragHoverElapsed();
    void renameElapsed();
    void cancelRename();
    void stopDragHover();
    QString rename(int row, const QString& newName);
    void startOperation(TShFileOperator* op, quint8 operation);
    bool canDeleteRows() const;
    bool listFocused() const;
    QString selectedTreePath() const;
    void updateFilterLayout();
    void fillSortMenu();
    TListingOptions listingOptions() const;
    QString str(int n) const;

    TfrBrowserDeps d;
    TBrowserParams m_params;
    TFileListing* m_listing = nullptr;
    TBrowserListModel* m_model = nullptr;
    TFolderTreeModel* m_treeModel = nullptr;
    TDirMon* m_dirmon = nullptr;
    QSplitter* m_split = nullptr;
    QWidget* m_left = nullptr;
    QWidget* m_right = nullptr;
    QLabel* m_folders = nullptr;
    QToolButton* m_closeLeft = nullptr;
    QTreeView* m_tree = nullptr;
    QStackedWidget* m_views = nullptr;
    QTreeView* m_report = nullptr;
    QListView* m_icons = nullptr;
    QLabel* m_filterLabel = nullptr;
    QComboBox* m_filter = nullptr;
    QToolButton* m_apply = nullptr;
    QMenu* m_pmList = nullptr;
    QMenu* m_sortMenu = nullptr;
    QMenu* m_pmItems = nullptr;
    std::unique_ptr<TRecentEntries> m_filterMru;
    static constexpr int kMergeLimit = 5000;
    static constexpr int kDragHoverMs = 1500; // a drag held over a folder opens it
    static constexpr int kRenameMs = 750;     // a slow second click renames the row
    static constexpr int kDirChangedRetryMs = 200;
    bool m_asyncListing = true;
    int m_columnSet = -1;
    int m_syncing = 0;
    QString m_selectAfterListing;
    TLocalTimer* m_timers = nullptr;
    int m_dragHoverTimer = 0;
    int m_renameTimer = 0;
    int m_renameCandidate = -1;            // the row a first click landed on
    QPoint m_pressAt;                      // where the last press on the list was
    int m_dirChangedTimer = 0;             // a change seen while a button was held, tried again
    int m_dragHoverRow = -1;               // list row that opens when held over
    QPersistentModelIndex m_dragHoverNode; // tree node that opens or closes
};

} // namespace tessaro
