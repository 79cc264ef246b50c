// The program's toolbars and menu bar as a user handles them, in the test's
// process on a private X server with a window manager: the pointer and the
// keys go through the X server (xdotool). The bars are dragged between docks
// and rows, floated, resized and hidden, and come back the same after a
// restart; the menu bar is worked with the keyboard alone. The test functions
// run in order and share one program.

#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "clips/clipgroup.h"
#include "clips/ui/frclp.h"
#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenubar.h"
#include "customization/ui/cstmenus.h"
#include "customization/ui/cstpanelwindow.h"
#include "customization/ui/csttoolbarwindow.h"
#include "shell/ui/barpanel.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"
#include "shell/ui/statusline.h"

#include <QMenu>
#include <QScreen>
#include <QSizeGrip>
#include <QTreeView>

using namespace tessaro;

namespace {

QStringList xy(const QPoint& p) {
    return {QString::number(p.x()), QString::number(p.y())};
}

// Presses the left button on `from`, moves in two steps to `to` and releases,
// as a hand does.
bool drag(const QPoint& from, const QPoint& to) {
    const QPoint half = (from + to) / 2;
    return test::xdotool(
        QStringList{QStringLiteral("mousemove")} + xy(from + QPoint(30, 30)) +
        QStringList{QStringLiteral("mousemove")} + xy(from) +
        QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove")} +
        xy(half) + QStringList{QStringLiteral("mousemove")} + xy(to) +
        QStringList{QStringLiteral("mouseup"), QStringLiteral("1")});
}

bool key(const QString& keys) {
    return test::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

QMenu* popup() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The action an item of a menu made from an item list stands for.
QString actionOf(QAction* item) {
    auto* m = qobject_cast<TCSTMenuItem*>(item);
    return m && m->Entry() && m->Entry()->CSTAction() ? m->Entry()->CSTAction()->Name() : QString();
}

bool click(const QPoint& global, int button = 1) {
    return test::xdotool(QStringList{QStringLiteral("mousemove")} + xy(global) +
                         QStringList{QStringLiteral("click"), QString::number(button)});
}

QPoint gripOf(TCSTToolbarWindow* bar) {
    return bar->mapToGlobal(QPoint(TCSTToolbarWindow::GripSize / 2, bar->height() / 2));
}

QMenu* openMenu() {
    QMenu* menu = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        kGuiWaitMs);
    return shown ? menu : nullptr;
}

QString where(TCSTToolbarWindow* bar) {
    TCSTToolbar* m = bar->Model();
    return QStringLiteral("host '%1' row %2 pos %3 floating %4 at %5,%6 size %7x%8 visible %9")
        .arg(m->Host())
        .arg(m->DockRow)
        .arg(m->DockPos)
        .arg(bar->Floating())
        .arg(bar->pos().x())
        .arg(bar->pos().y())
        .arg(bar->width())
        .arg(bar->height())
        .arg(m->Visible);
}

} // namespace

class TestGuiToolbars : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void toolbarsMoveBetweenDocksAndRows();
    void floatingToolbarKeepsPlaceAndSize();
    void hiddenToolbarStaysHidden();
    void menuBarByKeyboard();
    void altLetterOpensEachMenu();
    void actionFromEachMenu_data();
    void actionFromEachMenu();
    void pointerSwitchesMenus();
    void statusLineShowsItsEntries();
    void statusLineSizeGrip();

private:
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    TCSTToolbarWindow* mainBar() const { return window()->MainToolBar(); }
    TCSTToolbarWindow* menuBar() const { return window()->MenuBarWindow(); }
    TCSTMenuBarBehaviour* behaviour() const { return window()->MenuBarBehaviour(); }
    QMenu* menuOf(int title) const {
        return menuBar()->ButtonMenu(menuBar()->MenuButtons().value(title));
    }
    // Leaves keyboard mode and any open menu the way a user does.
    bool leaveMenus();
    bool restart();
    // Runs the item of `action` (or, for a sub menu, its item `subItem`) of
    // the menu titled `title`, with the keys or the pointer.
    bool choose(const QString& title, const QString& action, const QString& subItem, bool byKeys);
    // Down through the open `menu` until its active item is a wanted one.
    bool walkTo(QMenu* menu, const std::function<bool(QAction*)>& wanted);
    // Right-clicks the menu bar and chooses the item of that toolbar caption.
    bool toggleFromBarsMenu(const QString& caption);

    QTemporaryDir m_dir;
    std::unique_ptr<test::InProcessProgram> m_program;
};

bool TestGuiToolbars::restart() {
    m_program->stop();
    if (m_program->start() != -1) {
        qWarning() << m_program->messages();
        return false;
    }
    return window() && m_program->bringForward() && mainBar() && menuBar();
}

bool TestGuiToolbars::toggleFromBarsMenu(const QString& caption) {
    TCSTToolbarWindow* bar = menuBar();
    if (!click(bar->mapToGlobal(QPoint(bar->width() - 20, bar->height() / 2)), 3))
        return false;
    QMenu* menu = openMenu();
    if (!menu)
        return false;
    for (QAction* a : menu->actions())
        if (a->text().remove(QLatin1Char('&')) == caption)
            return click(menu->mapToGlobal(menu->actionGeometry(a).center())) &&
                   QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, kGuiWaitMs);
    return false;
}

void TestGuiToolbars::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_program = std::make_unique<test::InProcessProgram>(m_dir.filePath(QStringLiteral("run")));
    QCOMPARE(m_program->start(), -1);
    QVERIFY(m_program->bringForward());
    QVERIFY(mainBar() && menuBar());
    // As shipped: the menu bar spans row 0 of the top dock, the toolbar row 1.
    QCOMPARE(menuBar()->Dock(), window()->DockSite(QStringLiteral("CSTDock2")));
    QCOMPARE(mainBar()->Dock(), window()->DockSite(QStringLiteral("CSTDock2")));
    QCOMPARE(menuBar()->Model()->DockRow, 0);
    QCOMPARE(mainBar()->Model()->DockRow, 1);
    QVERIFY(mainBar()->y() >= menuBar()->y() + menuBar()->height());
    QCOMPARE(menuBar()->width(), window()->DockSite(QStringLiteral("CSTDock2"))->width());
    QVERIFY(test::saveScreenshot(window(), QStringLiteral("bars-shipped.png")));
}

void TestGuiToolbars::cleanupTestCase() {
    m_program.reset();
}

void TestGuiToolbars::toolbarsMoveBetweenDocksAndRows() {
    TCSTDockSite* bottom = window()->DockSite(QStringLiteral("CSTDock1"));
    TCSTDockSite* top = window()->DockSite(QStringLiteral("CSTDock2"));
    QVERIFY(bottom && top);
    QCOMPARE(bottom->height(), 0);

    // The toolbar dropped just above the (empty) bottom dock goes there.
    const QPoint bottomEdge = bottom->mapToGlobal(QPoint(60, -TCSTDockSite::EdgeZone / 2));
    QVERIFY(drag(gripOf(mainBar()), bottomEdge));
    QTRY_VERIFY2_WITH_TIMEOUT(mainBar()->Dock() == bottom, qPrintable(where(mainBar())),
                              kGuiWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(bottom->height() >= mainBar()->Thickness(), kGuiWaitMs);
    QCOMPARE(mainBar()->Model()->Host(), QStringLiteral("CSTDock1"));

    // The menu bar dropped on the lower half of the toolbar's row makes a
    // second row below it.
    QVERIFY(drag(gripOf(menuBar()), bottom->mapToGlobal(QPoint(80, bottom->height() - 3))));
    QTRY_VERIFY2_WITH_TIMEOUT(menuBar()->Dock() == bottom, qPrintable(where(menuBar())),
                              kGuiWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(top->height(), 0, kGuiWaitMs);
    // A full-size bar keeps a row of its own.
    QVERIFY2(menuBar()->Model()->DockRow != mainBar()->Model()->DockRow,
             qPrintable(where(menuBar()) + " / " + where(mainBar())));
    const int menuRow = menuBar()->Model()->DockRow;
    const int barRow = mainBar()->Model()->DockRow;
    QCOMPARE(barRow, 0);
    QCOMPARE(menuRow, 1);
    QVERIFY(menuBar()->y() >= mainBar()->y() + mainBar()->height());
    QVERIFY(test::saveScreenshot(window(), QStringLiteral("bars-bottom-dock.png")));

    QVERIFY(restart());
    bottom = window()->DockSite(QStringLiteral("CSTDock1"));
    QCOMPARE(mainBar()->Dock(), bottom);
    QCOMPARE(menuBar()->Dock(), bottom);
    QCOMPARE(menuBar()->Model()->DockRow, menuRow);
    QCOMPARE(mainBar()->Model()->DockRow, barRow);
    QTRY_COMPARE_WITH_TIMEOUT(window()->DockSite(QStringLiteral("CSTDock2"))->height(), 0,
                              kGuiWaitMs);
    QVERIFY(mainBar()->isVisible() && menuBar()->isVisible());

    // Back to the top: the menu bar above the toolbar, in two rows.
    top = window()->DockSite(QStringLiteral("CSTDock2"));
    QVERIFY(drag(gripOf(menuBar()), top->mapToGlobal(QPoint(60, 2))));
    QTRY_VERIFY2_WITH_TIMEOUT(menuBar()->Dock() == top, qPrintable(where(menuBar())), kGuiWaitMs);
    // The window's layout has settled before the next grip is looked up.
    QTRY_VERIFY_WITH_TIMEOUT(
        top->height() == menuBar()->height() && bottom->height() == mainBar()->height() &&
            mainBar()->mapTo(window(), QPoint(0, 0)).y() > window()->height() / 2,
        kGuiWaitMs);
    QVERIFY(drag(gripOf(mainBar()),
                 top->mapToGlobal(QPoint(60, top->height() + TCSTDockSite::EdgeZone / 2))));
    QTRY_VERIFY2_WITH_TIMEOUT(mainBar()->Dock() == top, qPrintable(where(mainBar())), kGuiWaitMs);
    QCOMPARE(menuBar()->Model()->DockRow, 0);
    QCOMPARE(mainBar()->Model()->DockRow, 1);
}

void TestGuiToolbars::floatingToolbarKeepsPlaceAndSize() {
    // Dropped over the client area, the toolbar floats as a window of its own.
    const QPoint middle = window()->mapToGlobal(window()->rect().center());
    QVERIFY(drag(gripOf(mainBar()), middle));
    QTRY_VERIFY2_WITH_TIMEOUT(mainBar()->Floating() && mainBar()->isVisible(),
                              qPrintable(where(mainBar())), kGuiWaitMs);
    QVERIFY(QTest::qWaitForWindowExposed(mainBar(), kGuiWaitMs));
    QCOMPARE(mainBar()->Model()->Host(), QString());
    const int oneRow = mainBar()->height();

    // Made narrow through the window system, the buttons wrap into more rows.
    const int narrow = mainBar()->MinLength() + 40;
    QVERIFY(test::xdotool({QStringLiteral("windowsize"), QString::number(mainBar()->winId()),
                           QString::number(narrow), QString::number(oneRow)}));
    QTRY_VERIFY2_WITH_TIMEOUT(mainBar()->width() == narrow && mainBar()->height() > oneRow,
                              qPrintable(where(mainBar())), kGuiWaitMs);
    const QSize size = mainBar()->size();
    const QPoint pos = mainBar()->geometry().topLeft();
    QCOMPARE(mainBar()->Model()->FloatingExtent, size);
    QVERIFY(test::saveScreenshot(mainBar(), QStringLiteral("bars-floating.png")));

    QVERIFY(restart());
    QVERIFY2(mainBar()->Floating(), qPrintable(where(mainBar())));
    QVERIFY(QTest::qWaitForWindowExposed(mainBar(), kGuiWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(mainBar()->size(), size, kGuiWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(mainBar()->geometry().topLeft(), pos, kGuiWaitMs);
}

void TestGuiToolbars::hiddenToolbarStaysHidden() {
    QVERIFY(mainBar()->isVisible());
    const QByteArray shown = mainBar()->Model()->Record().pack();
    QVERIFY(toggleFromBarsMenu(QStringLiteral("Main toolbar")));
    QTRY_VERIFY_WITH_TIMEOUT(!mainBar()->isVisible(), kGuiWaitMs);
    QVERIFY(!mainBar()->Model()->Visible);

    QVERIFY(restart());
    QVERIFY(!mainBar()->isVisible());
    // The whole record came back as written, the visible byte included.
    QByteArray expected = shown;
    expected[20] = 0;
    QCOMPARE(mainBar()->Model()->Record().pack().toHex(' '), expected.toHex(' '));
    QVERIFY(toggleFromBarsMenu(QStringLiteral("Main toolbar")));
    QTRY_VERIFY_WITH_TIMEOUT(mainBar()->isVisible() && mainBar()->Floating(), kGuiWaitMs);
    // Shown again, its buttons are on the screen: the first one's place is
    // not one plain colour.
    TCSTButton* first = nullptr;
    for (QWidget* w : mainBar()->Controls())
        if ((first = qobject_cast<TCSTButton*>(w)))
            break;
    QVERIFY(first);
    const auto painted = [&] {
        const QRect r(first->mapToGlobal(QPoint(0, 0)), first->size());
        const QImage shot =
            mainBar()->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != shot.pixel(0, 0))
                    return true;
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(painted(), qPrintable(where(mainBar())), kGuiWaitMs);
}

bool TestGuiToolbars::leaveMenus() {
    for (int i = 0; i < 3 && (behaviour()->KeyboardMode() || popup()); ++i) {
        if (!key(QStringLiteral("Escape")))
            return false;
        if (!QTest::qWaitFor([] { return !popup(); }, kGuiWaitMs / 4))
            continue;
    }
    return QTest::qWaitFor([this] { return !behaviour()->KeyboardMode() && !popup(); }, kGuiWaitMs);
}

void TestGuiToolbars::menuBarByKeyboard() {
    QVERIFY(m_program->bringForward());
    const QList<TCSTButton*> titles = menuBar()->MenuButtons();
    QVERIFY(titles.size() >= 4);
    const int last = int(titles.size()) - 1;

    // Alt alone: keyboard mode, the first title highlighted, no menu open.
    QVERIFY(key(QStringLiteral("alt")));
    QTRY_VERIFY_WITH_TIMEOUT(behaviour()->KeyboardMode(), kGuiWaitMs);
    QCOMPARE(behaviour()->HotIndex(), 0);
    QVERIFY(titles[0]->Selected());
    QVERIFY(!popup());
    // Left and Right move the highlight round the bar.
    QVERIFY(key(QStringLiteral("Right")));
    QTRY_COMPARE_WITH_TIMEOUT(behaviour()->HotIndex(), 1, kGuiWaitMs);
    QVERIFY(titles[1]->Selected() && !titles[0]->Selected());
    QVERIFY(key(QStringLiteral("Left")));
    QTRY_COMPARE_WITH_TIMEOUT(behaviour()->HotIndex(), 0, kGuiWaitMs);
    QVERIFY(key(QStringLiteral("Left")));
    QTRY_COMPARE_WITH_TIMEOUT(behaviour()->HotIndex(), last, kGuiWaitMs);
    QVERIFY(key(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!behaviour()->KeyboardMode(), kGuiWaitMs);
    QCOMPARE(behaviour()->HotIndex(), -1);

    // F10, then Down opens the highlighted title's menu on its first item.
    QVERIFY(key(QStringLiteral("F10")));
    QTRY_VERIFY_WITH_TIMEOUT(behaviour()->KeyboardMode() && behaviour()->HotIndex() == 0,
                             kGuiWaitMs);
    QVERIFY(key(QStringLiteral("Down")));
    QTRY_VERIFY_WITH_TIMEOUT(popup() && popup() == menuOf(0), kGuiWaitMs);
    QVERIFY(popup()->activeAction());
    QVERIFY(test::saveScreenArea(window(), QStringLiteral("menu-bar-open.png")));
    // With a menu open, Right and Left open the neighbours' menus, wrapping.
    QVERIFY(key(QStringLiteral("Right")));
    QTRY_VERIFY_WITH_TIMEOUT(popup() == menuOf(1), kGuiWaitMs);
    QVERIFY(key(QStringLiteral("Left")));
    QTRY_VERIFY_WITH_TIMEOUT(popup() == menuOf(0), kGuiWaitMs);
    QVERIFY(key(QStringLiteral("Left")));
    QTRY_VERIFY_WITH_TIMEOUT(popup() == menuOf(last), kGuiWaitMs);
    // Escape closes the menu and keeps the bar in keyboard mode on that title;
    // a second Escape leaves the mode.
    QVERIFY(key(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!popup(), kGuiWaitMs);
    QVERIFY(behaviour()->KeyboardMode());
    QCOMPARE(behaviour()->HotIndex(), last);
    QVERIFY(key(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!behaviour()->KeyboardMode(), kGuiWaitMs);
    QVERIFY(!titles[last]->Selected());
}

void TestGuiToolbars::altLetterOpensEachMenu() {
    QVERIFY(m_program->bringForward());
    const QList<TCSTButton*> titles = menuBar()->MenuButtons();
    for (int i = 0; i < titles.size(); ++i) {
        const QString caption = titles[i]->Caption();
        const int amp = int(caption.indexOf(QLatin1Char('&')));
        QVERIFY2(amp >= 0 && amp + 1 < caption.size(), qPrintable(caption));
        const QString letter = caption.mid(amp + 1, 1).toLower();
        QVERIFY(key(QStringLiteral("alt+") + letter));
        QTRY_VERIFY2_WITH_TIMEOUT(popup() && popup() == menuOf(i), qPrintable(caption), kGuiWaitMs);
        QCOMPARE(behaviour()->HotIndex(), i);
        QVERIFY(leaveMenus());
    }
    // A letter no title uses opens nothing: Alt alone, sent after it, is
    // the first thing that reaches the bar.
    int opened = 0;
    for (TCSTButton* title : titles)
        connect(menuBar()->ButtonMenu(title), &QMenu::aboutToShow, this, [&opened] { ++opened; });
    QVERIFY(key(QStringLiteral("alt+q")));
    QVERIFY(key(QStringLiteral("alt")));
    QTRY_VERIFY_WITH_TIMEOUT(behaviour()->KeyboardMode(), kGuiWaitMs);
    QCOMPARE(behaviour()->HotIndex(), 0);
    QCOMPARE(opened, 0);
    for (TCSTButton* title : titles)
        disconnect(menuBar()->ButtonMenu(title), &QMenu::aboutToShow, this, nullptr);
    QVERIFY(leaveMenus());
}

// What a chosen item did, as the user sees it.
enum MenuEffect {
    DialogOpens,   // a dialog of that title opens (and is closed)
    ClipCopied,    // the clip selected before is on the clipboard
    BarPanelFlips, // the Tessaro bar shows or goes
    TrashShown,    // the trash is the collection shown
};

void TestGuiToolbars::actionFromEachMenu_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("subItem");
    QTest::addColumn<bool>("byKeys");
    QTest::addColumn<int>("effect");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Clip, pointer") << "&Clip"
                                   << "acGNParams"
                                   << "" << false << int(DialogOpens) << "Preferences";
    QTest::newRow("Edit, keys") << "&Edit"
                                << "acEDCopy"
                                << "" << true << int(ClipCopied) << "";
    QTest::newRow("View, keys") << "&View"
                                << "acVWBar"
                                << "" << true << int(BarPanelFlips) << "";
    QTest::newRow("View, pointer") << "&View"
                                   << "acVWBar"
                                   << "" << false << int(BarPanelFlips) << "";
    // Right on an item with a sub menu opens the sub menu, not the next title.
    QTest::newRow("Collection sub menu, keys") << "C&ollection"
                                               << "acCLList"
                                               << "Trash" << true << int(TrashShown) << "";
    QTest::newRow("Collection sub menu, pointer") << "C&ollection"
                                                  << "acCLList"
                                                  << "Trash" << false << int(TrashShown) << "";
    QTest::newRow("Help, keys") << "&Help"
                                << "acHLPAbout"
                                << "" << true << int(DialogOpens) << "About Tessaro";
}

bool TestGuiToolbars::walkTo(QMenu* menu, const std::function<bool(QAction*)>& wanted) {
    for (int step = 0; step < 40; ++step) {
        QAction* before = menu->activeAction();
        if (before && wanted(before))
            return true;
        if (!key(QStringLiteral("Down")) ||
            !QTest::qWaitFor([&] { return menu->activeAction() != before; }, kGuiWaitMs))
            return false;
    }
    return false;
}

bool TestGuiToolbars::choose(const QString& title, const QString& action, const QString& subItem,
                             bool byKeys) {
    const QList<TCSTButton*> titles = menuBar()->MenuButtons();
    int index = -1;
    for (int i = 0; i < titles.size(); ++i)
        if (titles[i]->Caption() == title)
            index = i;
    if (index < 0)
        return false;
    const auto isAction = [&](QAction* a) { return actionOf(a) == action; };
    const auto isSubItem = [&](QAction* a) {
        return a->text().remove(QLatin1Char('&')) == subItem;
    };
    if (byKeys) {
        const int amp = int(title.indexOf(QLatin1Char('&')));
        if (!key(QStringLiteral("alt+") + title.mid(amp + 1, 1).toLower()) ||
            !QTest::qWaitFor([&] { return popup() && popup() == menuOf(index); }, kGuiWaitMs))
            return false;
        QMenu* menu = popup();
        if (!walkTo(menu, isAction))
            return false;
        if (!subItem.isEmpty()) {
            if (!key(QStringLiteral("Right")) ||
                !QTest::qWaitFor([&] { return popup() && popup() != menu; }, kGuiWaitMs) ||
                !walkTo(popup(), isSubItem))
                return false;
        }
        return key(QStringLiteral("Return"));
    }
    if (!click(titles[index]->mapToGlobal(titles[index]->rect().center())) ||
        !QTest::qWaitFor([&] { return popup() && popup() == menuOf(index); }, kGuiWaitMs))
        return false;
    QMenu* menu = popup();
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
        if (isAction(a))
            item = a;
    if (!item || !QTest::qWaitFor([&] { return item->isEnabled(); }, kGuiWaitMs) ||
        !click(menu->mapToGlobal(menu->actionGeometry(item).center())))
        return false;
    if (subItem.isEmpty())
        return true;
    if (!QTest::qWaitFor([&] { return popup() && popup() != menu; }, kGuiWaitMs))
        return false;
    QMenu* sub = popup();
    for (QAction* a : sub->actions())
        if (isSubItem(a))
            return click(sub->mapToGlobal(sub->actionGeometry(a).center()));
    return false;
}

// An item of every menu of the menu bar chosen with the keys (Alt+letter,
// Down, Right into a sub menu, Enter) or the pointer, and what it does seen
// in the window.
void TestGuiToolbars::actionFromEachMenu() {
    QFETCH(QString, title);
    QFETCH(QString, action);
    QFETCH(QString, subItem);
    QFETCH(bool, byKeys);
    QFETCH(int, effect);
    QFETCH(QString, expected);

    TfrClp* clips = window()->ClpFrame();
    QVERIFY(clips);
    QTRY_VERIFY_WITH_TIMEOUT(clips->HistoryGroup() && clips->HistoryGroup()->Loaded(), kGuiWaitMs);
    // One copy taken in before the next: a copy replaced before the program
    // read it is never seen.
    for (const char* text : {"first menu clip", "second menu clip"}) {
        const int had = clips->HistoryGroup()->Count();
        if (had >= 2)
            break;
        QVERIFY(test::foreignCopy(text));
        QTRY_VERIFY_WITH_TIMEOUT(clips->HistoryGroup()->Count() > had, kGuiWaitMs);
    }
    QVERIFY(m_program->bringForward());
    // Each row starts from the clipboard's history, nothing selected.
    if (clips->ShownGroup() != clips->HistoryGroup())
        clips->SelectClipboardHistory();
    QTRY_COMPARE_WITH_TIMEOUT(clips->ShownGroup(), clips->HistoryGroup(), kGuiWaitMs);
    // For a copy, the older clip clicked: its copy changes what the clipboard holds.
    QTreeView* list = clips->ListView();
    QString olderText;
    if (MenuEffect(effect) == ClipCopied) {
        QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() >= 2, kGuiWaitMs);
        const QModelIndex older = list->model()->index(1, 0);
        olderText = older.data(Qt::AccessibleTextRole).toString();
        list->scrollTo(older);
        QVERIFY(click(list->viewport()->mapToGlobal(list->visualRect(older).center())));
        QTRY_COMPARE_WITH_TIMEOUT(list->currentIndex(), older, kGuiWaitMs);
    }
    test::ModalAnswerer answerer(QDialog::Rejected);
    const bool barShown = window()->BarPanel()->isVisible();
    // Enabled by the program's idle update once the selection is in.
    QTRY_VERIFY2_WITH_TIMEOUT(window()->Action(action)->Enabled(), qPrintable(action), kGuiWaitMs);
    const bool chosen = choose(title, action, subItem, byKeys);
    if (!chosen)
        leaveMenus();
    QVERIFY2(chosen, qPrintable(title + QLatin1Char(' ') + action));
    switch (MenuEffect(effect)) {
    case DialogOpens:
        QTRY_VERIFY2_WITH_TIMEOUT(answerer.titles().contains(expected),
                                  qPrintable(answerer.titles().join(QLatin1Char('|'))), kGuiWaitMs);
        break;
    case ClipCopied:
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(test::clipboardText()), olderText, kGuiWaitMs);
        break;
    case BarPanelFlips:
        QTRY_COMPARE_WITH_TIMEOUT(window()->BarPanel()->isVisible(), !barShown, kGuiWaitMs);
        break;
    case TrashShown:
        QTRY_COMPARE_WITH_TIMEOUT(clips->ShownGroup(), clips->TrashGroup(), kGuiWaitMs);
        break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        !popup() && !behaviour()->KeyboardMode() && !QApplication::activeModalWidget(), kGuiWaitMs);
}

void TestGuiToolbars::pointerSwitchesMenus() {
    QVERIFY(m_program->bringForward());
    const QList<TCSTButton*> titles = menuBar()->MenuButtons();
    QVERIFY(click(titles[0]->mapToGlobal(titles[0]->rect().center())));
    QTRY_VERIFY_WITH_TIMEOUT(popup() == menuOf(0), kGuiWaitMs);
    // Over the next title the menus switch without a click.
    QVERIFY(
        test::xdotool({QStringLiteral("mousemove"),
                       QString::number(titles[1]->mapToGlobal(titles[1]->rect().center()).x()),
                       QString::number(titles[1]->mapToGlobal(titles[1]->rect().center()).y())}));
    QTRY_VERIFY_WITH_TIMEOUT(popup() == menuOf(1), kGuiWaitMs);
    // A click on the open menu's title closes it.
    QVERIFY(click(titles[1]->mapToGlobal(titles[1]->rect().center())));
    QTRY_VERIFY_WITH_TIMEOUT(!popup(), kGuiWaitMs);
    QVERIFY(!behaviour()->KeyboardMode());
}

void TestGuiToolbars::statusLineShowsItsEntries() {
    QVERIFY(m_program->bringForward());
    TCSTActionList& actions = window()->Actions();
    TCSTPanel* panel = StatusLineOf(actions);
    QVERIFY(panel);
    TCSTPanelWindow* shown = window()->StatusPanel();
    QVERIFY(shown && shown->Model() == panel);
    QVERIFY(window()->StatusLine()->isVisible());
    // Only actions meant for the status line show there: "Display Tessaro bar"
    // made one, the main toolbar's "Exit" not.
    TCSTAction* bar = window()->Action(QStringLiteral("acVWBar"));
    TCSTActionOptions options = bar->Options();
    options.Include(aoCanBeOnStatusLine);
    bar->SetOptions(options);
    panel->ItemList()->Add()->SetCSTAction(bar);
    panel->ItemList()->Add()->SetCSTAction(window()->Action(QStringLiteral("acGNExit")));
    panel->RebuildControls();
    QTRY_COMPARE_WITH_TIMEOUT(shown->Controls().size(), 1, kGuiWaitMs);
    auto* button = qobject_cast<TCSTButton*>(shown->Controls().first());
    QVERIFY(button);
    QTRY_VERIFY_WITH_TIMEOUT(button->isVisible() && button->width() > 0, kGuiWaitMs);
    QVERIFY(!button->accessibleName().isEmpty());
    QVERIFY(test::saveScreenshot(window(), QStringLiteral("status-line.png")));
    // A click on it runs the action.
    const bool before = window()->BarPanel()->isVisible();
    QVERIFY(click(button->mapToGlobal(button->rect().center())));
    QTRY_COMPARE_WITH_TIMEOUT(window()->BarPanel()->isVisible(), !before, kGuiWaitMs);

    // Gone from the status line, it goes from the row.
    panel->ItemList()->Delete(0);
    panel->RebuildControls();
    QTRY_VERIFY_WITH_TIMEOUT(shown->Controls().isEmpty(), kGuiWaitMs);
}

// The status line's size grip sits in the bottom-right corner and resizes the
// window when dragged; while the window is maximized it is not there.
void TestGuiToolbars::statusLineSizeGrip() {
    QVERIFY(m_program->bringForward());
    auto* grip = window()->StatusLine()->findChild<QSizeGrip*>();
    QVERIFY(grip);
    QTRY_VERIFY_WITH_TIMEOUT(grip->isVisible(), kGuiWaitMs);
    const QPoint corner = window()->mapToGlobal(QPoint(window()->width(), window()->height()));
    const QRect onScreen(grip->mapToGlobal(QPoint(0, 0)), grip->size());
    QVERIFY((onScreen.bottomRight() - corner).manhattanLength() < 6);
    const QSize before = window()->size();
    QVERIFY(drag(onScreen.center(), onScreen.center() + QPoint(60, 40)));
    QTRY_VERIFY_WITH_TIMEOUT(window()->width() >= before.width() + 50 &&
                                 window()->height() >= before.height() + 30,
                             kGuiWaitMs);
    QVERIFY(test::saveScreenshot(window(), QStringLiteral("status-line-size-grip.png")));

    window()->showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(window()->isMaximized() && !grip->isVisible(), kGuiWaitMs);
    window()->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isMaximized() && grip->isVisible(), kGuiWaitMs);
}

TESSARO_GUI_TEST_MAIN(TestGuiToolbars)
#include "tst_gui_toolbars.moc"
