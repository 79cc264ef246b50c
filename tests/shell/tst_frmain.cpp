// The main window as the program builds it: real settings files in a
// temporary folder, the shipped language and customization files, fakes for
// the platform. Restarts are new windows over the same settings file.
#include "clips/clip.h"
#include "clips/ui/frclp.h"
#include "customization/actiontable.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenus.h"
#include "customization/ui/csttoolbarwindow.h"
#include "customization/ui/frcstsetup.h"
#include "docking/ui/hpanel.h"
#include "localization/localizator.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakehotkeys.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/fake/fakewindowtracker.h"
#include "platform/registry.h"
#include "settings/config.h"
#include "settings/localtimer.h"
#include "settings/ui/dialogservices.h"
#include "settings/ui/inputdialog.h"
#include "shell/paste.h"
#include "shell/sysshortcuts.h"
#include "shell/ui/barpanel.h"
#include "shell/ui/frmain.h"
#include "shell/ui/statusline.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace tessaro;

namespace {

// TESSARO_BIN_DIR comes from the build; the path serves as the executable's location and as the
// key for finding the shipped defaults file.
const QString kExe = QStringLiteral(TESSARO_BIN_DIR "/tessaro");

// A frame of a kind the window does not build itself, standing in for the
// preview: it counts the commands it receives.
class StandIn : public THForm {
public:
    using THForm::THForm;
    // Counts CopySelected calls so a test can tell whether a command reached this frame or the
    // history frame.
    int copies = 0;
    void CopySelected() override { ++copies; }
    // Always true, so copy stays enabled whenever this frame is the active one.
    bool CanCopy() override { return true; }
};

// The settings, data and language files that survive a restart.
struct Home {
    // Removed with the Home object; one Home outlives several Sessions, so a restart reads what
    // the previous run wrote.
    QTemporaryDir dir;
    // Data and settings go into subfolders of the temporary folder, while home and temp point at
    // the folder itself, so nothing lands in the real user's folders.
    TConfigEnvironment env() const {
        TConfigEnvironment e;
        e.ExecutablePath = kExe;
        e.UserName = QStringLiteral("tester");
        e.Home = dir.path();
        e.DataHome = dir.path() + QLatin1String("/data");
        e.ConfigHome = dir.path() + QLatin1String("/config");
        e.TempFolder = dir.path();
        return e;
    }
    // Lies inside ConfigHome, so the settings store and the configuration share one tree.
    QString registryFile() const { return dir.path() + QLatin1String("/config/user.reg"); }
};

// One run of the program's window.
struct Session {
    // Members are destroyed in reverse order, and the destructor deletes the window first, so the
    // window never outlives the fakes and settings it was handed.
    platform::Registry registry;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TLocalizator> lang;
    TLocalTimer timer;
    platform::FakeClipboard clipboard;
    platform::FakeKeyInjector keys;
    platform::FakeWindowTracker windows;
    platform::FakeHotKeys hotKeys;
    QPointer<TfrMain> main;

    // Order matters: the store is opened before TConfig reads it, and the localizator and dialog
    // settings are installed as globals before the window is built; the window then loads its
    // layout, applies every configuration group, activates a frame and shows.
    explicit Session(const Home& home, bool withStandIn = true) {
        registry.openUserStore(home.registryFile(), TConfig::DefaultsFileFor(kExe));
        config = std::make_unique<TConfig>(registry, home.env());
        // A tip's length changes the panel's height; layouts are compared without.
        config->Params.ShowTips = false;
        lang = std::make_unique<TLocalizator>(*config);
        SetLocalizator(lang.get());
        SetDialogConfig(config.get());
        TfrMainDeps deps;
        deps.Registry = &registry;
        deps.Config = config.get();
        deps.Lang = lang.get();
        deps.Timer = &timer;
        deps.Clipboard = &clipboard;
        deps.Keys = &keys;
        deps.Windows = &windows;
        deps.HotKeys = &hotKeys;
        // Always reports Caps Lock as on, which is why the status line shows "CAPS" in busyCount.
        deps.CapsLockOn = [] { return std::optional<bool>(true); };
        if (withStandIn)
            deps.CreateOtherFrame = [](TFrameKind kind, QWidget* owner) -> THForm* {
                if (kind != TFrameKind::Viewer)
                    return nullptr;
                auto* f = new StandIn(owner);
                f->setObjectName(QStringLiteral("frViewer"));
                f->SetFrameCaption(QStringLiteral("Preview"));
                return f;
            };
        main = new TfrMain(deps);
        main->LoadWindowLayout();
        main->ApplyConfiguration(ccAll);
        main->ActivateFirstFrame();
        main->ShowMainWindow();
        main->UpdateShowHideCaption();
    }
    // The way out the program takes: close step, then the settings file.
    void quit() {
        // main is a QPointer, so once deleted it reads null; the destructor's second call then
        // returns here.
        if (!main)
            return;
        // The forced-close flag is set before close(), then the window is deleted outright;
        // flushing afterwards writes whatever the window saved on its way out to the file the next
        // Session opens.
        main->SetForcedClose(true);
        main->close();
        delete main.data();
        registry.flush();
    }
    // The globals are cleared after the window is gone because they point at this Session's
    // members, which are about to be destroyed.
    ~Session() {
        quit();
        SetDialogConfig(nullptr);
        SetLocalizator(nullptr);
    }
    TCSTAction* action(const char* name) const { return main->Action(QString::fromLatin1(name)); }
    THDockTree* tree() const { return main->DockPanel()->DockTree(); }
    // Assumes the Viewer frame is the StandIn made by CreateOtherFrame; with no viewer open the
    // cast yields null.
    StandIn* standIn() const { return static_cast<StandIn*>(main->Frame(TFrameKind::Viewer)); }
    void update() const { main->UpdateActions(); }
};

// Menu items of the menu bar's menus (filled as they open).
QList<QAction*> menuBarItems(TCSTToolbarWindow* bar) {
    QList<QAction*> out;
    for (TCSTButton* top : bar->MenuButtons())
        if (QMenu* m = bar->ButtonMenu(top)) {
            Q_EMIT m->aboutToShow();
            out += m->actions();
        }
    return out;
}

// Counts only direct children that are TCSTButtons and not hidden; each bool adds 0 or 1.
int shownControls(TCSTToolbarWindow* bar) {
    int n = 0;
    for (QWidget* w : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        n += qobject_cast<TCSTButton*>(w) && !w->isHidden();
    return n;
}

} // namespace

class TestFrMain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStart();
    void everyActionHasHandler();
    void layoutAfterRestart_data();
    void layoutAfterRestart();
    void maximizeFrame();
    void contextMenuAddressesItsFrame();
    void frameCommands();
    void sysShortcutsAcrossRestart();
    void freedDuringPaste_data();
    void freedDuringPaste();
    void macroCaption_data();
    void macroCaption();
    void ctrlDConflict_data();
    void ctrlDConflict();
    void insertDateAsksFromAList();
    void progress_data();
    void progress();
    void busyCount();
    void applyConfiguration_data();
    void applyConfiguration();
    void minimizeRestoreCaptions();
    void languageSwitch();
    void customizeOpensTheDialog();
    void screenshot();
};

void TestFrMain::firstStart() {
    Home home;
    Session s(home);
    // Nothing stored yet: the clipboard history is there, in a menu bar and a
    // toolbar made from the shipped customization.
    QVERIFY(s.main->ClpFrame());
    QCOMPARE(s.main->ActiveFrame(), s.main->ClpFrame());
    // A lower bound, so the test does not depend on the exact number of menus in the shipped
    // customization.
    QVERIFY(s.main->MenuBarWindow()->MenuButtons().size() >= 4);
    QVERIFY(shownControls(s.main->MainToolBar()) > 0);
    QVERIFY(s.main->isVisible());
    QVERIFY(s.main->ShownOnce());
}

void TestFrMain::everyActionHasHandler() {
    Home home;
    Session s(home);
    // Each entry in ActionTable must exist on the window, and every entry except separators must
    // have an execute handler.
    for (const TActionDef& def : ActionTable()) {
        TCSTAction* a = s.action(def.Name);
        QVERIFY2(a, def.Name);
        if (a->Kind() == akSeparator)
            continue;
        QVERIFY2(a->OnExecute, def.Name);
    }
}

void TestFrMain::layoutAfterRestart_data() {
    QTest::addColumn<QString>("scenario");
    QTest::newRow("all frames closed") << "closed";
    QTest::newRow("side by side") << "split";
    QTest::newRow("stacked") << "stacked";
    QTest::newRow("maximized") << "maximized";
}

// The first Session lives in its own block, so it quits and flushes before the second opens the
// same settings file; both use 800x600 so their zone rectangles can be compared, and the short
// waits let the layout settle.
void TestFrMain::layoutAfterRestart() {
    QFETCH(QString, scenario);
    Home home;
    QRect clpZone, viewerZone;
    {
        Session s(home);
        s.main->resize(800, 600);
        QTest::qWait(20);
        if (scenario == QLatin1String("closed")) {
            s.main->CloseFrame(s.main->ClpFrame());
            QVERIFY(!s.main->ClpFrame());
        } else {
            THForm* viewer = s.main->OpenFrame(TFrameKind::Viewer);
            QVERIFY(viewer);
            if (scenario == QLatin1String("stacked")) {
                // Takes the viewer out of the tree and docks it below the history frame, so it is
                // stacked rather than in the default placement the "split" row keeps.
                s.tree()->RemoveControl(viewer);
                QVERIFY(s.tree()->InsertControl(viewer, s.main->ClpFrame(), TDockAlign::Bottom));
                viewer->show();
            }
            QTest::qWait(20);
            // Zones are recorded before maximizing, so the restarted layout is compared with the
            // normal arrangement.
            clpZone = s.tree()->ZoneRect(s.main->ClpFrame());
            viewerZone = s.tree()->ZoneRect(viewer);
            // The history frame is made active first so that acVWMax maximizes it rather than the
            // viewer.
            if (scenario == QLatin1String("maximized")) {
                s.main->SetActiveFrame(s.main->ClpFrame());
                s.update();
                QVERIFY(s.action("acVWMax")->isEnabled());
                s.action("acVWMax")->Execute();
                QCOMPARE(s.tree()->MaximizedControl(), s.main->ClpFrame());
            }
        }
    }
    Session s(home);
    s.main->resize(800, 600);
    QTest::qWait(20);
    if (scenario == QLatin1String("closed")) {
        QVERIFY(s.tree()->DockedControls().isEmpty());
        QVERIFY(!s.main->ClpFrame());
        // The menus and the toolbar still come from the customization store.
        QVERIFY(s.main->MenuBarWindow()->MenuButtons().size() >= 4);
        QVERIFY(shownControls(s.main->MainToolBar()) > 0);
        return;
    }
    QVERIFY(s.main->ClpFrame());
    QVERIFY(s.standIn());
    QCOMPARE(s.tree()->DockedControls().size(), 2);
    // After a restart the maximized frame comes back with the "restore" caption (string 105);
    // maximizing is undone before measuring, because the recorded zones are unmaximized ones.
    if (scenario == QLatin1String("maximized")) {
        QCOMPARE(s.tree()->MaximizedControl(), s.main->ClpFrame());
        QCOMPARE(s.action("acVWMax")->Caption(), s.main->LangString(105));
        s.tree()->Maximize(nullptr);
        QTest::qWait(20);
    }
    const QRect clpAgain = s.tree()->ZoneRect(s.main->ClpFrame());
    const QRect viewerAgain = s.tree()->ZoneRect(s.standIn());
    // The same arrangement: who is left of / above whom, and the same share.
    QCOMPARE(clpAgain.left() < viewerAgain.left(), clpZone.left() < viewerZone.left());
    QCOMPARE(clpAgain.top() < viewerAgain.top(), clpZone.top() < viewerZone.top());
    QVERIFY2(qAbs(clpAgain.width() - clpZone.width()) <= 4,
             qPrintable(QStringLiteral("%1 vs %2").arg(clpAgain.width()).arg(clpZone.width())));
    QVERIFY(qAbs(clpAgain.height() - clpZone.height()) <= 4);
}

void TestFrMain::maximizeFrame() {
    Home home;
    Session s(home);
    s.update();
    // With only the history frame open, maximize stays disabled.
    QVERIFY2(!s.action("acVWMax")->isEnabled(), "one frame: nothing to maximize over");
    s.main->OpenFrame(TFrameKind::Viewer);
    s.main->SetActiveFrame(s.standIn());
    s.update();
    QVERIFY(s.action("acVWMax")->isEnabled());
    s.action("acVWMax")->Execute();
    QCOMPARE(s.tree()->MaximizedControl(), s.standIn());
    // Caption 105 while maximized, 104 otherwise; executing the action again toggles it back.
    QCOMPARE(s.action("acVWMax")->Caption(), s.main->LangString(105));
    s.action("acVWMax")->Execute();
    QVERIFY(!s.tree()->MaximizedControl());
    QCOMPARE(s.action("acVWMax")->Caption(), s.main->LangString(104));
    // Closing one of two frames from its header leaves a single frame again.
    s.main->CloseFrame(s.standIn());
    s.update();
    QVERIFY(!s.action("acVWMax")->isEnabled());
    QVERIFY(!s.main->Frame(TFrameKind::Viewer));
}

void TestFrMain::contextMenuAddressesItsFrame() {
    Home home;
    Session s(home);
    // A clip in the history, selected, so that the collections list can copy.
    TfrClp* clp = s.main->ClpFrame();
    // Loading happens asynchronously, so the test waits for the history group and for the busy
    // count to drop to zero.
    QTRY_VERIFY(clp->HistoryGroup() && s.main->BusyCount() == 0);
    // Foreign content on the fake clipboard becomes the single history clip, which is then
    // selected and focused so the history frame can copy.
    s.clipboard.setForeignContent({{QStringLiteral("text/plain;charset=utf-8"), "first"}});
    QTRY_COMPARE(clp->HistoryGroup()->Count(), 1);
    clp->SetSelectedIndex(0);
    s.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.main));
    clp->FocusList();
    QTRY_VERIFY(clp->CanCopy());
    s.main->OpenFrame(TFrameKind::Viewer);
    s.main->SetActiveFrame(s.standIn());
    QCOMPARE(s.main->ActiveFrame(), s.standIn());

    TCSTAction* copy = s.action("acEDCopy");
    THForm* addressed = nullptr;
    // Wraps the handler to record which frame the action is aimed at, and still runs the original,
    // so the real copy goes ahead.
    const auto original = copy->OnExecute;
    copy->OnExecute = [&](TCSTAction* a) {
        addressed = s.main->ActionTarget(a);
        original(a);
    };
    s.main->PopupContextMenu(QStringLiteral("Text clips context menu"), QPoint(10, 10),
                             s.main->ClpFrame());
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QAction* item = nullptr;
    // Items are matched on the text before the tab, which drops the shortcut part; the full texts
    // are gathered only for the failure message.
    for (QAction* a : menu->actions())
        if (a->text().section(QLatin1Char('\t'), 0, 0) == QLatin1String("Copy"))
            item = a;
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    QVERIFY2(item, qPrintable(texts.join('|')));
    item->trigger();
    menu->close();
    // Runs any pending deferred deletions before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(addressed, static_cast<THForm*>(s.main->ClpFrame()));
    QCOMPARE(s.standIn()->copies, 0);

    // The same command from the keyboard addresses the active frame.
    addressed = nullptr;
    copy->Execute();
    QCOMPARE(addressed, static_cast<THForm*>(s.standIn()));
    QCOMPARE(s.standIn()->copies, 1);
}

void TestFrMain::frameCommands() {
    Home home;
    Session s(home);
    TCSTAction* toggle = s.action("acVWClp");
    s.update();
    QVERIFY(toggle->Checked());
    QVERIFY(s.action("acCLList")->isEnabled());
    // "Active collection" lists the collections of the tree when it opens.
    auto* actColl = qobject_cast<QMenu*>(s.action("acCLList")->Menu());
    QVERIFY(actColl);
    Q_EMIT actColl->aboutToShow();
    QVERIFY(!actColl->actions().isEmpty());

    // Toggling closes the history frame, leaves no active frame, and disables the actions that
    // need it; removal from the dock tree is waited for because it may lag behind.
    toggle->Execute();
    s.update();
    QVERIFY(!s.main->ClpFrame());
    QVERIFY(!s.main->ActiveFrame());
    QVERIFY(!toggle->Checked());
    QVERIFY(!s.action("acCLList")->isEnabled());
    QVERIFY(!s.action("acEDCopy")->isEnabled());
    QTRY_VERIFY(s.tree()->DockedControls().isEmpty());

    // The bar's "Clipboard" button brings the frame back with the history shown.
    s.main->BarPanel()->ButtonAt(TBarPanel::bbClipboard)->click();
    QVERIFY(s.main->ClpFrame());
    QCOMPARE(s.main->ActiveFrame(), s.main->ClpFrame());
    QCOMPARE(s.main->ClpFrame()->ShownGroup(), s.main->ClpFrame()->HistoryGroup());
    s.update();
    QVERIFY(toggle->Checked());
}

void TestFrMain::sysShortcutsAcrossRestart() {
    Home home;
    // The value is stored as set and must come back unchanged after the restart.
    const quint16 ctrlAltK = 0x4000 | 0x8000 | 'K';
    {
        Session s(home);
        QVERIFY(s.main->SysShortcuts().Find("ActivateClp")->SetShortCut(ctrlAltK));
        s.main->activateWindow();
        // The same key hides the program when its frame is in front, and brings
        // it back pressed again.
        s.main->SetActiveFrame(s.main->ClpFrame());
        // Pressed while the program's own frame is in front, the key minimizes; pressed again, it
        // restores and reactivates the history frame.
        s.hotKeys.press(ctrlAltK);
        QVERIFY(s.main->Minimized());
        s.hotKeys.press(ctrlAltK);
        QVERIFY(!s.main->Minimized());
        QCOMPARE(s.main->ActiveFrame(), s.main->ClpFrame());
    }
    Session s(home);
    QCOMPARE(s.main->SysShortcuts().Find("ActivateClp")->ShortCut(), ctrlAltK);
    // After the restart the stored key is registered again with the hot-key service.
    QVERIFY(s.hotKeys.registered().values().contains(ctrlAltK));
}

void TestFrMain::freedDuringPaste_data() {
    QTest::addColumn<bool>("wholeWindow");
    QTest::newRow("the collections frame") << false;
    QTest::newRow("the main window") << true;
}

void TestFrMain::freedDuringPaste() {
    // A paste from a hot key waits for the user to let go of its modifiers. The
    // frame with the history, or the whole window, goes meanwhile: the paste
    // touches nothing that was freed (run under ASan), and the keys still go
    // out as long as the program is there.
    QFETCH(bool, wholeWindow);
    Home home;
    Session s(home);
    TfrClp* clp = s.main->ClpFrame();
    QVERIFY(clp);
    TClipGroup* history = clp->HistoryGroup();
    QVERIFY(history);
    // Two texts are added so the history has a last clip to paste.
    history->EnsureLoaded(true);
    for (const char* text : {"older", "newer"})
        history->AddText(0, text);
    // An arbitrary window id, made the foreground window, so the paste picks it as its target.
    constexpr platform::WindowId kEditor = 77;
    s.windows.setStack({{kEditor, true, 2}});
    s.windows.setForeground(kEditor);
    const quint16 ctrlAltV = 0x4000 | 0x8000 | 'V';
    QVERIFY(s.main->SysShortcuts().Find("PasteLast")->SetShortCut(ctrlAltV));
    // With modifiers reported as held, the paste stays pending and sends no keys yet.
    s.keys.setUserModifiersHeld(true);
    s.hotKeys.press(ctrlAltV);
    QCOMPARE(s.main->PasteService().TargetWindow(), kEditor);
    QVERIFY(s.main->PasteService().PastePending());
    QVERIFY(s.keys.events().isEmpty());

    if (wholeWindow)
        s.quit();
    else
        s.main->ToggleFrame(TFrameKind::Clipboard);
    // For the whole-window row the condition is true at once; otherwise this waits for the frame
    // to go.
    QTRY_VERIFY(wholeWindow || !s.main->ClpFrame());
    QTest::qWait(20); // the paste's timer turns meanwhile
    s.keys.setUserModifiersHeld(false);
    using Key = platform::FakeKeyInjector;
    // Expected output: the first key down, the second key down and up, then the first key up.
    const QList<Key::Event> shiftInsert{Key::vkDown(16), Key::vkDown(45), Key::vkUp(45),
                                        Key::vkUp(16)};
    // Once the window is gone, releasing the modifiers must send nothing, even after 50 ms.
    if (wholeWindow) {
        QTest::qWait(50);
        QVERIFY(s.keys.events().isEmpty());
        return;
    }
    QTRY_COMPARE(s.keys.events(), shiftInsert);
    // Without the frame the paste keys do nothing.
    s.keys.clear();
    s.hotKeys.press(ctrlAltV);
    QTest::qWait(20);
    QVERIFY(s.keys.events().isEmpty());
}

void TestFrMain::macroCaption_data() {
    QTest::addColumn<QString>("text");
    // Example rows: "Caption%12" becomes language string 12 and "13" becomes string 13, while
    // "%abc" and "%62x" stay as they are.
    QTest::addColumn<int>("string"); // -1: the text stays
    QTest::newRow("%62") << "%62" << 62;
    QTest::newRow("text before the percent") << "Caption%12" << 12;
    QTest::newRow("no number") << "%abc" << -1;
    QTest::newRow("no percent, a number") << "13" << 13;
    QTest::newRow("plain caption") << "Copy" << -1;
    QTest::newRow("number then text") << "%62x" << -1;
}

void TestFrMain::macroCaption() {
    QFETCH(QString, text);
    QFETCH(int, string);
    Home home;
    Session s(home);
    const QString expected = string < 0 ? text : s.main->LangString(string);
    // Every row checks the free function; only rows starting with '%' also check the action list's
    // substitution. The last line pins string 62 in the default language.
    QCOMPARE(SubstituteLanguageMacro(text, [](int n) { return GetString(n); }), expected);
    if (text.startsWith(QLatin1Char('%')))
        QCOMPARE(s.main->Actions().SubstituteMacros(text), expected);
    QCOMPARE(s.main->Actions().SubstituteMacros(QStringLiteral("%62")), QStringLiteral("&Apply"));
}

void TestFrMain::ctrlDConflict_data() {
    QTest::addColumn<bool>("dateEnabled");
    QTest::addColumn<QString>("fired");
    // Deselect has no default key: Ctrl+D is Insert date's alone.
    QTest::newRow("date enabled") << true << "acINSDate";
    QTest::newRow("date disabled") << false << "";
}

void TestFrMain::ctrlDConflict() {
    QFETCH(bool, dateEnabled);
    QFETCH(QString, fired);
    Home home;
    Session s(home);
    QCOMPARE(s.action("acINSDate")->Shortcuts().AsText(), QStringLiteral("Ctrl+D"));
    QCOMPARE(s.action("acEDDeselect")->Shortcuts().AsText(), QString());
    QStringList ran;
    // Both handlers are replaced by recorders; the name is captured by value, since it points at a
    // string literal that outlives the loop.
    for (const char* name : {"acINSDate", "acEDDeselect"})
        s.action(name)->OnExecute = [&ran, name](TCSTAction*) { ran << QString::fromLatin1(name); };
    if (!dateEnabled)
        s.action("acINSDate")->OnUpdate = [](TCSTAction* a) { a->SetEnabled(false); };
    s.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.main));
    // The key goes to the focused widget, or to the window when nothing has focus.
    QWidget* target = s.main->focusWidget() ? s.main->focusWidget() : s.main.data();
    QTest::keyClick(target, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(ran, fired.isEmpty() ? QStringList() : QStringList{fired});
}

// Insert date asks in the program's input dialog, listing the date's forms
// under the command's caption; the chosen one goes to the clipboard.
void TestFrMain::insertDateAsksFromAList() {
    Home home;
    Session s(home);
    QString caption, chosen;
    int rows = 0, selected = -1;
    // Execute opens a modal dialog and blocks, so a 10 ms timer owned by the window finds the
    // active input dialog, records what it shows, picks row 2 and clicks OK; it stops itself on
    // the first hit.
    auto* poll = new QTimer(s.main.data());
    poll->setInterval(10);
    connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto* form = qobject_cast<TfrExInputQuery*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        poll->stop();
        caption = form->windowTitle();
        // -1 when the list is hidden, which would mean a free-text query instead of a list.
        rows = form->lbInput->isVisible() ? form->lbInput->count() : -1;
        selected = form->lbInput->currentRow();
        form->lbInput->setCurrentRow(2);
        chosen = form->lbInput->item(2)->text();
        QTest::mouseClick(form->btOk, Qt::LeftButton);
    });
    poll->start();
    s.action("acINSDate")->Execute();
    QCOMPARE(caption, QStringLiteral("Insert date ..."));
    QCOMPARE(rows, 8);
    QCOMPARE(selected, 0);
    QVERIFY(!chosen.isEmpty());
    QByteArray text;
    // Keeps the last text/plain entry the fake clipboard holds.
    for (const auto& [format, bytes] : s.clipboard.content())
        if (format.startsWith(QLatin1String("text/plain")))
            text = bytes;
    QCOMPARE(QString::fromUtf8(text), chosen);
}

void TestFrMain::progress_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // "<30>": language string 30
    QTest::addColumn<int>("bar");
    // 0 and 100 clear both the text and the bar (-1); values in between show both; an empty text
    // shows language string 30.
    QTest::newRow("0 clears") << 0 << "Loading"
                              << "" << -1;
    QTest::newRow("100 clears") << 100 << "Loading"
                                << "" << -1;
    QTest::newRow("between") << 40 << "Loading"
                             << "Loading" << 40;
    QTest::newRow("empty text") << 55 << ""
                                << "<30>" << 55;
}

void TestFrMain::progress() {
    QFETCH(int, percent);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(int, bar);
    Home home;
    Session s(home);
    // A progress display is set up first, so the clearing rows show that 0 and 100 remove an
    // existing one.
    s.main->ShowProgress(30, QStringLiteral("before"));
    s.main->ShowProgress(percent, text);
    if (shown == QLatin1String("<30>"))
        shown = s.main->LangString(30);
    QCOMPARE(s.main->StatusLine()->ProgressText(), shown);
    QCOMPARE(s.main->StatusLine()->ProgressValue(), bar);
}

void TestFrMain::busyCount() {
    Home home;
    Session s(home);
    TStatusLine* line = s.main->StatusLine();
    auto* picture = qobject_cast<QLabel*>(line->PanelWidget(TStatusLine::spBusy));
    QVERIFY(picture);
    // Starts and ends nest as a counter: two starts and one end still leave the program busy; the
    // busy picture is checked as cleared only if nothing else was loading.
    const int base = s.main->BusyCount(); // the history may still be loading
    s.main->LoadStarted();
    s.main->LoadStarted();
    s.main->LoadEnded();
    QVERIFY(line->Busy());
    QVERIFY(!picture->pixmap().isNull());
    s.main->LoadEnded();
    QCOMPARE(s.main->BusyCount(), base);
    if (base == 0) {
        QVERIFY(!line->Busy());
        QVERIFY(picture->pixmap().isNull());
    }
    // The other panels take their texts.
    s.main->ShowClipPosition(QStringLiteral("3 / 7"));
    s.main->ShowStatusText(QStringLiteral("Started at 0 sec."));
    s.main->ShowPreviewInfo(QStringLiteral("1:1"));
    QCOMPARE(line->PanelText(TStatusLine::spClipPosition), QStringLiteral("3 / 7"));
    QCOMPARE(line->PanelText(TStatusLine::spMessage), QStringLiteral("Started at 0 sec."));
    QCOMPARE(line->PanelText(TStatusLine::spPreview), QStringLiteral("1:1"));
    // "CAPS" comes from the CapsLockOn fake, which always reports true.
    QCOMPARE(line->PanelText(TStatusLine::spCapsLock), QStringLiteral("CAPS"));
    QVERIFY(!line->PanelText(TStatusLine::spDate).isEmpty());
}

void TestFrMain::applyConfiguration_data() {
    // A bit mask of configuration groups, per the row names: 1 general, 32 capture, 63 all; the
    // header style is applied only with the general group, while the bar's visibility follows in
    // every row.
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("showBar");
    QTest::addColumn<int>("headerStyle");
    QTest::addColumn<int>("expectedStyle");
    QTest::newRow("general: header style follows") << 1 << true << 0 << 0;
    QTest::newRow("all groups") << 63 << false << 2 << 2;
    QTest::newRow("capture only: style stays, bar follows") << 32 << true << 0 << 1;
    QTest::newRow("nothing: bar still follows") << 0 << false << 2 << 1;
}

void TestFrMain::applyConfiguration() {
    QFETCH(int, changes);
    QFETCH(bool, showBar);
    QFETCH(int, headerStyle);
    QFETCH(int, expectedStyle);
    Home home;
    Session s(home);
    // The 1 expected in rows where the style stays is this hsGradient value, set before applying.
    s.main->DockPanel()->SetHeaderStyle(hsGradient);
    s.config->Params.ShowBar = showBar;
    s.config->Params.HeaderStyle = headerStyle;
    s.main->ApplyConfiguration(quint8(changes));
    QCOMPARE(s.main->BarPanel()->isVisible(), showBar);
    QCOMPARE(int(s.main->DockPanel()->HeaderStyle()), expectedStyle);
    s.update();
    QCOMPARE(s.action("acVWBar")->Checked(), showBar);
}

void TestFrMain::minimizeRestoreCaptions() {
    Home home;
    Session s(home);
    TCSTAction* a = s.action("acGNShowHide");
    // String 13 while shown and string 12 while minimized; the same action toggles between them.
    QCOMPARE(a->Caption(), s.main->LangString(13));
    s.main->ApplicationMinimized();
    QVERIFY(s.main->Minimized());
    QCOMPARE(a->Caption(), s.main->LangString(12));
    s.main->ApplicationRestored();
    QVERIFY(!s.main->Minimized());
    QCOMPARE(a->Caption(), s.main->LangString(13));
    // The minimized state is what the next start begins with.
    s.main->ApplicationMinimized();
    // Saving while minimized stores StartHidden, so the next start begins hidden.
    s.main->SaveState();
    QVERIFY(s.config->Params.StartHidden);
}

void TestFrMain::languageSwitch() {
    Home home;
    Session s(home);
    const int german = s.lang->FindLanguage(QStringLiteral("Deutsch"));
    QVERIFY(german >= 0);
    // Two frames, one maximized: the menu offers to restore the frames.
    s.main->OpenFrame(TFrameKind::Viewer);
    s.main->SetActiveFrame(s.main->ClpFrame());
    s.action("acVWMax")->Execute();
    // Each call emits aboutToShow again, so the texts reflect the current language; the tray menu
    // is rebuilt each time and freed by the unique_ptr.
    auto items = [&] {
        QStringList texts;
        for (QAction* a : menuBarItems(s.main->MenuBarWindow()))
            texts << a->text().section(QLatin1Char('\t'), 0, 0);
        return texts;
    };
    auto trayItems = [&] {
        QStringList texts;
        std::unique_ptr<QMenu> tray(BuildContextMenu(s.main->Actions(), "cpmTray", s.main));
        for (QAction* a : tray->actions())
            texts << a->text().section(QLatin1Char('\t'), 0, 0);
        return texts;
    };
    QVERIFY2(items().contains(QStringLiteral("Restore &frames")), qPrintable(items().join('|')));
    QVERIFY(trayItems().contains(QStringLiteral("Minimize")));

    // Choosing the language item switches the localizator, stores the name in the configuration,
    // and retranslates the menu bar, the tray menu and the action captions.
    s.action("acVWLang")->ExecuteItem(german, s.main);
    QCOMPARE(s.lang->CurrentLanguage(), german);
    QCOMPARE(s.config->Language, QStringLiteral("Deutsch"));
    QVERIFY2(items().contains(QStringLiteral("Bereiche &wiederherstellen")),
             qPrintable(items().join('|')));
    QVERIFY(!items().contains(QStringLiteral("Restore &frames")));
    QVERIFY2(trayItems().contains(QStringLiteral("Minimieren")), qPrintable(trayItems().join('|')));
    QCOMPARE(s.action("acGNShowHide")->Caption(), QStringLiteral("Minimieren"));
}

// "Customize" opens the dialog and customization mode; a window closed with
// the dialog still open ends the mode on its way out.
void TestFrMain::customizeOpensTheDialog() {
    Home home;
    Session s(home);
    s.action("acGNCustomize")->Execute();
    TfrCSTSetup* dialog = s.main->CustomizationDialog();
    QVERIFY(dialog);
    QVERIFY(s.action("acGNCustomize")->ActionList()->IsCustomizing());
    // A second Execute reuses the open dialog instead of creating another.
    s.action("acGNCustomize")->Execute();
    QCOMPARE(s.main->CustomizationDialog(), dialog);
}

void TestFrMain::screenshot() {
    Home home;
    Session s(home);
    // Turns the bar and tips on, overriding the Session's ShowTips = false, so the picture shows
    // what a user sees.
    s.config->Params.ShowBar = true;
    s.config->Params.ShowTips = true;
    s.main->ApplyConfiguration(ccAll);
    s.main->OpenFrame(TFrameKind::Viewer);
    s.main->resize(900, 600);
    s.main->ShowClipPosition(QStringLiteral("1 / 1"));
    s.main->ShowStatusText(QStringLiteral("Started at 0 sec."));
    QCoreApplication::processEvents();
    const QImage shot = s.main->grab().toImage();
    const QString dir = QStringLiteral(TESSARO_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    shot.save(dir + QLatin1String("/frmain.png")); // for a person to look at
    // What the user sees: the Tessaro bar's grey strip down the window's side
    // and the status line's texts.
    int barGrey = 0;
    // Counts pixels of exactly that grey; the bar must cover more than 60 * 200 = 12000 of them.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            barGrey += shot.pixelColor(x, y) == QColor(0x80, 0x80, 0x80);
    QVERIFY2(barGrey > 60 * 200, qPrintable(QString::number(barGrey)));
    QVERIFY(s.main->Frame(TFrameKind::Viewer) && s.main->Frame(TFrameKind::Viewer)->isVisible());
    // Only visible status-bar labels count, so a text that is set but hidden does not pass.
    const QStringList texts = [&] {
        QStringList out;
        for (const QLabel* l : s.main->statusBar()->findChildren<QLabel*>())
            if (l->isVisible())
                out << l->text();
        return out;
    }();
    QVERIFY2(texts.contains(QStringLiteral("1 / 1")), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains(QStringLiteral("Started at 0 sec.")), qPrintable(texts.join(" | ")));
}

// The full application object is needed because these tests build widgets.
QTEST_MAIN(TestFrMain)
#include "tst_frmain.moc"
