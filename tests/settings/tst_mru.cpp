/*
 * Tests TMruLists, which reads most-recently-used lists from a registry key. The key holds a
 * "Sequence" value of letters, most recent first, plus one string value per letter. The Store
 * helper builds such keys in its own platform::Registry under kProduct and reads values back, and
 * the TMruLists it holds is bound to that same registry and path. MruOpen returns a handle or -1,
 * MruAdd promotes or inserts a text and reorders the letters, MruSave writes back, and Strings,
 * Sequence and Capacity report the in-memory state.
 */
#include "platform/registry.h"
#include "settings/mru.h"

#include <QTest>

using namespace tessaro;
using platform::RegRoot;
using platform::RegValue;

namespace {

const QString kProduct = QStringLiteral("Software\\Norvane\\Tessaro\\1.x");

// registry is declared before lists, so it is constructed first and lists can bind to it.
struct Store {
    platform::Registry registry;
    TMruLists lists{registry, kProduct};

    // A list under MRUs\<name>: the sequence and "letter=text" values.
    void list(const QString& name, const QString& sequence, const QStringList& values) {
        // Keys live at kProduct\MRUs\<name>, while MruOpen takes the path relative to kProduct,
        // such as "MRUs\\GoTo".
        const QString key = kProduct + QLatin1String("\\MRUs\\") + name;
        registry.createKey(RegRoot::CurrentUser, key);
        // A null sequence writes no Sequence value at all, whereas an empty one writes an empty
        // value; unusableLists tells the two apart this way.
        if (!sequence.isNull())
            registry.setValue(RegRoot::CurrentUser, key, QStringLiteral("Sequence"),
                              RegValue::fromString(sequence));
        for (const QString& v : values)
            registry.setValue(RegRoot::CurrentUser, key, v.left(1), RegValue::fromString(v.mid(2)));
    }
    QString stored(const QString& name, const QString& value) const {
        const auto v = registry.value(RegRoot::CurrentUser,
                                      kProduct + QLatin1String("\\MRUs\\") + name, value);
        return v ? v->string : QStringLiteral("<none>");
    }
};

} // namespace

class TestMru : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Letters without a value show nothing; a new text reuses the least recent letter.
    void newTextTakesTheLastLetter() {
        Store s;
        // Letter b is in the sequence but has no value, so Strings skips it and shows two texts.
        s.list(QStringLiteral("GoTo"), QStringLiteral("abc"), {"a=/home", "c=/tmp"});
        const int h = s.lists.MruOpen(QStringLiteral("MRUs\\GoTo"));
        QVERIFY(h >= 0);
        QCOMPARE(s.lists.Strings(h), (QStringList{"/home", "/tmp"}));
        // The new text takes the least recent letter, c, which moves to the front: "abc" becomes
        // "cab". In memory the list still shows /tmp as a third entry.
        s.lists.MruAdd(h, QStringLiteral("/usr"));
        QCOMPARE(s.lists.Sequence(h), QStringLiteral("cab"));
        QCOMPARE(s.lists.Strings(h), (QStringList{"/usr", "/home", "/tmp"}));
        QVERIFY(s.lists.MruSave(h));
        QCOMPARE(s.stored(QStringLiteral("GoTo"), QStringLiteral("Sequence")),
                 QStringLiteral("cab"));
        // The older entry under c is not written over the newer one.
        QCOMPARE(s.stored(QStringLiteral("GoTo"), QStringLiteral("c")), QStringLiteral("/usr"));
        QCOMPARE(s.stored(QStringLiteral("GoTo"), QStringLiteral("a")), QStringLiteral("/home"));
        QCOMPARE(s.stored(QStringLiteral("GoTo"), QStringLiteral("b")), QStringLiteral("<none>"));

        // Reopening gives a fresh handle reading what MruSave wrote; b still has no value, so only
        // two texts come back.
        const int again = s.lists.MruOpen(QStringLiteral("MRUs\\GoTo"));
        QCOMPARE(s.lists.Strings(again), (QStringList{"/usr", "/home"}));
    }

    void knownTextMovesUpInItsStoredCase() {
        Store s;
        s.list(QStringLiteral("NewFolder"), QStringLiteral("xyz"),
               {"x=Alpha", "y=Straße", "z=Gamma"});
        const int h = s.lists.MruOpen(QStringLiteral("MRUs\\NewFolder"));
        // gAMMA matches Gamma without regard to case, the stored spelling is kept, and z moves to
        // the front: "xyz" becomes "zxy".
        s.lists.MruAdd(h, QStringLiteral("gAMMA"));
        QCOMPARE(s.lists.Strings(h), (QStringList{"Gamma", "Alpha", "Straße"}));
        QCOMPARE(s.lists.Sequence(h), QStringLiteral("zxy"));
        // Not the same text in another case: new, under the least recent letter.
        s.lists.MruAdd(h, QStringLiteral("STRASSE"));
        QCOMPARE(s.lists.Strings(h), (QStringList{"STRASSE", "Gamma", "Alpha"}));
        QCOMPARE(s.lists.Sequence(h), QStringLiteral("yzx"));
        // "alpha" matches Alpha under x, which moves from last to first: "yzx" becomes "xyz".
        s.lists.MruAdd(h, QStringLiteral("alpha"));
        QCOMPARE(s.lists.Strings(h), (QStringList{"Alpha", "STRASSE", "Gamma"}));
        QCOMPARE(s.lists.Sequence(h), QStringLiteral("xyz"));
    }

    void neverMoreThanTheSequenceHolds() {
        Store s;
        s.list(QStringLiteral("Filters"), QStringLiteral("abcdefghij"), {"a=*.txt"});
        const int h = s.lists.MruOpen(QStringLiteral("MRUs\\Filters"));
        // Capacity equals the sequence length, here ten letters.
        QCOMPARE(s.lists.Capacity(h), 10);
        for (int i = 0; i < 25; ++i) {
            s.lists.MruAdd(h, QStringLiteral("*.%1").arg(i));
            // No add may push the list past capacity; after 25 adds, ten texts remain with the
            // newest, "*.24", first.
            QVERIFY(s.lists.Strings(h).size() <= 10);
        }
        QCOMPARE(s.lists.Strings(h).size(), 10);
        QCOMPARE(s.lists.Strings(h).first(), QStringLiteral("*.24"));
        QCOMPARE(s.lists.Sequence(h).size(), 10);
    }

    void unusableLists_data() {
        QTest::addColumn<QString>("sequence"); // null: no value at all
        QTest::addColumn<QString>("key");
        // Each row must be refused: a key that does not exist, no Sequence value, an empty
        // Sequence, or a 300-character path.
        QTest::newRow("missing key") << "ab"
                                     << "MRUs\\Elsewhere";
        QTest::newRow("no sequence") << QString() << "MRUs\\List";
        QTest::newRow("empty sequence") << ""
                                        << "MRUs\\List";
        QTest::newRow("key too long") << "ab" << QString(300, QLatin1Char('k'));
    }
    void unusableLists() {
        QFETCH(QString, sequence);
        QFETCH(QString, key);
        Store s;
        // The List key always gets value a, so only the sequence and the requested path vary
        // between rows.
        s.list(QStringLiteral("List"), sequence, {"a=one"});
        QCOMPARE(s.lists.MruOpen(key), -1);
    }

    void handlesAreReusedAndInvalidOnesIgnored() {
        Store s;
        s.list(QStringLiteral("A"), QStringLiteral("ab"), {"a=1"});
        // Handles are slot numbers counting from 0, and opening one key twice gives two separate
        // handles.
        const int h0 = s.lists.MruOpen(QStringLiteral("MRUs\\A"));
        const int h1 = s.lists.MruOpen(QStringLiteral("MRUs\\A"));
        QCOMPARE(h0, 0);
        QCOMPARE(h1, 1);
        s.lists.MruClose(h0);
        QVERIFY(!s.lists.IsOpen(h0));
        // A closed handle, a negative one and one never issued are all ignored by MruAdd, MruSave
        // still returns true for them, and the stored Sequence stays "ab".
        for (int bad : {h0, -1, 7}) {
            s.lists.MruAdd(bad, QStringLiteral("x"));
            QVERIFY(s.lists.MruSave(bad));
        }
        QCOMPARE(s.stored(QStringLiteral("A"), QStringLiteral("Sequence")), QStringLiteral("ab"));
        // The slot freed by MruClose is handed out again.
        QCOMPARE(s.lists.MruOpen(QStringLiteral("MRUs\\A")), 0);
    }
};

QTEST_GUILESS_MAIN(TestMru)
#include "tst_mru.moc"
