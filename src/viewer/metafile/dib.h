#pragma once
// Device-independent bitmaps as metafile records carry them: a BITMAPINFO
// (core, info or V4/V5 header with its colour table) and the pixel bits in a
// separate span. Sizes are checked against the spans before anything is read.

#include <QByteArray>
#include <QColor>
#include <QImage>

namespace tessaro {

struct TDibColors {
    // Monochrome pattern brushes take the text and background colours for 0 and 1.
    bool useDcColors = false;
    QColor foreground = Qt::black;
    QColor background = Qt::white;
    // AlphaBlend sources carry premultiplied alpha in the fourth byte of 32-bit pixels.
    bool premultipliedAlpha = false;
};

// A null image when the header or bits are damaged, or the picture exceeds
// `maxPixels`. `bits` may be empty for packed DIBs whose bits follow the header.
QImage decodeDib(const uchar* info, qint64 infoSize, const uchar* bits, qint64 bitsSize,
                 const TDibColors& colors = {}, qint64 maxPixels = qint64(4096) * 4096);

} // namespace tessaro
