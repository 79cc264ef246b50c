/*
 * Converts between QImage and the clip store's byte forms. encodeJpeg and decodeJpeg run
 * libjpeg-turbo on packed RGB888 rows through a handle wrapper that frees it on every return.
 * encodeBmp flattens alpha onto white before Qt writes the BMP. decodePicture bounds the pixel
 * count before and after decoding. The thumbnail helpers only compute sizes.
 */
#include "clips/imageio.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <turbojpeg.h>

namespace tessaro {

namespace {
constexpr int kDefaultJpegQuality = 75; // what the reference encoders use by default

// Owns a turbojpeg handle so that each early return after init still destroys it; a null handle
// from a failed init is skipped.
struct TjHandle {
    tjhandle h;
    explicit TjHandle(tjhandle handle) : h(handle) {}
    ~TjHandle() {
        if (h)
            tjDestroy(h);
    }
};
} // namespace

QByteArray encodeJpeg(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    TjHandle tj(tjInitCompress());
    if (!tj.h)
        return {};
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc =
        tjCompress2(tj.h, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()), rgb.height(),
                    TJPF_RGB, &out, &outSize, TJSAMP_420, kDefaultJpegQuality, 0);
    QByteArray result;
    if (rc == 0 && out)
        result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
    // The output buffer belongs to turbojpeg and goes back through tjFree after its bytes are
    // copied into result.
    tjFree(out);
    return result;
}

QImage decodeJpeg(const QByteArray& jpeg) {
    if (jpeg.isEmpty())
        return {};
    TjHandle tj(tjInitDecompress());
    if (!tj.h)
        return {};
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    auto* src = reinterpret_cast<const unsigned char*>(jpeg.constData());
    // Reading the header first yields the size before any pixel memory is allocated.
    if (tjDecompressHeader3(tj.h, src, (unsigned long)jpeg.size(), &w, &h, &subsamp, &colorspace) !=
        0)
        return {};
    // Thumbnails are small; anything huge is not one of ours.
    if (w <= 0 || h <= 0 || qint64(w) * h > qint64(8192) * 8192)
        return {};
    // RGB888 scanlines are padded to 4 bytes, which is why bytesPerLine rather than 3*w is passed
    // as the pitch.
    QImage img(w, h, QImage::Format_RGB888);
    if (img.isNull())
        return {};
    if (tjDecompress2(tj.h, src, (unsigned long)jpeg.size(), img.bits(), w, int(img.bytesPerLine()),
                      h, TJPF_RGB, 0) != 0)
        return {};
    return img;
}

QByteArray encodeBmp(const QImage& image) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // BMP has no alpha that every reader honours; flatten onto white as pasting does.
    QImage flat = image;
    if (image.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < src.height(); ++y) {
            auto* d = reinterpret_cast<QRgb*>(flat.scanLine(y));
            const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            for (int x = 0; x < src.width(); ++x) {
                const int a = qAlpha(s[x]);
                // With premultiplied channels, c + 255 - a is the blend onto white and never
                // exceeds 255. Example: a=128, premultiplied red 64 gives 191.
                d[x] = qRgb(qRed(s[x]) + 255 - a, qGreen(s[x]) + 255 - a, qBlue(s[x]) + 255 - a);
            }
        }
    }
    QImageWriter writer(&buf, "BMP");
    if (!writer.write(flat))
        return {};
    return out;
}

QImage decodePicture(const QByteArray& bytes, qint64 maxPixels) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    reader.setDecideFormatFromContent(true);
    // The size comes from the header alone; when it is invalid, only the check after read()
    // applies.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maxPixels)
        return {};
    QImage img;
    if (!reader.read(&img))
        return {};
    if (qint64(img.width()) * img.height() > maxPixels)
        return {};
    return img;
}

QSize bitmapThumbnailSize(QSize picture) {
    if (picture.width() <= 0 || picture.height() <= 0)
        return {};
    const int h = qMin(picture.height(), 100);
    // 64-bit product avoids overflow. Example: 400x200 gives 200x100; 50x20 stays 50x20.
    const int w = int(qint64(h) * picture.width() / picture.height());
    return QSize(qMax(w, 1), h);
}

QSize metafileThumbnailSize(QSize picture) {
    if (picture.width() <= 0 || picture.height() <= 0)
        return {};
    // Example: 300x600 gives 50x100.
    const int w = int(qint64(100) * picture.width() / picture.height());
    return QSize(qMax(w, 1), 100);
}

} // namespace tessaro
