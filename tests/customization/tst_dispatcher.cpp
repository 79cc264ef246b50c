// Keys offered to the action list: conflict rules, enabling, customization mode,
// and the event filter that sits in front of the focused control and of Qt's
// own shortcuts.
#include "customization/actiontable.h"
#include "customization/cstactions.h"
#include "customization/shortcutdispatcher.h"

#include <QAction>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace tessaro;

namespace {

// A shortcut code is a key code with modifier bits added. For example, kCtrl | 'D' = 0x4000 | 0x44
// = 0x4044.
constexpr quint16 kCtrl = 0x4000, kAlt = 0x8000, kShift = 0x2000;

// An action list whose actions log their executions.
struct Fixture {
    // Actions are created with the list as parent, so they live as long as the fixture.
    TCSTActionList list;
    QStringList log;
    // Shortcuts are given as text separated by semicolons, and an empty string gives none. With
    // handled false, OnExecute stays unset, so the action counts as having no handler. Each
    // execution logs the name and ExecutingItemNo, which is -1 in every expected entry when an
    // action runs from a key.
    TCSTAction* Add(const QString& name, const QString& shortcuts, bool handled = true) {
        auto* a = new TCSTAction(&list, name);
        a->Shortcuts().SetAsText(shortcuts);
        if (handled)
            a->OnExecute = [this](TCSTAction* self) {
                log << QStringLiteral("%1 %2").arg(self->Name()).arg(self->ExecutingItemNo());
            };
        return a;
    }
};

} // namespace

class TestDispatcher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conflictRules_data();
    void conflictRules();
    void tableCtrlD();
    void suppressed();
    void sevenShortcutsEach();
    void findByShortcutGroups();
    void keyEventCodes_data();
    void keyEventCodes();
    void beforeTheFocusedControl();
    void onlyForItsWindow();
};

// Each row sets up two actions that share Ctrl+D and states which of them, if either, runs. It
// also states whether the key counts as taken.
void TestDispatcher::conflictRules_data() {
    QTest::addColumn<bool>("firstEnabled"); // after its update
    QTest::addColumn<bool>("firstHandled"); // has an execute handler
    QTest::addColumn<bool>("secondEnabled");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("taken");
    QTest::newRow("first wins") << true << true << true << QStringList{"acFirst -1"} << true;
    QTest::newRow("disabled first passes on")
        << false << true << true << QStringList{"acSecond -1"} << true;
    QTest::newRow("unhandled first passes on")
        << true << false << true << QStringList{"acSecond -1"} << true;
    QTest::newRow("both disabled") << false << true << false << QStringList{} << false;
}

// acOther on Ctrl+E is there so that the lookup has more than the two rivals to pass over. The
// first action holds Ctrl+D as the second entry of its list, so matching must look past its first
// shortcut.
void TestDispatcher::conflictRules() {
    QFETCH(bool, firstEnabled);
    QFETCH(bool, firstHandled);
    QFETCH(bool, secondEnabled);
    QFETCH(QStringList, expected);
    QFETCH(bool, taken);
    Fixture f;
    f.Add("acOther", "Ctrl+E");
    TCSTAction* first = f.Add("acFirst", "F2;Ctrl+D", firstHandled);
    TCSTAction* second = f.Add("acSecond", "Ctrl+D");
    // The update decides, not the state before it.
    first->OnUpdate = [=](TCSTAction* a) { a->SetEnabled(firstEnabled); };
    // The second action has no OnUpdate, so the state set here is the one that counts.
    second->SetEnabled(secondEnabled);
    // Returns whether an action consumed the key. In the both-disabled row it is false, so the key
    // goes on to others.
    QCOMPARE(f.list.IsShortCut(kCtrl | 'D'), taken);
    QCOMPARE(f.log, expected);
    // A key no action holds is not taken, and the log stays as it was.
    QCOMPARE(f.list.IsShortCut(kCtrl | 'Q'), false);
}

// Ctrl+D is "Insert date ..."'s alone: "Deselect" has no default key, so a
// disabled Insert date leaves the key to the focused control.
void TestDispatcher::tableCtrlD() {
    TCSTActionList list;
    CreateActions(list);
    QStringList log;
    TCSTAction* date = list.FindCSTAction("acINSDate");
    TCSTAction* deselect = list.FindCSTAction("acEDDeselect");
    QVERIFY(date && deselect);
    bool dateAllowed = true;
    date->OnUpdate = [&](TCSTAction* a) { a->SetEnabled(dateAllowed); };
    date->OnExecute = [&](TCSTAction*) { log << "date"; };
    deselect->OnExecute = [&](TCSTAction*) { log << "deselect"; };
    // The first call runs Insert date. The second, with the update now disabling it, finds no
    // other holder of Ctrl+D, so the log keeps just the one entry.
    QVERIFY(list.IsShortCut(kCtrl | 'D'));
    dateAllowed = false;
    QVERIFY(!list.IsShortCut(kCtrl | 'D'));
    QCOMPARE(log, QStringList{"date"});
}

// The flag is cleared again before the second part, so only customization mode blocks the key
// there.
void TestDispatcher::suppressed() {
    Fixture f;
    f.Add("acOne", "F5");
    f.list.SetDontProcessKeys(true);
    QVERIFY(!f.list.IsShortCut(quint16(0x74)));
    f.list.SetDontProcessKeys(false);

    // Any list in customization mode stops every list's dispatch.
    TCSTActionList other;
    // A separate list entering customization still blocks f.list. The mode is therefore shared
    // across lists and not kept per list.
    other.BeginCustomization();
    QVERIFY(!f.list.IsShortCut(quint16(0x74)));
    other.EndCustomization();
    QVERIFY(f.list.IsShortCut(quint16(0x74)));
    // Only the last call executed, so neither suppressed call ran the action.
    QCOMPARE(f.log, QStringList{"acOne -1"});
}

// Fills an action's shortcut list to seven entries. The eighth raises ECSTActionError and is not
// stored, so it does not dispatch. Each of the seven does, and logs once.
void TestDispatcher::sevenShortcutsEach() {
    Fixture f;
    TCSTAction* a = f.Add("acMany", "");
    const QList<quint16> codes{kCtrl | 'A',           kAlt | 'B',   kShift | 0x70, 0x71,
                               kCtrl | kShift | 0x2e, kCtrl | 0xbb, kAlt | 0xbf};
    for (quint16 c : codes)
        a->Shortcuts().AddShortcut(c);
    QVERIFY_THROWS_EXCEPTION(ECSTActionError, a->Shortcuts().AddShortcut(0x72));
    for (quint16 c : codes)
        QVERIFY2(f.list.IsShortCut(c), qPrintable(ShortCutToText(c)));
    QVERIFY(!f.list.IsShortCut(0x72));
    QCOMPARE(f.log.size(), 7);
}

// With group -1 the search returns the first match in list order, a. Group 2 returns b, and group
// 3 matches neither until b drops its group. FindAction compares names case-sensitively, as "acb"
// shows.
void TestDispatcher::findByShortcutGroups() {
    Fixture f;
    TCSTAction* a = f.Add("acA", "Ctrl+K");
    TCSTAction* b = f.Add("acB", "Ctrl+K");
    auto* plain = new QAction(&f.list);
    plain->setObjectName("acPlain");
    plain->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    f.list.AddAction(plain);
    a->Shortcuts().SetGroupIndex(1);
    b->Shortcuts().SetGroupIndex(2);
    QCOMPARE(f.list.FindActionByShortcut(kCtrl | 'K', -1), a);
    QCOMPARE(f.list.FindActionByShortcut(kCtrl | 'K', 2), b);
    QCOMPARE(f.list.FindActionByShortcut(kCtrl | 'K', 3), nullptr);
    b->Shortcuts().SetGroupIndex(-1); // no group: found for any group
    QCOMPARE(f.list.FindActionByShortcut(kCtrl | 'K', 3), b);
    QCOMPARE(f.list.FindActionByShortcut(kCtrl | 'J'), plain);
    QCOMPARE(f.list.FindAction("acB"), b);
    QCOMPARE(f.list.FindAction("acb"), nullptr);

    // A plain action is dispatched by its own shortcut.
    int fired = 0;
    connect(plain, &QAction::triggered, [&] { ++fired; });
    // Dispatching a plain action emits its triggered signal, and this counter observes it.
    QVERIFY(f.list.IsShortCut(kCtrl | 'J'));
    QCOMPARE(fired, 1);
}

// Shows how a Qt key event maps to shortcut text. Equals and plus both give "Ctrl++", and minus
// gives "Ctrl+_". The keypad modifier turns plus into "Num +" but leaves Enter as "Enter". A
// modifier on its own, or Meta, yields a code whose text is empty.
void TestDispatcher::keyEventCodes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << int(Qt::Key_D) << int(Qt::ControlModifier) << "Ctrl+D";
    QTest::newRow("shift letter") << int(Qt::Key_N) << int(Qt::ShiftModifier | Qt::ControlModifier)
                                  << "Shift+Ctrl+N";
    QTest::newRow("equals") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << "Ctrl++";
    QTest::newRow("plus on its own key")
        << int(Qt::Key_Plus) << int(Qt::ControlModifier) << "Ctrl++";
    QTest::newRow("minus") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << "Ctrl+_";
    QTest::newRow("underscore") << int(Qt::Key_Underscore)
                                << int(Qt::ShiftModifier | Qt::ControlModifier) << "Shift+Ctrl+_";
    QTest::newRow("slash") << int(Qt::Key_Slash) << int(Qt::AltModifier) << "Alt+/";
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::AltModifier) << "Alt+Enter";
    QTest::newRow("keypad enter") << int(Qt::Key_Enter)
                                  << int(Qt::ShiftModifier | Qt::KeypadModifier) << "Shift+Enter";
    QTest::newRow("keypad plus") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << "Num +";
    QTest::newRow("page up") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << "Ctrl+PgUp";
    QTest::newRow("modifier alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << "";
    QTest::newRow("meta is no shortcut") << int(Qt::Key_A) << int(Qt::MetaModifier) << "";
}

void TestDispatcher::keyEventCodes() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    // The event is built directly, with no widget, because ShortcutOfKeyEvent is static.
    const QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(ShortCutToText(TShortcutDispatcher::ShortcutOfKeyEvent(e)), text);
}

// A line edit with the focus would select all on Ctrl+A and take typed keys;
// the list sees the keys first, and a Qt shortcut on the same key stays quiet.
void TestDispatcher::beforeTheFocusedControl() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    int qtShortcutFired = 0;
    auto* qtShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), &window);
    connect(qtShortcut, &QShortcut::activated, [&] { ++qtShortcutFired; });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());

    Fixture f;
    f.Add("acEDSelectAll", "Ctrl+A");
    f.Add("acVWRefresh", "Ctrl+R;F5");
    TCSTAction* typed = f.Add("acTyped", "X");
    TShortcutDispatcher dispatcher(&f.list, window.windowHandle());

    edit->setText("abc");
    edit->setCursorPosition(3);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A in a line edit would select "abc", so an empty selection shows the edit never
    // received the key.
    QCOMPARE(edit->selectedText(), QString()); // the line edit never saw it
    QTest::keyClick(edit, Qt::Key_R, Qt::ControlModifier);
    // The list took Ctrl+R, so the window's QShortcut on the same key did not fire.
    QCOMPARE(qtShortcutFired, 0);
    QTest::keyClick(edit, Qt::Key_X);
    // A plain letter held by an action is consumed as well and never typed.
    QCOMPARE(edit->text(), QStringLiteral("abc"));
    QCOMPARE(f.log, (QStringList{"acEDSelectAll -1", "acVWRefresh -1", "acTyped -1"}));

    // Keys no action takes, or that a disabled action holds, go on as usual.
    typed->SetEnabled(false);
    QTest::keyClicks(edit, "xy");
    QCOMPARE(edit->text(), QStringLiteral("abcxy"));
    // Turning key processing off hands Ctrl+R back to Qt. The QShortcut now fires, and the log
    // still has three entries.
    f.list.SetDontProcessKeys(true);
    QTest::keyClick(edit, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(qtShortcutFired, 1);
    QCOMPARE(f.log.size(), 3);
}

// The dispatcher is bound to the main window while the keys go to a line edit in the other window.
void TestDispatcher::onlyForItsWindow() {
    QWidget main, other;
    auto* edit = new QLineEdit(&other);
    main.show();
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());

    Fixture f;
    f.Add("acTyped", "Q");
    TShortcutDispatcher dispatcher(&f.list, main.windowHandle());
    QTest::keyClick(edit, Qt::Key_Q);
    // The key reached the edit, and no action ran.
    QCOMPARE(edit->text(), QStringLiteral("q"));
    QVERIFY(f.log.isEmpty());
    // With no window set the dispatcher takes keys from any window. Q is consumed, so the text
    // stays a single "q".
    dispatcher.SetWindow(nullptr); // any window
    QTest::keyClick(edit, Qt::Key_Q);
    QCOMPARE(edit->text(), QStringLiteral("q"));
    QCOMPARE(f.log, QStringList{"acTyped -1"});
}

QTEST_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
