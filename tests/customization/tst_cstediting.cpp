// Editing a bar's entries while customizing: moves, group starts and the
// separator tidying, on real item lists. An entry is written as its action's
// letter, a separator as "|".
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/cstediting.h"

#include <QtTest>

using namespace tessaro;

namespace {

// Holds an action list with the separator action "_acSep" and actions named a to h, plus a toolbar
// bound to that list. fill builds the bar's entries from space-separated words, and text writes
// them back the same way.
struct Bar {
    TCSTActionList list;
    TCSTToolbar toolbar{QStringLiteral("ctbTest")};
    TCSTAction* separator;
    Bar() {
        toolbar.SetCSTActionList(&list);
        // The separator is marked akSeparator, and fill uses this same object for every "|".
        separator = new TCSTAction(&list, QStringLiteral("_acSep"));
        list.AddAction(separator);
        separator->SetKind(akSeparator);
        for (char c = 'a'; c <= 'h'; ++c)
            list.AddAction(new TCSTAction(&list, QString(QLatin1Char(c))));
    }
    TCSTItemList& items() { return *toolbar.ItemList(); }
    void fill(const QString& text) {
        items().Clear();
        // SkipEmptyParts lets an empty string give an empty bar instead of one entry with an empty
        // name.
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
            items().Add()->SetCSTAction(word == QLatin1String("|") ? separator
                                                                   : list.FindCSTAction(word));
    }
    QString text() {
        QStringList out;
        for (int i = 0; i < items().Count(); ++i)
            out << (IsSeparatorEntry(*items().Items(i)) ? QStringLiteral("|")
                                                        : items().Items(i)->CSTAction()->Name());
        return out.join(u' ');
    }
};

} // namespace

class TestCstEditing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void moveEntry_data();
    void moveEntry();
    void cleanSeparators_data();
    void cleanSeparators();
    void groupStart_data();
    void groupStart();
    void insertEntryTakesStyleData();
};

// MoveEntry puts the entry at index just before or after target and returns its new index. For "a
// b c d", moving 0 after 2: with a removed, c sits at 1, so a lands at 2, giving "b c a d". A
// target out of range, or the entry itself, leaves the bar unchanged and returns the old index.
void TestCstEditing::moveEntry_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("after");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("newIndex");
    QTest::newRow("forwards, after the target") << "a b c d" << 0 << 2 << true << "b c a d" << 2;
    QTest::newRow("forwards, before the target") << "a b c d" << 0 << 2 << false << "b a c d" << 1;
    QTest::newRow("backwards, before the target") << "a b c d" << 3 << 1 << false << "a d b c" << 1;
    QTest::newRow("backwards, after the target") << "a b c d" << 3 << 1 << true << "a b d c" << 2;
    QTest::newRow("to the very end") << "a b c d" << 1 << 3 << true << "a c d b" << 3;
    QTest::newRow("to the very start") << "a b c d" << 2 << 0 << false << "c a b d" << 0;
    QTest::newRow("already on that side") << "a b c d" << 1 << 2 << false << "a b c d" << 1;
    QTest::newRow("onto itself") << "a b c d" << 1 << 1 << true << "a b c d" << 1;
    QTest::newRow("target out of range") << "a b c d" << 1 << 9 << true << "a b c d" << 1;
}

void TestCstEditing::moveEntry() {
    QFETCH(QString, before);
    QFETCH(int, index);
    QFETCH(int, target);
    QFETCH(bool, after);
    QFETCH(QString, expected);
    QFETCH(int, newIndex);
    Bar bar;
    bar.fill(before);
    TCSTItem* moved = bar.items().Items(index);
    QCOMPARE(MoveEntry(bar.items(), index, target, after), newIndex);
    QCOMPARE(bar.text(), expected);
    // The pointer taken before the move is looked up afterwards, proving the entry object itself
    // was moved.
    QCOMPARE(bar.items().IndexOf(moved), newIndex); // the same entry, not a copy
}

// CleanSeparators collapses each run of separators into one and removes those at the start or end.
// A bar of only separators ends up empty.
void TestCstEditing::cleanSeparators_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tidy already") << "a | b"
                                  << "a | b";
    QTest::newRow("two in a row") << "a | | b"
                                  << "a | b";
    QTest::newRow("three in a row") << "a | | | b"
                                    << "a | b";
    QTest::newRow("at the end") << "a | b |"
                                << "a | b";
    QTest::newRow("at the start") << "| a | b"
                                  << "a | b";
    QTest::newRow("only separators") << "| | |"
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCstEditing::cleanSeparators() {
    QFETCH(QString, before);
    QFETCH(QString, expected);
    Bar bar;
    bar.fill(before);
    CleanSeparators(bar.items());
    QCOMPARE(bar.text(), expected);
}

// With on true, a separator goes in before the entry unless one is already there, the entry is
// first, or the entry is itself a separator. With on false, the separator before the entry is
// removed if there is one.
void TestCstEditing::groupStart_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start a group") << "a b c" << 1 << true << "a | b c";
    QTest::newRow("started already") << "a | b c" << 2 << true << "a | b c";
    QTest::newRow("never before the first") << "a b c" << 0 << true << "a b c";
    QTest::newRow("end a group") << "a | b c" << 2 << false << "a b c";
    QTest::newRow("no group to end") << "a b c" << 1 << false << "a b c";
    QTest::newRow("a separator starts none") << "a | b" << 1 << true << "a | b";
}

void TestCstEditing::groupStart() {
    QFETCH(QString, before);
    QFETCH(int, index);
    QFETCH(bool, on);
    QFETCH(QString, expected);
    Bar bar;
    bar.fill(before);
    // The separator action passed in is the one used for any separator entry inserted.
    SetGroupStart(bar.items(), index, on, bar.separator);
    QCOMPARE(bar.text(), expected);
}

void TestCstEditing::insertEntryTakesStyleData() {
    Bar bar;
    bar.fill(QStringLiteral("a b"));
    // Inserted after entry 0, so it lands between a and b. Passing false for the default style
    // makes the entry keep asText and width 77.
    TCSTItem* made = InsertEntry(bar.items(), 0, true, bar.list.FindCSTAction(QStringLiteral("c")),
                                 false, asText, 77);
    QCOMPARE(bar.text(), QStringLiteral("a c b"));
    QVERIFY(!made->DefaultStyle());
    QCOMPARE(made->Style(), asText);
    QCOMPARE(made->Width(), 77);
    // An index of -1 with false for after appends the entry at the end of the bar.
    InsertEntry(bar.items(), -1, false, bar.list.FindCSTAction(QStringLiteral("d")), true, asIcon,
                50);
    QCOMPARE(bar.text(), QStringLiteral("a c b d"));
}

QTEST_MAIN(TestCstEditing)
#include "tst_cstediting.moc"
