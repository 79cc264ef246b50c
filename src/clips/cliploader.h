#pragma once
// Reads a collection's index and thumbnails in a thread of its own, so that a
// large collection does not freeze the window: the clips appear in the list as
// they arrive and the status line shows how far the reading is.
//
// Every step that touches the user interface (busy indicator, progress, redraw)
// is handed to the thread that started the loader and runs there while the
// worker waits. The hand-over is picked up by that thread's event loop, or by
// WaitFor() when the starter blocks on the loader: waiting never deadlocks on a
// hand-over the worker is stuck in.

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tessaro {

class TClipGroup;

class TClipLoader : public QThread {
    Q_OBJECT
public:
    // Created suspended; start() runs it. `waited`: the starter waits for it
    // and frees it; otherwise it completes the load and frees itself on the
    // starter's thread when it ends.
    TClipLoader(TClipGroup& group, bool waited);
    ~TClipLoader() override;

    TClipGroup& Group() const { return m_group; }
    bool Waited() const { return m_waited; }
    // Share of the index entries read, 0 to 100.
    int Progress() const { return m_progress.load(std::memory_order_relaxed); }

    // On the starter's thread: returns once the thread body has ended, running
    // the hand-overs it asks for meanwhile.
    void WaitFor();
    // True on the starter's thread while a hand-over runs.
    bool InHandOver() const { return m_inHandOver; }
    // Any thread: the reading stops after the entry it is at, without taking in
    // the rest of the folder; the collection is left partly read and not loaded.
    // For a collection that goes away: reading 32,000 entries only to drop
    // them would hold up the program's exit for up to a second.
    void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

protected:
    void run() override;

private:
    // Worker side: runs `step` on the starter's thread and returns when it is done.
    void synchronize(const std::function<void()>& step);
    // Starter side: runs the hand-over waiting now, if any.
    void runPending(std::unique_lock<std::mutex>& lock);
    void reportProgress();
    void onFinished();

    TClipGroup& m_group;
    const bool m_waited;
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_cancelled{false};

    std::mutex m_mutex;
    std::condition_variable m_cv;
    const std::function<void()>* m_pending = nullptr; // set by the worker
    bool m_stepDone = false;
    bool m_ended = false; // the thread body returned
    bool m_inHandOver = false;
};

} // namespace tessaro
