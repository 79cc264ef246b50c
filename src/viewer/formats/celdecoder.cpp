// Autodesk Animator cels and pictures: a 32-byte header, a palette of 6-bit VGA
// values and one byte per pixel, rows from the top.

#include "viewer/formats/builtindecoders.h"
#include "viewer/formats/bytereader.h"

namespace tessaro {

QImage DecodeCELPicture(const QByteArray& bytes, const QString& fileName) {
    TByteReader in(bytes, fileName);
    if (bytes.size() < 32 || in.LE16() != 0x9119)
        FailPicture(fileName, QStringLiteral("it is no Animator picture"));
    const qint64 width = in.LE16();
    const qint64 height = in.LE16();
    in.Skip(4); // where the cel sits on the screen
    const int depth = in.U8();
    const int compression = in.U8();
    const qint64 dataSize = in.LE32();
    in.Skip(16);
    if (depth != 8)
        FailPicture(fileName, QStringLiteral("unsupported sample depth %1").arg(depth));
    if (compression != 0)
        FailPicture(fileName, QStringLiteral("unsupported compression %1").arg(compression));
    CheckPictureSize(fileName, width, height);
    if (dataSize < width * height)
        FailPicture(fileName, QStringLiteral("the pixel data is shorter than the picture"));
    QRgb palette[256];
    const uchar* p = in.Take(768);
    for (int i = 0; i < 256; ++i) {
        // 6-bit values; a file written with 8-bit values still shows, brightened.
        auto level = [](int v) { return qMin(255, v * 255 / 63); };
        palette[i] = qRgb(level(p[3 * i]), level(p[3 * i + 1]), level(p[3 * i + 2]));
    }
    const uchar* pixels = in.Take(width * height);
    QImage out(int(width), int(height), QImage::Format_RGB32);
    if (out.isNull())
        FailPicture(fileName, QStringLiteral("out of memory"));
    TDecodeProgress progress(height);
    for (qint64 y = 0; y < height; ++y) {
        progress.Step(y);
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x)
            line[x] = palette[pixels[y * width + x]];
    }
    return out;
}

} // namespace tessaro
