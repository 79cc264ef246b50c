#pragma once
// The platform roles for a Wayland session, on a connection of our own to the
// compositor named by WAYLAND_DISPLAY.

#include "platform/desktop.h"

namespace tessaro::platform {

std::unique_ptr<Desktop> makeWaylandDesktop();

} // namespace tessaro::platform
