// Item lists: nested-list invariants, caption macros, the controls an entry
// keeps, clicks by item number, and the stored entry texts.
#include "customization/cstbars.h"
#include "customization/cstpersistence.h"

#include <QtTest>

using namespace tessaro;

class TestItems : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void subListCaption_data();
    void subListCaption();
    void subItemListInvariants();
    void assignCopiesStoredFields();
    void controlsFollowTheirLifetime();
    void clickRunsItemNumber();
    void actionDestroyedLeavesEntry();
    void entryCode_data();
    void entryCode();
    void entryText();
};

void TestItems::subListCaption_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("language string") << "%21"
                                     << "string 21";
    QTest::newRow("double percent") << "%%21"
                                    << "%%21";
    QTest::newRow("lone percent") << "%"
                                  << "%";
    QTest::newRow("plain") << "Clips"
                           << "Clips";
    QTest::newRow("unknown number stays") << "%999"
                                          << "%999";
}

void TestItems::subListCaption() {
    QFETCH(QString, raw);
    QFETCH(QString, shown);
    QObject form;
    auto* list = new TCSTActionList(&form);
    list->OnSubstituteMacros = [](TCSTActionList*, QString& text) {
        if (text == QLatin1String("%21"))
            text = QStringLiteral("string 21");
    };
    TCSTContextMenu menu(QStringLiteral("cpm"));
    menu.SetCSTActionList(list);
    TCSTItem* item = menu.ItemList()->Add();
    item->SetHasSubItemList(true);
    item->SetSubItemListCaption(raw);
    QCOMPARE(item->SubItemListCaption(), shown);
    QCOMPARE(item->DisplayName(), QStringLiteral("--> ") + shown);
    QCOMPARE(item->RawSubItemListCaption(), raw); // storage keeps the raw text
    // Without an action list nothing is resolved.
    TCSTContextMenu orphan(QStringLiteral("cpm2"));
    TCSTItem* o = orphan.ItemList()->Add();
    o->SetSubItemListCaption(raw);
    QCOMPARE(o->SubItemListCaption(), raw);
}

void TestItems::subItemListInvariants() {
    TCSTActionList list;
    TCSTAction copy(&list, QStringLiteral("acEDCopy"));
    TCSTToolbar bar(QStringLiteral("ctbMain"));
    TCSTItem* item = bar.ItemList()->Add();
    item->SetCSTAction(&copy);
    item->SetHasSubItemList(true);
    QCOMPARE(item->CSTAction(), nullptr);
    QVERIFY(item->SubItemList());
    QCOMPARE(item->SubItemList()->Owner(), &bar); // nested lists share the owner
    item->SubItemList()->Add()->SetCSTAction(&copy);
    item->SetHasSubItemList(false);
    QVERIFY(!item->SubItemList());

    // Writing a list turns the nested list on and copies; none turns it off.
    TCSTItemList source;
    source.Add()->SetCSTAction(&copy);
    item->SetSubItemList(&source);
    QVERIFY(item->HasSubItemList());
    QCOMPARE(item->SubItemList()->Count(), 1);
    QCOMPARE(item->SubItemList()->Items(0)->CSTAction(), &copy);
    item->SetSubItemList(nullptr);
    QVERIFY(!item->HasSubItemList());
}

void TestItems::assignCopiesStoredFields() {
    TCSTActionList list;
    TCSTAction copy(&list, QStringLiteral("acEDCopy"));
    TCSTItemList a, b;
    TCSTItem* src = a.Add();
    src->SetHasSubItemList(true);
    src->SetSubItemListCaption(QStringLiteral("%5"));
    src->SetSubItemListImageIndex(3);
    TCSTItem* inner = src->SubItemList()->Add();
    inner->SetCSTAction(&copy);
    inner->SetDefaultStyle(false);
    inner->SetStyle(asText);
    inner->SetWidth(77);
    QPointer<QObject> control(new QObject);
    b.Add()->AddControl(control);
    b.Assign(a); // the replaced entries destroy their controls
    QVERIFY(control.isNull());
    QVERIFY(b.SameAs(a));
    QCOMPARE(b.Items(0)->SubItemListImageIndex(), 3);
    QCOMPARE(b.Items(0)->SubItemList()->Items(0)->Width(), 77);
    inner->SetStyle(asBoth);
    QVERIFY(!b.SameAs(a));
}

void TestItems::controlsFollowTheirLifetime() {
    TCSTItemList list;
    TCSTItem* item = list.Add();
    TCSTItem* nested = list.Add();
    nested->SetHasSubItemList(true);
    TCSTItem* deep = nested->SubItemList()->Add();
    auto* c0 = new QObject;
    auto* c1 = new QObject;
    auto* d0 = new QObject;
    item->AddControl(c0);
    item->AddControl(c1);
    deep->AddControl(d0);
    QCOMPARE(list.FindItemByControl(d0), deep);
    QCOMPARE(list.FindItemByControl(c1), item);
    delete c0; // destroyed elsewhere: drops out, order kept
    QCOMPARE(item->ControlCount(), 1);
    QCOMPARE(item->Controls().value(0), c1);
    QPointer<QObject> kept(c1);
    item->ClearControls(false);
    QVERIFY(!kept.isNull());
    item->AddControl(c1);
    item->ClearControls(true);
    QVERIFY(kept.isNull());
    QPointer<QObject> deepControl(d0);
    list.Clear(); // an entry destroys its controls
    QVERIFY(deepControl.isNull());
}

void TestItems::clickRunsItemNumber() {
    TCSTActionList list;
    TCSTAction multi(&list, QStringLiteral("acVWToolbars"));
    multi.SetMAItemCount(3);
    int executed = -2;
    QObject* sender = nullptr;
    multi.OnExecute = [&](TCSTAction* a) {
        executed = a->ExecutingItemNo();
        sender = a->ExecutingSender();
    };
    TCSTItemList items;
    TCSTItem* item = items.Add();
    item->SetCSTAction(&multi);
    QObject b0, b1, b2;
    item->AddControl(&b0);
    item->AddControl(&b1);
    item->AddControl(&b2);
    QVERIFY(item->ClickControl(&b1));
    QCOMPARE(executed, 1);
    QCOMPARE(sender, &b1);
    item->SetFirstItemNo(2); // an overflow menu shows the items from 2 on
    QVERIFY(item->ClickControl(&b0));
    QCOMPARE(executed, 2);
    QCOMPARE(multi.ExecutingItemNo(), -1);
    QObject stranger;
    QVERIFY(!item->ClickControl(&stranger));
    item->ClearControls(false);
}

void TestItems::actionDestroyedLeavesEntry() {
    TCSTActionList list;
    auto* action = new TCSTAction(&list, QStringLiteral("acGone"));
    TCSTContextMenu menu(QStringLiteral("cpm"));
    TCSTItem* item = menu.ItemList()->Add();
    item->SetCSTAction(action);
    delete action;
    QCOMPARE(menu.ItemList()->Count(), 1);
    QCOMPARE(item->CSTAction(), nullptr);
    QCOMPARE(ItemEntryText(*item, true), QString());
}

void TestItems::entryCode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onBar");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<bool>("defaultStyle");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("width");
    QTest::newRow("default") << "acX?d" << false << false << true << int(asIcon) << 150;
    QTest::newRow("text") << "acX?t" << false << false << false << int(asText) << 150;
    QTest::newRow("both") << "acX?b" << true << false << false << int(asBoth) << 150;
    QTest::newRow("empty code keeps") << "acX?" << false << false << true << int(asIcon) << 150;
    QTest::newRow("no question mark") << "acX" << false << false << false << int(asIcon) << 150;
    QTest::newRow("width") << "acX?230?i" << true << true << false << int(asIcon) << 230;
    QTest::newRow("width not a number")
        << "acX?wide?t" << true << true << false << int(asText) << 120;
    QTest::newRow("width ignored when fixed")
        << "acX?230?t" << true << false << false << int(asText) << 150;
    QTest::newRow("menus keep the rest")
        << "acX?230?t" << false << true << false << int(asIcon) << 150;
}

void TestItems::entryCode() {
    QFETCH(QString, text);
    QFETCH(bool, onBar);
    QFETCH(bool, resizable);
    QFETCH(bool, defaultStyle);
    QFETCH(int, style);
    QFETCH(int, width);
    TCSTActionList list;
    TCSTAction action(&list, QStringLiteral("acX"));
    if (resizable)
        action.SetOptions({aoCanBeOnToolbar, aoCanResizeControl});
    TCSTItemList items;
    TCSTItem* item = items.Add();
    item->SetCSTAction(&action);
    QCOMPARE(EntryActionName(text), QStringLiteral("acX"));
    ApplyEntryCode(*item, text, onBar);
    QCOMPARE(item->DefaultStyle(), defaultStyle);
    QCOMPARE(int(item->Style()), style);
    QCOMPARE(item->Width(), width);
}

void TestItems::entryText() {
    TCSTActionList list;
    TCSTAction plain(&list, QStringLiteral("acEDCopy"));
    TCSTAction wide(&list, QStringLiteral("acCLList"));
    wide.SetOptions({aoCanBeOnToolbar, aoCanResizeControl});
    TCSTItemList items;
    TCSTItem* a = items.Add();
    a->SetCSTAction(&plain);
    QCOMPARE(ItemEntryText(*a, false), QStringLiteral("acEDCopy?d"));
    a->SetDefaultStyle(false);
    a->SetStyle(asText);
    QCOMPARE(ItemEntryText(*a, true), QStringLiteral("acEDCopy?t"));
    TCSTItem* b = items.Add();
    b->SetCSTAction(&wide);
    b->SetWidth(90);
    QCOMPARE(ItemEntryText(*b, true), QStringLiteral("acCLList?90?d"));
    QCOMPARE(ItemEntryText(*b, false), QStringLiteral("acCLList?d"));
}

QTEST_MAIN(TestItems)
#include "tst_items.moc"
