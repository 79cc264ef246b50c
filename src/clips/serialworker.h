#pragma once
// One thread that does work in the order it was asked for, so that the event
// loop does not wait: a collection's disk work (a captured clip's files, the
// index rewrite with its fsyncs: tens of milliseconds, far more when the disk
// is busy), the capture hook's clipboard reads.
//
//   worker.Post([=] { /* worker thread: files or reads only */ },
//               [=] { /* owner's thread, afterwards: the collection */ });
//
// Work runs one item after the other in the order posted; each item's
// completion runs afterwards on the thread that made the worker, from its event
// loop or from Deliver(). Everything passes between the threads under the
// worker's own lock, which thread checkers see.

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro {

// Tells the owner's thread that work is done. A signal connected there once,
// rather than a call posted from the writer thread: the call object would be
// made on one thread and run on the other, handed over under Qt's own lock,
// which thread checkers do not see.
class TSerialWorkerNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void workDone();
};

class TSerialWorker {
public:
    TSerialWorker();
    // Does the work posted and waits for it; completions not delivered by
    // then are dropped (the owner delivers them first when they matter).
    ~TSerialWorker();
    TSerialWorker(const TSerialWorker&) = delete;
    TSerialWorker& operator=(const TSerialWorker&) = delete;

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
    TSerialWorkerNotifier m_notifier;
    std::thread m_thread;
};

} // namespace tessaro
