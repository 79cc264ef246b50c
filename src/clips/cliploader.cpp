#include "clips/cliploader.h"

#include "clips/clipgroup.h"
#include "clips/indexfile.h"

#include <QElapsedTimer>

namespace tessaro {

namespace {

// The list is redrawn at most after every this many entries, and after the
// first entries no more often than every kRedrawMs: each redraw stops the worker
// until the main thread has drawn.
constexpr int kRedrawEvery = 8;
constexpr int kRedrawMs = 15;
constexpr int kAlwaysRedrawUpTo = 8; // entries shown at once, whatever the time

} // namespace

TClipLoader::TClipLoader(TClipGroup& group, bool waited) : m_group(group), m_waited(waited) {
    // The completion of a loader nobody waits for runs on the starter's thread,
    // where this object lives.
    connect(this, &QThread::finished, this, &TClipLoader::onFinished, Qt::QueuedConnection);
}

TClipLoader::~TClipLoader() {
    // The body has returned by now; this only lets QThread finish its own exit.
    wait();
}

void TClipLoader::synchronize(const std::function<void()>& step) {
    std::unique_lock lock(m_mutex);
    m_pending = &step;
    m_stepDone = false;
    // Either the event loop picks it up, or a WaitFor() already blocked in the
    // starter's thread is woken by the condition variable.
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::unique_lock l(m_mutex);
            runPending(l);
        },
        Qt::QueuedConnection);
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return m_stepDone; });
}

void TClipLoader::runPending(std::unique_lock<std::mutex>& lock) {
    const std::function<void()>* step = m_pending;
    if (!step)
        return; // already run by WaitFor(), or a nested event loop
    m_pending = nullptr;
    lock.unlock();
    const bool outer = m_inHandOver;
    m_inHandOver = true;
    try {
        (*step)();
    } catch (...) {
        // A failing observer must not leave the worker waiting for ever.
    }
    m_inHandOver = outer;
    lock.lock();
    m_stepDone = true;
    m_cv.notify_all();
}

void TClipLoader::WaitFor() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_pending != nullptr || m_ended; });
        if (m_pending)
            runPending(lock);
        else if (m_ended)
            break;
    }
    lock.unlock();
    wait();
}

void TClipLoader::reportProgress() {
    // Told on the starter's thread: the program words it with its language
    // service, which lives there.
    TClipServices& services = m_group.Services();
    if (services.ShowProgress)
        services.ShowProgress(Progress(), m_group.Name);
}

void TClipLoader::run() {
    TClipServices& services = m_group.Services();
    const auto groupChanged = [this, &services] {
        if (services.GroupChanged)
            services.GroupChanged(&m_group);
    };
    const auto progress = [this] { reportProgress(); };

    synchronize([&services] {
        if (services.LoadStarted)
            services.LoadStarted();
    });
    m_progress = 0;
    synchronize(progress);
    m_group.loaderClear();
    synchronize(groupChanged);

    try {
        const TIndexContents contents = m_group.loaderReadIndex();
        const int total = int(contents.Entries.size());
        QElapsedTimer sinceRedraw;
        sinceRedraw.start();
        for (int i = 0; i < total && !Cancelled(); ++i) {
            std::unique_ptr<TClip> clip = m_group.loaderMakeClip(contents.Entries[i]);
            if (clip) {
                m_group.loaderAppend(std::move(clip));
                if (i % kRedrawEvery == 0 &&
                    (i <= kAlwaysRedrawUpTo || sinceRedraw.elapsed() >= kRedrawMs)) {
                    synchronize(groupChanged);
                    sinceRedraw.restart();
                }
            }
            // Worked out after every entry; handed over only when the figure changes.
            const int percent = int(qint64(i) * 100 / total);
            if (percent != m_progress.exchange(percent))
                synchronize(progress);
        }
    } catch (...) {
        // Reading ends here; what was appended so far stays, and the files of
        // the folder are taken in below.
        m_group.m_indexDamaged = true;
    }
    if (Cancelled()) {
        // Nobody shows the rest; only the busy indicator is given back.
        synchronize([&services] {
            if (services.LoadEnded)
                services.LoadEnded();
        });
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_cv.notify_all();
        return;
    }
    try {
        m_group.loaderRecoverUnlisted();
    } catch (...) {
        m_group.m_indexDamaged = true;
    }

    m_progress = 100;
    synchronize([&] {
        reportProgress();
        groupChanged();
        if (services.LoadEnded)
            services.LoadEnded();
    });

    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_cv.notify_all();
}

void TClipLoader::onFinished() {
    // A loader somebody waited for was completed and freed by that waiter
    // (freeing it drops this queued call), so only a free-running one gets here.
    m_group.loaderFinished(this);
}

} // namespace tessaro
