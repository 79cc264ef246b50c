#pragma once
// Small pieces every X11 stand-in needs on its own xcb connection.

#include <xcb/xcb.h>

namespace tessaro::platform::x11 {

// The root window of screen `screen`; XCB_NONE when the display has no such screen.
xcb_window_t rootWindow(xcb_connection_t* c, int screen);

} // namespace tessaro::platform::x11
