// The scripted window tracker and hot keys that the paste and shortcut logic is
// tested against: they must keep the rules of the real ones.

#include "platform/fake/fakehotkeys.h"
#include "platform/fake/fakewindowtracker.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessaro::platform;
using W = FakeWindowTracker::Window;

class TestWindowTracker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void walk_data();
    void walk();
    void activateMovesToTop();
    void fakeHotKeys();
};

void TestWindowTracker::walk_data() {
    QTest::addColumn<QList<W>>("stack");
    QTest::addColumn<WindowId>("from");
    QTest::addColumn<WindowId>("below");
    const qint64 own = 1, other = 2;
    const QList<W> stack{
        {10, true, own}, {11, false, other}, {12, true, own}, {13, true, other}, {14, true, other}};
    QTest::newRow("skips hidden and own") << stack << WindowId(10) << WindowId(13);
    QTest::newRow("next one down") << stack << WindowId(13) << WindowId(14);
    QTest::newRow("bottom") << stack << WindowId(14) << WindowId(0);
    QTest::newRow("from a hidden one") << stack << WindowId(11) << WindowId(13);
    QTest::newRow("unknown start") << stack << WindowId(99) << WindowId(0);
    QTest::newRow("nothing but own")
        << QList<W>{{1, true, own}, {2, true, own}} << WindowId(1) << WindowId(0);
}

void TestWindowTracker::walk() {
    QFETCH(QList<W>, stack);
    QFETCH(WindowId, from);
    QFETCH(WindowId, below);
    FakeWindowTracker t(1);
    t.setStack(stack);
    QCOMPARE(t.windowBelow(from), below);
}

void TestWindowTracker::activateMovesToTop() {
    FakeWindowTracker t(1);
    t.setStack({{1, true, 1}, {2, true, 2}, {3, true, 3}});
    t.setForeground(1);
    QVERIFY(t.activate(3));
    QCOMPARE(t.foregroundWindow(), WindowId(3));
    QCOMPARE(t.windowBelow(3), WindowId(2));
    QVERIFY(!t.activate(42));
    QCOMPARE(t.activations(), QList<WindowId>{3});
}

void TestWindowTracker::fakeHotKeys() {
    FakeHotKeys keys;
    QSignalSpy spy(&keys, &GlobalHotKeys::pressed);
    QVERIFY(keys.registerHotKey(1000, 0xc056));
    QVERIFY(!keys.registerHotKey(1001, 0xc056)); // taken
    keys.refuseNext();
    QVERIFY(!keys.registerHotKey(1001, 0xc057));
    QVERIFY(keys.registerHotKey(1001, 0xc057));
    QVERIFY(!keys.registerHotKey(1002, 0x4000)); // no key
    keys.press(0xc057);
    keys.press(0x4056); // not registered
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1001);
    keys.unregisterHotKey(1001);
    keys.press(0xc057);
    QCOMPARE(spy.size(), 1);
}

QTEST_GUILESS_MAIN(TestWindowTracker)
#include "tst_windowtracker.moc"
