#include "shell/ui/splash.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace tessaro {

namespace {
constexpr int FrameWidth = 2;
}

TSplash::TSplash(QWidget* parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_picture(Picture()) {
    setObjectName(QStringLiteral("Splash"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(FrameWidth);
    setCursor(Qt::WaitCursor);
    setFixedSize(PictureWidth + 2 * FrameWidth, PictureHeight + 2 * FrameWidth);
}

QPoint TSplash::PlaceFor(const QRect& workArea, const QSize& windowSize) {
    return {workArea.x() + workArea.width() - windowSize.width() - 20,
            workArea.y() + workArea.height() - windowSize.height() - 30};
}

void TSplash::ShowNow() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        move(PlaceFor(screen->availableGeometry(), size()));
    show();
    // Painted at once: the event loop does not turn until start-up is done.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QPixmap TSplash::Picture() {
    QPixmap pixmap(PictureWidth, PictureHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, PictureWidth, PictureHeight);
    background.setColorAt(0, QColor(0x1f, 0x3b, 0x63));
    background.setColorAt(1, QColor(0x3e, 0x7c, 0xb1));
    p.fillRect(pixmap.rect(), background);
    // A small stack of cards: the clips.
    for (int i = 0; i < 3; ++i) {
        const QRect card(24 + i * 8, 26 + i * 10, 46, 58);
        p.setPen(QPen(QColor(0x1f, 0x3b, 0x63), 1));
        p.setBrush(QColor(255, 255, 255, 200 + i * 25));
        p.drawRoundedRect(card, 4, 4);
    }
    p.setPen(QColor(0x9a, 0xb6, 0xd3));
    for (int line = 0; line < 4; ++line)
        p.drawLine(48, 54 + line * 9, 78, 54 + line * 9);
    QFont title = QApplication::font();
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(100, 22, 190, 44), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tessaro"));
    QFont sub = QApplication::font();
    sub.setPixelSize(13);
    p.setFont(sub);
    p.setPen(QColor(0xdd, 0xe8, 0xf4));
    p.drawText(QRect(102, 66, 190, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Clipboard extender"));
    return pixmap;
}

void TSplash::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.drawPixmap(contentsRect().topLeft(), m_picture);
}

} // namespace tessaro
