// The window tracker under a real window manager (openbox on a private Xvfb):
// probe programs are the other applications' windows, plain QWindows our own.
// The rules are the contract table that the scripted tracker runs as well.

#include "platform/x11/x11keyinjector.h"
#include "platform/x11/x11windowtracker.h"
#include "support/x11testmain.h"
#include "tst_keys_probe.h"
#include "windowtracker_contract.h"

#include <QHash>
#include <QRasterWindow>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace tessaro::platform;
using tessaro::test::Probe;
namespace contract = tessaro::test::trackercontract;

namespace {

constexpr int kWaitMs = 10000;

// Whether the window manager lists `window` in its stacking order: a window
// started minimized never comes to the front, so this is how to know that the
// manager has placed it.
bool managed(WindowId window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_CLIENT_LIST_STACKING";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    bool found = false;
    if (atom) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 65536), nullptr);
        if (r && r->format == 32) {
            const auto* ids = static_cast<const quint32*>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
                found = found || ids[i] == window;
        }
        std::free(r);
    }
    std::free(atom);
    xcb_disconnect(c);
    return found;
}

} // namespace

class TestWindowTrackerX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void contract_data();
    void contract();
    void activatedWindowTakesKeys();
    void unknownWindows();

private:
    X11WindowTracker m_tracker;
};

void TestWindowTrackerX11::initTestCase() {
    QVERIFY(m_tracker.isConnected());
}

void TestWindowTrackerX11::contract_data() {
    contract::addRows();
}

void TestWindowTrackerX11::contract() {
    QFETCH(QList<contract::Window>, topDown);
    QFETCH(QList<contract::Step>, steps);
    // The stack is built from the bottom up: each new window goes on top.
    std::vector<std::unique_ptr<Probe>> probes;
    std::vector<std::unique_ptr<QRasterWindow>> own;
    QHash<QString, WindowId> ids{{contract::kUnknown, 0x7fffff00}};
    QHash<WindowId, QString> names{{0, QString()}};
    for (auto it = topDown.crbegin(); it != topDown.crend(); ++it) {
        WindowId id = 0;
        if (it->own) {
            auto w = std::make_unique<QRasterWindow>();
            w->setTitle(it->name);
            w->resize(200, 100);
            it->shown ? w->show() : w->showMinimized();
            id = w->winId();
            own.push_back(std::move(w));
        } else {
            auto p = std::make_unique<Probe>();
            QVERIFY(p->start(it->name, it->shown ? QStringList() : QStringList{"--minimized"}));
            id = p->window();
            probes.push_back(std::move(p));
        }
        ids.insert(it->name, id);
        names.insert(id, it->name);
        if (it->shown)
            QTRY_COMPARE_WITH_TIMEOUT(m_tracker.foregroundWindow(), id, kWaitMs);
        else
            QTRY_VERIFY_WITH_TIMEOUT(managed(id), kWaitMs);
    }
    for (const contract::Step& s : std::as_const(steps)) {
        switch (s.kind) {
        case contract::Step::Below: {
            // The manager may still be settling after an activation.
            const auto below = [&] {
                return names.value(m_tracker.windowBelow(ids.value(s.window)));
            };
            QTRY_VERIFY2_WITH_TIMEOUT(below() == s.expect,
                                      qPrintable(s.window + QStringLiteral(": ") + below()),
                                      kWaitMs);
            break;
        }
        case contract::Step::Activate:
            QVERIFY(m_tracker.activate(ids.value(s.window)));
            QTRY_COMPARE_WITH_TIMEOUT(names.value(m_tracker.foregroundWindow()), s.window, kWaitMs);
            break;
        case contract::Step::Refused:
            QVERIFY(!m_tracker.activate(ids.value(s.window)));
            break;
        }
    }
}

void TestWindowTrackerX11::activatedWindowTakesKeys() {
    Probe a, b;
    QVERIFY(a.start("a"));
    QTRY_COMPARE_WITH_TIMEOUT(m_tracker.foregroundWindow(), a.window(), kWaitMs);
    QVERIFY(b.start("b"));
    QTRY_COMPARE_WITH_TIMEOUT(m_tracker.foregroundWindow(), b.window(), kWaitMs);
    QVERIFY(m_tracker.activate(a.window()));
    QTRY_COMPARE_WITH_TIMEOUT(m_tracker.foregroundWindow(), a.window(), kWaitMs);
    // Typed keys arrive in the activated window's field.
    X11KeyInjector keys;
    QVERIFY(keys.sendCharacter(U'q'));
    QCOMPARE(a.text(keys), QString("q"));
}

void TestWindowTrackerX11::unknownWindows() {
    QCOMPARE(m_tracker.windowBelow(0), WindowId(0));
    QCOMPARE(m_tracker.windowBelow(WindowId(1) << 40), WindowId(0));
    QVERIFY(!m_tracker.activate(0));
    QVERIFY(!m_tracker.activate(WindowId(1) << 40));
}

TESSARO_X11_TEST_MAIN_WITH_WM(TestWindowTrackerX11)
#include "tst_windowtracker_x11.moc"
