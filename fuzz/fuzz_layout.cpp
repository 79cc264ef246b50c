// Feeds arbitrary bytes to the dock layout stream reader and the zone tree
// builder: no crash, no undefined behaviour, bounded allocation, and whatever
// is read writes back to bytes that read the same.
#include "docking/docklayout.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto layout = tessaro::ReadDockLayout(stream);
    if (!layout)
        return 0;
    const QByteArray written = tessaro::WriteDockLayout(*layout);
    // Bytes after the end mark are ignored, so the written stream is a prefix.
    if (!stream.startsWith(written))
        std::abort();
    const auto again = tessaro::ReadDockLayout(written);
    if (!again || !(*again == *layout))
        std::abort();
    const auto top = tessaro::BuildDockZoneTree(layout->Zones);
    if (top && tessaro::FlattenDockZoneTree(top.get()) != layout->Zones)
        std::abort();
    return 0;
}
