#pragma once
// The pictures of the "Large, textured" frame headers: the background tiles of
// an active and an inactive header and the six button images, drawn from the
// palette so that they follow the desktop's colours.

#include <QList>
#include <QPalette>
#include <QPixmap>

namespace tessaro {

// A tile as high as the owner-drawn header (25 pixels); active in the
// highlight colours, inactive in greys.
QPixmap FrameHeaderTile(const QPalette& palette, bool active);
// 0/1 close pushed/normal, 2/3 maximize, 4/5 restore; 16 x 16 pixels.
QList<QPixmap> FrameHeaderButtons(const QPalette& palette);

} // namespace tessaro
