// Item-list entries as bar controls, toolbars and menu bars built from the
// bars' lists, and controls that follow their action until they are destroyed.
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenus.h"
#include "tst_itemcontrols_fixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>

#include <memory>

using namespace tessaro;
using namespace tessaro::test;

class TestItemBars : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void barControl_data();
    void barControl();
    void separatorTurnsWithBar();
    void clientControl();
    void multiItemButtons();
    void toolBarAndMenuBar();
    void barsFollowTheirLists();
    void controlsFollowAction();
    void destroyedBarUnlinks();
};

void TestItemBars::barControl_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("image");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("faceStyle"); // Qt::ToolButtonStyle
    QTest::addColumn<bool>("dropDown");
    QTest::addColumn<int>("popupMode");
    QTest::addColumn<bool>("combo");
    QTest::addColumn<bool>("clickRuns");
    const int iconOnly = Qt::ToolButtonIconOnly, textOnly = Qt::ToolButtonTextOnly,
              both = Qt::ToolButtonTextBesideIcon;
    const int delayed = QToolButton::DelayedPopup, instant = QToolButton::InstantPopup,
              split = QToolButton::MenuButtonPopup;
    // clang-format off
    QTest::newRow("icon")               << int(akNormal) << int(asIcon) << 1 << "Copy" << iconOnly << false << delayed << false << true;
    QTest::newRow("icon without image") << int(akNormal) << int(asIcon) << -1 << "Copy" << textOnly << false << delayed << false << true;
    QTest::newRow("text")               << int(akNormal) << int(asText) << 1 << "Copy" << textOnly << false << delayed << false << true;
    QTest::newRow("text, no caption")   << int(akNormal) << int(asText) << 1 << "" << iconOnly << false << delayed << false << true;
    QTest::newRow("both")               << int(akNormal) << int(asBoth) << 1 << "Copy" << both << false << delayed << false << true;
    QTest::newRow("menu")               << int(akMenu) << int(asIcon) << 1 << "Copy" << iconOnly << true << instant << false << false;
    QTest::newRow("drop-down")          << int(akDropDown) << int(asIcon) << 1 << "Copy" << iconOnly << true << split << false << false;
    QTest::newRow("combo as normal")    << int(akComboAsNormal) << int(asBoth) << 1 << "Copy" << both << true << split << true << true;
    QTest::newRow("combo")              << int(akCombo) << int(asIcon) << 1 << "Copy" << iconOnly << true << split << true << true;
    // clang-format on
}

void TestItemBars::barControl() {
    QFETCH(int, kind);
    QFETCH(int, style);
    QFETCH(int, image);
    QFETCH(QString, caption);
    QFETCH(int, faceStyle);
    QFETCH(bool, dropDown);
    QFETCH(int, popupMode);
    QFETCH(bool, combo);
    QFETCH(bool, clickRuns);

    ItemForm f;
    TCSTAction* a = f.add(QStringLiteral("acCopy"), caption, image);
    a->SetKind(TCSTActionKind(kind));
    QMenu actionMenu;
    a->SetMenu(&actionMenu);
    int ran = 0;
    a->OnExecute = [&](TCSTAction*) { ++ran; };
    TCSTItem* e = ItemForm::entry(*f.bar->ItemList(), a, style);
    QObject* made = nullptr;
    QVERIFY(CreateItemControl(*e, f.bar, &f.form, 26, 0, &made));
    ApplyItemStyle(*e, f.bar, &f.form, e->EffectiveStyle(), 0);
    auto* b = qobject_cast<TCSTButton*>(made);
    QVERIFY(b);
    QCOMPARE(e->Controls(), QList<QObject*>{b});
    QCOMPARE(int(b->toolButtonStyle()), faceStyle);
    QCOMPARE(b->DropDownMark(), dropDown);
    QCOMPARE(int(b->popupMode()), popupMode);
    QCOMPARE(b->Combo(), combo);
    QCOMPARE(b->height(), 26);
    QCOMPARE(b->toolTip(), caption + QStringLiteral(" hint"));
    b->click();
    QCOMPARE(ran, clickRuns ? 1 : 0);
    // The action's menu is there before the first press opens it.
    QCOMPARE(b->menu() != nullptr, dropDown);
    QVERIFY(IsItemControlVisible(*e, 0, false));
    a->SetVisible(false);
    QVERIFY(!IsItemControlVisible(*e, 0, false));
}

void TestItemBars::separatorTurnsWithBar() {
    ItemForm f;
    TCSTItem* e = ItemForm::entry(*f.bar->ItemList(), f.separator());
    QObject* made = nullptr;
    QVERIFY(CreateItemControl(*e, f.bar, &f.form, 24, 0, &made));
    auto* bevel = qobject_cast<TCSTBevel*>(made);
    QVERIFY(bevel);
    QCOMPARE(bevel->size(), QSize(4, 24));
    QCOMPARE(GetItemControlSize(*e, &f.form, 0, 24, Qt::Horizontal, Qt::Horizontal), QSize(4, 24));
    QCOMPARE(GetItemControlSize(*e, &f.form, 0, 24, Qt::Vertical, Qt::Horizontal), QSize(24, 4));
    ApplyItemOrientation(*e, f.bar, &f.form, 24, Qt::Vertical, 0);
    QCOMPARE(bevel->size(), QSize(24, 4));
    // Styles mean nothing to it; an update leaves it in place.
    ApplyItemStyle(*e, f.bar, &f.form, asText, 0);
    UpdateItemControl(*e, f.bar, &f.form, 24, Qt::Vertical, 0);
    QCOMPARE(e->Controls(), QList<QObject*>{bevel});
}

void TestItemBars::clientControl() {
    ItemForm f;
    TCSTAction* a = f.add(QStringLiteral("acCLList"), QStringLiteral("Active collection"));
    a->SetKind(akCustom);
    a->SetHelpContext(42);
    int checked = 0;
    a->OnUACreateClientCtrl = [](TCSTAction*, QObject*, QObject* parent, int, int, QObject*& c) {
        c = new QLineEdit(static_cast<QWidget*>(parent));
    };
    a->OnUAUpdateClientCtrl = [](TCSTAction*, QObject*, QObject* parent, int, int, QObject*& c) {
        c = new QLineEdit(static_cast<QWidget*>(parent)); // swapped for a new one
    };
    a->OnUAGetClientCtrlSize = [](TCSTAction*, QObject*, int, Qt::Orientation, Qt::Orientation, int,
                                  int& w, int& h) {
        w = 230;
        h = 20;
    };
    a->OnUserCheckControl = [&](TCSTAction*, int, QObject*) { ++checked; };
    TCSTItem* e = ItemForm::entry(*f.bar->ItemList(), a);
    QObject* made = nullptr;
    QVERIFY(CreateItemControl(*e, f.bar, &f.form, 22, 0, &made));
    QVERIFY(qobject_cast<QLineEdit*>(made));
    QCOMPARE(a->ClientControls()->size(), 1);
    QCOMPARE(made->property("tessaroHelpContext").toInt(), 42);
    QCOMPARE(GetItemControlSize(*e, &f.form, 0, 22, Qt::Vertical, Qt::Horizontal), QSize(230, 20));

    QPointer<QObject> old(made);
    UpdateItemControl(*e, f.bar, &f.form, 22, Qt::Horizontal, 0);
    QVERIFY(!old);
    QCOMPARE(e->ControlCount(), 1);
    QVERIFY(e->Controls().first() != nullptr);
    QCOMPARE(checked, 2);
    // A client control destroyed elsewhere leaves the entry and the action.
    delete e->Controls().first();
    QCOMPARE(e->ControlCount(), 0);

    // Without a handler nothing is made, and the check still happens.
    a->OnUACreateClientCtrl = nullptr;
    QVERIFY(!CreateItemControl(*e, f.bar, &f.form, 22, 0));
    QCOMPARE(checked, 3);
}

void TestItemBars::multiItemButtons() {
    ItemForm f;
    TCSTAction* a = f.add(QStringLiteral("acVWBrowser"), QStringLiteral("Browser"), 0);
    a->SetMAItemCount(3);
    a->SetMARelation(mirRadioItems);
    a->SetGroupIndex(1);
    int selected = 2;
    a->OnItemGetParams = [&](TCSTAction*, int n, TMultiItemParams& p, TCSTInterfaceObject) {
        p.Checked = n == selected ? -1 : 0;
    };
    int itemNo = -1;
    QObject* sender = nullptr;
    a->OnExecute = [&](TCSTAction* self) {
        itemNo = self->ExecutingItemNo();
        sender = self->ExecutingSender();
    };
    ItemForm::entry(*f.bar->ItemList(), a);
    QToolBar bar;
    QVERIFY(BuildToolBar(&bar, *f.list, QStringLiteral("ctbTest")));
    TCSTItem* e = f.bar->ItemList()->Items(0);
    QCOMPARE(e->ControlCount(), 3);
    QList<TCSTButton*> buttons;
    for (QObject* c : e->Controls())
        buttons << qobject_cast<TCSTButton*>(c);
    const auto down = [&] {
        QString out;
        for (TCSTButton* b : buttons)
            out += b->isChecked() ? u'1' : u'0';
        return out;
    };
    QCOMPARE(down(), QStringLiteral("001"));
    QCOMPARE(buttons[1]->property("tessaroGroupIndex").toInt(), 1);

    // The handler ignores the click: the down states stay as the action says.
    buttons[1]->click();
    QCOMPARE(itemNo, 1);
    QCOMPARE(sender, buttons[1]);
    QCOMPARE(down(), QStringLiteral("001"));
    // It takes the click: the down state moves.
    a->OnExecute = [&](TCSTAction* self) { selected = self->ExecutingItemNo(); };
    buttons[0]->click();
    QCOMPARE(down(), QStringLiteral("100"));
}

void TestItemBars::toolBarAndMenuBar() {
    ItemForm f;
    TCSTAction* copy = f.add(QStringLiteral("acCopy"), QStringLiteral("Copy"), 1);
    TCSTAction* paste = f.add(QStringLiteral("acPaste"), QStringLiteral("Paste"), 2);
    TCSTItem* edit = f.bar->ItemList()->Add();
    edit->SetHasSubItemList(true);
    edit->SetSubItemListCaption(QStringLiteral("&Edit"));
    ItemForm::entry(*edit->SubItemList(), copy);
    ItemForm::entry(*edit->SubItemList(), f.separator());
    ItemForm::entry(*edit->SubItemList(), paste);
    ItemForm::entry(*f.bar->ItemList(), paste);

    QMenuBar menuBar;
    QVERIFY(!BuildMenuBar(&menuBar, *f.list, QStringLiteral("ctbNone")));
    QVERIFY(BuildMenuBar(&menuBar, *f.list, QStringLiteral("Test toolbar")));
    QCOMPARE(menuBar.actions().size(), 2);
    QAction* editItem = menuBar.actions().first();
    QCOMPARE(editItem->text(), QStringLiteral("&Edit"));
    QMenu* editMenu = editItem->menu<QMenu*>();
    Q_EMIT editMenu->aboutToShow();
    QCOMPARE(editMenu->actions().size(), 3);
    QVERIFY(editMenu->actions().at(1)->isSeparator());

    // The menu bar's menus show the actions as they are each time they open.
    paste->SetVisible(false);
    Q_EMIT editMenu->aboutToShow();
    QVERIFY(!editMenu->actions().at(1)->isVisible());
    copy->SetMAItemCount(2);
    Q_EMIT editMenu->aboutToShow();
    QCOMPARE(editMenu->actions().size(), 4);

    // Built again: the same items, not twice as many.
    QVERIFY(BuildMenuBar(&menuBar, *f.list, QStringLiteral("ctbTest")));
    QCOMPARE(menuBar.actions().size(), 2);

    QToolBar toolBar;
    QVERIFY(BuildToolBar(&toolBar, *f.list, QStringLiteral("ctbTest")));
    QVERIFY(BuildToolBar(&toolBar, *f.list, QStringLiteral("ctbTest")));
    QCOMPARE(toolBar.actions().size(), 2);
    auto* editButton = qobject_cast<TCSTButton*>(edit->Controls().first());
    QVERIFY(editButton && editButton->menu());
    QCOMPARE(editButton->popupMode(), QToolButton::InstantPopup);
    QCOMPARE(edit->CSTAction(), f.bar->SubMenuAction());
    Q_EMIT editButton->menu()->aboutToShow();
    QCOMPARE(editButton->menu()->actions().size(), 4);
    // The hidden action's button is hidden through the bar.
    QVERIFY(!toolBar.actions().at(1)->isVisible());
    paste->SetVisible(true);
    QVERIFY(toolBar.actions().at(1)->isVisible());
}

void TestItemBars::barsFollowTheirLists() {
    ItemForm f;
    TCSTAction* a = f.add(QStringLiteral("acCopy"), QStringLiteral("Copy"), 0);
    TCSTItem* e = ItemForm::entry(*f.bar->ItemList(), a);
    QToolBar toolBar;
    QMenuBar menuBar;
    QVERIFY(BuildToolBar(&toolBar, *f.list, QStringLiteral("ctbTest")));
    QVERIFY(BuildMenuBar(&menuBar, *f.list, QStringLiteral("ctbTest")));
    // The handler changes the count under the button it was clicked on.
    a->OnExecute = [](TCSTAction* self) { self->SetMAItemCount(3); };
    // One entry keeps the controls of the widget built last; the other keeps
    // its own and is rebuilt all the same.
    QCOMPARE(e->Controls().first(), menuBar.actions().first());
    qobject_cast<TCSTButton*>(toolBar.widgetForAction(toolBar.actions().first()))->click();
    QTRY_COMPARE(toolBar.actions().size(), 3);
    QCOMPARE(menuBar.actions().size(), 3);
    // The last of the two asked for the entry's controls.
    QCOMPARE(e->ControlCount(), 3);

    // A reloaded list (the persistence asks for a rebuild).
    f.bar->ItemList()->Clear();
    ItemForm::entry(*f.bar->ItemList(), f.add(QStringLiteral("acPaste"), QStringLiteral("Paste")));
    f.bar->RebuildControls();
    QTRY_COMPARE(toolBar.actions().size(), 1);
    QCOMPARE(menuBar.actions().size(), 1);
    QCOMPARE(menuBar.actions().first()->text(), QStringLiteral("Paste"));
}

void TestItemBars::controlsFollowAction() {
    ItemForm f;
    TCSTAction* a =
        f.add(QStringLiteral("acCopy"), QStringLiteral("Copy"), 0, QStringLiteral("Ctrl+C"));
    TCSTAction* fixed = f.add(QStringLiteral("acFixed"), QStringLiteral("Fixed"), 0);
    fixed->SetOptions({aoCanBeOnToolbar, aoNonAdjustable});
    ItemForm::entry(*f.bar->ItemList(), a, asBoth);
    ItemForm::entry(*f.bar->ItemList(), fixed);
    ItemForm::entry(*f.menu->ItemList(), a);
    QToolBar toolBar;
    QVERIFY(BuildToolBar(&toolBar, *f.list, QStringLiteral("ctbTest")));
    std::unique_ptr<QMenu> menu(
        BuildContextMenu(*f.list, QStringLiteral("Test context menu"), nullptr));
    auto* button = qobject_cast<TCSTButton*>(f.bar->ItemList()->Items(0)->Controls().first());
    auto* fixedButton = qobject_cast<TCSTButton*>(f.bar->ItemList()->Items(1)->Controls().first());
    auto* item = qobject_cast<TCSTMenuItem*>(menu->actions().first());
    QVERIFY(button && fixedButton && item);

    a->SetCaption(QStringLiteral("Copy clip"));
    QCOMPARE(button->Caption(), QStringLiteral("Copy clip"));
    QCOMPARE(item->Caption(), QStringLiteral("Copy clip"));
    a->SetChecked(true);
    QVERIFY(button->isChecked() && item->isChecked());
    a->SetImageIndex(3);
    QCOMPARE(button->ImageIndex(), 3);
    QCOMPARE(item->ImageIndex(), 3);
    a->SetHint(QStringLiteral("Copies"));
    QCOMPARE(button->toolTip(), QStringLiteral("Copies"));
    QCOMPARE(item->statusTip(), QStringLiteral("Copies"));
    a->SetEnabled(false);
    fixed->SetEnabled(false);
    QVERIFY(!button->isEnabled() && !item->isEnabled() && !fixedButton->isEnabled());

    // While customizing every adjustable action's button can be pressed.
    f.list->BeginCustomization();
    a->SetEnabled(true);
    a->SetEnabled(false);
    fixed->SetEnabled(true);
    fixed->SetEnabled(false);
    QVERIFY(button->isEnabled());
    QVERIFY(!fixedButton->isEnabled());
    f.list->EndCustomization();
}

void TestItemBars::destroyedBarUnlinks() {
    ItemForm f;
    TCSTAction* a = f.add(QStringLiteral("acCopy"), QStringLiteral("Copy"), 0);
    a->SetMAItemCount(2);
    TCSTItem* e = ItemForm::entry(*f.bar->ItemList(), a);
    auto toolBar = std::make_unique<QToolBar>();
    QVERIFY(BuildToolBar(toolBar.get(), *f.list, QStringLiteral("ctbTest")));
    QCOMPARE(e->ControlCount(), 2);
    QCOMPARE(a->Links().size(), 1);
    toolBar.reset();
    QCOMPARE(e->ControlCount(), 0);
    a->SetMAItemCount(1);
    a->SetCaption(QStringLiteral("Copied"));
    a->SetVisible(false);

    // The menu bar going away takes the sub menus' items out of their entries too.
    TCSTItem* sub = f.bar->ItemList()->Add();
    sub->SetHasSubItemList(true);
    TCSTItem* inner = ItemForm::entry(*sub->SubItemList(), a);
    auto menuBar = std::make_unique<QMenuBar>();
    QVERIFY(BuildMenuBar(menuBar.get(), *f.list, QStringLiteral("ctbTest")));
    Q_EMIT menuBar->actions().last()->menu<QMenu*>()->aboutToShow();
    QCOMPARE(inner->ControlCount(), 1);
    menuBar.reset();
    QCOMPARE(inner->ControlCount(), 0);
    QCOMPARE(sub->ControlCount(), 0);
    a->SetCaption(QStringLiteral("Copied again"));
}

QTEST_MAIN(TestItemBars)
#include "tst_itemcontrols_bars.moc"
