// The scripted window tracker and hot keys that the paste and shortcut logic is
// tested against: they must keep the rules of the real ones. The window rules
// are the shared contract table, which the X11 tracker runs as well.

#include "platform/fake/fakehotkeys.h"
#include "platform/fake/fakewindowtracker.h"
#include "windowtracker_contract.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>

using namespace tessaro::platform;
namespace contract = tessaro::test::trackercontract;

class TestWindowTracker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contract_data();
    void contract();
    void activationNotHonoured();
    void fakeHotKeys();
};

void TestWindowTracker::contract_data() {
    contract::addRows();
}

void TestWindowTracker::contract() {
    QFETCH(QList<contract::Window>, topDown);
    QFETCH(QList<contract::Step>, steps);
    constexpr qint64 ownPid = 1;
    FakeWindowTracker t(ownPid);
    QHash<QString, WindowId> ids{{contract::kUnknown, 99}};
    QHash<WindowId, QString> names{{0, QString()}};
    QList<FakeWindowTracker::Window> stack;
    for (const contract::Window& w : std::as_const(topDown)) {
        const WindowId id = 10 + stack.size();
        ids.insert(w.name, id);
        names.insert(id, w.name);
        stack.append({id, w.shown, w.own ? ownPid : 100 + stack.size()});
        if (w.shown && !t.foregroundWindow())
            t.setForeground(id);
    }
    t.setStack(stack);
    for (const contract::Step& s : std::as_const(steps)) {
        switch (s.kind) {
        case contract::Step::Below: {
            const QString below = names.value(t.windowBelow(ids.value(s.window)));
            QVERIFY2(below == s.expect, qPrintable(s.window + QStringLiteral(": ") + below));
        } break;
        case contract::Step::Activate:
            QVERIFY(t.activate(ids.value(s.window)));
            QCOMPARE(names.value(t.foregroundWindow()), s.window);
            break;
        case contract::Step::Refused:
            QVERIFY(!t.activate(ids.value(s.window)));
            break;
        }
    }
}

// The fake's own control: a manager that does not honour a request changes nothing.
void TestWindowTracker::activationNotHonoured() {
    FakeWindowTracker t(1);
    t.setStack({{1, true, 1}, {2, true, 2}, {3, false, 3}});
    t.setForeground(1);
    t.setActivationHonoured(false);
    QVERIFY(t.activate(3));
    QCOMPARE(t.foregroundWindow(), WindowId(1));
    QCOMPARE(t.windowBelow(1), WindowId(2));
    QCOMPARE(t.windowBelow(2), WindowId(0));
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
