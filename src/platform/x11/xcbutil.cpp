#include "platform/x11/xcbutil.h"

namespace tessaro::platform::x11 {

xcb_window_t rootWindow(xcb_connection_t* c, int screen) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : xcb_window_t(XCB_NONE);
}

} // namespace tessaro::platform::x11
