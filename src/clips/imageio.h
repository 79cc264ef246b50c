#pragma once
// Picture files of the clip store: bitmap clip files in the Windows BMP format
// and JPEG thumbnails through libjpeg-turbo.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace tessaro {

// JPEG with the encoder's default quality; empty on failure.
QByteArray encodeJpeg(const QImage& image);
// A null image when the data is not a JPEG we can read.
QImage decodeJpeg(const QByteArray& jpeg);

QByteArray encodeBmp(const QImage& image);
// Decodes any picture format Qt reads, refusing pictures that would need more
// than `maxPixels` pixels (a hostile owner may claim 60,000 x 60,000).
QImage decodePicture(const QByteArray& bytes, qint64 maxPixels = qint64(16384) * 16384);

// Thumbnail size of a bitmap clip: height min(h, 100), width scaled.
QSize bitmapThumbnailSize(QSize picture);
// Thumbnail size of a metafile clip: height always 100, width scaled.
QSize metafileThumbnailSize(QSize picture);
// A picture claiming a width thousands of times its height would make a
// thumbnail of gigabytes; beyond this width it is squeezed instead.
constexpr int kMaxMetafileThumbnailWidth = 4096;

} // namespace tessaro
