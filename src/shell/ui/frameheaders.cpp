/*
 * Draws the pictures for the textured frame headers from the palette passed in, so they follow its
 * colours. `FrameHeaderTile` fills a tile with a vertical gradient around one base colour and
 * overlays faint diagonal strokes. `FrameHeaderButtons` calls the local `button` helper twice per
 * glyph, pushed first, to build the image list.
 */
#include "shell/ui/frameheaders.h"

#include <QLinearGradient>
#include <QPainter>

namespace tessaro {

namespace {
constexpr int kTileWidth = 32;
constexpr int kTileHeight = 25;
constexpr int kButton = 16;

enum Glyph { Close, Maximize, Restore };

// Draws a bevelled 16-pixel face. When pushed, the light and dark edge colours swap and the face
// is darkened by 115, so the button looks sunken.
QPixmap button(const QPalette& palette, Glyph glyph, bool pushed) {
    QPixmap pm(kButton, kButton);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor face = palette.color(QPalette::Button);
    p.setPen(palette.color(pushed ? QPalette::Dark : QPalette::Light));
    p.setBrush(pushed ? face.darker(115) : face);
    p.drawRect(0, 0, kButton - 1, kButton - 1);
    p.setPen(palette.color(pushed ? QPalette::Light : QPalette::Dark));
    p.drawLine(kButton - 1, 1, kButton - 1, kButton - 1);
    p.drawLine(1, kButton - 1, kButton - 1, kButton - 1);
    // A pushed face moves its glyph by one pixel, as a pressed key would.
    p.translate(pushed ? 1 : 0, pushed ? 1 : 0);
    p.setPen(QPen(palette.color(QPalette::ButtonText), 2));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Close:
        p.drawLine(4, 4, 11, 11);
        p.drawLine(11, 4, 4, 11);
        break;
    case Maximize:
        p.drawRect(4, 4, 7, 7);
        break;
    case Restore:
        p.setPen(QPen(palette.color(QPalette::ButtonText), 1));
        p.drawRect(6, 3, 6, 5);
        p.drawRect(3, 7, 6, 5);
        break;
    }
    return pm;
}
} // namespace

QPixmap FrameHeaderTile(const QPalette& palette, bool active) {
    QPixmap tile(kTileWidth, kTileHeight);
    const QColor base = active ? palette.color(QPalette::Active, QPalette::Highlight)
                               : palette.color(QPalette::Inactive, QPalette::Mid);
    QPainter p(&tile);
    QLinearGradient g(0, 0, 0, kTileHeight);
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(0.5, base);
    g.setColorAt(1, base.darker(125));
    p.fillRect(tile.rect(), g);
    // The texture: faint diagonal strokes that repeat across tiles.
    QColor stroke = base.lighter(150);
    stroke.setAlpha(60);
    p.setPen(stroke);
    // The strokes start at -25 so that lines entering from left of the tile still cross it. With
    // an 8-pixel step and a 32-pixel width (4 × 8), the strokes meet across neighbouring tiles.
    for (int x = -kTileHeight; x < kTileWidth; x += 8)
        p.drawLine(x, kTileHeight, x + kTileHeight, 0);
    return tile;
}

QList<QPixmap> FrameHeaderButtons(const QPalette& palette) {
    QList<QPixmap> images;
    for (Glyph g : {Close, Maximize, Restore})
        images << button(palette, g, true) << button(palette, g, false);
    return images;
}

} // namespace tessaro
