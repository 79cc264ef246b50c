#pragma once
// The desktop of the X session named by DISPLAY: the CLIPBOARD and PRIMARY
// selections, XTEST keys, EWMH window tracking and passive key grabs, all over
// one xcb connection of ours (x11connection.h) beside Qt's. Made once by each
// program's entry point, on the main thread, after the QGuiApplication.

#include "platform/desktop.h"

#include <memory>

namespace tessaro::platform {

std::unique_ptr<Desktop> makeX11Desktop();

} // namespace tessaro::platform
