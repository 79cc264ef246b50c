#pragma once
// WindowTracker over the EWMH properties of the window manager on the display
// named by DISPLAY, through a connection of our own. Without a window manager
// the top-level windows are the root's children and the focus is the input focus.
//
// Windows are client windows (the ones programs create, as QWindow::winId()
// gives them), never the window manager's frames.

#include "platform/windowtracker.h"

#include <memory>

namespace tessaro::platform {

class X11WindowTracker final : public WindowTracker {
    Q_OBJECT
public:
    explicit X11WindowTracker(QObject* parent = nullptr);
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
    // Reads what the server sent: reports a changed stacking or focus, drops
    // the errors of requests on windows that went away.
    void readEvents();
    void scheduleRead();

    struct Private;
    std::unique_ptr<Private> d;
    bool m_readScheduled = false;
};

} // namespace tessaro::platform
