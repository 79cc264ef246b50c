// Key injection against a real foreign window: the probe program has the focus
// on a private Xvfb with a window manager, we type into it through XTEST and
// read back what its text field received.

#include "platform/x11/x11keyinjector.h"
#include "platform/x11/x11windowtracker.h"
#include "support/x11testmain.h"
#include "tst_keys_probe.h"

#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace tessaro::platform;
using tessaro::test::Probe;
using tessaro::test::setLayout;

namespace {

constexpr int kVkShift = 0x10, kVkControl = 0x11, kVkBack = 0x08, kVkHome = 0x24, kVkDelete = 0x2e;

// The whole core keyboard map, to see that a borrowed key is given back.
QByteArray coreKeyboardMap() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    QByteArray out;
    if (auto* r = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, quint8(count)), nullptr)) {
        out = QByteArray(reinterpret_cast<const char*>(xcb_get_keyboard_mapping_keysyms(r)),
                         xcb_get_keyboard_mapping_keysyms_length(r) * 4);
        std::free(r);
    }
    xcb_disconnect(c);
    return out;
}

void tap(KeyInjector& keys, int vk) {
    keys.sendVirtualKey(vk, true);
    keys.sendVirtualKey(vk, false);
}

} // namespace

class TestKeysX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void typesText_data();
    void typesText();
    void heldModifiersAndEditingKeys();
    void characterWithoutKeyBorrowsSpareKeycode();
    void untypableCharacterSendsNothing();
    void numLockToggle();
    void capsLockState();

private:
    void clearField();
    X11KeyInjector m_keys;
    X11WindowTracker m_windows;
    Probe m_probe;
};

void TestKeysX11::initTestCase() {
    QVERIFY(m_keys.isConnected());
    QVERIFY(setLayout("us"));
    QVERIFY(m_probe.start("keys"));
    m_windows.activate(m_probe.window());
    QTRY_COMPARE_WITH_TIMEOUT(m_windows.foregroundWindow(), m_probe.window(), 10000);
    QCOMPARE(m_probe.text(m_keys), QString());
}

void TestKeysX11::cleanup() {
    QVERIFY(setLayout("us"));
}

void TestKeysX11::clearField() {
    m_keys.sendVirtualKey(kVkControl, true);
    tap(m_keys, 'A');
    m_keys.sendVirtualKey(kVkControl, false);
    tap(m_keys, kVkBack);
}

void TestKeysX11::typesText_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("text");
    QTest::newRow("us, plain and shifted") << "us"
                                           << "Hello, World! 1+1=2 ~{}";
    QTest::newRow("us, every printable ASCII")
        << "us"
        << " !\"#$%&'()*+,-./0123456789:;<=>?@ABCXYZ[\\]^_`abcxyz{|}~";
    // On the German layout "@" is AltGr+Q and "€" AltGr+E; "z" and "y" swap keys.
    // More than the spare keys the injector borrows at a time.
    QTest::newRow("us, many characters without keys")
        << "us"
        << "αβγδεζηθικλμνξοπρστυφχψω ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ";
    QTest::newRow("de, AltGr") << "de"
                               << "a@b€c";
    QTest::newRow("de, swapped and shifted") << "de"
                                             << "zy ZY äöüß ÄÖÜ ?&";
}

void TestKeysX11::typesText() {
    QFETCH(QString, layout);
    QFETCH(QString, text);
    QVERIFY(setLayout(layout));
    clearField();
    for (char32_t ch : text.toUcs4())
        QVERIFY2(m_keys.sendCharacter(ch), qPrintable(QString::number(uint(ch), 16)));
    QCOMPARE(m_probe.text(m_keys), text);
}

void TestKeysX11::heldModifiersAndEditingKeys() {
    clearField();
    for (char32_t ch : U"abc")
        if (ch)
            QVERIFY(m_keys.sendCharacter(ch));
    // A held Shift turns the plain "d" into "D"; the held modifier is still down
    // afterwards, and Shift+Home selects the line.
    m_keys.sendVirtualKey(kVkShift, true);
    QVERIFY(m_keys.sendCharacter(U'd'));
    QVERIFY(m_keys.sendCharacter(U'E')); // needs Shift, which is already down
    tap(m_keys, kVkHome);
    m_keys.sendVirtualKey(kVkShift, false);
    QVERIFY(m_keys.sendCharacter(U'x', 3));
    tap(m_keys, kVkHome);
    tap(m_keys, kVkDelete);
    QCOMPARE(m_probe.text(m_keys), QString("xx"));
}

void TestKeysX11::characterWithoutKeyBorrowsSpareKeycode() {
    clearField();
    const QByteArray before = coreKeyboardMap();
    QVERIFY(!before.isEmpty());
    // Neither has a key on the US layout.
    QVERIFY(m_keys.sendCharacter(U'ŋ'));
    QVERIFY(m_keys.sendCharacter(U'a'));
    QVERIFY(m_keys.sendCharacter(U'→', 2));
    QCOMPARE(m_probe.text(m_keys), QString("ŋa→→"));
    QVERIFY(coreKeyboardMap() != before);
    QTRY_COMPARE(coreKeyboardMap(), before);
}

void TestKeysX11::untypableCharacterSendsNothing() {
    clearField();
    QVERIFY(m_keys.sendCharacter(U'a'));
    QVERIFY(!m_keys.sendCharacter(char32_t(0x01)));     // a control character without a key
    QVERIFY(!m_keys.sendCharacter(char32_t(0xd800)));   // a lone surrogate
    QVERIFY(!m_keys.sendCharacter(char32_t(0x110000))); // past Unicode
    QVERIFY(!m_keys.sendVirtualKey(0xff, true));
    QCOMPARE(m_probe.text(m_keys), QString("a"));
}

void TestKeysX11::numLockToggle() {
    const bool was = m_keys.numLockOn();
    m_keys.toggleNumLock();
    QCOMPARE(m_keys.numLockOn(), !was);
    m_keys.toggleNumLock();
    QCOMPARE(m_keys.numLockOn(), was);
}

// The status line reads Caps Lock from the server, whoever toggled it.
void TestKeysX11::capsLockState() {
    const bool was = m_keys.capsLockOn();
    for (bool expected : {!was, was}) {
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {"key", "Caps_Lock"}), 0);
        QTRY_COMPARE(m_keys.capsLockOn(), expected);
    }
}

TESSARO_X11_TEST_MAIN_WITH_WM(TestKeysX11)
#include "tst_keys_x11.moc"
