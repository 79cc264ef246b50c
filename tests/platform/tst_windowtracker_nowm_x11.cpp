// The window tracker on a bare server: no window manager, so the top-level
// windows are the root's children and activation sets the input focus itself.

#include "platform/x11/x11keyinjector.h"
#include "platform/x11/x11windowtracker.h"
#include "support/x11testmain.h"
#include "tst_keys_probe.h"

#include <QTest>

using namespace tessaro::platform;
using tessaro::test::Probe;

class TestWindowTrackerNoWm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void activateSetsFocusAndRaises();
};

void TestWindowTrackerNoWm::activateSetsFocusAndRaises() {
    X11WindowTracker tracker;
    X11KeyInjector keys;
    Probe a, b;
    QVERIFY(a.start("a"));
    QVERIFY(b.start("b"));

    QVERIFY(tracker.activate(a.window()));
    QTRY_COMPARE(tracker.foregroundWindow(), a.window());
    QVERIFY(keys.sendCharacter(U'x'));
    QCOMPARE(a.text(keys), QString("x"));

    QVERIFY(tracker.activate(b.window()));
    QTRY_COMPARE(tracker.foregroundWindow(), b.window());
    QCOMPARE(tracker.windowBelow(b.window()), a.window());
    QVERIFY(tracker.activate(a.window()));
    QTRY_COMPARE(tracker.foregroundWindow(), a.window());
    QCOMPARE(tracker.windowBelow(a.window()), b.window());
    QCOMPARE(tracker.windowBelow(b.window()), WindowId(0));
}

TESSARO_X11_TEST_MAIN(TestWindowTrackerNoWm)
#include "tst_windowtracker_nowm_x11.moc"
