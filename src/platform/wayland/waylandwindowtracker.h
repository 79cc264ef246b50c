#pragma once
// The windows of a Wayland desktop as far as a client may know them. Without
// a window list from the compositor, there are two windows: one of ours when
// our application has the focus, and "the window that has the focus"
// otherwise. Pasting then targets whatever the compositor focuses once our
// window steps aside.

#include "platform/windowtracker.h"

namespace tessaro::platform {

class WaylandFocusTracker final : public WindowTracker {
    Q_OBJECT
public:
    explicit WaylandFocusTracker(QObject* parent = nullptr);

    static constexpr WindowId kFocusedElsewhere = 1;
    static constexpr WindowId kOurWindow = 2;

    WindowId foregroundWindow() override;
    WindowId windowBelow(WindowId from) override;
    bool isOwnWindow(WindowId window) override { return window == kOurWindow; }
    bool activate(WindowId window) override;
};

} // namespace tessaro::platform
