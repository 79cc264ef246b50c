// Customization mode of the program's bars as a user works it, in the test's
// process on a private X server with a window manager: the pointer goes
// through the X server (xdotool) and the drags are the program's own. Buttons
// are selected, moved within and between bars, dragged off, given a group,
// resized; the entries come back the same after a restart. The functions run
// in order and share one program.

#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/cstediting.h"
#include "customization/cstpersistence.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstpanelwindow.h"
#include "customization/ui/csttoolbarwindow.h"
#include "shell/ui/barpanel.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"
#include "shell/ui/statusline.h"

#include <QDrag>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <functional>

using namespace tessaro;

namespace {

QStringList xy(const QPoint& p) {
    return {QString::number(p.x()), QString::number(p.y())};
}

bool pointer(const QStringList& steps) {
    return test::xdotool(steps);
}

QPoint centreOf(QWidget* w) {
    return w->mapToGlobal(w->rect().center());
}

// What a list holds: action names, "|" for a separator, "->caption" for a
// nested list.
QStringList entries(const TCSTItemList& list) {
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

template <class Bar> TCSTButton* buttonFor(Bar* bar, const QString& action) {
    const QList<QWidget*> controls = bar->Controls();
    for (QWidget* w : controls)
        if (auto* b = qobject_cast<TCSTButton*>(w))
            if (b->Entry() && b->Entry()->CSTAction() && b->Entry()->CSTAction()->Name() == action)
                return b;
    return nullptr;
}

QMenu* popup() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

class TestGuiCustomize : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void enteringShowsEveryEntry();
    void buttonMovesWithinItsBar();
    void smallMoveStartsAndEndsGroup();
    void buttonMovesToAnotherBar();
    void buttonDraggedOffIsRemoved();
    void escapeKeepsTheButton();
    void resizableButtonResizes();
    void statusLineTakesItsEntries();
    void statusLineEntryTakesItsWidth();
    void userToolbarTakesEntries();
    void leavingRestoresBarsAndRestartKeepsEntries();
    void deletedToolbarStaysGone();
    void overflowGoesToChevronOrRows();
    void menuTitlesStandOnEndOnTheLeft();

private:
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    TCSTActionList& actions() const { return window()->Actions(); }
    TCSTToolbarWindow* mainBar() const { return window()->MainToolBar(); }
    TCSTToolbarWindow* menuBar() const { return window()->MenuBarWindow(); }
    QStringList mainEntries() const { return entries(*mainBar()->Model()->ItemList()); }
    QStringList menuEntries() const { return entries(*menuBar()->Model()->ItemList()); }
    // Presses on `from` and starts the program's drag there, moves to `to`,
    // waits until `over` has taken the drag at that point (none: a place that
    // takes nothing) and lets go, or first presses Escape.
    bool dragEntry(QWidget* source, const QPoint& from, const QPoint& to, QWidget* over,
                   bool escape = false);

    TCSTToolbarWindow* userBar() const { return window()->BarWindow(QStringLiteral("Toolbar0")); }
    bool restart();
    // Clicks `button`, whose menu runs its own event loop while it is open; a
    // timer inside that loop hands the menu to `pick` and clicks the item it
    // answers (none: Escape).
    bool chooseFromMenu(QWidget* button, const std::function<QAction*(QMenu*)>& pick);

    QTemporaryDir m_dir;
    std::unique_ptr<test::InProcessProgram> m_program;
};

bool TestGuiCustomize::restart() {
    m_program->stop();
    return m_program->start() == -1 && m_program->bringForward() && mainBar() && menuBar();
}

bool TestGuiCustomize::dragEntry(QWidget* source, const QPoint& from, const QPoint& to,
                                 QWidget* over, bool escape) {
    // The drag runs the program's own event loop until the button is let go,
    // so the hand is steered from a timer that fires inside that loop; each
    // step waits for what the program has to show first.
    QPointer<QWidget> sourceBar(source->parentWidget());
    QObject hand;
    auto run = [&hand](const QStringList& steps) {
        auto* p = new QProcess(&hand);
        p->start(QStringLiteral("xdotool"), steps);
    };
    // The server has every step so far once the tools have ended.
    auto handStill = [&hand] {
        const auto all = hand.findChildren<QProcess*>();
        return std::all_of(all.begin(), all.end(),
                           [](QProcess* p) { return p->state() == QProcess::NotRunning; });
    };
    if (over)
        over->setProperty("tessaroDragOver", QVariant());
    int stage = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer steps;
    steps.setInterval(20);
    QObject::connect(&steps, &QTimer::timeout, &hand, [&] {
        const bool dragging = sourceBar && sourceBar->findChild<QDrag*>();
        if (stage == 0 && dragging) {
            const QPoint half = (from + to) / 2;
            run(QStringList{QStringLiteral("mousemove")} + xy(half) +
                QStringList{QStringLiteral("mousemove")} + xy(to));
            stage = 1;
        } else if (stage == 1 && handStill() &&
                   (!over ||
                    over->property("tessaroDragOver").toPoint() == over->mapFromGlobal(to))) {
            QStringList last;
            if (escape)
                last << QStringLiteral("key") << QStringLiteral("Escape");
            run(last + QStringList{QStringLiteral("mouseup"), QStringLiteral("1")});
            stage = 2;
        } else if (stage == 2 && !dragging) {
            stage = 3;
        } else if (clock.elapsed() > kGuiWaitMs && stage < 2) {
            // Never stuck with the button held: let go wherever it is.
            run({QStringLiteral("mouseup"), QStringLiteral("1")});
            stage = 4;
        }
    });
    steps.start();
    run(QStringList{QStringLiteral("mousemove")} + xy(from) +
        QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove")} +
        xy(from + QPoint(3, 0)));
    const bool done = QTest::qWaitFor([&] { return stage >= 3; }, 2 * kGuiWaitMs);
    steps.stop();
    // The hand's last steps have ended before the next test moves it.
    const bool still = QTest::qWaitFor(handStill, kGuiWaitMs);
    if (stage != 3)
        qWarning() << "drag ended at stage" << stage << "over" << over
                   << (over ? over->property("tessaroDragOver") : QVariant())
                   << (over ? over->mapFromGlobal(to) : QPoint());
    return done && still && stage == 3;
}

bool TestGuiCustomize::chooseFromMenu(QWidget* button,
                                      const std::function<QAction*(QMenu*)>& pick) {
    QObject hand;
    auto run = [&hand](const QStringList& steps) {
        auto* p = new QProcess(&hand);
        p->start(QStringLiteral("xdotool"), steps);
    };
    int stage = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer steps;
    steps.setInterval(20);
    QObject::connect(&steps, &QTimer::timeout, &hand, [&] {
        QMenu* menu = popup();
        if (stage == 0 && menu && menu->isVisible()) {
            QAction* chosen = pick(menu);
            if (chosen)
                run(QStringList{QStringLiteral("mousemove")} +
                    xy(menu->mapToGlobal(menu->actionGeometry(chosen).center())) +
                    QStringList{QStringLiteral("click"), QStringLiteral("1")});
            else
                run({QStringLiteral("key"), QStringLiteral("Escape")});
            stage = chosen ? 1 : 4;
        } else if (stage == 1 && !menu) {
            stage = 2;
        } else if (stage < 2 && clock.elapsed() > kGuiWaitMs) {
            run({QStringLiteral("key"), QStringLiteral("Escape")});
            stage = 4;
        }
    });
    steps.start();
    run(QStringList{QStringLiteral("mousemove")} + xy(centreOf(button)) +
        QStringList{QStringLiteral("click"), QStringLiteral("1")});
    const bool done = QTest::qWaitFor([&] { return stage >= 2 && !popup(); }, 2 * kGuiWaitMs);
    steps.stop();
    const bool still = QTest::qWaitFor(
        [&hand] {
            const auto all = hand.findChildren<QProcess*>();
            return std::all_of(all.begin(), all.end(),
                               [](QProcess* p) { return p->state() == QProcess::NotRunning; });
        },
        kGuiWaitMs);
    return done && still && stage == 2;
}

void TestGuiCustomize::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_program = std::make_unique<test::InProcessProgram>(m_dir.filePath(QStringLiteral("run")));
    QCOMPARE(m_program->start(), -1);
    QVERIFY(m_program->bringForward());
    QVERIFY(mainBar() && menuBar() && window()->StatusPanel());
}

void TestGuiCustomize::cleanupTestCase() {
    if (m_program && m_program->get() && window() && actions().IsCustomizing())
        actions().EndCustomization();
    m_program.reset();
}

void TestGuiCustomize::enteringShowsEveryEntry() {
    const int oneRow = mainBar()->Thickness();
    actions().BeginCustomization(nullptr);
    QVERIFY(mainBar()->Customizing() && menuBar()->Customizing());
    // Every entry shows, none behind the chevron.
    QVERIFY(!mainBar()->MoreButton()->isVisible());
    QCOMPARE(mainBar()->Thickness(), oneRow);
    const QList<QWidget*> controls = mainBar()->Controls();
    QCOMPARE(controls.size(), mainBar()->Model()->ItemList()->Count());
    for (QWidget* w : controls) {
        QVERIFY2(w->isVisible() && mainBar()->rect().contains(w->geometry()),
                 qPrintable(w->accessibleName()));
        if (auto* b = qobject_cast<TCSTButton*>(w))
            QVERIFY(b->CustomizationState() && b->isEnabled());
    }
    QVERIFY(test::saveScreenshot(window(), QStringLiteral("bars-customizing.png")));

    // A menu title is selected by a click, not opened.
    TCSTButton* file = menuBar()->MenuButtons().value(0);
    QVERIFY(file && file->CustomizationState());
    QVERIFY(pointer(QStringList{QStringLiteral("mousemove")} + xy(centreOf(file)) +
                    QStringList{QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(file->Selected(), kGuiWaitMs);
    QVERIFY(!popup());
    // Selecting another button of the same bar unselects it.
    TCSTButton* edit = menuBar()->MenuButtons().value(1);
    QVERIFY(pointer(QStringList{QStringLiteral("mousemove")} + xy(centreOf(edit)) +
                    QStringList{QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(edit->Selected() && !file->Selected(), kGuiWaitMs);
}

void TestGuiCustomize::buttonMovesWithinItsBar() {
    const QStringList before = mainEntries();
    QCOMPARE(before.mid(0, 4), (QStringList{"acEDPaste", "acEDCopy", "acDelete", "acRename"}));
    TCSTButton* paste = buttonFor(mainBar(), "acEDPaste");
    TCSTButton* del = buttonFor(mainBar(), "acDelete");
    QVERIFY(paste && del);
    // Onto the right half of Delete: Paste goes after it.
    const QPoint to = del->mapToGlobal(QPoint(del->width() * 3 / 4, del->height() / 2));
    QVERIFY(dragEntry(paste, centreOf(paste), to, mainBar()));
    QTRY_COMPARE_WITH_TIMEOUT(mainEntries().mid(0, 4),
                              (QStringList{"acEDCopy", "acDelete", "acEDPaste", "acRename"}),
                              kGuiWaitMs);
    QCOMPARE(mainEntries().size(), before.size());
    // And back before Copy, onto its left half.
    paste = buttonFor(mainBar(), "acEDPaste");
    TCSTButton* copy = buttonFor(mainBar(), "acEDCopy");
    QVERIFY(dragEntry(paste, centreOf(paste), copy->mapToGlobal(QPoint(3, copy->height() / 2)),
                      mainBar()));
    QTRY_COMPARE_WITH_TIMEOUT(mainEntries(), before, kGuiWaitMs);
}

void TestGuiCustomize::smallMoveStartsAndEndsGroup() {
    const QStringList before = mainEntries();
    const int at = int(before.indexOf("acRename"));
    QVERIFY(at > 0 && before[at - 1] != "|");
    TCSTButton* rename = buttonFor(mainBar(), "acRename");
    // A little to the right on itself: a group starts at it.
    QVERIFY(dragEntry(rename, centreOf(rename), centreOf(rename) + QPoint(6, 0), mainBar()));
    QStringList grouped = before;
    grouped.insert(at, "|");
    QTRY_COMPARE_WITH_TIMEOUT(mainEntries(), grouped, kGuiWaitMs);
    // A little to the left: the group ends again.
    rename = buttonFor(mainBar(), "acRename");
    QVERIFY(dragEntry(rename, centreOf(rename), centreOf(rename) - QPoint(6, 0), mainBar()));
    QTRY_COMPARE_WITH_TIMEOUT(mainEntries(), before, kGuiWaitMs);
}

void TestGuiCustomize::buttonMovesToAnotherBar() {
    const QStringList menus = menuEntries();
    QVERIFY(mainEntries().contains("acGNExit"));
    TCSTButton* exit = buttonFor(mainBar(), "acGNExit");
    QVERIFY(exit);
    // Onto the free part of the menu bar, after the last title.
    const QPoint free = menuBar()->mapToGlobal(QPoint(menuBar()->width() - 40, 8));
    QVERIFY(dragEntry(exit, centreOf(exit), free, menuBar()));
    QTRY_COMPARE_WITH_TIMEOUT(menuEntries(), menus + QStringList{"acGNExit"}, kGuiWaitMs);
    QVERIFY(!mainEntries().contains("acGNExit"));
    TCSTButton* moved = buttonFor(menuBar(), "acGNExit");
    QVERIFY(moved && moved->CustomizationState() && moved->isVisible());
    QVERIFY(!buttonFor(mainBar(), "acGNExit"));
    // The main toolbar's tail has no separator left hanging.
    QVERIFY(mainEntries().last() != "|");
}

void TestGuiCustomize::buttonDraggedOffIsRemoved() {
    const QStringList before = mainEntries();
    TCSTButton* copy = buttonFor(mainBar(), "acEDCopy");
    QVERIFY(copy);
    // Over the status line, which takes only what is meant for it: gone.
    QVERIFY(dragEntry(copy, centreOf(copy), centreOf(window()->StatusPanel()), nullptr));
    QStringList expected = before;
    expected.removeAll("acEDCopy");
    QTRY_COMPARE_WITH_TIMEOUT(mainEntries(), expected, kGuiWaitMs);
    QVERIFY(entries(*window()->StatusPanel()->Model()->ItemList()).isEmpty());
    QVERIFY(!buttonFor(mainBar(), "acEDCopy"));
}

void TestGuiCustomize::escapeKeepsTheButton() {
    const QStringList before = mainEntries();
    TCSTButton* del = buttonFor(mainBar(), "acDelete");
    QVERIFY(del);
    const QPoint away = window()->mapToGlobal(window()->rect().center());
    QVERIFY(dragEntry(del, centreOf(del), away, nullptr, true));
    // Nothing changed: the same entries, and the button still there.
    QCOMPARE(mainEntries(), before);
    QVERIFY(buttonFor(mainBar(), "acDelete"));
}

void TestGuiCustomize::resizableButtonResizes() {
    // An action whose control width the user sets.
    TCSTAction* date = window()->Action(QStringLiteral("acINSDate"));
    TCSTActionOptions options = date->Options();
    options.Include(aoCanResizeControl);
    date->SetOptions(options);
    TCSTItemList& list = *mainBar()->Model()->ItemList();
    TCSTItem* entry = nullptr;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->CSTAction() == date)
            entry = list.Items(i);
    QVERIFY(entry);
    entry->SetWidth(60);
    mainBar()->BuildControls();
    TCSTButton* button = buttonFor(mainBar(), "acINSDate");
    QVERIFY(button && button->CanResize());
    QTRY_COMPARE_WITH_TIMEOUT(button->width(), 60, kGuiWaitMs);

    // Its ends resize it only once it is selected.
    QVERIFY(pointer(QStringList{QStringLiteral("mousemove")} + xy(centreOf(button)) +
                    QStringList{QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(button->Selected(), kGuiWaitMs);
    const QPoint end = button->mapToGlobal(QPoint(button->width() - 3, button->height() / 2));
    QVERIFY(pointer(
        QStringList{QStringLiteral("mousemove")} + xy(end) +
        QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove")} +
        xy(end + QPoint(15, 0)) + QStringList{QStringLiteral("mousemove")} +
        xy(end + QPoint(30, 0)) + QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_COMPARE_WITH_TIMEOUT(entry->Width(), 90, kGuiWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(buttonFor(mainBar(), "acINSDate") &&
                                 buttonFor(mainBar(), "acINSDate")->width() == 90,
                             kGuiWaitMs);
    // The start moved right shortens it; the remade button is still selected.
    button = buttonFor(mainBar(), "acINSDate");
    QTRY_VERIFY_WITH_TIMEOUT(button->Selected(), kGuiWaitMs);
    const QPoint start = button->mapToGlobal(QPoint(2, button->height() / 2));
    QVERIFY(pointer(
        QStringList{QStringLiteral("mousemove")} + xy(start) +
        QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove")} +
        xy(start + QPoint(10, 0)) + QStringList{QStringLiteral("mousemove")} +
        xy(start + QPoint(20, 0)) + QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_COMPARE_WITH_TIMEOUT(entry->Width(), 70, kGuiWaitMs);
    // A short press in the middle never resized and never dragged it.
    const QStringList before = mainEntries();
    button = buttonFor(mainBar(), "acINSDate");
    QVERIFY(pointer(QStringList{QStringLiteral("mousemove")} + xy(centreOf(button)) +
                    QStringList{QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(buttonFor(mainBar(), "acINSDate")->Selected(), kGuiWaitMs);
    QCOMPARE(entry->Width(), 70);
    QCOMPARE(mainEntries(), before);
}

void TestGuiCustomize::statusLineTakesItsEntries() {
    // "Show/Hide" made an action for the status line.
    TCSTAction* showHide = window()->Action(QStringLiteral("acGNShowHide"));
    TCSTActionOptions options = showHide->Options();
    options.Include(aoCanBeOnStatusLine);
    showHide->SetOptions(options);
    TCSTPanelWindow* panel = window()->StatusPanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible() && panel->width() > 0, kGuiWaitMs);
    TCSTButton* button = buttonFor(mainBar(), "acGNShowHide");
    QVERIFY(button);
    QVERIFY(dragEntry(button, centreOf(button), centreOf(panel), panel));
    QTRY_COMPARE_WITH_TIMEOUT(entries(*panel->Model()->ItemList()), QStringList{"acGNShowHide"},
                              kGuiWaitMs);
    QVERIFY(!mainEntries().contains("acGNShowHide"));
    TCSTButton* onPanel = buttonFor(panel, "acGNShowHide");
    QVERIFY(onPanel && onPanel->CustomizationState());
    QVERIFY(test::saveScreenshot(window(), QStringLiteral("status-line-customizing.png")));
}

// A resizable entry of the status line is as wide as the user made it, while
// customizing and after.
void TestGuiCustomize::statusLineEntryTakesItsWidth() {
    TCSTAction* showHide = window()->Action(QStringLiteral("acGNShowHide"));
    TCSTActionOptions options = showHide->Options();
    options.Include(aoCanResizeControl);
    showHide->SetOptions(options);
    TCSTPanelWindow* panel = window()->StatusPanel();
    TCSTItem* entry = panel->Model()->ItemList()->Items(0);
    QVERIFY(entry && entry->CSTAction() == showHide);
    entry->SetWidth(60);
    panel->BuildControls();
    TCSTButton* button = buttonFor(panel, "acGNShowHide");
    QVERIFY(button && button->CanResize());
    QTRY_COMPARE_WITH_TIMEOUT(button->width(), 60, kGuiWaitMs);

    QVERIFY(pointer(QStringList{QStringLiteral("mousemove")} + xy(centreOf(button)) +
                    QStringList{QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(button->Selected(), kGuiWaitMs);
    const QPoint end = button->mapToGlobal(QPoint(button->width() - 3, button->height() / 2));
    QVERIFY(pointer(
        QStringList{QStringLiteral("mousemove")} + xy(end) +
        QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove")} +
        xy(end + QPoint(20, 0)) + QStringList{QStringLiteral("mousemove")} +
        xy(end + QPoint(40, 0)) + QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_COMPARE_WITH_TIMEOUT(entry->Width(), 100, kGuiWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(buttonFor(panel, "acGNShowHide") &&
                                 buttonFor(panel, "acGNShowHide")->width() == 100,
                             kGuiWaitMs);
    // The stored entry carries the width.
    QCOMPARE(ItemEntryText(*entry, true).section(QLatin1Char('?'), 0, 1),
             QStringLiteral("acGNShowHide?100"));

    // Out of customization the entry keeps that width.
    actions().EndCustomization();
    QTRY_VERIFY_WITH_TIMEOUT(buttonFor(panel, "acGNShowHide") &&
                                 !buttonFor(panel, "acGNShowHide")->CustomizationState(),
                             kGuiWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(buttonFor(panel, "acGNShowHide")->width(), 100, kGuiWaitMs);
    actions().BeginCustomization(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(mainBar()->Customizing(), kGuiWaitMs);
}

void TestGuiCustomize::userToolbarTakesEntries() {
    TCSTToolbarWindow* bar = window()->NewToolbar(QStringLiteral("Mine"));
    QVERIFY(bar && bar == userBar());
    QCOMPARE(bar->Model()->objectName(), QStringLiteral("Toolbar0"));
    QVERIFY(bar->Floating() && bar->Customizing());
    QVERIFY(QTest::qWaitForWindowExposed(bar, kGuiWaitMs));
    QCOMPARE(ToolbarsOf(actions()).IndexOf(bar->Model()), 2);
    // A second one takes the next free number; deleted, its window goes.
    TCSTToolbarWindow* second = window()->NewToolbar(QStringLiteral("Other"));
    QCOMPARE(second->Model()->objectName(), QStringLiteral("Toolbar1"));
    QPointer<TCSTToolbarWindow> gone(second);
    QVERIFY(window()->DeleteToolbar(second->Model()));
    QTRY_VERIFY_WITH_TIMEOUT(!gone, kGuiWaitMs);
    QCOMPARE(ToolbarsOf(actions()).Count(), 3);
    // The program's own toolbars cannot be deleted.
    QVERIFY(!window()->DeleteToolbar(mainBar()->Model()));
    QVERIFY(mainBar());

    // Moved by its grip off the main window's bars, where it was made.
    const QPoint grip =
        bar->mapToGlobal(QPoint(TCSTToolbarWindow::GripSize / 2, bar->height() / 2));
    const QPoint middle = window()->mapToGlobal(window()->rect().center());
    QVERIFY(pointer(
        QStringList{QStringLiteral("mousemove")} + xy(grip) +
        QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove")} +
        xy((grip + middle) / 2) + QStringList{QStringLiteral("mousemove")} + xy(middle) +
        QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(bar->geometry().contains(middle), kGuiWaitMs);

    // Buttons dragged onto the empty bar fill it, in the order dropped.
    for (const QString& name : {QStringLiteral("acDelete"), QStringLiteral("acRename")}) {
        TCSTButton* button = buttonFor(mainBar(), name);
        QVERIFY(button);
        const QPoint free = bar->mapToGlobal(QPoint(bar->width() - 6, bar->height() / 2));
        QVERIFY(dragEntry(button, centreOf(button), free, bar));
        QTRY_VERIFY_WITH_TIMEOUT(entries(*bar->Model()->ItemList()).contains(name), kGuiWaitMs);
        QVERIFY(!mainEntries().contains(name));
    }
    QCOMPARE(entries(*bar->Model()->ItemList()), (QStringList{"acDelete", "acRename"}));
    window()->SetToolbarCaption(bar->Model(), QStringLiteral("My tools"));
    QCOMPARE(bar->windowTitle(), QStringLiteral("My tools"));
    QCOMPARE(bar->accessibleName(), QStringLiteral("My tools"));
    QVERIFY(test::saveScreenshot(bar, QStringLiteral("bars-user-toolbar.png")));
}

void TestGuiCustomize::leavingRestoresBarsAndRestartKeepsEntries() {
    const QStringList bar = mainEntries();
    const QStringList menus = menuEntries();
    actions().EndCustomization();
    QVERIFY(!mainBar()->Customizing() && !menuBar()->Customizing());
    const QList<QWidget*> controls = mainBar()->Controls();
    for (QWidget* w : controls)
        if (auto* b = qobject_cast<TCSTButton*>(w))
            QVERIFY(!b->CustomizationState());
    // One row again, and the menu titles open their menus.
    QTRY_COMPARE_WITH_TIMEOUT(mainBar()->Thickness(), mainBar()->Model()->RowSize + 4, kGuiWaitMs);
    TCSTButton* file = menuBar()->MenuButtons().value(0);
    QVERIFY(pointer(QStringList{QStringLiteral("mousemove")} + xy(centreOf(file)) +
                    QStringList{QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(popup() != nullptr, kGuiWaitMs);
    QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(!popup(), kGuiWaitMs);

    const QPoint userPos = userBar()->geometry().topLeft();

    QVERIFY(restart());
    QCOMPARE(mainEntries(), bar);
    QCOMPARE(menuEntries(), menus);
    // The user's toolbar is back: name, caption, entries, floating place.
    QVERIFY(userBar());
    QCOMPARE(userBar()->Model()->Caption(), QStringLiteral("My tools"));
    QCOMPARE(entries(*userBar()->Model()->ItemList()), (QStringList{"acDelete", "acRename"}));
    QVERIFY(userBar()->Floating());
    QVERIFY(QTest::qWaitForWindowExposed(userBar(), kGuiWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(userBar()->geometry().topLeft(), userPos, kGuiWaitMs);
    QVERIFY(!userBar()->Customizing() && buttonFor(userBar(), "acRename"));
}

void TestGuiCustomize::deletedToolbarStaysGone() {
    QPointer<TCSTToolbarWindow> shown(userBar());
    QVERIFY(window()->DeleteToolbar(userBar()->Model()));
    QTRY_VERIFY_WITH_TIMEOUT(!shown && !userBar(), kGuiWaitMs);
    QVERIFY(restart());
    QVERIFY(!userBar());
    QCOMPARE(ToolbarsOf(actions()).Count(), 2);
}

void TestGuiCustomize::overflowGoesToChevronOrRows() {
    // More buttons than the row holds: the last one is "Display Tessaro bar".
    TCSTItemList& list = *mainBar()->Model()->ItemList();
    for (int i = 0; i < 60; ++i)
        list.Add()->SetCSTAction(window()->Action(QStringLiteral("acINSTime")));
    list.Add()->SetCSTAction(window()->Action(QStringLiteral("acVWBar")));
    mainBar()->Model()->RebuildControls();
    QToolButton* more = mainBar()->MoreButton();
    QTRY_VERIFY_WITH_TIMEOUT(more->isVisible(), kGuiWaitMs);
    const int oneRow = mainBar()->Thickness();
    QVERIFY(!buttonFor(mainBar(), "acVWBar")->isVisible());

    // The chevron's menu: the hidden entries, a separator and "Customize ...";
    // a hidden entry chosen there runs its action.
    QStringList shownItems;
    const bool shown = window()->BarPanel()->isVisible();
    QVERIFY(chooseFromMenu(more, [&](QMenu* menu) -> QAction* {
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            shownItems << (a->isSeparator() ? QStringLiteral("|")
                                            : QString(a->text()).remove(QLatin1Char('&')));
            if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Display Tessaro bar"))
                chosen = a;
        }
        test::saveScreenArea(window(), QStringLiteral("bars-chevron-menu.png"));
        return chosen;
    }));
    QVERIFY(shownItems.size() >= 3);
    QCOMPARE(shownItems.mid(shownItems.size() - 3),
             (QStringList{"Display Tessaro bar", "|", "Customize ..."}));
    QTRY_COMPARE_WITH_TIMEOUT(window()->BarPanel()->isVisible(), !shown, kGuiWaitMs);

    // While customizing nothing hides: the buttons wrap into more rows and
    // the dock makes room for them.
    actions().BeginCustomization(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(mainBar()->Thickness() > oneRow, kGuiWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(mainBar()->height() == mainBar()->Thickness(), kGuiWaitMs);
    QVERIFY(!more->isVisible());
    const QList<QWidget*> controls = mainBar()->Controls();
    for (QWidget* w : controls)
        QVERIFY(w->isVisible() && mainBar()->rect().contains(w->geometry()));
    QTRY_VERIFY_WITH_TIMEOUT(
        mainBar()->Dock()->height() >= menuBar()->height() + mainBar()->height(), kGuiWaitMs);
    QVERIFY(test::saveScreenshot(window(), QStringLiteral("bars-customizing-rows.png")));
    actions().EndCustomization();
    QTRY_COMPARE_WITH_TIMEOUT(mainBar()->Thickness(), oneRow, kGuiWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(more->isVisible() && mainBar()->height() == oneRow, kGuiWaitMs);
}

void TestGuiCustomize::menuTitlesStandOnEndOnTheLeft() {
    QVERIFY(m_program->bringForward());
    TCSTDockSite* left = window()->DockSite(QStringLiteral("CSTDock4"));
    QVERIFY(left && left->Vertical());
    const QPoint grip =
        menuBar()->mapToGlobal(QPoint(TCSTToolbarWindow::GripSize / 2, menuBar()->height() / 2));
    // Dropped on the left edge of the client area, next to the empty dock.
    const QPoint edge = left->mapToGlobal(QPoint(TCSTDockSite::EdgeZone / 2, 120));
    QVERIFY(pointer(
        QStringList{QStringLiteral("mousemove")} + xy(grip) +
        QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove")} +
        xy((grip + edge) / 2) + QStringList{QStringLiteral("mousemove")} + xy(edge) +
        QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(menuBar()->Dock() == left, kGuiWaitMs);
    // Each title stands on end, as long as its caption, as wide as the bar.
    const QList<TCSTButton*> titles = menuBar()->MenuButtons();
    QVERIFY(!titles.isEmpty());
    for (TCSTButton* t : titles) {
        QTRY_VERIFY_WITH_TIMEOUT(t->isVisible() && t->height() > t->width(), kGuiWaitMs);
        QCOMPARE(t->Orientation(), Qt::Vertical);
        const int caption = t->fontMetrics().horizontalAdvance(t->Caption().remove(u'&'));
        QVERIFY2(t->height() >= caption, qPrintable(t->Caption()));
    }
    // The window's layout has settled: the left dock as wide as the bar, the
    // top one holding only the toolbar.
    TCSTDockSite* top = window()->DockSite(QStringLiteral("CSTDock2"));
    QTRY_VERIFY_WITH_TIMEOUT(left->width() == menuBar()->Thickness() &&
                                 top->height() == mainBar()->height() &&
                                 menuBar()->height() == left->height(),
                             kGuiWaitMs);
    QVERIFY(test::saveScreenshot(window(), QStringLiteral("bars-menu-left-dock.png")));
    // A title there still opens its menu.
    QVERIFY(pointer(QStringList{QStringLiteral("mousemove")} + xy(centreOf(titles[0])) +
                    QStringList{QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(popup() && popup() == menuBar()->ButtonMenu(titles[0]), kGuiWaitMs);
    QVERIFY(pointer({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(!popup(), kGuiWaitMs);
}

TESSARO_GUI_TEST_MAIN(TestGuiCustomize)
#include "tst_gui_customize.moc"
