#pragma once
// Which desktop the program works on: an X11 display (directly or through
// XWayland) or a Wayland compositor of its own. Chosen once at start, before
// the application object exists.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tessaro {

enum class TDesktopSession { X11, Wayland };

struct TSessionChoice {
    TDesktopSession Session = TDesktopSession::X11;
    // The command line without the switches that chose the session.
    QStringList Parameters;
};

// The switches "--platform-wayland" and "--platform-x11" choose (the last one
// given wins). Without them: Wayland when `waylandDisplay` is set and
// `display` is not, X11 otherwise. A test platform in `qpa` (offscreen,
// minimal) keeps X11 unless a switch says otherwise.
TSessionChoice ChooseDesktopSession(const QStringList& parameters, const QByteArray& display,
                                    const QByteArray& waylandDisplay, const QByteArray& qpa);
// The same from this process's environment.
TSessionChoice ChooseDesktopSession(const QStringList& parameters);

inline const QString kPlatformWaylandSwitch = QStringLiteral("--platform-wayland");
inline const QString kPlatformX11Switch = QStringLiteral("--platform-x11");

// Readies Qt for a Wayland session: its windows go to the compositor natively
// unless a test platform (offscreen, minimal) was asked for. False with
// `error` set when there is no compositor to talk to.
bool PrepareWaylandPlatform(QString* error);

} // namespace tessaro
