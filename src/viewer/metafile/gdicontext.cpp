/*
 * Replays GDI-style drawing records onto a QPainter and keeps the graphics state they change:
 * mapping mode, origins and extents, world transform, pen, brush, font, clip, background and
 * current position. Logical coordinates go through pageTransform() into device units, and
 * m_devToTarget then maps device units onto the painter. The clip region and any path being
 * recorded are both kept in device coordinates, so they stay put when the mapping changes later.
 * Between beginPath() and fillPath(), widenPath(), selectClipPath() or abortPath(), shapes are
 * added to m_path instead of being painted. Every call that paints sets its own painter transform
 * first, because applyClip() and the other painting calls each leave a different transform behind.
 */
#include "viewer/metafile/gdicontext.h"

#include <QPainterPathStroker>
#include <QtMath>

#include <cmath>

namespace tessaro {

namespace {

// Pen styles live in the low four bits of the pen style word; makePen() masks with 0xf before
// comparing against these.
enum : int {
    PsSolid = 0,
    PsDash,
    PsDot,
    PsDashDot,
    PsDashDotDot,
    PsNull,
    PsInsideFrame,
    PsUserStyle,
    PsAlternate
};
// The raster operation under which pens and brushes leave the picture alone.
constexpr int R2Nop = 11;
// Flag bits of the pen style word: makePen() reads end caps through 0xf00, joins through 0xf000,
// and treats the geometric bit on its own.
enum : int {
    PsEndcapSquare = 0x100,
    PsEndcapFlat = 0x200,
    PsJoinBevel = 0x1000,
    PsJoinMiter = 0x2000,
    PsGeometric = 0x10000
};
enum : int { RgnAnd = 1, RgnOr, RgnXor, RgnDiff, RgnCopy };

// Stands in for "no clip" in region arithmetic; far outside any sane picture.
QPainterPath everything() {
    QPainterPath p;
    p.addRect(QRectF(-1e8, -1e8, 2e8, 2e8));
    return p;
}

} // namespace

// Without a selected brush or font, shapes fill solid white and text uses a "Sans" face with
// height -12.
TGdiContext::TGdiContext(QPainter& painter, const QTransform& deviceToTarget, QSizeF devicePerMm)
    : m_painter(painter), m_devToTarget(deviceToTarget), m_devPerMm(devicePerMm) {
    st.brush.style = TGdiBrush::Solid;
    st.brush.color = Qt::white;
    st.font.face = QStringLiteral("Sans");
    st.font.height = -12;
}

// Logical units map to device units through the mapping mode. The fixed metric and English modes
// negate y, so y grows upward. For example, MmLoMetric at 4 device units per mm gives sx = 0.4 and
// sy = -0.4. In isotropic mode, viewport 200×-100 over window 100×100 gives sx = 2 and sy = -1;
// both are then cut to magnitude 1 with their signs kept. The world transform is applied to a
// point before the page mapping.
QTransform TGdiContext::pageTransform() const {
    double sx = 1, sy = 1;
    // A zero window extent would divide by zero, so each zero side is read as 1.
    const QSizeF we(st.windowExt.width() ? st.windowExt.width() : 1,
                    st.windowExt.height() ? st.windowExt.height() : 1);
    auto metric = [&](double mmPerUnit) {
        sx = m_devPerMm.width() * mmPerUnit;
        sy = -m_devPerMm.height() * mmPerUnit;
    };
    switch (st.mapMode) {
    case MmLoMetric:
        metric(0.1);
        break;
    case MmHiMetric:
        metric(0.01);
        break;
    case MmLoEnglish:
        metric(0.254);
        break;
    case MmHiEnglish:
        metric(0.0254);
        break;
    case MmTwips:
        metric(25.4 / 1440);
        break;
    case MmIsotropic:
    case MmAnisotropic:
        sx = st.viewportExt.width() / we.width();
        sy = st.viewportExt.height() / we.height();
        if (st.mapMode == MmIsotropic) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = sx < 0 ? -m : m;
            sy = sy < 0 ? -m : m;
        }
        break;
    default:
        break;
    }
    // Puts the window origin on the viewport origin: the translation is viewportOrg - windowOrg *
    // scale.
    QTransform page(sx, 0, 0, sy, st.viewportOrg.x() - st.windowOrg.x() * sx,
                    st.viewportOrg.y() - st.windowOrg.y() * sy);
    return st.world * page;
}

void TGdiContext::setMapMode(int mode) {
    // Out-of-range modes are ignored and the current mode is kept.
    if (mode < MmText || mode > MmAnisotropic)
        return;
    st.mapMode = mode;
}

void TGdiContext::setWindowExt(QSizeF s) {
    // Extents change only in the two scalable modes, and zero sides are rejected. Call
    // setMapMode() before setting extents, or the new extents are dropped.
    if ((st.mapMode == MmIsotropic || st.mapMode == MmAnisotropic) && s.width() && s.height())
        st.windowExt = s;
}

void TGdiContext::setViewportExt(QSizeF s) {
    if ((st.mapMode == MmIsotropic || st.mapMode == MmAnisotropic) && s.width() && s.height())
        st.viewportExt = s;
}

bool TGdiContext::save() {
    // The stack is capped at maxSavedStates; when it is full, nothing is pushed and the call
    // reports failure.
    if (int(saved.size()) >= maxSavedStates)
        return false;
    saved.push_back(st);
    return true;
}

// A negative argument counts back from the top of the stack, and a positive one is a 1-based
// absolute index. With three saved states, -1 restores saved[2] and 1 restores saved[0]. The
// chosen entry and every entry above it are popped. The clip is reapplied because it is part of
// the restored state.
bool TGdiContext::restore(int relative) {
    const qint64 n = qint64(saved.size());
    const qint64 index = relative < 0 ? n + relative : qint64(relative) - 1;
    if (index < 0 || index >= n)
        return false;
    st = saved[size_t(index)];
    saved.resize(size_t(index));
    applyClip();
    return true;
}

void TGdiContext::selectStock(quint32 index) {
    // The high bit is masked off, so an index with or without it selects the same stock object.
    // Unlisted indices leave the state unchanged.
    switch (index & 0x7fffffff) {
    case 0:
        st.brush = {TGdiBrush::Solid, Qt::white, 0, {}};
        break;
    case 1:
        st.brush = {TGdiBrush::Solid, QColor(192, 192, 192), 0, {}};
        break;
    case 2:
        st.brush = {TGdiBrush::Solid, QColor(128, 128, 128), 0, {}};
        break;
    case 3:
        st.brush = {TGdiBrush::Solid, QColor(64, 64, 64), 0, {}};
        break;
    case 4:
        st.brush = {TGdiBrush::Solid, Qt::black, 0, {}};
        break;
    case 5:
        st.brush = {TGdiBrush::Null, Qt::black, 0, {}};
        break;
    case 6:
        st.pen = {PsSolid, 0, Qt::white, {}};
        break;
    case 7:
        st.pen = {PsSolid, 0, Qt::black, {}};
        break;
    case 8:
        st.pen = {PsNull, 0, Qt::black, {}};
        break;
    case 10:
    case 11:
    case 16:
        st.font = TGdiFont{};
        st.font.face = QStringLiteral("Monospace");
        st.font.height = 12;
        break;
    case 12:
    case 13:
    case 14:
        st.font = TGdiFont{};
        st.font.face = QStringLiteral("Sans");
        st.font.height = 12;
        break;
    default:
        break;
    }
}

// Out-of-range indices are ignored. A slot emptied by deleteObject() holds none of the three
// types, so selecting it also changes nothing.
void TGdiContext::selectObject(size_t index) {
    if (index >= objects.size())
        return;
    const TGdiObject& o = objects[index];
    if (auto* p = std::get_if<TGdiPen>(&o))
        st.pen = *p;
    else if (auto* b = std::get_if<TGdiBrush>(&o))
        st.brush = *b;
    else if (auto* f = std::get_if<TGdiFont>(&o))
        st.font = *f;
}

void TGdiContext::deleteObject(size_t index) {
    // The slot is blanked rather than erased, so the indices of the other objects stay valid.
    if (index < objects.size())
        objects[index] = std::monostate{};
}

// Clears the overflow flag too, so one oversized path doesn't stop later paths from being
// recorded.
void TGdiContext::beginPath() {
    m_path = QPainterPath();
    m_inPath = true;
    m_pathOverflow = false;
}

void TGdiContext::abortPath() {
    m_path = QPainterPath();
    m_inPath = false;
}

void TGdiContext::closeFigure() {
    if (m_inPath)
        m_path.closeSubpath();
}

// GDI widens a pen on the device: the width in logical units goes through the
// x axis of the mapping only, and the stroke is equally wide in every
// direction. A pen stretched with the painter's transform instead made
// horizontal lines several times too thick under anisotropic mappings, as
// plotting programs write them; so every pen here is a device (cosmetic) pen.
QPen TGdiContext::makePen(const QTransform& t) const {
    // A null pen style and the no-op raster mode both suppress stroking. Callers test for
    // Qt::NoPen to skip drawing.
    const int style = st.pen.style & 0xf;
    if (style == PsNull || st.rop2 == R2Nop)
        return Qt::NoPen;
    QPen pen(st.pen.color);
    const bool geometric = st.pen.style & PsGeometric;
    // The pen width follows the length of the transform's x basis vector. With width 3 and an x
    // scale of 0.5, the device width is 1.5.
    const double xScale = std::hypot(t.m11(), t.m12());
    // Lines are never thinner than one pixel on the device.
    const double deviceWidth = std::max(1.0, st.pen.width * xScale);
    pen.setCosmetic(true);
    pen.setWidthF(deviceWidth);
    const bool thin = deviceWidth <= 1.0;
    switch (st.pen.style & 0xf00) {
    case PsEndcapSquare:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case PsEndcapFlat:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        // A one-pixel line has no ends to round; a round cap would lengthen
        // every dash of a dashed one.
        pen.setCapStyle(thin ? Qt::FlatCap : Qt::RoundCap);
        break;
    }
    switch (st.pen.style & 0xf000) {
    case PsJoinBevel:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case PsJoinMiter:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    // GDI's dash rhythms: in pixels for cosmetic pens, in pen widths for
    // geometric ones. A pen made by CreatePen wider than a pixel draws solid
    // whatever its style asks.
    if (style >= PsDash && style <= PsDashDotDot && (geometric || thin)) {
        static const QVector<qreal> cosmetic[] = {
            {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
        static const QVector<qreal> wide[] = {{3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
        pen.setDashPattern(geometric ? wide[style - PsDash] : cosmetic[style - PsDash]);
    } else if (style == PsAlternate) {
        pen.setDashPattern({1, 1}); // every other pixel
    } else if (style == PsUserStyle) {
        QVector<qreal> pattern;
        // Geometric pens give their dashes in logical units, cosmetic ones in pixels.
        const double unit = geometric ? xScale : 1.0;
        for (qreal d : st.pen.userDashes)
            pattern.append(std::clamp(d * unit / deviceWidth, 0.1, 1000.0));
        if (pattern.size() >= 2 && pattern.size() % 2 == 0)
            pen.setDashPattern(pattern);
    }
    return pen;
}

QBrush TGdiContext::makeBrush(const TGdiBrush& b, const QTransform& t) const {
    QBrush brush;
    switch (b.style) {
    case TGdiBrush::Null:
        return Qt::NoBrush;
    case TGdiBrush::Solid:
        return QBrush(b.color);
    case TGdiBrush::Hatched: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                 Qt::FDiagPattern, Qt::BDiagPattern,
                                                 Qt::CrossPattern, Qt::DiagCrossPattern};
        // Hatch indices outside 0..5 are clamped to the nearest valid pattern rather than read out
        // of bounds.
        brush = QBrush(b.color, hatches[std::clamp(b.hatch, 0, 5)]);
        break;
    }
    case TGdiBrush::Pattern:
        if (b.pattern.isNull())
            return QBrush(b.color);
        if (b.mono) {
            // A monochrome pattern takes its colours from the state: dark pixels (gray below 128)
            // get the text colour and light ones the background colour.
            QImage colored = b.pattern.convertToFormat(QImage::Format_ARGB32);
            const QRgb fg = st.textColor.rgb(), bg = st.bkColor.rgb();
            for (int y = 0; y < colored.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(colored.scanLine(y));
                for (int x = 0; x < colored.width(); ++x)
                    line[x] = qGray(line[x]) < 128 ? fg : bg;
            }
            brush = QBrush(colored);
        } else {
            brush = QBrush(b.pattern);
        }
        break;
    }
    // Patterns repeat in device pixels whatever the mapping.
    if (t.isInvertible()) {
        const QTransform inv = t.inverted();
        brush.setTransform(QTransform(inv.m11(), inv.m12(), inv.m21(), inv.m22(), 0, 0));
    }
    return brush;
}

namespace {

// Office writers clip every shape to a rectangle; a rectangle clip is far
// cheaper for the painter than the same shape as a path.
std::optional<QRectF> asRect(const QPainterPath& p) {
    // addRect() produces five elements (a move and four lines); four corners with no closing line
    // are accepted as well.
    const int n = p.elementCount();
    if (n < 4 || n > 5)
        return std::nullopt;
    const QRectF box = p.boundingRect();
    // Each vertex must sit on a vertical and a horizontal edge of the bounding box, and any curve
    // rules the shape out.
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (e.isCurveTo() || (qAbs(e.x - box.left()) > 1e-6 && qAbs(e.x - box.right()) > 1e-6) ||
            (qAbs(e.y - box.top()) > 1e-6 && qAbs(e.y - box.bottom()) > 1e-6))
            return std::nullopt;
    }
    return box;
}

} // namespace

void TGdiContext::applyClip() {
    // The clip is stored in device coordinates, so it is set under the device-to-target transform.
    // Qt fixes the clip when it is set, so later transform changes don't move it.
    m_painter.setTransform(m_devToTarget);
    if (!st.clip) {
        m_painter.setClipping(false);
    } else if (const auto rect = asRect(*st.clip);
               rect && m_devToTarget.type() <= QTransform::TxScale) {
        m_painter.setClipRect(*rect);
    } else {
        m_painter.setClipPath(*st.clip);
    }
}

// Once a path passes maxPathElements, the overflow flag blocks every further addition until the
// next beginPath(). Logical input is converted to device units here, so the recorded path no
// longer depends on later mapping changes.
void TGdiContext::addToPath(const QPainterPath& logical, bool connect) {
    if (m_pathOverflow)
        return;
    if (m_path.elementCount() + logical.elementCount() > maxPathElements) {
        m_pathOverflow = true;
        return;
    }
    const QPainterPath dev = pageTransform().map(logical);
    if (connect && m_path.elementCount() > 0)
        m_path.connectPath(dev);
    else
        m_path.addPath(dev);
}

void TGdiContext::drawShape(const QPainterPath& logical, bool fill, bool stroke) {
    // Inside a path bracket a shape only adds its outline, even when it would otherwise be filled.
    if (m_inPath) {
        addToPath(logical, false);
        return;
    }
    const QTransform t = fullTransform();
    if (!t.isInvertible())
        return;
    m_painter.setTransform(t);
    QPainterPath p = logical;
    p.setFillRule(st.winding ? Qt::WindingFill : Qt::OddEvenFill);
    // The fill is painted before the stroke so the outline stays on top.
    if (fill && st.brush.style != TGdiBrush::Null && st.rop2 != R2Nop) {
        m_painter.setPen(Qt::NoPen);
        // An opaque background under a hatch is painted first in the background colour; the hatch
        // then goes over it.
        if (st.brush.style == TGdiBrush::Hatched && st.opaqueBk) {
            m_painter.setBrush(st.bkColor);
            m_painter.drawPath(p);
        }
        m_painter.setBrush(makeBrush(st.brush, t));
        m_painter.drawPath(p);
    }
    if (stroke) {
        const QPen pen = makePen(t);
        if (pen.style() != Qt::NoPen) {
            m_painter.setPen(pen);
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawPath(p);
        }
    }
}

void TGdiContext::fillPath(bool stroke, bool fill) {
    // The path is consumed even when it is empty, and recording stops either way.
    m_inPath = false;
    QPainterPath p = m_path;
    m_path = QPainterPath();
    if (p.isEmpty())
        return;
    p.setFillRule(st.winding ? Qt::WindingFill : Qt::OddEvenFill);
    // The recorded path is already in device units, so only the device-to-target mapping is
    // applied to it.
    m_painter.setTransform(m_devToTarget);
    if (fill && st.brush.style != TGdiBrush::Null && st.rop2 != R2Nop) {
        m_painter.setPen(Qt::NoPen);
        if (st.brush.style == TGdiBrush::Hatched && st.opaqueBk) {
            m_painter.setBrush(st.bkColor);
            m_painter.drawPath(p);
        }
        m_painter.setBrush(makeBrush(st.brush, m_devToTarget));
        m_painter.drawPath(p);
    }
    if (stroke) {
        // The pen is scaled as the page maps logical units to device units.
        const QTransform page = pageTransform();
        // The pen width is still given in logical units, so makePen() needs the full
        // page-to-target scale even though the path itself is painted under m_devToTarget.
        const QPen pen = makePen(page * m_devToTarget);
        if (pen.style() != Qt::NoPen) {
            m_painter.setPen(pen);
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawPath(p);
        }
    }
}

void TGdiContext::widenPath() {
    m_inPath = false;
    QPainterPathStroker stroker;
    const QTransform page = pageTransform();
    // The outline width is in device units because m_path is. The result replaces the path with
    // the pen's outline, so a later fillPath() fills the stroke area.
    stroker.setWidth(std::max(1.0, st.pen.width * std::hypot(page.m11(), page.m12())));
    m_path = stroker.createStroke(m_path);
}

void TGdiContext::selectClipPath(int mode) {
    // Ends recording and turns the path into a clip region, combined with the current clip in the
    // given mode.
    m_inPath = false;
    QPainterPath p = m_path;
    m_path = QPainterPath();
    p.setFillRule(st.winding ? Qt::WindingFill : Qt::OddEvenFill);
    combineClip(p, mode);
}

void TGdiContext::combineClip(const QPainterPath& region, int mode) {
    // Region arithmetic grows with the outlines involved; a clip made ragged by
    // thousands of records is left as it is rather than computed for minutes.
    if (region.elementCount() > maxClipElements ||
        (st.clip && st.clip->elementCount() > maxClipElements && mode != RgnCopy))
        return;
    // A missing clip stands for the whole plane. AND with no clip therefore yields the region, and
    // OR with no clip stays unclipped.
    switch (mode) {
    case RgnAnd:
        st.clip = st.clip ? st.clip->intersected(region) : region;
        break;
    case RgnOr:
        if (st.clip)
            st.clip = st.clip->united(region);
        break;
    case RgnXor: {
        // XOR with no clip yields the whole plane minus the region.
        const QPainterPath c = st.clip ? *st.clip : everything();
        st.clip = c.subtracted(region).united(region.subtracted(c));
        break;
    }
    case RgnDiff:
        st.clip = (st.clip ? *st.clip : everything()).subtracted(region);
        break;
    case RgnCopy:
        st.clip = region;
        break;
    default:
        // Unknown modes return before applyClip(), leaving clip and painter untouched.
        return;
    }
    applyClip();
}

void TGdiContext::resetClip() {
    st.clip.reset();
    applyClip();
}

void TGdiContext::intersectClipRect(const QRectF& r) {
    QPainterPath p;
    p.addRect(r.normalized());
    // The rectangle is given in logical units and is mapped into the device coordinates the clip
    // is kept in.
    combineClip(pageTransform().map(p), RgnAnd);
}

void TGdiContext::excludeClipRect(const QRectF& r) {
    QPainterPath p;
    p.addRect(r.normalized());
    combineClip(pageTransform().map(p), RgnDiff);
}

void TGdiContext::offsetClip(QPointF logicalOffset) {
    if (!st.clip)
        return;
    const QTransform page = pageTransform();
    // Subtracting the image of the origin keeps only the linear part of the mapping. Under
    // MmLoMetric at 4 units per mm, an offset of (10, 10) moves the clip by (4, -4).
    const QPointF d = page.map(logicalOffset) - page.map(QPointF(0, 0));
    st.clip = QTransform::fromTranslate(d.x(), d.y()).map(*st.clip);
    applyClip();
}

void TGdiContext::moveTo(QPointF p) {
    st.current = p;
    if (m_inPath && !m_pathOverflow)
        m_path.moveTo(pageTransform().map(p));
}

void TGdiContext::lineTo(QPointF p) {
    if (m_inPath) {
        if (!m_pathOverflow) {
            const QTransform t = pageTransform();
            // A line with no figure open starts at the current position, so the recorded segment
            // begins where drawing left off.
            if (m_path.elementCount() == 0)
                m_path.moveTo(t.map(st.current));
            m_path.lineTo(t.map(p));
        }
    } else {
        QPainterPath path(st.current);
        path.lineTo(p);
        drawShape(path, false, true);
    }
    st.current = p;
}

void TGdiContext::polyline(const QPolygonF& pts, bool fromCurrent) {
    if (pts.isEmpty())
        return;
    if (fromCurrent) {
        // Inside a path, each point goes through lineTo(), which also advances the current
        // position.
        if (m_inPath) {
            for (const QPointF& p : pts)
                lineTo(p);
            return;
        }
        QPainterPath path(st.current);
        for (const QPointF& p : pts)
            path.lineTo(p);
        drawShape(path, false, true);
        st.current = pts.last();
        return;
    }
    // Without fromCurrent, the current position is neither used nor updated.
    QPainterPath path(pts.first());
    for (int i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i]);
    drawShape(path, false, true);
}

void TGdiContext::polygon(const QPolygonF& pts) {
    // A single point can't enclose an area, so fewer than two points draw nothing.
    if (pts.size() < 2)
        return;
    QPainterPath path;
    path.addPolygon(pts);
    path.closeSubpath();
    drawShape(path, true, true);
}

void TGdiContext::polyPolygon(const QVector<QPolygonF>& polys) {
    // All rings go into one path, so the fill rule applies across them and an inner ring can cut a
    // hole in an outer one.
    QPainterPath path;
    for (const QPolygonF& p : polys) {
        if (p.size() < 2)
            continue;
        path.addPolygon(p);
        path.closeSubpath();
    }
    drawShape(path, true, true);
}

void TGdiContext::polyPolyline(const QVector<QPolygonF>& polys) {
    QPainterPath path;
    for (const QPolygonF& p : polys)
        if (!p.isEmpty())
            path.addPolygon(p);
    drawShape(path, false, true);
}

void TGdiContext::polyBezier(const QPolygonF& pts, bool fromCurrent) {
    QPainterPath path;
    int i = 0;
    if (fromCurrent) {
        path.moveTo(st.current);
    } else {
        if (pts.isEmpty())
            return;
        path.moveTo(pts[0]);
        i = 1;
    }
    // Points are taken three at a time: two control points and an end point. Leftover points are
    // ignored. Seven points without fromCurrent give curves over points 1–3 and 4–6.
    for (; i + 2 < pts.size(); i += 3)
        path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    if (m_inPath) {
        // With fromCurrent, the curve continues the open figure instead of starting a new subpath.
        if (fromCurrent && m_path.elementCount() > 0)
            addToPath(path, true);
        else
            addToPath(path, false);
    } else {
        drawShape(path, false, true);
    }
    if (fromCurrent)
        st.current = path.currentPosition();
}

void TGdiContext::rectangle(const QRectF& r) {
    QPainterPath path;
    path.addRect(r.normalized());
    drawShape(path, true, true);
}

void TGdiContext::roundRect(const QRectF& r, QSizeF corner) {
    QPainterPath path;
    path.addRoundedRect(r.normalized(), std::abs(corner.width()) / 2,
                        std::abs(corner.height()) / 2);
    drawShape(path, true, true);
}

void TGdiContext::ellipse(const QRectF& r) {
    QPainterPath path;
    path.addEllipse(r.normalized());
    drawShape(path, true, true);
}

void TGdiContext::arc(const QRectF& boxIn, QPointF start, QPointF end, ArcKind kind) {
    const QRectF box = boxIn.normalized();
    const QPointF c = box.center();
    const double rx = std::max(box.width() / 2, 1e-9), ry = std::max(box.height() / 2, 1e-9);
    // Scaling each offset by its radius converts the point to an angle on the ellipse's parameter
    // circle. y is negated because Qt measures arc angles counterclockwise with y pointing down.
    // For box (0,0,200,100), point (200,50) gives 0° and (100,0) gives 90°.
    auto angleOf = [&](QPointF p) {
        return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx));
    };
    const double a0 = angleOf(start), a1 = angleOf(end);
    double sweep = a1 - a0;
    // Equal start and end angles draw a whole ellipse. Otherwise the sweep is brought into the arc
    // direction: clockwise from 0° to 90° becomes -270, and counterclockwise from 90° to 0°
    // becomes 270.
    if (std::abs(sweep) < 1e-9 || !std::isfinite(sweep)) {
        sweep = st.clockwise ? -360 : 360;
    } else if (st.clockwise) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    QPainterPath path;
    if (kind == ArcPie) {
        path.moveTo(c);
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
    } else if (kind == ArcTo) {
        path.moveTo(st.current);
        // arcTo() draws a straight line from the current position to the arc's start before the
        // arc itself.
        path.arcTo(box, a0, sweep);
    } else {
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        if (kind == ArcChord)
            path.closeSubpath();
    }
    if (kind == ArcTo) {
        // The end point is read before drawing, so the current position lands on the end of the
        // arc.
        const QPointF endPoint = path.currentPosition();
        if (m_inPath)
            addToPath(path, true);
        else
            drawShape(path, false, true);
        st.current = endPoint;
        return;
    }
    // Pie and chord outlines are filled; an open arc is only stroked.
    drawShape(path, kind != ArcOpen, true);
}

void TGdiContext::setPixel(QPointF p, QColor c) {
    if (m_inPath)
        return;
    m_painter.setTransform(fullTransform());
    // The pixel is a 1×1 logical square, so it grows with the mapping.
    m_painter.fillRect(QRectF(p, QSizeF(1, 1)), c);
}

void TGdiContext::image(const QRectF& destIn, const QImage& img, const QRectF& src, qreal opacity,
                        quint32 rop) {
    if (m_inPath || img.isNull())
        return;
    const QTransform t = fullTransform();
    if (!t.isInvertible())
        return;
    QImage picture = img;
    QRectF s = src.isEmpty() ? QRectF(img.rect()) : src;
    // A negative destination side mirrors the picture, and the source rectangle is mirrored with
    // it. At image width 100, source x 10..30 becomes 70..90.
    if (destIn.width() < 0 || destIn.height() < 0) {
        picture = img.mirrored(destIn.width() < 0, destIn.height() < 0);
        if (destIn.width() < 0)
            s.moveLeft(img.width() - s.right());
        if (destIn.height() < 0)
            s.moveTop(img.height() - s.bottom());
    }
    // A picture shrunk to a thumbnail is first cut down cheaply to twice the size
    // it will have; smoothing the whole original costs more than the rest of a page.
    const QSizeF onTarget = t.mapRect(destIn.normalized()).size();
    const QSize halfway(int(std::ceil(onTarget.width() * 2)),
                        int(std::ceil(onTarget.height() * 2)));
    // The cut-down applies only when the source is more than four times the target size on both
    // axes. For a 50×40 target, halfway is 100×80, and a 1000×800 source is first scaled to
    // 100×80.
    if (!halfway.isEmpty() && s.width() > 2 * halfway.width() &&
        s.height() > 2 * halfway.height()) {
        picture = picture.copy(s.toAlignedRect())
                      .scaled(halfway, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        s = QRectF(picture.rect());
    }
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case 0x00EE0086:
        mode = QPainter::RasterOp_SourceOrDestination;
        break; // SRCPAINT
    case 0x008800C6:
        mode = QPainter::RasterOp_SourceAndDestination;
        break; // SRCAND
    case 0x00660046:
        mode = QPainter::RasterOp_SourceXorDestination;
        break; // SRCINVERT
    case 0x00330008:
        mode = QPainter::RasterOp_NotSource;
        break; // NOTSRCCOPY
    // Other raster codes draw as a plain source-over copy.
    default:
        break;
    }
    m_painter.setTransform(t);
    m_painter.setOpacity(opacity);
    m_painter.setCompositionMode(mode);
    m_painter.drawImage(destIn.normalized(), picture, s);
    // Opacity and composition are reset so later drawing isn't affected by this call.
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setOpacity(1.0);
}

void TGdiContext::patBlt(const QRectF& dest, quint32 rop) {
    if (m_inPath)
        return;
    const QTransform t = fullTransform();
    m_painter.setTransform(t);
    const QRectF r = dest.normalized();
    switch (rop) {
    case 0x00F00021: // PATCOPY
    case 0x005A0049: // PATINVERT, drawn as a copy
        if (st.brush.style != TGdiBrush::Null)
            m_painter.fillRect(r, makeBrush(st.brush, t));
        break;
    case 0x00FF0062:
        m_painter.fillRect(r, Qt::white);
        break; // WHITENESS
    case 0x00000042:
        m_painter.fillRect(r, Qt::black);
        break; // BLACKNESS
    // Any other raster code paints nothing.
    default:
        break;
    }
}

// Unlike drawShape(), the shape is not added to an open path; inside a path bracket nothing
// happens.
void TGdiContext::fillLogical(const QPainterPath& shape, const QBrush& brush) {
    const QTransform t = fullTransform();
    if (m_inPath || !t.isInvertible())
        return;
    m_painter.setTransform(t);
    m_painter.fillPath(shape, brush);
}

// The region is already in device coordinates, so the page mapping is skipped.
void TGdiContext::fillDeviceRegion(const QPainterPath& region, const TGdiBrush& brush) {
    if (m_inPath || brush.style == TGdiBrush::Null)
        return;
    m_painter.setTransform(m_devToTarget);
    m_painter.fillPath(region, makeBrush(brush, m_devToTarget));
}

} // namespace tessaro
