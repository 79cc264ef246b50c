// Feeds arbitrary bytes to the picture readers of the clip store: any format
// through decodePicture with a pixel limit, and JPEG thumbnails. No crash, no
// undefined behaviour, no picture over the limit, and a bitmap that decodes is
// written as BMP and reads back at the same size.
#include "clips/imageio.h"

#include "fuzzapp.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Small enough that a header claiming a huge picture is refused quickly.
constexpr qint64 kMaxPixels = qint64(2048) * 2048;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureFuzzApp();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QImage picture = tessaro::decodePicture(bytes, kMaxPixels);
    if (!picture.isNull()) {
        if (qint64(picture.width()) * picture.height() > kMaxPixels)
            std::abort();
        const QImage back = tessaro::decodePicture(tessaro::encodeBmp(picture), kMaxPixels);
        if (back.size() != picture.size())
            std::abort();
    }
    (void)tessaro::decodeJpeg(bytes);
    return 0;
}
