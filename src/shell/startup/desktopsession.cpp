/*
 * Decides whether the program runs on X11 or Wayland from its switches and the environment, and
 * readies Qt for Wayland. ChooseDesktopSession removes both platform switches from the parameters,
 * so later parsing never sees them. PrepareWaylandPlatform sets QT_QPA_PLATFORM, which Qt reads
 * when the application object is created, so it must run before that.
 */
#include "shell/startup/desktopsession.h"

#include <QtGlobal>

namespace tessaro {

namespace {

// A prefix test, so a value with platform options after the name still counts as a test platform.
bool isTestPlatform(const QByteArray& qpa) {
    return qpa.startsWith("offscreen") || qpa.startsWith("minimal");
}

} // namespace

TSessionChoice ChooseDesktopSession(const QStringList& parameters, const QByteArray& display,
                                    const QByteArray& waylandDisplay, const QByteArray& qpa) {
    TSessionChoice choice;
    bool chosen = false;
    // Each switch overwrites the previous one, so the last one wins; all other parameters keep
    // their order.
    for (const QString& p : parameters) {
        if (p == kPlatformWaylandSwitch) {
            choice.Session = TDesktopSession::Wayland;
            chosen = true;
        } else if (p == kPlatformX11Switch) {
            choice.Session = TDesktopSession::X11;
            chosen = true;
        } else {
            choice.Parameters << p;
        }
    }
    // For example, WAYLAND_DISPLAY=wayland-0 with DISPLAY unset gives Wayland; adding DISPLAY=:0
    // gives X11.
    if (!chosen && !isTestPlatform(qpa) && !waylandDisplay.isEmpty() && display.isEmpty())
        choice.Session = TDesktopSession::Wayland;
    return choice;
}

TSessionChoice ChooseDesktopSession(const QStringList& parameters) {
    return ChooseDesktopSession(parameters, qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                                qgetenv("QT_QPA_PLATFORM"));
}

bool PrepareWaylandPlatform(QString* error) {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (error)
            *error =
                QStringLiteral("Tessaro was asked to run on Wayland, and no compositor was found "
                               "(WAYLAND_DISPLAY is not set).");
        return false;
    }
    const QByteArray qpa = qgetenv("QT_QPA_PLATFORM");
    // This runs after the compositor check, so a test platform still needs WAYLAND_DISPLAY, and
    // its own QT_QPA_PLATFORM is kept.
    if (!isTestPlatform(qpa))
        qputenv("QT_QPA_PLATFORM", "wayland");
    return true;
}

} // namespace tessaro
