// Enhanced Metafile records, as the published EMF format describes them.

#include "viewer/metafile/dib.h"
#include "viewer/metafile/gdicontext.h"
#include "viewer/metafile/players.h"
#include "viewer/metafile/recordreader.h"

#include <QtMath>

#include <cmath>

namespace tessaro {

namespace {

constexpr quint32 EmfSignature = 0x464D4520; // " EMF"

enum EmrType : quint32 {
    EmrHeader = 1,
    EmrPolyBezier,
    EmrPolygon,
    EmrPolyline,
    EmrPolyBezierTo,
    EmrPolylineTo,
    EmrPolyPolyline,
    EmrPolyPolygon,
    EmrSetWindowExtEx,
    EmrSetWindowOrgEx,
    EmrSetViewportExtEx,
    EmrSetViewportOrgEx,
    EmrSetBrushOrgEx,
    EmrEof,
    EmrSetPixelV,
    EmrSetMapperFlags,
    EmrSetMapMode,
    EmrSetBkMode,
    EmrSetPolyFillMode,
    EmrSetRop2,
    EmrSetStretchBltMode,
    EmrSetTextAlign,
    EmrSetColorAdjustment,
    EmrSetTextColor,
    EmrSetBkColor,
    EmrOffsetClipRgn,
    EmrMoveToEx,
    EmrSetMetaRgn,
    EmrExcludeClipRect,
    EmrIntersectClipRect,
    EmrScaleViewportExtEx,
    EmrScaleWindowExtEx,
    EmrSaveDc,
    EmrRestoreDc,
    EmrSetWorldTransform,
    EmrModifyWorldTransform,
    EmrSelectObject,
    EmrCreatePen,
    EmrCreateBrushIndirect,
    EmrDeleteObject,
    EmrAngleArc,
    EmrEllipse,
    EmrRectangle,
    EmrRoundRect,
    EmrArc,
    EmrChord,
    EmrPie,
    EmrSelectPalette,
    EmrCreatePalette,
    EmrSetPaletteEntries,
    EmrResizePalette,
    EmrRealizePalette,
    EmrExtFloodFill,
    EmrLineTo,
    EmrArcTo,
    EmrPolyDraw,
    EmrSetArcDirection,
    EmrSetMiterLimit,
    EmrBeginPath,
    EmrEndPath,
    EmrCloseFigure,
    EmrFillPath,
    EmrStrokeAndFillPath,
    EmrStrokePath,
    EmrFlattenPath,
    EmrWidenPath,
    EmrSelectClipPath,
    EmrAbortPath,
    EmrGdiComment = 70,
    EmrFillRgn,
    EmrFrameRgn,
    EmrInvertRgn,
    EmrPaintRgn,
    EmrExtSelectClipRgn,
    EmrBitBlt,
    EmrStretchBlt,
    EmrMaskBlt,
    EmrPlgBlt,
    EmrSetDiBitsToDevice,
    EmrStretchDiBits,
    EmrExtCreateFontIndirectW,
    EmrExtTextOutA,
    EmrExtTextOutW,
    EmrPolyBezier16,
    EmrPolygon16,
    EmrPolyline16,
    EmrPolyBezierTo16,
    EmrPolylineTo16,
    EmrPolyPolyline16,
    EmrPolyPolygon16,
    EmrPolyDraw16,
    EmrCreateMonoBrush,
    EmrCreateDibPatternBrushPt,
    EmrExtCreatePen,
    EmrAlphaBlend = 114,
    EmrGradientFill = 118,
};

QColor colorRef(quint32 c) {
    return QColor(int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255));
}

QRectF rectL(TRecordReader& r, qint64 off) {
    return QRectF(QPointF(r.i32(off), r.i32(off + 4)), QPointF(r.i32(off + 8), r.i32(off + 12)));
}

QPointF pointL(TRecordReader& r, qint64 off) {
    return QPointF(r.i32(off), r.i32(off + 4));
}

// Points of a poly record; empty when the count does not fit the record.
QPolygonF points(TRecordReader& r, qint64 off, qint64 count, bool shorts) {
    QPolygonF pts;
    const qint64 each = shorts ? 4 : 8;
    if (count < 0 || !r.has(off, count * each))
        return pts;
    pts.reserve(int(count));
    for (qint64 i = 0; i < count; ++i) {
        const qint64 o = off + i * each;
        pts.append(shorts ? QPointF(r.i16(o), r.i16(o + 2)) : QPointF(r.i32(o), r.i32(o + 4)));
    }
    return pts;
}

QVector<QPolygonF> polyPoly(TRecordReader& r, bool shorts) {
    const qint64 nPolys = r.u32(24), total = r.u32(28);
    QVector<QPolygonF> polys;
    if (!r.has(32, nPolys * 4))
        return polys;
    const QPolygonF all = points(r, 32 + nPolys * 4, total, shorts);
    if (all.size() != total)
        return polys;
    qint64 at = 0;
    for (qint64 i = 0; i < nPolys; ++i) {
        const qint64 n = r.u32(32 + i * 4);
        if (n > total - at)
            break;
        polys.append(all.mid(int(at), int(n)));
        at += n;
    }
    return polys;
}

QPainterPath regionPath(TRecordReader& r, qint64 off, qint64 size) {
    QPainterPath path;
    if (size < 32 || !r.has(off, size))
        return path;
    const qint64 n = std::min<qint64>(r.u32(off + 8), (size - 32) / 16);
    // Beyond what clipping can combine cheaply, the region's bounds stand in.
    if (n * 5 > TGdiContext::maxClipElements) {
        path.addRect(rectL(r, off + 16).normalized());
        return path;
    }
    for (qint64 i = 0; i < n; ++i)
        path.addRect(rectL(r, off + 32 + i * 16).normalized());
    return path;
}

QImage dibAt(TRecordReader& r, qint64 offBmi, qint64 cbBmi, qint64 offBits, qint64 cbBits,
             const TDibColors& colors = {}) {
    const uchar* bmi = r.span(offBmi, cbBmi);
    const uchar* bits = r.span(offBits, cbBits);
    if (!bmi || !bits || cbBmi == 0 || cbBits == 0)
        return {};
    return decodeDib(bmi, cbBmi, bits, cbBits, colors);
}

QRectF sourceRect(const QImage& img, double x, double y, double w, double h) {
    if (w <= 0 || h <= 0)
        return QRectF(img.rect());
    return QRectF(x, y, w, h);
}

class TEmfPlayer {
public:
    TEmfPlayer(TGdiContext& gc) : gc(gc) {}
    void record(quint32 type, TRecordReader& r);

private:
    void storeObject(quint32 index, TGdiObject object) {
        if (index == 0 || index >= quint32(TGdiContext::maxObjects))
            return;
        if (index >= gc.objects.size())
            gc.objects.resize(index + 1);
        gc.objects[index] = std::move(object);
    }
    void text(TRecordReader& r, bool wide);
    void gradientFill(TRecordReader& r);
    void blit(quint32 type, TRecordReader& r);

    TGdiContext& gc;
};

void TEmfPlayer::text(TRecordReader& r, bool wide) {
    const QPointF ref = pointL(r, 36);
    const qint64 n = r.u32(44);
    const qint64 offString = r.u32(48);
    const int options = int(r.u32(52));
    const QRectF rect = rectL(r, 56);
    const qint64 offDx = r.u32(72);
    if (options & 0x10) // glyph indices of a font we do not have
        return;
    QString s;
    if (wide) {
        const uchar* p = r.span(offString, n * 2);
        if (!p)
            return;
        s.resize(n);
        for (qint64 i = 0; i < n; ++i)
            s[i] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
    } else {
        const uchar* p = r.span(offString, n);
        if (!p)
            return;
        s = decodeCharsetText(reinterpret_cast<const char*>(p), n, gc.st.font.charset);
    }
    QVector<double> dx;
    const int step = (options & 0x2000) ? 2 : 1;
    if (offDx && r.has(offDx, n * 4 * step) && s.size() == n) {
        dx.reserve(int(n));
        for (qint64 i = 0; i < n; ++i)
            dx.append(r.i32(offDx + i * 4 * step));
    }
    gc.text(ref, s, dx, options, rect);
}

void TEmfPlayer::blit(quint32 type, TRecordReader& r) {
    switch (type) {
    case EmrStretchDiBits: {
        const QRectF dest(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
        const QImage img = dibAt(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60));
        if (img.isNull())
            return;
        gc.image(dest, img, sourceRect(img, r.i32(32), r.i32(36), r.i32(40), r.i32(44)), 1.0,
                 r.u32(68));
        break;
    }
    case EmrSetDiBitsToDevice: {
        const QImage img = dibAt(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60));
        if (img.isNull())
            return;
        const double w = r.i32(40), h = r.i32(44);
        gc.image(QRectF(r.i32(24), r.i32(28), w, h), img,
                 sourceRect(img, r.i32(32), r.i32(36), w, h));
        break;
    }
    case EmrBitBlt:
    case EmrStretchBlt:
    case EmrAlphaBlend: {
        const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        const quint32 rop = r.u32(40);
        const qint64 cbBmi = r.u32(88);
        if (cbBmi == 0) {
            if (type != EmrAlphaBlend)
                gc.patBlt(dest, rop);
            return;
        }
        TDibColors colors;
        double opacity = 1.0;
        if (type == EmrAlphaBlend) {
            opacity = ((rop >> 16) & 255) / 255.0;
            colors.premultipliedAlpha = (rop >> 24) & 1;
        }
        const QImage img = dibAt(r, r.u32(84), cbBmi, r.u32(92), r.u32(96), colors);
        if (img.isNull())
            return;
        const double sw = type == EmrBitBlt ? dest.width() : r.i32(100);
        const double sh = type == EmrBitBlt ? dest.height() : r.i32(104);
        gc.image(dest, img, sourceRect(img, r.i32(44), r.i32(48), sw, sh), opacity,
                 type == EmrAlphaBlend ? 0x00CC0020 : rop);
        break;
    }
    default:
        break;
    }
}

void TEmfPlayer::gradientFill(TRecordReader& r) {
    const qint64 nVer = r.u32(24), nTri = r.u32(28);
    const quint32 mode = r.u32(32);
    if (!r.has(36, nVer * 16))
        return;
    auto vertex = [&](quint32 i, QPointF& p, QColor& c) {
        if (i >= nVer)
            return false;
        const qint64 o = 36 + qint64(i) * 16;
        p = QPointF(r.i32(o), r.i32(o + 4));
        c = QColor(r.u16(o + 8) >> 8, r.u16(o + 10) >> 8, r.u16(o + 12) >> 8);
        return true;
    };
    const qint64 at = 36 + nVer * 16, each = mode == 2 ? 12 : 8;
    for (qint64 i = 0; i < nTri && r.has(at + i * each, each); ++i) {
        QPointF p[3];
        QColor c[3];
        bool ok = true;
        for (int k = 0; k < (mode == 2 ? 3 : 2); ++k)
            ok = ok && vertex(r.u32(at + i * each + 4 * k), p[k], c[k]);
        if (!ok)
            continue;
        QPainterPath shape;
        if (mode == 2) { // a triangle in its mean colour
            shape.addPolygon(QPolygonF({p[0], p[1], p[2]}));
            shape.closeSubpath();
            gc.fillLogical(shape, QColor((c[0].red() + c[1].red() + c[2].red()) / 3,
                                         (c[0].green() + c[1].green() + c[2].green()) / 3,
                                         (c[0].blue() + c[1].blue() + c[2].blue()) / 3));
        } else {
            shape.addRect(QRectF(p[0], p[1]).normalized());
            QLinearGradient g(p[0], mode == 0 ? QPointF(p[1].x(), p[0].y())
                                              : QPointF(p[0].x(), p[1].y()));
            g.setColorAt(0, c[0]);
            g.setColorAt(1, c[1]);
            gc.fillLogical(shape, g);
        }
    }
}

void TEmfPlayer::record(quint32 type, TRecordReader& r) {
    auto& st = gc.st;
    switch (type) {
    case EmrPolyBezier:
    case EmrPolyBezier16:
        gc.polyBezier(points(r, 28, r.u32(24), type == EmrPolyBezier16), false);
        break;
    case EmrPolyBezierTo:
    case EmrPolyBezierTo16:
        gc.polyBezier(points(r, 28, r.u32(24), type == EmrPolyBezierTo16), true);
        break;
    case EmrPolygon:
    case EmrPolygon16:
        gc.polygon(points(r, 28, r.u32(24), type == EmrPolygon16));
        break;
    case EmrPolyline:
    case EmrPolyline16: {
        const QPolygonF pts = points(r, 28, r.u32(24), type == EmrPolyline16);
        if (gc.inPath() && !pts.isEmpty()) {
            gc.moveTo(pts.first());
            gc.polyline(pts.mid(1), true);
        } else {
            gc.polyline(pts, false);
        }
        break;
    }
    case EmrPolylineTo:
    case EmrPolylineTo16:
        gc.polyline(points(r, 28, r.u32(24), type == EmrPolylineTo16), true);
        break;
    case EmrPolyPolyline:
    case EmrPolyPolyline16:
        gc.polyPolyline(polyPoly(r, type == EmrPolyPolyline16));
        break;
    case EmrPolyPolygon:
    case EmrPolyPolygon16:
        gc.polyPolygon(polyPoly(r, type == EmrPolyPolygon16));
        break;
    case EmrPolyDraw:
    case EmrPolyDraw16: {
        const qint64 n = r.u32(24);
        const bool shorts = type == EmrPolyDraw16;
        const QPolygonF pts = points(r, 28, n, shorts);
        const uchar* types = r.span(28 + n * (shorts ? 4 : 8), n);
        if (pts.size() != n || !types)
            break;
        for (qint64 i = 0; i < n; ++i) {
            const int t = types[i] & 6;
            if (t == 6) {
                gc.moveTo(pts[i]);
            } else if (t == 4 && i + 2 < n) {
                gc.polyBezier(pts.mid(int(i), 3), true);
                i += 2;
            } else {
                gc.lineTo(pts[i]);
            }
            if (types[i] & 1)
                gc.closeFigure();
        }
        break;
    }
    case EmrSetWindowExtEx:
        gc.setWindowExt(QSizeF(r.i32(8), r.i32(12)));
        break;
    case EmrSetWindowOrgEx:
        gc.setWindowOrg(pointL(r, 8));
        break;
    case EmrSetViewportExtEx:
        gc.setViewportExt(QSizeF(r.i32(8), r.i32(12)));
        break;
    case EmrSetViewportOrgEx:
        gc.setViewportOrg(pointL(r, 8));
        break;
    case EmrScaleViewportExtEx:
    case EmrScaleWindowExtEx: {
        const double xn = r.i32(8), xd = r.i32(12), yn = r.i32(16), yd = r.i32(20);
        if (!xd || !yd)
            break;
        QSizeF& e = type == EmrScaleWindowExtEx ? st.windowExt : st.viewportExt;
        const QSizeF scaled(e.width() * xn / xd, e.height() * yn / yd);
        if (scaled.width() && scaled.height())
            e = scaled;
        break;
    }
    case EmrSetBrushOrgEx:
        st.brushOrigin = pointL(r, 8);
        break;
    case EmrSetPixelV:
        gc.setPixel(pointL(r, 8), colorRef(r.u32(16)));
        break;
    case EmrSetMapMode:
        gc.setMapMode(r.i32(8));
        break;
    case EmrSetBkMode:
        st.opaqueBk = r.u32(8) == 2;
        break;
    case EmrSetPolyFillMode:
        st.winding = r.u32(8) == 2;
        break;
    case EmrSetRop2:
        st.rop2 = r.i32(8);
        break;
    case EmrSetTextAlign:
        st.textAlign = r.i32(8);
        break;
    case EmrSetTextColor:
        st.textColor = colorRef(r.u32(8));
        break;
    case EmrSetBkColor:
        st.bkColor = colorRef(r.u32(8));
        break;
    case EmrOffsetClipRgn:
        gc.offsetClip(pointL(r, 8));
        break;
    case EmrMoveToEx:
        gc.moveTo(pointL(r, 8));
        break;
    case EmrExcludeClipRect:
        gc.excludeClipRect(rectL(r, 8));
        break;
    case EmrIntersectClipRect:
        gc.intersectClipRect(rectL(r, 8));
        break;
    case EmrSaveDc:
        gc.save();
        break;
    case EmrRestoreDc:
        gc.restore(r.i32(8));
        break;
    case EmrSetWorldTransform:
    case EmrModifyWorldTransform: {
        const QTransform x(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
        bool finite = true;
        for (qreal v : {x.m11(), x.m12(), x.m21(), x.m22(), x.dx(), x.dy()})
            finite = finite && std::isfinite(v) && std::abs(v) < 1e12;
        if (!finite)
            break;
        const quint32 mode = type == EmrSetWorldTransform ? 4 : r.u32(32);
        switch (mode) {
        case 1:
            st.world = QTransform();
            break;
        case 2:
            st.world = x * st.world;
            break;
        case 3:
            st.world = st.world * x;
            break;
        case 4:
            st.world = x;
            break;
        default:
            break;
        }
        break;
    }
    case EmrSelectObject: {
        const quint32 index = r.u32(8);
        if (index & 0x80000000u)
            gc.selectStock(index);
        else
            gc.selectObject(index);
        break;
    }
    case EmrCreatePen: {
        TGdiPen pen;
        pen.style = int(r.u32(12));
        pen.width = r.i32(16);
        pen.color = colorRef(r.u32(24));
        storeObject(r.u32(8), pen);
        break;
    }
    case EmrExtCreatePen: {
        TGdiPen pen;
        pen.style = int(r.u32(28));
        pen.width = (pen.style & 0x10000) ? r.u32(32) : 0;
        pen.color = colorRef(r.u32(40));
        if (r.u32(36) == 1) // BS_NULL: the pen draws nothing
            pen.style = (pen.style & ~0xf) | 5;
        const qint64 n = std::min<qint64>(r.u32(48), 16);
        if ((pen.style & 0xf) == 7 && r.has(52, n * 4))
            for (qint64 i = 0; i < n; ++i)
                pen.userDashes.append(r.u32(52 + i * 4));
        storeObject(r.u32(8), pen);
        break;
    }
    case EmrCreateBrushIndirect: {
        TGdiBrush brush;
        const quint32 style = r.u32(12);
        brush.style = style == 1   ? TGdiBrush::Null
                      : style == 2 ? TGdiBrush::Hatched
                                   : TGdiBrush::Solid;
        brush.color = colorRef(r.u32(16));
        brush.hatch = int(r.u32(20));
        storeObject(r.u32(8), brush);
        break;
    }
    case EmrCreateMonoBrush:
    case EmrCreateDibPatternBrushPt: {
        TGdiBrush brush;
        brush.style = TGdiBrush::Pattern;
        brush.color = st.textColor;
        TDibColors colors;
        colors.useDcColors = brush.mono = type == EmrCreateMonoBrush;
        brush.pattern = dibAt(r, r.u32(16), r.u32(20), r.u32(24), r.u32(28), colors);
        storeObject(r.u32(8), brush);
        break;
    }
    case EmrExtCreateFontIndirectW: {
        TGdiFont font;
        font.height = r.i32(12);
        font.width = r.i32(16);
        font.escapement = r.i32(20);
        font.weight = r.i32(28);
        font.italic = r.u8(32);
        font.underline = r.u8(33);
        font.strikeOut = r.u8(34);
        font.charset = r.u8(35);
        for (int i = 0; i < 32 && r.has(40 + 2 * i, 2); ++i) {
            const quint16 c = r.u16(40 + 2 * i);
            if (!c)
                break;
            font.face.append(QChar(c));
        }
        storeObject(r.u32(8), font);
        break;
    }
    case EmrCreatePalette:
        storeObject(r.u32(8), TGdiOther{});
        break;
    case EmrDeleteObject:
        gc.deleteObject(r.u32(8));
        break;
    case EmrAngleArc: {
        const QPointF c = pointL(r, 8);
        const double radius = r.u32(16), start = r.f32(20), sweep = r.f32(24);
        if (!std::isfinite(start) || !std::isfinite(sweep) || radius > 1e9)
            break;
        const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
        const QPointF a(c.x() + radius * std::cos(qDegreesToRadians(start)),
                        c.y() - radius * std::sin(qDegreesToRadians(start)));
        gc.lineTo(a);
        const double end = start + std::clamp(sweep, -360.0, 360.0);
        const QPointF b(c.x() + radius * std::cos(qDegreesToRadians(end)),
                        c.y() - radius * std::sin(qDegreesToRadians(end)));
        const bool cw = st.clockwise;
        st.clockwise = sweep < 0;
        gc.arc(box, a, b, TGdiContext::ArcTo);
        st.clockwise = cw;
        break;
    }
    case EmrEllipse:
        gc.ellipse(rectL(r, 8));
        break;
    case EmrRectangle:
        gc.rectangle(rectL(r, 8));
        break;
    case EmrRoundRect:
        gc.roundRect(rectL(r, 8), QSizeF(r.i32(24), r.i32(28)));
        break;
    case EmrArc:
    case EmrChord:
    case EmrPie:
    case EmrArcTo: {
        const TGdiContext::ArcKind kind = type == EmrArc     ? TGdiContext::ArcOpen
                                          : type == EmrChord ? TGdiContext::ArcChord
                                          : type == EmrPie   ? TGdiContext::ArcPie
                                                             : TGdiContext::ArcTo;
        gc.arc(rectL(r, 8), pointL(r, 24), pointL(r, 32), kind);
        break;
    }
    case EmrLineTo:
        gc.lineTo(pointL(r, 8));
        break;
    case EmrSetArcDirection:
        st.clockwise = r.u32(8) == 2;
        break;
    case EmrBeginPath:
        gc.beginPath();
        break;
    case EmrEndPath:
        gc.endPath();
        break;
    case EmrCloseFigure:
        gc.closeFigure();
        break;
    case EmrFillPath:
        gc.fillPath(false, true);
        break;
    case EmrStrokeAndFillPath:
        gc.fillPath(true, true);
        break;
    case EmrStrokePath:
        gc.fillPath(true, false);
        break;
    case EmrWidenPath:
        gc.widenPath();
        break;
    case EmrSelectClipPath:
        gc.selectClipPath(r.i32(8));
        break;
    case EmrAbortPath:
        gc.abortPath();
        break;
    case EmrFillRgn: {
        const quint32 ih = r.u32(28);
        TGdiBrush brush = st.brush;
        if (ih & 0x80000000u) {
            const TGdiBrush keep = st.brush;
            gc.selectStock(ih);
            brush = st.brush;
            st.brush = keep;
        } else if (ih < gc.objects.size()) {
            if (auto* b = std::get_if<TGdiBrush>(&gc.objects[ih]))
                brush = *b;
        }
        gc.fillDeviceRegion(regionPath(r, 32, r.u32(24)), brush);
        break;
    }
    case EmrPaintRgn:
        gc.fillDeviceRegion(regionPath(r, 28, r.u32(24)), st.brush);
        break;
    case EmrExtSelectClipRgn: {
        const qint64 cb = r.u32(8);
        const int mode = r.i32(12);
        if (cb < 32) {
            if (mode == 5)
                gc.resetClip();
            break;
        }
        gc.combineClip(regionPath(r, 16, cb), mode);
        break;
    }
    case EmrBitBlt:
    case EmrStretchBlt:
    case EmrStretchDiBits:
    case EmrSetDiBitsToDevice:
    case EmrAlphaBlend:
        blit(type, r);
        break;
    case EmrGradientFill:
        gradientFill(r);
        break;
    case EmrExtTextOutA:
        text(r, false);
        break;
    case EmrExtTextOutW:
        text(r, true);
        break;
    default:
        break; // comments, palettes, colour management and the rest draw nothing here
    }
}

} // namespace

TMetafileHeader readEmfHeader(const QByteArray& bytes) {
    TMetafileHeader h;
    TRecordReader r(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    if (r.u32(0) != EmrHeader || r.u32(40) != EmfSignature || !r.ok())
        return h;
    const qint64 headerSize = r.u32(4);
    if (headerSize < 88 || headerSize > bytes.size())
        return h;
    h.bounds = QRect(QPoint(r.i32(8), r.i32(12)), QPoint(r.i32(16), r.i32(20)));
    h.frameHmm = QRectF(QPointF(r.i32(24), r.i32(28)), QPointF(r.i32(32), r.i32(36)));
    const double w = h.frameHmm.width() * 96 / 2540, ht = h.frameHmm.height() * 96 / 2540;
    if (w >= 1 && ht >= 1 && w < 1e7 && ht < 1e7) {
        h.size = QSize(int(std::lround(w)), int(std::lround(ht)));
    } else if (qint64 bw = qint64(r.i32(16)) - r.i32(8) + 1, bh = qint64(r.i32(20)) - r.i32(12) + 1;
               bw > 0 && bh > 0 && bw < 10'000'000 && bh < 10'000'000) {
        // No usable frame: the bounds in reference-device pixels stand in for it.
        const double dpiX = r.i32(80) > 0 ? r.i32(72) * 25.4 / r.i32(80) : 96;
        const double dpiY = r.i32(84) > 0 ? r.i32(76) * 25.4 / r.i32(84) : 96;
        h.size = QSize(std::max(1, int(std::lround(bw * 96 / std::max(dpiX, 1.0)))),
                       std::max(1, int(std::lround(bh * 96 / std::max(dpiY, 1.0)))));
        h.frameHmm = QRectF(0, 0, h.size.width() * 2540.0 / 96, h.size.height() * 2540.0 / 96);
    }
    if (!h.size.isEmpty())
        h.kind = TMetafileKind::Enhanced;
    return h;
}

bool playEmf(const QByteArray& bytes, QPainter& painter, const QRectF& target, QString* error) {
    const TMetafileHeader h = readEmfHeader(bytes);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!h.isValid())
        return fail(QStringLiteral("not an enhanced metafile"));
    TRecordReader head(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    // Reference device pixels per 0.01 mm, preferring the micrometre sizes when present.
    double mmX = head.i32(80), mmY = head.i32(84);
    if (head.u32(4) >= 108 && head.i32(100) > 0 && head.i32(104) > 0) {
        mmX = head.i32(100) / 1000.0;
        mmY = head.i32(104) / 1000.0;
    }
    const double devX = head.i32(72), devY = head.i32(76);
    QSizeF devPerMm(mmX > 0 && devX > 0 ? devX / mmX : 96 / 25.4,
                    mmY > 0 && devY > 0 ? devY / mmY : 96 / 25.4);
    const QRectF frameDev(
        h.frameHmm.left() * devPerMm.width() / 100, h.frameHmm.top() * devPerMm.height() / 100,
        h.frameHmm.width() * devPerMm.width() / 100, h.frameHmm.height() * devPerMm.height() / 100);
    if (frameDev.width() <= 0 || frameDev.height() <= 0)
        return fail(QStringLiteral("empty picture frame"));
    QTransform devToTarget = QTransform::fromTranslate(-frameDev.left(), -frameDev.top()) *
                             QTransform::fromScale(target.width() / frameDev.width(),
                                                   target.height() / frameDev.height()) *
                             QTransform::fromTranslate(target.left(), target.top());
    devToTarget = devToTarget * painter.transform();

    TGdiContext gc(painter, devToTarget, devPerMm);
    gc.objects.resize(std::min<size_t>(head.u16(56) + 1, TGdiContext::maxObjects));
    TEmfPlayer player(gc);
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    qint64 offset = head.u32(4);
    for (qint64 count = 0; offset + 8 <= bytes.size(); ++count) {
        if (count >= TGdiContext::maxRecords)
            return fail(QStringLiteral("more than %1 records").arg(TGdiContext::maxRecords));
        const quint32 type = qFromLittleEndian<quint32>(data + offset);
        const qint64 size = qFromLittleEndian<quint32>(data + offset + 4);
        if (size < 8 || size > bytes.size() - offset)
            return fail(
                QStringLiteral("record %1 at offset %2 runs past the end").arg(type).arg(offset));
        if (type == EmrEof)
            return true;
        TRecordReader r(data + offset, size);
        player.record(type, r);
        offset += size;
    }
    return true; // a missing EOF record is common enough to forgive
}

} // namespace tessaro
