#pragma once
// A private X server for one test program: Xvfb on a display number it picks
// itself (so test programs never collide), optionally with a window manager.
// DISPLAY points at it for the life of the session; the destructor ends the
// server and the window manager and puts DISPLAY back.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace tessaro::test {

class XvfbSession {
public:
    enum class WindowManager { None, Openbox };

    explicit XvfbSession(WindowManager wm = WindowManager::None);
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    // The server accepts connections (and the window manager runs, when asked for).
    bool isRunning() const { return m_running; }
    // ":N"
    QString display() const { return QString::fromLatin1(m_display); }
    QString errorString() const { return m_error; }

private:
    bool startServer();
    bool startWindowManager();
    void stop(pid_t& pid);

    pid_t m_server = -1;
    pid_t m_wm = -1;
    QByteArray m_display;
    QByteArray m_oldDisplay;
    bool m_hadDisplay = false;
    bool m_running = false;
    QString m_error;
};

} // namespace tessaro::test
