#include "shell/startup/collectioncommands.h"

#include "clips/clipexport.h"
#include "clips/clipgroup.h"
#include "clips/clipsearch.h"
#include "clips/collectionstree.h"

#include <QDir>
#include <QFileInfo>

namespace tessaro {

namespace cli {
bool IsRoutedCommand(const QString& command) {
    return command == AddCommand || command == AddManyCommand || command == PutCommand ||
           command == NewCollectionCommand || command == DeleteCollectionCommand ||
           IsQueryCommand(command);
}

bool IsQueryCommand(const QString& command) {
    return command == ListCommand || command == GetCommand || command == SearchCommand;
}

namespace {

QString firstLine(const QByteArray& text) {
    const QList<QByteArray> lines = splitLines(text);
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.first());
}

QString describe(TClip& clip) {
    switch (clip.Kind) {
    case ctText:
    case ctRTF:
        return firstLine(static_cast<TTextClip&>(clip).ThumbText);
    case ctBitmap: {
        auto& gr = static_cast<TGrClip&>(clip);
        const QImage& img = gr.GetGraphic();
        const QString size = QStringLiteral("%1x%2").arg(img.width()).arg(img.height());
        gr.ReleaseGraphic();
        return size;
    }
    case ctMetafile: {
        const QImage& t = static_cast<TMetafileClip&>(clip).Thumbnail;
        return QStringLiteral("thumbnail %1x%2").arg(t.width()).arg(t.height());
    }
    case ctFiles: {
        auto& f = static_cast<TFilesClip&>(clip);
        return f.FileCount() > 0 ? f.FileAt(0) : QString();
    }
    default:
        return QString();
    }
}

} // namespace

void AppendListLine(QByteArray& out, const QString& prefix, int position, TClip& clip) {
    // Written in place: a listing of 32,000 clips is answered while the tool waits.
    if (!prefix.isEmpty())
        out += prefix.toUtf8();
    out += QByteArray::number(position);
    out += '\t';
    out += QByteArray::number(clip.Kind);
    out += clip.Complete ? "\t1\t" : "\t0\t";
    out += QFile::encodeName(clip.FileName);
    out += '\t';
    if (clip.Kind == ctText || clip.Kind == ctRTF) {
        // The first line of the thumbnail, without a detour through UTF-16.
        const QByteArray& thumb = static_cast<TTextClip&>(clip).ThumbText;
        qsizetype end = 0;
        while (end < thumb.size() && thumb.at(end) != '\n' && thumb.at(end) != '\r')
            ++end;
        out += QString::fromUtf8(thumb.constData(), end).toUtf8();
    } else {
        out += describe(clip).toUtf8();
    }
    out += '\n';
}

bool ClipContent(TClip& clip, bool png, QByteArray& out, QString& error) {
    bool ok = false;
    out = readWholeFile(clip.ClipPath(), &ok);
    if (!ok) {
        error = QStringLiteral("%1: cannot read the clip file").arg(clip.ClipPath());
        return false;
    }
    // A metafile is drawn into the picture: its own bytes are no PNG.
    if (png && (clip.Kind == ctBitmap || clip.Kind == ctMetafile)) {
        out.clear();
        if (!EncodeClipPicture(clip, "png", out)) {
            error = QStringLiteral("%1: unreadable picture").arg(clip.ClipPath());
            return false;
        }
    }
    return true;
}

int SearchGroup(TClipGroup& group, const TClipSearch& search, const QString& prefix,
                QByteArray& out) {
    group.EnsureLoaded(true);
    TClipFilter filter(TClipFilter::fsFullText);
    const QList<int> found = filter.Filter(group, search);
    for (int i : found)
        AppendListLine(out, prefix, i, *group.Clip(i));
    return int(found.size());
}

int SearchTree(TCollectionsTree& tree, const QModelIndex& index, const QString& path,
               const TClipSearch& search, QByteArray& out) {
    int found = 0;
    for (int row = 0; row < tree.rowCount(index); ++row) {
        const QModelIndex child = tree.index(row, 0, index);
        TClipGroup* group = tree.GroupAt(child);
        if (!group)
            continue;
        QString name = path.isEmpty() ? child.data().toString()
                                      : path + QLatin1Char('/') + child.data().toString();
        if (group == tree.HistoryGroup())
            name = QStringLiteral("Clipboard");
        else if (group == tree.TrashGroup())
            name = QStringLiteral("Trash");
        else if (group == tree.CollectionsGroup())
            name.clear();
        if (!name.isEmpty())
            found += SearchGroup(*group, search, name + QLatin1Char('\t'), out);
        found += SearchTree(tree, child, name, search, out);
    }
    return found;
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
    if (command == cli::ListCommand)
        return list(*tree, args);
    if (command == cli::GetCommand)
        return get(*tree, args);
    if (command == cli::SearchCommand)
        return search(*tree, args);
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

TInstanceReply TCollectionCommands::list(TCollectionsTree& tree, const QStringList& args) {
    if (args.size() != 1)
        return usage(QStringLiteral("usage: list COLLECTION"));
    TClipGroup* group = FindCollection(tree, args[0]);
    if (!group)
        return notFound(args[0]);
    group->EnsureLoaded(true);
    QByteArray out;
    out.reserve(qsizetype(group->Count()) * 64);
    for (int i = 0; i < group->Count(); ++i)
        cli::AppendListLine(out, QString(), i, *group->Clip(i));
    return {cli::ecOk, QString(), out};
}

TInstanceReply TCollectionCommands::get(TCollectionsTree& tree, const QStringList& args) {
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != QLatin1String("png")))
        return usage(QStringLiteral("usage: get COLLECTION INDEX [png]"));
    bool ok = false;
    const int index = args[1].toInt(&ok);
    if (!ok || index < 0)
        return usage(QStringLiteral("get: INDEX must be a number"));
    TClipGroup* group = FindCollection(tree, args[0]);
    if (!group)
        return notFound(args[0]);
    group->EnsureLoaded(true);
    TClip* clip = group->Clip(index);
    if (!clip)
        return {cli::ecNotFound, QStringLiteral("no clip %1 in %2").arg(index).arg(args[0])};
    QByteArray out;
    QString error;
    if (!cli::ClipContent(*clip, args.size() == 3, out, error))
        return {cli::ecStoreError, error};
    return {cli::ecOk, QString(), out};
}

TInstanceReply TCollectionCommands::search(TCollectionsTree& tree, const QStringList& args) {
    if (args.size() != 3 || args[2].isEmpty() ||
        (args[0] != QLatin1String("all") && args[0] != QLatin1String("one")) ||
        (args[1] != QLatin1String("regex") && args[1] != QLatin1String("text")))
        return usage(QStringLiteral("usage: search all|one text|regex PATTERN"));
    const TClipSearch search(args[2], args[1] == QLatin1String("regex"));
    if (!search.IsValid())
        return usage(QStringLiteral("search: %1").arg(search.ErrorString()));
    QByteArray out;
    int found = 0;
    if (args[0] == QLatin1String("all"))
        found = cli::SearchTree(tree, tree.RootIndex(), QString(), search, out);
    else if (TClipGroup* history = tree.HistoryGroup())
        found = cli::SearchGroup(*history, search, QString(), out);
    if (found == 0)
        return {cli::ecNotFound, QStringLiteral("no clip matches")};
    return {cli::ecOk, QString(), out};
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
