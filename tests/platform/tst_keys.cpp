// The pure parts of the key services: virtual-key codes to keysyms, characters
// to keysyms, stored shortcut values to modifiers and to Qt keys.

#include "platform/fake/fakekeyinjector.h"
#include "platform/keyinjector.h"
#include "platform/x11/keymap.h"

#include <QTest>

#include <xkbcommon/xkbcommon-keysyms.h>

using namespace tessaro::platform;

Q_DECLARE_METATYPE(std::optional<quint16>)

class TestKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void virtualKeyToKeysym_data();
    void virtualKeyToKeysym();
    void everyKeyNameHasAKeysym();
    void characterToKeysym_data();
    void characterToKeysym();
    void shortcutParts_data();
    void shortcutParts();
    void shortcutToQt_data();
    void shortcutToQt();
    void qtToShortcut_data();
    void qtToShortcut();
    void fakeRecordsEvents();
};

void TestKeys::virtualKeyToKeysym_data() {
    QTest::addColumn<int>("vk");
    QTest::addColumn<quint32>("keysym");
    QTest::newRow("letter is the lower-case key") << int('A') << quint32(XKB_KEY_a);
    QTest::newRow("Z") << int('Z') << quint32(XKB_KEY_z);
    QTest::newRow("digit") << int('7') << quint32(XKB_KEY_7);
    QTest::newRow("number pad 0") << 0x60 << quint32(XKB_KEY_KP_0);
    QTest::newRow("number pad 9") << 0x69 << quint32(XKB_KEY_KP_9);
    QTest::newRow("F1") << 112 << quint32(XKB_KEY_F1);
    QTest::newRow("F16") << 127 << quint32(XKB_KEY_F16);
    QTest::newRow("F24") << 0x87 << quint32(XKB_KEY_F24);
    QTest::newRow("shift") << 0x10 << quint32(XKB_KEY_Shift_L);
    QTest::newRow("control") << 0x11 << quint32(XKB_KEY_Control_L);
    QTest::newRow("alt") << 0x12 << quint32(XKB_KEY_Alt_L);
    QTest::newRow("insert") << 45 << quint32(XKB_KEY_Insert);
    QTest::newRow("delete") << 46 << quint32(XKB_KEY_Delete);
    QTest::newRow("page up") << 33 << quint32(XKB_KEY_Prior);
    QTest::newRow("page down") << 34 << quint32(XKB_KEY_Next);
    QTest::newRow("left") << 37 << quint32(XKB_KEY_Left);
    QTest::newRow("down") << 40 << quint32(XKB_KEY_Down);
    QTest::newRow("break") << 3 << quint32(XKB_KEY_Break);
    QTest::newRow("print (PRTSC)") << 42 << quint32(XKB_KEY_Print);
    QTest::newRow("snapshot") << 0x2c << quint32(XKB_KEY_Print);
    QTest::newRow("num lock") << 144 << quint32(XKB_KEY_Num_Lock);
    QTest::newRow("brace key {") << 219 << quint32(XKB_KEY_bracketleft);
    QTest::newRow("brace key }") << 221 << quint32(XKB_KEY_bracketright);
    QTest::newRow("left windows") << 0x5b << quint32(XKB_KEY_Super_L);
    QTest::newRow("no key 0") << 0 << quint32(0);
    QTest::newRow("no key 0xff") << 0xff << quint32(0);
    QTest::newRow("out of range") << 0x1234 << quint32(0);
    QTest::newRow("negative") << -5 << quint32(0);
}

void TestKeys::virtualKeyToKeysym() {
    QFETCH(int, vk);
    QFETCH(quint32, keysym);
    const QList<quint32> syms = x11::keysymsForVirtualKey(vk);
    QCOMPARE(syms.value(0), keysym);
}

// The codes of the keystroke-string key names, each with its own keysym.
void TestKeys::everyKeyNameHasAKeysym() {
    const int codes[] = {8,   3,   20,  12, 46, 40, 35, 13,  27, 112, 113, 120, 121, 122, 123, 124,
                         125, 126, 127, 47, 36, 45, 37, 144, 34, 33,  42,  39,  145, 9,   38};
    for (int vk : codes)
        QVERIFY2(!x11::keysymsForVirtualKey(vk).isEmpty(), qPrintable(QString::number(vk)));
}

void TestKeys::characterToKeysym_data() {
    QTest::addColumn<uint>("ch");
    QTest::addColumn<quint32>("keysym");
    QTest::newRow("a") << uint('a') << quint32(XKB_KEY_a);
    QTest::newRow("tilde") << uint('~') << quint32(XKB_KEY_asciitilde);
    QTest::newRow("newline is Return") << uint('\n') << quint32(XKB_KEY_Return);
    QTest::newRow("carriage return") << uint('\r') << quint32(XKB_KEY_Return);
    QTest::newRow("tab") << uint('\t') << quint32(XKB_KEY_Tab);
    QTest::newRow("legacy keysym eng") << 0x14bu << quint32(XKB_KEY_eng);
    QTest::newRow("euro") << 0x20acu << quint32(XKB_KEY_EuroSign);
    QTest::newRow("no legacy keysym") << 0x1f600u << quint32(0x1000000 + 0x1f600);
    QTest::newRow("control character") << 0x01u << quint32(0);
    QTest::newRow("C1 control") << 0x85u << quint32(0);
    QTest::newRow("surrogate") << 0xdc00u << quint32(0);
    QTest::newRow("past Unicode") << 0x110000u << quint32(0);
}

void TestKeys::characterToKeysym() {
    QFETCH(uint, ch);
    QFETCH(quint32, keysym);
    QCOMPARE(x11::keysymForCharacter(char32_t(ch)), keysym);
}

void TestKeys::shortcutParts_data() {
    QTest::addColumn<quint16>("value");
    QTest::addColumn<int>("vk");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<quint16>("joined");
    QTest::newRow("none") << quint16(0) << 0 << false << false << false << quint16(0);
    QTest::newRow("plain F5") << quint16(0x74) << 0x74 << false << false << false << quint16(0x74);
    QTest::newRow("shift+insert") << quint16(0x202d) << 45 << true << false << false
                                  << quint16(0x202d);
    QTest::newRow("ctrl+alt+V") << quint16(0xc056) << int('V') << false << true << true
                                << quint16(0xc056);
    QTest::newRow("all three") << quint16(0xe041) << int('A') << true << true << true
                               << quint16(0xe041);
    // Bits that are neither key nor flag are dropped.
    QTest::newRow("stray bits") << quint16(0x5f41) << int('A') << false << true << false
                                << quint16(0x4041);
}

void TestKeys::shortcutParts() {
    QFETCH(quint16, value);
    QFETCH(int, vk);
    QFETCH(bool, shift);
    QFETCH(bool, ctrl);
    QFETCH(bool, alt);
    QFETCH(quint16, joined);
    const ShortcutParts p = splitShortcut(value);
    QCOMPARE(int(p.vk), vk);
    QCOMPARE(p.shift, shift);
    QCOMPARE(p.ctrl, ctrl);
    QCOMPARE(p.alt, alt);
    QCOMPARE(joinShortcut(p), joined);
}

void TestKeys::shortcutToQt_data() {
    QTest::addColumn<quint16>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("combination");
    QTest::newRow("ctrl+alt+V") << quint16(0xc056) << true
                                << (Qt::CTRL | Qt::ALT | Qt::Key_V).toCombined();
    QTest::newRow("shift+insert") << quint16(0x202d) << true
                                  << (Qt::SHIFT | Qt::Key_Insert).toCombined();
    QTest::newRow("F12") << quint16(0x7b) << true << QKeyCombination(Qt::Key_F12).toCombined();
    QTest::newRow("ctrl+1") << quint16(0x4031) << true << (Qt::CTRL | Qt::Key_1).toCombined();
    QTest::newRow("number pad 5") << quint16(0x65) << true
                                  << QKeyCombination(Qt::KeypadModifier, Qt::Key_5).toCombined();
    QTest::newRow("ctrl+=") << quint16(0x40bb) << true << (Qt::CTRL | Qt::Key_Equal).toCombined();
    QTest::newRow("alt+[") << quint16(0x80db) << true
                           << (Qt::ALT | Qt::Key_BracketLeft).toCombined();
    QTest::newRow("unknown key") << quint16(0x40ff) << false << 0;
    QTest::newRow("no key") << quint16(0x4000) << false << 0;
}

void TestKeys::shortcutToQt() {
    QFETCH(quint16, value);
    QFETCH(bool, valid);
    QFETCH(int, combination);
    const std::optional<QKeyCombination> qt = tessaro::platform::shortcutToQt(value);
    QCOMPARE(qt.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(qt->toCombined(), combination);
    // Every key that has a Qt counterpart comes back as itself.
    QCOMPARE(shortcutFromQt(*qt), std::optional<quint16>(value));
}

void TestKeys::qtToShortcut_data() {
    QTest::addColumn<int>("combination");
    QTest::addColumn<std::optional<quint16>>("value");
    QTest::newRow("ctrl+alt+V") << (Qt::CTRL | Qt::ALT | Qt::Key_V).toCombined()
                                << std::optional<quint16>(0xc056);
    QTest::newRow("ctrl+shift+F1")
        << (Qt::CTRL | Qt::SHIFT | Qt::Key_F1).toCombined() << std::optional<quint16>(0x6070);
    QTest::newRow("ctrl++ is the = key")
        << (Qt::CTRL | Qt::Key_Plus).toCombined() << std::optional<quint16>(0x40bb);
    QTest::newRow("ctrl+- main keyboard")
        << (Qt::CTRL | Qt::Key_Minus).toCombined() << std::optional<quint16>(0x40bd);
    QTest::newRow("ctrl+- number pad")
        << QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus).toCombined()
        << std::optional<quint16>(0x406d);
    QTest::newRow("keypad enter") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter).toCombined()
                                  << std::optional<quint16>(0x0d);
    QTest::newRow("print") << QKeyCombination(Qt::Key_Print).toCombined()
                           << std::optional<quint16>(0x2c);
    QTest::newRow("meta cannot be stored")
        << (Qt::META | Qt::Key_V).toCombined() << std::optional<quint16>();
    QTest::newRow("no counterpart")
        << (Qt::CTRL | Qt::Key_VolumeUp).toCombined() << std::optional<quint16>();
}

void TestKeys::qtToShortcut() {
    QFETCH(int, combination);
    QFETCH(std::optional<quint16>, value);
    QCOMPARE(shortcutFromQt(QKeyCombination::fromCombined(combination)), value);
}

void TestKeys::fakeRecordsEvents() {
    using E = FakeKeyInjector;
    FakeKeyInjector keys;
    keys.setUntypable({U'ŋ'});
    QVERIFY(keys.sendVirtualKey(0x10, true));
    QVERIFY(keys.sendCharacter(U'a', 2));
    QVERIFY(!keys.sendCharacter(U'ŋ'));
    QVERIFY(keys.sendVirtualKey(0x10, false));
    const QList<E::Event> expected{E::vkDown(0x10),   E::charDown(U'a'), E::charUp(U'a'),
                                   E::charDown(U'a'), E::charUp(U'a'),   E::vkUp(0x10)};
    QCOMPARE(keys.events(), expected);
}

QTEST_GUILESS_MAIN(TestKeys)
#include "tst_keys.moc"
