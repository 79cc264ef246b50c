/*
 * Runs posted work on one private thread in posting order and hands each completion back to the
 * thread that made the worker. Post queues an item and wakes run(), which takes items one at a
 * time and drops the lock while the work runs. It then files the completion in m_finished and
 * emits the notifier's signal once per undelivered batch, which the queued connection turns into a
 * Deliver() call on the owner's thread. Wait, Idle and Deliver read the same queue and flags under
 * the one mutex.
 */
#include "clips/serialworker.h"

#include <QMetaObject>

#include <utility>

namespace tessaro {

TSerialWorker::TSerialWorker() {
    QObject::connect(&m_notifier, &TSerialWorkerNotifier::workDone, &m_notifier,
                     [this] { Deliver(); }, Qt::QueuedConnection);
    // Started last, once the connection exists, so the thread's first emit already has a receiver.
    m_thread = std::thread([this] { run(); });
}

TSerialWorker::~TSerialWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // m_notifier goes after the thread: a delivery it posted last is dropped
    // with it.
}

void TSerialWorker::Post(std::function<void()> work, std::function<void()> done) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(work), std::move(done)});
    }
    m_wake.notify_one();
}

void TSerialWorker::Wait() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_working; });
}

bool TSerialWorker::Deliver() {
    std::vector<std::function<void()>> finished;
    {
        std::lock_guard lock(m_mutex);
        finished.swap(m_finished);
        // Cleared before the completions run, so work that finishes meanwhile posts a fresh signal
        // instead of waiting on this pass.
        m_deliveryPosted = false;
    }
    for (const auto& done : finished)
        if (done)
            done();
    return !finished.empty();
}

bool TSerialWorker::Idle() const {
    std::lock_guard lock(m_mutex);
    return m_queue.empty() && !m_working && m_finished.empty();
}

void TSerialWorker::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Work posted before the stop is still done: it may be a clip already
        // in the list.
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Reached only when stopping with nothing queued, since the wait ends on a stop or on
        // queued work.
        if (m_queue.empty())
            return;
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        m_working = true;
        lock.unlock();
        item.Work();
        lock.lock();
        m_working = false;
        m_finished.push_back(std::move(item.Done));
        // One signal per batch: further items finishing before Deliver() runs only add to
        // m_finished.
        if (!m_deliveryPosted) {
            m_deliveryPosted = true;
            Q_EMIT m_notifier.workDone();
        }
        // Wakes Wait() only once the queue has drained, with m_working already false.
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace tessaro
