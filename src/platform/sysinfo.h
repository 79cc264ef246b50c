#pragma once
// Facts about the machine that the About box shows.

#include <QtGlobal>

namespace tessaro::platform {

// Physical memory available to new programs without swapping, in bytes (the
// kernel's MemAvailable); -1 when the system does not say.
qint64 availableMemory();

} // namespace tessaro::platform
