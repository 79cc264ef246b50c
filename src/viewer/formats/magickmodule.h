#pragma once
// The calls into GraphicsMagick, which lives in a module of its own
// (libtessaro-magick.so) loaded on the first picture that needs it. Linked into
// the program, the library and the two dozen codec libraries it pulls in cost
// every start about a tenth of its time, for formats most users never open.
// The module is built with the program; the version guards against a stale copy.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tessaro::magick {

inline constexpr int kApiVersion = 1;

enum class TDecodeResult { Ok, Failed, Abandoned };

struct TApi {
    int Version;
    // Whether the installed library has a reader for `coder`.
    bool (*Available)(const char* coder);
    // The picture's size without decoding it; false with `error` set when the
    // bytes are not a picture of that coder.
    bool (*Ping)(const char* coder, const QByteArray& bytes, qint64* width, qint64* height,
                 QString* error);
    // Decodes into 32-bit ARGB pixels, refusing more than `maxPixels`;
    // `unwanted` is asked between rows (on the decoding thread) and stops the
    // decode when it says yes. It must be the same function on every call.
    TDecodeResult (*Decode)(const char* coder, const QByteArray& bytes, qint64 maxPixels,
                            bool (*unwanted)(), QImage* out, QString* error);
    // The picture as a GIF file's bytes; false when the library refuses it.
    bool (*EncodeGif)(const QImage& image, QByteArray* out);
};

// The module's file name, beside the program's other run-time libraries.
inline constexpr const char* kModuleFileName = "libtessaro-magick.so";

} // namespace tessaro::magick

extern "C" {
// The module's one entry point.
using TessaroMagickApiFn = const tessaro::magick::TApi* (*)();
}
