// tessaro: the program with its main window.

#include "platform/x11/x11desktop.h"
#if defined(TESSARO_HAVE_WAYLAND)
#include "platform/wayland/waylanddesktop.h"
#endif
#include "settings/tracemark.h"
#include "shell/startup/commandline.h"
#include "shell/startup/desktopsession.h"
#include "shell/startup/guardedapplication.h"
#include "shell/startup/startupfailure.h"
#include "shell/ui/program.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace tessaro;

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// SIGTERM and SIGHUP are how a session without a session manager ends its
// programs: the state is saved and the window closes without asking, as at
// the end of a session. SIGINT from a terminal does the same. The signals are
// caught from the first moment, so that one arriving while the program starts
// waits in the pipe until the window can close.
void catchCloseSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    std::signal(SIGINT, onSignal);
}

void closeOnSignals(TProgram& program) {
    if (g_signalPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &program);
    QObject::connect(notifier, &QSocketNotifier::activated, &program, [&program] {
        char c = 0;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
        program.Quit(true);
    });
}

} // namespace

int main(int argc, char** argv) {
    QStringList parameters;
    for (int i = 1; i < argc; ++i)
        parameters << QString::fromLocal8Bit(argv[i]);
    if (const QString info = TCommandLine::InformationText(parameters); !info.isEmpty()) {
        std::fputs(info.toLocal8Bit().constData(), stdout);
        return 0;
    }
    catchCloseSignals();
    TraceMark("process-start");
    const TSessionChoice session = ChooseDesktopSession(parameters);
    TProgramOptions options;
    options.MakeDesktop = platform::makeX11Desktop;
    if (session.Session == TDesktopSession::Wayland) {
#if defined(TESSARO_HAVE_WAYLAND)
        QString error;
        if (!PrepareWaylandPlatform(&error)) {
            std::fprintf(stderr, "tessaro: %s\n", qPrintable(error));
            return 1;
        }
        options.MakeDesktop = platform::makeWaylandDesktop;
#else
        std::fprintf(stderr, "tessaro: this build has no Wayland support; start it with "
                             "--platform-x11 (through XWayland)\n");
        return 1;
#endif
    } else {
        // Without X there are no global hot keys, no pasting and no clipboard
        // watching; no window could say so either.
        if (!PrepareX11Platform()) {
            const TStartupFailure failure = TStartupFailure::NoXDisplay();
            std::fprintf(stderr, "tessaro: %s\n", qPrintable(failure.Text));
            return failure.ExitCode;
        }
        const QString display = qEnvironmentVariable("DISPLAY");
        if (qgetenv("QT_QPA_PLATFORM").startsWith("xcb") && !LocalXDisplayReachable(display)) {
            const TStartupFailure failure = TStartupFailure::XDisplayUnreachable(display);
            std::fprintf(stderr, "tessaro: %s\n", qPrintable(failure.Text));
            return failure.ExitCode;
        }
    }
    TGuardedApplication<QApplication> app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessaro"));
    options.Arguments = ChooseDesktopSession(app.arguments().mid(1)).Parameters;
    TProgram program(std::move(options));
    int code = 1;
    try {
        code = program.Start();
        if (code < 0) {
            closeOnSignals(program);
            code = program.Exec();
        }
    } catch (const std::exception& e) {
        // Nothing may escape without the clean-up: the state and the lock.
        LogException(program.Log(), e);
        program.Shutdown();
    } catch (...) {
        LogUnknownException(program.Log());
        program.Shutdown();
    }
    return code;
}
