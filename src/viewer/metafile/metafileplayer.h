#pragma once
// Player of Windows metafiles on a QPainter: Enhanced Metafiles (EMF) and Windows
// Metafiles (WMF, placeable or bare). Metafiles come from other programs, so the
// player trusts nothing in them: every record is bounds-checked, object tables and
// saved states are capped, and unknown records are skipped.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace tessaro {

enum class TMetafileKind { None, Enhanced, Windows };

struct TMetafileHeader {
    TMetafileKind kind = TMetafileKind::None;
    // EMF: rclBounds in device units, inclusive corners as stored.
    // WMF: the placeable header's bounding box in logical units (empty when bare).
    QRect bounds;
    // The picture frame in 0.01 mm (EMF rclFrame; WMF bounding box over units per inch).
    QRectF frameHmm;
    // Natural size in pixels at 96 dpi: the frame, as a desktop shows the picture.
    QSize size;
    bool isValid() const { return kind != TMetafileKind::None && !size.isEmpty(); }
};

class TMetafilePlayer {
public:
    // The kind by signature: EMR_HEADER with " EMF", the placeable key 0x9AC6CDD7,
    // or a bare META_HEADER.
    static TMetafileKind kindOf(const QByteArray& bytes);
    // Header facts; kind None when the bytes are no metafile we can play.
    static TMetafileHeader readHeader(const QByteArray& bytes);

    // Draws the metafile so that its frame fills `target`. The painter's state is
    // saved and restored. False when the bytes are no playable metafile (nothing
    // is drawn) or when playing stopped at a damaged record (what came before it
    // stays drawn); `error` then says why.
    static bool play(const QByteArray& bytes, QPainter& painter, const QRectF& target,
                     QString* error = nullptr);

    // The metafile drawn into a new image of `size` over `background`; a null
    // image when the bytes are no playable metafile or `size` is empty or larger
    // than maxImagePixels.
    static QImage render(const QByteArray& bytes, QSize size, QColor background = Qt::white);

    // A bare WMF (as CF_METAFILEPICT carries it) with a placeable header for a
    // picture of `sizeHmm` (0.01 mm); bytes that already have one come back as they are.
    static QByteArray makePlaceable(const QByteArray& wmf, QSizeF sizeHmm);

    static constexpr qint64 maxImagePixels = qint64(16384) * 16384;
};

} // namespace tessaro
