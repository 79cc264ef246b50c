#pragma once
// All collections of the program as one tree: a root node with the clipboard
// history, the root of the user collections and the trash below it, and user
// collections nested to any depth below the second. The tree, each
// collection's settings and the collections frame's panel layout live in the
// settings store under the frame's key; the clips themselves stay in the
// collection folders.
//
// The tree is a Qt item model: the collections frame shows it in a tree view
// and edits names in place through setData(). Collections are created
// unloaded; each reads its index when first shown or used.

#include "clips/clipgroup.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

namespace tessaro {

class TRegIniStorage;

// The collections frame's 4-byte "Params" record.
struct TClpParams {
    qint16 PanelPercent = 30; // tree panel share of the frame's width or height
    // The same share in hundredths of a per cent, kept beside the record as
    // "PanelShare": whole per cents alone would move the splitter by up to
    // one per cent of the frame at every restart.
    qint32 PanelShare = 3000;
    bool PanelShown = true;
    quint8 SplitMode = 0; // 0 tree beside the list, 1 tree above it
};

class TCollectionsTree : public QAbstractItemModel {
    Q_OBJECT
public:
    enum : int {
        GroupRole = Qt::UserRole + 1, // TClipGroup* (as a pointer in the variant)
        ImageIndexRole,               // into the main window's image list
        SelectedImageIndexRole,
        LevelRole, // 0 root, 1 fixed children, 2 and deeper user collections
    };
    // Images of the node kinds in the main window's image list: the program,
    // a history, a folder, a collection, a trash.
    enum : int {
        imRoot = 0,
        imHistory = 29,
        imCollections = 2,
        imTrash = 31,
        imUser = 30,
        imUserSelected = 30
    };
    // Language strings of the node texts.
    enum : int {
        lsCollections = 8,
        lsHistory = 9,
        lsTrash = 10,
        lsRoot = 11,
        lsNewCollection = 15
    };
    // Nesting below this depth in the store is not read (a damaged store must not
    // exhaust the stack).
    static constexpr int kMaxDepth = 64;

    // `storage` is the program's registry storage; `frameKey` the frame's key
    // relative to its root (FrameKey() for the program).
    TCollectionsTree(TClipServices& services, const TDataFolders& folders, TRegIniStorage& storage,
                     const QString& frameKey = FrameKey(), QObject* parent = nullptr);
    ~TCollectionsTree() override;

    // Software\Norvane\Tessaro\1.x\Frames\Clipboard
    static QString FrameKey();
    // The whole per cent nearest to a share in hundredths of a per cent.
    static qint16 PercentOfShare(int share) { return qint16((share + 50) / 100); }

    TClpParams Params;
    // Tearing the tree down sweeps orphaned files from the collections. Off for
    // tools that run beside the program: a clip file it has just written is
    // not yet in the index they read.
    bool SweepOrphans = true;
    // Reads "Params" (defaults when absent; PanelPercent at least 20) and
    // "PanelShare" when it agrees with the record's per cent, then the tree.
    void LoadParams();
    // Builds the tree from the store, replacing any earlier one.
    void LoadTree();
    // Writes "Params" and the tree. The frame records its layout in Params first.
    void SaveTree();
    // Tears the tree down: every collection read completely drops its orphaned
    // files first; a running load is waited for.
    void FreeTree();

    // A new user collection below `parent` (the user collections root or a user
    // collection) in the next free "coll" N folder, named language string 15,
    // and the tree saved. Invalid when `parent` takes no collections or the
    // folder cannot be made.
    QModelIndex AddCollection(const QModelIndex& parent);
    // Removes a user collection with everything below it: children first, each
    // folder is deleted in the background. Then the tree is saved. False for the
    // fixed nodes.
    bool DeleteCollection(const QModelIndex& index);
    // Only user collections take a new name; the tree is saved.
    bool RenameCollection(const QModelIndex& index, const QString& name);
    // The properties dialog changed `group`: its node takes its Name; the tree is saved.
    void CollectionPropertiesApplied(TClipGroup* group);
    // The fixed nodes follow the language (after a language switch).
    void Retranslate();
    // The tree view asks before collapsing a node; the root stays open.
    bool CanCollapse(const QModelIndex& index) const;

    TClipGroup* HistoryGroup() const { return m_history; }
    TClipGroup* TrashGroup() const { return m_trash; }
    TClipGroup* CollectionsGroup() const;
    TClipGroup* GroupAt(const QModelIndex& index) const;
    QModelIndex RootIndex() const;
    QModelIndex HistoryIndex() const;
    QModelIndex CollectionsIndex() const;
    QModelIndex TrashIndex() const;
    QModelIndex IndexOf(const TClipGroup* group) const;
    int Level(const QModelIndex& index) const;
    // A user collection by its path of names below the user collections root
    // ("Work/Snippets"); the fixed collections by the names "Clipboard",
    // "Collections" and "Trash". Names compare without regard to case. Invalid
    // when there is no such collection.
    QModelIndex FindPath(const QString& path) const;

    // --- QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node {
        QString Text;
        int ImageIndex = 0;
        int SelectedIndex = 0;
        std::unique_ptr<TClipGroup> Group;
        Node* Parent = nullptr;
        std::vector<std::unique_ptr<Node>> Children;
        int Row() const;
        int Level() const;
    };

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(const Node* node) const;
    Node* addNode(Node* parent, const QString& text, int image, int selected,
                  std::unique_ptr<TClipGroup> group);
    void freeNodes();
    // Children first: orphans swept (or the folder deleted), collection freed.
    void releaseNode(Node& node, bool deleteFolders);
    void loadUserCollections(const QString& key, Node* parent, int depth);
    void writeNode(const QString& key, const Node& node);
    QString keyPath(const QString& relative) const;
    // The folder below the collections folder, or that folder itself when the
    // stored name is empty or not a plain folder name.
    QString userFolder(const QString& stored) const;
    // The last part of a user collection's folder, empty for the collections folder.
    QString folderName(const TClipGroup& group) const;
    int readInt(const QString& name, int fallback) const;
    void readGroupSettings(TClipGroup& group, bool maxSize);

    // Language string n through the services.
    QString text(int n) const;
    TClipServices& m_services;
    TDataFolders m_folders;
    TRegIniStorage& m_storage;
    QString m_frameKey;
    std::unique_ptr<Node> m_root;
    TClipGroup* m_history = nullptr;
    TClipGroup* m_trash = nullptr;
};

} // namespace tessaro
