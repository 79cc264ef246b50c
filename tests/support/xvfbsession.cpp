#include "xvfbsession.h"

#include <QDeadlineTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessaro::test {

namespace {

constexpr int kStartTimeoutMs = 15000;

// Starts `argv` with stdout and stderr on /dev/null, unless the caller wants to
// see them; `keepFd` stays open in the child. The child ends with this process.
pid_t spawn(const std::vector<const char*>& argv, int keepFd = -1) {
    const bool verbose = qEnvironmentVariableIsSet("TESSARO_X11_VERBOSE");
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::setpgid(0, 0); // keeps terminal signals meant for the test away from it
    if (!verbose) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    if (keepFd >= 0)
        ::fcntl(keepFd, F_SETFD, 0);
    std::vector<char*> args;
    for (const char* a : argv)
        args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

bool exited(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

XvfbSession::XvfbSession(WindowManager wm) {
    m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    m_oldDisplay = qgetenv("DISPLAY");
    m_running = startServer() && (wm == WindowManager::None || startWindowManager());
}

XvfbSession::~XvfbSession() {
    stop(m_wm);
    stop(m_server);
    if (m_hadDisplay)
        qputenv("DISPLAY", m_oldDisplay);
    else
        qunsetenv("DISPLAY");
}

bool XvfbSession::startServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe failed");
        return false;
    }
    const QByteArray fd = QByteArray::number(fds[1]);
    m_server = spawn({"Xvfb", "-displayfd", fd.constData(), "-nolisten", "tcp", "-screen", "0",
                      "1280x1024x24", "-noreset"},
                     fds[1]);
    ::close(fds[1]);

    // Xvfb writes the display number once it listens.
    QByteArray number;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!number.endsWith('\n') && !deadline.hasExpired()) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            continue;
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break; // the server died before it was ready
        number.append(buf, n);
    }
    ::close(fds[0]);
    if (!number.endsWith('\n')) {
        m_error = QStringLiteral("Xvfb did not report a display (is it installed?)");
        return false;
    }
    m_display = ':' + number.trimmed();
    qputenv("DISPLAY", m_display);

    while (!deadline.hasExpired()) {
        xcb_connection_t* c = xcb_connect(m_display.constData(), nullptr);
        const bool ok = !xcb_connection_has_error(c);
        xcb_disconnect(c);
        if (ok)
            return true;
        QThread::msleep(20);
    }
    m_error = QStringLiteral("Xvfb on %1 does not accept connections").arg(display());
    return false;
}

bool XvfbSession::startWindowManager() {
    m_wm = spawn({"openbox", "--sm-disable"});
    xcb_connection_t* c = xcb_connect(m_display.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        m_error = QStringLiteral("lost the connection to %1").arg(display());
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t check = a ? a->atom : XCB_NONE;
    std::free(a);

    bool up = false;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!up && !deadline.hasExpired() && !exited(m_wm)) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        up = r && xcb_get_property_value_length(r) == 4;
        std::free(r);
        if (!up)
            QThread::msleep(20);
    }
    xcb_disconnect(c);
    if (!up)
        m_error = QStringLiteral("openbox did not come up on %1").arg(display());
    return up;
}

void XvfbSession::stop(pid_t& pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const QDeadlineTimer deadline(3000);
    while (!exited(pid)) {
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        QThread::msleep(10);
    }
    pid = -1;
}

} // namespace tessaro::test
