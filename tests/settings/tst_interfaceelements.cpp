/*
 * Tests the nine interface elements, each a name with a colour and an optional font. It checks
 * their fixed order and defaults, lookup by name, localization, copying, the stored colour
 * encoding, and the round trip through TConfig under the "Make-up" key. The fixture gives each
 * test a registry holding the product key, plus a home in a temporary folder. TConfig reads the
 * elements when it is built, and Save writes them back. The last test lists damaged keys that make
 * construction throw EConfigError.
 */
#include "platform/registry.h"
#include "settings/config.h"
#include "settings/exregistry.h"
#include "settings/interfaceelements.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace tessaro;
using platform::RegRoot;
using platform::RegValue;

namespace {

const QString kProduct = QStringLiteral("Software\\Norvane\\Tessaro\\1.x");

// An installed product key in a registry in memory, and a home in a temporary folder.
struct Fixture {
    QTemporaryDir dir;
    TConfigEnvironment env;
    platform::Registry registry;

    Fixture() {
        const QString root = dir.path();
        env.ExecutablePath = root + QLatin1String("/usr/bin/tessaro");
        env.UserName = QStringLiteral("alice");
        env.DataHome = root + QLatin1String("/home/.local/share");
        env.ConfigHome = root + QLatin1String("/home/.config");
        env.Home = root + QLatin1String("/home");
        env.TempFolder = root + QLatin1String("/tmp");
        set(QStringLiteral("FirstStart"), RegValue::fromDWord(0));
        set(QStringLiteral("Advices"), RegValue::fromDWord(0));
    }
    void set(const QString& name, const RegValue& v, const QString& sub = QString()) {
        // An empty sub addresses the product key itself; otherwise sub is appended as a child
        // path, which may itself contain a backslash, as in "Make-up\\ClipSep".
        const QString key = sub.isEmpty() ? kProduct : kProduct + QLatin1Char('\\') + sub;
        registry.createKey(RegRoot::CurrentUser, key);
        registry.setValue(RegRoot::CurrentUser, key, name, v);
    }
    // Returns no value when the value is absent, which the tests use to check that Save wrote no
    // Font.
    std::optional<RegValue> get(const QString& name, const QString& sub) const {
        return registry.value(RegRoot::CurrentUser, kProduct + QLatin1Char('\\') + sub, name);
    }
    // Each call builds a fresh TConfig that reads the registry as it stands.
    std::unique_ptr<TConfig> config() { return std::make_unique<TConfig>(registry, env); }
};

using Damage = std::function<void(Fixture&)>;

} // namespace

class TestInterfaceElements : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nineElementsInTheirPlaces() {
        TInterfaceElements elements;
        const char* names[] = {"ClipNorm", "ClipSel", "ClipSep",  "ClipbrdCell", "TreeNorm",
                               "TreeSel",  "BrFiles", "TextView", "TextViewSel"};
        // Marks which elements carry a font; the others hold only a colour, and every element
        // starts with colour 0.
        const bool fonts[] = {true, true, false, false, true, false, true, true, false};
        QCOMPARE(elements.Count(), 9);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(elements[i].Name, QLatin1String(names[i]));
            QCOMPARE(elements[i].Font.has_value(), fonts[i]);
            QCOMPARE(elements[i].Color, 0u);
        }
        // Lookup by name ignores case, and an unknown name gives nullptr.
        QCOMPARE(elements.ElementByName(QStringLiteral("brfiles")), &elements[ieBrFiles]);
        QCOMPARE(elements.ElementByName(QStringLiteral("Nothing")), nullptr);
        // Before localization, the descriptions are the built-in texts.
        QCOMPARE(elements[ieTreeSel].Description, QStringLiteral("Active collection"));
    }

    void localizeAndCopy() {
        TInterfaceElements elements;
        // The callback receives a string number, and its result becomes the description: ClipNorm
        // gets 122 and TextViewSel 129, while BrFiles keeps its built-in description.
        elements.LocalizeElements([](int n) { return QStringLiteral("S%1").arg(n); });
        QCOMPARE(elements[ieClipNorm].Description, QStringLiteral("S122"));
        QCOMPARE(elements[ieTextViewSel].Description, QStringLiteral("S129"));
        QCOMPARE(elements[ieBrFiles].Description, QStringLiteral("FilesBrowser"));

        elements[ieClipNorm].Color = 0x123456;
        elements[ieClipNorm].Font->Name = QStringLiteral("Mono");
        // A colour-only target takes the colour and stays without a font.
        TInterfaceElements::CopyElement(elements[ieClipSep], elements[ieClipNorm]);
        QCOMPARE(elements[ieClipSep].Color, 0x123456u);
        QVERIFY(!elements[ieClipSep].Font);
        // A target that has a font also takes the source font, here the name "Mono".
        TInterfaceElements::CopyElement(elements[ieTreeNorm], elements[ieClipNorm]);
        QCOMPARE(elements[ieTreeNorm].Font->Name, QStringLiteral("Mono"));
    }

    // What Save writes is what the next start reads; stale element keys go.
    void saveAndLoadThroughTheConfiguration() {
        Fixture fx;
        // A leftover key of no known element, which Save must remove.
        fx.set(QStringLiteral("BgColor"), RegValue::fromDWord(1), QStringLiteral("Make-up\\Old"));
        {
            auto config = fx.config();
            config->Elements[ieClipSep].Color = 0xC0C0C0;
            config->Elements[ieTextView].Color = 0x80000005; // a system colour keeps its code
            config->Elements[ieTextView].Font->Name = QStringLiteral("DejaVu Sans Mono");
            config->Elements[ieTextView].Font->Size = 11;
            config->Elements[ieTextView].Font->Style = 3;
            config->Save();
        }
        // Save deletes Make-up subkeys that belong to no element.
        QVERIFY(!fx.registry.keyExists(RegRoot::CurrentUser, kProduct + "\\Make-up\\Old"));
        QCOMPARE(fx.get(QStringLiteral("BgColor"), QStringLiteral("Make-up\\ClipSep"))->dword,
                 0xC0C0C0u);
        // A colour-only element gets a BgColor value but no Font value.
        QVERIFY(!fx.get(QStringLiteral("Font"), QStringLiteral("Make-up\\ClipSep")));
        // Fonts are stored as a binary value of 100 bytes.
        QCOMPARE(fx.get(QStringLiteral("Font"), QStringLiteral("Make-up\\TextView"))->bytes.size(),
                 100);

        // A new TConfig reads back the colour, font name, size and style exactly as saved.
        auto again = fx.config();
        QCOMPARE(again->Elements[ieClipSep].Color, 0xC0C0C0u);
        QCOMPARE(again->Elements[ieTextView].Color, 0x80000005u);
        QCOMPARE(again->Elements[ieTextView].Font->Name, QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(again->Elements[ieTextView].Font->Size, 11);
        QCOMPARE(again->Elements[ieTextView].Font->Style, quint8(3));
    }

    void anElementWithoutKeyKeepsItsValues() {
        Fixture fx;
        // Only TreeSel has a key, so TreeNorm keeps its default colour 0 and a default-constructed
        // font.
        fx.set(QStringLiteral("BgColor"), RegValue::fromDWord(0xFF),
               QStringLiteral("Make-up\\TreeSel"));
        auto config = fx.config();
        QCOMPARE(config->Elements[ieTreeSel].Color, 0xFFu);
        QCOMPARE(config->Elements[ieTreeNorm].Color, 0u);
        QCOMPARE(*config->Elements[ieTreeNorm].Font, TFontData());
    }

    void storedColours_data() {
        QTest::addColumn<quint32>("stored");
        QTest::addColumn<QColor>("color");
        // Stored colours use blue-green-red byte order: 0x0000FF is red, and 0x804020 gives red
        // 0x20, green 0x40 and blue 0x80.
        QTest::newRow("red") << 0x0000FFu << QColor(255, 0, 0);
        QTest::newRow("blue-green order") << 0x804020u << QColor(0x20, 0x40, 0x80);
        // Values with the top bit set take palette colours; these three rows match the Base,
        // Highlight and disabled Text colours set in storedColours.
        QTest::newRow("window") << 0x80000005u << QColor(1, 2, 3);
        QTest::newRow("highlight") << 0x8000000Du << QColor(4, 5, 6);
        QTest::newRow("grey text") << 0x80000011u << QColor(7, 8, 9);
    }
    void storedColours() {
        QFETCH(quint32, stored);
        QFETCH(QColor, color);
        QPalette p;
        p.setColor(QPalette::Base, QColor(1, 2, 3));
        p.setColor(QPalette::Highlight, QColor(4, 5, 6));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(7, 8, 9));
        QCOMPARE(ColorFromStored(stored, p), color);
    }

    void damagedKeysStopTheStart_data() {
        QTest::addColumn<Damage>("damage");
        // An element key must hold BgColor even when it has other values.
        QTest::newRow("element key without BgColor") << Damage([](Fixture& fx) {
            fx.set(QStringLiteral("Other"), RegValue::fromDWord(1),
                   QStringLiteral("Make-up\\ClipSel"));
        });
        // A BgColor stored as a string is rejected.
        QTest::newRow("BgColor not a number") << Damage([](Fixture& fx) {
            fx.set(QStringLiteral("BgColor"), RegValue::fromString(QStringLiteral("red")),
                   QStringLiteral("Make-up\\ClipSel"));
        });
        // A HighLight key that holds rules but no Count is rejected.
        QTest::newRow("HighLight without Count") << Damage([](Fixture& fx) {
            fx.set(QStringLiteral("0"), RegValue::fromString(QStringLiteral("txt#255#0")),
                   QStringLiteral("HighLight"));
        });
    }
    void damagedKeysStopTheStart() {
        QFETCH(Damage, damage);
        Fixture fx;
        damage(fx);
        // The throw comes from TConfig's constructor, so no config is returned.
        QVERIFY_THROWS_EXCEPTION(EConfigError, fx.config());
    }
};

QTEST_GUILESS_MAIN(TestInterfaceElements)
#include "tst_interfaceelements.moc"
