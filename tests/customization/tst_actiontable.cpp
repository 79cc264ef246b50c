// The program's action table as created actions, and the pictures of the
// image list.
#include "customization/actionicons.h"
#include "customization/actiontable.h"
#include "customization/cstactions.h"

#include <QSet>
#include <QTest>

using namespace tessaro;

// Each slot builds its own action list with CreateActions, so no test depends on state left by
// another.
class TestActionTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyActionOnce();
    void defaultShortcuts_data();
    void defaultShortcuts();
    void frameworkSettings();
    void everyImageHasAPicture();
};

// Walks the created list and the table side by side. The action at index i must carry the name of
// table row i, a name no earlier action used, a non-empty caption, the list as its parent, and a
// shortcut group index of -1.
void TestActionTable::everyActionOnce() {
    TCSTActionList list;
    CreateActions(list);
    // One action is created per table row, in table order, which is what lets the loop below pair
    // list index i with ActionTable()[i].
    QCOMPARE(list.ActionCount(), int(ActionTable().size()));
    QSet<QString> names;
    for (int i = 0; i < list.ActionCount(); ++i) {
        auto* a = qobject_cast<TCSTAction*>(list.ActionAt(i));
        QVERIFY(a);
        QCOMPARE(a->Name(), QString::fromLatin1(ActionTable()[i].Name));
        QVERIFY2(!names.contains(a->Name()), qPrintable(a->Name()));
        names.insert(a->Name());
        QVERIFY2(!a->Caption().isEmpty(), qPrintable(a->Name()));
        QCOMPARE(a->parent(), &list);
        QCOMPARE(a->Shortcuts().GroupIndex(), -1);
    }
    // The table holds 55 rows; adding or removing a row means changing this count.
    QCOMPARE(list.ActionCount(), 55);
    // The Ctrl+D pair keeps the order the conflict rule depends on.
    QVERIFY(list.Actions().indexOf(list.FindAction("acINSDate")) <
            list.Actions().indexOf(list.FindAction("acEDDeselect")));
    // The caption comes through exactly as the table text, with no substitution made when the
    // action is created.
    QCOMPARE(list.FindCSTAction("acGNShowHide")->Caption(), QStringLiteral("%12"));
    QCOMPARE(list.FindCSTAction("acGNExit")->Category(), QStringLiteral("Clip"));
    QCOMPARE(list.FindCSTAction("acEDPaste")->Hint(),
             QStringLiteral("Paste fragment into last active application"));
}

// Adds one row, named after the action, for each table entry whose default shortcut text is not
// empty; entries with an empty text are not tested here.
void TestActionTable::defaultShortcuts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("def");
    QTest::addColumn<bool>("atStart");
    for (const TActionDef& d : ActionTable())
        if (*d.DefShortcuts)
            QTest::newRow(d.Name) << QString::fromLatin1(d.Name)
                                  << QString::fromLatin1(d.DefShortcuts) << d.ShortcutsAtStart;
}

// Every default text is understood whole and formats back to itself, so the
// stored files can write what the table says.
void TestActionTable::defaultShortcuts() {
    QFETCH(QString, name);
    QFETCH(QString, def);
    QFETCH(bool, atStart);
    TCSTActionList list;
    CreateActions(list);
    TCSTAction* a = list.FindCSTAction(name);
    QVERIFY(a);
    QCOMPARE(a->Shortcuts().DefAsText(), def);
    QCOMPARE(TCSTShortcuts::FormatList(a->Shortcuts().Default()), def);
    // With ShortcutsAtStart false the action starts with no shortcuts, so it differs from its
    // default until RestoreDefaults puts the default text in place, which then holds for both
    // kinds of row.
    QCOMPARE(a->Shortcuts().AsText(), atStart ? def : QString());
    QCOMPARE(a->Shortcuts().DiffersFromDefault(), !atStart);
    a->Shortcuts().RestoreDefaults();
    QCOMPARE(a->Shortcuts().AsText(), def);
}

// Checks the special actions the list keeps pointers to (separator, customize) and the settings of
// a few view actions, as CreateActions sets them from the table.
void TestActionTable::frameworkSettings() {
    TCSTActionList list;
    CreateActions(list);
    TCSTAction* sep = list.FindCSTAction("_acSep");
    QCOMPARE(list.SeparatorAction(), sep);
    QCOMPARE(sep->Kind(), akSeparator);
    QCOMPARE(sep->Caption(), QStringLiteral("----------"));
    QCOMPARE(sep->Options(), (TCSTActionOptions{aoCanBeOnToolbar, aoCanBeInContextMenu}));
    QCOMPARE(list.CustomizeAction(), list.FindCSTAction("acGNCustomize"));

    TCSTAction* bars = list.FindCSTAction("acVWToolbars");
    QCOMPARE(bars->MARelation(), mirCheckItems);
    QCOMPARE(bars->GroupIndex(), 15);
    // The toolbars action lacks aoCanAdjustShortcuts, so its shortcuts cannot be changed from the
    // customize dialog.
    QVERIFY(!bars->Options().Has(aoCanAdjustShortcuts));
    TCSTAction* browser = list.FindCSTAction("acVWBrowser");
    QVERIFY(browser->AllowUpAll());
    QCOMPARE(browser->GroupIndex(), 1);
    QCOMPARE(browser->MARelation(), mirCheckItems);
    QCOMPARE(list.FindCSTAction("acCLList")->Kind(), akMenu);
    QCOMPARE(list.FindCSTAction("acVWClp")->GroupIndex(), 2);
    QCOMPARE(list.FindCSTAction("acVWPreview")->GroupIndex(), 3);
    // The two split actions differ by Tag only: 1 for the horizontal split, 0 for the vertical
    // one.
    QCOMPARE(list.FindCSTAction("acVWHSplit")->Tag(), 1);
    QCOMPARE(list.FindCSTAction("acVWVSplit")->Tag(), 0);
    // A plain command keeps the defaults of a new action.
    TCSTAction* copy = list.FindCSTAction("acEDCopy");
    QCOMPARE(copy->Options(),
             (TCSTActionOptions{aoCanBeOnToolbar, aoCanBeInContextMenu, aoCanAdjustShortcuts}));
    QCOMPARE(copy->Styles(), (TCSTActionStyles{asIcon, asText, asBoth}));
    // The table's image index reaches the action, and the action gets a non-null icon for it.
    QCOMPARE(copy->ImageIndex(), 11);
    QVERIFY(!copy->icon().isNull());
}

// For every image index below ActionImageCount, the name must be non-empty and not repeated, and
// the fallback icon must draw at least one visible pixel at 16x16.
void TestActionTable::everyImageHasAPicture() {
    QSet<QString> names;
    for (int i = 0; i < ActionImageCount(); ++i) {
        const QString name = ActionIconName(i);
        QVERIFY2(!name.isEmpty() && !names.contains(name), qPrintable(name));
        names.insert(name);
        const QIcon fallback = ActionFallbackIcon(i);
        QVERIFY2(!fallback.isNull(), qPrintable(name));
        const QImage image = fallback.pixmap(16, 16).toImage();
        QCOMPARE(image.size(), QSize(16, 16));
        // Something is drawn: not fully transparent.
        bool drawn = false;
        // Stops at the first pixel with nonzero alpha, so drawn stays false only when all 256
        // pixels are fully transparent.
        for (int y = 0; y < 16 && !drawn; ++y)
            for (int x = 0; x < 16 && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(drawn, qPrintable(name));
        QVERIFY(!ActionIcon(i).isNull());
    }
    // Only the upper bound is checked: no table row may point past the last image.
    for (const TActionDef& d : ActionTable())
        QVERIFY2(d.ImageIndex < ActionImageCount(), d.Name);
    // Indexes outside the range on either side give an empty name or a null icon.
    QVERIFY(ActionIconName(ActionImageCount()).isEmpty());
    QVERIFY(ActionFallbackIcon(-1).isNull());

    TCSTImageList images;
    FillActionImages(images);
    // FillActionImages puts one image into the list per index, and asking for the index past the
    // end gives a null icon.
    QCOMPARE(images.Count(), ActionImageCount());
    QVERIFY(images.Icon(images.Count()).isNull());
}

QTEST_MAIN(TestActionTable)
#include "tst_actiontable.moc"
