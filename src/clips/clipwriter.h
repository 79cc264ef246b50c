#pragma once
// One thread that does a collection's disk work in the order it was asked for,
// so that the event loop does not wait for the disk: writing a captured clip's
// files and rewriting the index with its fsyncs take tens of milliseconds, and
// far more when the disk is busy.
//
//   writer.Post([=] { /* writer thread: files only */ },
//               [=] { /* owner's thread, afterwards: the collection */ });
//
// Work runs one item after the other in the order posted; each item's
// completion runs afterwards on the thread that made the writer, from its event
// loop or from Deliver(). Results pass from work to completion through the
// writer's own lock.

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro {

class TClipWriter {
public:
    TClipWriter();
    // Waits for the work posted; completions not delivered by then are dropped
    // (the owner delivers them first when they matter).
    ~TClipWriter();
    TClipWriter(const TClipWriter&) = delete;
    TClipWriter& operator=(const TClipWriter&) = delete;

    // `work` must not throw; `done` may be empty.
    void Post(std::function<void()> work, std::function<void()> done);
    // Waits until every item posted so far has done its work.
    void Wait();
    // Runs the completions of the work done so far, in order; false when there
    // were none.
    bool Deliver();
    // Nothing posted is waiting for its work or its completion.
    bool Idle() const;

private:
    struct Item {
        std::function<void()> Work;
        std::function<void()> Done;
    };
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Item> m_queue;
    std::vector<std::function<void()>> m_finished;
    bool m_working = false;
    bool m_stop = false;
    bool m_deliveryPosted = false;
    // Lives on the owner's thread; the completions are delivered through it.
    QObject m_context;
    std::thread m_thread;
};

} // namespace tessaro
