// The Preferences dialog in the whole program, on a private X server with a
// window manager: opened by the program's own commands, it changes what the
// real clipboard capture takes, assigns a system-wide shortcut that XTest then
// presses in a foreign window, refuses a combination another X client holds,
// writes the autostart entry, and restyles the clip list at once (and back on
// Cancel). The test functions run in order and share one program.

#include "../platform/tst_keys_probe.h"
#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "clips/clip.h"
#include "clips/collectionstree.h"
#include "clips/ui/frclp.h"
#include "customization/cstaction.h"
#include "platform/keyinjector.h"
#include "platform/x11/x11hotkeys.h"
#include "platform/x11/x11keyinjector.h"
#include "settings/config.h"
#include "settings/ui/colorselect.h"
#include "settings/ui/fontdialog.h"
#include "settings/ui/frparams.h"
#include "settings/ui/hotkeyedit.h"
#include "shell/paste.h"
#include "shell/sysshortcuts.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

using namespace tessaro;
using test::foreignCopy;

namespace {

// Shortcut values are the modifier bits ORed with a character code, so kCtrlAlt | 'V' is the
// quint16 that the shortcuts list stores for Ctrl+Alt+V and that ShortCutText turns into the row's
// text.
constexpr quint16 kCtrlAlt = platform::shortcut::kCtrl | platform::shortcut::kAlt;

// Returns an empty array for a null clip or a clip that is neither text nor RTF, so comparing a
// picture clip with a text fails instead of crashing; the cast below relies on this Kind check.
QByteArray clipText(TClip* clip) {
    if (!clip || (clip->Kind != ctText && clip->Kind != ctRTF))
        return {};
    return static_cast<TTextClip*>(clip)->GetText();
}

// Builds a 40x30 single-colour picture and encodes it as PNG bytes in memory, so foreignCopy can
// offer it as image/png and the capture sees a picture rather than text.
QByteArray pngPicture() {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(20, 140, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

} // namespace

// The slots run in their declared order against one shared program, and each one relies on the
// state the one before it left: text capture is switched back on, PasteLast keeps Ctrl+Alt+V, and
// a text clip stays on top of the history.
class TestGuiPrefs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void commandsOpenTheirPage_data();
    void commandsOpenTheirPage();
    void textFragmentsOffCapturesNoText();
    void pasteLastShortcutPastesIntoProbe();
    void shortcutHeldElsewhereIsRefused();
    void autostartWritesAValidEntry();
    void fontChangeRedrawsTheList();
    void cancelRestoresTheColour();

private:
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    TfrClp* frame() const { return m_program->get()->ClipFrame(); }
    // Null until the clip frame exists, so each caller checks the frame first.
    TClipGroup* history() const { return frame() ? frame()->HistoryGroup() : nullptr; }
    TConfig* config() const { return m_program->get()->Config(); }
    // Runs the main window's command and waits for the dialog it opens.
    TfrParams* open(const char* action);
    // Clicks `button` and waits for the dialog object to be deleted; the QPointer becomes null
    // only on deletion, so a dialog that is merely hidden makes this return false.
    bool closeDialog(TfrParams* dialog, QPushButton* button);

    // The program's run folder lives here, and the autostart entry path below is derived from it.
    QTemporaryDir m_dir;
    std::unique_ptr<test::InProcessProgram> m_program;
    // An X connection that probe.text uses to read what the probe window holds.
    platform::X11KeyInjector m_keys;
};

TfrParams* TestGuiPrefs::open(const char* action) {
    if (!m_program->bringForward())
        return nullptr;
    TCSTAction* a = window()->Action(QLatin1String(action));
    if (!a)
        return nullptr;
    // Refreshes the action's enabled state before it is checked; for acGNProp that state depends
    // on the tree's current item and focus.
    a->Update();
    if (!a->isEnabled() || !a->Execute())
        return nullptr;
    TfrParams* dialog = nullptr;
    // Polls for the modal widget after Execute returns, so the dialog is found only if Execute
    // does not block until the dialog closes.
    const bool shown = QTest::qWaitFor(
        [&] {
            dialog = qobject_cast<TfrParams*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible();
        },
        kGuiWaitMs);
    // Requires the dialog to be exposed as well as visible, so the mouse clicks that follow land
    // on a mapped window; otherwise nullptr.
    return shown && QTest::qWaitForWindowExposed(dialog, kGuiWaitMs) ? dialog : nullptr;
}

bool TestGuiPrefs::closeDialog(TfrParams* dialog, QPushButton* button) {
    QPointer<TfrParams> alive(dialog);
    QTest::mouseClick(button, Qt::LeftButton);
    return QTest::qWaitFor([&] { return alive.isNull(); }, kGuiWaitMs);
}

void TestGuiPrefs::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(m_keys.isConnected());
    m_program = std::make_unique<test::InProcessProgram>(m_dir.filePath(QStringLiteral("run")));
    // Copied before the program starts, so "first text" is already on the clipboard and is what
    // the program takes at startup.
    QVERIFY(foreignCopy("first text"));
    QCOMPARE(m_program->start(), -1);
    QVERIFY(window() && frame() && history());
    QVERIFY(QTest::qWaitForWindowExposed(window(), kGuiWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(history()->Loaded(), kGuiWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(clipText(history()->Clip(0)), QByteArray("first text"), kGuiWaitMs);
    // A second copy proves that live capture works; textFragmentsOffCapturesNoText later expects
    // this text as Clip(1).
    QVERIFY(foreignCopy("second text"));
    QTRY_COMPARE_WITH_TIMEOUT(clipText(history()->Clip(0)), QByteArray("second text"), kGuiWaitMs);
}

void TestGuiPrefs::cleanupTestCase() {
    m_program.reset();
}

// Each row pairs a command with the page index that pcParams must show once the command has run.
void TestGuiPrefs::commandsOpenTheirPage_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("page");
    QTest::newRow("Preferences ...") << "acGNParams" << int(TfrParams::tpGeneral);
    QTest::newRow("Tessaro shortcuts ...") << "acGNShortcuts" << int(TfrParams::tpShortcuts);
    QTest::newRow("Properties of the tree's root") << "acGNProp" << int(TfrParams::tpGeneral);
}

void TestGuiPrefs::commandsOpenTheirPage() {
    QFETCH(QString, action);
    QFETCH(int, page);
    if (action == QLatin1String("acGNProp")) {
        // Properties of the collections tree's root are the program's.
        QVERIFY(m_program->bringForward());
        QTreeView* tree = frame()->TreeView();
        // Row 0, column 0 of the collections model is the tree's root, whose properties the
        // command opens.
        tree->setCurrentIndex(frame()->Tree()->index(0, 0));
        tree->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(tree->hasFocus(), kGuiWaitMs);
    }
    TfrParams* dialog = open(action.toLatin1().constData());
    QVERIFY(dialog);
    QCOMPARE(dialog->pcParams->currentIndex(), page);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Preferences"));
    // The shortcuts page lists every system-wide command by its description.
    QCOMPARE(dialog->lvShortcuts->topLevelItemCount(), window()->SysShortcuts().Count());
    // Row 2 is PasteLast; the shortcut tests below address the same row by this index.
    QCOMPARE(dialog->lvShortcuts->topLevelItem(2)->text(0),
             window()->SysShortcuts().Find(QStringLiteral("PasteLast"))->Description());
    // Cancel, so this test leaves the configuration as it found it.
    QVERIFY(closeDialog(dialog, dialog->btCancel));
}

void TestGuiPrefs::textFragmentsOffCapturesNoText() {
    TfrParams* dialog = open("acGNParams");
    QVERIFY(dialog);
    dialog->pcParams->setCurrentWidget(dialog->tsClipboard);
    QTreeWidget* formats = dialog->tvFormats;
    // The search is recursive because the format item may sit under a group; value(0) yields null
    // when nothing matches, which the next check catches.
    QTreeWidgetItem* text =
        formats->findItems(QStringLiteral("Text fragments"), Qt::MatchExactly | Qt::MatchRecursive)
            .value(0);
    QVERIFY(text);
    QCOMPARE(text->checkState(0), Qt::Checked);
    // With the keyboard, as a user without a mouse does it.
    formats->setFocus();
    formats->setCurrentItem(text);
    // Space toggles the check state of the current item.
    QTest::keyClick(formats, Qt::Key_Space);
    QCOMPARE(text->checkState(0), Qt::Unchecked);
    // An enabled Apply shows that the dialog registered the change.
    QVERIFY(dialog->btApply->isEnabled());
    QVERIFY(closeDialog(dialog, dialog->btOk));
    QVERIFY(!(config()->Params.CaptureFormats & ccfText));

    const int before = history()->Count();
    QVERIFY(foreignCopy("text nobody keeps"));
    // A picture copied after it is still captured; when it is on top, the text
    // before it would have been captured too.
    QVERIFY(foreignCopy(pngPicture(), QStringLiteral("image/png")));
    QTRY_COMPARE_WITH_TIMEOUT(int(history()->Clip(0)->Kind), int(ctBitmap), kGuiWaitMs);
    // Exactly one clip was added, the picture: had "text nobody keeps" been captured, the count
    // would be before + 2 and Clip(1) would hold that text instead of "second text".
    QCOMPARE(history()->Count(), before + 1);
    QCOMPARE(clipText(history()->Clip(1)), QByteArray("second text"));

    // Back on for the tests after this one.
    dialog = open("acGNParams");
    QVERIFY(dialog);
    text = dialog->tvFormats
               ->findItems(QStringLiteral("Text fragments"), Qt::MatchExactly | Qt::MatchRecursive)
               .value(0);
    // Checked directly; only the final state matters here, and the new copy below confirms that
    // text capture works again.
    text->setCheckState(0, Qt::Checked);
    QVERIFY(closeDialog(dialog, dialog->btOk));
    QVERIFY(foreignCopy("third text"));
    QTRY_COMPARE_WITH_TIMEOUT(clipText(history()->Clip(0)), QByteArray("third text"), kGuiWaitMs);
}

void TestGuiPrefs::pasteLastShortcutPastesIntoProbe() {
    test::Probe probe;
    QVERIFY(probe.start(QStringLiteral("probe")));
    // xdotool prints the active window's id in decimal, which is compared with the probe's X
    // window id.
    auto probeActive = [&] {
        QByteArray out;
        test::xdotool({QStringLiteral("getactivewindow")}, &out);
        return out.trimmed().toULongLong() == probe.window();
    };
    QVERIFY(QTest::qWaitFor(probeActive, kGuiWaitMs));

    TfrParams* dialog = open("acGNShortcuts");
    QVERIFY(dialog);
    TShortcutsList& commands = window()->SysShortcuts();
    const int row = 2;
    QCOMPARE(commands.Item(row)->CommandName(), QStringLiteral("PasteLast"));
    dialog->lvShortcuts->setCurrentItem(dialog->lvShortcuts->topLevelItem(row));
    // Selecting a row moves focus to the shortcut editor; the key click must wait for that or it
    // goes elsewhere.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->hkShortcut->hasFocus(), kGuiWaitMs);
    QTest::keyClick(dialog->hkShortcut, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    QTest::mouseClick(dialog->btShortcutChange, Qt::LeftButton);
    // Assigned at once, before OK.
    QCOMPARE(commands.Item(row)->ShortCut(), quint16(kCtrlAlt | 'V'));
    QCOMPARE(dialog->lvShortcuts->topLevelItem(row)->text(1), ShortCutText(kCtrlAlt | 'V'));
    // The taken label stays hidden because no other X client holds Ctrl+Alt+V.
    QVERIFY(!dialog->lbShortcutTaken->isVisible());
    QVERIFY(closeDialog(dialog, dialog->btOk));

    // From the probe, the key pastes the history's second clip into it.
    for (const char* text : {"pasted by the hot key", "newest text"}) {
        QVERIFY(foreignCopy(text));
        QTRY_COMPARE_WITH_TIMEOUT(clipText(history()->Clip(0)), QByteArray(text), kGuiWaitMs);
    }
    const QByteArray expected = "pasted by the hot key";
    // The user works in the probe, comes to us (the probe becomes the target)
    // and goes back to it.
    auto toProbe = [&] {
        test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                       QString::number(probe.window())});
        // Waits for the probe to become active and for this application to lose activation, so the
        // bringForward that follows is a real switch that the paste service can observe.
        return QTest::qWaitFor(probeActive, kGuiWaitMs) &&
               QTest::qWaitFor([] { return qApp->applicationState() != Qt::ApplicationActive; },
                               kGuiWaitMs);
    };
    QVERIFY(toProbe());
    QVERIFY(m_program->bringForward());
    // Coming forward from the probe makes the paste service record the probe as its target window.
    QTRY_COMPARE_WITH_TIMEOUT(window()->PasteService().TargetWindow(), probe.window(), kGuiWaitMs);
    QVERIFY(toProbe());
    // xdotool sends real key events through the X server, so the system-wide grab fires, not a Qt
    // widget in this process.
    QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}));
    QString received;
    // Rereads the probe until its text matches; on a timeout the message lists what the probe
    // holds, the history's top, the recorded target and the probe's id.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     received = probe.text(m_keys);
                     return received == QString::fromUtf8(expected);
                 },
                 kGuiWaitMs),
             qPrintable(QStringLiteral("probe has \"%1\", history top \"%2\", target %3, probe %4")
                            .arg(received, QString::fromUtf8(clipText(history()->Clip(0))))
                            .arg(window()->PasteService().TargetWindow())
                            .arg(probe.window())));
    // The pasted clip has moved to the top of the history, ahead of "newest text".
    QCOMPARE(clipText(history()->Clip(0)), expected);
}

void TestGuiPrefs::shortcutHeldElsewhereIsRefused() {
    // Another X client holds Ctrl+Alt+K.
    platform::X11HotKeys other;
    QVERIFY(other.isConnected());
    // `other` lives until the end of the function, so Ctrl+Alt+K stays held for the whole dialog
    // session.
    QVERIFY(other.registerHotKey(1, kCtrlAlt | 'K'));

    TfrParams* dialog = open("acGNShortcuts");
    QVERIFY(dialog);
    TTSOShortCut* pasteLast = window()->SysShortcuts().Find(QStringLiteral("PasteLast"));
    // Carried over from pasteLastShortcutPastesIntoProbe.
    QCOMPARE(pasteLast->ShortCut(), quint16(kCtrlAlt | 'V'));
    QTreeWidgetItem* row = dialog->lvShortcuts->topLevelItem(2);
    dialog->lvShortcuts->setCurrentItem(row);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->hkShortcut->hasFocus(), kGuiWaitMs);
    QTest::keyClick(dialog->hkShortcut, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QTest::mouseClick(dialog->btShortcutChange, Qt::LeftButton);

    // Refused and said so; the row and the command keep Ctrl+Alt+V, which is
    // still ours: a third client cannot take it.
    QVERIFY(dialog->lbShortcutTaken->isVisible());
    QCOMPARE(row->text(1), ShortCutText(kCtrlAlt | 'V'));
    QCOMPARE(pasteLast->ShortCut(), quint16(kCtrlAlt | 'V'));
    platform::X11HotKeys third;
    QVERIFY(!third.registerHotKey(1, kCtrlAlt | 'V'));
    QVERIFY(closeDialog(dialog, dialog->btCancel));
}

void TestGuiPrefs::autostartWritesAValidEntry() {
    // The entry path lies under the run folder, so the test never touches the user's real
    // autostart folder.
    const QString entry = m_dir.filePath(QStringLiteral("run/config/autostart/tessaro.desktop"));
    QCOMPARE(config()->AutostartEntryPath(), entry);
    QVERIFY(!QFile::exists(entry));
    TfrParams* dialog = open("acGNParams");
    QVERIFY(dialog);
    QVERIFY(!dialog->cbAutostart->isChecked());
    QTest::mouseClick(dialog->cbAutostart, Qt::LeftButton);
    // Apply writes the entry at once, before the dialog closes.
    QTest::mouseClick(dialog->btApply, Qt::LeftButton);
    QVERIFY(QFile::exists(entry));
    QVERIFY(config()->AutostartEnabled());
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    // The external desktop-file-validate must exit with 0 and print no "error" in its merged
    // output.
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY(validate.waitForFinished(kGuiWaitMs));
    const QByteArray said = validate.readAll();
    QVERIFY2(validate.exitCode() == 0 && !said.contains("error"), said.constData());
    QVERIFY(closeDialog(dialog, dialog->btOk));

    // Off again removes it.
    dialog = open("acGNParams");
    QVERIFY(dialog);
    // When reopened, the checkbox reflects the entry written earlier.
    QVERIFY(dialog->cbAutostart->isChecked());
    QTest::mouseClick(dialog->cbAutostart, Qt::LeftButton);
    QVERIFY(closeDialog(dialog, dialog->btOk));
    QVERIFY(!QFile::exists(entry));
}

void TestGuiPrefs::fontChangeRedrawsTheList() {
    // A text clip's row is as high as its lines in the list's font.
    QTreeView* list = frame()->ListView();
    // Relies on the earlier tests leaving a text clip on top, whose row height follows the font.
    QCOMPARE(int(history()->Clip(0)->Kind), int(ctText));
    const QModelIndex top = list->model()->index(0, 0);
    const int rowBefore = list->visualRect(top).height();
    QVERIFY(rowBefore > 0);
    TfrParams* dialog = open("acGNParams");
    QVERIFY(dialog);
    dialog->pcParams->setCurrentWidget(dialog->tsMakeUp);
    QCOMPARE(dialog->lbxElements->currentRow(), int(ieClipNorm));

    // The font dialog answers with a much larger serif font.
    auto* poll = new QTimer(dialog);
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, poll, [poll] {
        auto* fd = qobject_cast<TFontDialog*>(QApplication::activeModalWidget());
        if (!fd || !fd->isVisible())
            return;
        // Stops first so that no later modal widget is touched.
        poll->stop();
        QFont f(QStringLiteral("DejaVu Serif"));
        f.setPointSize(26);
        fd->fdFont->setCurrentFont(f);
        fd->accept();
    });
    poll->start();
    QTest::mouseClick(dialog->btFont, Qt::LeftButton);
    QCOMPARE(config()->Elements[ieClipNorm].Font->Size, 26);
    // The list shows it while the dialog is still open.
    QTRY_VERIFY_WITH_TIMEOUT(
        list->visualRect(list->model()->index(0, 0)).height() > rowBefore * 3 / 2, kGuiWaitMs);
    QVERIFY(closeDialog(dialog, dialog->btOk));
    QCOMPARE(config()->Elements[ieClipNorm].Font->Size, 26);
}

void TestGuiPrefs::cancelRestoresTheColour() {
    QTreeView* list = frame()->ListView();
    const QColor before = list->palette().color(QPalette::Base);
    TfrParams* dialog = open("acGNParams");
    QVERIFY(dialog);
    dialog->pcParams->setCurrentWidget(dialog->tsMakeUp);
    // Selects the normal clip element, so the colour applies to the list's base.
    dialog->lbxElements->setCurrentRow(ieClipNorm);
    const QColor red(Qt::red);
    QVERIFY(before != red);
    // Clicking cell 9 of the colour grid must turn the list's base colour red while the dialog is
    // still open.
    QTest::mouseClick(dialog->cgColors->Cell(9), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(list->palette().color(QPalette::Base), red, kGuiWaitMs);
    QVERIFY(closeDialog(dialog, dialog->btCancel));
    // Cancel brings back the colour taken before the dialog opened.
    QTRY_COMPARE_WITH_TIMEOUT(list->palette().color(QPalette::Base), before, kGuiWaitMs);
}

TESSARO_GUI_TEST_MAIN(TestGuiPrefs)
#include "tst_gui_prefs.moc"
