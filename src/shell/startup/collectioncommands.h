#pragma once
// The tessaro-cli commands that change a collection, performed by the running
// program on its own collections so that one process writes the store and the
// window sees every change. The requests come from another process over the
// instance channel: every field is checked before anything is touched.
//
// Requests (each an array of strings, command first):
//   add COLLECTION BASE64TEXT           a text clip at the top of the collection
//   add-many COLLECTION BASE64TEXT...   text clips at the top, the last on top,
//                                       durable and indexed once before the reply
//   put COLLECTION INDEX                the clip goes on the clipboard
//   new-collection PATH                 a new, empty user collection
//   delete-collection PATH              a user collection with its sub-collections
//   list COLLECTION                     one line per clip, as the tool prints them
//   get COLLECTION INDEX [png]          the clip's content, base64
//   search all|one text|regex PATTERN   the matching clips' lines (code 2: none)
// The reply code is the tool's exit code; the reply text its message or output.

#include "shell/startup/instance.h"

#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tessaro {

class TClip;
class TClipGroup;
class TClipSearch;
class TCollectionsTree;

namespace cli {
// Exit codes the tool and the replies share.
enum TExitCode { ecOk = 0, ecUsage = 1, ecNotFound = 2, ecStoreError = 3, ecHotKeyRefused = 4 };

inline const QString AddCommand = QStringLiteral("add");
inline const QString AddManyCommand = QStringLiteral("add-many");
inline const QString PutCommand = QStringLiteral("put");
inline const QString NewCollectionCommand = QStringLiteral("new-collection");
inline const QString DeleteCollectionCommand = QStringLiteral("delete-collection");
inline const QString ListCommand = QStringLiteral("list");
inline const QString GetCommand = QStringLiteral("get");
inline const QString SearchCommand = QStringLiteral("search");

// Largest text `add` hands to the running program: its base64 form and the
// framing stay below the channel's limit.
constexpr qsizetype MaxRoutedText = (TInstance::MaxMessageBytes - 4096) / 4 * 3;
// Longest collection name or path a request may carry.
constexpr int MaxPathLength = 4096;

// Whether the tool hands `command` to a running program.
bool IsRoutedCommand(const QString& command);
// Whether `command` only reads the collections.
bool IsQueryCommand(const QString& command);

// What the tool prints for a clip: position, kind, complete flag, file name
// and the first thumbnail line or the picture's size, tab-separated, after
// `prefix`, with its line end; appended to `out`.
void AppendListLine(QByteArray& out, const QString& prefix, int position, TClip& clip);
// The clip's content as `get` hands it out (PNG for pictures with `png`);
// false with `error`.
bool ClipContent(TClip& clip, bool png, QByteArray& out, QString& error);
// The lines of the clips `search` finds below `index` of `tree`, each led by
// the collection's name for the tool; how many.
int SearchTree(TCollectionsTree& tree, const QModelIndex& index, const QString& path,
               const TClipSearch& search, QByteArray& out);
// The same for one collection.
int SearchGroup(TClipGroup& group, const TClipSearch& search, const QString& prefix,
                QByteArray& out);
} // namespace cli

class TCollectionCommands {
public:
    // `tree` answers the program's collections tree, or null while it has none
    // (its collections frame is closed); `readTree` then reads the stored tree
    // for the length of one request.
    using TTreeSource = std::function<TCollectionsTree*()>;
    using TTreeFactory = std::function<std::unique_ptr<TCollectionsTree>()>;
    TCollectionCommands(TTreeSource tree, TTreeFactory readTree)
        : m_tree(std::move(tree)), m_readTree(std::move(readTree)) {}

    // The reply to one request; requests of other commands get
    // TInstance::ReplyUnknownCommand.
    TInstanceReply Handle(const QStringList& message);

    // Runs before a collection is deleted, so that whoever shows it or one
    // below it can turn to another first.
    std::function<void(TCollectionsTree& tree, const QModelIndex& target)> OnBeforeDelete;

    // A collection by the names the tool accepts: "Clipboard", "Trash",
    // "Collections", a path of names below the collections root, or the folder
    // name of a user collection ("coll3"). Null when there is none.
    static TClipGroup* FindCollection(TCollectionsTree& tree, const QString& name);
    // The same as a tree position (invalid when there is none).
    static QModelIndex FindIndex(TCollectionsTree& tree, const QString& name);
    // A name or path a request may carry: not empty, bounded, no control characters.
    static bool ValidName(const QString& name);

private:
    TInstanceReply add(TCollectionsTree& tree, const QStringList& args);
    TInstanceReply addMany(TCollectionsTree& tree, const QStringList& args);
    TInstanceReply put(TCollectionsTree& tree, const QStringList& args);
    TInstanceReply newCollection(TCollectionsTree& tree, const QStringList& args);
    TInstanceReply deleteCollection(TCollectionsTree& tree, const QStringList& args);
    TInstanceReply list(TCollectionsTree& tree, const QStringList& args);
    TInstanceReply get(TCollectionsTree& tree, const QStringList& args);
    TInstanceReply search(TCollectionsTree& tree, const QStringList& args);

    TTreeSource m_tree;
    TTreeFactory m_readTree;
};

} // namespace tessaro
