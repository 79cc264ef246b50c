/*
 * Builds the text, caption, box flags and exit code for each way start-up can end early, and holds
 * the two checks made before the application object exists. PrepareX11Platform picks the platform
 * plugin from the environment, and LocalXDisplayReachable probes the socket of a local X server.
 * ReportStartupFailure shows a failure through the given message box function and returns its exit
 * code, which the program ends with.
 */
#include "shell/startup/startupfailure.h"

#include "settings/config.h"

#include <QLocalSocket>
#include <QRegularExpression>
#include <QtGlobal>

namespace tessaro {

TStartupFailure TStartupFailure::AlreadyStarted() {
    return {QStringLiteral("Tessaro is already started.\rTo activate double click over "
                           "Tessaro icon in system tray"),
            QStringLiteral("Information"), MB_OK | MB_ICONINFORMATION, 0};
}

TStartupFailure TStartupFailure::ConfigurationUnusable() {
    return {EConfigError::Message(), EConfigError::Caption(), MB_OK | MB_ICONWARNING, 1};
}

TStartupFailure TStartupFailure::LanguageFileMissing() {
    return {QStringLiteral("Default language file English.NVLanguage is not found. \rPlease "
                           "reinstall Tessaro."),
            QStringLiteral("Fatal Error"), MB_OK | MB_ICONWARNING, 3};
}

TStartupFailure TStartupFailure::LanguagePathAbsent() {
    return {QStringLiteral("-path:<path_to_file> parameter is absent"), QStringLiteral("Error"),
            MB_OK | MB_ICONERROR, 1};
}

TStartupFailure TStartupFailure::CaptureRuns(const QString& folder) {
    return {QStringLiteral("tessaro-cli capture is capturing the clipboard into %1.\n"
                           "Tessaro does not start beside it: both would write the same "
                           "history. End the capture first (Ctrl+C where it runs).")
                .arg(folder),
            QStringLiteral("Tessaro"), MB_OK | MB_ICONWARNING, 4};
}

TStartupFailure TStartupFailure::NoXDisplay() {
    return {QStringLiteral(
                "Tessaro needs an X11 display, and none was found (DISPLAY is not set).\n"
                "On a Wayland desktop Tessaro works with the compositor itself when "
                "WAYLAND_DISPLAY is set (or with --platform-wayland); global hot keys are not "
                "offered there, and the clipboard needs a compositor with data-control (sway, "
                "KDE).\n"
                "Start Tessaro in an X11 session, or in a Wayland session."),
            QStringLiteral("Fatal Error"), MB_OK | MB_ICONERROR, 1};
}

TStartupFailure TStartupFailure::XDisplayUnreachable(const QString& display) {
    return {QStringLiteral("Tessaro cannot reach the X11 display %1: no X server answers there.\n"
                           "Start Tessaro in a running X11 session, or in a Wayland session "
                           "with XWayland.")
                .arg(display),
            QStringLiteral("Fatal Error"), MB_OK | MB_ICONERROR, 1};
}

bool LocalXDisplayReachable(const QString& display) {
    // Matches ":N" and "unix:N", each with an optional screen part such as ":1.0"; capture 1 is
    // the display number. A host name before the colon does not match.
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d{1,6})(?:\\.\\d+)?$"));
    const QRegularExpressionMatch match = local.match(display);
    if (!match.hasMatch())
        return true;
    // For example, ":1.0" probes the socket whose name ends in "X1".
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + match.captured(1);
    // Servers listen on the file, on the abstract name of the same path, or both.
    for (const auto option : {QLocalSocket::NoOptions, QLocalSocket::AbstractNamespaceOption}) {
        QLocalSocket probe;
        probe.setSocketOptions(option);
        probe.connectToServer(socket);
        // Each try waits up to two seconds, so a display nobody serves costs about four seconds
        // before the answer is false.
        if (probe.waitForConnected(2000)) {
            // The probe only had to connect, so abort drops the connection at once.
            probe.abort();
            return true;
        }
    }
    return false;
}

int ReportStartupFailure(const TStartupFailure& failure, const TMessageBoxFunction& messageBox) {
    // Without a function nothing is shown, but the exit code still comes back; the box's answer is
    // not used.
    if (messageBox)
        messageBox(failure.Text, failure.Caption, failure.Flags);
    return failure.ExitCode;
}

bool PrepareX11Platform() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // The test platforms need no display, so they pass before DISPLAY is looked at.
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // A Wayland choice would leave the program without its X11 services.
    if (platform.isEmpty() || platform.startsWith("wayland"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

} // namespace tessaro
