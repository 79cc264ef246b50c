/*
 * Moves entries into a trash laid out as in the freedesktop trash specification, and back again.
 * TrashFor uses the home trash for paths on its device; otherwise it uses a trash at the top of
 * the path's mount point, making the files and info subfolders. Move reserves a name by creating
 * its .trashinfo file, which holds the original path and the time. It then renames the entry into
 * files under that name. Restore needs the TTrashRecord that Move filled in: it renames the entry
 * back and removes the info file.
 */
#include "browser/trash.h"

#include "platform/fileio.h"
#include "platform/fsops.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>

namespace tessaro {

namespace {

using platform::FsType;

// A trash folder we may use: a real folder (not a link) that we own, with its
// two subfolders present or made now.
bool prepare(const QByteArray& trash, bool create) {
    platform::FsInfo info = platform::fsInfo(trash);
    if (!info.exists() && create) {
        // Only the folder itself is made, with mode 0700; a missing parent makes this fail.
        if (!platform::makeDir(trash, 0700, nullptr))
            return false;
        info = platform::fsInfo(trash);
    }
    if (info.type != FsType::Dir)
        return false;
    for (const char* sub : {"/files", "/info"}) {
        const QByteArray p = trash + sub;
        const platform::FsInfo s = platform::fsInfo(p);
        if (s.type == FsType::Dir)
            continue;
        // An existing entry named files or info that is not a folder makes the whole trash
        // unusable; it is never replaced.
        if (s.exists() || !platform::makeDir(p, 0700, nullptr))
            return false;
    }
    return true;
}

QByteArray baseName(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

QByteArray TTrash::HomeTrash() {
    QByteArray data = qgetenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, and the default below the home folder is used instead.
    if (data.isEmpty() || !data.startsWith('/'))
        data = QFile::encodeName(QDir::homePath()) + "/.local/share";
    return data + "/Trash";
}

QByteArray TTrash::TrashFor(const QByteArray& path, QString* error) {
    const QByteArray home = HomeTrash();
    // On the same device the home trash works, since a plain rename can reach it.
    if (platform::deviceOf(home) == platform::deviceOf(path)) {
        QDir().mkpath(QFile::decodeName(home)); // parents such as ~/.local/share
        if (prepare(home, true))
            return home;
        if (error)
            *error =
                QStringLiteral("%1: the trash folder cannot be used").arg(QFile::decodeName(home));
        return {};
    }
    const QByteArray top = platform::mountPointOf(path);
    // The prefix is empty for the root, so the paths below become "/.Trash" and not "//.Trash".
    const QByteArray prefix = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(platform::userId());
    // An administrator's shared trash counts only as a sticky real folder.
    const QByteArray shared = prefix + "/.Trash";
    const platform::FsInfo s = platform::fsInfo(shared);
    // For uid 1000 on /mnt/usb, this tries "/mnt/usb/.Trash/1000" first, then
    // "/mnt/usb/.Trash-1000".
    if (s.type == FsType::Dir && (s.mode & 01000) && prepare(shared + '/' + uid, true))
        return shared + '/' + uid;
    const QByteArray own = prefix + "/.Trash-" + uid;
    if (prepare(own, true))
        return own;
    if (error)
        *error = QStringLiteral("%1: no trash folder can be made on its file system")
                     .arg(QFile::decodeName(path));
    return {};
}

bool TTrash::Move(const QByteArray& path, TTrashRecord* record, QString* error) {
    const platform::FsInfo info = platform::fsInfo(path);
    if (!info.exists()) {
        if (error)
            *error = platform::fsError(path, info.error ? info.error : ENOENT);
        return false;
    }
    const QByteArray trash = TrashFor(path, error);
    if (trash.isEmpty())
        return false;
    const QByteArray absolute =
        path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path;
    // Entries of a file system's own trash are recorded relative to its top.
    QByteArray recorded = absolute;
    if (trash != HomeTrash()) {
        const QByteArray top = platform::mountPointOf(path);
        if (top != "/" && absolute.startsWith(top + '/'))
            recorded = absolute.mid(top.size() + 1);
    }
    const QByteArray info_ =
        "[Trash Info]\nPath=" + recorded.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
        "\n";
    const QByteArray base = baseName(absolute);
    for (int n = 1; n < 10000; ++n) {
        // Candidate names run "a.txt", "a.txt.2", "a.txt.3" and so on, up to 9999 tries.
        const QByteArray name = n == 1 ? base : base + '.' + QByteArray::number(n);
        const QByteArray infoFile = trash + "/info/" + name + ".trashinfo";
        const QByteArray trashFile = trash + "/files/" + name;
        // The info file, made exclusively, reserves the name.
        QFile f(QFile::decodeName(infoFile));
        if (platform::fsInfo(infoFile).exists() || platform::fsInfo(trashFile).exists())
            continue;
        // NewOnly fails if the info file appeared after the check; then the next name is tried.
        // Any other open error ends the move.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (platform::fsInfo(infoFile).exists())
                continue;
            if (error)
                *error = QStringLiteral("%1: %2").arg(QFile::decodeName(infoFile), f.errorString());
            return false;
        }
        const bool written = f.write(info_) == info_.size() && f.flush();
        f.close();
        QString renameError;
        const platform::RenameResult r =
            written ? platform::renameNoReplace(path, trashFile, &renameError)
                    : platform::RenameResult::Failed;
        if (r == platform::RenameResult::Done) {
            if (record)
                *record = {absolute, trashFile, infoFile};
            return true;
        }
        // The info file goes on every failed rename, so no record is left without its entry.
        platform::removeEntry(infoFile, nullptr);
        // Exists means the files name was taken between the check and the rename.
        if (r == platform::RenameResult::Exists)
            continue;
        if (error) {
            *error = r == platform::RenameResult::CrossDevice
                         ? QStringLiteral("%1: cannot be moved to the trash on another file system")
                               .arg(QFile::decodeName(path))
                         : (renameError.isEmpty() ? platform::fsError(infoFile, EIO) : renameError);
        }
        return false;
    }
    if (error)
        *error = QStringLiteral("%1: no free name in the trash").arg(QFile::decodeName(path));
    return false;
}

bool TTrash::Restore(const TTrashRecord& record, QString* error) {
    // No replace: if an entry now sits at the original path, it is kept and the restore fails with
    // EEXIST.
    const platform::RenameResult r =
        platform::renameNoReplace(record.TrashFile, record.Original, error);
    if (r == platform::RenameResult::Done) {
        // The info file is removed only after the entry is back in place.
        platform::removeEntry(record.InfoFile, nullptr);
        return true;
    }
    if (error && r == platform::RenameResult::Exists)
        *error = platform::fsError(record.Original, EEXIST);
    else if (error && r == platform::RenameResult::CrossDevice)
        *error = platform::fsError(record.Original, EXDEV);
    return false;
}

} // namespace tessaro
