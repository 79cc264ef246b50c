// Item-list entries as menu items: each kind, style and option; separators;
// multi-item actions; sub lists and action menus filled when they open.
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenus.h"
#include "tst_itemcontrols_fixture.h"

#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace tessaro;
using namespace tessaro::test;

namespace {

std::unique_ptr<QMenu> build(ItemForm& f) {
    return std::unique_ptr<QMenu>(BuildContextMenu(*f.list, QStringLiteral("cpmTest"), &f.form));
}

// Visible items as letters: a separator is "-", a menu item its caption.
QString shown(QMenu* m) {
    QString out;
    for (QAction* a : m->actions())
        if (a->isVisible())
            out += a->isSeparator() ? QStringLiteral("-") : a->text();
    return out;
}

QMenu* openSubMenu(QAction* item) {
    QMenu* sub = item->menu<QMenu*>();
    if (sub)
        Q_EMIT sub->aboutToShow();
    return sub;
}

} // namespace

class TestItemControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuEntry_data();
    void menuEntry();
    void defaultActionIsBold();
    void captionMacros_data();
    void captionMacros();
    void separators_data();
    void separators();
    void multiItemAction();
    void radioItems_data();
    void radioItems();
    void subItemLists();
    void actionMenuIsCopied();
    void menuItemsFollowAction();
    void destroyedMenuUnlinks();
    void popupByName();
    void contextPopupBuildsOnlyWhenChanged();
    void contextPopupRefreshesOnOpen();
};

void TestItemControls::menuEntry_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("style"); // -1: the menu's default
    QTest::addColumn<int>("menuStyle");
    QTest::addColumn<int>("image");
    QTest::addColumn<bool>("inMenus");  // aoCanBeInContextMenu
    QTest::addColumn<bool>("visible");  // the action's
    QTest::addColumn<bool>("enabled");  // the action's
    QTest::addColumn<bool>("checked");  // the action's
    QTest::addColumn<int>("itemCount"); // MAItemCount
    QTest::addColumn<int>("firstItemNo");
    // Expected: number of items, then of the first item.
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<bool>("subMenu");

    const QString copyKeys = QStringLiteral("Copy\tCtrl+Ins");
    // clang-format off
    QTest::newRow("normal, both")        << int(akNormal) << -1 << int(asBoth) << 1 << true << true << true << false << 1 << 0 << 1 << copyKeys << true << false;
    QTest::newRow("normal, own text")    << int(akNormal) << int(asText) << int(asBoth) << 1 << true << true << true << false << 1 << 0 << 1 << copyKeys << false << false;
    QTest::newRow("menu default text")   << int(akNormal) << -1 << int(asText) << 1 << true << true << true << false << 1 << 0 << 1 << copyKeys << false << false;
    QTest::newRow("icon keeps caption")  << int(akNormal) << int(asIcon) << int(asBoth) << 1 << true << true << true << false << 1 << 0 << 1 << copyKeys << true << false;
    QTest::newRow("no image")            << int(akNormal) << -1 << int(asBoth) << -1 << true << true << true << false << 1 << 0 << 1 << copyKeys << false << false;
    QTest::newRow("combo as normal")     << int(akComboAsNormal) << -1 << int(asBoth) << 1 << true << true << true << false << 1 << 0 << 1 << copyKeys << true << false;
    QTest::newRow("custom")              << int(akCustom) << -1 << int(asBoth) << 1 << true << true << true << false << 1 << 0 << 1 << copyKeys << true << false;
    QTest::newRow("menu kind")           << int(akMenu) << -1 << int(asBoth) << 1 << true << true << true << false << 1 << 0 << 1 << "Copy" << true << true;
    QTest::newRow("drop-down")           << int(akDropDown) << -1 << int(asBoth) << 1 << true << true << true << false << 1 << 0 << 1 << "Copy" << true << true;
    QTest::newRow("combo")               << int(akCombo) << -1 << int(asText) << 1 << true << true << true << false << 1 << 0 << 1 << "Copy" << false << true;
    QTest::newRow("hidden")              << int(akNormal) << -1 << int(asBoth) << 1 << true << false << true << false << 1 << 0 << 1 << copyKeys << true << false;
    QTest::newRow("disabled")            << int(akNormal) << -1 << int(asBoth) << 1 << true << true << false << false << 1 << 0 << 1 << copyKeys << true << false;
    QTest::newRow("checked")             << int(akNormal) << -1 << int(asBoth) << 1 << true << true << true << true << 1 << 0 << 1 << copyKeys << true << false;
    QTest::newRow("not for menus")       << int(akNormal) << -1 << int(asBoth) << 1 << false << true << true << false << 1 << 0 << 0 << "" << false << false;
    QTest::newRow("three items")         << int(akNormal) << -1 << int(asBoth) << 1 << true << true << true << false << 3 << 0 << 3 << copyKeys << true << false;
    QTest::newRow("from item 1 of 3")    << int(akNormal) << -1 << int(asBoth) << 1 << true << true << true << false << 3 << 1 << 2 << copyKeys << true << false;
    QTest::newRow("from item 2 of 2")    << int(akNormal) << -1 << int(asBoth) << 1 << true << true << true << false << 2 << 2 << 0 << "" << false << false;
    // clang-format on
}

void TestItemControls::menuEntry() {
    QFETCH(int, kind);
    QFETCH(int, style);
    QFETCH(int, menuStyle);
    QFETCH(int, image);
    QFETCH(bool, inMenus);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QFETCH(int, itemCount);
    QFETCH(int, firstItemNo);
    QFETCH(int, items);
    QFETCH(QString, text);
    QFETCH(bool, icon);
    QFETCH(bool, subMenu);

    ItemForm f;
    TCSTAction* a = f.add(QStringLiteral("acCopy"), QStringLiteral("Copy"), image,
                          QStringLiteral("Ctrl+Ins;Ctrl+C"));
    a->SetKind(TCSTActionKind(kind));
    if (!inMenus)
        a->SetOptions({aoCanBeOnToolbar});
    a->SetVisible(visible);
    a->SetEnabled(enabled);
    a->SetChecked(checked);
    a->SetMAItemCount(itemCount);
    f.menu->SetDefStyle(TCSTActionStyle(menuStyle));
    TCSTItem* e = ItemForm::entry(*f.menu->ItemList(), a, style);
    e->SetFirstItemNo(firstItemNo);

    auto m = build(f);
    QCOMPARE(m->actions().size(), items);
    QCOMPARE(e->ControlCount(), items);
    if (items == 0)
        return;
    auto* first = qobject_cast<TCSTMenuItem*>(m->actions().first());
    QVERIFY(first);
    QCOMPARE(e->Controls().first(), first);
    QCOMPARE(first->text(), text);
    QCOMPARE(!first->icon().isNull(), icon);
    QCOMPARE(first->isVisible(), visible);
    // Qt reports a hidden action, and so its item, as disabled.
    QCOMPARE(first->isEnabled(), enabled && visible);
    QCOMPARE(first->isChecked(), checked);
    QCOMPARE(first->statusTip(), QStringLiteral("Copy hint"));
    QCOMPARE(first->data().toInt(), firstItemNo);
    QCOMPARE(first->menu<QMenu*>() != nullptr, subMenu);
    if (subMenu) {
        QCOMPARE(first->menu<QMenu*>()->actions().size(), 1);
        QCOMPARE(first->menu<QMenu*>()->actions().first()->text(), QStringLiteral("<empty>"));
    }
    // Keys show only on the entry's first item.
    for (int i = 1; i < items; ++i)
        QCOMPARE(m->actions().at(i)->text(), QStringLiteral("Copy"));
}

void TestItemControls::defaultActionIsBold() {
    ItemForm f;
    TCSTAction* open = f.add(QStringLiteral("acOpen"), QStringLiteral("Open"));
    TCSTAction* copy = f.add(QStringLiteral("acCopy"), QStringLiteral("Copy"));
    ItemForm::entry(*f.menu->ItemList(), open);
    ItemForm::entry(*f.menu->ItemList(), copy);
    f.menu->SetDefaultAction(open);
    auto m = build(f);
    QVERIFY(m->actions().at(0)->font().bold());
    QVERIFY(!m->actions().at(1)->font().bold());
}

void TestItemControls::captionMacros_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("language string") << "%21"
                                     << "Tools";
    QTest::newRow("double percent") << "%%21"
                                    << "%%21";
    QTest::newRow("lone percent") << "%"
                                  << "%";
    QTest::newRow("plain") << "&Clip"
                           << "&Clip";
}

void TestItemControls::captionMacros() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    ItemForm f;
    TCSTItem* sub = f.menu->ItemList()->Add();
    sub->SetHasSubItemList(true);
    sub->SetSubItemListCaption(stored);
    auto m = build(f);
    QCOMPARE(m->actions().first()->text(), shown);
    QCOMPARE(sub->RawSubItemListCaption(), stored);
    // An action's caption shows the same way, also after it changed.
    TCSTAction* a = f.add(QStringLiteral("acTools"), stored);
    ItemForm::entry(*f.menu->ItemList(), a);
    m = build(f);
    QCOMPARE(m->actions().last()->text(), shown);
    a->SetCaption(QStringLiteral("x"));
    a->SetCaption(stored);
    QCOMPARE(m->actions().last()->text(), shown);
    QCOMPARE(a->Caption(), stored);

    QObject* button = nullptr;
    TCSTItem* onBar = f.bar->ItemList()->Add();
    onBar->SetHasSubItemList(true);
    onBar->SetSubItemListCaption(stored);
    QVERIFY(CreateItemControl(*onBar, f.bar, &f.form, 22, 0, &button));
    QCOMPARE(qobject_cast<TCSTButton*>(button)->Caption(), shown);
}

void TestItemControls::separators_data() {
    // Letters are actions (lower case: hidden), "-" separator entries.
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("shown");
    QTest::newRow("inner kept") << "A-B"
                                << "A-B";
    QTest::newRow("edges dropped") << "-A-B-"
                                   << "A-B";
    QTest::newRow("doubled once") << "A--B"
                                  << "A-B";
    QTest::newRow("around hidden") << "A-b-C"
                                   << "A-C";
    QTest::newRow("hidden at end") << "A-b"
                                   << "A";
    QTest::newRow("only separators") << "---"
                                     << "";
    QTest::newRow("all hidden") << "-a-b-"
                                << "";
}

void TestItemControls::separators() {
    QFETCH(QString, entries);
    QFETCH(QString, shown);
    ItemForm f;
    TCSTAction* sep = f.separator();
    QList<TCSTAction*> hidden;
    for (QChar c : entries) {
        if (c == QLatin1Char('-')) {
            ItemForm::entry(*f.menu->ItemList(), sep);
            continue;
        }
        TCSTAction* a = f.add(QStringLiteral("ac") + c, c.toUpper());
        if (c.isLower()) {
            a->SetVisible(false);
            hidden << a;
        }
        ItemForm::entry(*f.menu->ItemList(), a);
    }
    auto m = build(f);
    QCOMPARE(::shown(m.get()), shown);
    QVERIFY(m->separatorsCollapsible());

    // An action shown later brings its separators back the next time the menu opens.
    for (TCSTAction* a : hidden)
        a->SetVisible(true);
    Q_EMIT m->aboutToShow();
    QString all = entries.toUpper();
    while (all.startsWith(QLatin1Char('-')))
        all.remove(0, 1);
    while (all.endsWith(QLatin1Char('-')))
        all.chop(1);
    all.replace(QRegularExpression(QStringLiteral("-+")), QStringLiteral("-"));
    QCOMPARE(::shown(m.get()), all);
}

void TestItemControls::multiItemAction() {
    ItemForm f;
    TCSTAction* a = f.add(QStringLiteral("acVWToolbars"), QStringLiteral("< toolbars list >"));
    a->SetMARelation(mirCheckItems);
    a->OnItemGetCount = [](TCSTAction*, int& count) { count = 3; };
    a->OnItemGetParams = [](TCSTAction*, int n, TMultiItemParams& p, TCSTInterfaceObject) {
        p.Caption = QStringLiteral("Bar %1").arg(n);
        p.Checked = n == 1 ? -1 : 0;
    };
    QList<int> ran;
    QObject* sender = nullptr;
    QObject* form = nullptr;
    a->OnExecute = [&](TCSTAction* self) {
        ran << self->ExecutingItemNo();
        sender = self->ExecutingSender();
        form = self->ExecutingForm();
    };
    ItemForm::entry(*f.menu->ItemList(), a);
    auto m = build(f);
    // The frame the menu pops up for is told after it was built.
    QObject frame;
    m->findChild<TCSTMenuContext*>()->SetForm(&frame);
    QCOMPARE(shown(m.get()), QStringLiteral("Bar 0Bar 1Bar 2"));
    QCOMPARE(m->actions().at(1)->isChecked(), true);
    QCOMPARE(m->actions().at(2)->isChecked(), false);

    m->actions().at(1)->trigger();
    QCOMPARE(ran, QList<int>{1});
    QCOMPARE(sender, m->actions().at(1));
    QCOMPARE(form, &frame);
    // The handler did not change the state the action reports, so neither did Qt.
    QCOMPARE(m->actions().at(1)->isChecked(), true);

    // A caption change of the action is not one item's caption.
    a->SetCaption(QStringLiteral("Toolbars"));
    QCOMPARE(m->actions().at(0)->text(), QStringLiteral("Bar 0"));
}

void TestItemControls::radioItems_data() {
    QTest::addColumn<bool>("handlerSelects");
    QTest::addColumn<QString>("checkedAfter");
    QTest::newRow("handler takes the click") << true << "100";
    QTest::newRow("handler ignores it") << false << "001";
}

void TestItemControls::radioItems() {
    QFETCH(bool, handlerSelects);
    QFETCH(QString, checkedAfter);
    ItemForm f;
    int selected = 2;
    TCSTAction* a = f.add(QStringLiteral("acVWLang"), QStringLiteral("< languages list >"));
    a->SetMARelation(mirRadioItems);
    a->SetMAItemCount(3);
    a->OnItemGetParams = [&](TCSTAction*, int n, TMultiItemParams& p, TCSTInterfaceObject) {
        p.Caption = QString::number(n);
        p.Checked = n == selected ? -1 : 0;
    };
    a->OnExecute = [&](TCSTAction* self) {
        if (handlerSelects)
            selected = self->ExecutingItemNo();
    };
    ItemForm::entry(*f.menu->ItemList(), a);
    auto m = build(f);
    const auto checked = [&] {
        QString out;
        for (QAction* item : m->actions())
            out += item->isChecked() ? u'1' : u'0';
        return out;
    };
    QCOMPARE(checked(), QStringLiteral("001"));
    QVERIFY(m->actions().first()->actionGroup());
    m->actions().first()->trigger();
    QCOMPARE(checked(), checkedAfter);
}

void TestItemControls::subItemLists() {
    ItemForm f;
    TCSTAction* copy = f.add(QStringLiteral("acCopy"), QStringLiteral("Copy"), 2);
    TCSTItem* tools = f.menu->ItemList()->Add();
    tools->SetHasSubItemList(true);
    tools->SetSubItemListCaption(QStringLiteral("%21"));
    tools->SetSubItemListImageIndex(3);
    ItemForm::entry(*tools->SubItemList(), f.separator());
    ItemForm::entry(*tools->SubItemList(), copy, asText);
    TCSTItem* deeper = tools->SubItemList()->Add();
    deeper->SetHasSubItemList(true);
    deeper->SetSubItemListCaption(QStringLiteral("Deeper"));

    auto m = build(f);
    QAction* item = m->actions().first();
    QCOMPARE(item->text(), QStringLiteral("Tools"));
    QVERIFY(!item->icon().isNull());
    QCOMPARE(tools->CSTAction(), f.menu->SubMenuAction());
    QCOMPARE(tools->Controls(), QList<QObject*>{item});
    QCOMPARE(shown(item->menu<QMenu*>()), QStringLiteral("<empty>"));

    FillSubMenu(*m->findChild<TCSTMenuContext*>(), item);
    QMenu* sub = item->menu<QMenu*>();
    QCOMPARE(shown(sub), QStringLiteral("CopyDeeper"));
    QVERIFY(sub->actions().at(1)->icon().isNull()); // asText
    QCOMPARE(copy->Links().size(), 1);
    // Filled once: opening again adds nothing.
    Q_EMIT sub->aboutToShow();
    QCOMPARE(sub->actions().size(), 3);

    // An empty nested list opens to its placeholder alone.
    QMenu* empty = openSubMenu(sub->actions().at(2));
    QCOMPARE(empty->actions().size(), 1);
    QCOMPARE(empty->actions().first()->text(), QStringLiteral("<empty>"));
    QVERIFY(!empty->actions().first()->isEnabled());

    // The menu's own style with text only drops the sub list's picture.
    f.menu->SetDefStyle(asText);
    auto plain = build(f);
    QVERIFY(plain->actions().first()->icon().isNull());
}

void TestItemControls::actionMenuIsCopied() {
    ItemForm f;
    QMenu source;
    int openedSource = 0;
    connect(&source, &QMenu::aboutToShow, [&] { ++openedSource; });
    QAction* one = source.addAction(QStringLiteral("One"));
    one->setCheckable(true);
    one->setChecked(true);
    QMenu* nested = source.addMenu(QStringLiteral("More"));
    nested->addAction(QStringLiteral("Two"));
    int firedOne = 0;
    connect(one, &QAction::triggered, [&] { ++firedOne; });

    TCSTAction* list = f.add(QStringLiteral("acCLList"), QStringLiteral("Active collection"));
    list->SetKind(akMenu);
    list->SetMenu(&source);
    TCSTAction* none = f.add(QStringLiteral("acNone"), QStringLiteral("Nothing"));
    none->SetKind(akDropDown);
    ItemForm::entry(*f.menu->ItemList(), list);
    ItemForm::entry(*f.menu->ItemList(), none);
    auto m = build(f);

    QMenu* copied = openSubMenu(m->actions().at(0));
    QCOMPARE(openedSource, 1);
    QCOMPARE(shown(copied), QStringLiteral("OneMore"));
    QVERIFY(copied->actions().at(0)->isChecked());
    QCOMPARE(shown(copied->actions().at(1)->menu<QMenu*>()), QStringLiteral("Two"));
    copied->actions().at(0)->trigger();
    QCOMPARE(firedOne, 1);

    // No menu at all: the placeholder stays.
    QCOMPARE(shown(openSubMenu(m->actions().at(1))), QStringLiteral("<empty>"));
}

void TestItemControls::menuItemsFollowAction() {
    ItemForm f;
    TCSTAction* a =
        f.add(QStringLiteral("acCopy"), QStringLiteral("Copy"), 0, QStringLiteral("Ctrl+C"));
    ItemForm::entry(*f.menu->ItemList(), a);
    ItemForm::entry(*f.menu->ItemList(), a, asText);
    auto m = build(f);
    const QList<QAction*> items = m->actions();
    QCOMPARE(items.size(), 2);

    a->SetCaption(QStringLiteral("Copy clip"));
    a->SetHint(QStringLiteral("Copies the clip"));
    a->SetEnabled(false);
    a->SetChecked(true);
    a->SetImageIndex(2);
    a->Shortcuts().SetAsText(QStringLiteral("Ctrl+K"));
    for (QAction* item : items) {
        QCOMPARE(item->text(), QStringLiteral("Copy clip\tCtrl+K"));
        QCOMPARE(item->statusTip(), QStringLiteral("Copies the clip"));
        QVERIFY(!item->isEnabled());
        QVERIFY(item->isChecked());
    }
    QCOMPARE(items[0]->icon().pixmap(16).toImage().pixel(0, 0), QColor(Qt::blue).rgb());
    QVERIFY(items[1]->icon().isNull()); // its entry shows text only
    a->Shortcuts().ClearShortcuts();
    a->ShortcutsChanged();
    a->SetVisible(false);
    QCOMPARE(items[0]->text(), QStringLiteral("Copy clip"));
    QVERIFY(!items[0]->isVisible() && !items[1]->isVisible());

    // Checked states are not mirrored while customizing.
    f.list->BeginCustomization();
    a->SetChecked(false);
    QVERIFY(items[0]->isChecked());
    f.list->EndCustomization();
}

void TestItemControls::destroyedMenuUnlinks() {
    ItemForm f;
    TCSTAction* a = f.add(QStringLiteral("acCopy"), QStringLiteral("Copy"), 1);
    a->SetMAItemCount(2);
    TCSTItem* e = ItemForm::entry(*f.menu->ItemList(), a);
    TCSTItem* tools = f.menu->ItemList()->Add();
    tools->SetHasSubItemList(true);
    ItemForm::entry(*tools->SubItemList(), a);

    auto m = build(f);
    openSubMenu(m->actions().last());
    QCOMPARE(e->ControlCount(), 2);
    QCOMPARE(tools->SubItemList()->Items(0)->ControlCount(), 2);
    m.reset();
    QCOMPARE(e->ControlCount(), 0);
    QCOMPARE(tools->ControlCount(), 0);
    QCOMPARE(tools->SubItemList()->Items(0)->ControlCount(), 0);
    // Reaches nothing that is gone (the sanitizer build would tell).
    a->SetMAItemCount(1);
    a->SetCaption(QStringLiteral("Copied"));
    a->SetEnabled(false);
    a->SetVisible(false);

    // The entries going first take their menu items with them.
    auto again = build(f);
    QCOMPARE(again->actions().size(), 2);
    f.menu->ItemList()->Clear();
    QCOMPARE(again->actions().size(), 0);
    again.reset();

    // Two menus from one list: the entries keep the second one's items, and
    // going, leave the first one's items behind with nothing to reach.
    a->SetVisible(true);
    a->SetEnabled(true);
    ItemForm::entry(*f.menu->ItemList(), a);
    tools = f.menu->ItemList()->Add();
    tools->SetHasSubItemList(true);
    ItemForm::entry(*tools->SubItemList(), a);
    auto older = build(f);
    auto newer = build(f);
    QCOMPARE(older->actions().size(), 2);
    f.menu->ItemList()->Clear();
    QCOMPARE(newer->actions().size(), 0);
    QCOMPARE(older->actions().size(), 2);
    QCOMPARE(shown(openSubMenu(older->actions().last())), QStringLiteral("<empty>"));
    older->actions().first()->trigger();
    older.reset();
    newer.reset();

    // The action going first leaves the items where they are, unlinked.
    ItemForm::entry(*f.menu->ItemList(), a);
    auto third = build(f);
    delete a;
    QCOMPARE(f.menu->ItemList()->Items(0)->CSTAction(), nullptr);
    third->actions().first()->trigger();
    third.reset();
}

void TestItemControls::popupByName() {
    ItemForm f;
    ItemForm::entry(*f.menu->ItemList(), f.add(QStringLiteral("acCopy"), QStringLiteral("Copy")));
    QVERIFY(!PopupContextMenu(*f.list, QStringLiteral("cpmNone"), QPoint(10, 10)));
    QCOMPARE(FindContextMenu(*f.list, QStringLiteral("Test context menu")), f.menu);
    QVERIFY(PopupContextMenu(*f.list, QStringLiteral("cpmTest"), QPoint(10, 10)));
    QMenu* shownMenu = nullptr;
    QTRY_VERIFY((shownMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QCOMPARE(shown(shownMenu), QStringLiteral("Copy"));
    QPointer<QMenu> gone(shownMenu);
    shownMenu->close();
    QTRY_VERIFY(!gone);
    QCOMPARE(f.menu->ItemList()->Items(0)->ControlCount(), 0);
}

void TestItemControls::contextPopupBuildsOnlyWhenChanged() {
    ItemForm f;
    TCSTAction* copy = f.add(QStringLiteral("acCopy"), QStringLiteral("Copy"));
    TCSTAction* paste = f.add(QStringLiteral("acPaste"), QStringLiteral("Paste"));
    ItemForm::entry(*f.menu->ItemList(), copy);
    TCSTItem* tools = f.menu->ItemList()->Add();
    tools->SetHasSubItemList(true);
    tools->SetSubItemListCaption(QStringLiteral("Tools"));
    ItemForm::entry(*tools->SubItemList(), paste);

    TCSTContextPopup* popup =
        ContextPopupOf(*f.list, QStringLiteral("Test context menu"), nullptr, &f.form);
    QVERIFY(popup);
    QCOMPARE(ContextPopupOf(*f.list, QStringLiteral("cpmTest"), nullptr), popup);
    QVERIFY(!ContextPopupOf(*f.list, QStringLiteral("cpmNone"), nullptr));
    // Nothing is built before the first opening.
    QCOMPARE(popup->BuildCount(), 0);
    QVERIFY(popup->actions().isEmpty());

    popup->PreparePopup();
    QCOMPARE(popup->BuildCount(), 1);
    QCOMPARE(shown(popup), QStringLiteral("CopyTools"));
    // A nested list is filled once, and stays filled while the menu is unchanged.
    QMenu* sub = openSubMenu(popup->actions().at(1));
    QCOMPARE(shown(sub), QStringLiteral("Paste"));
    popup->PreparePopup();
    Q_EMIT sub->aboutToShow();
    QCOMPARE(popup->BuildCount(), 1);
    QCOMPARE(shown(sub), QStringLiteral("Paste"));

    // A changed list shows at the next opening, by every kind of change.
    f.menu->ItemList()->Delete(0);
    popup->PreparePopup();
    QCOMPARE(popup->BuildCount(), 2);
    QCOMPARE(shown(popup), QStringLiteral("Tools"));
    ItemForm::entry(*f.menu->ItemList(), copy);
    popup->PreparePopup();
    QCOMPARE(shown(popup), QStringLiteral("ToolsCopy"));
    f.menu->ItemList()->Items(1)->SetCSTAction(paste);
    popup->PreparePopup();
    QCOMPARE(shown(popup), QStringLiteral("ToolsPaste"));
    QCOMPARE(popup->BuildCount(), 4);
    // A rebuild asked for by the application.
    popup->OnPreparePopup = [](TCSTContextPopup*, bool& rebuild) { rebuild = true; };
    popup->PreparePopup();
    QCOMPARE(popup->BuildCount(), 5);
    popup->OnPreparePopup = nullptr;

    // A throwaway menu built from the same list takes the links: the popup
    // builds again rather than keep items that no longer follow their actions.
    delete BuildContextMenu(*f.list, QStringLiteral("cpmTest"), &f.form);
    popup->PreparePopup();
    QCOMPARE(popup->BuildCount(), 6);
    paste->SetCaption(QStringLiteral("Insert"));
    QCOMPARE(shown(popup), QStringLiteral("ToolsInsert"));

    // The popup goes with its menu.
    QPointer<TCSTContextPopup> gone(popup);
    delete f.menu;
    QVERIFY(!gone);
}

void TestItemControls::contextPopupRefreshesOnOpen() {
    ItemForm f;
    bool on = false;
    TCSTAction* toggle = f.add(QStringLiteral("acToggle"), QStringLiteral("Toggle"));
    toggle->setCheckable(true);
    toggle->OnUpdate = [&on](TCSTAction* a) { a->SetChecked(on); };
    QMenu source;
    source.addAction(QStringLiteral("One"));
    TCSTAction* list = f.add(QStringLiteral("acCLList"), QStringLiteral("Active collection"));
    list->SetKind(akMenu);
    list->SetMenu(&source);
    ItemForm::entry(*f.menu->ItemList(), toggle);
    ItemForm::entry(*f.menu->ItemList(), list);
    TCSTContextPopup* popup = ContextPopupOf(*f.list, QStringLiteral("cpmTest"), nullptr, &f.form);

    popup->PreparePopup();
    QVERIFY(popup->actions().at(0)->isCheckable());
    QVERIFY(!popup->actions().at(0)->isChecked());
    QCOMPARE(shown(openSubMenu(popup->actions().at(1))), QStringLiteral("One"));

    // The state the action reports when the menu opens, and the action menu
    // as its source is now.
    on = true;
    source.addAction(QStringLiteral("Two"));
    popup->PreparePopup();
    QCOMPARE(popup->BuildCount(), 1);
    QVERIFY(popup->actions().at(0)->isChecked());
    QCOMPARE(shown(popup->actions().at(1)->menu<QMenu*>()), QStringLiteral("<empty>"));
    QCOMPARE(shown(openSubMenu(popup->actions().at(1))), QStringLiteral("OneTwo"));
}

QTEST_MAIN(TestItemControls)
#include "tst_itemcontrols.moc"
