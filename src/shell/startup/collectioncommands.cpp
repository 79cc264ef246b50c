#include "shell/startup/collectioncommands.h"

#include "clips/clipgroup.h"
#include "clips/collectionstree.h"

#include <QDir>
#include <QFileInfo>

namespace tessaro {

namespace cli {
bool IsRoutedCommand(const QString& command) {
    return command == AddCommand || command == AddManyCommand || command == PutCommand ||
           command == NewCollectionCommand || command == DeleteCollectionCommand;
}
} // namespace cli

namespace {

TInstanceReply usage(const QString& text) {
    return {cli::ecUsage, text};
}

TInstanceReply notFound(const QString& name) {
    return {cli::ecNotFound, QStringLiteral("no collection %1").arg(name)};
}

QModelIndex findByFolder(TCollectionsTree& tree, const QModelIndex& parent, const QString& name,
                         int depth) {
    if (depth > TCollectionsTree::kMaxDepth)
        return {};
    for (int row = 0; row < tree.rowCount(parent); ++row) {
        const QModelIndex index = tree.index(row, 0, parent);
        const TClipGroup* group = tree.GroupAt(index);
        if (group && tree.Level(index) >= 2 &&
            QFileInfo(QDir::cleanPath(group->Folder())).fileName() == name)
            return index;
        const QModelIndex below = findByFolder(tree, index, name, depth + 1);
        if (below.isValid())
            return below;
    }
    return {};
}

} // namespace

bool TCollectionCommands::ValidName(const QString& name) {
    if (name.trimmed().isEmpty() || name.size() > cli::MaxPathLength)
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Other_Surrogate)
            return false;
    return true;
}

QModelIndex TCollectionCommands::FindIndex(TCollectionsTree& tree, const QString& name) {
    if (!ValidName(name))
        return {};
    const QModelIndex byPath = tree.FindPath(name);
    if (byPath.isValid())
        return byPath;
    // A folder name is one plain name the program itself invented ("coll" N).
    if (!isSafeClipName(name))
        return {};
    return findByFolder(tree, tree.CollectionsIndex(), name, 0);
}

TClipGroup* TCollectionCommands::FindCollection(TCollectionsTree& tree, const QString& name) {
    const QModelIndex index = FindIndex(tree, name);
    return index.isValid() ? tree.GroupAt(index) : nullptr;
}

TInstanceReply TCollectionCommands::Handle(const QStringList& message) {
    const QString command = message.value(0);
    if (!cli::IsRoutedCommand(command))
        return {TInstance::ReplyUnknownCommand, QStringLiteral("unknown command")};
    TCollectionsTree* tree = m_tree ? m_tree() : nullptr;
    std::unique_ptr<TCollectionsTree> stored;
    if (!tree && m_readTree) {
        stored = m_readTree();
        tree = stored.get();
    }
    if (!tree)
        return {cli::ecStoreError, QStringLiteral("the collections cannot be read")};
    const QStringList args = message.mid(1);
    if (command == cli::AddCommand)
        return add(*tree, args);
    if (command == cli::AddManyCommand)
        return addMany(*tree, args);
    if (command == cli::PutCommand)
        return put(*tree, args);
    if (command == cli::NewCollectionCommand)
        return newCollection(*tree, args);
    return deleteCollection(*tree, args);
}

TInstanceReply TCollectionCommands::add(TCollectionsTree& tree, const QStringList& args) {
    if (args.size() != 2)
        return usage(QStringLiteral("usage: add COLLECTION TEXT"));
    const auto decoded = QByteArray::fromBase64Encoding(
        args[1].toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() > cli::MaxRoutedText)
        return usage(QStringLiteral("add: the text is not valid"));
    TClipGroup* group = FindCollection(tree, args[0]);
    // The tool adds to user collections, the history and the trash, not to the root.
    if (!group || group->GroupType == gtCollections)
        return notFound(args[0]);
    group->EnsureLoaded(true);
    if (!group->AddText(0, decoded.decoded))
        return {cli::ecStoreError,
                QStringLiteral("%1: cannot write the clip").arg(group->Folder())};
    return {};
}

TInstanceReply TCollectionCommands::addMany(TCollectionsTree& tree, const QStringList& args) {
    if (args.size() < 2)
        return usage(QStringLiteral("usage: add-many COLLECTION TEXT..."));
    // Every text is checked before the first one is written.
    QList<QByteArray> texts;
    texts.reserve(args.size() - 1);
    for (qsizetype i = 1; i < args.size(); ++i) {
        const auto decoded = QByteArray::fromBase64Encoding(
            args[i].toLatin1(),
            QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() > cli::MaxRoutedText)
            return usage(QStringLiteral("add: text %1 is not valid").arg(i));
        texts.append(decoded.decoded);
    }
    TClipGroup* group = FindCollection(tree, args[0]);
    if (!group || group->GroupType == gtCollections)
        return notFound(args[0]);
    QString error;
    if (!group->AddTexts(texts, &error))
        return {cli::ecStoreError,
                error.isEmpty() ? QStringLiteral("%1: cannot write the clips").arg(group->Folder())
                                : error};
    return {};
}

TInstanceReply TCollectionCommands::put(TCollectionsTree& tree, const QStringList& args) {
    if (args.size() != 2)
        return usage(QStringLiteral("usage: put COLLECTION INDEX"));
    bool ok = false;
    const int index = args[1].toInt(&ok);
    if (!ok || index < 0)
        return usage(QStringLiteral("put: INDEX must be a number"));
    TClipGroup* group = FindCollection(tree, args[0]);
    if (!group)
        return notFound(args[0]);
    group->EnsureLoaded(true);
    if (!group->Clip(index))
        return {cli::ecNotFound, QStringLiteral("no clip %1 in %2").arg(index).arg(args[0])};
    group->PutOnClipboard(index);
    return {};
}

TInstanceReply TCollectionCommands::newCollection(TCollectionsTree& tree, const QStringList& args) {
    if (args.size() != 1 || !ValidName(args[0]))
        return usage(QStringLiteral("usage: new-collection PATH"));
    const QString path = args[0];
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (names.isEmpty() || names.last().trimmed().isEmpty())
        return usage(QStringLiteral("new-collection: empty path"));
    if (tree.FindPath(path).isValid())
        return usage(QStringLiteral("%1 exists already").arg(path));
    const QString parentPath = QStringList(names.mid(0, names.size() - 1)).join(QLatin1Char('/'));
    const QModelIndex parent =
        parentPath.isEmpty() ? tree.CollectionsIndex() : tree.FindPath(parentPath);
    if (!parent.isValid() || (tree.Level(parent) < 2 && parent != tree.CollectionsIndex()))
        return notFound(parentPath);
    const QModelIndex added = tree.AddCollection(parent);
    if (!added.isValid())
        return {cli::ecStoreError, QStringLiteral("cannot make a collection folder")};
    tree.RenameCollection(added, names.last());
    return {cli::ecOk, tree.GroupAt(added)->Folder()};
}

TInstanceReply TCollectionCommands::deleteCollection(TCollectionsTree& tree,
                                                     const QStringList& args) {
    if (args.size() != 1 || !ValidName(args[0]))
        return usage(QStringLiteral("usage: delete-collection PATH"));
    const QModelIndex target = tree.FindPath(args[0]);
    if (!target.isValid())
        return notFound(args[0]);
    if (tree.Level(target) < 2)
        return usage(QStringLiteral("%1 cannot be deleted").arg(args[0]));
    if (OnBeforeDelete)
        OnBeforeDelete(tree, target);
    if (!tree.DeleteCollection(target))
        return {cli::ecStoreError, QStringLiteral("%1 could not be deleted").arg(args[0])};
    return {};
}

} // namespace tessaro
