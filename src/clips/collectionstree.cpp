/*
 * A Qt item model over the tree of clip collections, kept in the settings storage below the frame
 * key. LoadParams reads the panel record and then LoadTree builds a root with three children in a
 * fixed order (history, collections, trash), user collections nesting under collections from the
 * "SubGroupN" keys. Nodes own their children and groups through unique_ptr, and each model index
 * carries its Node pointer. Each change (add, delete, rename, properties) emits the model signals
 * and then calls SaveTree, which rewrites the user collections' keys from the tree. Teardown
 * releases children before parents.
 */
#include "clips/collectionstree.h"

#include "settings/config.h"
#include "settings/reginistorage.h"

#include <QtEndian>

#include <algorithm>

namespace tessaro {

namespace {

const QString kParams = QStringLiteral("Params");
const QString kPanelShare = QStringLiteral("PanelShare");
const QString kClipboardKey = QStringLiteral("Clipboard");
const QString kTrashKey = QStringLiteral("Trash");
const QString kGroupsKey = QStringLiteral("Groups");
const QString kSubGroup = QStringLiteral("SubGroup");
const QString kName = QStringLiteral("Name");
const QString kFolder = QStringLiteral("Folder");
const QString kComments = QStringLiteral("Comments");
const QString kShortcut = QStringLiteral("Shortcut");
const QString kMaxSize = QStringLiteral("MaxSize");

// Panel share floor, in percent, applied on every load.
constexpr qint16 kMinPanelPercent = 20;

} // namespace

// ---------------------------------------------------------------- nodes

int TCollectionsTree::Node::Row() const {
    // The root answers 0, the single top-level row index() gives it; others are found by scanning
    // their siblings, so the cost grows with the sibling count.
    if (!Parent)
        return 0;
    const auto& siblings = Parent->Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return 0;
}

int TCollectionsTree::Node::Level() const {
    // Counts parents: root 0, the three fixed nodes 1, user collections 2 and below.
    int level = 0;
    for (const Node* p = Parent; p; p = p->Parent)
        ++level;
    return level;
}

TCollectionsTree::TCollectionsTree(TClipServices& services, const TDataFolders& folders,
                                   TRegIniStorage& storage, const QString& frameKey,
                                   QObject* parent)
    : QAbstractItemModel(parent), m_services(services), m_folders(folders), m_storage(storage),
      m_frameKey(frameKey) {}

TCollectionsTree::~TCollectionsTree() {
    freeNodes();
}

QString TCollectionsTree::FrameKey() {
    return TConfig::ProductKey + QLatin1String("\\Frames\\Clipboard");
}

// Example: keyPath("Trash") is a backslash, the frame key, a backslash and "Trash"; an empty
// `relative` gives the frame key's own path.
QString TCollectionsTree::keyPath(const QString& relative) const {
    QString path = QLatin1Char('\\') + m_frameKey;
    if (!relative.isEmpty())
        path += QLatin1Char('\\') + relative;
    return path;
}

// Children hold unique_ptrs, so the returned pointer stays valid when the vector grows. No model
// signals are sent here; callers wrap it in a reset or an insert.
TCollectionsTree::Node* TCollectionsTree::addNode(Node* parent, const QString& text, int image,
                                                  int selected, std::unique_ptr<TClipGroup> group) {
    auto node = std::make_unique<Node>();
    node->Text = text;
    node->ImageIndex = image;
    node->SelectedIndex = selected;
    node->Group = std::move(group);
    node->Parent = parent;
    Node* raw = node.get();
    parent->Children.push_back(std::move(node));
    return raw;
}

// ---------------------------------------------------------------- store

int TCollectionsTree::readInt(const QString& name, int fallback) const {
    // Reads from whichever key the storage has open at the time.
    try {
        return m_storage.ValueExists(name) ? m_storage.ReadInteger(name) : fallback;
    } catch (const std::exception&) {
        return fallback; // a value of another type counts as missing
    }
}

// Applies to the key currently open. MaxSize is clamped to 0..65535, so 70000 becomes 65535 and -5
// becomes 0; a negative shortcut becomes 0.
void TCollectionsTree::readGroupSettings(TClipGroup& group, bool maxSize) {
    group.Comments = m_storage.ReadString(kComments);
    const int shortcut = readInt(kShortcut, 0);
    if (maxSize)
        group.MaxClips = quint16(qBound(0, readInt(kMaxSize, 0), 0xffff));
    group.SetShortCut(quint32(qMax(shortcut, 0)));
}

QString TCollectionsTree::userFolder(const QString& stored) const {
    // Only a plain name below the collections folder: a hand-edited store must
    // not make a collection (and its deletion) reach elsewhere.
    if (!isSafeClipName(stored))
        return m_folders.CollectionsFolder();
    // A valid stored name "Work" becomes the collections folder followed by "Work/".
    return m_folders.CollectionsFolder() + stored + QLatin1Char('/');
}

// Turns a folder back into the name stored under Folder. Example: a folder ending "/Work/" loses
// its slashes and yields "Work"; a user collection sitting on the collections folder itself yields
// an empty name.
QString TCollectionsTree::folderName(const TClipGroup& group) const {
    QString folder = group.Folder();
    if (group.GroupType == gtUser && folder == m_folders.CollectionsFolder())
        return QString();
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
}

void TCollectionsTree::LoadParams() {
    TClpParams params;
    if (m_storage.OpenKey(keyPath(QString()), false)) {
        // The record is 4 bytes: a little-endian 16-bit percent, a shown flag (any non-zero byte
        // is true) and the split mode; another size keeps the defaults.
        if (m_storage.GetDataSize(kParams) == 4) {
            uchar record[4] = {};
            try {
                m_storage.ReadBinaryData(kParams, record, 4);
                params.PanelPercent = qFromLittleEndian<qint16>(record);
                params.PanelShown = record[2] != 0;
                params.SplitMode = record[3];
            } catch (const std::exception&) {
                params = TClpParams();
            }
        }
        params.PanelPercent = qMax(params.PanelPercent, kMinPanelPercent);
        params.PanelShare = params.PanelPercent * 100;
        // The finer share counts only while it agrees with the record: a
        // record written without it (or edited by hand) wins.
        const int share = readInt(kPanelShare, -1);
        // Example: a record of 35 percent sets the share to 3500; a stored 3512 replaces it only
        // when PercentOfShare maps 3512 back to 35.
        if (share > 0 && share <= 10000 && PercentOfShare(share) == params.PanelPercent)
            params.PanelShare = share;
        m_storage.CloseKey();
    }
    // Repeated outside the key so that defaults, used when the key does not open, keep the same
    // floor and agreement.
    params.PanelPercent = qMax(params.PanelPercent, kMinPanelPercent);
    if (PercentOfShare(params.PanelShare) != params.PanelPercent)
        params.PanelShare = params.PanelPercent * 100;
    // Params are set before the tree is built.
    Params = params;
    LoadTree();
}

QString TCollectionsTree::text(int n) const {
    // Without the language service every fixed name is empty.
    return m_services.LanguageString ? m_services.LanguageString(n) : QString();
}

void TCollectionsTree::LoadTree() {
    beginResetModel();
    freeNodes();
    m_root = std::make_unique<Node>();
    // The three children below are added in this order; SaveTree, CollectionsGroup and Retranslate
    // find them by position 0, 1 and 2.
    m_root->Text = text(lsRoot);
    m_root->ImageIndex = m_root->SelectedIndex = imRoot;

    auto history = TClipGroup::CreateNoFolder(gtClipboard, m_services);
    history->Name = text(lsHistory);
    history->SetFolder(m_folders.ClipboardFolder());
    // A key that does not open leaves the group's defaults.
    if (m_storage.OpenKey(keyPath(kClipboardKey), false))
        readGroupSettings(*history, true);
    m_history = history.get();
    // The name is copied before the call: argument evaluation order is unspecified, so reading it
    // through `history` in the same call could come after the pointer has been moved out.
    const QString historyText = history->Name;
    addNode(m_root.get(), historyText, imHistory, imHistory, std::move(history));

    auto collections = TClipGroup::CreateNoFolder(gtCollections, m_services);
    collections->Name = text(lsCollections);
    collections->SetFolder(m_folders.CollectionsFolder());
    if (m_storage.OpenKey(keyPath(kGroupsKey), false))
        readGroupSettings(*collections, false);
    const QString collectionsText = collections->Name;
    Node* collectionsNode = addNode(m_root.get(), collectionsText, imCollections, imCollections,
                                    std::move(collections));
    // Depth 1 for the first level below collections; loadUserCollections stops beyond kMaxDepth.
    loadUserCollections(keyPath(kGroupsKey), collectionsNode, 1);

    auto trash = TClipGroup::CreateNoFolder(gtTrash, m_services);
    trash->Name = text(lsTrash);
    trash->SetFolder(m_folders.TrashFolder());
    if (m_storage.OpenKey(keyPath(kTrashKey), false))
        readGroupSettings(*trash, true);
    m_trash = trash.get();
    const QString trashText = trash->Name;
    addNode(m_root.get(), trashText, imTrash, imTrash, std::move(trash));
    // Closes the last key opened, whichever of the lookups it was.
    m_storage.CloseKey();
    endResetModel();
}

// A key that cannot be opened, or a depth beyond kMaxDepth, adds nothing.
void TCollectionsTree::loadUserCollections(const QString& key, Node* parent, int depth) {
    if (depth > kMaxDepth || !m_storage.OpenKey(key, false))
        return;
    QStringList names;
    m_storage.GetKeyNames(names);
    // By the number in the name: SubGroup10 comes after SubGroup9.
    std::vector<std::pair<quint64, QString>> ordered;
    for (const QString& name : std::as_const(names)) {
        if (!name.startsWith(kSubGroup, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // Names whose suffix is not a number, such as "SubGroupX", are skipped.
        const quint64 n = QStringView(name).mid(kSubGroup.size()).toULongLong(&ok);
        if (ok)
            ordered.emplace_back(n, name);
    }
    // Stable, so names with the same number ("SubGroup1", "subgroup01") keep the storage's order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [n, name] : ordered) {
        const QString sub = key + QLatin1Char('\\') + name;
        // Opened by full path because the recursive call below leaves another key open.
        if (!m_storage.OpenKey(sub, false))
            continue;
        // User collections take no MaxSize from the store.
        auto group = TClipGroup::CreateNoFolder(gtUser, m_services);
        group->Name = m_storage.ReadString(kName);
        group->SetFolder(userFolder(m_storage.ReadString(kFolder)));
        group->Comments = m_storage.ReadString(kComments);
        group->SetShortCut(quint32(qMax(readInt(kShortcut, 0), 0)));
        const QString text = group->Name;
        Node* node = addNode(parent, text, imUser, imUserSelected, std::move(group));
        loadUserCollections(sub, node, depth + 1);
    }
}

void TCollectionsTree::SaveTree() {
    if (m_storage.OpenKey(keyPath(QString()), true)) {
        uchar record[4];
        qToLittleEndian<qint16>(Params.PanelPercent, record);
        // Written as 255 or 0; reading treats any non-zero byte as shown.
        record[2] = Params.PanelShown ? 255 : 0;
        record[3] = Params.SplitMode;
        m_storage.WriteBinaryData(kParams, record, 4);
        m_storage.WriteInteger(kPanelShare, Params.PanelShare);
    }
    // Without a loaded tree only the panel values are written.
    if (m_root && m_root->Children.size() == 3) {
        const auto writeFixed = [this](const QString& key, const TClipGroup& group) {
            if (!m_storage.OpenKey(keyPath(key), true))
                return;
            m_storage.WriteString(kComments, group.Comments);
            m_storage.WriteInteger(kMaxSize, group.MaxClips);
            m_storage.WriteInteger(kShortcut, int(group.ShortCut));
        };
        writeFixed(kClipboardKey, *m_root->Children[0]->Group);
        writeFixed(kTrashKey, *m_root->Children[2]->Group);
        m_storage.CloseKey();
        // The Groups key is deleted and written again from the tree, so removed collections leave
        // no keys behind.
        m_storage.DeleteKey(keyPath(kGroupsKey));
        writeNode(keyPath(kGroupsKey), *m_root->Children[1]);
    }
    // The tree is what names the collections' folders: it goes to disk at once,
    // so that a crash cannot leave a new collection's clips in an unlisted folder.
    m_storage.Flush();
}

// Each child's key is numbered by its position, e.g. the third child gets "SubGroup2", which keeps
// the order loadUserCollections sorts back.
void TCollectionsTree::writeNode(const QString& key, const Node& node) {
    if (!m_storage.OpenKey(key, true))
        return;
    const TClipGroup& group = *node.Group;
    m_storage.WriteString(kName, group.Name);
    m_storage.WriteString(kFolder, folderName(group));
    m_storage.WriteString(kComments, group.Comments);
    m_storage.WriteInteger(kShortcut, int(group.ShortCut));
    for (size_t i = 0; i < node.Children.size(); ++i)
        writeNode(key + QLatin1Char('\\') + kSubGroup + QString::number(i), *node.Children[i]);
}

// ---------------------------------------------------------------- teardown

void TCollectionsTree::releaseNode(Node& node, bool deleteFolders) {
    // Children go first, last to first, so a subtree is released deepest first.
    for (auto it = node.Children.rbegin(); it != node.Children.rend(); ++it)
        releaseNode(**it, deleteFolders);
    node.Children.clear();
    if (!node.Group)
        return;
    if (deleteFolders) {
        // Never the collections folder itself: that is every collection's parent.
        const QString folder = node.Group->Folder();
        // Only a folder strictly longer than the collections folder and starting with it is
        // deleted.
        if (folder.startsWith(m_folders.CollectionsFolder()) &&
            folder.size() > m_folders.CollectionsFolder().size())
            node.Group->DeleteFolder();
    } else if (SweepOrphans) {
        node.Group->RemoveOrphans();
    }
    node.Group.reset(); // waits for a running loader
}

void TCollectionsTree::freeNodes() {
    // Cleared first so that no lookup reaches a group being released. No model signals here;
    // FreeTree and LoadTree add the reset around it.
    m_history = nullptr;
    m_trash = nullptr;
    if (m_root)
        releaseNode(*m_root, false);
    m_root.reset();
}

void TCollectionsTree::FreeTree() {
    beginResetModel();
    freeNodes();
    endResetModel();
}

// ---------------------------------------------------------------- changes

QModelIndex TCollectionsTree::AddCollection(const QModelIndex& parentIndex) {
    Node* parent = nodeOf(parentIndex);
    // New collections go only under the collections node or under a user collection.
    if (!parent || !parent->Group ||
        (parent->Group->GroupType != gtCollections && parent->Group->GroupType != gtUser))
        return {};
    auto group = TClipGroup::CreateWithFolder(gtUser, m_services, m_folders);
    // When the group with its folder cannot be made, nothing changes and an invalid index is
    // returned.
    if (!group)
        return {};
    group->Name = text(lsNewCollection);
    const int row = int(parent->Children.size());
    beginInsertRows(parentIndex, row, row);
    const QString text = group->Name;
    Node* node = addNode(parent, text, imUser, imUserSelected, std::move(group));
    endInsertRows();
    // Saved at once, so the new folder is listed in the store.
    SaveTree();
    return indexOfNode(node);
}

bool TCollectionsTree::DeleteCollection(const QModelIndex& index) {
    Node* node = nodeOf(index);
    // Only user collections; the fixed nodes and the root are refused.
    if (!node || !node->Group || node->Group->GroupType != gtUser || !node->Parent)
        return false;
    Node* parent = node->Parent;
    // The row is taken before the node goes, and the removal is announced while the row still
    // exists.
    const int row = node->Row();
    beginRemoveRows(indexOfNode(parent), row, row);
    // Deletes the folders of the node and of every collection below it.
    releaseNode(*node, true);
    parent->Children.erase(parent->Children.begin() + row);
    endRemoveRows();
    SaveTree();
    return true;
}

bool TCollectionsTree::RenameCollection(const QModelIndex& index, const QString& name) {
    Node* node = nodeOf(index);
    // Level below 2 refuses the root and the three fixed nodes; the name's content is not checked.
    if (!node || node->Level() < 2 || !node->Group)
        return false;
    node->Text = name;
    node->Group->Name = name;
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    SaveTree();
    return true;
}

void TCollectionsTree::CollectionPropertiesApplied(TClipGroup* group) {
    const QModelIndex index = IndexOf(group);
    // A group not in the tree gives an invalid index, so only the save happens.
    if (Node* node = nodeOf(index)) {
        node->Text = group->Name;
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    }
    SaveTree();
}

void TCollectionsTree::Retranslate() {
    if (!m_root || m_root->Children.size() != 3)
        return;
    // Only the root and the three fixed nodes follow the language; user collection names stay.
    m_root->Text = text(lsRoot);
    const int strings[3] = {lsHistory, lsCollections, lsTrash};
    for (int i = 0; i < 3; ++i) {
        Node& node = *m_root->Children[size_t(i)];
        node.Text = text(strings[i]);
        node.Group->Name = node.Text;
    }
    // Two signals because a dataChanged range must lie under one parent, and the root has a
    // different parent than the three fixed nodes.
    Q_EMIT dataChanged(RootIndex(), RootIndex());
    Q_EMIT dataChanged(HistoryIndex(), TrashIndex());
}

bool TCollectionsTree::CanCollapse(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    // The root can never be collapsed.
    return node && node != m_root.get();
}

// ---------------------------------------------------------------- lookup

TClipGroup* TCollectionsTree::CollectionsGroup() const {
    // Null before LoadTree and after FreeTree.
    return m_root && m_root->Children.size() == 3 ? m_root->Children[1]->Group.get() : nullptr;
}

TClipGroup* TCollectionsTree::GroupAt(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node ? node->Group.get() : nullptr;
}

QModelIndex TCollectionsTree::RootIndex() const {
    return m_root ? createIndex(0, 0, m_root.get()) : QModelIndex();
}

QModelIndex TCollectionsTree::HistoryIndex() const {
    return IndexOf(m_history);
}

QModelIndex TCollectionsTree::CollectionsIndex() const {
    return IndexOf(CollectionsGroup());
}

QModelIndex TCollectionsTree::TrashIndex() const {
    return IndexOf(m_trash);
}

QModelIndex TCollectionsTree::IndexOf(const TClipGroup* group) const {
    // Depth-first over every node with an explicit stack; the cost grows with the tree's size.
    if (!group || !m_root)
        return {};
    std::vector<const Node*> stack{m_root.get()};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        if (node->Group.get() == group)
            return indexOfNode(node);
        for (const auto& child : node->Children)
            stack.push_back(child.get());
    }
    return {};
}

int TCollectionsTree::Level(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node ? node->Level() : -1;
}

QModelIndex TCollectionsTree::FindPath(const QString& path) const {
    // The three fixed names are English and compared case-insensitively, whatever the display
    // language.
    if (path.compare(QLatin1String("Clipboard"), Qt::CaseInsensitive) == 0)
        return HistoryIndex();
    if (path.compare(QLatin1String("Trash"), Qt::CaseInsensitive) == 0)
        return TrashIndex();
    if (path.compare(QLatin1String("Collections"), Qt::CaseInsensitive) == 0)
        return CollectionsIndex();
    const Node* node = nodeOf(CollectionsIndex());
    // Example: "Work/Notes" finds the collection "Work" under collections, then its child "Notes";
    // empty segments are skipped, so "/Work//" equals "Work". Among equal names the first child
    // wins.
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!node || names.isEmpty())
        return {};
    for (const QString& name : names) {
        const Node* next = nullptr;
        for (const auto& child : node->Children)
            if (child->Text.compare(name, Qt::CaseInsensitive) == 0) {
                next = child.get();
                break;
            }
        if (!next)
            return {};
        node = next;
    }
    return indexOfNode(node);
}

// ---------------------------------------------------------------- model

TCollectionsTree::Node* TCollectionsTree::nodeOf(const QModelIndex& index) const {
    // Indexes of another model are refused before their internal pointer is read as a Node.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex TCollectionsTree::indexOfNode(const Node* node) const {
    if (!node)
        return {};
    // Row() scans the siblings, so this costs a linear search.
    return createIndex(node->Row(), 0, const_cast<Node*>(node));
}

QModelIndex TCollectionsTree::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    // There is one top-level row, the root, in column 0 alone.
    if (!parent.isValid())
        return row == 0 ? RootIndex() : QModelIndex();
    const Node* node = nodeOf(parent);
    if (!node || size_t(row) >= node->Children.size())
        return {};
    return createIndex(row, 0, node->Children[size_t(row)].get());
}

QModelIndex TCollectionsTree::parent(const QModelIndex& child) const {
    const Node* node = nodeOf(child);
    if (!node || !node->Parent)
        return {};
    return indexOfNode(node->Parent);
}

int TCollectionsTree::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return m_root ? 1 : 0;
    if (parent.column() != 0)
        return 0;
    const Node* node = nodeOf(parent);
    return node ? int(node->Children.size()) : 0;
}

int TCollectionsTree::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TCollectionsTree::data(const QModelIndex& index, int role) const {
    const Node* node = nodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->Text;
    case GroupRole:
        // The group stays owned by the tree and lives until its node is released.
        return QVariant::fromValue(static_cast<void*>(node->Group.get()));
    case ImageIndexRole:
        return node->ImageIndex;
    case SelectedImageIndexRole:
        return node->SelectedIndex;
    case LevelRole:
        return node->Level();
    default:
        return {};
    }
}

bool TCollectionsTree::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole)
        return false;
    // Edits go through RenameCollection, so a rename from a view is saved and refused on the fixed
    // nodes.
    return RenameCollection(index, value.toString());
}

Qt::ItemFlags TCollectionsTree::flags(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The same level rule as RenameCollection: only user collections are editable.
    if (node->Level() >= 2)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace tessaro
