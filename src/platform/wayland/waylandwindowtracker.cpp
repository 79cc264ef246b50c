#include "platform/wayland/waylandwindowtracker.h"

#include <QGuiApplication>
#include <QWindow>

namespace tessaro::platform {

WaylandFocusTracker::WaylandFocusTracker(QObject* parent) : WindowTracker(parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::focusWindowChanged, this, &WindowTracker::stackingChanged);
}

WindowId WaylandFocusTracker::foregroundWindow() {
    return QGuiApplication::focusWindow() ? kOurWindow : kFocusedElsewhere;
}

WindowId WaylandFocusTracker::windowBelow(WindowId from) {
    // The compositor hands the focus on when ours goes; which window gets it is
    // not ours to know.
    // Our window as Qt names it (its native id) counts as ours too.
    return from != 0 && from != kFocusedElsewhere ? kFocusedElsewhere : 0;
}

bool WaylandFocusTracker::activate(WindowId window) {
    // Clients cannot raise other programs' windows; the one that gets the
    // focus after ours is the target.
    return window == kFocusedElsewhere || window == kOurWindow;
}

} // namespace tessaro::platform
