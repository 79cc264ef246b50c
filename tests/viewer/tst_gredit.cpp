// The graphics view: zoom steps, centring and scrolling, rubber-band selection,
// copying, lifting and moving a copy, arrow keys, drag out, direct drawing.

#include "support/fixtures.h"
#include "viewer/formats/qrnformatsmembers.h"
#include "viewer/ui/gredit2.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaro;

namespace {

// Every pixel differs from its neighbours, so an off-by-one copy shows.
QImage gradient(int w, int h) {
    // RGB32 carries no alpha, so copies converted to RGB32 compare exactly. Pixel (10, 10) is
    // qRgb(70, 50, 20). The masks wrap the red channel: x = 37 gives 259 & 255 = 3.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, (x + y) & 255));
    return img;
}

// Records the bitmap and actions of each drag and counts the calls, so dragOut can read what a
// drag would carry; the base StartBitmapDrag is never called.
class RecordingView final : public TGrEdit2 {
public:
    QImage dragged;
    Qt::DropActions actions;
    int drags = 0;

protected:
    void StartBitmapDrag(const QImage& bitmap, Qt::DropActions a) override {
        dragged = bitmap;
        actions = a;
        ++drags;
    }
};

} // namespace

class TestGrEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TESSARO_REQUIRE_FIXTURES("metafile"); }
    void zoomSteps_data();
    void zoomSteps();
    void zoomRules();
    void centredAndScrolled();
    void selectAndCopy();
    void liftAndMove_data();
    void liftAndMove();
    void arrowKeys();
    void escEndsTheBand();
    void progressOfANewPicture();
    void drops_data();
    void drops();
    void dragOut_data();
    void dragOut();
    void iconOnBlack();
    void screenshot();

private:
    // Press, one move, release: a rubber band, or a drag when the press lands inside a selection.
    void select(RecordingView& view, QPoint from, QPoint to);
};

void TestGrEdit::zoomSteps_data() {
    QTest::addColumn<double>("step");
    QTest::addColumn<QList<double>>("factors");
    // Zoom is rounded to four decimals and each step multiplies the rounded value: 5.0625 * 1.5 =
    // 7.59375 becomes 7.5938. The next step, 11.39, is clamped to 10.
    QTest::newRow("in") << 1.5 << QList<double>{1.5, 2.25, 3.375, 5.0625, 7.5938, 10.0, 10.0};
    // 1/1.5 rounds to 0.6667. Then 0.6667 * 0.6667 = 0.44449 becomes 0.4445, not 0.4444, because
    // the rounding accumulates. The bottom clamp is 0.1.
    QTest::newRow("out") << 1 / 1.5
                         << QList<double>{0.6667, 0.4445, 0.2963, 0.1975, 0.1317, 0.1, 0.1};
}

void TestGrEdit::zoomSteps() {
    QFETCH(double, step);
    QFETCH(QList<double>, factors);
    TGrEdit2 view;
    QSignalSpy changes(&view, &TGrEdit2::ZoomChange);
    for (double want : factors) {
        view.SetZoom(view.Zoom() * step);
        QCOMPARE(view.Zoom(), want);
    }
    // Seven writes are made, and the last one sets 10 to 10, so six ZoomChange signals are
    // expected.
    QCOMPARE(changes.count(), factors.size() - 1); // the last write changes nothing
}

void TestGrEdit::zoomRules() {
    TGrEdit2 view;
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // 1.0000005 rounds to 1.0 at four decimals, so the zoom stays where it was.
    view.SetZoom(1.0000005); // too small a change
    QCOMPARE(view.Zoom(), 1.0);
    view.SetGraphic(gradient(400, 100));
    view.SetAutoZoom(true);
    // Auto zoom fits the 400-pixel width to the viewport, rounded to four decimals; a 300-pixel
    // viewport would give 0.75.
    QCOMPARE(view.Zoom(), double(qRound(10000.0 * view.viewport()->width() / 400)) / 10000);
    view.SetZoom(3.0); // ignored while zooming automatically
    QVERIFY(view.Zoom() < 1.0);
    // The fitted picture needs no horizontal scrolling, so the scroll range is 0.
    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
}

void TestGrEdit::centredAndScrolled() {
    TGrEdit2 view;
    // With no frame, the viewport is the full 300 x 200.
    view.setFrameShape(QFrame::NoFrame);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetGraphic(gradient(100, 50));
    // The picture is centred: (300 - 100) / 2 = 100 and (200 - 50) / 2 = 75.
    QCOMPARE(view.PictureOrigin(), QPoint(100, 75));
    QImage shot = view.viewport()->grab().toImage();
    // Each of these probes is one pixel outside the picture, where the surround is black.
    QCOMPARE(shot.pixelColor(99, 80), QColor(Qt::black));  // frame left
    QCOMPARE(shot.pixelColor(200, 80), QColor(Qt::black)); // frame right
    QCOMPARE(shot.pixelColor(120, 74), QColor(Qt::black)); // frame top
    // Screen (110, 85) is picture (10, 10) at zoom 1.
    QCOMPARE(shot.pixel(100 + 10, 75 + 10), gradient(100, 50).pixel(10, 10));
    // Zoomed to 2.25 it no longer fits: it scrolls and the origin follows.
    view.SetZoom(2.25);
    const int vw = view.viewport()->width();
    // The horizontal range is the scaled width, 100 * 2.25 = 225, minus the viewport width,
    // floored at 0.
    QCOMPARE(view.horizontalScrollBar()->maximum(), qMax(0, qRound(225.0) - vw));
    view.SetZoom(4);
    view.horizontalScrollBar()->setValue(50);
    // At zoom 4 the picture is 400 wide, so scrolling by 50 moves the origin to -50.
    QCOMPARE(view.PictureOrigin().x(), -50);
}

void TestGrEdit::select(RecordingView& view, QPoint from, QPoint to) {
    QWidget* vp = view.viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    // The move is built by hand so that its buttons() reports the left button held between press
    // and release.
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
}

void TestGrEdit::selectAndCopy() {
    RecordingView view;
    view.setFrameShape(QFrame::NoFrame);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage picture = gradient(100, 50);
    view.SetGraphic(picture);
    view.SetZoom(2);
    QSignalSpy pos(&view, &TGrEdit2::MousePosChange);
    const QPoint o = view.PictureOrigin();
    // At zoom 2, screen offsets (20, 10) to (60, 50) map to picture (10, 5) to (30, 25), which
    // gives the 20 x 20 selection.
    select(view, o + QPoint(20, 10), o + QPoint(60, 50));
    QVERIFY(!pos.isEmpty());
    QCOMPARE(pos.last(), (QList<QVariant>{20, 20, 1})); // band size in picture pixels
    QCOMPARE(view.Selection(), QRect(10, 5, 20, 20));
    QVERIFY(view.BorderAnimating());
    const int phase = view.BorderPhase();
    // The marching border must advance on its own within a second.
    QTRY_VERIFY_WITH_TIMEOUT(view.BorderPhase() != phase, 1000);
    view.CopySelectionToClipboard();
    // The clipboard image is converted to RGB32 before comparing, since only the pixels are
    // checked.
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
             picture.copy(10, 5, 20, 20));
    view.SelectWholePicture();
    QCOMPARE(view.Selection(), picture.rect());
    // A click outside drops the selection; an empty band makes none.
    select(view, o + QPoint(-5, -5), o + QPoint(-5, 30));
    QVERIFY(!view.HasSelection());
}

void TestGrEdit::liftAndMove_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only keeps the pixels") << true;
    QTest::newRow("editable leaves the back colour") << false;
}

void TestGrEdit::liftAndMove() {
    QFETCH(bool, readOnly);
    RecordingView view;
    view.setFrameShape(QFrame::NoFrame);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage picture = gradient(100, 50);
    view.SetGraphic(picture);
    view.SetReadOnly(readOnly);
    const QPoint o = view.PictureOrigin();
    select(view, o + QPoint(10, 10), o + QPoint(30, 30));
    // Picture pixels equal screen offsets here, so the zoom is 1.
    QCOMPARE(view.Selection(), QRect(10, 10, 20, 20));
    // Press inside, move by (40, 5): lifted and moved.
    select(view, o + QPoint(15, 15), o + QPoint(55, 20));
    QVERIFY(view.HasFloatingCopy());
    QCOMPARE(view.Selection(), QRect(50, 15, 20, 20));
    QCOMPARE(view.SelectionImage().convertToFormat(QImage::Format_RGB32),
             picture.copy(10, 10, 20, 20));
    // An editable picture leaves black where the copy was lifted; a read-only one keeps the source
    // pixels.
    QCOMPARE(view.Picture().pixel(12, 12), readOnly ? picture.pixel(12, 12) : qRgb(0, 0, 0));
    view.DropSelection();
    QVERIFY(!view.HasFloatingCopy());
    // DropSelection merges the floating copy, so the original (10, 10) now sits at (50, 15).
    QCOMPARE(view.Picture().pixel(50, 15), picture.pixel(10, 10)); // committed
}

void TestGrEdit::arrowKeys() {
    RecordingView view;
    view.setFrameShape(QFrame::NoFrame);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage picture = gradient(100, 50);
    view.SetGraphic(picture);
    view.SetReadOnly(true);
    const QPoint o = view.PictureOrigin();
    select(view, o + QPoint(10, 10), o + QPoint(30, 30));
    // Each arrow moves the selection by one pixel and lifts it as a floating copy.
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.Selection(), QRect(11, 11, 20, 20));
    QVERIFY(view.HasFloatingCopy());
    QCOMPARE(view.SelectionImage().convertToFormat(QImage::Format_RGB32),
             picture.copy(10, 10, 20, 20));
    QCOMPARE(view.Picture().pixel(10, 10), picture.pixel(10, 10)); // read-only keeps it
}

// Esc in the middle of a rubber band ends it: the release makes no selection.
void TestGrEdit::escEndsTheBand() {
    RecordingView view;
    view.setFrameShape(QFrame::NoFrame);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetGraphic(gradient(200, 150));
    QWidget* vp = view.viewport();
    const QPoint o = view.PictureOrigin();
    QTest::mousePress(vp, Qt::LeftButton, {}, o + QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, o + QPoint(60, 50), vp->mapToGlobal(o + QPoint(60, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    // The band is in progress while the left button is held.
    QVERIFY(view.DrawingBand());
    QTest::keyClick(&view, Qt::Key_Escape);
    QVERIFY(!view.DrawingBand());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, o + QPoint(60, 50));
    QVERIFY(!view.HasSelection());
    // Without the Esc the same band selects.
    select(view, o + QPoint(10, 10), o + QPoint(60, 50));
    // At zoom 1, offsets (10, 10) to (60, 50) give a 50 x 40 selection.
    QCOMPARE(view.Selection(), QRect(10, 10, 50, 40));
}

// Every new picture reports its progress from 0 to 100, also one that fails to load.
void TestGrEdit::progressOfANewPicture() {
    TGrEdit2 view;
    QSignalSpy progress(&view, &TGrEdit2::Progress);
    // Returns the values reported so far and clears the spy, so each step is checked on its own.
    const auto values = [&] {
        QList<int> v;
        for (const QList<QVariant>& args : std::as_const(progress))
            v << args.at(0).toInt();
        progress.clear();
        return v;
    };
    view.SetGraphic(gradient(20, 10));
    QCOMPARE(values(), (QList<int>{0, 100}));

    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("picture.bmp"));
    QVERIFY(gradient(30, 20).save(bmp, "BMP"));
    view.LoadBitmapFile(bmp);
    QCOMPARE(values(), (QList<int>{0, 100}));
    QCOMPARE(view.PictureSize(), QSize(30, 20));

    const QString broken = dir.filePath(QStringLiteral("broken.bmp"));
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BM not a bitmap");
    }
    // A broken file may either throw or leave an empty picture, and both are accepted; the
    // progress pair must come either way.
    bool threw = false;
    try {
        view.LoadBitmapFile(broken);
    } catch (...) {
        threw = true;
    }
    QCOMPARE(values(), (QList<int>{0, 100}));
    if (!threw)
        QVERIFY(view.PictureSize().isEmpty());

    // Direct drawing reports its progress only once PictureDrawn is called.
    view.BeginDirectDrawing(QSize(8, 8));
    view.PictureDrawn();
    QCOMPARE(values(), (QList<int>{0, 100}));
}

void TestGrEdit::drops_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("picture"); // the drop offers a picture
    QTest::addColumn<bool>("taken");
    QTest::newRow("picture") << false << true << true;
    QTest::newRow("read-only view") << true << true << false;
    QTest::newRow("text only") << false << false << false;
}

// A picture dropped from another program becomes a floating copy at the drop
// point, selected, above the unchanged picture.
void TestGrEdit::drops() {
    QFETCH(bool, readOnly);
    QFETCH(bool, picture);
    QFETCH(bool, taken);
    RecordingView view;
    view.setFrameShape(QFrame::NoFrame);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage before = gradient(200, 150);
    view.SetGraphic(before);
    view.SetReadOnly(readOnly);
    QImage dropped(12, 8, QImage::Format_RGB32);
    dropped.fill(Qt::magenta);
    QMimeData data;
    if (picture)
        data.setImageData(dropped);
    else
        data.setText(QStringLiteral("no picture"));
    QWidget* vp = view.viewport();
    // The drop point is picture (40, 30) mapped to the screen, so a taken drop puts the
    // selection's top left there.
    const QPoint at = view.PictureToScreen(QPoint(40, 30));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent over(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &over);
    // Whether the drag-move event is accepted decides whether the drop is taken.
    QCOMPARE(over.isAccepted(), taken);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &drop);
    QCOMPARE(drop.isAccepted(), taken);
    QCOMPARE(view.HasFloatingCopy(), taken);
    if (taken) {
        // The selection takes the dropped image's 12 x 8 size.
        QCOMPARE(view.Selection(), QRect(40, 30, 12, 8));
        QCOMPARE(view.SelectionImage().convertToFormat(QImage::Format_RGB32), dropped);
    } else {
        QVERIFY(!view.HasSelection());
    }
    QImage shown;
    view.CopyPictureTo(shown);
    // CopyPictureTo yields the picture without the floating copy, which is still unchanged.
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), before);
}

void TestGrEdit::dragOut_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("actions");
    QTest::newRow("read-only copies") << true << int(Qt::CopyAction);
    QTest::newRow("editable copies or moves") << false << int(Qt::CopyAction | Qt::MoveAction);
}

void TestGrEdit::dragOut() {
    QFETCH(bool, readOnly);
    QFETCH(int, actions);
    RecordingView view;
    view.setFrameShape(QFrame::NoFrame);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage picture = gradient(100, 50);
    view.SetGraphic(picture);
    view.SetReadOnly(readOnly);
    const QPoint o = view.PictureOrigin();
    select(view, o + QPoint(10, 10), o + QPoint(30, 30));
    // The second press starts inside the selection and ends at (-20, 40), left of the viewport,
    // which starts exactly one drag.
    select(view, o + QPoint(15, 15), QPoint(-20, 40)); // leaves the control
    QCOMPARE(view.drags, 1);
    // A read-only view offers only copying.
    QCOMPARE(int(view.actions), actions);
    QCOMPARE(view.dragged.convertToFormat(QImage::Format_RGB32), picture.copy(10, 10, 20, 20));
}

void TestGrEdit::iconOnBlack() {
    QTemporaryDir dir;
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    // Only the middle 8 x 8 square is opaque; the border stays transparent.
    QPainter(&icon).fillRect(4, 4, 8, 8, Qt::yellow);
    const QString path = dir.filePath("a.ico");
    QVERIFY(icon.save(path, "ico"));
    TGrEdit2 view;
    QSignalSpy changed(&view, &TGrEdit2::Change);
    QString info;
    // Loading the icon emits Change once.
    TIconFormat().LoadAsGraphics(path, view, info);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(view.PictureSize(), QSize(16, 16));
    // A transparent pixel comes out black, while (8, 8) inside the square stays yellow.
    QCOMPARE(view.Picture().pixelColor(1, 1), QColor(Qt::black));
    QCOMPARE(view.Picture().pixelColor(8, 8), QColor(Qt::yellow));
}

void TestGrEdit::screenshot() {
    RecordingView view;
    view.resize(480, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TMetafileFormat metafile;
    QString info;
    metafile.LoadAsGraphics(QStringLiteral(TESSARO_FIXTURES "/metafile/gnuplot-filled.emf"), view,
                            info);
    view.SetZoom(2.25);
    view.horizontalScrollBar()->setValue(300);
    view.verticalScrollBar()->setValue(250);
    const QPoint o = view.PictureOrigin();
    const QPoint a = view.PictureToScreen(QPoint(170, 140)) - o + o;
    select(view, a, a + QPoint(200, 120));
    QVERIFY(view.HasSelection());
    // Pictures for a person to look at; the checks below are what a user sees.
    view.grab().save(QStringLiteral(TESSARO_BIN_DIR "/../gredit-zoomed-selection.png"));
    view.SetZoom(0.5);
    const QImage shot = view.viewport()->grab().toImage();
    shot.save(QStringLiteral(TESSARO_BIN_DIR "/../gredit-centred.png"));

    // Centred at half size, the plot's red area is where the picture maps it,
    // and around the picture there is none of it.
    const QImage& picture = view.Picture();
    const auto red = [](const QColor& c) {
        return c.red() > 150 && c.green() < 100 && c.blue() < 100;
    };
    QPoint inside(-1, -1);
    // The scan starts at half height within the middle half of the width, in steps of 4. It
    // requires red also 6 pixels right and 6 below, then takes the point 3 pixels in, so the probe
    // is not on an edge.
    for (int y = picture.height() / 2; y < picture.height() && inside.x() < 0; y += 4)
        for (int x = picture.width() / 4; x < picture.width() * 3 / 4; x += 4)
            if (red(picture.pixelColor(x, y)) && red(picture.pixelColor(x + 6, y)) &&
                red(picture.pixelColor(x, y + 6))) {
                inside = QPoint(x + 3, y + 3);
                break;
            }
    QVERIFY(inside.x() >= 0);
    // At zoom 0.5 that picture point, mapped to the screen, must show red.
    QVERIFY(red(shot.pixelColor(view.PictureToScreen(inside))));
    const QPoint origin = view.PictureOrigin();
    // The origin lies more than 2 pixels in, so the picture is inset on both axes.
    QVERIFY(origin.x() > 2 && origin.y() > 2);
    // Halfway between the viewport corner and the origin lies the surround, which must carry none
    // of the plot's red.
    QVERIFY(!red(shot.pixelColor(origin.x() / 2, origin.y() / 2)));
}

QTEST_MAIN(TestGrEdit)
#include "tst_gredit.moc"
