#pragma once
// A private Wayland compositor for one test program: sway on its headless
// backend with software rendering, in a runtime folder of its own, so test
// programs never share a compositor. WAYLAND_DISPLAY holds the full path of
// its socket for the life of the session (DISPLAY is unset meanwhile); the
// destructor ends sway and puts the environment back.
//
// sway refuses to run as root; a root test starts it as the user nobody, and
// talks to its socket as root.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace tessaro::test {

class SwaySession {
public:
    SwaySession();
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    bool isRunning() const { return m_running; }
    // Ends the compositor now, as a session that goes away would.
    void stop();
    // sway is not installed: tests skip instead of failing.
    bool missing() const { return m_missing; }
    QString errorString() const { return m_error; }
    // The socket name ("wayland-N") and the runtime folder that holds it.
    QString socketName() const { return m_socket; }
    QString runtimeDir() const { return m_dir.path(); }
    QString socketPath() const { return m_dir.path() + QLatin1Char('/') + m_socket; }

private:
    bool start();

    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    QString m_socket;
    bool m_running = false;
    bool m_missing = false;
    QString m_error;
    QByteArray m_oldWayland, m_oldDisplay;
    bool m_hadWayland = false, m_hadDisplay = false;
};

} // namespace tessaro::test
