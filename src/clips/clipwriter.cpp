/*
 * Runs posted disk work in order on one thread and hands each completion back to the owner's
 * thread. Post queues an item and wakes the thread; run pops it, works without the lock, stores
 * the completion and, once per batch, queues Deliver on m_context. Wait blocks until the queue is
 * empty and no item runs.
 */
#include "clips/clipwriter.h"

#include <QMetaObject>

#include <utility>

namespace tessaro {

// m_thread is declared last, so every other member exists before run() starts.
TClipWriter::TClipWriter() : m_thread([this] { run(); }) {}

TClipWriter::~TClipWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // m_context goes after the thread: a delivery it posted last is dropped
    // with it.
}

void TClipWriter::Post(std::function<void()> work, std::function<void()> done) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(work), std::move(done)});
    }
    m_wake.notify_one();
}

void TClipWriter::Wait() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_working; });
}

// Completions run outside the lock, so one may Post again; clearing the flag lets the next
// finished item queue a new delivery.
bool TClipWriter::Deliver() {
    std::vector<std::function<void()>> finished;
    {
        std::lock_guard lock(m_mutex);
        finished.swap(m_finished);
        m_deliveryPosted = false;
    }
    for (const auto& done : finished)
        if (done)
            done();
    return !finished.empty();
}

bool TClipWriter::Idle() const {
    std::lock_guard lock(m_mutex);
    return m_queue.empty() && !m_working && m_finished.empty();
}

void TClipWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Work posted before the stop is still done: it may be a clip already
        // in the list.
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Only reached on stop with nothing queued.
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
        if (!m_deliveryPosted) {
            m_deliveryPosted = true;
            QMetaObject::invokeMethod(
                &m_context, [this] { Deliver(); }, Qt::QueuedConnection);
        }
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace tessaro
