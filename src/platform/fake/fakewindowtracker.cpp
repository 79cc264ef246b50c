/*
 * Answers window queries from the scripted top-down stack: lookups scan it linearly by id, and
 * activation reorders it, so later queries see the new order.
 */
#include "platform/fake/fakewindowtracker.h"

namespace tessaro::platform {

// When `from` is not in the stack, i ends at size and nothing is found; otherwise only visible
// windows of another process below it count.
WindowId FakeWindowTracker::windowBelow(WindowId from) {
    qsizetype i = 0;
    while (i < m_stack.size() && m_stack[i].id != from)
        ++i;
    for (++i; i < m_stack.size(); ++i)
        if (m_stack[i].visible && m_stack[i].pid != m_ownPid)
            return m_stack[i].id;
    return 0;
}

bool FakeWindowTracker::isOwnWindow(WindowId window) {
    for (const Window& w : std::as_const(m_stack))
        if (w.id == window)
            return w.pid == m_ownPid;
    return false;
}

bool FakeWindowTracker::activate(WindowId window) {
    for (qsizetype i = 0; i < m_stack.size(); ++i) {
        if (m_stack[i].id == window) {
            m_activations.append(window);
            // The request is still recorded and reported as success.
            if (!m_honourActivation)
                return true;
            // As a window manager does, a minimized window is shown again.
            m_stack[i].visible = true;
            m_stack.move(i, 0);
            m_foreground = window;
            return true;
        }
    }
    return false;
}

} // namespace tessaro::platform
