#pragma once
// File-system primitives that need POSIX calls; everything we rewrite goes through
// writeFileAtomic so that a crash or power cut leaves the old or the new file whole.

#include <QByteArray>
#include <QString>

namespace tessaro::platform {

// Writes all `size` bytes to the open file `fd`, going on after short writes and
// interruptions; false with errno set on failure.
bool writeAllTo(int fd, const char* data, qsizetype size);

// Writes `data` to a temporary file beside `path`, fsyncs it, renames it over
// `path` and fsyncs the folder. The file gets mode `mode`. On failure `path` is
// untouched, the temporary file is removed and `error` names the file and reason.
bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr,
                     int mode = 0600);

// Creates `path` with all missing parents; folders we create get mode 0700.
bool makePrivateDir(const QString& path, QString* error = nullptr);

// Removes temporary files that writeFileAtomic left beside `path` when the writer
// died, once they are older than `minAgeSeconds` (a live writer's file is younger).
int removeStaleTemporaries(const QString& path, int minAgeSeconds);

// Hard-links `from` to `to` (replacing `to`); false when the file system refuses.
bool hardLink(const QString& from, const QString& to);

// Writes a new private file (0600) in one go and syncs its data, without the
// rename dance; used for clip files, which are created once under a fresh name
// and never rewritten. Whatever was under the name before (a file left by a
// writer that died, a link) is replaced, never written through.
bool writeNewFile(const QString& path, const QByteArray& data, QString* error = nullptr);
// The same without syncing, for a batch of files that syncFileSystem() then
// makes durable in one step (one sync per file costs milliseconds each).
bool writeNewFileUnsynced(const QString& path, const QByteArray& data, QString* error = nullptr);
// Makes everything written to the file system holding `path` durable; false
// with `error` when the file system reports a failed write.
bool syncFileSystem(const QString& path, QString* error = nullptr);

} // namespace tessaro::platform

namespace tessaro::platform {

// An exclusive advisory lock on `path` (created 0600 when missing), held until
// the object dies; used so that two programs never rewrite one collection at once.
class FileLock {
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Waits for the lock up to `timeoutMs`; false when it could not be had.
    bool lock(int timeoutMs, QString* error = nullptr);
    void unlock();
    bool isLocked() const { return m_locked; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_locked = false;
};

// Identity of a file's current version (device, inode, size, change time), to see
// whether another program replaced it. Empty when the file is missing.
QByteArray fileVersion(const QString& path);

} // namespace tessaro::platform
