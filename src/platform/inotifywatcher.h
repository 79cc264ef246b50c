#pragma once
// Watches one folder (or a whole subtree) with inotify from a thread of its own
// and calls back, from that thread, whenever a change of a chosen kind happens.
// The callback must only hand the news on (post to the main thread): the watcher
// keeps reading while it runs.

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace tessaro::platform {

class InotifyWatcher {
public:
    // Kinds of change; the values are the change-notification flags callers store.
    enum Change : quint32 {
        FileName = 0x1,
        DirName = 0x2,
        Attributes = 0x4,
        Size = 0x8,
        LastWrite = 0x10,
        Security = 0x100,
    };
    enum class StartResult { Started, NoStopSignal, NoThread };

    InotifyWatcher() = default;
    ~InotifyWatcher();
    InotifyWatcher(const InotifyWatcher&) = delete;
    InotifyWatcher& operator=(const InotifyWatcher&) = delete;

    // Starts the thread. A folder that cannot be watched ends the thread at once,
    // silently; the watcher still counts as started until stop().
    StartResult start(const QByteArray& dir, quint32 changes, bool nested,
                      std::function<void()> onChange);
    // Signals the thread and waits for it to end.
    void stop();
    bool started() const { return m_thread.joinable(); }
    // True while the thread is still watching (false after a failed watch).
    bool watching() const { return m_watching.load(); }

private:
    struct Watches;
    void run(std::shared_ptr<Watches> watches, quint32 changes, bool nested);

    std::thread m_thread;
    int m_stopFd = -1;
    std::function<void()> m_onChange;
    std::atomic<bool> m_watching{false};
};

} // namespace tessaro::platform
