#pragma once
// Tells its owner when a folder changed on disk. A watcher thread only posts to
// the main thread; there a burst of changes becomes one OnDirChange, raised
// 500 ms after the first change of the burst.

#include <QFlags>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace tessaro {

namespace platform {
class InotifyWatcher;
}

enum TDirMonValue : quint32 {
    dmcFileName = 0x1,
    dmcDirName = 0x2,
    dmcAttributes = 0x4,
    dmcSize = 0x8,
    dmcLastWrite = 0x10,
    dmcSecurity = 0x100,
};
Q_DECLARE_FLAGS(TDirMonValues, TDirMonValue)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDirMonValues)

class TDirMon : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietPeriodMs = 500;

    explicit TDirMon(QObject* parent = nullptr);
    ~TDirMon() override;

    QString Directory() const { return m_directory; }
    // Throws "Unable to change Directory when DirMon is running".
    void SetDirectory(const QString& directory);
    TDirMonValues NotifyFilter() const { return m_filter; }
    // Throws "Unable to change NotifyFilter when DirMon is running".
    void SetNotifyFilter(TDirMonValues filter);
    bool Nested() const { return m_nested; }
    void SetNested(bool nested) { m_nested = nested; }
    bool Active() const { return m_active; }
    // A change has been seen whose OnDirChange is still to come.
    bool ChangePending() const { return m_quiet.isActive() || m_posted->load(); }

    // Nothing while active. Throws "DirMon already started", "CreateMutex failed"
    // or "CreateThread failed".
    void StartMonitoring();
    // Nothing while idle. Throws "DirMon not started" when active without a thread.
    void StopMonitoring();

Q_SIGNALS:
    void OnDirChange();
    void OnStart();
    void OnStop();

private:
    void changed();
    void quietPeriodOver();

    QString m_directory;
    TDirMonValues m_filter = dmcFileName;
    bool m_nested = false;
    bool m_active = false;
    std::unique_ptr<platform::InotifyWatcher> m_watcher;
    QTimer m_quiet;
    // Set while a post from the watcher is on its way, so that a burst of
    // changes does not flood the main thread's queue.
    std::shared_ptr<std::atomic<bool>> m_posted;
};

} // namespace tessaro
