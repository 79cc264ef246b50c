/*
 * Tests the highlight rules that pick a browser colour from a file's extension and attributes. It
 * covers how a stored "masks#colour#attributes" value is parsed, the first-match lookup, editing
 * of the rule list, and loading and saving through TConfig. THighlightRules is first tested alone,
 * with plainMatch as the extension matcher. It is then tested through TConfig, whose constructor
 * reads the HighLight key and whose Save writes it back. The BrFiles font colour written by the
 * fixture is the fallback that any missing or unreadable colour resolves to.
 */
#include "platform/registry.h"
#include "settings/config.h"
#include "settings/exregistry.h"
#include "settings/highlight.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;
using platform::RegRoot;
using platform::RegValue;

namespace {

const QString kProduct = QStringLiteral("Software\\Norvane\\Tessaro\\1.x");
const QString kHighLight = kProduct + QStringLiteral("\\HighLight");
// Differs from every rule colour used below, so a fallback result cannot be mistaken for a rule
// match.
constexpr quint32 kFilesColor = 0x00404040;

// The browser's extension lists reduced to what these rules need: ";"-separated
// extensions, compared without regard to case.
bool plainMatch(const QString& extension, const QString& masks) {
    // SkipEmptyParts keeps a doubled or trailing ";" from adding an empty entry; for masks
    // "txt;doc" the list is {"txt", "doc"}, and "DOC" is still found because the lookup ignores
    // case.
    const QStringList list = masks.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return list.contains(extension, Qt::CaseInsensitive);
}

// Each test builds its own fixture, so each has its own registry and temporary folder.
struct Fixture {
    QTemporaryDir dir;
    TConfigEnvironment env;
    platform::Registry registry;

    Fixture() {
        // Every path lies inside the temporary folder, which QTemporaryDir removes when the
        // fixture goes.
        env.ExecutablePath = dir.path() + QLatin1String("/usr/bin/tessaro");
        env.Home = dir.path();
        env.DataHome = dir.path() + QLatin1String("/data");
        env.TempFolder = dir.path();
        set(kProduct, QStringLiteral("FirstStart"), RegValue::fromDWord(0));
        set(kProduct, QStringLiteral("Advices"), RegValue::fromDWord(0));
        // The "BrFiles" font colour is the fallback of damaged rules.
        TFontData files;
        // Loaded rules without a readable colour get this value, as the "bmp" rule in
        // loadAndSaveKeepTheOrder shows.
        files.Color = kFilesColor;
        TExRegistry reg(registry);
        reg.OpenKey(QLatin1Char('\\') + kProduct + QLatin1String("\\Make-up\\BrFiles"), true);
        reg.WriteInteger(QStringLiteral("BgColor"), 0xFFFFFF);
        reg.WriteFont(QStringLiteral("Font"), files);
        reg.CloseKey();
    }
    void set(const QString& key, const QString& name, const RegValue& v) {
        registry.createKey(RegRoot::CurrentUser, key);
        registry.setValue(RegRoot::CurrentUser, key, name, v);
    }
    // Stores rule i as a string value named by its decimal index under the HighLight key.
    void rule(int i, const QString& text) {
        set(kHighLight, QString::number(i), RegValue::fromString(text));
    }
    // TConfig reads the registry when it is constructed, so a config made after the set calls sees
    // those values, and a second call reads back what Save wrote.
    std::unique_ptr<TConfig> config() { return std::make_unique<TConfig>(registry, env); }
};

} // namespace

class TestHighlight : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row is a stored value and the masks, colour and attributes ParseValue must return when
    // kFilesColor is the fallback.
    void parseValue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("masks");
        QTest::addColumn<quint32>("color");
        QTest::addColumn<quint32>("attributes");
        QTest::newRow("whole") << "txt;doc#255#0"
                               << "txt;doc" << 255u << 0u;
        QTest::newRow("no hash") << "bmp"
                                 << "bmp" << kFilesColor << 0u;
        // With a single "#", the text after it is read as both colour and attributes, so "a#16"
        // gives 16 for each.
        QTest::newRow("one hash: rest is both") << "a#16"
                                                << "a" << 16u << 16u;
        // A part that is not a number falls back: the colour to kFilesColor and the attributes to
        // 0.
        QTest::newRow("not numbers") << "a#red#dir"
                                     << "a" << kFilesColor << 0u;
        QTest::newRow("empty colour") << "a##16"
                                      << "a" << kFilesColor << 16u;
        // "-1" is not rejected; it wraps to 0xFFFFFFFF in the unsigned colour.
        QTest::newRow("negative colour") << "a#-1#2"
                                         << "a" << 0xFFFFFFFFu << 2u;
        // Only the first two "#" split the value, so the attribute text is "2#3", which is not a
        // number and gives 0.
        QTest::newRow("third hash stays in attributes") << "a#1#2#3"
                                                        << "a" << 1u << 0u;
        QTest::newRow("empty masks") << "#5#2"
                                     << "" << 5u << 2u;
    }
    void parseValue() {
        QFETCH(QString, value);
        QFETCH(QString, masks);
        QFETCH(quint32, color);
        QFETCH(quint32, attributes);
        const THLItem rule = THighlightRules::ParseValue(value, kFilesColor);
        QCOMPARE(rule.Masks, masks);
        QCOMPARE(rule.Color, color);
        QCOMPARE(rule.Attributes, attributes);
    }

    // After the three AddRule calls below, the order is "log", then "txt;doc", then "tmp;log"; the
    // first rule whose masks and attributes fit gives the colour.
    void colourOfAFile_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<quint32>("attributes");
        QTest::addColumn<bool>("on");
        QTest::addColumn<quint32>("color");
        QTest::newRow("txt plain") << "txt" << 0u << true << 255u;
        // A rule with attributes 0 ignores the file's attributes, and plainMatch ignores case, so
        // a hidden, read-only "DOC" still gets 255.
        QTest::newRow("DOC hidden read-only")
            << "DOC" << quint32(faHidden | faReadOnly) << true << 255u;
        QTest::newRow("directory rule: a directory")
            << "tmp" << quint32(faDirectory) << true << 0xFF00u;
        // The directory rule needs faDirectory, so an archive file named "tmp" falls through to
        // the fallback.
        QTest::newRow("directory rule: a file")
            << "tmp" << quint32(faArchive) << true << kFilesColor;
        // "log" fits both the first rule and the directory rule; the first one wins with 0xFF0000.
        QTest::newRow("first rule wins") << "log" << quint32(faDirectory) << true << 0xFF0000u;
        QTest::newRow("no rule") << "png" << 0u << true << kFilesColor;
        // With highlighting off the rules are not consulted, and the fallback is returned.
        QTest::newRow("highlighting off") << "txt" << 0u << false << kFilesColor;
    }
    void colourOfAFile() {
        QFETCH(QString, extension);
        QFETCH(quint32, attributes);
        QFETCH(bool, on);
        QFETCH(quint32, color);
        THighlightRules rules;
        // AddRule puts each new rule first.
        rules.AddRule(QStringLiteral("tmp;log"), 0xFF00, faDirectory);
        rules.AddRule(QStringLiteral("txt;doc"), 255, 0);
        rules.AddRule(QStringLiteral("log"), 0xFF0000, 0);
        QCOMPARE(rules.HighlightColour(extension, attributes, on, kFilesColor, plainMatch), color);
    }

    void listOperations() {
        THighlightRules rules;
        rules.AddRule(QStringLiteral("c"), 3, 0);
        rules.AddRule(QStringLiteral("b"), 2, 0);
        rules.AddRule(QStringLiteral("a"), 1, 0);
        // Adding "c", "b", "a" gives [a, b, c]; moving index 0 to index 2 gives [b, c, a].
        rules.MoveRule(0, 2);
        QCOMPARE(rules.Rule(2).Masks, QStringLiteral("a"));
        rules.MoveRule(0, 7); // out of range: nothing
        // Negative and past-the-end deletes are ignored as well, so three rules remain.
        rules.DeleteRule(-1);
        rules.DeleteRule(3);
        QCOMPARE(rules.RuleCount(), 3);
        // Deleting index 0 of [b, c, a] leaves [c, a].
        rules.DeleteRule(0);
        QCOMPARE(rules.Rule(0).Masks, QStringLiteral("c"));
        rules.ClearRules();
        QCOMPARE(rules.RuleCount(), 0);
    }

    // Values 0, 1, 2 give the order; values at or above Count are left and never read.
    void loadAndSaveKeepTheOrder() {
        Fixture fx;
        fx.set(kHighLight, QStringLiteral("Count"), RegValue::fromDWord(3));
        fx.rule(0, QStringLiteral("txt#255#0"));
        fx.rule(1, QString()); // skipped
        fx.rule(2, QStringLiteral("bmp"));
        fx.rule(3, QStringLiteral("old#1#1"));
        auto config = fx.config();
        // With Count 3, values 0 to 2 are read; the empty one is dropped, which leaves "txt" and
        // "bmp", and "bmp" has no "#", so it takes the BrFiles colour.
        QCOMPARE(config->HighlightRules.RuleCount(), 2);
        QCOMPARE(config->HighlightRules.Rule(0).Masks, QStringLiteral("txt"));
        QCOMPARE(config->HighlightRules.Rule(1), (THLItem{QStringLiteral("bmp"), 0, kFilesColor}));

        // AddRule puts this rule first, making three rules: zip;rar, txt, bmp.
        config->HighlightRules.AddRule(QStringLiteral("zip;rar"), 0x8000, faArchive);
        config->Save();
        const auto value = [&](const QString& name) {
            return fx.registry.value(RegRoot::CurrentUser, kHighLight, name);
        };
        // Save writes Count and values 0 to 2 only, so the stale value "3" is left unchanged;
        // 0x8000 is written in decimal as 32768, and faArchive as 32.
        QCOMPARE(value(QStringLiteral("Count"))->dword, 3u);
        QCOMPARE(value(QStringLiteral("0"))->string, QStringLiteral("zip;rar#32768#32"));
        QCOMPARE(value(QStringLiteral("3"))->string, QStringLiteral("old#1#1"));

        auto again = fx.config();
        QCOMPARE(again->HighlightRules.RuleCount(), 3);
        QCOMPARE(again->HighlightRules.Rule(0).Masks, QStringLiteral("zip;rar"));
        QCOMPARE(again->HighlightRules.Rule(2).Masks, QStringLiteral("bmp"));
    }

    void useHighlightSwitchesTheRulesOff() {
        Fixture fx;
        auto config = fx.config();
        config->HighlightRules.AddRule(QStringLiteral("txt"), 255, 0);
        config->Params.UseHighlight = false;
        // Here TConfig takes the switch from Params.UseHighlight and the fallback from the BrFiles
        // font colour.
        QCOMPARE(config->HighlightColour(QStringLiteral("txt"), 0, plainMatch), kFilesColor);
        config->Params.UseHighlight = true;
        QCOMPARE(config->HighlightColour(QStringLiteral("txt"), 0, plainMatch), 255u);
    }

    // A damaged count costs nothing beyond the values that exist.
    void hugeCountLoadsQuickly() {
        Fixture fx;
        fx.set(kHighLight, QStringLiteral("Count"), RegValue::fromDWord(0x7FFFFFFF));
        // Only value 5 exists; it still loads even though values 0 to 4 are absent.
        fx.rule(5, QStringLiteral("txt#1#0"));
        QElapsedTimer clock;
        clock.start();
        auto config = fx.config();
        // The two-second bound fails any load whose time grows with the stored count.
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(config->HighlightRules.RuleCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestHighlight)
#include "tst_highlight.moc"
