#pragma once
// The program behind a selection owner, by its window class (WM_CLASS).
// Toolkits own selections with hidden helper windows that often carry no
// class of their own, so the answer is looked for in this order: the owner
// window, its ancestors, its client leader (WM_CLIENT_LEADER), and a managed
// top-level window of the same process (_NET_WM_PID in _NET_CLIENT_LIST).
// Only the X server is asked, never the owner: a hostile owner cannot stall it.

#include <QStringList>

#include <xcb/xcb.h>

namespace tessaro::platform::x11 {

// Instance and class name, the empty ones left out; empty when none is found.
QStringList ownerWindowClass(xcb_connection_t* c, xcb_window_t root, xcb_window_t owner);

} // namespace tessaro::platform::x11
