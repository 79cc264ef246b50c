/*
 * The graphics view: a scroll area that shows one QImage at a zoom factor, or fitted to the
 * viewport under auto-zoom, centred when it is smaller than the viewport. A picture arrives
 * through NewPicture (from LoadBitmapFile or SetGraphic), or through BeginDirectDrawing followed
 * by PictureDrawn; that pair must be called in order, because layout and the change signals only
 * happen in PictureDrawn. FZoom and FOrigin are shared by layout, painting and every coordinate
 * conversion. The mouse state machine in FState runs the rest: a rubber band makes a selection
 * with a moving dashed border, a drag lifts it into a floating region that can be moved or dragged
 * out to other programs, and dropped images become new floating regions.
 */
#include "viewer/ui/gredit2.h"

#include "viewer/formats/qrnformats.h"
#include "viewer/formats/qrnformatsdecoders.h"
#include "viewer/formats/viewertexts.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>

#include <cmath>

namespace tessaro {

// ---- TZoom ------------------------------------------------------------------------

// std::nearbyint rounds half to even, as the stored factors expect (7.59375 -> 7.5938).
void TZoom::SetFactor(double factor) {
    // The factor is kept as a fixed-point fraction over 10000, so 1.5 is stored as 15000/10000;
    // the numerator is at least 1, so a factor of 0.00004 becomes 1/10000 and ToPicture never
    // divides by zero.
    Denominator = 10000;
    Numerator = qMax<qint64>(1, qint64(std::nearbyint(factor * 10000.0)));
}

// Maps picture pixels to screen pixels, rounded to the nearest whole pixel: at 15000/10000 a
// 101-pixel width becomes 151.5, which rounds to 152.
int TZoom::ToScreen(double value) const {
    return int(std::nearbyint(value * double(Numerator) / double(Denominator)));
}

// The inverse of ToScreen; since both directions round, a round trip can land one pixel away.
int TZoom::ToPicture(double value) const {
    return int(std::nearbyint(value * double(Denominator) / double(Numerator)));
}

// ---- construction and the picture ---------------------------------------------------

TGrEdit2::TGrEdit2(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Mouse tracking makes mouseMoveEvent fire with no button held, for position reports and
    // cursor updates.
    viewport()->setMouseTracking(true);
    // paintEvent covers every viewport pixel itself, so Qt skips erasing the background.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Each 250 ms tick shifts the selection's dashes by one step.
    FBorderTimer.setInterval(250);
    connect(&FBorderTimer, &QTimer::timeout, this, &TGrEdit2::AdvanceBorder);
}

TGrEdit2::~TGrEdit2() = default;

void TGrEdit2::NewPicture(QImage picture) {
    // The floating copy and the selection refer to the old picture's coordinates, so they are
    // dropped first; floating pixels are discarded, not stamped.
    FFloat.reset();
    RemoveSelection();
    FState = TMouseState::None;
    FPicture = std::move(picture);
    LayOut();
    Q_EMIT PictureChanged();
    Q_EMIT Change();
}

void TGrEdit2::LoadBitmapFile(const QString& fileName) {
    Q_EMIT Progress(0);
    // The guard reports 100 even when Decode throws.
    const auto done = qScopeGuard([this] { Q_EMIT Progress(100); });
    TQtPictureDecoder decoder("bmp");
    NewPicture(decoder.Decode(fileName));
}

void TGrEdit2::SetGraphic(const QImage& graphic) {
    Q_EMIT Progress(0);
    const auto done = qScopeGuard([this] { Q_EMIT Progress(100); });
    // Pictures are kept in 32-bit formats, with alpha only when the source has an alpha channel.
    NewPicture(graphic.convertToFormat(graphic.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                 : QImage::Format_RGB32));
}

void TGrEdit2::CopyPictureTo(QImage& graphic) const {
    graphic = FPicture.copy();
}

// The caller draws into the returned image and must then call PictureDrawn, which lays out,
// signals and reports progress 100. An invalid size gives a null picture.
QImage& TGrEdit2::BeginDirectDrawing(const QSize& size) {
    Q_EMIT Progress(0);
    FFloat.reset();
    RemoveSelection();
    FState = TMouseState::None;
    FPicture = QImage(size.isValid() ? size : QSize(), QImage::Format_RGB32);
    FPicture.fill(FBackColor);
    return FPicture;
}

void TGrEdit2::PictureDrawn() {
    LayOut();
    Q_EMIT PictureChanged();
    Q_EMIT Change();
    Q_EMIT Progress(100);
}

void TGrEdit2::SaveBitmapFile(const QString& fileName) {
    // Always writes BMP whatever the extension; a failed write throws with the writer's message.
    QImageWriter writer(fileName, "bmp");
    if (!writer.write(FPicture))
        throw EQRNFormatError(LangText(kCannotWriteFile, "File %s cannot be written: %s",
                                       {fileName, writer.errorString()}));
}

// ---- zoom and layout --------------------------------------------------------------

void TGrEdit2::SetZoom(double factor) {
    // Under auto-zoom LayOut sets the factor itself, so explicit zooming is ignored.
    if (FAutoZoom)
        return;
    factor = qBound(FMinZoom, factor, FMaxZoom);
    // A factor equal to the current one causes no relayout and no ZoomChange.
    if (std::abs(factor - Zoom()) <= 0.000001)
        return;
    FZoom.SetFactor(factor);
    LayOut();
    Q_EMIT ZoomChange();
}

void TGrEdit2::SetAutoZoom(bool on) {
    // Turning auto-zoom off keeps the last fitted factor as the current zoom, since LayOut stored
    // it in FZoom.
    FAutoZoom = on;
    LayOut();
}

void TGrEdit2::LayOut() {
    const QSize client = viewport()->size();
    const bool hasPicture = !FPicture.isNull() && !FPicture.size().isEmpty();
    if (FAutoZoom && hasPicture) {
        // The smaller of the two ratios fits the whole picture: for an 800x600 viewport and a
        // 1600x900 picture the ratios are 0.667 and 0.5, so 0.5 is used.
        const double factor = qMin(double(client.height()) / FPicture.height(),
                                   double(client.width()) / FPicture.width());
        FZoom.SetFactor(qBound(FMinZoom, factor, FMaxZoom));
        Q_EMIT ZoomChange();
    }
    int w = 0;
    int h = 0;
    // Under auto-zoom w and h stay 0, so both scroll ranges collapse to 0.
    if (hasPicture && !FAutoZoom) {
        w = FZoom.ToScreen(FPicture.width());
        h = FZoom.ToScreen(FPicture.height());
    }
    // The range is the overflow: a picture scaled to 1000 pixels wide in an 800-pixel viewport
    // scrolls from 0 to 200.
    horizontalScrollBar()->setRange(0, qMax(0, w - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setRange(0, qMax(0, h - client.height()));
    verticalScrollBar()->setPageStep(client.height());
    UpdateOrigin();
    viewport()->update();
}

void TGrEdit2::UpdateOrigin() {
    if (FPicture.isNull()) {
        FOrigin = QPoint(0, 0);
        return;
    }
    const QSize client = viewport()->size();
    const int w = FZoom.ToScreen(FPicture.width());
    const int h = FZoom.ToScreen(FPicture.height());
    // A picture narrower than the viewport is centred (viewport 800, picture 500: origin 150); a
    // wider one shifts left by the scroll position.
    FOrigin.setX(w < client.width() ? client.width() / 2 - w / 2 : -horizontalScrollBar()->value());
    FOrigin.setY(h < client.height() ? client.height() / 2 - h / 2 : -verticalScrollBar()->value());
}

void TGrEdit2::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    LayOut();
}

// The deltas are ignored: the origin is recomputed from the scroll bars and the whole viewport
// repainted.
void TGrEdit2::scrollContentsBy(int, int) {
    UpdateOrigin();
    viewport()->update();
}

QPoint TGrEdit2::ScreenToPicture(QPoint screen) const {
    return QPoint(FZoom.ToPicture(screen.x() - FOrigin.x()),
                  FZoom.ToPicture(screen.y() - FOrigin.y()));
}

QPoint TGrEdit2::PictureToScreen(QPoint picture) const {
    return QPoint(FOrigin.x() + FZoom.ToScreen(picture.x()),
                  FOrigin.y() + FZoom.ToScreen(picture.y()));
}

QRect TGrEdit2::PictureRectToScreen(const QRect& r) const {
    // The exclusive bottom-right corner is mapped and then stepped back one pixel, so neighbouring
    // picture pixels become abutting screen rectangles: at zoom 2 pixel (0,0) covers screen
    // (0,0)-(1,1).
    return QRect(PictureToScreen(r.topLeft()),
                 PictureToScreen(QPoint(r.right() + 1, r.bottom() + 1)) - QPoint(1, 1));
}

// ---- painting ---------------------------------------------------------------------

void TGrEdit2::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    const QColor controlColor = palette().color(QPalette::Window);
    if (FPicture.isNull() || FPicture.size().isEmpty()) {
        // With no picture the origin is reset, so coordinate conversions are relative to the
        // viewport corner.
        FOrigin = QPoint(0, 0);
        painter.fillRect(client, controlColor);
        return;
    }
    UpdateOrigin();
    const QRect whole = PictureRectToScreen(FPicture.rect());
    // Only the visible part (one picture pixel more on every side) is scaled.
    QRect visible(ScreenToPicture(client.topLeft()), ScreenToPicture(client.bottomRight()));
    // The source rectangle is clipped to the picture, so drawImage never reads outside it.
    visible = visible.adjusted(-1, -1, 1, 1) & FPicture.rect();
    if (!visible.isEmpty())
        painter.drawImage(PictureRectToScreen(visible), FPicture, visible);

    // Only the area outside the picture is filled, because the opaque-paint attribute means
    // nothing else clears it.
    QRegion around(client);
    around -= whole;
    for (const QRect& r : around)
        painter.fillRect(r, controlColor);
    painter.setPen(Qt::black);
    // A one-pixel black frame is drawn on a side only where there is room between the picture and
    // the viewport edge.
    if (whole.left() > 0)
        painter.drawLine(whole.left() - 1, whole.top() - 1, whole.left() - 1, whole.bottom() + 1);
    if (whole.right() < client.right())
        painter.drawLine(whole.right() + 1, whole.top() - 1, whole.right() + 1, whole.bottom() + 1);
    if (whole.top() > 0)
        painter.drawLine(whole.left() - 1, whole.top() - 1, whole.right() + 1, whole.top() - 1);
    if (whole.bottom() < client.bottom())
        painter.drawLine(whole.left() - 1, whole.bottom() + 1, whole.right() + 1,
                         whole.bottom() + 1);

    // The floating region is painted over the picture; it becomes part of FPicture only in
    // CommitFloat.
    if (FFloat)
        painter.drawImage(PictureRectToScreen(FFloat->Rect()), FFloat->Bitmap);

    // A solid white line under black 4-on, 4-off dashes shifted by FPhase gives the moving border.
    if (FSelection) {
        const QRect r = PictureRectToScreen(*FSelection);
        painter.setPen(QPen(Qt::white, 0));
        painter.drawRect(r);
        QPen dashes(Qt::black, 1);
        dashes.setDashPattern({4, 4});
        dashes.setDashOffset(FPhase);
        painter.setPen(dashes);
        painter.drawRect(r);
    }

    if (FState == TMouseState::RubberBand) {
        // Drawn inverting, so the band shows on any picture.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen band(Qt::white, 1, Qt::DashLine);
        painter.setPen(band);
        const QRect r = BandRect();
        painter.drawRect(QRect(PictureToScreen(r.topLeft()), PictureToScreen(r.bottomRight())));
    }
}

void TGrEdit2::AdvanceBorder() {
    // The phase cycles 0 to 7, one full dash period of 4 + 4, and only the border's rectangle is
    // repainted.
    FPhase = (FPhase + 1) % 8;
    if (FSelection)
        viewport()->update(PictureRectToScreen(*FSelection).adjusted(-1, -1, 1, 1));
}

// ---- selection and floating copy ------------------------------------------------------

void TGrEdit2::RemoveSelection() {
    // The timer stops even when there is no selection.
    FBorderTimer.stop();
    if (FSelection) {
        FSelection.reset();
        viewport()->update();
    }
}

void TGrEdit2::CommitFloat() {
    if (!FFloat)
        return;
    {
        QPainter painter(&FPicture);
        painter.drawImage(FFloat->Position, FFloat->Bitmap);
    }
    FFloat.reset();
    viewport()->update();
}

// Requires FSelection. Grab is the press point's offset from the region's corner, so a moved
// region stays under the cursor at the same spot; without keepPixels the source area is filled
// with the back colour, which makes the lift a move rather than a copy.
void TGrEdit2::LiftSelection(bool keepPixels) {
    const QRect r = *FSelection & FPicture.rect();
    TFloatRegion region;
    region.Bitmap = FPicture.copy(r).convertToFormat(QImage::Format_ARGB32);
    region.Position = r.topLeft();
    region.Grab = FPressPicture - r.topLeft();
    if (!keepPixels) {
        QPainter painter(&FPicture);
        painter.fillRect(r, FBackColor);
    }
    FFloat = std::move(region);
}

// Requires FFloat; the selection follows the region.
void TGrEdit2::MoveFloatTo(QPoint position) {
    FFloat->Position = position;
    FSelection = FFloat->Rect();
    viewport()->update();
}

void TGrEdit2::SelectWholePicture() {
    if (FPicture.isNull())
        return;
    // Any floating region is stamped first so its pixels are not lost.
    CommitFloat();
    FSelection = FPicture.rect();
    FBorderTimer.start();
    viewport()->update();
}

void TGrEdit2::DropSelection() {
    CommitFloat();
    RemoveSelection();
}

QImage TGrEdit2::SelectionImage() const {
    // While a region floats its own bitmap is returned, unaffected by what lies beneath it.
    if (FFloat)
        return FFloat->Bitmap;
    if (!FSelection)
        return QImage();
    return FPicture.copy(*FSelection);
}

void TGrEdit2::CopySelectionToClipboard() {
    const QImage image = SelectionImage();
    if (!image.isNull())
        QGuiApplication::clipboard()->setImage(image);
}

QRect TGrEdit2::BandRect() const {
    // Normalised, so bands dragged up or left work as well.
    return QRect(FPressPicture, FBandEnd).normalized();
}

// ---- mouse and keys -----------------------------------------------------------------

void TGrEdit2::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || FPicture.isNull())
        return;
    setFocus(Qt::MouseFocusReason);
    FPressScreen = event->position().toPoint();
    FPressPicture = ScreenToPicture(FPressScreen);
    // On a floating region: start moving it, with the border frozen during the move.
    if (FFloat && FFloat->Rect().contains(FPressPicture)) {
        FFloat->Grab = FPressPicture - FFloat->Position;
        FBorderTimer.stop();
        FState = TMouseState::Moving;
    } else if (FSelection && FSelection->contains(FPressPicture)) {
        FState = TMouseState::MaybeDrag;
    } else {
        CommitFloat();
        RemoveSelection();
        // Band corners are pixel edges, so they range from 0 to the width or height inclusive.
        FPressPicture.setX(qBound(0, FPressPicture.x(), FPicture.width()));
        FPressPicture.setY(qBound(0, FPressPicture.y(), FPicture.height()));
        FBandEnd = FPressPicture;
        FState = TMouseState::RubberBand;
        viewport()->update();
    }
}

void TGrEdit2::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QPoint picture = ScreenToPicture(pos);
    if (!(event->buttons() & Qt::LeftButton) || FState == TMouseState::None) {
        // Mode 0 reports the cursor's picture position; mode 1 below reports the band's size.
        Q_EMIT MousePosChange(picture.x(), picture.y(), 0);
        UpdateCursor(pos, event->modifiers());
        return;
    }
    if (FState == TMouseState::MaybeDrag) {
        // Movements within the platform's drag distance are ignored.
        if ((pos - FPressScreen).manhattanLength() <= QApplication::startDragDistance())
            return;
        FBorderTimer.stop();
        // Read-only or Ctrl lifts a copy and leaves the original pixels in place.
        LiftSelection(FReadOnly || (event->modifiers() & Qt::ControlModifier));
        FState = TMouseState::Moving;
    }
    if (FState == TMouseState::Moving) {
        // Leaving the viewport turns the move into a system drag of the floating bitmap; a
        // read-only view offers only copying.
        if (!viewport()->rect().contains(pos)) {
            FState = TMouseState::None;
            StartBitmapDrag(FFloat->Bitmap,
                            FReadOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction);
            if (FSelection)
                FBorderTimer.start();
            return;
        }
        // The region's corner goes to the cursor minus the grab offset.
        MoveFloatTo(picture - FFloat->Grab);
        return;
    }
    if (FState == TMouseState::RubberBand) {
        FBandEnd = QPoint(qBound(0, picture.x(), FPicture.width()),
                          qBound(0, picture.y(), FPicture.height()));
        Q_EMIT MousePosChange(std::abs(FBandEnd.x() - FPressPicture.x()),
                              std::abs(FBandEnd.y() - FPressPicture.y()), 1);
        viewport()->update();
    }
}

void TGrEdit2::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (FState == TMouseState::RubberBand) {
        const QPoint a = FPressPicture;
        const QPoint b = FBandEnd;
        // A band of zero width or height selects nothing. The right and bottom edges are
        // exclusive, so press (10,10) and release (20,15) select 10x5 pixels from (10,10) to
        // (19,14).
        if (a.x() != b.x() && a.y() != b.y()) {
            const QRect r = QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())),
                                  QPoint(qMax(a.x(), b.x()) - 1, qMax(a.y(), b.y()) - 1)) &
                            FPicture.rect();
            if (!r.isEmpty())
                FSelection = r;
        }
        viewport()->update();
    }
    // Any left release ends the mouse action; a moved region stays floating until it is committed.
    FState = TMouseState::None;
    if (FSelection)
        FBorderTimer.start();
}

void TGrEdit2::keyPressEvent(QKeyEvent* event) {
    // Escape cancels a band without making a selection.
    if (event->key() == Qt::Key_Escape && FState == TMouseState::RubberBand) {
        FState = TMouseState::None;
        viewport()->update();
        return;
    }
    QPoint step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = QPoint(-1, 0);
        break;
    case Qt::Key_Right:
        step = QPoint(1, 0);
        break;
    case Qt::Key_Up:
        step = QPoint(0, -1);
        break;
    case Qt::Key_Down:
        step = QPoint(0, 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // The keypad flag is ignored so keypad arrows behave alike; with no selection, or any modifier
    // besides Ctrl, the key scrolls the view instead.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!FSelection || (mods & ~Qt::ControlModifier)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Each step stamps the previous region and lifts the selection again, one picture pixel
    // further; with Ctrl or read-only every step leaves a copy behind.
    CommitFloat();
    // Lifting from the selection's corner makes the grab offset zero.
    FPressPicture = FSelection->topLeft();
    LiftSelection(FReadOnly || (mods & Qt::ControlModifier));
    MoveFloatTo(FFloat->Position + step);
}

void TGrEdit2::focusOutEvent(QFocusEvent* event) {
    // Losing focus ends any band or move so that no mouse state lingers.
    EndMouseAction();
    QAbstractScrollArea::focusOutEvent(event);
}

void TGrEdit2::EndMouseAction() {
    if (FState == TMouseState::None)
        return;
    FState = TMouseState::None;
    if (FSelection)
        FBorderTimer.start();
    viewport()->update();
}

void TGrEdit2::UpdateCursor(QPoint screen, Qt::KeyboardModifiers modifiers) {
    const QPoint picture = ScreenToPicture(screen);
    if (FSelection && FSelection->contains(picture))
        viewport()->setCursor(FReadOnly || (modifiers & Qt::ControlModifier) ? Qt::DragCopyCursor
                                                                             : Qt::SizeAllCursor);
    else if (!FPicture.isNull() && FPicture.rect().contains(picture))
        viewport()->setCursor(Qt::CrossCursor);
    else
        viewport()->unsetCursor();
}

// ---- drag and drop ------------------------------------------------------------------

void TGrEdit2::StartBitmapDrag(const QImage& bitmap, Qt::DropActions actions) {
    auto* mime = new QMimeData;
    mime->setImageData(bitmap);
    // The drag takes ownership of the mime data; Copy is its default action.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const Qt::DropAction done = drag->exec(actions, Qt::CopyAction);
    // Moved into another program: the lifted pixels went with it.
    if (done == Qt::MoveAction && !FReadOnly) {
        FFloat.reset();
        RemoveSelection();
    }
}

void TGrEdit2::dragEnterEvent(QDragEnterEvent* event) {
    // Only editable views accept images, and never from their own drags, which move through the
    // floating region instead.
    if (!FReadOnly && event->mimeData()->hasImage() && event->source() != this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TGrEdit2::dragMoveEvent(QDragMoveEvent* event) {
    if (!FReadOnly && event->mimeData()->hasImage() && event->source() != this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TGrEdit2::dropEvent(QDropEvent* event) {
    if (FReadOnly || FPicture.isNull())
        return event->ignore();
    const QImage image = qvariant_cast<QImage>(event->mimeData()->imageData());
    if (image.isNull())
        return event->ignore();
    CommitFloat();
    TFloatRegion region;
    region.Bitmap = image.convertToFormat(QImage::Format_ARGB32);
    // The dropped image floats with its corner at the drop point and is selected; it is stamped
    // only when committed.
    region.Position = ScreenToPicture(event->position().toPoint());
    FFloat = std::move(region);
    FSelection = FFloat->Rect();
    FBorderTimer.start();
    viewport()->update();
    event->acceptProposedAction();
}

} // namespace tessaro
