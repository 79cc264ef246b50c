// Windows Metafile records (16-bit), placeable or bare. A WMF that carries a
// complete EMF in its comment escapes (office suites write both) is played from
// that EMF: it keeps what the 16-bit records lose, such as transparency.

#include "richtext/rtfcodepage.h"
#include "viewer/metafile/dib.h"
#include "viewer/metafile/gdicontext.h"
#include "viewer/metafile/players.h"
#include "viewer/metafile/recordreader.h"

#include <cmath>

namespace tessaro {

namespace {

// Leading four bytes of a placeable WMF; layoutOf looks for them at offset 0.
constexpr quint32 PlaceableKey = 0x9AC6CDD7;
constexpr quint32 WmfcId = 0x43464D57; // "WMFC"
// Size of the placeable header that comes before META_HEADER.
constexpr qint64 PlaceableSize = 22;
// Cap on the total size an embedded EMF may declare, 256 MiB.
constexpr qint64 MaxEmbeddedEmf = qint64(256) << 20;

// Low byte is red, then green, then blue, and the top byte is ignored, so 0x010000FF is pure red.
QColor colorRef(quint32 c) {
    return QColor(int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255));
}

// bottom, right, top, left as 16-bit values from `off`
QRectF rect16(TRecordReader& r, qint64 off) {
    // Corners are read in reverse of storage order. The result is not normalized, so reversed
    // corners stay as written.
    return QRectF(QPointF(r.i16(off + 6), r.i16(off + 4)), QPointF(r.i16(off + 2), r.i16(off)));
}
// WMF stores y before x.
QPointF point16(TRecordReader& r, qint64 off) {
    return QPointF(r.i16(off + 2), r.i16(off));
}

// Each point takes four bytes, x then y. The whole run is checked first, so a negative count or
// one that does not fit gives an empty polygon rather than a partial one.
QPolygonF points16(TRecordReader& r, qint64 off, qint64 count) {
    QPolygonF pts;
    if (count < 0 || !r.has(off, count * 4))
        return pts;
    pts.reserve(int(count));
    for (qint64 i = 0; i < count; ++i)
        pts.append(QPointF(r.i16(off + 4 * i), r.i16(off + 4 * i + 2)));
    return pts;
}

// Where META_HEADER starts, and the placeable bounding box with its units per inch.
struct WmfLayout {
    // -1 when no valid META_HEADER was found, 0 for a bare WMF, and 22 after a placeable header.
    qint64 metaHeader = -1;
    QRect bbox;
    int unitsPerInch = 0;
};

// The placeable box and units per inch are read even if what follows is invalid. metaHeader is set
// only when 18 header bytes exist and the type, size and version match. Reads past a short buffer
// fail, which leaves it at -1.
WmfLayout layoutOf(const QByteArray& bytes) {
    WmfLayout l;
    TRecordReader r(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    qint64 at = 0;
    if (r.u32(0) == PlaceableKey) {
        l.bbox = QRect(QPoint(r.i16(6), r.i16(8)), QPoint(r.i16(10), r.i16(12)));
        l.unitsPerInch = r.u16(14);
        at = PlaceableSize;
    }
    const quint16 type = r.u16(at), headerWords = r.u16(at + 2), version = r.u16(at + 4);
    if (!r.ok() || (type != 1 && type != 2) || headerWords != 9 ||
        (version != 0x0100 && version != 0x0300) || !r.has(at, 18))
        return l;
    l.metaHeader = at;
    return l;
}

// Interprets one record at a time onto a TGdiContext. playWmf also runs it with a throwaway
// context, passing only escape records, to gather an embedded EMF.
class TWmfPlayer {
public:
    explicit TWmfPlayer(TGdiContext& gc) : gc(gc) {}
    void record(quint16 function, TRecordReader& r);
    QByteArray embeddedEmf;
    // Set at the first inconsistent chunk. After that escape() ignores further chunks and the
    // gathered bytes are never played.
    bool embeddedBroken = false;

private:
    // Places a new object in the lowest empty slot, the index that later select and delete records
    // name. With no empty slot it appends. Once maxObjects slots exist, the object is dropped.
    void store(TGdiObject object) {
        for (auto& slot : gc.objects)
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = std::move(object);
                return;
            }
        if (gc.objects.size() < size_t(TGdiContext::maxObjects))
            gc.objects.push_back(std::move(object));
    }
    void escape(TRecordReader& r);
    void text(TRecordReader& r, bool extended);
    void dib(const QRectF& dest, TRecordReader& r, qint64 dibOffset, const QRectF& src);
    // Raster operation of the record being interpreted, used by dib().
    quint32 m_rop = 0x00CC0020;

    TGdiContext& gc;
    // -1 until the first chunk fixes the total that every later chunk must repeat.
    qint64 m_embeddedTotal = -1;
};

// The escape payload starts at 10 and its byte count is at 8. Within the payload, the identifier,
// a value of 1, this chunk's size at 32 and the total at 40 come before the chunk bytes at 44,
// hence the 34-byte minimum.
void TWmfPlayer::escape(TRecordReader& r) {
    if (r.u16(6) != 0x000F || embeddedBroken) // MFCOMMENT
        return;
    const qint64 n = r.u16(8);
    if (!r.has(10, n) || n < 34 || r.u32(10) != WmfcId || r.u32(14) != 1)
        return;
    const qint64 current = r.u32(32), total = r.u32(40);
    if (m_embeddedTotal < 0) {
        // The total is also limited to 65536 times this record's size: a 100-byte record cannot
        // declare more than 6,553,600 bytes.
        if (total <= 0 || total > MaxEmbeddedEmf || total > r.size() * 65536) {
            embeddedBroken = true;
            return;
        }
        m_embeddedTotal = total;
    }
    const uchar* data = r.span(44, current);
    // A chunk must repeat the first total, fit inside the payload's byte count, and not push the
    // gathered bytes past the total.
    if (total != m_embeddedTotal || !data || current > n - 34 ||
        embeddedEmf.size() + current > m_embeddedTotal) {
        embeddedBroken = true;
        return;
    }
    embeddedEmf.append(reinterpret_cast<const char*>(data), current);
}

// In the extended layout, position is at 6, length at 10 and options at 12, then a rectangle at 14
// when either clip or opaque is set, then the string. In the plain layout, length is at 6, the
// string at 8 and the position after it.
void TWmfPlayer::text(TRecordReader& r, bool extended) {
    QPointF ref;
    qint64 len, strOff;
    int options = 0;
    QRectF rect;
    if (extended) {
        ref = point16(r, 6);
        len = r.i16(10);
        options = r.u16(12);
        strOff = 14;
        if (options & 6) {
            rect = QRectF(QPointF(r.i16(14), r.i16(16)), QPointF(r.i16(18), r.i16(20)));
            strOff = 22;
        }
    } else {
        len = r.i16(6);
        strOff = 8;
        // The string is padded to an even length, so length 5 puts the position at 8 + 6 = 14.
        ref = point16(r, strOff + ((len + 1) & ~1));
    }
    if (len < 0)
        return;
    const uchar* p = r.span(strOff, len);
    if (!p)
        return;
    const QString s = decodeCharsetText(reinterpret_cast<const char*>(p), len, gc.st.font.charset);
    QVector<double> dx;
    const qint64 dxOff = strOff + ((len + 1) & ~1);
    // Advances are kept only when each byte decoded to one UTF-16 unit, so entry i matches
    // character i. They follow the padded string.
    if (extended && r.has(dxOff, len * 2) && s.size() == len)
        for (qint64 i = 0; i < len; ++i)
            dx.append(r.i16(dxOff + 2 * i));
    gc.text(ref, s, dx, options, rect);
}

// The DIB runs from off to the end of the record. A source without positive width and height means
// the whole image.
void TWmfPlayer::dib(const QRectF& dest, TRecordReader& r, qint64 off, const QRectF& src) {
    const qint64 size = r.size() - off;
    const uchar* p = r.span(off, size);
    if (!p || size <= 0)
        return;
    const QImage img = decodeDib(p, size, nullptr, 0);
    if (img.isNull())
        return;
    gc.image(dest, img, src.width() > 0 && src.height() > 0 ? src : QRectF(img.rect()), 1.0, m_rop);
}

void TWmfPlayer::record(quint16 function, TRecordReader& r) {
    auto& st = gc.st;
    // The blits below carry their raster operation first; SETDIBTODEV copies.
    m_rop = function == 0x0D33 ? 0x00CC0020 : r.u32(6);
    switch (function) {
    case 0x0201:
        st.bkColor = colorRef(r.u32(6));
        break;
    case 0x0102:
        // Only the value 2 selects an opaque background; any other value is transparent.
        st.opaqueBk = r.u16(6) == 2;
        break;
    case 0x0106:
        st.winding = r.u16(6) == 2;
        break;
    case 0x0104:
        st.rop2 = r.u16(6);
        break;
    case 0x012E:
        st.textAlign = r.u16(6);
        break;
    case 0x0209:
        st.textColor = colorRef(r.u32(6));
        break;
    case 0x020B:
        gc.setWindowOrg(point16(r, 6));
        break;
    case 0x020C:
        // Height is stored before width.
        gc.setWindowExt(QSizeF(r.i16(8), r.i16(6)));
        break;
    case 0x020F:
        gc.setWindowOrg(st.windowOrg + point16(r, 6));
        break;
    case 0x0410: { // SCALEWINDOWEXT
        // Example: extent 1000×500 with x scaled by 1/2 and y by 3/1 becomes 500×1500. A zero
        // denominator leaves the extent unchanged.
        const double yd = r.i16(6), yn = r.i16(8), xd = r.i16(10), xn = r.i16(12);
        if (xd && yd)
            gc.setWindowExt(
                QSizeF(st.windowExt.width() * xn / xd, st.windowExt.height() * yn / yd));
        break;
    }
    case 0x0213:
        gc.lineTo(point16(r, 6));
        break;
    case 0x0214:
        gc.moveTo(point16(r, 6));
        break;
    case 0x0415:
        gc.excludeClipRect(rect16(r, 6));
        break;
    case 0x0416:
        gc.intersectClipRect(rect16(r, 6));
        break;
    case 0x0220:
        gc.offsetClip(point16(r, 6));
        break;
    case 0x0418:
        gc.ellipse(rect16(r, 6));
        break;
    case 0x041B:
        gc.rectangle(rect16(r, 6));
        break;
    case 0x061C:
        // Corner height is at 6, width at 8, and the box from 10.
        gc.roundRect(rect16(r, 10), QSizeF(r.i16(8), r.i16(6)));
        break;
    case 0x0817:
    case 0x081A:
    case 0x0830: {
        const TGdiContext::ArcKind kind = function == 0x0817   ? TGdiContext::ArcOpen
                                          : function == 0x081A ? TGdiContext::ArcPie
                                                               : TGdiContext::ArcChord;
        // The box comes last, and the end point is stored before the start point.
        gc.arc(rect16(r, 14), point16(r, 10), point16(r, 6), kind);
        break;
    }
    case 0x0324:
        gc.polygon(points16(r, 8, r.i16(6)));
        break;
    case 0x0325:
        gc.polyline(points16(r, 8, r.i16(6)), false);
        break;
    case 0x0538: { // POLYPOLYGON
        // n point counts start at 8, then all the points follow. Polygons before the first one
        // that does not fit are still drawn.
        const qint64 n = r.u16(6);
        if (!r.has(8, n * 2))
            break;
        QVector<QPolygonF> polys;
        qint64 at = 8 + n * 2;
        for (qint64 i = 0; i < n; ++i) {
            const qint64 count = r.u16(8 + 2 * i);
            QPolygonF pts = points16(r, at, count);
            if (pts.size() != count)
                break;
            polys.append(pts);
            at += count * 4;
        }
        gc.polyPolygon(polys);
        break;
    }
    case 0x041F:
        // The colour comes first, then the point.
        gc.setPixel(point16(r, 10), colorRef(r.u32(6)));
        break;
    case 0x001E:
        gc.save();
        break;
    case 0x0127:
        gc.restore(r.i16(6));
        break;
    case 0x012D:
        gc.selectObject(r.u16(6));
        break;
    case 0x01F0:
        gc.deleteObject(r.u16(6));
        break;
    case 0x02FA: {
        TGdiPen pen;
        pen.style = r.u16(6);
        // The width is the x of a point whose y, at 10, is not read. The colour follows at 12.
        pen.width = r.i16(8);
        pen.color = colorRef(r.u32(12));
        store(pen);
        break;
    }
    case 0x02FC: {
        TGdiBrush brush;
        const quint16 style = r.u16(6);
        // Style 1 is null and 2 is hatched; every other value becomes solid with the record's
        // colour.
        brush.style = style == 1   ? TGdiBrush::Null
                      : style == 2 ? TGdiBrush::Hatched
                                   : TGdiBrush::Solid;
        brush.color = colorRef(r.u32(8));
        brush.hatch = r.u16(12);
        store(brush);
        break;
    }
    case 0x02FB: {
        TGdiFont font;
        font.height = r.i16(6);
        font.width = r.i16(8);
        font.escapement = r.i16(10);
        font.weight = r.i16(14);
        font.italic = r.u8(16);
        font.underline = r.u8(17);
        font.strikeOut = r.u8(18);
        font.charset = r.u8(19);
        QByteArray face;
        // The face name takes at most 32 bytes. It ends at the first zero byte or the record's end
        // and is decoded in the font's own charset.
        for (qint64 i = 24; i < 56 && r.has(i, 1) && r.u8(i); ++i)
            face.append(char(r.u8(i)));
        font.face = decodeCharsetText(face.constData(), face.size(), font.charset);
        store(font);
        break;
    }
    case 0x0142: { // DIBCREATEPATTERNBRUSH
        TGdiBrush brush;
        brush.style = TGdiBrush::Pattern;
        brush.color = Qt::gray;
        const qint64 size = r.size() - 10;
        if (const uchar* p = r.span(10, size); p && size > 0) {
            TDibColors colors;
            // Offset 24 is 14 bytes into the DIB that starts at 10, which is its info header's bit
            // count.
            colors.useDcColors = brush.mono = r.u16(24) == 1; // one bit per pixel
            brush.pattern = decodeDib(p, size, nullptr, 0, colors);
        }
        store(brush);
        break;
    }
    case 0x01F9: { // CREATEPATTERNBRUSH with a device-dependent bitmap: a grey stand-in
        TGdiBrush brush;
        brush.color = Qt::gray;
        store(brush);
        break;
    }
    case 0x00F7:
    case 0x06FF:
        // They still take a slot, so later objects get the indices that records give them.
        store(TGdiOther{});
        break; // palette, region
    case 0x0521:
        text(r, false);
        break;
    case 0x0A32:
        text(r, true);
        break;
    case 0x061D:
        // The rectangle is stored as height, width, y, x from 10, with the raster operation at 6.
        gc.patBlt(QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10)), r.u32(6));
        break;
    case 0x0940: // DIBBITBLT
        // A 24-byte record carries no bitmap and acts as a pattern fill. Otherwise the source
        // reuses the destination's width and height, so nothing is stretched.
        if (r.size() == 24)
            gc.patBlt(QRectF(r.i16(22), r.i16(20), r.i16(18), r.i16(16)), r.u32(6));
        else
            dib(QRectF(r.i16(20), r.i16(18), r.i16(16), r.i16(14)), r, 22,
                QRectF(r.i16(12), r.i16(10), r.i16(16), r.i16(14)));
        break;
    case 0x0B41: // DIBSTRETCHBLT
        // Likewise a 28-byte record has no bitmap. When it has one, source and destination have
        // separate sizes.
        if (r.size() == 28)
            gc.patBlt(QRectF(r.i16(26), r.i16(24), r.i16(22), r.i16(20)), r.u32(6));
        else
            dib(QRectF(r.i16(24), r.i16(22), r.i16(20), r.i16(18)), r, 26,
                QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10)));
        break;
    case 0x0F43: // STRETCHDIB
        // The bitmap starts at 28, after the raster operation, one more word at 10 and the two
        // rectangles.
        dib(QRectF(r.i16(26), r.i16(24), r.i16(22), r.i16(20)), r, 28,
            QRectF(r.i16(18), r.i16(16), r.i16(14), r.i16(12)));
        break;
    case 0x0D33: // SETDIBTODEV
        // The bitmap starts at 24, and the source takes the destination's size.
        dib(QRectF(r.i16(22), r.i16(20), r.i16(18), r.i16(16)), r, 24,
            QRectF(r.i16(14), r.i16(12), r.i16(18), r.i16(16)));
        break;
    case 0x0626:
        escape(r);
        break;
    default:
        break;
    }
}

// Walks the records; `player` sees each. False with `error` at a damaged record.
bool walk(const QByteArray& bytes, qint64 from, TWmfPlayer& player, QString* error) {
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    qint64 offset = from;
    for (qint64 count = 0; offset + 6 <= bytes.size(); ++count) {
        if (count >= TGdiContext::maxRecords) {
            if (error)
                *error = QStringLiteral("more than %1 records").arg(TGdiContext::maxRecords);
            return false;
        }
        // Record sizes are counted in 16-bit words.
        const qint64 size = qint64(qFromLittleEndian<quint32>(data + offset)) * 2;
        const quint16 function = qFromLittleEndian<quint16>(data + offset + 4);
        // A zero function ends playing as a success, whatever bytes follow.
        if (function == 0) // META_EOF
            return true;
        // A size under the 6-byte record header, or one that reaches past the buffer, stops
        // playing with an error. Records before it stay drawn.
        if (size < 6 || size > bytes.size() - offset) {
            if (error)
                *error = QStringLiteral("record %1 at offset %2 runs past the end")
                             .arg(function, 4, 16, QLatin1Char('0'))
                             .arg(offset);
            return false;
        }
        TRecordReader r(data + offset, size);
        player.record(function, r);
        offset += size;
    }
    // Fewer than six trailing bytes also end the walk as a success.
    return true;
}

} // namespace

// A charset without a known code page decodes as 1252.
QString decodeCharsetText(const char* bytes, qint64 size, int charset) {
    int page = RtfCodePage::forCharset(charset);
    if (page <= 0)
        page = 1252;
    QString out;
    RtfCodePage::get(page)->decodeInto(bytes, size, out);
    return out;
}

TMetafileHeader readWmfHeader(const QByteArray& bytes) {
    TMetafileHeader h;
    const WmfLayout l = layoutOf(bytes);
    if (l.metaHeader < 0)
        return h;
    if (l.metaHeader > 0) {
        const QRect box = l.bbox.normalized();
        // Zero units per inch is read as 1440. Example: a box 0..1440 at 1440 units per inch gives
        // a frame 2540 wide, 25.4 mm, and a natural width of 96 pixels.
        const int inch = l.unitsPerInch ? l.unitsPerInch : 1440;
        h.bounds = l.bbox;
        h.frameHmm = QRectF(box.left() * 2540.0 / inch, box.top() * 2540.0 / inch,
                            (box.right() - box.left()) * 2540.0 / inch,
                            (box.bottom() - box.top()) * 2540.0 / inch);
    } else {
        // A bare WMF says nothing of its size; its window, at 96 units per inch, stands in.
        QSizeF ext;
        QPointF org;
        const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
        qint64 offset = 18;
        // The last window extent and origin seen win. The scan stops at the end record, a record
        // under 6 bytes, or 100000 records. Example: extent 800×600 gives a frame of about
        // 21167×15875 and a size of 800×600.
        for (int n = 0; offset + 6 <= bytes.size() && n < 100000; ++n) {
            TRecordReader r(data + offset, bytes.size() - offset);
            const qint64 size = qint64(r.u32(0)) * 2;
            const quint16 f = r.u16(4);
            if (size < 6 || f == 0)
                break;
            if (f == 0x020C)
                ext = QSizeF(r.i16(8), r.i16(6));
            else if (f == 0x020B)
                org = point16(r, 6);
            offset += size;
        }
        if (ext.isEmpty())
            return h;
        h.frameHmm = QRectF(0, 0, ext.width() * 2540 / 96, ext.height() * 2540 / 96);
        h.bounds = QRect(org.toPoint(), ext.toSize());
    }
    const double w = h.frameHmm.width() * 96 / 2540, ht = h.frameHmm.height() * 96 / 2540;
    // Sizes under half a pixel or over ten million leave kind None, so isValid() rejects the file.
    if (w < 0.5 || ht < 0.5 || w > 1e7 || ht > 1e7)
        return h;
    h.size = QSize(std::max(1, int(std::lround(w))), std::max(1, int(std::lround(ht))));
    h.kind = TMetafileKind::Windows;
    return h;
}

bool playWmf(const QByteArray& bytes, QPainter& painter, const QRectF& target, QString* error) {
    const TMetafileHeader h = readWmfHeader(bytes);
    if (!h.isValid()) {
        if (error)
            *error = QStringLiteral("not a Windows metafile");
        return false;
    }
    const WmfLayout l = layoutOf(bytes);
    // Records start after the 18-byte META_HEADER.
    const qint64 first = l.metaHeader + 18;
    TRecordReader head(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());

    // First look for an embedded EMF without drawing anything.
    {
        // The probe draws into a 1×1 scratch image, and only escape records reach the collector,
        // so nothing touches the caller's painter in this pass.
        QImage scratch(1, 1, QImage::Format_ARGB32);
        QPainter none(&scratch);
        TGdiContext probe(none, QTransform(), QSizeF(1, 1));
        TWmfPlayer collector(probe);
        const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
        qint64 offset = first;
        while (offset + 6 <= bytes.size() && !collector.embeddedBroken) {
            const qint64 size = qint64(qFromLittleEndian<quint32>(data + offset)) * 2;
            const quint16 f = qFromLittleEndian<quint16>(data + offset + 4);
            if (f == 0 || size < 6 || size > bytes.size() - offset)
                break;
            if (f == 0x0626) {
                TRecordReader rec(data + offset, size);
                collector.record(f, rec);
            }
            offset += size;
        }
        // The embedded EMF is played only if it arrived whole and consistent with a valid header.
        // If playing it fails, the 16-bit records are played afterwards.
        if (!collector.embeddedBroken && !collector.embeddedEmf.isEmpty() &&
            readEmfHeader(collector.embeddedEmf).isValid()) {
            QString emfError;
            if (playEmf(collector.embeddedEmf, painter, target, &emfError))
                return true;
        }
    }

    QRectF window = QRectF(h.bounds).normalized();
    // A bare file's bounds keep the raw window origin and extent, so a negative extent keeps its
    // flip. A placeable box is normalized unless that leaves it empty.
    if (l.metaHeader == 0 || window.isEmpty())
        window = QRectF(h.bounds.topLeft(), QSizeF(h.bounds.size()));
    // The painter's current transform serves as device to target, at 96 pixels per inch.
    TGdiContext gc(painter, painter.transform(), QSizeF(96 / 25.4, 96 / 25.4));
    // Anisotropic mapping stretches the window onto the target separately on each axis.
    gc.setMapMode(TGdiContext::MmAnisotropic);
    gc.setViewportOrg(target.topLeft());
    gc.setViewportExt(target.size());
    gc.setWindowOrg(window.topLeft());
    gc.setWindowExt(window.size());
    // The table takes the object count at offset 10 of META_HEADER, capped at maxObjects. All
    // slots start empty, so store() fills them from index 0.
    gc.objects.resize(std::min<size_t>(head.u16(l.metaHeader + 10), TGdiContext::maxObjects));
    TWmfPlayer player(gc);
    return walk(bytes, first, player, error);
}

} // namespace tessaro
