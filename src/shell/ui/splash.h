#pragma once
// The splash window shown while the program starts: a borderless window on top
// of the others, with the busy cursor and one 300 x 120 picture in a raised
// frame, at the bottom-right corner of the work area.

#include <QFrame>
#include <QPixmap>

namespace tessaro {

class TSplash : public QFrame {
    Q_OBJECT
public:
    static constexpr int PictureWidth = 300;
    static constexpr int PictureHeight = 120;

    explicit TSplash(QWidget* parent = nullptr);

    // Places the window, shows it and paints it before returning.
    void ShowNow();
    // The window's place for a work area: 20 pixels in from its right edge and
    // 30 pixels up from its bottom.
    static QPoint PlaceFor(const QRect& workArea, const QSize& windowSize);
    // The picture the window shows.
    static QPixmap Picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

} // namespace tessaro
