#pragma once
// The event loop's last line of defence: an error that escapes an event handler
// is added to the log as "Exception: %s" and not shown; the program goes on with
// the next event. The program instantiates the template over QApplication; the
// shell's core stays free of the widgets library.

#include "shell/startup/log.h"

#include <QObject>

class QEvent;

namespace tessaro {

// Runs `deliver`; an error escaping it goes to `log` and the event counts as
// not handled.
template <class Deliver> bool GuardedDelivery(TLog* log, Deliver&& deliver) {
    try {
        return deliver();
    } catch (const std::exception& e) {
        LogException(log, e);
    } catch (...) {
        LogUnknownException(log);
    }
    return false;
}

template <class App> class TGuardedApplication : public App {
public:
    using App::App;

    // Null means the process's log (Log()).
    void SetGuardLog(TLog* log) { m_log = log; }

    bool notify(QObject* receiver, QEvent* event) override {
        return GuardedDelivery(m_log ? m_log : Log(), [&] { return App::notify(receiver, event); });
    }

private:
    TLog* m_log = nullptr;
};

} // namespace tessaro
