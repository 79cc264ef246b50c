#pragma once
// The scrollable picture control of the preview: shows a bitmap at a zoom
// factor, centred when smaller than the control, with a rectangle selection whose
// border marches, a lifted copy of the selection that can be moved or dragged
// out as a bitmap, and copying of the selection to the clipboard.

#include "viewer/formats/qrnformatsviews.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QTimer>

#include <optional>

namespace tessaro {

// A zoom factor kept as a fraction so that screen and picture coordinates
// convert back and forth with the same rounding.
struct TZoom {
    qint64 Numerator = 10000;
    qint64 Denominator = 10000;
    double Factor() const { return double(Numerator) / double(Denominator); }
    void SetFactor(double factor);
    int ToScreen(double value) const;
    int ToPicture(double value) const;
};

enum TGrEditMode { gemSelect };

class TGrEdit2 : public QAbstractScrollArea, public TGraphicsView {
    Q_OBJECT
public:
    explicit TGrEdit2(QWidget* parent = nullptr);
    ~TGrEdit2() override;

    // TGraphicsView
    void LoadBitmapFile(const QString& fileName) override;
    void SetGraphic(const QImage& graphic) override;
    void CopyPictureTo(QImage& graphic) const override;
    QImage& BeginDirectDrawing(const QSize& size) override;
    void PictureDrawn() override;
    void SaveBitmapFile(const QString& fileName) override;
    QSize PictureSize() const override { return FPicture.size(); }

    const QImage& Picture() const { return FPicture; }

    double Zoom() const { return FZoom.Factor(); }
    void SetZoom(double factor);
    double MinZoom() const { return FMinZoom; }
    double MaxZoom() const { return FMaxZoom; }
    void SetMinZoom(double value) { FMinZoom = value; }
    void SetMaxZoom(double value) { FMaxZoom = value; }
    bool AutoZoom() const { return FAutoZoom; }
    void SetAutoZoom(bool on);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool on) { FReadOnly = on; }
    QColor BackColor() const { return FBackColor; }
    void SetBackColor(const QColor& color) { FBackColor = color; }
    TGrEditMode Mode() const { return gemSelect; }

    void SelectWholePicture();
    // Commits the floating copy and removes the selection.
    void DropSelection();
    bool HasSelection() const { return FSelection.has_value(); }
    // Picture pixels, right and bottom inclusive as QRect keeps them.
    QRect Selection() const { return FSelection.value_or(QRect()); }
    bool HasFloatingCopy() const { return FFloat.has_value(); }
    // The floating copy's bitmap, else the selected pixels; null without a selection.
    QImage SelectionImage() const;
    void CopySelectionToClipboard();

    // Where the picture's top-left corner is on the viewport.
    QPoint PictureOrigin() const { return FOrigin; }
    int BorderPhase() const { return FPhase; }
    // A rubber band is being drawn (Esc ends it).
    bool DrawingBand() const { return FState == TMouseState::RubberBand; }
    bool BorderAnimating() const { return FBorderTimer.isActive(); }

    // Screen (viewport) and picture coordinates at the current zoom and origin.
    QPoint ScreenToPicture(QPoint screen) const;
    QPoint PictureToScreen(QPoint picture) const;

Q_SIGNALS:
    // kind 0: the mouse position; kind 1: the size of the band being drawn.
    void MousePosChange(int x, int y, int kind);
    void ZoomChange();
    void PictureChanged();
    // A new picture is being taken: 0 when it starts, 100 when it is in place
    // (also when loading failed).
    void Progress(int percent);
    void Change();

protected:
    // Starts the drag of a lifted copy that left the control; a seam for tests.
    virtual void StartBitmapDrag(const QImage& bitmap, Qt::DropActions actions);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class TMouseState { None, RubberBand, MaybeDrag, Moving };
    struct TFloatRegion {
        QImage Bitmap;
        QPoint Position; // top left in picture pixels
        QPoint Grab;     // mouse offset inside it, picture pixels
        QRect Rect() const { return QRect(Position, Bitmap.size()); }
    };

    void NewPicture(QImage picture);
    void LayOut();
    void UpdateOrigin();
    QRect PictureRectToScreen(const QRect& picture) const;
    void AdvanceBorder();
    void RemoveSelection();
    void CommitFloat();
    void LiftSelection(bool keepPixels);
    void MoveFloatTo(QPoint position);
    void EndMouseAction();
    void UpdateCursor(QPoint screen, Qt::KeyboardModifiers modifiers);
    QRect BandRect() const;

    QImage FPicture;
    TZoom FZoom;
    double FMinZoom = 0.1;
    double FMaxZoom = 10.0;
    bool FAutoZoom = false;
    bool FReadOnly = false;
    QColor FBackColor = Qt::black;
    QPoint FOrigin;

    std::optional<QRect> FSelection;
    int FPhase = 0;
    QTimer FBorderTimer;
    std::optional<TFloatRegion> FFloat;

    TMouseState FState = TMouseState::None;
    QPoint FPressScreen;
    QPoint FPressPicture;
    QPoint FBandEnd; // picture pixels
};

} // namespace tessaro
