// Keystroke strings: what a string turns into, and what reaches the injector.

#include "platform/fake/fakekeyinjector.h"
#include "shell/sendkeys.h"

#include <QTest>

using namespace tessaro;
using platform::FakeKeyInjector;
using Ev = FakeKeyInjector::Event;

namespace {

// "d16" key down, "u16" key up, "ca" character, "ca*3" repeated, "N" Num Lock.
QString render(const QList<TKeyStroke>& strokes) {
    QStringList out;
    for (const TKeyStroke& s : strokes) {
        switch (s.kind) {
        case TKeyStroke::ksVirtualKey:
            out << (s.down ? QStringLiteral("d%1") : QStringLiteral("u%1")).arg(int(s.code));
            break;
        case TKeyStroke::ksCharacter:
            out << QLatin1Char('c') + QString::fromUcs4(&s.code, 1) +
                       (s.count == 1 ? QString() : QStringLiteral("*%1").arg(s.count));
            break;
        case TKeyStroke::ksNumLock:
            out << QStringLiteral("N");
            break;
        }
    }
    return out.join(QLatin1Char(' '));
}

// "text@position" per message.
QString render(const QList<TSendKeysMessage>& messages) {
    QStringList out;
    for (const TSendKeysMessage& m : messages) {
        if (m.caption != kSendKeysCaption)
            return QStringLiteral("bad caption ") + m.caption;
        out << m.text + QLatin1Char('@') + QString::number(m.before);
    }
    return out.join(QLatin1Char(','));
}

} // namespace

class TestSendKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void keyNames();
    void injected_data();
    void injected();
    void messagesInOrder();
    void waitFlagRestored();
};

void TestSendKeys::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("strokes");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<bool>("ok");

    QTest::newRow("empty") << ""
                           << ""
                           << "" << false;
    QTest::newRow("plain characters") << "ab"
                                      << "ca cb"
                                      << "" << true;
    QTest::newRow("shift insert") << "+{ins}"
                                  << "d16 d45 u45 u16"
                                  << "" << true;
    QTest::newRow("ctrl group") << "^(ac)"
                                << "d17 ca cc u17"
                                << "" << true;
    QTest::newRow("ctrl one key") << "^ac"
                                  << "d17 ca u17 cc"
                                  << "" << true;
    QTest::newRow("shift a") << "+a"
                             << "d16 ca u16"
                             << "" << true;
    QTest::newRow("alt F4") << "%{F4}"
                            << "d18 d115 u115 u18"
                            << "" << true;
    QTest::newRow("two modifiers released in order") << "^+a"
                                                     << "d17 d16 ca u16 u17"
                                                     << "" << true;
    QTest::newRow("group then key") << "+(ab)c"
                                    << "d16 ca cb u16 cc"
                                    << "" << true;
    QTest::newRow("group without modifiers") << "(ab)"
                                             << "ca cb"
                                             << "" << true;
    QTest::newRow("stray close") << "a)b"
                                 << "ca cb"
                                 << "" << true;
    QTest::newRow("pending released at end") << "+"
                                             << "d16 u16"
                                             << "" << true;
    QTest::newRow("group left open") << "^(ab"
                                     << "d17 ca cb u17"
                                     << "" << true;
    QTest::newRow("enter") << "~"
                           << "d13 u13"
                           << "" << true;
    QTest::newRow("shift enter") << "+~a"
                                 << "d16 d13 u13 u16 ca"
                                 << "" << true;
    QTest::newRow("enter in group") << "^(~a)"
                                    << "d17 d13 u13 ca u17"
                                    << "" << true;
    QTest::newRow("open brace") << "{{}"
                                << "c{"
                                << "" << true;
    QTest::newRow("close brace") << "{}}"
                                 << "c}"
                                 << "" << true;
    QTest::newRow("close brace twice") << "{} 2}"
                                       << "c}*2"
                                       << "" << true;
    QTest::newRow("braced plus") << "{+}"
                                 << "c+"
                                 << "" << true;
    QTest::newRow("braced paren") << "{(}a"
                                  << "c( ca"
                                  << "" << true;
    QTest::newRow("one letter is upper-cased") << "{a}"
                                               << "cA"
                                               << "" << true;
    QTest::newRow("tab three times") << "{TAB 3}"
                                     << "d9 u9 d9 u9 d9 u9"
                                     << "" << true;
    QTest::newRow("lower-case name") << "{tab}"
                                     << "d9 u9"
                                     << "" << true;
    QTest::newRow("BKSP") << "{BKSP}"
                          << "d8 u8"
                          << "" << true;
    QTest::newRow("BS") << "{bs}"
                        << "d8 u8"
                        << "" << true;
    QTest::newRow("BACKSPACE") << "{Backspace}"
                               << "d8 u8"
                               << "" << true;
    QTest::newRow("character count") << "{x 4}"
                                     << "cX*4"
                                     << "" << true;
    QTest::newRow("count zero") << "+{TAB 0}a"
                                << "d16 u16 ca"
                                << "" << true;
    QTest::newRow("modifier over count") << "^{DOWN 2}"
                                         << "d17 d40 u40 d40 u40 u17"
                                         << "" << true;
    QTest::newRow("num lock") << "{NUMLOCK 2}"
                              << "N N"
                              << "" << true;
    QTest::newRow("F16 last F key") << "{F16}"
                                    << "d127 u127"
                                    << "" << true;
    QTest::newRow("unknown name") << "a{F17}b"
                                  << "ca cb"
                                  << "Invalid Key Name@1" << true;
    QTest::newRow("unknown name releases") << "+{F17}a"
                                           << "d16 u16 ca"
                                           << "Invalid Key Name@1" << true;
    QTest::newRow("empty name") << "{}a"
                                << "ca"
                                << "Invalid Key Name@0" << true;
    QTest::newRow("bad count") << "{TAB x}"
                               << ""
                               << "Invalid Key Name@0" << true;
    QTest::newRow("count too large") << "{TAB 99999}"
                                     << ""
                                     << "Invalid Key Name@0" << true;
    // Names are cut to 20 characters before the count is split off.
    QTest::newRow("long name cut") << "{TABTABTABTABTABTABTA 2}"
                                   << ""
                                   << "Invalid Key Name@0" << true;
    QTest::newRow("no close") << "ab{TAB"
                              << "ca cb"
                              << "No Close@2" << false;
    QTest::newRow("no close stops reading") << "a{TAB~b"
                                            << "ca"
                                            << "No Close@1" << false;
    QTest::newRow("no close lets modifiers go") << "^{ab"
                                                << "d17 u17"
                                                << "No Close@1" << false;
    QTest::newRow("non-latin") << QStringLiteral("é€") << QStringLiteral("cé c€") << "" << true;
    QTest::newRow("outside the BMP")
        << QStringLiteral("\U0001F600") << QStringLiteral("c\U0001F600") << "" << true;
}

void TestSendKeys::parse() {
    QFETCH(QString, text);
    QFETCH(QString, strokes);
    QFETCH(QString, messages);
    QFETCH(bool, ok);
    const TParsedKeys parsed = ParseKeys(text);
    QCOMPARE(render(parsed.strokes), strokes);
    QCOMPARE(render(parsed.messages), messages);
    QCOMPARE(parsed.ok, ok);
}

void TestSendKeys::keyNames() {
    // Every name of the table, with its code.
    const QList<QPair<const char*, int>> names{
        {"BKSP", 8},   {"BS", 8},     {"BACKSPACE", 8},    {"BREAK", 3}, {"CAPSLOCK", 20},
        {"CLEAR", 12}, {"DEL", 46},   {"DELETE", 46},      {"DOWN", 40}, {"END", 35},
        {"ENTER", 13}, {"ESC", 27},   {"ESCAPE", 27},      {"HELP", 47}, {"HOME", 36},
        {"INS", 45},   {"LEFT", 37},  {"NUMLOCK", 144},    {"PGDN", 34}, {"PGUP", 33},
        {"PRTSC", 42}, {"RIGHT", 39}, {"SCROLLLOCK", 145}, {"TAB", 9},   {"UP", 38}};
    for (const auto& [name, code] : names)
        QCOMPARE(VirtualKeyForName(QString::fromLatin1(name)), code);
    for (int f = 1; f <= 16; ++f)
        QCOMPARE(VirtualKeyForName(QStringLiteral("F%1").arg(f)), 111 + f);
    QCOMPARE(VirtualKeyForName(QStringLiteral("F17")), 0);
    QCOMPARE(VirtualKeyForName(QStringLiteral("tab")), 0); // callers upper-case
}

void TestSendKeys::injected_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Ev>>("events");
    using F = FakeKeyInjector;
    QTest::newRow("^(ac)") << "^(ac)"
                           << QList<Ev>{F::vkDown(17),    F::charDown('a'), F::charUp('a'),
                                        F::charDown('c'), F::charUp('c'),   F::vkUp(17)};
    QTest::newRow("{TAB 3}") << "{TAB 3}" << QList<Ev>{F::vkDown(9), F::vkUp(9),   F::vkDown(9),
                                                       F::vkUp(9),   F::vkDown(9), F::vkUp(9)};
    QTest::newRow("+a") << "+a"
                        << QList<Ev>{F::vkDown(16), F::charDown('a'), F::charUp('a'), F::vkUp(16)};
    QTest::newRow("%{F4}") << "%{F4}"
                           << QList<Ev>{F::vkDown(18), F::vkDown(115), F::vkUp(115), F::vkUp(18)};
    QTest::newRow("~") << "~" << QList<Ev>{F::vkDown(13), F::vkUp(13)};
    QTest::newRow("{{}") << "{{}" << QList<Ev>{F::charDown('{'), F::charUp('{')};
    QTest::newRow("{}} twice") << "{} 2}"
                               << QList<Ev>{F::charDown('}'), F::charUp('}'), F::charDown('}'),
                                            F::charUp('}')};
    QTest::newRow("+{ins}") << "+{ins}"
                            << QList<Ev>{F::vkDown(16), F::vkDown(45), F::vkUp(45), F::vkUp(16)};
}

void TestSendKeys::injected() {
    QFETCH(QString, text);
    QFETCH(QList<Ev>, events);
    FakeKeyInjector keys;
    QVERIFY(SendKeys(keys, text, false));
    QCOMPARE(keys.events(), events);
}

void TestSendKeys::messagesInOrder() {
    // Messages come between the keys where they arise; an untypable character is
    // skipped with its own message, and the rest of the string still goes out.
    FakeKeyInjector keys;
    keys.setUntypable({U'ß'});
    QStringList seen;
    const bool ok =
        SendKeys(keys, QStringLiteral("a{F17}ßb{NUMLOCK}"), false,
                 [&](const QString& caption, const QString& text) {
                     QCOMPARE(caption, QStringLiteral("SendKeys"));
                     seen << QStringLiteral("%1 after %2").arg(text).arg(keys.events().size());
                 });
    QVERIFY(ok);
    QCOMPARE(seen, (QStringList{QStringLiteral("Invalid Key Name after 2"),
                                QStringLiteral("Invalid KeyName after 2")}));
    QCOMPARE(keys.events(),
             (QList<Ev>{FakeKeyInjector::charDown('a'), FakeKeyInjector::charUp('a'),
                        FakeKeyInjector::charDown('b'), FakeKeyInjector::charUp('b')}));
    QVERIFY(keys.numLockOn());

    seen.clear();
    keys.clear();
    QVERIFY(
        !SendKeys(keys, QStringLiteral("+x{TAB"), false, [&](const QString&, const QString& text) {
            seen << QStringLiteral("%1 after %2").arg(text).arg(keys.events().size());
        }));
    QCOMPARE(seen, QStringList{QStringLiteral("No Close after 4")});
    QCOMPARE(keys.events().size(), 4); // Shift down, x, Shift up
}

void TestSendKeys::waitFlagRestored() {
    FakeKeyInjector keys;
    bool during = false;
    SendKeys(keys, QStringLiteral("{F17}"), true,
             [&](const QString&, const QString&) { during = keys.processOwnEvents(); });
    QVERIFY(during);
    QVERIFY(!keys.processOwnEvents());
}

QTEST_GUILESS_MAIN(TestSendKeys)
#include "tst_sendkeys.moc"
