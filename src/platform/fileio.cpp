/*
 * Wraps POSIX file calls in small helpers that report failures as "path: reason" strings. A
 * rewrite goes through a temporary file named "." + name + ".XXXXXX" beside the target, which is
 * fsynced, renamed into place and followed by a folder fsync; removeStaleTemporaries later sweeps
 * such temporaries left behind. One-shot files are created exclusively, optionally without a sync
 * so that syncFileSystem can flush a batch at once. FileLock holds a flock on a descriptor it
 * opens on first use and keeps open until destruction.
 */
#include "platform/fileio.h"

#include "platform/direntries.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro::platform {

namespace {

QString describe(const QString& path, int err) {
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err)));
}

void setError(QString* error, const QString& path, int err) {
    if (error)
        *error = describe(path, err);
}

// Failures are ignored; its caller uses it only after a successful rename, to make the new folder
// entry durable.
void syncDir(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// A short write advances data and shrinks size by n, then loops; EINTR retries without progress.
// Example: size 10, the first write returns 4, the next call is asked for the remaining 6.
bool writeAllTo(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error, int mode) {
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    // mkostemp replaces the trailing XXXXXX in place, so tmpl holds the real temporary name
    // afterwards for rename and unlink; being in the same folder keeps the rename on one file
    // system.
    QByteArray tmpl =
        QFile::encodeName(dir + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX"));
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, path, errno);
        return false;
    }
    // Only the first errno is kept: the condition stops at the first failing call, and a close
    // failure is recorded only when nothing failed before it.
    int err = 0;
    if (::fchmod(fd, mode_t(mode)) != 0 || !writeAllTo(fd, data.constData(), data.size()) ||
        ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(tmpl.constData(), QFile::encodeName(path).constData()) != 0)
        err = errno;
    // On any failure the temporary is unlinked, and `path` keeps its old content.
    if (err != 0) {
        ::unlink(tmpl.constData());
        setError(error, path, err);
        return false;
    }
    syncDir(dir);
    return true;
}

bool makePrivateDir(const QString& path, QString* error) {
    // Walks up from the target collecting each nonexistent ancestor outermost first, then creates
    // them in that order. Example: with /a present and /a/b/c wanted, missing becomes [/a/b,
    // /a/b/c]; the parent == cur check stops at the root.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    QString cur = clean;
    while (!cur.isEmpty() && !QFileInfo(cur).exists()) {
        missing.prepend(cur);
        const QString parent = QFileInfo(cur).path();
        if (parent == cur)
            break;
        cur = parent;
    }
    for (const QString& d : missing) {
        // EEXIST is tolerated so that a folder appearing meanwhile does not fail the call; the
        // isDir check below still catches a non-folder under the name.
        if (::mkdir(QFile::encodeName(d).constData(), 0700) != 0 && errno != EEXIST) {
            setError(error, d, errno);
            return false;
        }
    }
    if (!QFileInfo(clean).isDir()) {
        setError(error, clean, ENOTDIR);
        return false;
    }
    return true;
}

// link() refuses an existing name, so any `to` is unlinked first; the unlink's own result is
// ignored.
bool hardLink(const QString& from, const QString& to) {
    const QByteArray t = QFile::encodeName(to);
    ::unlink(t.constData());
    return ::link(QFile::encodeName(from).constData(), t.constData()) == 0;
}

namespace {

bool writeNew(const QString& path, const QByteArray& data, QString* error, bool sync) {
    const QByteArray native = QFile::encodeName(path);
    // Created here, never opened through what an earlier writer left under the name.
    int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // An existing name is removed once and creation retried; a second EEXIST, from something
    // recreating the name meanwhile, is reported as an error.
    if (fd < 0 && errno == EEXIST && ::unlink(native.constData()) == 0)
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, path, errno);
        return false;
    }
    int err = 0;
    // The data must be on disk before an index that names the file is: after a power
    // cut an index entry must never point at an empty file.
    if (!writeAllTo(fd, data.constData(), data.size()) || (sync && ::fdatasync(fd) != 0))
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        setError(error, path, err);
        return false;
    }
    return true;
}

} // namespace

bool writeNewFile(const QString& path, const QByteArray& data, QString* error) {
    return writeNew(path, data, error, true);
}

bool writeNewFileUnsynced(const QString& path, const QByteArray& data, QString* error) {
    return writeNew(path, data, error, false);
}

bool syncFileSystem(const QString& path, QString* error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, path, errno);
        return false;
    }
    // syncfs flushes the whole file system that holds the file, not only this file.
    int err = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (err != 0) {
        setError(error, path, err);
        return false;
    }
    return true;
}

int removeStaleTemporaries(const QString& path, int minAgeSeconds) {
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    // The names writeFileAtomic gives its temporary files: "." name "." and six more.
    const QByteArray prefix = '.' + QFile::encodeName(info.fileName()) + '.';
    std::vector<QByteArray> names;
    if (!readFileNames(dir, names))
        return 0;
    const qint64 limitMs = QDateTime::currentMSecsSinceEpoch() - qint64(minAgeSeconds) * 1000;
    int removed = 0;
    for (const QByteArray& name : names) {
        // Exactly six characters must follow the prefix, matching the XXXXXX of the template, so
        // other names sharing the prefix are skipped.
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        const QByteArray full = dir + '/' + name;
        struct stat st;
        // lstat so that a link named like a temporary is not followed; only regular files are
        // removed.
        if (::lstat(full.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Modification time in milliseconds; anything newer than the limit may still belong to a
        // live writer and is kept.
        const qint64 modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        if (modifiedMs > limitMs)
            continue;
        if (::unlink(full.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace tessaro::platform

#include <QThread>
#include <sys/file.h>

namespace tessaro::platform {

FileLock::FileLock(const QString& path) : m_path(path) {}

FileLock::~FileLock() {
    unlock();
    if (m_fd >= 0)
        ::close(m_fd);
}

// Opens the lock file once and reuses the descriptor on later calls. Polls a non-blocking flock
// every 10 ms so the wait is bounded: with timeoutMs 25 it tries at 0, 10, 20 and 30 ms, four
// attempts, then gives up; timeoutMs 0 or less makes one attempt.
bool FileLock::lock(int timeoutMs, QString* error) {
    if (m_locked)
        return true;
    if (m_fd < 0) {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            setError(error, m_path, errno);
            return false;
        }
    }
    for (int waited = 0;; waited += 10) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_locked = true;
            return true;
        }
        // EINTR is handled like contention and leads to another round.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            setError(error, m_path, errno);
            return false;
        }
        if (waited >= timeoutMs) {
            if (error)
                *error = QStringLiteral("%1: held by another program").arg(m_path);
            return false;
        }
        QThread::msleep(10);
    }
}

// The descriptor stays open so a later lock() can reuse it; only the destructor closes it.
void FileLock::unlock() {
    if (m_locked && m_fd >= 0)
        ::flock(m_fd, LOCK_UN);
    m_locked = false;
}

// A file renamed into place has a new inode, so a replacement by writeFileAtomic changes this
// string even when size and times happen to match.
QByteArray fileVersion(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':' +
           QByteArray::number(qulonglong(st.st_ino)) + ':' +
           QByteArray::number(qlonglong(st.st_size)) + ':' +
           QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

} // namespace tessaro::platform
