// The window tracker under a real window manager (openbox on a private Xvfb):
// probe programs are the other applications' windows, plain QWindows our own.

#include "platform/x11/x11keyinjector.h"
#include "platform/x11/x11windowtracker.h"
#include "support/x11testmain.h"
#include "tst_keys_probe.h"

#include <QRasterWindow>
#include <QTest>

#include <memory>

using namespace tessaro::platform;
using tessaro::test::Probe;

class TestWindowTrackerX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void foregroundIsTheActiveWindow();
    void walkSkipsHiddenAndOwnWindows();
    void activationBringsAWindowToTheFront();
    void unknownWindows();

private:
    std::unique_ptr<QRasterWindow> showOwnWindow(const QString& title);

    X11WindowTracker m_tracker;
    // Stacked from the bottom up: a, own2, b, c (minimized), own1.
    Probe m_a, m_b, m_c;
    std::unique_ptr<QRasterWindow> m_own1, m_own2;
};

std::unique_ptr<QRasterWindow> TestWindowTrackerX11::showOwnWindow(const QString& title) {
    auto w = std::make_unique<QRasterWindow>();
    w->setTitle(title);
    w->resize(200, 100);
    w->show();
    return w;
}

void TestWindowTrackerX11::initTestCase() {
    QVERIFY(m_tracker.isConnected());
    QVERIFY(m_a.start("a"));
    QTRY_COMPARE_WITH_TIMEOUT(m_tracker.foregroundWindow(), m_a.window(), 10000);
    m_own2 = showOwnWindow("own2");
    QTRY_COMPARE_WITH_TIMEOUT(m_tracker.foregroundWindow(), WindowId(m_own2->winId()), 10000);
    QVERIFY(m_b.start("b"));
    QTRY_COMPARE_WITH_TIMEOUT(m_tracker.foregroundWindow(), m_b.window(), 10000);
    QVERIFY(m_c.start("c", {"--minimized"}));
    m_own1 = showOwnWindow("own1");
    QTRY_COMPARE_WITH_TIMEOUT(m_tracker.foregroundWindow(), WindowId(m_own1->winId()), 10000);
}

void TestWindowTrackerX11::foregroundIsTheActiveWindow() {
    QCOMPARE(m_tracker.foregroundWindow(), WindowId(m_own1->winId()));
    QVERIFY(QTest::qWaitForWindowActive(m_own1.get()));
}

void TestWindowTrackerX11::walkSkipsHiddenAndOwnWindows() {
    // c lies between own1 and b but is minimized.
    QCOMPARE(m_tracker.windowBelow(WindowId(m_own1->winId())), m_b.window());
    // own2 lies between b and a.
    QCOMPARE(m_tracker.windowBelow(m_b.window()), m_a.window());
    QCOMPARE(m_tracker.windowBelow(m_a.window()), WindowId(0));
    // The walk starts below the given window, whoever owns it.
    QCOMPARE(m_tracker.windowBelow(m_c.window()), m_b.window());
}

void TestWindowTrackerX11::activationBringsAWindowToTheFront() {
    QVERIFY(m_tracker.activate(m_a.window()));
    QTRY_COMPARE_WITH_TIMEOUT(m_tracker.foregroundWindow(), m_a.window(), 5000);
    // a is on top now; below it the walk finds b past our own windows.
    QCOMPARE(m_tracker.windowBelow(m_a.window()), m_b.window());
    QCOMPARE(m_tracker.windowBelow(WindowId(m_own1->winId())), m_b.window());
    // The activated window has the keyboard: typed keys arrive in its field.
    X11KeyInjector keys;
    QVERIFY(keys.sendCharacter(U'q'));
    QCOMPARE(m_a.text(keys), QString("q"));
    QVERIFY(m_tracker.activate(m_b.window()));
    QTRY_COMPARE_WITH_TIMEOUT(m_tracker.foregroundWindow(), m_b.window(), 5000);
}

void TestWindowTrackerX11::unknownWindows() {
    QCOMPARE(m_tracker.windowBelow(0), WindowId(0));
    QCOMPARE(m_tracker.windowBelow(0x7fffff00), WindowId(0));
    QCOMPARE(m_tracker.windowBelow(WindowId(1) << 40), WindowId(0));
    QVERIFY(!m_tracker.activate(0));
    QVERIFY(!m_tracker.activate(0x7fffff00));
    QVERIFY(!m_tracker.activate(WindowId(1) << 40));
}

TESSARO_X11_TEST_MAIN_WITH_WM(TestWindowTrackerX11)
#include "tst_windowtracker_x11.moc"
