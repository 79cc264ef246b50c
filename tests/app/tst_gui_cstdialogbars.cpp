// The customization dialog working on the program's bars, as a user does it,
// in the test's process on a private X server with a window manager: actions
// dragged from the dialog's list onto the main toolbar with the pointer
// (xdotool) and the program's own drag, a button dragged back off, the object
// menu opened by a right click on a bar and its commands chosen, sub menus
// made and edited in their properties dialog; a context menu edited in the
// editor beside the dialog; the results survive a restart.
// The functions run in order and share one program.

#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/cstediting.h"
#include "customization/ui/cstactiondraglist.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstctxmenueditor.h"
#include "customization/ui/cstmenudrawing.h"
#include "customization/ui/cstmenus.h"
#include "customization/ui/csttoolbarwindow.h"
#include "customization/ui/frcstsetup.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"

#include <QComboBox>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace tessaro;

namespace {

// Turns a point into the two coordinate arguments xdotool expects, x before y; for example (120,
// 45) gives "120", "45".
QStringList xy(const QPoint& p) {
    return {QString::number(p.x()), QString::number(p.y())};
}

// Sends a real X pointer move and click in a single xdotool call, so the program sees it as a
// user's input through the window manager; button 1 is the left button and 3 the right one, which
// openObjectMenu uses. The answer is whatever test::xdotool reports for the call.
bool click(const QPoint& global, int button = 1) {
    return test::xdotool(QStringList{QStringLiteral("mousemove")} + xy(global) +
                         QStringList{QStringLiteral("click"), QString::number(button)});
}

// With --clearmodifiers, xdotool releases modifiers still held while it sends the keys and
// restores them afterwards, so a held key cannot change the combination sent.
bool key(const QString& keys) {
    return test::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

// Types the text with 20 ms between keystrokes, which gives line edits and file dialogs time to
// take each character.
bool type(const QString& text) {
    return test::xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// What a list holds: action names, "|" for a separator, "->caption" for a
// nested list.
QStringList entries(const TCSTItemList& list) {
    // Gives one string per item, in item order, so a string's index is also the item's index in
    // the list. A sub list is tested first, so an entry holding one is never reported as a
    // separator or action; an entry that is none of the three gives an empty string.
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TCSTItem& e = *list.Items(i);
        if (e.HasSubItemList())
            out << QStringLiteral("->") + e.RawSubItemListCaption();
        else if (IsSeparatorEntry(e))
            out << QStringLiteral("|");
        else
            out << (e.CSTAction() ? e.CSTAction()->Name() : QString());
    }
    return out;
}

// Works only because entries() keeps one string per item at the same index; the first match wins.
// A sub menu is found only by its "->caption" form.
TCSTItem* entryNamed(const TCSTItemList& list, const QString& name) {
    const int at = int(entries(list).indexOf(name));
    return at < 0 ? nullptr : list.Items(at);
}

using test::workModal;

} // namespace

// QtTest runs the private slots in declaration order, and each slot builds on the bar and menu
// state the earlier ones left. The m_… fields carry expected results from one slot to the next.
class TestGuiCstDialogBars : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void actionDraggedFromTheListJoinsTheBar_data();
    void actionDraggedFromTheListJoinsTheBar();
    void dropOutsideABarAddsNothing();
    void buttonDraggedBackToTheDialogLeavesTheBar();
    void objectMenuOnAButton_data();
    void objectMenuOnAButton();
    void objectMenuOnTheFreeArea();
    void newSubmenuAndItsProperties();
    void contextMenuEditedInTheEditor();
    void subMenuEditedInAChildEditor();
    void leavingThePageCommitsTheMenu();
    void savedMenusComeBackFromTheFile();
    void closingKeepsTheBarOverARestart();

private:
    // Looks the window up through the program holder on every call, so after the restart in the
    // last slot it answers the new window, not a stale one.
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    // Can be null once the dialog is closed; closingKeepsTheBarOverARestart waits for exactly
    // that.
    TfrCSTSetup* dialog() const { return window()->CustomizationDialog(); }
    TCSTToolbarWindow* mainBar() const { return window()->MainToolBar(); }
    // The main toolbar's model list; most assertions compare entries() of this list rather than
    // the buttons shown.
    TCSTItemList& mainList() const { return *mainBar()->Model()->ItemList(); }
    // Answers the visible toolbar button whose entry is `entry`, or null.
    TCSTButton* buttonOf(const TCSTItem* entry) const;
    // Opens the customization dialog and waits until it can be driven; false on timeout.
    bool openDialog();
    // Switches the dialog to `page` by clicking its tab, as a user would.
    bool showPage(QWidget* page);
    // Chooses the context menu of that display name in the page's combo box.
    bool chooseCtxMenu(const QString& name);
    TCSTCtxMenuEditor* editor() const { return dialog()->CtxMenuEditor; }
    // Answers the visible button for item `index` of the editor's list, or null when the index is
    // out of range.
    TCSTButton* editorButton(int index) const;
    // Shows the actions list page and picks the category of `a`; answers the
    // list item that stands for it.
    QListWidgetItem* listItemOf(TCSTAction* a);
    // Presses at `from`, waits until `dragOwner` holds the program's drag,
    // moves to `to`, waits until `over` has taken it there (none: a place
    // that takes nothing) and lets go.
    bool drag(QObject* dragOwner, const QPoint& from, const QPoint& to, QWidget* over);
    // Right-clicks at `global`; the object menu opens there.
    bool openObjectMenu(const QPoint& global);
    // Clicks `item` in the dialog's object menu and waits for the menu to close.
    bool clickMenuItem(QAction* item);
    // An action of the actions page that is not on the main toolbar yet.
    TCSTAction* actionNotOnTheBar(int skip = 0) const;

    // Holds the program's run directory ("run") and the saved menus file, so nothing outlives the
    // test object.
    QTemporaryDir m_dir;
    std::unique_ptr<test::InProcessProgram> m_program;
    // The bar's entries at the moment the dialog is closed, compared again after the restart.
    QStringList m_closedWith;
    // The context menu's entries as they should read once committed; set by
    // contextMenuEditedInTheEditor, extended with the sub menu by subMenuEditedInAChildEditor, and
    // checked by every later slot.
    QStringList m_menuCommitted;
    // The entries of the sub menu that ends m_menuCommitted, checked after the commit, the file
    // load and the restart.
    QStringList m_subCommitted;
};

// Starts the one program every slot shares and opens the dialog before the first slot; the slots
// assume the dialog is already open and the bar is in customizing mode. The test expects start()
// to answer -1.
void TestGuiCstDialogBars::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_program = std::make_unique<test::InProcessProgram>(m_dir.filePath(QStringLiteral("run")));
    QCOMPARE(m_program->start(), -1);
    QVERIFY(m_program->bringForward());
    QVERIFY(openDialog());
}

// Destroys the program holder after the last slot.
void TestGuiCstDialogBars::cleanupTestCase() {
    m_program.reset();
}

// Asks for the toolbars, toolbar customization, context menus and keyboard pages together. The
// first wait checks dialog() for null, because the dialog may not exist yet right after the call.
// The second wait requires the main bar to report customizing mode, which the drag slots rely on.
// Either timeout gives false.
bool TestGuiCstDialogBars::openDialog() {
    window()->OpenCustomization(TfrCSTSetup::pmToolbars | TfrCSTSetup::pmToolbarsCustomization |
                                TfrCSTSetup::pmContextMenus | TfrCSTSetup::pmKeyboard);
    return QTest::qWaitFor([&] { return dialog() && dialog()->isActiveWindow(); }, kGuiWaitMs) &&
           QTest::qWaitFor([&] { return mainBar()->BarCustomizing(); }, kGuiWaitMs);
}

// Answers true at once, with no click, when the page is already shown. Switching by a real click
// matters because leaving the context menus page is what commits an edited menu, as
// leavingThePageCommitsTheMenu checks.
bool TestGuiCstDialogBars::showPage(QWidget* page) {
    QTabWidget* tabs = dialog()->pcPages;
    if (tabs->currentWidget() == page)
        return true;
    QTabBar* bar = tabs->tabBar();
    return click(bar->mapToGlobal(bar->tabRect(tabs->indexOf(page)).center())) &&
           QTest::qWaitFor([&] { return tabs->currentWidget() == page; }, kGuiWaitMs);
}

// Fails early when no entry has that text. The popup list is scrolled to the item and given one
// event loop pass, so visualRect gives the item's on-screen place before the click. Success also
// needs the editor to be visible, since choosing a menu is what shows it.
bool TestGuiCstDialogBars::chooseCtxMenu(const QString& name) {
    QComboBox* combo = dialog()->cbCtxMenus;
    const int index = combo->findText(name);
    if (index < 0 || !click(combo->mapToGlobal(combo->rect().center())))
        return false;
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); }, kGuiWaitMs))
        return false;
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    QTest::qWait(0);
    return click(view->viewport()->mapToGlobal(view->visualRect(item).center())) &&
           QTest::qWaitFor([&] { return combo->currentIndex() == index && editor()->isVisible(); },
                           kGuiWaitMs);
}

// An item may own several controls; the first visible TCSTButton among them counts as its button.
TCSTButton* TestGuiCstDialogBars::editorButton(int index) const {
    TCSTItemList* list = editor()->ItemList();
    if (index < 0 || index >= list->Count())
        return nullptr;
    for (QObject* c : list->Items(index)->Controls())
        if (auto* b = qobject_cast<TCSTButton*>(c); b && b->isVisible())
            return b;
    return nullptr;
}

// Matches on the entry pointer, so a button left over from a removed entry never matches, and
// hidden buttons are ignored.
TCSTButton* TestGuiCstDialogBars::buttonOf(const TCSTItem* entry) const {
    for (QWidget* w : mainBar()->Controls())
        if (auto* b = qobject_cast<TCSTButton*>(w); b && b->Entry() == entry && b->isVisible())
            return b;
    return nullptr;
}

// Because of the && short-circuit, `skip` counts down only for actions that pass every other test,
// so it picks the (skip+1)-th eligible action. For example, with skip 1 the first eligible action
// turns skip into 0 and is passed over, and the second is returned. A category is required because
// listItemOf finds the action through its category. Null if none qualifies.
TCSTAction* TestGuiCstDialogBars::actionNotOnTheBar(int skip) const {
    const QStringList on = entries(mainList());
    for (const QPointer<QAction>& a : window()->Actions().Actions()) {
        auto* cst = qobject_cast<TCSTAction*>(a.data());
        if (cst && cst->Options().Has(aoCanBeOnToolbar) && !cst->Options().Has(aoNonAdjustable) &&
            cst->Kind() == akNormal && !cst->Category().isEmpty() && !on.contains(cst->Name()) &&
            skip-- == 0)
            return cst;
    }
    return nullptr;
}

// Answers null as soon as any step fails: the tab click, a category that is not listed, the
// category click, or no matching row.
QListWidgetItem* TestGuiCstDialogBars::listItemOf(TCSTAction* a) {
    TfrCSTSetup* d = dialog();
    QTabWidget* tabs = d->pcPages;
    if (tabs->currentWidget() != d->tsCommands) {
        QTabBar* bar = tabs->tabBar();
        if (!click(bar->mapToGlobal(bar->tabRect(tabs->indexOf(d->tsCommands)).center())) ||
            !QTest::qWaitFor([&] { return tabs->currentWidget() == d->tsCommands; }, kGuiWaitMs))
            return nullptr;
    }
    // The category list shows names with macros substituted, so the raw category would not match
    // it.
    const QString category = window()->Actions().SubstituteMacros(a->Category());
    const QList<QListWidgetItem*> found = d->lbxTBCategories->findItems(category, Qt::MatchExactly);
    if (found.isEmpty())
        return nullptr;
    QListWidget* categories = d->lbxTBCategories;
    categories->scrollToItem(found[0]);
    QTest::qWait(0);
    if (!click(
            categories->viewport()->mapToGlobal(categories->visualItemRect(found[0]).center())) ||
        !QTest::qWaitFor([&] { return categories->currentItem() == found[0]; }, kGuiWaitMs))
        return nullptr;
    // Rows are matched on the caption with '&' removed, since the list shows captions without
    // mnemonic ampersands; for example "&Copy" matches "Copy". The row is scrolled into view so
    // its visualItemRect is on screen for the drag.
    QListWidget* actions = d->lbxTBActions;
    for (int row = 0; row < actions->count(); ++row)
        if (actions->item(row)->text() == QString(a->Caption()).remove(QLatin1Char('&'))) {
            actions->scrollToItem(actions->item(row));
            QTest::qWait(0);
            return actions->item(row);
        }
    return nullptr;
}

bool TestGuiCstDialogBars::drag(QObject* dragOwner, const QPoint& from, const QPoint& to,
                                QWidget* over) {
    // The drag runs the program's own event loop until the button is let go,
    // so the hand is steered from a timer inside that loop; each step waits
    // for what the program has to show first.
    QPointer<QObject> owner(dragOwner);
    // Parent of every xdotool process the drag starts. The processes run without being waited on,
    // so the program's event loop keeps turning meanwhile.
    QObject hand;
    auto run = [&hand](const QStringList& steps) {
        auto* p = new QProcess(&hand);
        p->start(QStringLiteral("xdotool"), steps);
    };
    // True when every process started so far has finished, including when none has been started.
    auto handStill = [&hand] {
        const auto all = hand.findChildren<QProcess*>();
        return std::all_of(all.begin(), all.end(),
                           [](QProcess* p) { return p->state() == QProcess::NotRunning; });
    };
    // Clears the drop target's last reported position, so a value left from an earlier drag cannot
    // satisfy the release check at once.
    if (over)
        over->setProperty("tessaroDragOver", QVariant());
    // Stage 0 means pressed and waiting for the drag, 1 moving to the target, 2 released and
    // waiting for the drag to end, 3 done, and 4 given up.
    int stage = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer steps;
    steps.setInterval(20);
    QObject::connect(&steps, &QTimer::timeout, &hand, [&] {
        // The program's drag shows up as a QDrag child of the owner. The QPointer keeps this check
        // from touching an owner that has been deleted.
        const bool dragging = owner && owner->findChild<QDrag*>();
        if (stage == 0 && dragging) {
            // One xdotool run moves the pointer over the midpoint and then onto the target.
            run(QStringList{QStringLiteral("mousemove")} + xy((from + to) / 2) +
                QStringList{QStringLiteral("mousemove")} + xy(to));
            stage = 1;
        } else if (stage == 1 && handStill() &&
                   (!over ||
                    over->property("tessaroDragOver").toPoint() == over->mapFromGlobal(to))) {
            run({QStringLiteral("mouseup"), QStringLiteral("1")});
            stage = 2;
        } else if (stage == 2 && !dragging) {
            stage = 3;
        } else if (clock.elapsed() > kGuiWaitMs && stage < 2) {
            // Never stuck with the button held.
            run({QStringLiteral("mouseup"), QStringLiteral("1")});
            stage = 4;
        }
    });
    steps.start();
    // Presses at `from` and nudges the pointer by (4,0) and then (8,2) with the button held, so
    // the source widget starts its drag. The timer then waits for that drag before moving on.
    run(QStringList{QStringLiteral("mousemove")} + xy(from) +
        QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove")} +
        xy(from + QPoint(4, 0)) + QStringList{QStringLiteral("mousemove")} +
        xy(from + QPoint(8, 2)));
    // Allows twice kGuiWaitMs, so the timer's own give-up branch, which fires after kGuiWaitMs,
    // always gets its turn first.
    const bool done = QTest::qWaitFor([&] { return stage >= 3; }, 2 * kGuiWaitMs);
    steps.stop();
    // Waits for the last xdotool run to finish before `hand` goes out of scope and takes its
    // processes with it.
    const bool still = QTest::qWaitFor(handStill, kGuiWaitMs);
    if (stage != 3)
        qWarning() << "drag ended at stage" << stage;
    return done && still && stage == 3;
}

// A right click (button 3). The wait also needs the menu to have items, since it is filled for
// whatever was under the pointer.
bool TestGuiCstDialogBars::openObjectMenu(const QPoint& global) {
    QMenu* menu = dialog()->pmToolObject;
    return click(global, 3) &&
           QTest::qWaitFor([&] { return menu->isVisible() && !menu->actions().isEmpty(); },
                           kGuiWaitMs);
}

// Answers false, without clicking, for a hidden or disabled item, so the caller's QVERIFY reports
// it instead of clicking an empty spot. actionGeometry is in the menu's coordinates, so it is
// mapped to global before the click.
bool TestGuiCstDialogBars::clickMenuItem(QAction* item) {
    QMenu* menu = dialog()->pmToolObject;
    if (!menu->isVisible() || !item->isVisible() || !item->isEnabled())
        return false;
    return click(menu->mapToGlobal(menu->actionGeometry(item).center())) &&
           QTest::qWaitFor([&] { return !menu->isVisible(); }, kGuiWaitMs);
}

// Rows run in order, and the first row's entry is the one objectMenuOnAButton later works on.
void TestGuiCstDialogBars::actionDraggedFromTheListJoinsTheBar_data() {
    QTest::addColumn<bool>("onAButton");
    QTest::addColumn<int>("skip");
    // On the second half of the bar's first button: right after it.
    QTest::newRow("after a button") << true << 0;
    // On the grip, where no button is: at the end.
    QTest::newRow("free area") << false << 1;
}

// For example, with the bar at [A, B, C], the first row drops X at three quarters of A's width and
// expects [A, X, B, C]. The second row drops Y on the grip and expects [A, X, B, C, Y].
void TestGuiCstDialogBars::actionDraggedFromTheListJoinsTheBar() {
    QFETCH(bool, onAButton);
    QFETCH(int, skip);
    TCSTAction* a = actionNotOnTheBar(skip);
    QVERIFY(a);
    QListWidgetItem* item = listItemOf(a);
    QVERIFY(item);
    QListWidget* list = dialog()->lbxTBActions;
    const QPoint from = list->viewport()->mapToGlobal(list->visualItemRect(item).center());
    TCSTToolbarWindow* bar = mainBar();
    TCSTButton* first = buttonOf(mainList().Items(0));
    QVERIFY(first);
    const QPoint to =
        onAButton ? first->mapToGlobal(QPoint(first->width() * 3 / 4, first->height() / 2))
                  : bar->mapToGlobal(QPoint(TCSTToolbarWindow::GripSize / 2, bar->height() / 2));
    // The snapshot is taken before the drag, so the expected list differs from it by the one
    // inserted name.
    const QStringList before = entries(mainList());
    QVERIFY(drag(list, from, to, bar));
    QStringList expected = before;
    expected.insert(onAButton ? 1 : expected.size(), a->Name());
    QTRY_COMPARE_WITH_TIMEOUT(entries(mainList()), expected, kGuiWaitMs);
    // A new entry from a list takes the default style data; its button shows.
    TCSTItem* made = entryNamed(mainList(), a->Name());
    QVERIFY(made->DefaultStyle());
    QCOMPARE(made->Style(), asIcon);
    QCOMPARE(made->Width(), 50);
    QTRY_VERIFY_WITH_TIMEOUT(buttonOf(made), kGuiWaitMs);
    // The action stays in the list for the next drag.
    QVERIFY(listItemOf(a));
}

// With no target widget, drag() releases as soon as the moves end, and a drop nobody takes must
// leave the model list unchanged.
void TestGuiCstDialogBars::dropOutsideABarAddsNothing() {
    TCSTAction* a = actionNotOnTheBar();
    QListWidgetItem* item = listItemOf(a);
    QVERIFY(item);
    QListWidget* list = dialog()->lbxTBActions;
    const QPoint from = list->viewport()->mapToGlobal(list->visualItemRect(item).center());
    const QStringList before = entries(mainList());
    // The dialog's description box takes nothing.
    QVERIFY(drag(list, from, dialog()->gbTBDescription->mapToGlobal(QPoint(10, 10)), nullptr));
    QCOMPARE(entries(mainList()), before);
}

void TestGuiCstDialogBars::buttonDraggedBackToTheDialogLeavesTheBar() {
    // The last entry is the one the free-area row of the first slot appended; dragging its button
    // onto the actions list must remove it.
    const QStringList before = entries(mainList());
    const QString name = before.last();
    TCSTButton* button = buttonOf(entryNamed(mainList(), name));
    QVERIFY(button);
    QListWidget* list = dialog()->lbxTBActions;
    QVERIFY(drag(mainBar(), button->mapToGlobal(button->rect().center()),
                 list->viewport()->mapToGlobal(list->viewport()->rect().center()), nullptr));
    QStringList expected = before;
    expected.removeLast();
    QTRY_COMPARE_WITH_TIMEOUT(entries(mainList()), expected, kGuiWaitMs);
}

// Rows run in order on one entry: the style rows end on the default style, so the group rows start
// from "default". "end group" chooses the same toggle again to remove the separator it added, and
// "delete" comes last because it removes the entry.
void TestGuiCstDialogBars::objectMenuOnAButton_data() {
    QTest::addColumn<QString>("item");
    // "style" is the entry's style after the command ("default": follows the
    // bar's); "group" whether a separator stands before it; "kept" whether it
    // is still on the bar.
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("kept");
    QTest::newRow("text only") << "miStyleText"
                               << "text" << false << true;
    QTest::newRow("icon and text") << "miStyleBoth"
                                   << "both" << false << true;
    QTest::newRow("icon only") << "miStyleIcon"
                               << "icon" << false << true;
    QTest::newRow("default style") << "miStyleDefault"
                                   << "default" << false << true;
    QTest::newRow("start group") << "miStartGroup"
                                 << "default" << true << true;
    QTest::newRow("end group") << "miStartGroup"
                               << "default" << false << true;
    QTest::newRow("delete") << "miDelete"
                            << "" << false << false;
}

// Entries without an action leave `target` null and the search goes on to the next item.
void TestGuiCstDialogBars::objectMenuOnAButton() {
    QFETCH(QString, item);
    QFETCH(QString, style);
    QFETCH(bool, group);
    QFETCH(bool, kept);
    // The entry the first row of the table dropped after the bar's first one.
    TCSTAction* target = nullptr;
    for (int i = 1; i < mainList().Count() && !target; ++i)
        if (!IsSeparatorEntry(*mainList().Items(i)))
            target = mainList().Items(i)->CSTAction();
    QVERIFY(target);
    const QString name = target->Name();
    TCSTButton* button = buttonOf(entryNamed(mainList(), name));
    QVERIFY(button);
    QVERIFY(openObjectMenu(button->mapToGlobal(button->rect().center())));
    TfrCSTSetup* d = dialog();
    // The dialog records the button under the right click as the target of the menu's commands.
    QCOMPARE(d->TargetButton.data(), button);
    const QMap<QString, QAction*> items{
        {"miStyleText", d->miStyleText},   {"miStyleBoth", d->miStyleBoth},
        {"miStyleIcon", d->miStyleIcon},   {"miStyleDefault", d->miStyleDefault},
        {"miStartGroup", d->miStartGroup}, {"miDelete", d->miDelete}};
    // On a toolbar button: the toolbar's properties are offered, a sub menu's not.
    QVERIFY(d->miProperties->isVisible());
    QVERIFY(!d->miSubmenuProps->isEnabled());
    QVERIFY(clickMenuItem(items.value(item)));
    TCSTItem* entry = nullptr;
    // The wait ends at once when the entry is not expected to stay; `entry` is then left null and
    // not used.
    QTRY_VERIFY_WITH_TIMEOUT((entry = entryNamed(mainList(), name)) != nullptr || !kept,
                             kGuiWaitMs);
    if (!kept) {
        QTRY_VERIFY_WITH_TIMEOUT(!entryNamed(mainList(), name), kGuiWaitMs);
        // Deleting the entry must not leave a separator at the head of the bar.
        QVERIFY(!entries(mainList()).startsWith(QStringLiteral("|")));
        return;
    }
    const QStringList styles{"icon", "text", "both"};
    QTRY_COMPARE_WITH_TIMEOUT(entry->DefaultStyle() ? QStringLiteral("default")
                                                    : styles.value(entry->Style()),
                              style, kGuiWaitMs);
    // The group check is made on the entry's current index, since a separator added or removed
    // before it moves that index.
    const int index = mainList().IndexOf(entry);
    QCOMPARE(HasGroupStart(mainList(), index), group);
    // The bar shows it: a text-only button has no picture shown.
    TCSTButton* shown = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((shown = buttonOf(entry)) != nullptr, kGuiWaitMs);
}

// A right click on the grip, 3 pixels from the top, lands where no button is, so TargetButton
// stays null.
void TestGuiCstDialogBars::objectMenuOnTheFreeArea() {
    TCSTToolbarWindow* bar = mainBar();
    QVERIFY(openObjectMenu(bar->mapToGlobal(QPoint(TCSTToolbarWindow::GripSize / 2, 3))));
    TfrCSTSetup* d = dialog();
    QVERIFY(!d->TargetButton);
    // Without a button only what concerns the bar itself.
    for (QAction* a : {d->miSubmenuProps, d->miDelete, d->miStyleDefault, d->miStyleIcon,
                       d->miStyleText, d->miStyleBoth, d->miStartGroup})
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    QVERIFY(d->miNewSubmenu->isEnabled());
    QVERIFY(d->miDefStyle->menuAction()->isEnabled());
    // The checked mark on the icon item has to agree with the bar's current default style.
    QCOMPARE(d->miDefStyleIcon->isChecked(), bar->Model()->DefStyle() == asIcon);
    // The bar's default style: every entry that follows it shows it.
    QVERIFY(click(d->pmToolObject->mapToGlobal(
        d->pmToolObject->actionGeometry(d->miDefStyle->menuAction()).center())));
    QTRY_VERIFY_WITH_TIMEOUT(d->miDefStyle->isVisible(), kGuiWaitMs);
    QVERIFY(click(
        d->miDefStyle->mapToGlobal(d->miDefStyle->actionGeometry(d->miDefStyleBoth).center())));
    // The bar's default style becomes "both". objectMenuOnAButton already left the entry on
    // "default", so that entry follows the change.
    QTRY_COMPARE_WITH_TIMEOUT(bar->Model()->DefStyle(), asBoth, kGuiWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!d->pmToolObject->isVisible(), kGuiWaitMs);
}

// The same grip point serves both openings of the object menu, so the new sub menu is appended at
// the end of the bar.
void TestGuiCstDialogBars::newSubmenuAndItsProperties() {
    TCSTToolbarWindow* bar = mainBar();
    TfrCSTSetup* d = dialog();
    const QPoint grip = bar->mapToGlobal(QPoint(TCSTToolbarWindow::GripSize / 2, 3));
    const QStringList before = entries(mainList());
    // Cancelled: nothing new.
    QVERIFY(openObjectMenu(grip));
    // workModal's first function opens the modal; the second acts on it and answers whether it
    // could.
    QVERIFY(workModal([&] { return clickMenuItem(d->miNewSubmenu); },
                      [](QDialog* modal) {
                          return qobject_cast<TfrCSTSubmenuProps*>(modal) &&
                                 key(QStringLiteral("Escape"));
                      }));
    QCOMPARE(entries(mainList()), before);
    // Confirmed with a caption and the fourth picture: appended at the end.
    QVERIFY(openObjectMenu(grip));
    QString offered;
    // The first modal is left with Escape and must change nothing. In the second, the fourth
    // picture (row 3) is selected, the caption is replaced by selecting it all with ctrl+a and
    // typing, and Return confirms.
    QVERIFY(workModal([&] { return clickMenuItem(d->miNewSubmenu); },
                      [&](QDialog* modal) {
                          auto* props = qobject_cast<TfrCSTSubmenuProps*>(modal);
                          if (!props)
                              return false;
                          offered = props->edCaption->text();
                          QListWidget* icons = props->lvIcons;
                          const QRect r = icons->visualItemRect(icons->item(3));
                          return click(icons->viewport()->mapToGlobal(r.center())) &&
                                 QTest::qWaitFor([&] { return props->ImageIndex() == 3; },
                                                 kGuiWaitMs) &&
                                 click(props->edCaption->mapToGlobal(QPoint(5, 5))) &&
                                 key(QStringLiteral("ctrl+a")) && type(QStringLiteral("Extras")) &&
                                 key(QStringLiteral("Return"));
                      }));
    QCOMPARE(offered, QStringLiteral("New submenu"));
    QTRY_COMPARE_WITH_TIMEOUT(entries(mainList()), before + QStringList{"->Extras"}, kGuiWaitMs);
    // Confirming appends the sub menu, so it is the last item of the list.
    TCSTItem* sub = mainList().Items(mainList().Count() - 1);
    QCOMPARE(sub->SubItemListImageIndex(), 3);
    TCSTButton* button = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((button = buttonOf(sub)) != nullptr, kGuiWaitMs);

    // Its properties from its own button: the caption shown, the picture
    // taken away (Ctrl and a click on the chosen one), the new caption kept.
    QVERIFY(openObjectMenu(button->mapToGlobal(button->rect().center())));
    QVERIFY(d->miSubmenuProps->isEnabled());
    // Here a Ctrl click on the picture already chosen clears the choice, which reads as ImageIndex
    // -1; then the caption is replaced again.
    QVERIFY(workModal(
        [&] { return clickMenuItem(d->miSubmenuProps); },
        [&](QDialog* modal) {
            auto* props = qobject_cast<TfrCSTSubmenuProps*>(modal);
            if (!props)
                return false;
            offered = props->edCaption->text();
            QListWidget* icons = props->lvIcons;
            const QRect r = icons->visualItemRect(icons->item(3));
            return test::xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")}) &&
                   click(icons->viewport()->mapToGlobal(r.center())) &&
                   test::xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")}) &&
                   QTest::qWaitFor([&] { return props->ImageIndex() == -1; }, kGuiWaitMs) &&
                   click(props->edCaption->mapToGlobal(QPoint(5, 5))) &&
                   key(QStringLiteral("ctrl+a")) && type(QStringLiteral("More")) &&
                   key(QStringLiteral("Return"));
        }));
    QCOMPARE(offered, QStringLiteral("Extras"));
    // The caption changes on the same item object: `sub` is not looked up again.
    QTRY_COMPARE_WITH_TIMEOUT(sub->RawSubItemListCaption(), QStringLiteral("More"), kGuiWaitMs);
    QCOMPARE(sub->SubItemListImageIndex(), -1);
    // Checked on the button as well, since the button must be looked up again to show the new
    // caption.
    QTRY_VERIFY_WITH_TIMEOUT(buttonOf(sub) && buttonOf(sub)->Caption().contains("More"),
                             kGuiWaitMs);
}

// The combo box lists display names, while FindContextMenu looks the same menu up by its internal
// name. The editor holds its own copy of the menu's list, which starts out equal to it.
void TestGuiCstDialogBars::contextMenuEditedInTheEditor() {
    TfrCSTSetup* d = dialog();
    QVERIFY(showPage(d->tsCtxMenus));
    QVERIFY(!editor()->isVisible());
    QVERIFY(chooseCtxMenu(QStringLiteral("Text clips context menu")));
    TCSTContextMenu* menu = FindContextMenu(window()->Actions(), QStringLiteral("cpmCLPText"));
    QVERIFY(menu);
    QCOMPARE(editor()->EditedMenu(), menu);
    const QStringList stored = entries(*menu->ItemList());
    QCOMPARE(entries(*editor()->ItemList()), stored);
    QVERIFY(!stored.isEmpty());
    // Beside the dialog, not over it.
    QVERIFY(editor()->frameGeometry().left() > d->frameGeometry().right());

    // An action the menu lacks, dropped on the lower half of the first entry:
    // right after it.
    TCSTAction* added = nullptr;
    // Takes the first action that may go into context menus, can be adjusted, is normal, has a
    // category and is not yet in the menu.
    for (const QPointer<QAction>& a : window()->Actions().Actions()) {
        auto* cst = qobject_cast<TCSTAction*>(a.data());
        if (cst && cst->Options().Has(aoCanBeInContextMenu) &&
            !cst->Options().Has(aoNonAdjustable) && cst->Kind() == akNormal &&
            !cst->Category().isEmpty() && !stored.contains(cst->Name())) {
            added = cst;
            break;
        }
    }
    QVERIFY(added);
    const QString category = window()->Actions().SubstituteMacros(added->Category());
    QListWidget* categories = d->lbxCMCategories;
    QListWidgetItem* categoryItem = categories->findItems(category, Qt::MatchExactly).value(0);
    QVERIFY(categoryItem);
    categories->scrollToItem(categoryItem);
    QTest::qWait(0);
    QVERIFY(click(
        categories->viewport()->mapToGlobal(categories->visualItemRect(categoryItem).center())));
    QTRY_COMPARE_WITH_TIMEOUT(categories->currentItem(), categoryItem, kGuiWaitMs);
    QListWidget* actions = d->lbxCMActions;
    // Found by caption without '&', the way the list shows it, and scrolled into view for the
    // drag.
    QListWidgetItem* actionItem =
        actions->findItems(QString(added->Caption()).remove(QLatin1Char('&')), Qt::MatchExactly)
            .value(0);
    QVERIFY(actionItem);
    actions->scrollToItem(actionItem);
    QTest::qWait(0);
    TCSTButton* first = editorButton(0);
    QVERIFY(first);
    QVERIFY(drag(
        actions, actions->viewport()->mapToGlobal(actions->visualItemRect(actionItem).center()),
        first->mapToGlobal(QPoint(first->width() / 2, first->height() * 3 / 4)), editor()));
    QStringList expected = stored;
    // For example, a stored [P, Q, R] becomes [P, X, Q, R].
    expected.insert(1, added->Name());
    QTRY_COMPARE_WITH_TIMEOUT(entries(*editor()->ItemList()), expected, kGuiWaitMs);
    QVERIFY(editor()->Modified());
    // The menu itself changes only when the edit is committed.
    QCOMPARE(entries(*menu->ItemList()), stored);

    // The new entry moved up, onto the upper half of the first: before it.
    TCSTButton* made = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((made = editorButton(1)) != nullptr, kGuiWaitMs);
    // The first button is looked up again after the list changed rather than reusing the earlier
    // pointer.
    first = editorButton(0);
    QVERIFY(drag(editor(), made->mapToGlobal(made->rect().center()),
                 first->mapToGlobal(QPoint(first->width() / 2, first->height() / 4)), editor()));
    // Dropped on the upper quarter of P, so [P, X, Q, R] becomes [X, P, Q, R].
    expected.move(1, 0);
    QTRY_COMPARE_WITH_TIMEOUT(entries(*editor()->ItemList()), expected, kGuiWaitMs);

    // The last entry dragged off onto the dialog: gone from the menu.
    TCSTButton* last = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((last = editorButton(expected.size() - 1)) != nullptr, kGuiWaitMs);
    QVERIFY(drag(editor(), last->mapToGlobal(last->rect().center()),
                 d->gbCMDescription->mapToGlobal(QPoint(10, 10)), nullptr));
    // Trailing separators are expected to go too; for example [X, P, "|", R] without R is expected
    // to be [X, P].
    expected.removeLast();
    while (!expected.isEmpty() && expected.last() == QStringLiteral("|"))
        expected.removeLast();
    QTRY_COMPARE_WITH_TIMEOUT(entries(*editor()->ItemList()), expected, kGuiWaitMs);
    // Kept for the slots that follow, which check what a commit produces.
    m_menuCommitted = expected;
}

// The point 3 pixels above the editor's bottom edge, centred, is taken as the editor's free area.
void TestGuiCstDialogBars::subMenuEditedInAChildEditor() {
    TfrCSTSetup* d = dialog();
    // A new sub menu from the object menu on the editor's free area: at the end.
    const QPoint free =
        editor()->mapToGlobal(QPoint(editor()->width() / 2, editor()->height() - 3));
    QVERIFY(openObjectMenu(free));
    QVERIFY(!d->TargetButton);
    QVERIFY(!d->miStyleIcon->isVisible()); // a menu item always shows its caption
    QVERIFY(workModal([&] { return clickMenuItem(d->miNewSubmenu); },
                      [](QDialog* modal) {
                          // Above the editor, which floats over every window.
                          return qobject_cast<TfrCSTSubmenuProps*>(modal) &&
                                 (modal->windowFlags() & Qt::WindowStaysOnTopHint) &&
                                 key(QStringLiteral("ctrl+a")) && type(QStringLiteral("Sub")) &&
                                 key(QStringLiteral("Return"));
                      }));
    // The new sub menu is appended after the entries the previous slot left.
    QStringList expected = m_menuCommitted;
    expected << QStringLiteral("->Sub");
    QTRY_COMPARE_WITH_TIMEOUT(entries(*editor()->ItemList()), expected, kGuiWaitMs);

    // Selected, its button opens the child editor beside it.
    TCSTButton* sub = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((sub = editorButton(expected.size() - 1)) != nullptr, kGuiWaitMs);
    QVERIFY(click(sub->mapToGlobal(sub->rect().center())));
    TCSTCtxMenuEditor* child = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((child = editor()->ChildEditor()) && child->isVisible(), kGuiWaitMs);
    // The child editor may open on either side of the button; one pixel of tolerance on the right
    // side allows for a shared edge.
    QVERIFY(child->frameGeometry().left() >= sub->mapToGlobal(QPoint(sub->width(), 0)).x() - 1 ||
            child->frameGeometry().right() <= sub->mapToGlobal(QPoint(0, 0)).x());
    QVERIFY(child->ItemList()->Count() == 0);

    // An action dropped into the empty child.
    QListWidget* actions = d->lbxCMActions;
    QListWidgetItem* item = actions->item(0);
    // The first row of the context menu actions list, whatever action it stands for.
    TCSTAction* a = TCSTActionDragList::ActionOf(item);
    QVERIFY(a);
    QVERIFY(drag(actions, actions->viewport()->mapToGlobal(actions->visualItemRect(item).center()),
                 child->mapToGlobal(child->rect().center()), child));
    QTRY_COMPARE_WITH_TIMEOUT(entries(*child->ItemList()), QStringList{a->Name()}, kGuiWaitMs);
    // The sub menu entry is found by its index, the last one, and keeps its own list apart from
    // the child's copy.
    TCSTItem* subEntry = editor()->ItemList()->Items(expected.size() - 1);
    QCOMPARE(subEntry->SubItemList()->Count(), 0); // not before the child is left

    // Another button selected: the child's edit goes into the entry and it closes.
    TCSTButton* first = editorButton(0);
    QVERIFY(click(first->mapToGlobal(first->rect().center())));
    QTRY_VERIFY_WITH_TIMEOUT(!editor()->ChildEditor(), kGuiWaitMs);
    QCOMPARE(entries(*subEntry->SubItemList()), QStringList{a->Name()});
    QVERIFY(editor()->Modified());
    m_menuCommitted = expected;
    m_subCommitted = QStringList{a->Name()};
}

// Leaving the page closes the editor and writes its list, with the sub menu's list, into the menu
// itself. The menu must then report Built() as false. Coming back shows the committed list with no
// pending modification.
void TestGuiCstDialogBars::leavingThePageCommitsTheMenu() {
    TCSTContextMenu* menu = FindContextMenu(window()->Actions(), QStringLiteral("cpmCLPText"));
    QVERIFY(showPage(dialog()->tsToolbars));
    QTRY_VERIFY_WITH_TIMEOUT(!editor()->isVisible(), kGuiWaitMs);
    QCOMPARE(entries(*menu->ItemList()), m_menuCommitted);
    const TCSTItem* sub = menu->ItemList()->Items(menu->ItemList()->Count() - 1);
    QVERIFY(sub->HasSubItemList());
    QCOMPARE(entries(*sub->SubItemList()), m_subCommitted);
    QVERIFY(!menu->Built());
    // Back on the page the chosen menu is shown again, as committed.
    QVERIFY(showPage(dialog()->tsCtxMenus));
    QTRY_VERIFY_WITH_TIMEOUT(editor()->isVisible(), kGuiWaitMs);
    QCOMPARE(entries(*editor()->ItemList()), m_menuCommitted);
    QVERIFY(!editor()->Modified());
}

void TestGuiCstDialogBars::savedMenusComeBackFromTheFile() {
    TfrCSTSetup* d = dialog();
    TCSTContextMenu* menu = FindContextMenu(window()->Actions(), QStringLiteral("cpmCLPText"));
    // Clicks a Save or Load button, then types the path into the file dialog and confirms with
    // Return.
    const auto answerFileDialog = [](QPushButton* button, const QString& path) {
        return workModal([button] { return click(button->mapToGlobal(button->rect().center())); },
                         [&path](QDialog* modal) {
                             return qobject_cast<QFileDialog*>(modal) && type(path) &&
                                    key(QStringLiteral("Return"));
                         });
    };
    // Saved under a name without extension: the menus' own is added.
    const QString saved = m_dir.filePath(QStringLiteral("menus"));
    // Saving under "menus" is expected to write "menus." followed by CtxMenusFileExt in the
    // temporary directory.
    const QString file = saved + QLatin1Char('.') + window()->Actions().CtxMenusFileExt;
    QVERIFY(answerFileDialog(d->btCMSave, saved));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), kGuiWaitMs);
    // Saving closes the editor, so a menu has to be chosen again before editing.
    QVERIFY(!editor()->isVisible());

    // Changed and committed: an entry dragged off and the page left.
    QVERIFY(chooseCtxMenu(QStringLiteral("Text clips context menu")));
    TCSTButton* first = editorButton(0);
    QVERIFY(first);
    QVERIFY(drag(editor(), first->mapToGlobal(first->rect().center()),
                 d->gbCMDescription->mapToGlobal(QPoint(10, 10)), nullptr));
    QTRY_VERIFY_WITH_TIMEOUT(entries(*editor()->ItemList()) != m_menuCommitted, kGuiWaitMs);
    QVERIFY(showPage(d->tsToolbars));
    QTRY_VERIFY_WITH_TIMEOUT(entries(*menu->ItemList()) != m_menuCommitted, kGuiWaitMs);

    // Loaded again: the menu as it was saved, with its sub menu.
    QVERIFY(showPage(d->tsCtxMenus));
    QTRY_VERIFY_WITH_TIMEOUT(editor()->isVisible(), kGuiWaitMs);
    // Loading replaces the menu itself, sub menu included, and closes the editor again.
    QVERIFY(answerFileDialog(d->btCMLoad, file));
    QTRY_COMPARE_WITH_TIMEOUT(entries(*menu->ItemList()), m_menuCommitted, kGuiWaitMs);
    QCOMPARE(entries(*menu->ItemList()->Items(menu->ItemList()->Count() - 1)->SubItemList()),
             m_subCommitted);
    QVERIFY(!editor()->isVisible());
}

void TestGuiCstDialogBars::closingKeepsTheBarOverARestart() {
    // Taken before closing, since closing ends customizing mode and the restart must reproduce
    // exactly this list and default style.
    m_closedWith = entries(mainList());
    const TCSTActionStyle defStyle = mainBar()->Model()->DefStyle();
    QVERIFY(click(dialog()->btClose->mapToGlobal(dialog()->btClose->rect().center())));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog(), kGuiWaitMs);
    QVERIFY(!mainBar()->BarCustomizing());
    // Stops and restarts the same program in the same run directory; the accessors then answer the
    // new window.
    m_program->stop();
    QCOMPARE(m_program->start(), -1);
    QVERIFY(m_program->bringForward());
    QCOMPARE(entries(mainList()), m_closedWith);
    QCOMPARE(mainBar()->Model()->DefStyle(), defStyle);
    // The bar's last entry is the sub menu renamed "More" in newSubmenuAndItsProperties; the entry
    // after it was dragged off earlier.
    QCOMPARE(mainList().Items(mainList().Count() - 1)->RawSubItemListCaption(),
             QStringLiteral("More"));
    // The edited menu as it was stored, read again when the editor shows it.
    QVERIFY(openDialog());
    QVERIFY(showPage(dialog()->tsCtxMenus));
    QVERIFY(chooseCtxMenu(QStringLiteral("Text clips context menu")));
    QCOMPARE(entries(*editor()->ItemList()), m_menuCommitted);
    QVERIFY(click(dialog()->btClose->mapToGlobal(dialog()->btClose->rect().center())));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog(), kGuiWaitMs);
    // The program's own popup of that menu shows the stored entries, drawn
    // by the menus' item drawing.
    window()->PopupContextMenu(QStringLiteral("Text clips context menu"),
                               window()->mapToGlobal(QPoint(60, 120)), nullptr);
    QMenu* popup = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())),
                             kGuiWaitMs);
    QVERIFY(qobject_cast<TCSTMenuItemStyle*>(popup->style()));
    QStringList shown;
    // Only visible TCSTMenuItem actions with an action behind them are collected; separators and
    // sub menus are handled apart.
    for (QAction* a : popup->actions())
        if (auto* item = qobject_cast<TCSTMenuItem*>(a);
            item && item->isVisible() && item->Entry() && item->Entry()->CSTAction())
            shown << item->Entry()->CSTAction()->Name();
    bool subShown = false;
    for (QAction* a : popup->actions())
        subShown = subShown || (a->menu() && a->text().remove(QLatin1Char('&')) == "Sub");
    QVERIFY(subShown);
    // Every plain action name committed must show; separators and "->" entries are skipped. Extra
    // items in the popup are allowed.
    for (const QString& name : std::as_const(m_menuCommitted))
        if (name != QStringLiteral("|") && !name.startsWith(QStringLiteral("->")))
            QVERIFY2(shown.contains(name), qPrintable(name));
    // Escape closes the popup, so no active popup is left behind when the test program shuts down.
    QVERIFY(key(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), kGuiWaitMs);
}

TESSARO_GUI_TEST_MAIN(TestGuiCstDialogBars)

#include "tst_gui_cstdialogbars.moc"
