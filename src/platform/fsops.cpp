/*
 * Implements file-tree primitives directly on POSIX and Linux calls over native byte paths,
 * returning errno values or "path: reason" messages. Copying opens the source without following
 * links, creates the target exclusively and moves data with copy_file_range, falling back to read
 * and write; a failed copy removes the partial target. Tree removal descends through descriptors
 * relative to each parent and stays on the starting file system. Renames try renameat2 with
 * RENAME_NOREPLACE and fall back to a check followed by rename; device and mount lookups walk a
 * path upward.
 */
#include "platform/fsops.h"

#include "platform/fileio.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace tessaro::platform {

namespace {

// Keeps the permission, set-id and sticky bits (07777) and drops the file-type bits, which type
// already carries.
FsInfo fromStat(const struct stat& st) {
    FsInfo info;
    if (S_ISREG(st.st_mode))
        info.type = FsType::File;
    else if (S_ISDIR(st.st_mode))
        info.type = FsType::Dir;
    else if (S_ISLNK(st.st_mode))
        info.type = FsType::Symlink;
    else
        info.type = FsType::Other;
    info.mode = st.st_mode & 07777;
    info.size = st.st_size;
    info.dev = st.st_dev;
    info.ino = st.st_ino;
    return info;
}

void setError(QString* error, const QByteArray& path, int err) {
    if (error)
        *error = fsError(path, err);
}

// Owns one descriptor and closes it on destruction; release() hands it over so the caller can
// close it and check the result.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Copies the data of `in` to `out`; the kernel does it where it can. Returns 0 or
// an errno value; ECANCELED when the progress callback asked to stop.
int copyData(int in, int out, qint64 size, const CopyProgress& progress) {
    // At most 16 MiB per copy_file_range call.
    constexpr qint64 kChunk = 16 << 20;
    bool kernel = true;
    std::vector<char> buffer;
    qint64 done = 0;
    for (;;) {
        ssize_t n;
        if (kernel) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(kChunk), 0);
            // Switches to read and write only when the kernel refuses before any byte was copied;
            // once data has moved, the same errors are returned as failures.
            if (n < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                 errno == EPERM) &&
                done == 0) {
                kernel = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(size_t(std::min<qint64>(std::max<qint64>(size, 4096), 1 << 20)));
            n = ::read(in, buffer.data(), buffer.size());
            if (n > 0 && !writeAllTo(out, buffer.data(), n))
                return errno;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Zero bytes means end of input for both methods.
        if (n == 0)
            return 0;
        done += n;
        // The callback gets the bytes of this chunk, not a running total.
        if (progress && !progress(n))
            return ECANCELED;
    }
}

// Removes `name` relative to `dirfd`, recursing into folders on device `dev`; each entry that
// cannot be examined or removed adds one to *failures, except one already gone (ENOENT).
void removeAt(int dirfd, const char* name, dev_t dev, int* failures) {
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT && failures)
            ++*failures;
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        if (st.st_dev != dev) { // another file system mounted here: leave it alone
            if (failures)
                ++*failures;
            return;
        }
        // O_NOFOLLOW: a name that is a link by the time it is opened is not descended, and the
        // unlinkat below then fails and is counted.
        const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            if (DIR* dir = ::fdopendir(fd)) {
                // Names first, removal after, so that the listing is never
                // disturbed by our own unlinks.
                std::vector<QByteArray> names;
                while (dirent* e = ::readdir(dir)) {
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                        names.emplace_back(e->d_name);
                }
                // Children are removed relative to the folder's descriptor, so each step resolves
                // only one name.
                for (const QByteArray& child : names)
                    removeAt(::dirfd(dir), child.constData(), dev, failures);
                ::closedir(dir);
            } else {
                ::close(fd);
            }
        }
        // Runs after the contents; anything left inside makes it fail and count.
        if (::unlinkat(dirfd, name, AT_REMOVEDIR) != 0 && failures)
            ++*failures;
        return;
    }
    if (::unlinkat(dirfd, name, 0) != 0 && errno != ENOENT && failures)
        ++*failures;
}

} // namespace

FsInfo fsInfo(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        FsInfo info;
        // A missing entry, or a path running through a non-folder, gives type Missing with error
        // 0; other failures also give Missing but record errno.
        if (errno != ENOENT && errno != ENOTDIR)
            info.error = errno;
        return info;
    }
    return fromStat(st);
}

FsInfo fsInfoFollow(const QByteArray& path) {
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        FsInfo info;
        if (errno != ENOENT && errno != ENOTDIR)
            info.error = errno;
        return info;
    }
    return fromStat(st);
}

QString fsError(const QByteArray& path, int err) {
    return QStringLiteral("%1: %2").arg(QFile::decodeName(path),
                                        QString::fromLocal8Bit(std::strerror(err)));
}

bool listDir(const QByteArray& dir, QList<QByteArray>& names, QString* error) {
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        setError(error, dir, errno);
        return false;
    }
    DIR* d = ::fdopendir(fd);
    if (!d) {
        setError(error, dir, errno);
        ::close(fd);
        return false;
    }
    // readdir returns null both at the end and on error, so errno is cleared before each call and
    // a nonzero value afterwards means an error.
    errno = 0;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.append(QByteArray(e->d_name));
        errno = 0;
    }
    const int err = errno;
    ::closedir(d);
    if (err != 0) {
        setError(error, dir, err);
        return false;
    }
    return true;
}

bool copyFileData(const QByteArray& from, const QByteArray& to, const CopyProgress& progress,
                  QString* error) {
    Fd in(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) {
        setError(error, from, errno);
        return false;
    }
    struct stat st;
    if (::fstat(in.get(), &st) != 0) {
        setError(error, from, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, from, EINVAL);
        return false;
    }
    // O_EXCL makes the copy fail when `to` exists; it starts as 0600 and gets the source's bits
    // only after the data.
    Fd out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        setError(error, to, errno);
        return false;
    }
    int err = copyData(in.get(), out.get(), st.st_size, progress);
    if (err == 0 && ::fchmod(out.get(), st.st_mode & 07777) != 0)
        err = errno;
    if (err == 0) {
        // Access and modification times of the source; a failure to set them is not treated as an
        // error.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.get(), times);
    }
    // errno is saved right away, before unlink or setError can change it; a close failure counts
    // only when the copy itself succeeded.
    const int closed = ::close(out.release());
    const int closeErr = errno;
    if (err == 0 && closed != 0)
        err = closeErr;
    if (err != 0) {
        ::unlink(to.constData());
        // A cancellation names the target, every other error the source.
        setError(error, err == ECANCELED ? to : from, err);
        return false;
    }
    return true;
}

bool copySymlink(const QByteArray& from, const QByteArray& to, QString* error) {
    // readlink adds no terminating byte and cuts long text silently, so a result filling all 4096
    // bytes is taken as possibly cut and refused with ENAMETOOLONG.
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(from.constData(), target.data(), size_t(target.size()));
    if (n < 0 || n >= target.size()) {
        setError(error, from, n < 0 ? errno : ENAMETOOLONG);
        return false;
    }
    target.truncate(n);
    if (::symlink(target.constData(), to.constData()) != 0) {
        setError(error, to, errno);
        return false;
    }
    return true;
}

bool makeSymlink(const QByteArray& target, const QByteArray& link, QString* error) {
    if (::symlink(target.constData(), link.constData()) != 0) {
        setError(error, link, errno);
        return false;
    }
    return true;
}

bool makeDir(const QByteArray& path, quint32 mode, QString* error) {
    if (::mkdir(path.constData(), mode_t(mode)) != 0) {
        setError(error, path, errno);
        return false;
    }
    return true;
}

void copyTimes(const QByteArray& like, const QByteArray& path) {
    struct stat st;
    if (::lstat(like.constData(), &st) != 0)
        return;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

RenameResult renameNoReplace(const QByteArray& from, const QByteArray& to, QString* error) {
    // renameat2 is reached through syscall().
    if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                  RENAME_NOREPLACE) == 0)
        return RenameResult::Done;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the flag: check, then rename; the window between
        // the two is ours alone in practice (the target folder is being filled by us).
        struct stat st;
        // lstat, so that even a dangling link at `to` counts as existing.
        if (::lstat(to.constData(), &st) == 0)
            return RenameResult::Exists;
        if (::rename(from.constData(), to.constData()) == 0)
            return RenameResult::Done;
        err = errno;
    }
    // EEXIST and EXDEV become results the caller can act on and leave `error` alone; only other
    // failures fill it.
    if (err == EEXIST)
        return RenameResult::Exists;
    if (err == EXDEV)
        return RenameResult::CrossDevice;
    setError(error, from, err);
    return RenameResult::Failed;
}

bool renameReplace(const QByteArray& from, const QByteArray& to, QString* error) {
    if (::rename(from.constData(), to.constData()) != 0) {
        setError(error, to, errno);
        return false;
    }
    return true;
}

void setMode(const QByteArray& path, quint32 mode) {
    ::chmod(path.constData(), mode_t(mode));
}

QByteArray realPath(const QByteArray& path) {
    char buf[PATH_MAX];
    // realpath fails, for instance, on a path that does not exist; the input is then returned
    // unchanged.
    return ::realpath(path.constData(), buf) ? QByteArray(buf) : path;
}

bool removeEntry(const QByteArray& path, QString* error) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        setError(error, path, errno);
        return false;
    }
    // Because of lstat, a link to a folder is unlinked as a link rather than passed to rmdir.
    const int rc = S_ISDIR(st.st_mode) ? ::rmdir(path.constData()) : ::unlink(path.constData());
    if (rc != 0) {
        setError(error, path, errno);
        return false;
    }
    return true;
}

void removeTree(const QByteArray& path, int* failures) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        if (errno != ENOENT && failures)
            ++*failures;
        return;
    }
    // The device of the top entry bounds the whole removal.
    removeAt(AT_FDCWD, path.constData(), st.st_dev, failures);
}

uint userId() {
    return uint(::getuid());
}

// Strips the last component until stat succeeds: for /mnt/usb/new/file with only /mnt/usb present,
// the device of /mnt/usb. A path that runs out of slashes, relative or not, falls back to the
// device of "/", and 0 when even that fails.
quint64 deviceOf(const QByteArray& path) {
    QByteArray p = path;
    struct stat st;
    while (::stat(p.constData(), &st) != 0) {
        const int slash = p.lastIndexOf('/');
        if (slash <= 0)
            return ::stat("/", &st) == 0 ? quint64(st.st_dev) : 0;
        p.truncate(slash);
    }
    return st.st_dev;
}

// Drops trailing slashes except for "/" itself, then climbs, returning p once its parent is on
// another device. Example: /media/disk/docs with a file system mounted at /media/disk: the parent
// /media/disk matches, p becomes /media/disk; /media differs, so /media/disk is returned. A path
// without any slash gives "/".
QByteArray mountPointOf(const QByteArray& path) {
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    const quint64 dev = deviceOf(p);
    for (;;) {
        const int slash = p.lastIndexOf('/');
        if (slash < 0)
            return QByteArray("/");
        const QByteArray parent = slash == 0 ? QByteArray("/") : p.left(slash);
        struct stat st;
        if (::stat(parent.constData(), &st) == 0 && quint64(st.st_dev) != dev)
            return p;
        if (parent == "/")
            return parent;
        p = parent;
    }
}

} // namespace tessaro::platform
