#include "shell/startup/startupfailure.h"

#include "settings/config.h"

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

TStartupFailure TStartupFailure::NoXDisplay() {
    return {QStringLiteral(
                "Tessaro needs an X11 display, and none was found (DISPLAY is not set).\n"
                "On a Wayland desktop Tessaro runs through XWayland: global hot keys, pasting "
                "into other programs and watching the clipboard in the background are not "
                "offered to ordinary programs by Wayland compositors.\n"
                "Start Tessaro in an X11 session, or in a Wayland session with XWayland."),
            QStringLiteral("Fatal Error"), MB_OK | MB_ICONERROR, 1};
}

int ReportStartupFailure(const TStartupFailure& failure, const TMessageBoxFunction& messageBox) {
    if (messageBox)
        messageBox(failure.Text, failure.Caption, failure.Flags);
    return failure.ExitCode;
}

bool PrepareX11Platform() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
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
