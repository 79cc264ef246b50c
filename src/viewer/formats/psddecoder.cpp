// Photoshop documents: only the flattened composite that follows the layers is
// decoded; the layers themselves are skipped by their length.

#include "viewer/formats/builtindecoders.h"
#include "viewer/formats/bytereader.h"

#include <cstring>
#include <vector>

namespace tessaro {

namespace {

enum PsdMode { pmBitmap = 0, pmGrey = 1, pmIndexed = 2, pmRGB = 3, pmCMYK = 4, pmDuotone = 8 };

struct PsdHeader {
    bool big = false; // the large-document variant with 64-bit section lengths
    int channels = 0;
    qint64 width = 0, height = 0;
    int depth = 0;
    int mode = 0;
};

// Expands one PackBits row into `out`; a row that runs short leaves the rest zero,
// one that overruns is cut: damage in one row does not stop the picture.
void unpackBits(const uchar* in, qint64 inSize, uchar* out, qint64 outSize) {
    qint64 i = 0, o = 0;
    while (i < inSize && o < outSize) {
        const int n = qint8(in[i++]);
        if (n >= 0) {
            const qint64 count = qMin<qint64>(qMin<qint64>(n + 1, inSize - i), outSize - o);
            std::memcpy(out + o, in + i, size_t(count));
            i += n + 1;
            o += count;
        } else if (n != -128) {
            if (i >= inSize)
                break;
            const qint64 count = qMin<qint64>(1 - n, outSize - o);
            std::memset(out + o, in[i++], size_t(count));
            o += count;
        }
    }
}

// One sample of a row as 0..255, whatever the depth.
inline int sample(const uchar* row, qint64 x, int depth) {
    switch (depth) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7)) & 1) ? 0 : 255; // a set bit is black
    case 8:
        return row[x];
    case 16:
        return row[2 * x]; // big-endian: the high byte
    default: {
        const uchar* p = row + 4 * x;
        const quint32 bits = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
        float f;
        std::memcpy(&f, &bits, 4);
        if (!(f > 0.0f)) // also NaN
            return 0;
        return f >= 1.0f ? 255 : int(f * 255.0f + 0.5f);
    }
    }
}

} // namespace

QImage DecodePSDPicture(const QByteArray& bytes, const QString& fileName) {
    TByteReader in(bytes, fileName);
    if (bytes.size() < 26 || !bytes.startsWith("8BPS"))
        FailPicture(fileName, QStringLiteral("it is no Photoshop document"));
    in.Skip(4);
    PsdHeader h;
    const int version = in.BE16();
    if (version != 1 && version != 2)
        FailPicture(fileName, QStringLiteral("unknown Photoshop version %1").arg(version));
    h.big = version == 2;
    in.Skip(6);
    h.channels = in.BE16();
    h.height = in.BE32();
    h.width = in.BE32();
    h.depth = in.BE16();
    h.mode = in.BE16();
    if (h.channels < 1 || h.channels > 56)
        FailPicture(fileName, QStringLiteral("the number of channels is invalid"));
    if (h.depth != 1 && h.depth != 8 && h.depth != 16 && h.depth != 32)
        FailPicture(fileName, QStringLiteral("unsupported sample depth %1").arg(h.depth));
    if ((h.depth == 1) != (h.mode == pmBitmap))
        FailPicture(fileName, QStringLiteral("the sample depth does not match the colour mode"));
    if (h.mode == pmIndexed && h.depth != 8)
        FailPicture(fileName, QStringLiteral("unsupported sample depth %1").arg(h.depth));
    int colourChannels = 0;
    switch (h.mode) {
    case pmBitmap:
    case pmGrey:
    case pmDuotone: // shown by its grey base
    case pmIndexed:
        colourChannels = 1;
        break;
    case pmRGB:
        colourChannels = 3;
        break;
    case pmCMYK:
        colourChannels = 4;
        break;
    default:
        FailPicture(fileName, QStringLiteral("unsupported colour mode %1").arg(h.mode));
    }
    if (h.channels < colourChannels)
        FailPicture(fileName, QStringLiteral("the number of channels is invalid"));
    CheckPictureSize(fileName, h.width, h.height);

    // Colour mode data: the palette of an indexed picture.
    const quint32 colourDataLength = in.BE32();
    TByteReader colourData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(in.Take(colourDataLength)),
                                colourDataLength),
        fileName);
    QRgb palette[256];
    if (h.mode == pmIndexed) {
        if (colourDataLength < 768)
            FailPicture(fileName, QStringLiteral("the palette is missing"));
        const uchar* p = colourData.Take(768);
        for (int i = 0; i < 256; ++i)
            palette[i] = qRgb(p[i], p[256 + i], p[512 + i]);
    }
    in.Skip(in.BE32()); // image resources

    // Layer and mask information. A negative layer count says that the first
    // channel after the colours is the transparency of the composite; without
    // layers an extra channel can only be that.
    const qint64 layerLength =
        h.big ? qint64(qMin<quint64>(in.BE64(), quint64(1) << 62)) : qint64(in.BE32());
    const qint64 layerEnd = in.Pos() + layerLength;
    in.Need(layerLength);
    bool extraIsAlpha = true;
    if (layerLength >= (h.big ? 10 : 6)) {
        const qint64 infoLength = h.big ? qint64(in.BE64() >> 1) : qint64(in.BE32());
        if (infoLength >= 2)
            extraIsAlpha = qint16(in.BE16()) < 0;
    }
    in.Seek(layerEnd);

    const int compression = in.BE16();
    if (compression > 1)
        FailPicture(
            fileName,
            QStringLiteral("unsupported compression %1 of the composite image").arg(compression));
    const bool alpha = extraIsAlpha && h.channels > colourChannels;
    const int used = colourChannels + (alpha ? 1 : 0);
    const qint64 rowBytes = h.depth == 1 ? (h.width + 7) / 8 : h.width * (h.depth / 8);
    const qint64 rows = qint64(h.channels) * h.height;

    // Raw rows follow one another; packed rows are preceded by a table of their
    // lengths, channel after channel, read alongside the rows.
    const int countSize = h.big ? 4 : 2;
    if (compression == 0)
        in.Need(rowBytes * h.height * used); // channels after the shown ones may be cut off
    else
        in.Need(rows * countSize);
    const qint64 countsStart = in.Pos();
    qint64 packedPos = countsStart + rows * countSize;

    QImage out(int(h.width), int(h.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        FailPicture(fileName, QStringLiteral("out of memory"));
    out.fill(h.mode == pmCMYK ? 0xFFFFFFFF : 0xFF000000);
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    std::vector<uchar> unpacked(static_cast<size_t>(rowBytes));
    TDecodeProgress progress(qint64(used) * h.height);
    for (int c = 0; c < used; ++c) {
        for (qint64 y = 0; y < h.height; ++y) {
            const qint64 r = qint64(c) * h.height + y;
            progress.Step(r);
            const uchar* row;
            if (compression == 0) {
                row = data + countsStart + r * rowBytes;
            } else {
                in.Seek(countsStart + r * countSize);
                const qint64 length = h.big ? qint64(in.BE32()) : qint64(in.BE16());
                in.Seek(packedPos);
                const uchar* packed = in.Take(length);
                packedPos += length;
                std::fill(unpacked.begin(), unpacked.end(), 0);
                unpackBits(packed, length, unpacked.data(), rowBytes);
                row = unpacked.data();
            }
            QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
            for (qint64 x = 0; x < h.width; ++x) {
                const int v = sample(row, x, h.depth);
                QRgb& p = line[x];
                if (c == colourChannels) {
                    p = (p & 0x00FFFFFF) | QRgb(v) << 24;
                } else if (h.mode == pmIndexed) {
                    p = (p & 0xFF000000) | (palette[v] & 0x00FFFFFF);
                } else if (colourChannels == 1) {
                    p = (p & 0xFF000000) | QRgb(v) << 16 | QRgb(v) << 8 | QRgb(v);
                } else if (h.mode == pmRGB) {
                    const int shift = 16 - 8 * c;
                    p = (p & ~(0xFFu << shift)) | QRgb(v) << shift;
                } else if (c < 3) { // CMYK, stored with 255 meaning no ink
                    const int shift = 16 - 8 * c;
                    const int cur = int(p >> shift & 0xFF);
                    p = (p & ~(0xFFu << shift)) | QRgb(cur * v / 255) << shift;
                } else { // black darkens all three
                    const int r2 = qRed(p) * v / 255, g2 = qGreen(p) * v / 255,
                              b2 = qBlue(p) * v / 255;
                    p = (p & 0xFF000000) | QRgb(r2) << 16 | QRgb(g2) << 8 | QRgb(b2);
                }
            }
        }
    }
    return out;
}

} // namespace tessaro
