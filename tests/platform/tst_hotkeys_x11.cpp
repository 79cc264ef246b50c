// System-wide hot keys on a private Xvfb, pressed by xdotool (a foreign client)
// and contested by other clients' grabs.

#include "platform/keyinjector.h"
#include "platform/x11/keymap.h"
#include "platform/x11/x11hotkeys.h"
#include "platform/x11/x11keyinjector.h"
#include "support/x11testmain.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>

using namespace tessaro::platform;

namespace {

constexpr quint16 kCtrlAltV = shortcut::kCtrl | shortcut::kAlt | 'V';
constexpr quint16 kCtrlAltB = shortcut::kCtrl | shortcut::kAlt | 'B';
constexpr int kId = 1000;
// A combination pressed after the ones that must not fire: once its press is
// reported, every press before it has been too (one connection, in order).
constexpr int kMarkId = 2000;

void xdotoolKey(const QString& combo) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), combo}), 0);
}

// A client of its own that grabs one exact modifier set of a key, the way
// another program's hot key would.
class ForeignGrab {
public:
    ForeignGrab() : m_c(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~ForeignGrab() { xcb_disconnect(m_c); }
    // True when the keyboard is free to be grabbed (and it is let go again at once).
    bool keyboardFree() {
        xcb_grab_keyboard_reply_t* r =
            xcb_grab_keyboard_reply(m_c,
                                    xcb_grab_keyboard(m_c, 0, m_root, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr);
        const bool free = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(r);
        xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        return free;
    }
    bool grab(quint8 keycode, quint16 mods) {
        xcb_generic_error_t* err =
            xcb_request_check(m_c, xcb_grab_key_checked(m_c, 1, m_root, mods, keycode,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(err);
        return err == nullptr;
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

} // namespace

class TestHotKeysX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pressFires();
    void firesWithNumLockOn();
    void heldCombinationFiresOnce();
    void heldKeyLeavesTheKeyboardFree();
    void heldByAnotherClientIsRefused();
    void partlyHeldLeavesNoGrabBehind();
    void sameCombinationTwiceIsRefused();
    void unregisterReleasesTheGrab();
    void badValues();
};

void TestHotKeysX11::pressFires() {
    X11HotKeys keys;
    QVERIFY(keys.isConnected());
    QSignalSpy spy(&keys, &GlobalHotKeys::pressed);
    QVERIFY(keys.registerHotKey(kId, kCtrlAltV));
    QVERIFY(keys.registerHotKey(kId + 1, shortcut::kShift | 0x7b)); // Shift+F12
    xdotoolKey("ctrl+alt+v");
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), kId);
    xdotoolKey("shift+F12");
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), kId + 1);
    // Other modifiers, or none, are other combinations.
    QVERIFY(keys.registerHotKey(kMarkId, kCtrlAltB));
    xdotoolKey("ctrl+v");
    xdotoolKey("ctrl+alt+shift+v");
    xdotoolKey("F12");
    xdotoolKey("ctrl+alt+b");
    QTRY_COMPARE(spy.size(), 3);
    QCOMPARE(spy.at(2).at(0).toInt(), kMarkId);
}

// Holding the combination makes the keyboard repeat the key; the user pressed
// once and wants one paste. Let go and pressed again, it fires again.
void TestHotKeysX11::heldCombinationFiresOnce() {
    X11HotKeys keys;
    QSignalSpy spy(&keys, &GlobalHotKeys::pressed);
    QVERIFY(keys.registerHotKey(kId, kCtrlAltV));
    QVERIFY(keys.registerHotKey(kMarkId, kCtrlAltB));
    // The hand holds the combination well past the keyboard's repeat delay, so
    // that the server repeats the key, lets go, and after a short pause presses
    // it again. The event loop runs meanwhile, as it does in the program.
    int repeatDelayMs = 0;
    {
        X11KeyInjector injector; // sets up XKB on a connection to read the delay
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        repeatDelayMs = x11::XkbKeymap(c).repeatDelayMs();
        xcb_disconnect(c);
    }
    QVERIFY2(repeatDelayMs > 0 && repeatDelayMs < 1000, qPrintable(QString::number(repeatDelayMs)));
    QProcess hand;
    hand.start(QStringLiteral("xdotool"),
               {"keydown", "ctrl+alt+v", "sleep", "1.5", "keyup", "v", "keyup", "ctrl+alt", "sleep",
                "0.3", "key", "ctrl+alt+v", "key", "ctrl+alt+b"});
    QVERIFY(hand.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(hand.state(), QProcess::NotRunning, 10000);
    QCOMPARE(hand.exitCode(), 0);
    QTRY_VERIFY(!spy.isEmpty() && spy.last().at(0).toInt() == kMarkId);
    QList<int> ids;
    for (const QList<QVariant>& args : std::as_const(spy))
        ids << args.at(0).toInt();
    QCOMPARE(ids, (QList<int>{kId, kId, kMarkId}));
    // Quick taps, each let go at once, are each a press.
    xdotoolKey("ctrl+alt+v");
    xdotoolKey("ctrl+alt+v");
    QTRY_COMPARE(spy.size(), 5);
}

void TestHotKeysX11::firesWithNumLockOn() {
    X11HotKeys keys;
    X11KeyInjector injector;
    QSignalSpy spy(&keys, &GlobalHotKeys::pressed);
    QVERIFY(keys.registerHotKey(kId, kCtrlAltV));
    QVERIFY(!injector.numLockOn());
    injector.toggleNumLock();
    QVERIFY(injector.numLockOn());
    xdotoolKey("ctrl+alt+v");
    QTRY_COMPARE(spy.size(), 1);
    // With Caps Lock on as well.
    xdotoolKey("Caps_Lock");
    xdotoolKey("ctrl+alt+v");
    QTRY_COMPARE(spy.size(), 2);
    xdotoolKey("Caps_Lock");
    injector.toggleNumLock();
    QVERIFY(!injector.numLockOn());
}

void TestHotKeysX11::heldKeyLeavesTheKeyboardFree() {
    // The press starts a grab of the whole keyboard for the hot key's owner; by
    // the time the signal arrives it is over, though the keys are still down.
    X11HotKeys keys;
    QSignalSpy spy(&keys, &GlobalHotKeys::pressed);
    QVERIFY(keys.registerHotKey(kId, kCtrlAltV));
    ForeignGrab other;
    QVERIFY(other.keyboardFree());
    bool freeWhenPressed = false;
    connect(&keys, &GlobalHotKeys::pressed, &keys, [&] { freeWhenPressed = other.keyboardFree(); });
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {"keydown", "ctrl+alt+v"}), 0);
    QTRY_COMPARE(spy.size(), 1);
    QVERIFY(freeWhenPressed);
    QVERIFY(other.keyboardFree());
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {"keyup", "ctrl+alt+v"}), 0);
    // Pressed again, it fires again.
    xdotoolKey("ctrl+alt+v");
    QTRY_COMPARE(spy.size(), 2);
}

void TestHotKeysX11::heldByAnotherClientIsRefused() {
    X11HotKeys other;
    QVERIFY(other.registerHotKey(1, kCtrlAltV));
    X11HotKeys keys;
    QSignalSpy spy(&keys, &GlobalHotKeys::pressed);
    QVERIFY(!keys.registerHotKey(kId, kCtrlAltV));
    // Another combination is still free.
    QVERIFY(keys.registerHotKey(kMarkId, kCtrlAltB));
    QSignalSpy otherSpy(&other, &GlobalHotKeys::pressed);
    xdotoolKey("ctrl+alt+v");
    xdotoolKey("ctrl+alt+b");
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), kMarkId);
    QTRY_COMPARE(otherSpy.size(), 1);
}

void TestHotKeysX11::partlyHeldLeavesNoGrabBehind() {
    X11KeyInjector injector; // sets up XKB on a connection to find the key
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::optional<quint8> keycode;
    quint16 alt = 0, numLock = 0;
    {
        tessaro::platform::x11::XkbKeymap map(c);
        keycode = map.keycodeForKeysym(XKB_KEY_v);
        alt = map.modifierForKeysym(XKB_KEY_Alt_L);
        numLock = map.modifierForKeysym(XKB_KEY_Num_Lock);
    }
    xcb_disconnect(c);
    QVERIFY(keycode && alt && numLock);
    const quint16 ctrlAlt = XCB_MOD_MASK_CONTROL | alt;

    {
        // Another client holds only the Num Lock variant: the whole key is refused...
        ForeignGrab foreign;
        QVERIFY(foreign.grab(*keycode, ctrlAlt | numLock));
        X11HotKeys keys;
        QVERIFY(!keys.registerHotKey(kId, kCtrlAltV));
        // ...and the variants it could grab were given back: a third client gets them.
        ForeignGrab third;
        QVERIFY(third.grab(*keycode, ctrlAlt));
        QVERIFY(third.grab(*keycode, ctrlAlt | XCB_MOD_MASK_LOCK));
        QVERIFY(third.grab(*keycode, ctrlAlt | numLock | XCB_MOD_MASK_LOCK));
    }
    X11HotKeys keys;
    QVERIFY(keys.registerHotKey(kId, kCtrlAltV));
}

void TestHotKeysX11::sameCombinationTwiceIsRefused() {
    X11HotKeys keys;
    QSignalSpy spy(&keys, &GlobalHotKeys::pressed);
    QVERIFY(keys.registerHotKey(kId, kCtrlAltV));
    QVERIFY(!keys.registerHotKey(kId + 1, kCtrlAltV));
    // The refusal did not disturb the first holder.
    xdotoolKey("ctrl+alt+v");
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), kId);
    // Registering an id again replaces its combination.
    QVERIFY(keys.registerHotKey(kId, shortcut::kCtrl | shortcut::kAlt | 'W'));
    QVERIFY(keys.registerHotKey(kId + 1, kCtrlAltV));
    xdotoolKey("ctrl+alt+w");
    xdotoolKey("ctrl+alt+v");
    QTRY_COMPARE(spy.size(), 3);
    QCOMPARE(spy.at(1).at(0).toInt(), kId);
    QCOMPARE(spy.at(2).at(0).toInt(), kId + 1);
}

void TestHotKeysX11::unregisterReleasesTheGrab() {
    X11HotKeys keys;
    QSignalSpy spy(&keys, &GlobalHotKeys::pressed);
    QVERIFY(keys.registerHotKey(kId, kCtrlAltV));
    QVERIFY(keys.registerHotKey(kMarkId, kCtrlAltB));
    keys.unregisterHotKey(kId);
    keys.unregisterHotKey(kId + 7); // never registered
    xdotoolKey("ctrl+alt+v");
    xdotoolKey("ctrl+alt+b");
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), kMarkId);
    X11HotKeys other;
    QVERIFY(other.registerHotKey(1, kCtrlAltV));
}

void TestHotKeysX11::badValues() {
    X11HotKeys keys;
    QVERIFY(!keys.registerHotKey(kId, 0));
    QVERIFY(!keys.registerHotKey(kId, shortcut::kCtrl));        // modifiers without a key
    QVERIFY(!keys.registerHotKey(kId, shortcut::kCtrl | 0xff)); // no such key
}

TESSARO_X11_TEST_MAIN(TestHotKeysX11)
#include "tst_hotkeys_x11.moc"
