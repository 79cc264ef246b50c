#pragma once
// The top-level windows of the desktop as far as pasting needs them: which one
// is in front, which one lies below a given one, and bringing one to the front.

#include <QObject>

namespace tessaro::platform {

// A top-level window of any program; 0 means none.
using WindowId = quint64;

class WindowTracker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowTracker() override = default;

    // The window that has the keyboard focus as the desktop sees it; 0 when none.
    virtual WindowId foregroundWindow() = 0;

    // Walks down the stacking order from just below `from` and answers the first
    // window that is visible (mapped, not minimized) and belongs to another
    // process than this one; 0 when the walk reaches the bottom or `from` is not a
    // top-level window of the desktop.
    virtual WindowId windowBelow(WindowId from) = 0;

    // Whether `window` belongs to this process (one of our own windows).
    virtual bool isOwnWindow(WindowId window) = 0;

    // Asks the desktop to bring `window` to the front and give it the focus.
    // False when the window does not exist. The change may take effect a moment
    // after the call returns.
    virtual bool activate(WindowId window) = 0;

Q_SIGNALS:
    // The window in front or the stacking order changed, as far as the desktop
    // reports it. On the main thread.
    void stackingChanged();
};

} // namespace tessaro::platform
