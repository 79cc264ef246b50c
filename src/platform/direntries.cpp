/*
 * Lists a folder through one open descriptor and one fstatat per entry, turning lstat and stat
 * results into DirEntry records. visitEntries owns the descriptor and DIR lifetime and tells
 * readdir's failure apart from the end of the folder. readDirEntries, readFileNames and readEntry
 * share fill and mayWrite, so a link reports its target's data while IsLink still describes the
 * entry itself.
 */
#include "platform/direntries.h"

#include "platform/fsops.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro::platform {

namespace {

// `target` is the followed stat of a link, or null for a non-link or a dangling link. A dangling
// link has IsLink set and IsFile and IsDir clear, so its Size is 0. Devices and pipes keep
// st_size. A link to a 4096-byte file gets 4096. tv_sec 2 with tv_nsec 500000000 gives MTimeMs
// 2500.
void fill(DirEntry& e, const struct stat& own, const struct stat* target, bool writable) {
    e.IsLink = S_ISLNK(own.st_mode);
    const struct stat& st = target ? *target : own;
    e.IsDir = S_ISDIR(st.st_mode);
    e.IsFile = S_ISREG(st.st_mode);
    e.Size = (e.IsFile || (!e.IsLink && !e.IsDir)) ? qint64(st.st_size) : 0;
    if (e.IsDir)
        e.Size = 0;
    e.MTimeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    e.Writable = writable;
}

// Whether the user may write the entry, from its mode bits (faccessat would be
// one more system call per entry; root may write everything).
bool mayWrite(const struct stat& st) {
    // The effective ids are read once per process; a later change of identity is not seen.
    static const uid_t uid = ::geteuid();
    static const gid_t gid = ::getegid();
    if (uid == 0)
        return true;
    // The owner is judged by the owner bits alone, even when group or other bits would allow
    // writing.
    if (st.st_uid == uid)
        return st.st_mode & S_IWUSR;
    if (st.st_gid == gid)
        return st.st_mode & S_IWGRP;
    return st.st_mode & S_IWOTH;
}

} // namespace

namespace {

// Calls `visit(fd, entry)` for each entry of `dir` (fd: the open folder, for
// the *at calls); false with `error` when the folder cannot be opened or read.
template <typename Visit> bool visitEntries(const QByteArray& dir, QString* error, Visit visit) {
    // O_DIRECTORY makes a path that is not a folder fail here; O_CLOEXEC keeps the descriptor out
    // of child processes.
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = fsError(dir, errno);
        return false;
    }
    // On success the DIR owns `fd` and closedir closes it; on failure it must be closed by hand.
    DIR* d = ::fdopendir(fd);
    if (!d) {
        if (error)
            *error = fsError(dir, errno);
        ::close(fd);
        return false;
    }
    // readdir returns null both at the end and on error, so only a cleared errno tells them apart.
    errno = 0;
    while (const dirent* de = ::readdir(d)) {
        visit(fd, de);
        // Only readdir's own failure may be left in errno at the loop's end.
        errno = 0;
    }
    const int err = errno;
    ::closedir(d);
    if (err != 0) {
        if (error)
            *error = fsError(dir, err);
        return false;
    }
    return true;
}

} // namespace

bool readDirEntries(const QByteArray& dir, std::vector<DirEntry>& entries, QString* error) {
    return visitEntries(dir, error, [&entries](int fd, const dirent* de) {
        const char* n = de->d_name;
        // Skips exactly "." and ".."; names such as ".x" or "..a" are kept.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            return;
        struct stat own;
        // An entry whose stat fails, for example because it was removed meanwhile, is dropped.
        if (::fstatat(fd, n, &own, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        DirEntry e;
        e.Name = QByteArray(n);
        if (S_ISLNK(own.st_mode)) {
            struct stat target;
            // A dangling link is kept with its own stat and counted as writable.
            if (::fstatat(fd, n, &target, 0) == 0)
                fill(e, own, &target, mayWrite(target));
            else
                fill(e, own, nullptr, true);
        } else {
            fill(e, own, nullptr, mayWrite(own));
        }
        entries.push_back(std::move(e));
    });
}

bool readFileNames(const QByteArray& dir, std::vector<QByteArray>& names, QString* error) {
    return visitEntries(dir, error, [&names](int fd, const dirent* de) {
        // d_type spares a stat; only links and filesystems that report no type (DT_UNKNOWN) are
        // stat'ed, following links. Folders and other types are skipped without one.
        bool file = de->d_type == DT_REG;
        if (de->d_type == DT_LNK || de->d_type == DT_UNKNOWN) {
            struct stat st;
            file = ::fstatat(fd, de->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (file)
            names.emplace_back(de->d_name);
    });
}

bool readEntry(const QByteArray& path, DirEntry& entry) {
    struct stat own;
    if (::lstat(path.constData(), &own) != 0)
        return false;
    const int slash = path.lastIndexOf('/');
    // "/tmp/x" gives "x"; a path without a slash is its own name.
    entry.Name = slash >= 0 ? path.mid(slash + 1) : path;
    if (S_ISLNK(own.st_mode)) {
        struct stat target;
        if (::stat(path.constData(), &target) == 0)
            fill(entry, own, &target, mayWrite(target));
        else
            fill(entry, own, nullptr, true);
    } else {
        fill(entry, own, nullptr, mayWrite(own));
    }
    return true;
}

} // namespace tessaro::platform
