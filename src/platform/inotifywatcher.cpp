/*
 * Watches a folder, optionally with the folders below it, through inotify on a background thread
 * and calls a callback when relevant changes arrive. start() creates an eventfd as the stop
 * signal, sets up the inotify descriptor and its watches, and passes the Watches object to the
 * thread, which uses it from then on. The thread polls both descriptors, drains all pending events
 * per wake-up, watches folders that appear and calls the callback once per batch. stop() writes
 * the eventfd and joins the thread; the destructor calls it.
 */
#include "platform/inotifywatcher.h"

#include <QHash>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace tessaro::platform {

namespace {

// A subtree watch stops growing here; inotify's per-user limit is usually 8192
// or more, and one folder view never needs that many.
constexpr int kMaxWatches = 4096;

// The self events are always in the mask so the root's removal or move is seen; FileName alone
// gives IN_DELETE_SELF, IN_MOVE_SELF, IN_CREATE, IN_DELETE, IN_MOVED_FROM and IN_MOVED_TO.
quint32 inotifyMask(quint32 changes) {
    quint32 mask = IN_DELETE_SELF | IN_MOVE_SELF;
    if (changes & (InotifyWatcher::FileName | InotifyWatcher::DirName))
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (changes & (InotifyWatcher::Attributes | InotifyWatcher::Security))
        mask |= IN_ATTRIB;
    if (changes & (InotifyWatcher::Size | InotifyWatcher::LastWrite))
        mask |= IN_MODIFY | IN_CLOSE_WRITE;
    return mask;
}

// Whether one event is a change of a kind the caller asked for: inotify reports
// names of files and folders alike, with IN_ISDIR telling them apart.
bool relevant(const inotify_event& e, quint32 changes) {
    // An overflow means events were lost, so it counts as a change whatever the caller asked for.
    if (e.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF))
        return true;
    if (e.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
        const quint32 kind =
            (e.mask & IN_ISDIR) ? InotifyWatcher::DirName : InotifyWatcher::FileName;
        return (changes & kind) != 0;
    }
    if (e.mask & IN_ATTRIB)
        return (changes & (InotifyWatcher::Attributes | InotifyWatcher::Security)) != 0;
    if (e.mask & (IN_MODIFY | IN_CLOSE_WRITE))
        return (changes & (InotifyWatcher::Size | InotifyWatcher::LastWrite)) != 0 &&
               !(e.mask & IN_ISDIR);
    return false;
}

} // namespace

// Inotify descriptor, the mask used for every added watch, and a map from watch descriptor to
// folder path that builds paths of new subfolders and identifies the root when its watch ends.
struct InotifyWatcher::Watches {
    int fd;
    quint32 mask;
    QHash<int, QByteArray> paths; // watch descriptor -> folder
    QByteArray root;

    bool add(const QByteArray& dir) {
        // A refused add, by the limit or by the kernel, also keeps addSubtree from descending into
        // that folder.
        if (paths.size() >= kMaxWatches)
            return false;
        const int wd = ::inotify_add_watch(fd, dir.constData(), mask | IN_ONLYDIR | IN_DONT_FOLLOW);
        if (wd < 0)
            return false;
        paths.insert(wd, dir);
        return true;
    }

    // Adds every folder below `dir` (not through links); iterative so that a
    // deep tree costs no stack.
    void addSubtree(const QByteArray& dir) {
        std::vector<QByteArray> pending{dir};
        while (!pending.empty() && paths.size() < kMaxWatches) {
            const QByteArray cur = pending.back();
            pending.pop_back();
            DIR* d = ::opendir(cur.constData());
            if (!d)
                continue;
            while (dirent* e = ::readdir(d)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                    continue;
                const QByteArray child = cur + '/' + e->d_name;
                struct stat st;
                // lstat, so links to folders are not descended; a folder goes on the pending list
                // only when its watch was added.
                if (::lstat(child.constData(), &st) == 0 && S_ISDIR(st.st_mode) && add(child))
                    pending.push_back(child);
            }
            ::closedir(d);
        }
    }
};

InotifyWatcher::~InotifyWatcher() {
    stop();
}

InotifyWatcher::StartResult InotifyWatcher::start(const QByteArray& dir, quint32 changes,
                                                  bool nested, std::function<void()> onChange) {
    // Written once by stop() to wake the thread's poll.
    m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopFd < 0)
        return StartResult::NoStopSignal;
    m_onChange = std::move(onChange);
    // The watches are in place before start() returns, so that no change made
    // after it goes unseen; a folder that cannot be watched leaves a thread that
    // ends at once.
    auto watches = std::make_shared<Watches>(
        Watches{::inotify_init1(IN_CLOEXEC | IN_NONBLOCK), inotifyMask(changes), {}, {}});
    watches->root = dir;
    while (watches->root.size() > 1 && watches->root.endsWith('/'))
        watches->root.chop(1);
    if (watches->fd >= 0 && watches->add(watches->root)) {
        if (nested)
            watches->addSubtree(watches->root);
    } else if (watches->fd >= 0) {
        ::close(watches->fd);
        watches->fd = -1;
    }
    m_watching = watches->fd >= 0;
    // std::thread throws system_error when no thread can be created; what was opened so far is
    // closed.
    try {
        m_thread = std::thread(&InotifyWatcher::run, this, watches, changes, nested);
    } catch (const std::system_error&) {
        m_watching = false;
        if (watches->fd >= 0)
            ::close(watches->fd);
        ::close(m_stopFd);
        m_stopFd = -1;
        return StartResult::NoThread;
    }
    return StartResult::Started;
}

void InotifyWatcher::stop() {
    // Without a running thread there is nothing to stop, so a second stop() or one after a failed
    // start does nothing.
    if (!m_thread.joinable())
        return;
    const quint64 one = 1;
    while (::write(m_stopFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    m_thread.join();
    ::close(m_stopFd);
    m_stopFd = -1;
    m_watching = false;
}

void InotifyWatcher::run(std::shared_ptr<Watches> shared, quint32 changes, bool nested) {
    Watches& watches = *shared;
    if (watches.fd < 0) {
        m_watching = false;
        return;
    }
    const QByteArray dir = watches.root;

    // Aligned for inotify_event so the records cast below are properly aligned.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        pollfd fds[2] = {{m_stopFd, POLLIN, 0}, {watches.fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The stop signal wins even when inotify events are pending too; those are dropped.
        if (fds[0].revents)
            break;
        if (!(fds[1].revents & POLLIN))
            continue;
        bool changed = false;
        bool rootGone = false;
        for (;;) {
            // The descriptor is non-blocking, so reading until no data is left drains every queued
            // event before the callback runs once.
            const ssize_t n = ::read(watches.fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t off = 0; off < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + off);
                // Each record is the fixed header plus len bytes of name, so off moves to the next
                // record.
                off += ssize_t(sizeof(inotify_event) + e->len);
                if (relevant(*e, changes))
                    changed = true;
                // A folder created or moved in under a watched folder is watched along with its
                // existing subfolders, which may have appeared before its own watch was in place.
                if (nested && (e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) &&
                    e->len > 0) {
                    const QByteArray parent = watches.paths.value(e->wd);
                    if (!parent.isEmpty()) {
                        const QByteArray child = parent + '/' + QByteArray(e->name);
                        if (watches.add(child))
                            watches.addSubtree(child);
                    }
                }
                // IN_IGNORED arrives when a watch ends, for instance when its folder is removed;
                // the descriptor leaves the map, and when it was the root's the loop ends after
                // this batch.
                if (e->mask & IN_IGNORED) {
                    if (watches.paths.value(e->wd) == dir)
                        rootGone = true;
                    watches.paths.remove(e->wd);
                }
            }
        }
        // Runs on this watcher thread, at most once per batch.
        if (changed && m_onChange)
            m_onChange();
        if (rootGone)
            break; // the folder itself was removed or moved away: nothing left to watch
    }
    ::close(watches.fd);
    // The thread clears m_watching itself on each way out.
    m_watching = false;
}

} // namespace tessaro::platform
