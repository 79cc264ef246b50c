// Shortcut texts and lists, and what an action tells the entries showing it.
#include "customization/cstactions.h"

#include <QTest>

using namespace tessaro;

namespace {

// The modifier flags sit above the low byte that holds the key, so a code is the OR of the two.
// For example, Ctrl+C is 0x4000 | 'C' = 0x4043.
constexpr quint16 kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;
// F(1) is 0x70 and F(24) is 0x87. textOnlyParses expects F0, F25 and F02 to give 0.
constexpr quint16 F(int n) {
    return quint16(0x70 + n - 1);
}

// Records what the action tells it.
class RecordingLink : public TCSTActionLink {
public:
    using TCSTActionLink::TCSTActionLink;
    // This is what ControlCount reports. linksMirrorChanges sets it to 2 to show which changes
    // such a link is not sent.
    int controls = 1;
    // Each call the action makes is recorded as text, in order.
    QStringList calls;
    int ControlCount() const override { return controls; }
    void SetCaption(const QString& t) override { calls << "caption " + t; }
    void SetChecked(bool c) override { calls << QStringLiteral("checked %1").arg(c); }
    void SetEnabled(bool e) override { calls << QStringLiteral("enabled %1").arg(e); }
    void SetHint(const QString& t) override { calls << "hint " + t; }
    void SetImageIndex(int i) override { calls << QStringLiteral("image %1").arg(i); }
    void SetShortCut(quint16 s) override { calls << "shortcut " + ShortCutToText(s); }
    void ItemCountChanged() override { calls << "count"; }
    void RelationChanged() override { calls << "relation"; }
    // When the removed object is this link's own action, the link drops it, so Action() reads null
    // afterwards.
    void ComponentRemoved(QObject* c) override {
        calls << "removed " + c->objectName();
        if (c == Action())
            SetAction(nullptr);
    }
};

} // namespace

class TestActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortcutText_data();
    void shortcutText();
    void textOnlyParses_data();
    void textOnlyParses();
    void listText_data();
    void listText();
    void addAndRemove();
    void slotBounds();
    void defaultsAndAssignment();
    void executeItem();
    void itemCountAndParams();
    void linksMirrorChanges();
    void customizationMode();
};

void TestActions::shortcutText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("letter") << "Ctrl+C" << (kCtrl | 'C');
    // Whatever the order of the bits, the text names the modifiers as Shift, Ctrl, Alt.
    QTest::newRow("all modifiers in order") << "Shift+Ctrl+Alt+N" << (kShift | kCtrl | kAlt | 'N');
    QTest::newRow("named key") << "Ctrl+Ins" << (kCtrl | 0x2d);
    QTest::newRow("enter") << "Shift+Enter" << (kShift | 0x0d);
    QTest::newRow("page up") << "Ctrl+PgUp" << (kCtrl | 0x21);
    QTest::newRow("backspace") << "Alt+BkSp" << (kAlt | 0x08);
    QTest::newRow("F24") << "F24" << int(F(24));
    QTest::newRow("digit") << "Alt+7" << (kAlt | '7');
    // The key text is itself "+", so the whole text ends in two plus signs.
    QTest::newRow("plus key") << "Ctrl++" << (kCtrl | 0xbb);
    QTest::newRow("underscore key") << "Ctrl+_" << (kCtrl | 0xbd);
    QTest::newRow("slash key") << "Alt+/" << (kAlt | 0xbf);
    QTest::newRow("keypad") << "Num 5" << 0x65;
    QTest::newRow("keypad plus") << "Ctrl+Num +" << (kCtrl | 0x6b);
    // ';' separates the pieces of a list, so this key is written as a word.
    QTest::newRow("semicolon has a word") << "Ctrl+Semicolon" << (kCtrl | 0xba);
}

// Codes format to the text and the text parses back to the code.
void TestActions::shortcutText() {
    QFETCH(QString, text);
    QFETCH(int, code);
    // Each row must format to its text and parse back to the same code.
    QCOMPARE(ShortCutToText(quint16(code)), text);
    QCOMPARE(int(TextToShortCut(text)), code);
}

void TestActions::textOnlyParses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    // These texts parse but format differently, so they cannot round-trip. Here lowercase x gives
    // 'X', and the order is Shift, Alt.
    QTest::newRow("modifiers in any order") << "Alt+Shift+x" << (kShift | kAlt | 'X');
    QTest::newRow("caret is ctrl") << "^D" << (kCtrl | 'D');
    QTest::newRow("case ignored") << "cTRL+pgdn" << (kCtrl | 0x22);
    QTest::newRow("equals is the plus key") << "Ctrl+=" << (kCtrl | 0xbb);
    QTest::newRow("minus is the underscore key") << "Ctrl+-" << (kCtrl | 0xbd);
    QTest::newRow("unknown word") << "Ctrl+Banana" << 0;
    QTest::newRow("prefix only") << "Ctrl+" << 0;
    // Text is not trimmed, so a leading space makes the whole text unknown.
    QTest::newRow("spaces are not trimmed") << " F2" << 0;
    QTest::newRow("F0") << "F0" << 0;
    QTest::newRow("F25") << "F25" << 0;
    QTest::newRow("F leading zero") << "F02" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("lone caret") << "^" << 0;
}

void TestActions::textOnlyParses() {
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(int(TextToShortCut(text)), code);
}

void TestActions::listText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("two") << "Ctrl+Ins;Ctrl+C" << QList<int>{kCtrl | 0x2d, kCtrl | 'C'}
                         << "Ctrl+Ins;Ctrl+C";
    // Empty pieces are skipped and never stored.
    QTest::newRow("empty pieces skipped") << ";;F2;" << QList<int>{F(2)} << "F2";
    QTest::newRow("empty") << "" << QList<int>{} << "";
    // SetAsText drops the eighth piece silently, unlike AddShortcut, which throws.
    QTest::newRow("eight pieces keep seven")
        << "F1;F2;F3;F4;F5;F6;F7;F8" << QList<int>{F(1), F(2), F(3), F(4), F(5), F(6), F(7)}
        << "F1;F2;F3;F4;F5;F6;F7";
    // The unknown piece stores 0, which ends the list for every reader.
    QTest::newRow("unknown middle piece") << "F2;Banana;F3" << QList<int>{F(2)} << "F2";
    QTest::newRow("unknown first piece") << "Banana;F3" << QList<int>{} << "";
    QTest::newRow("keys the table uses")
        << "Ctrl+/;Alt+/" << QList<int>{kCtrl | 0xbf, kAlt | 0xbf} << "Ctrl+/;Alt+/";
}

void TestActions::listText() {
    QFETCH(QString, text);
    QFETCH(QList<int>, codes);
    QFETCH(QString, formatted);
    TCSTShortcuts s;
    s.SetAsText(text);
    QCOMPARE(s.ShortcutCount(), codes.size());
    for (int i = 0; i < codes.size(); ++i)
        QCOMPARE(int(s.ShortcutAt(i)), codes[i]);
    // Every slot past the count must read as a code that HasShortcut does not find.
    for (int i = codes.size(); i < TCSTShortcuts::MaxShortcuts; ++i)
        QVERIFY(!s.HasShortcut(s.ShortcutAt(i)));
    QCOMPARE(s.AsText(), formatted);
}

void TestActions::addAndRemove() {
    TCSTShortcuts s;
    for (int i = 1; i <= 7; ++i)
        s.AddShortcut(F(i));
    QCOMPARE(s.ShortcutCount(), 7);
    // Present already: nothing happens, also with the list full.
    s.AddShortcut(F(3));
    QCOMPARE(s.ShortcutCount(), 7);
    // An eighth shortcut throws ECSTActionError and leaves the list unchanged.
    try {
        s.AddShortcut(F(8));
        QFAIL("an eighth shortcut was accepted");
    } catch (const ECSTActionError& e) {
        QCOMPARE(e.Message(), QStringLiteral("7 shortcuts are allowed only"));
    }
    QVERIFY(!s.HasShortcut(F(8)));
    QCOMPARE(s.AsText(), QStringLiteral("F1;F2;F3;F4;F5;F6;F7"));

    TCSTShortcuts t;
    t.SetAsText("F1;F2;F3");
    // Removing an entry shifts the later ones up and leaves 0 in the freed slot.
    t.RemoveShortcut(F(1));
    QCOMPARE(int(t.ShortcutAt(0)), int(F(2)));
    QCOMPARE(int(t.ShortcutAt(1)), int(F(3)));
    QCOMPARE(int(t.ShortcutAt(2)), 0);
    t.RemoveShortcut(F(9)); // not there: unchanged
    QCOMPARE(t.AsText(), QStringLiteral("F2;F3"));
    t.ClearShortcuts();
    QCOMPARE(t.ShortcutCount(), 0);
    // HasShortcut(0) is false on an empty list.
    QVERIFY(!t.HasShortcut(0));
}

void TestActions::slotBounds() {
    TCSTShortcuts s;
    // Slots 0 to 6 read 0 on an empty list; any other index throws.
    QCOMPARE(int(s.ShortcutAt(0)), 0);
    QCOMPARE(int(s.ShortcutAt(6)), 0);
    for (int bad : {-1, 7, 100}) {
        try {
            s.ShortcutAt(bad);
            QFAIL("an index outside 0..6 was read");
        } catch (const ECSTActionError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Shortcut index is out of bounds"));
        }
    }
}

void TestActions::defaultsAndAssignment() {
    TCSTShortcuts s;
    // The default list is kept apart from the current list until RestoreDefaults copies it over.
    s.SetDefAsText("Ctrl+R;F5");
    QCOMPARE(s.ShortcutCount(), 0); // the default does not fill the current list
    QVERIFY(s.DiffersFromDefault());
    s.RestoreDefaults();
    QCOMPARE(s.AsText(), QStringLiteral("Ctrl+R;F5"));
    QVERIFY(!s.DiffersFromDefault());

    // The comparison is of the codes, not of the text they came from.
    TCSTShortcuts other;
    // "^r;;f5" parses to the same codes as "Ctrl+R;F5", while DefAsText keeps the text as it was
    // given.
    other.SetDefAsText("^r;;f5");
    other.SetAsText("Ctrl+R;F5");
    QVERIFY(!other.DiffersFromDefault());
    other.SetAsText("F5;Ctrl+R");
    // The same codes in another order count as a difference.
    QVERIFY(other.DiffersFromDefault());

    other.SetGroupIndex(3);
    TCSTShortcuts copy;
    copy.SetGroupIndex(5);
    // Assignment copies the current list and the default, text included, but the copy keeps its
    // own group index of 5.
    copy = other;
    QCOMPARE(copy.AsText(), QStringLiteral("F5;Ctrl+R"));
    QCOMPARE(copy.DefAsText(), QStringLiteral("^r;;f5"));
    QCOMPARE(copy.FormatList(copy.Default()), QStringLiteral("Ctrl+R;F5"));
    QCOMPARE(copy.GroupIndex(), 5);
}

void TestActions::executeItem() {
    TCSTAction a;
    // Execute reports false when neither OnExecute nor any connection handles it.
    QVERIFY(!a.Execute()); // nobody handles it
    QList<int> seen;
    QObject form, sender;
    // During the handler the item number, form and sender are set. Afterwards they reset to -1 and
    // null.
    a.OnExecute = [&](TCSTAction* self) {
        seen << self->ExecutingItemNo();
        QCOMPARE(self->ExecutingForm(), &form);
        QCOMPARE(self->ExecutingSender(), &sender);
    };
    QVERIFY(a.ExecuteItem(3, &form, &sender));
    QCOMPARE(seen, QList<int>{3});
    QCOMPARE(a.ExecutingItemNo(), -1);
    QCOMPARE(a.ExecutingForm(), nullptr);

    a.OnExecute = [](TCSTAction*) { throw std::runtime_error("handler failed"); };
    // The reset happens even when the handler throws, and the exception still reaches the caller.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, a.ExecuteItem(2, &form, &sender));
    QCOMPARE(a.ExecutingItemNo(), -1);
    QCOMPARE(a.ExecutingSender(), nullptr);

    // Without OnExecute a triggered() connection is the handler.
    TCSTAction b;
    int triggered = 0;
    QObject::connect(&b, &QAction::triggered, [&] { ++triggered; });
    // Execute returns true, and triggered fires once.
    QVERIFY(b.Execute());
    QCOMPARE(triggered, 1);
}

void TestActions::itemCountAndParams() {
    TCSTAction sep;
    // A separator's item count stays 1 whatever is set.
    sep.SetKind(akSeparator);
    sep.SetMAItemCount(5);
    QCOMPARE(sep.MAItemCount(), 1);

    TCSTAction a;
    QCOMPARE(a.Kind(), akNormal);
    QCOMPARE(a.ClientControls(), nullptr);
    // Of the kinds tried, only akCustom has client controls: normal and combo give null.
    a.SetKind(akCustom);
    QVERIFY(a.ClientControls());
    a.SetKind(akCombo);
    QCOMPARE(a.ClientControls(), nullptr);

    // The count the handler gives is stored, and StoredMAItemCount then reads 4.
    a.OnItemGetCount = [](TCSTAction*, int& n) { n = 4; };
    QCOMPARE(a.MAItemCount(), 4);
    QCOMPARE(a.StoredMAItemCount(), 4); // the answer is kept

    a.SetCaption("< list >");
    a.SetHint("pick one");
    a.SetImageIndex(6);
    a.SetChecked(true);
    TMultiItemParams p;
    // Without OnItemGetParams the item takes the action's caption and image. Checked reads -1 even
    // though the action is checked.
    a.GetItemParams(0, p, ioMenu);
    QCOMPARE(p.Caption, QStringLiteral("< list >"));
    QCOMPARE(p.Checked, -1);
    QCOMPARE(p.ImageIndex, 6);
    a.OnItemGetParams = [](TCSTAction*, int n, TMultiItemParams& p, TCSTInterfaceObject io) {
        // io is printed as a number; ioToolbar prints 0.
        p.Caption = QStringLiteral("item %1 %2").arg(n).arg(io);
        p.Checked = 0;
    };
    a.GetItemParams(2, p, ioToolbar);
    QCOMPARE(p.Caption, QStringLiteral("item 2 0"));
    QCOMPARE(p.Hint, QStringLiteral("pick one"));
    QCOMPARE(p.Checked, 0);

    TCSTActionList list;
    TCSTImageList normal, disabled, vertical;
    list.SetImages(&normal);
    list.SetVImages(&vertical);
    a.SetActionList(&list);
    // Asking for a disabled list falls back to the normal one only while no disabled list is set.
    // The vertical case gives null with no fallback to VImages.
    QCOMPARE(a.GetImageList(false, true), &normal); // no disabled list: the normal one
    list.SetImagesDisabled(&disabled);
    QCOMPARE(a.GetImageList(false, true), &disabled);
    QCOMPARE(a.GetImageList(true, true), nullptr); // VImagesDisabled unset
    QCOMPARE(a.GetImageList(true, false), &vertical);
    a.SetActionList(nullptr);
    // With no action list, no image list is found.
    QCOMPARE(a.GetImageList(false, false), nullptr);
}

void TestActions::linksMirrorChanges() {
    TCSTActionList list;
    // The list owns the action, and deleting the action removes it from the list.
    auto* a = new TCSTAction(&list, "acOne");
    RecordingLink one(a);
    RecordingLink two(a);
    two.controls = 2;

    a->SetCaption("Copy");
    a->SetHint("Copy it");
    a->SetImageIndex(11);
    a->SetEnabled(false);
    // Only the first shortcut of the list, Ctrl+C, is sent to links.
    a->Shortcuts().SetAsText("Ctrl+C;Ctrl+Ins");
    QCOMPARE(one.calls, (QStringList{"caption Copy", "hint Copy it", "image 11", "enabled 0",
                                     "shortcut Ctrl+C"}));
    // Two controls: captions and checks are per item, the rest is shared.
    QCOMPARE(two.calls, (QStringList{"hint Copy it", "image 11", "enabled 0", "shortcut Ctrl+C"}));

    one.calls.clear();
    a->SetMAItemCount(3);
    a->SetHint("other");
    a->SetMARelation(mirRadioItems);
    // Setting the text through the QAction base still reaches links as a caption.
    a->setText("Kopieren"); // what form translation does
    QCOMPARE(one.calls, (QStringList{"count", "relation", "caption Kopieren"}));

    one.calls.clear();
    two.calls.clear();
    // Each link is told of the removal with the action's objectName, and the list's count drops to
    // 0.
    delete a;
    QCOMPARE(one.calls, QStringList{"removed acOne"});
    QCOMPARE(two.calls, QStringList{"removed acOne"});
    QCOMPARE(one.Action(), nullptr);
    QCOMPARE(two.Action(), nullptr);
    QCOMPARE(list.ActionCount(), 0);
}

void TestActions::customizationMode() {
    TCSTActionList list;
    auto* a = new TCSTAction(&list, "acOne");
    // Only a is non-adjustable.
    a->SetOptions({aoCanBeOnToolbar, aoNonAdjustable});
    auto* b = new TCSTAction(&list, "acTwo");
    RecordingLink link(a);
    int begun = 0, ended = 0;
    list.OnBeginCustomization = [&](TCSTActionList*) { ++begun; };
    list.OnEndCustomization = [&](TCSTActionList*) { ++ended; };
    // OnUpdate would disable a, while b is disabled directly.
    a->OnUpdate = [](TCSTAction* self) { self->SetEnabled(false); };
    b->SetEnabled(false);

    QObject menu;
    list.BeginCustomization(&menu);
    // Begin calls nest: OnBeginCustomization fires only on the outermost call, and the menu of
    // that call is kept.
    list.BeginCustomization(nullptr); // nested: no second switch
    QCOMPARE(begun, 1);
    QVERIFY(list.IsCustomizing());
    QVERIFY(CustomizationActive());
    QCOMPARE(list.CustomizationMenu(), &menu);
    // While customizing, Update skips OnUpdate and returns true, so a stays enabled.
    QCOMPARE(a->Update(), true); // OnUpdate does not run; the action is enabled
    QVERIFY(a->Enabled());
    QVERIFY(!TCSTActionLink::ButtonEnabled(*a)); // but not adjustable
    // During customization the button state follows the non-adjustable option, not Enabled: b's
    // button is enabled although b is disabled.
    QVERIFY(TCSTActionLink::ButtonEnabled(*b));

    link.calls.clear();
    a->SetChecked(true);
    a->SetMAItemCount(2);
    // Checked state and item count changes are neither mirrored nor rebuilt while customizing.
    QCOMPARE(link.calls, QStringList{}); // neither mirrored nor rebuilt while customizing

    list.EndCustomization();
    // The first End only balances the nested Begin.
    QVERIFY(list.IsCustomizing());
    QCOMPARE(ended, 0);
    list.EndCustomization();
    QCOMPARE(ended, 1);
    QVERIFY(!CustomizationActive());
    QCOMPARE(list.CustomizationMenu(), nullptr);
    // An End with no Begin left to match is ignored, and no handler fires.
    list.EndCustomization(); // unbalanced: ignored
    QCOMPARE(ended, 1);
    // Once customization ends, OnUpdate runs again and disables a, and b's button follows b's
    // disabled state.
    a->Update();
    QVERIFY(!a->Enabled());
    QVERIFY(!TCSTActionLink::ButtonEnabled(*b));
}

QTEST_MAIN(TestActions)
#include "tst_actions.moc"
