// AutoCAD slides: a screen's worth of vectors and filled polygons in device
// pixels, origin at the bottom left, in the colours of the drawing program's
// colour index.

#include "viewer/formats/builtindecoders.h"
#include "viewer/formats/bytereader.h"

#include <QColor>
#include <QPainter>
#include <QPolygon>

#include <cstring>

namespace tessaro {

namespace {

constexpr char kSlideId[] = "AutoCAD Slide\r\n\x1a";
constexpr int kIdLength = 17; // with its closing NUL
// A fill outline longer than this is drawn with the points it has so far.
constexpr int kMaxFillPoints = 1000;

struct SlideHeader {
    int highX = 0, highY = 0;
    bool bigEndian = false;
    int dataStart = 0;
};

SlideHeader readHeader(const QByteArray& bytes, const QString& fileName) {
    if (bytes.size() < 31 || std::memcmp(bytes.constData(), kSlideId, kIdLength) != 0)
        FailPicture(fileName, QStringLiteral("it is no slide"));
    TByteReader in(bytes, fileName);
    in.Skip(kIdLength + 1); // the type byte is not checked: writers disagree on it
    const int level = in.U8();
    SlideHeader h;
    if (level == 1) {
        // The old header: written in the byte order of the writer's machine,
        // which in practice was little-endian, and 34 bytes long.
        h.highX = in.LE16();
        h.highY = in.LE16();
        h.dataStart = 34;
    } else {
        const uchar* dims = in.Take(4);
        in.Skip(6); // aspect ratio, hardware fill
        const uchar* test = in.Take(2);
        h.bigEndian = test[0] == 0x12 && test[1] == 0x34;
        if (!h.bigEndian && !(test[0] == 0x34 && test[1] == 0x12))
            FailPicture(fileName, QStringLiteral("the slide's byte order mark is damaged"));
        auto word = [&](const uchar* p) {
            return h.bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0];
        };
        h.highX = word(dims);
        h.highY = word(dims + 2);
        h.dataStart = 31;
    }
    if (bytes.size() < h.dataStart)
        FailPicture(fileName, QStringLiteral("the file is truncated"));
    return h;
}

// The colour index: seven named colours, greys, and 24 hues in five shades with
// a full and a half saturation each.
QColor indexColour(int index) {
    static const QRgb named[] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                 0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    if (index >= 0 && index <= 9)
        return QColor::fromRgb(named[index]);
    if (index >= 250) {
        static const int greys[] = {51, 91, 132, 173, 214, 255};
        return QColor(greys[index - 250], greys[index - 250], greys[index - 250]);
    }
    static const int values[] = {255, 189, 129, 104, 79};
    const int hue = (index / 10 - 1) * 15;
    const int shade = index % 10;
    return QColor::fromHsv(hue, shade % 2 ? 127 : 255, values[shade / 2]);
}

} // namespace

QSize SlideSize(const QByteArray& bytes, const QString& fileName) {
    const SlideHeader h = readHeader(bytes, fileName);
    return QSize(h.highX + 1, h.highY + 1);
}

void DrawSlide(const QByteArray& bytes, const QString& fileName, QPainter& painter) {
    const SlideHeader h = readHeader(bytes, fileName);
    TByteReader in(bytes, fileName);
    in.Seek(h.dataStart);
    auto word = [&]() -> int { return qint16(h.bigEndian ? in.BE16() : in.LE16()); };
    auto toDevice = [&](int x, int y) { return QPoint(x, h.highY - y); };
    QPen pen(indexColour(7), 0);
    painter.setPen(pen);
    painter.setBrush(pen.color());
    QPoint last; // in slide coordinates
    QPolygon fill;
    bool filling = false;
    // The end record is optional in practice: the data may simply stop.
    while (in.Left() >= 2) {
        const int first = word();
        const int type = (first >> 8) & 0xFF;
        const int low = qint8(first & 0xFF);
        if (type <= 0x7F) {
            const int fromX = first, fromY = word(), toX = word(), toY = word();
            painter.drawLine(toDevice(fromX, fromY), toDevice(toX, toY));
            last = QPoint(fromX, fromY);
        } else if (type == 0xFB) {
            const int dy0 = in.S8(), dx1 = in.S8(), dy1 = in.S8();
            const QPoint from = last + QPoint(low, dy0);
            const QPoint to = last + QPoint(dx1, dy1);
            painter.drawLine(toDevice(from.x(), from.y()), toDevice(to.x(), to.y()));
            last = from;
        } else if (type == 0xFC) {
            break;
        } else if (type == 0xFD) {
            const int x = word(), y = word();
            if (y < 0) {
                // A negative y opens an outline and closes it again.
                if (filling && !fill.isEmpty())
                    painter.drawPolygon(fill);
                filling = !filling;
                fill.clear();
            } else if (filling && fill.size() < kMaxFillPoints) {
                fill.append(toDevice(x, y));
            }
        } else if (type == 0xFE) {
            const int dy = in.S8();
            const QPoint to = last + QPoint(low, dy);
            painter.drawLine(toDevice(last.x(), last.y()), toDevice(to.x(), to.y()));
            last = to;
        } else if (type == 0xFF) {
            pen.setColor(indexColour(first & 0xFF));
            painter.setPen(pen);
            painter.setBrush(pen.color());
        } else {
            FailPicture(fileName, QStringLiteral("unknown slide record %1").arg(type, 2, 16));
        }
    }
}

QImage DecodeSLDPicture(const QByteArray& bytes, const QString& fileName) {
    const QSize size = SlideSize(bytes, fileName);
    CheckPictureSize(fileName, size.width(), size.height());
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull())
        FailPicture(fileName, QStringLiteral("out of memory"));
    out.fill(Qt::black);
    QPainter painter(&out);
    DrawSlide(bytes, fileName, painter);
    return out;
}

} // namespace tessaro
