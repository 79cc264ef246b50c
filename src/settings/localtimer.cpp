#include "settings/localtimer.h"

#include <QPointer>
#include <QTimer>

namespace tessaro {

struct TLocalTimer::Entry {
    QTimer timer;
    std::function<void()> callback;
    QPointer<QObject> owner;
    bool hasOwner = false;
    bool removed = false;
    int firing = 0; // nesting depth of the callback (it may run a modal loop)
};

TLocalTimer::TLocalTimer(QObject* parent) : QObject(parent) {}

TLocalTimer::~TLocalTimer() = default;

TLocalTimer::Entry* TLocalTimer::find(int handle) const {
    const auto it = m_timers.find(handle);
    return it == m_timers.end() ? nullptr : it->second.get();
}

int TLocalTimer::AddTimer(int intervalMs, bool repeating, std::function<void()> callback,
                          QObject* owner) {
    if (m_closing)
        return 0;
    auto entry = std::make_unique<Entry>();
    entry->timer.setInterval(qMax(0, intervalMs));
    entry->timer.setSingleShot(!repeating);
    entry->timer.setTimerType(Qt::PreciseTimer);
    entry->callback = std::move(callback);
    entry->owner = owner;
    entry->hasOwner = owner != nullptr;
    Entry* e = entry.get();
    const int handle = m_nextHandle++;
    // The slot belongs to the entry's own timer, so `e` is alive whenever it runs.
    connect(&e->timer, &QTimer::timeout, this, [this, e]() {
        if (m_closing || e->removed || (e->hasOwner && e->owner.isNull()))
            return;
        const std::function<void()> callback = e->callback;
        ++e->firing;
        if (callback)
            callback();
        --e->firing;
        if (e->removed && e->firing == 0)
            QMetaObject::invokeMethod(this, &TLocalTimer::purge, Qt::QueuedConnection);
    });
    m_timers.emplace(handle, std::move(entry));
    return handle;
}

void TLocalTimer::RemoveTimer(int handle) {
    if (m_closing)
        return;
    const auto it = m_timers.find(handle);
    if (it == m_timers.end())
        return;
    std::unique_ptr<Entry> gone = std::move(it->second);
    m_timers.erase(it);
    gone->timer.stop();
    gone->removed = true;
    // A callback that removes its own timer runs inside that timer's signal.
    if (gone->firing > 0)
        m_removed.push_back(std::move(gone));
}

void TLocalTimer::purge() {
    std::erase_if(m_removed, [](const std::unique_ptr<Entry>& e) { return e->firing == 0; });
}

int TLocalTimer::SetInterval(int handle, int intervalMs) {
    if (m_closing)
        return -1;
    Entry* e = find(handle);
    if (!e)
        return -1;
    const int previous = e->timer.interval();
    e->timer.setInterval(qMax(0, intervalMs));
    return previous;
}

void TLocalTimer::Restart(int handle) {
    if (m_closing)
        return;
    if (Entry* e = find(handle))
        e->timer.start();
}

void TLocalTimer::Stop(int handle) {
    if (m_closing)
        return;
    if (Entry* e = find(handle))
        e->timer.stop();
}

bool TLocalTimer::IsActive(int handle) const {
    const Entry* e = find(handle);
    return e && e->timer.isActive();
}

} // namespace tessaro
