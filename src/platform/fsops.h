#pragma once
// File-tree primitives for the background file operations. Paths are native byte
// strings (QFile::encodeName) so that names which are not valid UTF-8 survive a
// copy, a move or a trip to the trash unchanged. Nothing here follows a symbolic
// link inside a tree: links are copied, moved and removed as links.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace tessaro::platform {

enum class FsType { Missing, File, Dir, Symlink, Other };

struct FsInfo {
    FsType type = FsType::Missing;
    quint32 mode = 0; // permission bits
    qint64 size = 0;
    quint64 dev = 0;
    quint64 ino = 0;
    int error = 0; // errno when the entry could not be examined (other than ENOENT)
    bool exists() const { return type != FsType::Missing; }
};

// lstat: the entry itself, never what a link points to.
FsInfo fsInfo(const QByteArray& path);
// stat: follows links (a folder reached through a link is a folder here).
FsInfo fsInfoFollow(const QByteArray& path);

// "path: reason" for an errno value, for messages that name the file.
QString fsError(const QByteArray& path, int err);

// Names in a folder without "." and ".."; false with `error` when it cannot be read.
bool listDir(const QByteArray& dir, QList<QByteArray>& names, QString* error);

// Called with the bytes copied since the last call; answering false cancels.
using CopyProgress = std::function<bool(qint64)>;

// Copies a regular file's data, permission bits and modification time into a new
// file `to` (which must not exist). A failed or cancelled copy leaves no `to`.
bool copyFileData(const QByteArray& from, const QByteArray& to, const CopyProgress& progress,
                  QString* error);
// Recreates the symbolic link `from` as `to` (the link text, not its target).
bool copySymlink(const QByteArray& from, const QByteArray& to, QString* error);
// A new symbolic link `link` whose text is `target`.
bool makeSymlink(const QByteArray& target, const QByteArray& link, QString* error);
bool makeDir(const QByteArray& path, quint32 mode, QString* error);
// Gives `path` the modification time of `like` (folders after their content).
void copyTimes(const QByteArray& like, const QByteArray& path);

enum class RenameResult { Done, Exists, CrossDevice, Failed };
// Renames without ever replacing an existing `to`.
RenameResult renameNoReplace(const QByteArray& from, const QByteArray& to, QString* error);

// Renames over an existing `to` in one step (same file system only).
bool renameReplace(const QByteArray& from, const QByteArray& to, QString* error);
void setMode(const QByteArray& path, quint32 mode);
// The path with links, "." and ".." resolved; `path` itself when it cannot be.
QByteArray realPath(const QByteArray& path);

// Removes a file, a link or an empty folder.
bool removeEntry(const QByteArray& path, QString* error);

// Removes `path` and, when it is a folder, everything below it, never crossing a
// symbolic link (a link is removed, not what it points to) nor a mount point.
// Entries that cannot be removed are left and counted in `failures`.
void removeTree(const QByteArray& path, int* failures = nullptr);

// Identity of the file system holding `path` (st_dev of the path or, when it
// does not exist yet, of its nearest existing parent).
quint64 deviceOf(const QByteArray& path);

// The real user id, for the per-user trash folders of other file systems.
uint userId();

// The mount point holding `path` (longest mount point that is a prefix of it).
QByteArray mountPointOf(const QByteArray& path);

} // namespace tessaro::platform
