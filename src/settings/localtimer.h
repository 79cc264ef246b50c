#pragma once
// The one timer service of the program: frames register delayed or repeating
// callbacks by handle instead of owning timer objects, so that closing the
// program can silence all of them in one place.

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

namespace tessaro {

class TLocalTimer : public QObject {
    Q_OBJECT
public:
    explicit TLocalTimer(QObject* parent = nullptr);
    ~TLocalTimer() override; // removes every timer

    // A new timer, disabled until Restart. `owner` (may be null) is watched: when
    // it is destroyed the timer stays registered but never calls it again.
    // 0 while the program is closing.
    int AddTimer(int intervalMs, bool repeating, std::function<void()> callback,
                 QObject* owner = nullptr);
    void RemoveTimer(int handle);
    // The previous interval; -1 for a handle that does not exist or while closing.
    int SetInterval(int handle, int intervalMs);
    // The interval starts anew from now.
    void Restart(int handle);
    void Stop(int handle);

    bool IsActive(int handle) const;
    int Count() const { return int(m_timers.size()); }

    // Set once the main window has accepted to close; every operation is then a no-op.
    void SetClosing(bool closing) { m_closing = closing; }
    bool Closing() const { return m_closing; }

private:
    struct Entry;
    Entry* find(int handle) const;

    std::map<int, std::unique_ptr<Entry>> m_timers;
    void purge();

    std::vector<std::unique_ptr<Entry>> m_removed; // still inside their callback
    int m_nextHandle = 1;
    bool m_closing = false;
};

} // namespace tessaro
