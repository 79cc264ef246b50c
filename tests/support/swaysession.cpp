/*
 * Starts a headless sway compositor in a private temporary runtime folder and points
 * WAYLAND_DISPLAY at its socket, so test clients connect to it instead of any desktop. The
 * constructor saves WAYLAND_DISPLAY and DISPLAY, then starts sway if it is on the PATH; start
 * forks, execs sway with a small environment and polls the folder until a socket accepts a
 * connection. The destructor stops the compositor and puts both variables back. Failures are
 * recorded in m_error and m_missing, never thrown.
 */
#include "swaysession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessaro::test {

namespace {

// The time sway has to create a socket that accepts connections.
constexpr int kStartTimeoutMs = 15000;

bool exited(pid_t pid) {
    int status = 0;
    // WNOHANG returns at once; true only when the child has ended and has now been reaped.
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// A socket file may exist before sway listens on it; only a successful connect proves the
// compositor is serving.
bool accepts(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    // sun_path needs room for the terminating zero that the zeroed addr supplies, so a path of
    // that length or more is refused rather than cut short.
    if (size_t(p.size()) >= sizeof addr.sun_path) {
        ::close(fd);
        return false;
    }
    std::copy(p.begin(), p.end(), addr.sun_path);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

void restore(const char* name, bool had, const QByteArray& value) {
    // A variable that was not set before is removed again, not left empty.
    if (had)
        qputenv(name, value);
    else
        qunsetenv(name);
}

} // namespace

SwaySession::SwaySession() : m_dir(QDir::tempPath() + QStringLiteral("/tessaro-sway-XXXXXX")) {
    m_hadWayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    m_oldWayland = qgetenv("WAYLAND_DISPLAY");
    m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    m_oldDisplay = qgetenv("DISPLAY");
    // m_missing tells a missing sway apart from a start that failed.
    if (QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty()) {
        m_missing = true;
        m_error = QStringLiteral("sway is not installed");
        return;
    }
    m_running = start();
}

SwaySession::~SwaySession() {
    stop();
    restore("WAYLAND_DISPLAY", m_hadWayland, m_oldWayland);
    restore("DISPLAY", m_hadDisplay, m_oldDisplay);
}

void SwaySession::stop() {
    // SIGTERM first, then a poll every 10 ms for up to three seconds, then SIGKILL and a blocking
    // wait.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        const QDeadlineTimer deadline(3000);
        while (!exited(m_pid)) {
            if (deadline.hasExpired()) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                break;
            }
            QThread::msleep(10);
        }
        // Reset, so a second stop, as in the destructor after an explicit one, does nothing.
        m_pid = -1;
    }
    m_running = false;
}

bool SwaySession::start() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no runtime folder");
        return false;
    }
    const QByteArray dir = QFile::encodeName(m_dir.path());
    const QByteArray config = dir + "/sway.conf";
    {
        QFile f(QString::fromLocal8Bit(config));
        if (!f.open(QIODevice::WriteOnly) || f.write("xwayland disable\n") < 0) {
            m_error = QStringLiteral("cannot write the sway configuration");
            return false;
        }
        // Others may read the file, so sway can read it when it runs as nobody.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    }
    const bool root = ::geteuid() == 0;
    if (root) {
        const passwd* nobody = ::getpwnam("nobody");
        // As root, sway runs as nobody through setpriv, so the runtime folder must belong to
        // nobody for sway to create its socket there.
        if (!nobody || ::chown(dir.constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            m_error = QStringLiteral("cannot hand the runtime folder to nobody");
            return false;
        }
    }
    ::chmod(dir.constData(), 0700);

    // The child gets only these variables: the folder as runtime directory and HOME, the caller's
    // PATH and the wlroots settings for a headless, input-less single output.
    const QByteArray runtimeEnv = "XDG_RUNTIME_DIR=" + dir;
    const QByteArray homeEnv = "HOME=" + dir;
    const QByteArray pathEnv = "PATH=" + qgetenv("PATH");
    // The array ends in nullptr as execvpe requires; the byte arrays it points into stay alive
    // until after the fork.
    std::vector<const char*> env = {runtimeEnv.constData(),   homeEnv.constData(),
                                    pathEnv.constData(),      "WLR_BACKENDS=headless",
                                    "WLR_RENDERER=pixman",    "WLR_LIBINPUT_NO_DEVICES=1",
                                    "WLR_HEADLESS_OUTPUTS=1", nullptr};
    std::vector<const char*> argv;
    if (root)
        argv = {"setpriv",
                "--reuid=nobody",
                "--regid=nogroup",
                "--clear-groups",
                "--pdeathsig=TERM",
                "sway",
                "-c",
                config.constData(),
                nullptr};
    else
        argv = {"sway", "-c", config.constData(), nullptr};
    const bool verbose = qEnvironmentVariableIsSet("TESSARO_WAYLAND_VERBOSE");

    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::setpgid(0, 0);
        // Sway's output is discarded unless TESSARO_WAYLAND_VERBOSE is set.
        if (!verbose) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execvpe(argv[0], const_cast<char**>(argv.data()), const_cast<char**>(env.data()));
        ::_exit(127);
    }
    if (m_pid < 0) {
        m_error = QStringLiteral("fork failed");
        return false;
    }

    const QDeadlineTimer deadline(kStartTimeoutMs);
    // The loop also ends as soon as the child exits, so a crashing sway fails fast.
    while (!deadline.hasExpired() && !exited(m_pid)) {
        const QStringList sockets =
            QDir(m_dir.path()).entryList({QStringLiteral("wayland-*")}, QDir::System);
        for (const QString& name : sockets) {
            // Lock files share the wayland- prefix and are skipped.
            if (name.endsWith(QLatin1String(".lock")) ||
                !accepts(m_dir.path() + QLatin1Char('/') + name))
                continue;
            m_socket = name;
            // A full path: clients find the compositor whatever their own
            // runtime folder is (the programs under test get private ones).
            qputenv("WAYLAND_DISPLAY", QFile::encodeName(socketPath()));
            // With DISPLAY removed, clients cannot fall back to an X server.
            qunsetenv("DISPLAY");
            return true;
        }
        QThread::msleep(20);
    }
    m_error =
        QStringLiteral("sway did not come up (run with TESSARO_WAYLAND_VERBOSE=1 to see why)");
    return false;
}

} // namespace tessaro::test
