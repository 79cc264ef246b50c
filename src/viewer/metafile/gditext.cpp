// Text output of the drawing state: fonts from LOGFONT, alignment, advances and
// escapement, drawn in target space so that flipped mappings stay readable.

#include "viewer/metafile/gdicontext.h"

#include <QFontMetricsF>
#include <QtMath>

#include <cmath>

namespace tessaro {

namespace {

// Bits of the ExtTextOut options and text-align words. TaCenter contains TaRight's bit and
// TaBaseline contains TaBottom's, so text() tests those two by equality first.
enum : int { EtoOpaque = 2, EtoClipped = 4 };
enum : int { TaUpdateCp = 1, TaRight = 2, TaCenter = 6, TaBottom = 8, TaBaseline = 24 };

// Length of one axis vector of a transform, which is the scale that axis applies.
double lengthOf(double a, double b) {
    return std::sqrt(a * a + b * b);
}

} // namespace

// An empty face falls back to a generic sans family. Weight 0 becomes 400 and other weights are
// held to 100..900. The size is at least one pixel. Hinting is off so that metrics scale in step
// with the size.
QFont TGdiContext::makeFont(double pixelSize) const {
    QFont f(st.font.face.isEmpty() ? QStringLiteral("Sans") : st.font.face);
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setWeight(QFont::Weight(std::clamp(st.font.weight ? st.font.weight : 400, 100, 900)));
    f.setItalic(st.font.italic);
    f.setUnderline(st.font.underline);
    f.setStrikeOut(st.font.strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void TGdiContext::text(QPointF ref, const QString& s, const QVector<double>& dx, int options,
                       const QRectF& rect, double) {
    if (m_inPath)
        return;
    const QTransform t = fullTransform();
    if (!t.isInvertible())
        return;
    if ((options & EtoOpaque) && !rect.isEmpty()) {
        m_painter.setTransform(t);
        m_painter.fillRect(rect.normalized(), st.bkColor);
    }
    if (s.isEmpty())
        return;
    m_painter.save();
    if ((options & EtoClipped) && !rect.isEmpty()) {
        m_painter.setTransform(t);
        m_painter.setClipRect(rect.normalized(), Qt::IntersectClip);
    }
    if (st.textAlign & TaUpdateCp)
        ref = st.current;
    // sx and sy are how far one logical unit reaches along each device axis. sy turns the font
    // height into device pixels; sx scales the advances.
    const double sx = lengthOf(t.m11(), t.m12()), sy = lengthOf(t.m21(), t.m22());
    double em = std::abs(st.font.height);
    // A zero height gives 12 device pixels, since this em times sy is 12.
    if (em == 0)
        em = 12 / std::max(sy, 1e-9);
    // Example: height 24 with a face whose ascent plus descent at 100 px is 120 gives em 20. A
    // negative height is used as it stands.
    if (st.font.height > 0) { // cell height: ascent plus descent
        QFontMetricsF fm(makeFont(100));
        em = em * 100 / std::max(1.0, fm.ascent() + fm.descent());
    }
    const double devEm = em * sy;
    if (devEm < 0.3 || devEm > 20000 || !std::isfinite(devEm)) {
        m_painter.restore();
        return;
    }
    // Glyphs are laid out at a comfortable size and scaled to the device size.
    // Huge glyphs are drawn as scaled outlines rather than rasterised at size.
    const double px = std::clamp(std::round(devEm), 16.0, 512.0);
    // Example: devEm 7.3 lays out at 16 px with k about 0.456. devEm 900 lays out at 512 px with k
    // about 1.76.
    const double k = devEm / px;
    const QFont font = makeFont(px);
    const QFontMetricsF fm(font);

    QVector<double> adv; // local units per UTF-16 unit
    double width = 0;
    // Each advance goes from logical to device units by sx, then to layout units by dividing by k.
    // Example: dx 10, sx 2, k 0.5 gives 40. Characters past the end of dx advance by 0.
    if (!dx.isEmpty()) {
        for (int i = 0; i < s.size(); ++i) {
            const double a = i < dx.size() ? dx[i] * sx / k : 0;
            adv.append(a);
            width += a;
        }
    } else {
        width = fm.horizontalAdvance(s);
    }
    double x0 = 0;
    if ((st.textAlign & TaCenter) == TaCenter)
        x0 = -width / 2;
    else if (st.textAlign & TaRight)
        x0 = -width;
    double y0 = fm.ascent();
    if ((st.textAlign & TaBaseline) == TaBaseline)
        y0 = 0;
    else if (st.textAlign & TaBottom)
        y0 = -fm.descent();

    const QPointF origin = t.map(ref);
    // The local frame keeps only the origin, the direction of the mapped x axis and a uniform
    // scale. Escapement comes in tenths of a degree and is subtracted, because rotate() turns
    // clockwise on a y-down device.
    const double axis = qRadiansToDegrees(std::atan2(t.m12(), t.m11()));
    QTransform local;
    local.translate(origin.x(), origin.y());
    local.rotate(axis - st.font.escapement / 10.0);
    local.scale(k, k);
    m_painter.setTransform(local);
    if (st.opaqueBk && !(options & EtoOpaque))
        m_painter.fillRect(QRectF(x0, y0 - fm.ascent(), width, fm.ascent() + fm.descent()),
                           st.bkColor);
    m_painter.setFont(font);
    m_painter.setPen(st.textColor);
    if (adv.isEmpty()) {
        m_painter.drawText(QPointF(x0, y0), s);
    } else {
        double x = x0;
        for (int i = 0; i < s.size(); ++i) {
            // A surrogate pair is drawn as one cluster and advances by both of its entries. A
            // space is not drawn but still advances.
            int n = (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
            const QString cluster = s.mid(i, n);
            if (!cluster.at(0).isSpace())
                m_painter.drawText(QPointF(x, y0), cluster);
            for (int j = 0; j < n; ++j)
                x += adv[i + j];
            i += n - 1;
        }
    }
    m_painter.restore();
}

} // namespace tessaro
