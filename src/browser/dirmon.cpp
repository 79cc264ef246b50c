/*
 * Watches one folder through an inotify watcher thread and turns its callbacks into a debounced
 * OnDirChange on the main thread. Directory and filter are fixed while a watcher exists;
 * StartMonitoring creates the watcher and StopMonitoring stops and drops it. A shared flag keeps
 * at most one queued post in flight. Each post starts the single-shot quiet timer only when it is
 * idle, so the signal comes one quiet period after the first change of a burst.
 */
#include "browser/dirmon.h"

#include "platform/inotifywatcher.h"

#include <QFile>
#include <QPointer>

namespace tessaro {

TDirMon::TDirMon(QObject* parent)
    : QObject(parent), m_posted(std::make_shared<std::atomic<bool>>(false)) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietPeriodMs);
    connect(&m_quiet, &QTimer::timeout, this, &TDirMon::quietPeriodOver);
}

TDirMon::~TDirMon() {
    if (m_watcher)
        m_watcher->stop();
}

void TDirMon::SetDirectory(const QString& directory) {
    if (directory == m_directory)
        return;
    if (m_watcher)
        throw std::runtime_error("Unable to change Directory when DirMon is running");
    m_directory = directory;
}

void TDirMon::SetNotifyFilter(TDirMonValues filter) {
    if (m_watcher)
        throw std::runtime_error("Unable to change NotifyFilter when DirMon is running");
    m_filter = filter;
}

void TDirMon::StartMonitoring() {
    if (m_active)
        return;
    if (m_watcher)
        throw std::runtime_error("DirMon already started");
    auto watcher = std::make_unique<platform::InotifyWatcher>();
    QPointer<TDirMon> self(this);
    std::shared_ptr<std::atomic<bool>> posted = m_posted;
    const auto result = watcher->start(QFile::encodeName(m_directory), quint32(m_filter.toInt()),
                                       m_nested, [self, posted] {
                                           // exchange returns the old value: while a post is
                                           // already queued, this change rides along with it.
                                           if (posted->exchange(true))
                                               return;
                                           // Runs on the watcher thread: only a post, the rest on
                                           // the main thread.
                                           QMetaObject::invokeMethod(
                                               self.data(),
                                               [self, posted] {
                                                   // Cleared before changed() runs, so a change
                                                   // arriving from now on queues a new post instead of
                                                   // being folded into one already handled.
                                                   posted->store(false);
                                                   if (self)
                                                       self->changed();
                                               },
                                               Qt::QueuedConnection);
                                       });
    switch (result) {
    case platform::InotifyWatcher::StartResult::NoStopSignal:
        throw std::runtime_error("CreateMutex failed");
    case platform::InotifyWatcher::StartResult::NoThread:
        throw std::runtime_error("CreateThread failed");
    case platform::InotifyWatcher::StartResult::Started:
        break;
    }
    m_watcher = std::move(watcher);
    Q_EMIT OnStart();
    // m_active is set only after a successful start; a throw above leaves the monitor idle and
    // without a watcher.
    m_active = true;
}

void TDirMon::StopMonitoring() {
    if (!m_active)
        return;
    m_active = false;
    if (!m_watcher)
        throw std::runtime_error("DirMon not started");
    m_watcher->stop();
    m_watcher.reset();
    Q_EMIT OnStop();
}

void TDirMon::changed() {
    if (!m_quiet.isActive())
        m_quiet.start();
}

void TDirMon::quietPeriodOver() {
    // A burst started after this point restarts the timer through changed(), because the
    // single-shot timer is no longer active.
    try {
        Q_EMIT OnDirChange();
    } catch (...) {
        // A handler's failure must not take the monitor down with it.
    }
}

} // namespace tessaro
