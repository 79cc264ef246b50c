#pragma once
// The drawing state a metafile's records act on, shared by the EMF and WMF
// players: mapping from logical units to the target, the object table, saved
// states, the path being recorded, the clip and the drawing primitives.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QVector>

#include <optional>
#include <variant>
#include <vector>

namespace tessaro {

struct TGdiPen {
    int style = 0; // PS_* including end cap, join and type bits
    double width = 0;
    QColor color = Qt::black;
    QVector<qreal> userDashes;
};

struct TGdiBrush {
    enum Style { Solid, Null, Hatched, Pattern } style = Solid;
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;
    // Monochrome patterns: black takes the text colour, white the background
    // colour of the moment the brush is used.
    bool mono = false;
};

struct TGdiFont {
    double height = 16;
    double width = 0;
    double escapement = 0; // tenths of a degree
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charset = 1;
    QString face;
};

struct TGdiOther {}; // palettes, regions: they occupy a slot but draw nothing here

using TGdiObject = std::variant<std::monostate, TGdiPen, TGdiBrush, TGdiFont, TGdiOther>;

class TGdiContext {
public:
    // Record interpreters stop at anything above these.
    static constexpr int maxObjects = 65535;
    static constexpr int maxSavedStates = 4096;
    static constexpr int maxPathElements = 4'000'000;
    static constexpr int maxClipElements = 400;
    // Office writers stay far below this (a gradient page has 32,000 records).
    static constexpr qint64 maxRecords = 2'000'000;

    enum MapMode {
        MmText = 1,
        MmLoMetric,
        MmHiMetric,
        MmLoEnglish,
        MmHiEnglish,
        MmTwips,
        MmIsotropic,
        MmAnisotropic
    };

    struct State {
        int mapMode = MmText;
        QPointF windowOrg, viewportOrg;
        QSizeF windowExt{1, 1}, viewportExt{1, 1};
        QTransform world;
        TGdiPen pen;
        TGdiBrush brush;
        TGdiFont font;
        QColor textColor = Qt::black, bkColor = Qt::white;
        bool opaqueBk = true;
        int textAlign = 0;
        bool winding = false;
        bool clockwise = false;
        int rop2 = 13;
        QPointF current;                  // logical
        std::optional<QPainterPath> clip; // device units
        QPointF brushOrigin;
    };

    TGdiContext(QPainter& painter, const QTransform& deviceToTarget, QSizeF devicePerMm);

    State st;
    std::vector<State> saved;
    std::vector<TGdiObject> objects;

    // Mapping
    QTransform pageTransform() const; // logical -> device
    QTransform fullTransform() const { return pageTransform() * m_devToTarget; }
    void setMapMode(int mode);
    void setWindowOrg(QPointF p) { st.windowOrg = p; }
    void setViewportOrg(QPointF p) { st.viewportOrg = p; }
    void setWindowExt(QSizeF s);
    void setViewportExt(QSizeF s);

    // State stack; false when the stack is full or empty.
    bool save();
    bool restore(int relative);

    // Objects
    void selectStock(quint32 index);
    void selectObject(size_t index);
    void deleteObject(size_t index);

    // Paths
    void beginPath();
    void endPath() { m_inPath = false; }
    void abortPath();
    void closeFigure();
    bool inPath() const { return m_inPath; }
    bool pathOverflow() const { return m_pathOverflow; }
    void fillPath(bool stroke, bool fill);
    void selectClipPath(int mode);
    void widenPath();

    // Clipping (rectangles in logical units; regions in device units)
    void intersectClipRect(const QRectF& r);
    void excludeClipRect(const QRectF& r);
    void combineClip(const QPainterPath& deviceRegion, int mode);
    void resetClip();
    void offsetClip(QPointF logicalOffset);

    // Drawing in logical units
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const QPolygonF& pts, bool fromCurrent);
    void polygon(const QPolygonF& pts);
    void polyPolygon(const QVector<QPolygonF>& polys);
    void polyPolyline(const QVector<QPolygonF>& polys);
    void polyBezier(const QPolygonF& pts, bool fromCurrent);
    void rectangle(const QRectF& r);
    void roundRect(const QRectF& r, QSizeF corner);
    void ellipse(const QRectF& r);
    enum ArcKind { ArcOpen, ArcChord, ArcPie, ArcTo };
    void arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind);
    void setPixel(QPointF p, QColor c);
    // Text at a logical reference point; `dx` advances in logical units (may be empty).
    void text(QPointF ref, const QString& s, const QVector<double>& dx, int options,
              const QRectF& rect, double dyForVertical = 0);
    // A picture into a logical rectangle; opacity for blending.
    // `rop`: the ternary raster operation; copy, and the OR/AND/XOR combinations
    // that writers use to mask pictures, are honoured.
    void image(const QRectF& dest, const QImage& img, const QRectF& src, qreal opacity = 1.0,
               quint32 rop = 0x00CC0020);
    // Fills a logical rectangle as a raster op without a source would.
    void patBlt(const QRectF& dest, quint32 rop);
    void fillDeviceRegion(const QPainterPath& region, const TGdiBrush& brush);
    // A shape in logical units filled with a ready brush (gradients), no outline.
    void fillLogical(const QPainterPath& shape, const QBrush& brush);

private:
    void applyClip();
    void drawShape(const QPainterPath& logical, bool fill, bool stroke);
    void addToPath(const QPainterPath& logical, bool connect);
    QPen makePen(const QTransform& t) const;
    QBrush makeBrush(const TGdiBrush& b, const QTransform& t) const;
    QFont makeFont(double pixelSize) const;

    QPainter& m_painter;
    QTransform m_devToTarget;
    QSizeF m_devPerMm;
    bool m_inPath = false;
    bool m_pathOverflow = false;
    QPainterPath m_path; // device units
};

} // namespace tessaro
