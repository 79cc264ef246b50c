#pragma once
// The collections frame: the tree of collections on one side, the clips of the
// selected collection on the other, drawn as thumbnails of varying height. It
// pastes on double-click or Enter, drags clips out and between collections,
// takes text, pictures, files and web addresses dropped on it, and carries the
// clipboard capture.
//
// Ownership: the frame OWNS the collections tree (TCollectionsTree) and with it
// every collection, the clipboard history and the trash included. They exist
// from the frame's LoadParams (or LoadDefaults) until the frame is destroyed;
// the destructor saves and tears the tree down. Code outside the frame that
// needs the history (the paste service, the system shortcuts) asks
// HistoryGroup() while the frame lives and listens to treeRebuilt() /
// destroyed().
//
// Above the list sits the filter box (Ctrl+F, or simply typing in the list):
// as the user types, the list shows only the clips whose full text holds the
// pattern, of the shown collection or of all collections, in the
// collection's order. Every clip command works on a found clip as on any
// other: the list's rows know which clip of which collection they show.
//
// The frame also OWNS the capture hook (TCaptureHook): it listens to
// TfrClpDeps::Clipboard directly, so the main window does not forward
// clipboard changes, and nothing is captured while no collections frame
// exists.
//
// For the main window: the frame needs no additions to TMainServices. What the
// interface does not offer (minimize, restore, activation) comes in through
// the callbacks of TfrClpDeps.

#include "clips/collectionstree.h"
#include "docking/ui/hform.h"

#include <QIcon>
#include <QPointer>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QSplitter;
class QToolButton;
class QTreeView;
class QWidget;

namespace tessaro {

class TCaptureHook;
class TClip;
class TClipFilter;
class TClipGroup;
class TClipListModel;
class TClipListView;
class TClipListDelegate;
class TClpDragDrop;
class TCollectionsView;
class TConfig;
class TLocalTimer;
class TMainServices;
class TRegIniStorage;
namespace platform {
class Clipboard;
class Registry;
} // namespace platform

struct TfrClpDeps {
    // Required: the main window's services (status line, previews, actions,
    // context menus, dialog parent).
    TMainServices* Main = nullptr;
    // Required: what the collections need (clipboard, hot keys, capture
    // settings, change reports). Its GroupChanged should reach the frame's
    // GroupChanged (through the main window, which also tells the preview).
    TClipServices* Clips = nullptr;
    // Where the collections live on disk.
    TDataFolders Folders;
    // Required: the settings store the tree and the "Params" record live in.
    platform::Registry* Registry = nullptr;
    // The frame key relative to the registry root.
    QString FrameKey = TCollectionsTree::FrameKey();
    // The clipboard the capture hook listens to; null: nothing is captured.
    platform::Clipboard* Clipboard = nullptr;
    // Interface elements, TreeAutoscroll, SeparatorLines, the personal
    // folder; null: built-in colours and fonts, no separator lines.
    TConfig* Config = nullptr;
    // The program's timer service for the 1.5-second hover; null: a timer of
    // the frame's own.
    TLocalTimer* Timer = nullptr;
    // The colour (stored form, see ColorFromStored) of a file's name in a
    // file-list thumbnail, by its full path: the files-highlight rules. Empty:
    // the list's text colour.
    std::function<quint32(const QString& path)> FileNameColour;

    // The program window's state, for Esc and the collection hot keys. Any of
    // them may be empty (then that step is skipped).
    std::function<void()> Minimize;      // minimize the program (Esc)
    std::function<void()> Restore;       // restore a minimized program
    std::function<bool()> IsMinimized;   // the program is minimized
    std::function<void()> Activate;      // make this frame the active frame, brought forward
    std::function<bool()> IsActiveFrame; // this frame is the main window's active frame
    // The help topic of the properties dialog's help button; empty: no help.
    std::function<void(const QString& topic)> ShowHelp;
    // The folder-selection dialog of "Copy files to ..." / "Move files to ...";
    // empty: QFileDialog. Answers an empty text when cancelled.
    std::function<QString(const QString& prompt)> ChooseFolder;
};

class TfrClp : public THForm {
    Q_OBJECT
public:
    // The frame key's name in the layout store and under "Frames".
    static constexpr const char* kFrameKey = "Clipboard";

    explicit TfrClp(const TfrClpDeps& deps, QWidget* parent = nullptr);
    // Stops the hover timer and tears down the tree without saving it: the
    // close step saves first (SaveFrameParams with the frame key, lazy write
    // off), while toggling the frame off destroys it unsaved.
    ~TfrClp() override;

    // --- frame protocol
    void RenameSelected() override;
    bool CanRename() override;
    void ShowProperties() override;
    bool CanShowProperties() override;
    void ShellOpenSelected() override;
    bool CanShellOpen() override;
    // Both put the selected clip on the clipboard and make it the newest
    // history clip (moved within the history, copied from elsewhere). The
    // paste action sends the keystroke itself afterwards.
    void CopySelected() override;
    bool CanCopy() override;
    void PasteSelected() override;
    void DeleteSelected() override;
    bool CanDelete() override;
    void ViewSelected(bool convert) override;
    bool CanView() override;
    void BrowseSelectedFiles() override;
    void PrintSelected() override;
    bool CanPrint() override;
    void SaveSelectedAs() override;
    bool CanSaveAs() override;

    void ApplySplitMode(quint8 mode) override;
    bool CanSplit() override { return true; }
    void PaintHeader(QPainter& canvas, const QRect& rect, bool active) override;
    void PrepareHeader(QPainter& canvas, const QRect& rect, bool& drawCaption,
                       bool active) override;
    void LocalizeContents() override;
    // `storage` is ignored beyond the protocol: the tree reads its own key.
    void SaveParams(TRegIniStorage& storage) override;
    void LoadParams(TRegIniStorage& storage) override;
    void CollectParams() override;
    void ApplyConfig(quint8 changes) override;

    // Without stored parameters (the main window found no frame key): the
    // default layout and a tree of the fixed nodes, history shown.
    void LoadDefaults();

    // --- commands of the main window
    // "New Collection ...": a collection below the selected node, then its
    // properties; cancelled, it is removed again.
    void AddCollection();
    bool CanAddCollection() const;
    // "Show collections tree".
    void ShowTreePanel(bool show);
    bool TreeShown() const;
    // "Change case ...".
    void ChangeClipCase();
    bool CanChangeClipCase() const;
    // "Clear collection".
    void ClearCollection();
    bool CanClearCollection() const;
    // The picture of a node of the collections tree (the theme's icon for its
    // kind, or the program's own).
    static QIcon NodeIcon(const QModelIndex& node, bool selected);
    // "Restore": the selected clip of the trash goes back to the top of the
    // collection it was deleted from, or of the history when that is gone.
    void RestoreSelected();
    bool CanRestore() const;
    // The collection RestoreSelected would move `clip` (a clip of the trash) to.
    TClipGroup* RestoreTarget(const TClip& clip) const;
    // "Copy files to ..." / "Move files to ...".
    void CopyClipFiles(bool move);
    bool CanCopyClipFiles() const;
    // "Active collection": rebuilds `menu` from the tree (call on aboutToShow).
    void FillCollectionsMenu(QMenu* menu);
    // A collection's own hot key; false when no collection holds `id`.
    bool ActivateCollectionByHotKey(int id);
    // Bar buttons "Clipboard" and "Archive".
    void SelectClipboardHistory();
    void SelectCollectionsRoot();
    // After the main window was first shown (minimized start).
    void ShowSelectedCollection();

    // --- collections
    void ShowCollection(TClipGroup* collection);
    // The main window's change report of a collection.
    void GroupChanged(TClipGroup* collection);
    // The properties dialog applied changes to `collection` (GroupPropsChanged).
    void GroupPropsChanged(TClipGroup* collection);
    // True when the dialog ended with OK.
    bool ShowCollectionProperties(TClipGroup* collection);
    void UpdateClipStatus();
    void FocusList();

    TCollectionsTree* Tree() const { return m_tree.get(); }
    TClipGroup* HistoryGroup() const;
    TClipGroup* TrashGroup() const;
    TClipGroup* ShownGroup() const { return m_shown; }
    // The selected clip's position in its collection (SelectedGroup()); -1
    // for none.
    int SelectedIndex() const;
    // Selects clip `index` of the shown collection (when the list shows it).
    void SetSelectedIndex(int index);
    TClip* SelectedClip() const;
    // The collection of the selected clip: the shown one, or, with finds
    // across collections, the one the clip lies in. Null without a selection
    // while finds across collections are shown.
    TClipGroup* SelectedGroup() const;

    // --- the filter
    // Shows the filter box with the focus in it; `typed` goes in at its cursor.
    void OpenFilter(const QString& typed = QString());
    // Empties and hides the box: the list shows the whole collection again.
    void CloseFilter();
    // A pattern filters the list.
    bool Filtering() const;
    // The first reading of the clips' texts is still under way.
    bool FilterReading() const;
    QLineEdit* FilterEdit() const { return m_edFilter; }
    QCheckBox* FilterRegexBox() const { return m_cbFilterRegex; }
    QCheckBox* FilterAllBox() const { return m_cbFilterAll; }
    TClipGroup* SelectedTreeGroup() const;

    // The widgets, for the main window's focus tracking and for tests.
    QTreeView* TreeView() const;
    QTreeView* ListView() const;
    QWidget* TreePanel() const { return m_pnLeft; }
    TClpParams& Params() const;
    TCaptureHook* CaptureHook() const { return m_hook.get(); }
    TClpDragDrop* DragDrop() const { return m_dragDrop.get(); }

Q_SIGNALS:
    // The tree was (re)built: HistoryGroup() and TrashGroup() are new.
    void treeRebuilt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TClpDragDrop;
    friend class TClipListView;
    friend class TCollectionsView;

    void buildUi();
    void buildFilterBar(QWidget* parent);
    void afterTreeLoaded();
    void treeCurrentChanged();
    void listCurrentChanged();
    // Runs the named action of the main window with this frame as its form.
    bool runAction(const char* name);
    void listKeyPressed(QKeyEvent* e);
    void listKeyReleased(QKeyEvent* e);
    void listClicked();
    void listDoubleClicked(bool ctrl);
    void listContextMenu(const QPoint& globalPos, const QPoint& viewportPos);
    void treeContextMenu(const QPoint& globalPos, const QPoint& viewportPos);
    void escapePressed();
    void selectGroupNode(const QModelIndex& node, bool focusList);
    void rebuildList(bool keepSelection);
    QString captionFor(TClipGroup* group) const;
    void resizePanelToPercent();
    void updatePercentFromPanel();
    void fillMenuLevel(QMenu* menu, const QModelIndex& parent);
    QString personalFolder() const;
    bool listFocused() const;
    bool treeFocused() const;
    // The list's selected row; -1 for none.
    int selectedRow() const;
    void selectRow(int row);

    // --- the filter (frclpfilter.cpp)
    // Filters the list again from the box's pattern and switches; reads the
    // texts first where that is still to be done.
    void applyFilter();
    // The collections the filter looks through.
    std::vector<TClipGroup*> filterScope() const;
    TClipFilter& filterOf(TClipGroup* group);
    // Keys of the box: Esc, Enter, Down.
    bool filterKeyPressed(QKeyEvent* e);
    // The tree is about to drop collections: no row may keep one.
    void forgetFilterGroups();
    void showFilterState();

    TfrClpDeps d;
    std::unique_ptr<TRegIniStorage> m_store;
    std::unique_ptr<TCollectionsTree> m_tree;
    std::unique_ptr<TCaptureHook> m_hook;
    std::unique_ptr<TClpDragDrop> m_dragDrop;

    QWidget* m_pnLeft = nullptr;
    QLabel* m_treeLabel = nullptr;
    QToolButton* m_qbShowTree = nullptr;
    TCollectionsView* m_tv = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_pnRight = nullptr;
    TClipListView* m_lst = nullptr;
    TClipListModel* m_model = nullptr;
    TClipListDelegate* m_delegate = nullptr;

    QWidget* m_pnFilter = nullptr;
    QLabel* m_lbFilter = nullptr;
    QLineEdit* m_edFilter = nullptr;
    QCheckBox* m_cbFilterRegex = nullptr;
    QCheckBox* m_cbFilterAll = nullptr;
    QToolButton* m_qbFilterClose = nullptr;
    QLabel* m_lbFilterReading = nullptr;
    QLabel* m_lbFilterNone = nullptr;
    QLabel* m_lbFilterError = nullptr;
    QTimer* m_filterTimer = nullptr;
    // The texts kept for the filter, by collection; they stay while the frame
    // lives, so that searching again reads no clip file twice.
    std::unordered_map<const TClipGroup*, std::unique_ptr<TClipFilter>> m_filters;

    TClipGroup* m_shown = nullptr;
    QWidget* m_lastFocus = nullptr; // the tree or the list, whichever had the focus last
    bool m_closing = false;
    bool m_inResize = false;
};

} // namespace tessaro
