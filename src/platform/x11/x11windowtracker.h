#pragma once
// WindowTracker over the EWMH properties of the window manager on the display
// named by DISPLAY, through the desktop's shared connection or one of its own. Without a window
// manager the top-level windows are the root's children and the focus is the input focus.
//
// Windows are client windows (the ones programs create, as QWindow::winId()
// gives them), never the window manager's frames.

#include "platform/windowtracker.h"

#include <memory>

namespace tessaro::platform {

namespace x11 {
class Connection;
}

class X11WindowTracker final : public WindowTracker {
    Q_OBJECT
public:
    explicit X11WindowTracker(QObject* parent = nullptr);
    explicit X11WindowTracker(std::shared_ptr<x11::Connection> connection,
                              QObject* parent = nullptr);
    ~X11WindowTracker() override;

    bool isConnected() const;

    WindowId foregroundWindow() override;
    // Windows of this process are those whose _NET_WM_PID is ours; a window
    // without one belongs to another process.
    WindowId windowBelow(WindowId from) override;
    bool isOwnWindow(WindowId window) override;
    // With a window manager: a _NET_ACTIVE_WINDOW request as a pager would send it,
    // which managers honour even against their focus-stealing rules. Without one:
    // raises the window and gives it the input focus.
    bool activate(WindowId window) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessaro::platform
