// Feeds arbitrary bytes to the decoders written for the formats no library
// reads: Photoshop, Paint Shop Pro, Animator, AutoCAD slides and fax files. No
// crash, no undefined behaviour, no picture over the pixel limit.
#include "viewer/formats/builtindecoders.h"
#include "viewer/formats/qrnformats.h"

#include "fuzzapp.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Small enough that a header claiming a huge picture is refused quickly.
constexpr qint64 kMaxPixels = qint64(2048) * 2048;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureFuzzApp();
    tessaro::SetMaxPicturePixels(kMaxPixels);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (tessaro::TBytesDecoder decode :
         {tessaro::DecodePSDPicture, tessaro::DecodePSPPicture, tessaro::DecodeCELPicture,
          tessaro::DecodeSLDPicture, tessaro::DecodeSFFPicture}) {
        try {
            const QImage picture = decode(bytes, QStringLiteral("fuzz"));
            if (picture.isNull() || qint64(picture.width()) * picture.height() > kMaxPixels)
                std::abort();
        } catch (const tessaro::EQRNFormatError&) {
        }
    }
    return 0;
}
