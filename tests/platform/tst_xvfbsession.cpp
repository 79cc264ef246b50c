// The test harness itself: every session gets a display of its own, the window
// manager is up when asked for, and nothing outlives the session.

#include "support/xvfbsession.h"

#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using tessaro::test::XvfbSession;

namespace {

// Connects to the named display and reports whether the connection came up without error;
// xcb_connect hands back a connection object even when it fails, so it is disconnected in both
// cases.
bool accepts(const QString& display) {
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    const bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}

// Reports a window manager only when the root window's _NET_SUPPORTING_WM_CHECK property holds
// exactly one window id; because the atom is interned with only_if_exists set, a server where no
// client ever created that atom answers XCB_NONE and the property read is skipped.
bool hasWindowManager(const QString& display) {
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    auto* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    bool found = false;
    if (a && a->atom != XCB_NONE) {
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, a->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        found = r && xcb_get_property_value_length(r) == 4;
        std::free(r);
    }
    std::free(a);
    xcb_disconnect(c);
    return found;
}

} // namespace

class TestXvfbSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sessions nest: each newly started one points DISPLAY at its own server, and leaving the
    // scope must restore the earlier DISPLAY and shut both servers down so that nothing accepts
    // connections any more.
    void sessionsAreSeparateAndEndCleanly() {
        const QByteArray before = qgetenv("DISPLAY");
        QString bare, managed;
        {
            XvfbSession first;
            QVERIFY2(first.isRunning(), qPrintable(first.errorString()));
            QCOMPARE(qgetenv("DISPLAY"), first.display().toLatin1());
            XvfbSession second(XvfbSession::WindowManager::Openbox);
            QVERIFY2(second.isRunning(), qPrintable(second.errorString()));
            bare = first.display();
            managed = second.display();
            QVERIFY(bare != managed);
            QCOMPARE(qgetenv("DISPLAY"), managed.toLatin1());
            QVERIFY(accepts(bare));
            QVERIFY(!hasWindowManager(bare));
            QVERIFY(hasWindowManager(managed));
        }
        QCOMPARE(qgetenv("DISPLAY"), before);
        QVERIFY(!accepts(bare));
        QVERIFY(!accepts(managed));
    }
};

QTEST_GUILESS_MAIN(TestXvfbSession)
#include "tst_xvfbsession.moc"
