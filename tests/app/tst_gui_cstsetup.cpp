// The customization dialog as a user works it, in the test's process on a
// private X server with a window manager: opened from the menu bar with the
// keyboard, its pages, lists, buttons and the file dialogs worked with the
// pointer and keys through the X server. The functions run in order and share
// one program.

#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/cstshortcuts.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenus.h"
#include "customization/ui/csttoolbarwindow.h"
#include "customization/ui/frcstsetup.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

using namespace tessaro;

namespace {

// Gives the x and y of a screen point as two separate arguments, the form xdotool's mousemove
// expects.
QStringList xy(const QPoint& p) {
    return {QString::number(p.x()), QString::number(p.y())};
}

// Moves the pointer to the screen point and presses the left button in a single xdotool call, so
// nothing can move the pointer between the two steps; the result is only whether xdotool
// succeeded.
bool click(const QPoint& global) {
    return test::xdotool(QStringList{QStringLiteral("mousemove")} + xy(global) +
                         QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

// Refuses a null, hidden or disabled widget instead of clicking where a user could not act, then
// aims at the widget's centre mapped to screen coordinates.
bool clickWidget(QWidget* w) {
    return w && w->isVisible() && w->isEnabled() && click(w->mapToGlobal(w->rect().center()));
}

// With --clearmodifiers, xdotool releases any modifier still held before sending the keys and
// restores it afterwards, so a stuck Ctrl or Alt cannot change the combination.
bool key(const QString& keys) {
    return test::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

// Sends the text one key at a time, 20 ms apart.
bool type(const QString& text) {
    return test::xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// Removes every '&' mnemonic marker so that captions compare with the text lists show; "&Paste"
// becomes "Paste".
QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Clicks `button` and works the modal window it opens (a message box, a file
// dialog) with `work`; the click returns only when that window has closed.
bool clickAndWorkModal(QWidget* button, const std::function<bool(QDialog*)>& work) {
    return test::workModal([button] { return clickWidget(button); }, work);
}

} // namespace

// QtTest runs the private slots in their declared order, and each relies on what the earlier ones
// left behind: the dialog opened in the first one stays open until the last one closes it, and
// acEDPaste carries its shortcuts from test to test.
class TestGuiCstSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void opensFromTheMenuOnce();
    void toolbarsPageShowsAndHidesBars();
    void newToolbarIsKeptOnlyWhenConfirmed();
    void assigningATakenShortcutMovesIt();
    void eighthShortcutIsRefused();
    void exportChangeImportGivesTheSameFile();
    void setDefaultRestoresTheShippedList();
    void closingEndsCustomizationAndKeepsTheShortcuts();

private:
    // Looked up on every call, so after the program restarts it returns the new main window, not
    // the old one.
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    // Null once the dialog has closed; the last test waits for exactly that.
    TfrCSTSetup* dialog() const { return window()->CustomizationDialog(); }
    TCSTAction* action(const char* name) const {
        return window()->Action(QString::fromLatin1(name));
    }
    // Clicks the page's tab in the tab bar and waits until that page is current; returns false at
    // once if the page is not among the dialog's tabs.
    bool showPage(QWidget* page);
    // Chooses the action on the keyboard page as a user does: its category
    // in the combo box, then the action in the list.
    bool chooseKeyboardAction(TCSTAction* a);
    // Clicks the button and answers the file dialog it opens with a typed
    // path and Enter.
    bool answerFileDialog(QWidget* button, const QString& path);
    // Presses the typed key combination into the new-shortcut field.
    bool typeShortcut(const QString& keys);

    // Holds the program's run folder and the exported shortcut files; it is removed when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<test::InProcessProgram> m_program;
    // The path typed into the save dialog, without an extension; the member below is the name the
    // file is actually written under, with ".NVShortcuts" added.
    QString m_exported;
    QString m_exportedAsShortcuts;
};

void TestGuiCstSetup::initTestCase() {
    QVERIFY(m_dir.isValid());
    // One program is kept for the whole run; the last test stops and starts this same object and
    // expects its shortcuts to come back from the run folder.
    m_program = std::make_unique<test::InProcessProgram>(m_dir.filePath(QStringLiteral("run")));
    QCOMPARE(m_program->start(), -1);
    QVERIFY(m_program->bringForward());
}

// Ends the program explicitly while the temporary directory it runs from still exists.
void TestGuiCstSetup::cleanupTestCase() {
    m_program.reset();
}

bool TestGuiCstSetup::showPage(QWidget* page) {
    QTabWidget* tabs = dialog()->pcPages;
    const int index = tabs->indexOf(page);
    if (index < 0)
        return false;
    QTabBar* bar = tabs->tabBar();
    // The tab's rectangle is in tab-bar coordinates, so it is mapped through the bar, not through
    // the tab widget.
    return click(bar->mapToGlobal(bar->tabRect(index).center())) &&
           QTest::qWaitFor([&] { return tabs->currentWidget() == page; }, kGuiWaitMs);
}

bool TestGuiCstSetup::chooseKeyboardAction(TCSTAction* a) {
    TfrCSTSetup* d = dialog();
    // The combo box may list a category as stored or with its macros substituted; the stored text
    // is tried first and the substituted one only if the stored text is not found.
    const QString category = d->cbKBCategories->findText(a->Category()) >= 0
                                 ? a->Category()
                                 : a->ActionList()->SubstituteMacros(a->Category());
    const int index = d->cbKBCategories->findText(category);
    if (index < 0)
        return false;
    // The combo is opened only when another category is showing, because clicking it opens its
    // popup even when nothing needs to change.
    if (d->cbKBCategories->currentIndex() != index) {
        if (!clickWidget(d->cbKBCategories))
            return false;
        QAbstractItemView* view = d->cbKBCategories->view();
        if (!QTest::qWaitFor([&] { return view->isVisible(); }, kGuiWaitMs))
            return false;
        const QModelIndex item = view->model()->index(index, 0);
        // The popup may need scrolling before the row is on screen; qWait(0) lets the scroll be
        // processed before visualRect is read.
        view->scrollTo(item);
        QTest::qWait(0);
        if (!click(view->viewport()->mapToGlobal(view->visualRect(item).center())) ||
            !QTest::qWaitFor([&] { return d->cbKBCategories->currentIndex() == index; },
                             kGuiWaitMs))
            return false;
    }
    // The first row whose text equals the caption without '&' is chosen; it is scrolled into view
    // before its rectangle is measured.
    QListWidget* list = d->lbxKBActions;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text() != plain(a->Caption()))
            continue;
        list->scrollToItem(list->item(row));
        // Success also needs the focus to have moved to the new-shortcut field, because
        // typeShortcut sends keys only while that field has the focus.
        return click(
                   list->viewport()->mapToGlobal(list->visualItemRect(list->item(row)).center())) &&
               QTest::qWaitFor([&] { return d->SelectedKeyboardAction() == a; }, kGuiWaitMs) &&
               QTest::qWaitFor([&] { return d->hkNewShortcut->hasFocus(); }, kGuiWaitMs);
    }
    // No row carries the action's caption.
    return false;
}

bool TestGuiCstSetup::answerFileDialog(QWidget* button, const QString& path) {
    // The work fails unless the modal window is a QFileDialog; the path is typed without clicking
    // a field first, so it goes where the dialog puts its focus, and Return accepts it.
    return clickAndWorkModal(button, [&](QDialog* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        return files && type(path) && key(QStringLiteral("Return"));
    });
}

bool TestGuiCstSetup::typeShortcut(const QString& keys) {
    THotKeyEdit* field = dialog()->hkNewShortcut;
    // Success is detected by the field's code changing, so pressing the combination it already
    // shows times out and returns false.
    const quint16 before = field->ShortCut();
    return field->hasFocus() && key(keys) &&
           QTest::qWaitFor([&] { return field->ShortCut() != before; }, kGuiWaitMs);
}

void TestGuiCstSetup::opensFromTheMenuOnce() {
    // Clip → Customize, with the keyboard alone.
    QVERIFY(key(QStringLiteral("alt+c")));
    QMenu* menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())),
                             kGuiWaitMs);
    // Gives an empty name for items that are not customization menu items or have no action behind
    // them, so the search below steps past them.
    const auto entryOf = [](QAction* item) {
        auto* m = qobject_cast<TCSTMenuItem*>(item);
        return m && m->Entry() && m->Entry()->CSTAction() ? m->Entry()->CSTAction()->Name()
                                                          : QString();
    };
    // Presses Down at most 40 times and waits after each press until the highlight has moved, so a
    // key is never sent before the menu has taken the previous one.
    for (int step = 0; step < 40 && entryOf(menu->activeAction()) != "acGNCustomize"; ++step) {
        QAction* before = menu->activeAction();
        QVERIFY(key(QStringLiteral("Down")));
        QTRY_VERIFY_WITH_TIMEOUT(menu->activeAction() != before, kGuiWaitMs);
    }
    QVERIFY(key(QStringLiteral("Return")));
    QTRY_VERIFY_WITH_TIMEOUT(dialog() && dialog()->isVisible(), kGuiWaitMs);
    QVERIFY(action("acGNCustomize")->ActionList()->IsCustomizing());
    // The bars' own menu page is not offered from here; the status line page neither.
    QVERIFY(dialog()->pcPages->indexOf(dialog()->tsStatusLine) < 0);
    // The dialog opens on the toolbars page when asked from the menu.
    QCOMPARE(dialog()->pcPages->currentWidget(), dialog()->tsToolbars);
    // Asked again while it is open: the same dialog, no second one.
    TfrCSTSetup* first = dialog();
    // A second request, even for another page, must reuse the open dialog; the findChildren count
    // checks that no hidden second instance exists.
    window()->OpenCustomization(TfrCSTSetup::pmKeyboard);
    QCOMPARE(dialog(), first);
    QCOMPARE(window()->findChildren<TfrCSTSetup*>().size(), 1);
}

void TestGuiCstSetup::toolbarsPageShowsAndHidesBars() {
    TfrCSTSetup* d = dialog();
    QListWidget* list = d->clbToolbars;
    int row = -1;
    // If several rows carry the caption, the last one wins, because the loop does not stop at a
    // match.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == QStringLiteral("Main toolbar"))
            row = i;
    QVERIFY2(row >= 0, "the main toolbar is listed by its caption");
    TCSTToolbarWindow* bar = window()->MainToolBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(list->item(row)->checkState(), Qt::Checked);
    // The check box at the row's left edge.
    const QRect rect = list->visualItemRect(list->item(row));
    // Ten pixels in from the row's left edge, at its vertical centre, is where the check box sits;
    // a click there toggles the bar, and the model's Visible flag must follow the window.
    const QPoint box = list->viewport()->mapToGlobal(QPoint(rect.left() + 10, rect.center().y()));
    QVERIFY(click(box));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), kGuiWaitMs);
    QVERIFY(!bar->Model()->Visible);
    // Back with the keyboard: a second click there would be a double click,
    // which opens the bar's properties.
    QVERIFY(click(list->viewport()->mapToGlobal(rect.center())));
    QTRY_COMPARE_WITH_TIMEOUT(list->currentRow(), row, kGuiWaitMs);
    // Space toggles the check state of the current row, which the plain click on the row's centre
    // just set.
    QVERIFY(key(QStringLiteral("space")));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), kGuiWaitMs);
    QVERIFY(bar->Model()->Visible);
}

void TestGuiCstSetup::newToolbarIsKeptOnlyWhenConfirmed() {
    TfrCSTSetup* d = dialog();
    const auto listed = [d](const QString& caption) {
        return !d->clbToolbars->findItems(caption, Qt::MatchExactly).isEmpty();
    };
    // Scans the toolbars of the action list on every call, so a deleted bar stops being found at
    // once; the first bar with the caption is returned.
    const auto barCaptioned = [this](const QString& caption) -> TCSTToolbar* {
        for (int i = 0; i < ToolbarsOf(*action("acGNCustomize")->ActionList()).Count(); ++i)
            if (TCSTToolbar* bar =
                    ToolbarsOf(*action("acGNCustomize")->ActionList()).Items(i).Toolbar)
                if (bar->Caption() == caption)
                    return bar;
        return nullptr;
    };
    // Confirmed with its own caption: a shown bar of the user's, listed.
    QVERIFY(clickAndWorkModal(d->btTBNew, [](QDialog* modal) {
        auto* props = qobject_cast<TfrTBProp*>(modal);
        // Ctrl+A selects the caption the new bar is given, so the typed "Mine" replaces it; Return
        // confirms the properties dialog.
        return props && key(QStringLiteral("ctrl+a")) && type(QStringLiteral("Mine")) &&
               key(QStringLiteral("Return"));
    }));
    TCSTToolbar* mine = barCaptioned(QStringLiteral("Mine"));
    QVERIFY(mine);
    // A bar made by the user has no ctoPermanent option, which is what lets Delete remove it
    // below.
    QVERIFY(!mine->HasOption(ctoPermanent));
    QTRY_VERIFY_WITH_TIMEOUT(window()->BarWindow(mine->objectName()) &&
                                 window()->BarWindow(mine->objectName())->isVisible(),
                             kGuiWaitMs);
    QVERIFY(listed(QStringLiteral("Mine")));
    // Its row chosen, Delete takes it away; the program's own bars cannot go.
    QListWidgetItem* row = d->clbToolbars->findItems(QStringLiteral("Mine"), Qt::MatchExactly)[0];
    QVERIFY(click(
        d->clbToolbars->viewport()->mapToGlobal(d->clbToolbars->visualItemRect(row).center())));
    // Delete becomes enabled only once the user's bar is the current row.
    QTRY_VERIFY_WITH_TIMEOUT(d->btTBDelete->isEnabled(), kGuiWaitMs);
    QVERIFY(clickWidget(d->btTBDelete));
    QTRY_VERIFY_WITH_TIMEOUT(!barCaptioned(QStringLiteral("Mine")), kGuiWaitMs);
    QVERIFY(!listed(QStringLiteral("Mine")));
    QVERIFY(!d->btTBDelete->isEnabled()); // the row now on a bar of the program
    // Cancelled: the new toolbar is gone again.
    const int before = d->clbToolbars->count();
    QVERIFY(clickAndWorkModal(d->btTBNew, [](QDialog* modal) {
        return qobject_cast<TfrTBProp*>(modal) && key(QStringLiteral("Escape"));
    }));
    // Escape in the properties dialog must leave the list as it was, and no bar may remain under
    // the default "New toolbar" caption.
    QTRY_COMPARE_WITH_TIMEOUT(d->clbToolbars->count(), before, kGuiWaitMs);
    QVERIFY(!barCaptioned(QStringLiteral("New toolbar")));
}

void TestGuiCstSetup::assigningATakenShortcutMovesIt() {
    TCSTAction* holder = action("acEDCopy");
    TCSTAction* chosen = action("acEDPaste");
    QVERIFY(holder && chosen);
    // The shortcut is given to the holder directly through its model, so the dialog finds it
    // already taken.
    const quint16 code = TextToShortCut(QStringLiteral("Shift+Ctrl+F9"));
    holder->Shortcuts().AddShortcut(code);
    QVERIFY(showPage(dialog()->tsKeyboard));
    QVERIFY(chooseKeyboardAction(chosen));
    QVERIFY(typeShortcut(QStringLiteral("ctrl+shift+F9")));
    // The typed "ctrl+shift+F9" must yield the same code as the text "Shift+Ctrl+F9".
    QCOMPARE(dialog()->hkNewShortcut->ShortCut(), code);
    // The holder is named before anything changes.
    QTRY_COMPARE_WITH_TIMEOUT(dialog()->lbAssignedName->text(), plain(holder->Caption()),
                              kGuiWaitMs);
    QVERIFY(clickWidget(dialog()->btAssign));
    QTRY_VERIFY_WITH_TIMEOUT(chosen->Shortcuts().HasShortcut(code), kGuiWaitMs);
    QVERIFY(!holder->Shortcuts().HasShortcut(code));
    // The current-shortcuts list shows each shortcut in its text form, so it is searched by that
    // text.
    QVERIFY(!dialog()
                 ->lbxCurrentShortcuts->findItems(QStringLiteral("Shift+Ctrl+F9"), Qt::MatchExactly)
                 .isEmpty());
}

void TestGuiCstSetup::eighthShortcutIsRefused() {
    TCSTAction* chosen = action("acEDPaste");
    const QString seven = QStringLiteral(
        "Shift+Ctrl+F1;Shift+Ctrl+F2;Shift+Ctrl+F3;Shift+Ctrl+F4;Shift+Ctrl+F5;Shift+Ctrl+F6;"
        "Shift+Ctrl+F7");
    // SetAsText replaces the whole list with these seven ';'-separated shortcuts, dropping the
    // Shift+Ctrl+F9 moved here in the previous test; AsText is expected to give back exactly this
    // text.
    chosen->Shortcuts().SetAsText(seven);
    // Choosing another action and back shows the list as it now is.
    QVERIFY(chooseKeyboardAction(action("acEDCopy")));
    QVERIFY(chooseKeyboardAction(chosen));
    QCOMPARE(dialog()->lbxCurrentShortcuts->count(), 7);
    QVERIFY(typeShortcut(QStringLiteral("ctrl+shift+F8")));
    QString told;
    QVERIFY(clickAndWorkModal(dialog()->btAssign, [&](QDialog* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box)
            told = box->text();
        return box && key(QStringLiteral("Return"));
    }));
    // The refusal comes as a message box; its text is kept so that a failure shows what the box
    // said.
    QVERIFY2(told.contains(QStringLiteral("7 shortcuts are allowed only")), qPrintable(told));
    // The refused eighth shortcut must leave the seven untouched.
    QCOMPARE(chosen->Shortcuts().AsText(), seven);
}

void TestGuiCstSetup::exportChangeImportGivesTheSameFile() {
    TCSTAction* chosen = action("acEDPaste");
    const QString state = chosen->Shortcuts().AsText();
    // Saved under a name without extension: the shortcuts' own is added.
    m_exported = m_dir.filePath(QStringLiteral("mine"));
    // Typing "mine" without an extension must produce "mine.NVShortcuts".
    m_exportedAsShortcuts = m_exported + QStringLiteral(".NVShortcuts");
    QVERIFY(answerFileDialog(dialog()->btKBSave, m_exported));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_exportedAsShortcuts), kGuiWaitMs);
    QFile file(m_exportedAsShortcuts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray exported = file.readAll();
    file.close();
    QVERIFY(exported.startsWith(";Quorrin keyboard shortcuts file"));

    // Changed: the first one removed by the button.
    QVERIFY(chooseKeyboardAction(chosen));
    QListWidget* current = dialog()->lbxCurrentShortcuts;
    // Selects the first shortcut, Shift+Ctrl+F1, before Remove; afterwards the selection stays on
    // row 0.
    QVERIFY(click(
        current->viewport()->mapToGlobal(current->visualItemRect(current->item(0)).center())));
    QTRY_COMPARE_WITH_TIMEOUT(current->currentRow(), 0, kGuiWaitMs);
    QVERIFY(clickWidget(dialog()->btRemove));
    QTRY_COMPARE_WITH_TIMEOUT(chosen->Shortcuts().ShortcutCount(), 6, kGuiWaitMs);
    QVERIFY(!chosen->Shortcuts().HasShortcut(TextToShortCut(QStringLiteral("Shift+Ctrl+F1"))));
    QCOMPARE(current->currentRow(), 0);

    // Imported again: the state, and what it writes, are as exported.
    QVERIFY(answerFileDialog(dialog()->btKBLoad, m_exportedAsShortcuts));
    QTRY_COMPARE_WITH_TIMEOUT(chosen->Shortcuts().AsText(), state, kGuiWaitMs);
    QCOMPARE(current->count(), 7);
    const QString again = m_dir.filePath(QStringLiteral("again.NVShortcuts"));
    QVERIFY(answerFileDialog(dialog()->btKBSave, again));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(again), kGuiWaitMs);
    QFile second(again);
    QVERIFY(second.open(QIODevice::ReadOnly));
    // Exporting the restored state must give a byte-for-byte copy of the first export, so the
    // written form depends only on the state.
    QCOMPARE(second.readAll(), exported);
}

void TestGuiCstSetup::setDefaultRestoresTheShippedList() {
    TCSTAction* chosen = action("acEDPaste");
    // acEDPaste still holds the seven custom shortcuts restored by the import.
    QVERIFY(chosen->Shortcuts().DiffersFromDefault());
    QVERIFY(clickWidget(dialog()->btSetDefault));
    QTRY_VERIFY_WITH_TIMEOUT(!chosen->Shortcuts().DiffersFromDefault(), kGuiWaitMs);
    QCOMPARE(dialog()->lbxCurrentShortcuts->count(), chosen->Shortcuts().ShortcutCount());
    // The other one keeps what it has.
    QVERIFY(!action("acEDCopy")
                 ->Shortcuts()
                 .HasShortcut(TextToShortCut(QStringLiteral("Shift+Ctrl+F9"))));
}

void TestGuiCstSetup::closingEndsCustomizationAndKeepsTheShortcuts() {
    TCSTAction* chosen = action("acEDPaste");
    QVERIFY(chooseKeyboardAction(chosen));
    // Assigned through the dialog, so the change is made the way a user makes it and must then
    // survive the close and the restart.
    QVERIFY(typeShortcut(QStringLiteral("ctrl+shift+F11")));
    QVERIFY(clickWidget(dialog()->btAssign));
    QTRY_VERIFY_WITH_TIMEOUT(
        chosen->Shortcuts().HasShortcut(TextToShortCut(QStringLiteral("Shift+Ctrl+F11"))),
        kGuiWaitMs);
    QVERIFY(clickWidget(dialog()->btClose));
    // Closing destroys the dialog rather than hiding it, so dialog() becomes null.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog(), kGuiWaitMs);
    QVERIFY(!chosen->ActionList()->IsCustomizing());
    // Kept over a restart of the program.
    m_program->stop();
    QCOMPARE(m_program->start(), -1);
    QVERIFY(action("acEDPaste")
                ->Shortcuts()
                .HasShortcut(TextToShortCut(QStringLiteral("Shift+Ctrl+F11"))));
}

TESSARO_GUI_TEST_MAIN(TestGuiCstSetup)

#include "tst_gui_cstsetup.moc"
