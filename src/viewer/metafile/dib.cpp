#include "viewer/metafile/dib.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <cstring>

namespace tessaro {

namespace {

quint32 u32(const uchar* p) {
    return qFromLittleEndian<quint32>(p);
}
qint32 i32(const uchar* p) {
    return qFromLittleEndian<qint32>(p);
}
quint16 u16(const uchar* p) {
    return qFromLittleEndian<quint16>(p);
}

enum : quint32 { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiJpeg = 4, BiPng = 5 };

int shiftOf(quint32 mask) {
    if (mask == 0)
        return 0;
    int s = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

int scale(quint32 value, quint32 mask) {
    if (mask == 0)
        return 0;
    const quint32 m = mask >> shiftOf(mask);
    return int((quint64(value) * 255 + m / 2) / m);
}

// Run-length encoded rows, bottom-up; a stray escape ends decoding, leaving the rest blank.
void decodeRle(QImage& img, const uchar* p, qint64 n, bool four, const QVector<QRgb>& pal) {
    const int w = img.width(), h = img.height();
    int x = 0, y = h - 1;
    auto put = [&](int idx) {
        if (x < w && y >= 0 && y < h)
            reinterpret_cast<QRgb*>(img.scanLine(y))[x] = pal.value(idx, qRgb(0, 0, 0));
        ++x;
    };
    qint64 i = 0;
    while (i + 1 < n && y >= 0) {
        const int count = p[i], val = p[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count && x < w; ++k)
                put(four ? ((k & 1) ? (val & 15) : (val >> 4)) : val);
        } else if (val == 0) {
            x = 0;
            --y;
        } else if (val == 1) {
            break;
        } else if (val == 2) {
            if (i + 1 >= n)
                break;
            x += p[i];
            y -= p[i + 1];
            i += 2;
        } else {
            const int bytes = four ? (val + 1) / 2 : val;
            if (i + bytes > n)
                break;
            for (int k = 0; k < val && x < w; ++k)
                put(four ? ((k & 1) ? (p[i + k / 2] & 15) : (p[i + k / 2] >> 4)) : p[i + k]);
            i += (bytes + 1) & ~1;
        }
    }
}

} // namespace

QImage decodeDib(const uchar* info, qint64 infoSize, const uchar* bits, qint64 bitsSize,
                 const TDibColors& colors, qint64 maxPixels) {
    if (!info || infoSize < 12)
        return {};
    const quint32 headerSize = u32(info);
    qint64 width, height;
    int bpp, planes;
    quint32 compression = BiRgb, used = 0;
    int paletteEntrySize = 4;
    if (headerSize == 12) {
        width = u16(info + 4);
        height = qint16(u16(info + 6));
        planes = u16(info + 8);
        bpp = u16(info + 10);
        paletteEntrySize = 3;
    } else {
        if (headerSize < 40 || headerSize > infoSize)
            return {};
        width = i32(info + 4);
        height = i32(info + 8);
        planes = u16(info + 12);
        bpp = u16(info + 14);
        compression = u32(info + 16);
        used = u32(info + 32);
    }
    Q_UNUSED(planes);
    const bool topDown = height < 0;
    height = qAbs(height);
    if (width <= 0 || height <= 0 || width * height > maxPixels)
        return {};

    const uchar* after = info + headerSize;
    qint64 afterSize = infoSize - headerSize;
    quint32 masks[4] = {0, 0, 0, 0};
    if (compression == BiBitfields) {
        // In an info header the masks follow it; V4/V5 headers hold them inside.
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i)
                masks[i] = u32(info + 40 + 4 * i);
            if (headerSize >= 56)
                masks[3] = u32(info + 52);
        } else {
            if (afterSize < 12)
                return {};
            for (int i = 0; i < 3; ++i)
                masks[i] = u32(after + 4 * i);
            after += 12;
            afterSize -= 12;
        }
    }

    QVector<QRgb> palette;
    if (bpp <= 8) {
        qint64 count = used ? qint64(used) : (qint64(1) << bpp);
        count = qMin<qint64>(count, 256);
        if (count * paletteEntrySize > afterSize)
            count = afterSize / paletteEntrySize;
        for (qint64 i = 0; i < count; ++i) {
            const uchar* e = after + i * paletteEntrySize;
            palette.append(qRgb(e[2], e[1], e[0]));
        }
        after += count * paletteEntrySize;
        afterSize -= count * paletteEntrySize;
        if (bpp == 1 && colors.useDcColors)
            palette = {colors.foreground.rgb(), colors.background.rgb()};
    }
    if (!bits) { // packed: the bits follow the colour table
        bits = after;
        bitsSize = afterSize;
    }
    if (bitsSize <= 0)
        return {};

    if (compression == BiJpeg || compression == BiPng) {
        // The embedded picture's own header is checked before anything is decoded.
        QByteArray data =
            QByteArray::fromRawData(reinterpret_cast<const char*>(bits), qsizetype(bitsSize));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels)
            return {};
        return reader.read();
    }

    QImage img(int(width), int(height), QImage::Format_ARGB32);
    if (img.isNull())
        return {};
    if (compression == BiRle8 || compression == BiRle4) {
        img.fill(palette.value(0, qRgb(0, 0, 0)));
        decodeRle(img, bits, bitsSize, compression == BiRle4, palette);
        return img;
    }
    if (compression != BiRgb && compression != BiBitfields)
        return {};
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return {};
    const qint64 stride = ((width * bpp + 31) / 32) * 4;
    // Some writers trim the padding of the last row; accept anything that holds the pixels.
    const qint64 needed = stride * (height - 1) + (width * bpp + 7) / 8;
    if (bitsSize < needed)
        return {};
    if (bpp == 16 && compression == BiRgb) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    const bool alphaMask = masks[3] != 0;
    for (qint64 row = 0; row < height; ++row) {
        const uchar* src = bits + row * stride;
        QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(int(topDown ? row : height - 1 - row)));
        for (qint64 x = 0; x < width; ++x) {
            switch (bpp) {
            case 1:
                dst[x] = palette.value((src[x >> 3] >> (7 - (x & 7))) & 1, qRgb(0, 0, 0));
                break;
            case 4:
                dst[x] =
                    palette.value((x & 1) ? (src[x >> 1] & 15) : (src[x >> 1] >> 4), qRgb(0, 0, 0));
                break;
            case 8:
                dst[x] = palette.value(src[x], qRgb(0, 0, 0));
                break;
            case 16:
            case 32: {
                const quint32 v = bpp == 16 ? u16(src + 2 * x) : u32(src + 4 * x);
                if (compression == BiBitfields || bpp == 16) {
                    const int a = alphaMask ? scale(v & masks[3], masks[3]) : 255;
                    dst[x] = qRgba(scale(v & masks[0], masks[0]), scale(v & masks[1], masks[1]),
                                   scale(v & masks[2], masks[2]), a);
                } else if (colors.premultipliedAlpha && bpp == 32) {
                    const int a = int(v >> 24);
                    dst[x] = qRgba(qMin(int(v >> 16) & 255, a), qMin(int(v >> 8) & 255, a),
                                   qMin(int(v) & 255, a), a);
                } else {
                    dst[x] = qRgb((v >> 16) & 255, (v >> 8) & 255, v & 255);
                }
                break;
            }
            case 24:
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            }
        }
    }
    if (colors.premultipliedAlpha && bpp == 32 && compression == BiRgb)
        img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return img;
}

} // namespace tessaro
