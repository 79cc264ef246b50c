// What the program keeps out of its history, on a private X server with
// foreign clients: nothing while the capture is paused from the tray menu,
// and nothing from a program whose window class is on the privacy list (the
// list edited in Preferences). Such a copy leaves no trace in the history, its
// files, the thumbnails or the log. And `tessaro-cli paste N`, bound to a key
// of the user's window manager, types the clip into the window with the focus.

#include "../platform/tst_keys_probe.h"
#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "clips/capturehook.h"
#include "clips/clip.h"
#include "clips/ui/frclp.h"
#include "customization/cstaction.h"
#include "platform/x11/x11keyinjector.h"
#include "settings/config.h"
#include "settings/ui/frparams.h"
#include "shell/desktopcommands.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"
#include "shell/ui/tray.h"
#include "support/clipownerprocess.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

using namespace tessaro;
using test::foreignCopy;

namespace {

QList<QByteArray> texts(TClipGroup* group) {
    QList<QByteArray> out;
    for (int i = 0; group && i < group->Count(); ++i) {
        TClip* clip = group->Clip(i);
        out << (clip->Kind == ctText ? static_cast<TTextClip*>(clip)->GetText() : QByteArray());
    }
    return out;
}

// Every file below `folder` that holds `needle`.
QStringList filesHolding(const QString& folder, const QByteArray& needle) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            found << f.fileName();
    }
    return found;
}

QAction* trayEntry(TfrMain* window, const QString& text) {
    QMenu* menu = window->TrayIcon()->Menu();
    Q_EMIT menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->text().remove(QLatin1Char('&')) == text)
            return a;
    return nullptr;
}

} // namespace

class TestGuiPrivacy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pauseFromTheTrayStopsCapturing();
    void copiesOfListedProgramsAreNotCaptured_data();
    void copiesOfListedProgramsAreNotCaptured();
    void privacyListIsEditedInPreferences();
    void cliPasteGoesToTheFocusedWindow();

private:
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    TClipGroup* history() const {
        TfrClp* frame = m_program->get()->ClipFrame();
        return frame ? frame->HistoryGroup() : nullptr;
    }
    // A copy by xclip that must come on top: the capture has seen every change before it.
    bool fence(const QByteArray& text) {
        return foreignCopy(text) &&
               QTest::qWaitFor([&] { return texts(history()).value(0) == text; }, kGuiWaitMs);
    }
    void verifyNoTrace(const QByteArray& secret);

    QTemporaryDir m_root;
    std::unique_ptr<test::InProcessProgram> m_program;
    platform::X11KeyInjector m_keys;
};

void TestGuiPrivacy::initTestCase() {
    QVERIFY(m_root.isValid());
    m_program = std::make_unique<test::InProcessProgram>(m_root.path());
    QCOMPARE(m_program->start(), -1);
    QTRY_VERIFY_WITH_TIMEOUT(history() != nullptr, kGuiWaitMs);
    history()->EnsureLoaded(true);
    QVERIFY(fence("first copy"));
}

void TestGuiPrivacy::cleanupTestCase() {
    m_program->stop();
    QVERIFY2(m_program->messages().isEmpty(), qPrintable(m_program->messages().join('\n')));
}

void TestGuiPrivacy::verifyNoTrace(const QByteArray& secret) {
    QVERIFY(!texts(history()).contains(secret));
    QCOMPARE(filesHolding(m_program->get()->DataFolder(), secret), QStringList());
    QFile log(m_program->get()->LogFilePath());
    if (log.open(QIODevice::ReadOnly))
        QVERIFY(!log.readAll().contains(secret));
}

void TestGuiPrivacy::pauseFromTheTrayStopsCapturing() {
    TDesktopCommands* commands = m_program->get()->DesktopCommands();
    QAction* pause = trayEntry(window(), QStringLiteral("Pause capturing"));
    QVERIFY(pause);
    pause->trigger();
    QVERIFY(commands->CapturePaused());
    QVERIFY(window()->TrayIcon()->Icon()->toolTip().contains(QLatin1String("paused")));
    window()->UpdateActions();
    QVERIFY(window()->Action(QStringLiteral("acGNPause"))->Checked());

    const int seen = commands->Capture()->noticesSeen();
    QVERIFY(foreignCopy("copied while paused"));
    // The program has had the change (and let it go) before the switch goes
    // back on; a notice still queued would be read after the resume.
    QTRY_VERIFY_WITH_TIMEOUT(commands->Capture()->noticesSeen() > seen, kGuiWaitMs);
    // The same entry switches back; the next copy is captured again.
    pause = trayEntry(window(), QStringLiteral("Pause capturing"));
    QVERIFY(pause);
    pause->trigger();
    QVERIFY(!commands->CapturePaused());
    QCOMPARE(window()->TrayIcon()->Icon()->toolTip(), QStringLiteral("Tessaro"));
    QVERIFY(fence("copied after the pause"));
    QCOMPARE(texts(history()).mid(0, 2),
             (QList<QByteArray>{"copied after the pause", "first copy"}));
    verifyNoTrace("copied while paused");
}

void TestGuiPrivacy::copiesOfListedProgramsAreNotCaptured_data() {
    QTest::addColumn<QStringList>("ownerArgs");
    QTest::addColumn<bool>("captured");
    QTest::newRow("class on the owner window")
        << QStringList{QStringLiteral("--class"), QStringLiteral("keepassxc,KeePassXC")} << false;
    QTest::newRow("class on the client leader, other case")
        << QStringList{QStringLiteral("--leader-class"), QStringLiteral("bitwarden,BITWARDEN")}
        << false;
    QTest::newRow("a program not on the list")
        << QStringList{QStringLiteral("--class"), QStringLiteral("gedit,Gedit")} << true;
    QTest::newRow("no class at all") << QStringList{} << true;
}

void TestGuiPrivacy::copiesOfListedProgramsAreNotCaptured() {
    QFETCH(QStringList, ownerArgs);
    QFETCH(bool, captured);
    const QByteArray secret = "pw-" + QByteArray(QTest::currentDataTag()).toHex();
    test::ClipOwnerProcess owner;
    QVERIFY(owner.start(ownerArgs +
                        QStringList{QStringLiteral("--offer"),
                                    QStringLiteral("UTF8_STRING=") + QString::fromLatin1(secret)}));
    if (captured) {
        QTRY_COMPARE_WITH_TIMEOUT(texts(history()).value(0), secret, kGuiWaitMs);
        return;
    }
    QVERIFY(fence("after the copy of " + QByteArray(QTest::currentDataTag())));
    owner.stop();
    verifyNoTrace(secret);
}

void TestGuiPrivacy::privacyListIsEditedInPreferences() {
    test::ModalAnswerer answers;
    window()->ShowPreferences(TfrParams::tpPrivacy);
    auto* dialog = window()->findChild<TfrParams*>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kGuiWaitMs);
    QCOMPARE(dialog->pcParams->currentWidget(), dialog->tsPrivacy);
    QVERIFY(!dialog->btOwnerAdd->isEnabled());
    QTest::keyClicks(dialog->edIgnoredOwner, QStringLiteral("Probe-Editor"));
    QVERIFY(dialog->btOwnerAdd->isEnabled());
    QTest::mouseClick(dialog->btOwnerAdd, Qt::LeftButton);
    QCOMPARE(dialog->lbxIgnoredOwners->currentItem()->text(), QStringLiteral("Probe-Editor"));
    // A name listed already (in any case) is not added twice.
    QTest::keyClicks(dialog->edIgnoredOwner, QStringLiteral("probe-editor"));
    QVERIFY(!dialog->btOwnerAdd->isEnabled());
    dialog->edIgnoredOwner->clear();
    // KeePassXC leaves the list.
    const QList<QListWidgetItem*> keepass =
        dialog->lbxIgnoredOwners->findItems(QStringLiteral("KeePassXC"), Qt::MatchExactly);
    QCOMPARE(keepass.size(), 1);
    dialog->lbxIgnoredOwners->setCurrentItem(keepass.first());
    QTest::mouseClick(dialog->btOwnerRemove, Qt::LeftButton);
    QTest::mouseClick(dialog->btOk, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window()->findChild<TfrParams*>(), kGuiWaitMs);

    TConfig* config = m_program->get()->Config();
    QVERIFY(config->IgnoredOwners.contains(QStringLiteral("Probe-Editor")));
    QVERIFY(!config->IgnoredOwners.contains(QStringLiteral("KeePassXC")));
    // The capture follows at once.
    {
        test::ClipOwnerProcess owner;
        QVERIFY(owner.start({QStringLiteral("--class"), QStringLiteral("probe,Probe-Editor"),
                             QStringLiteral("--offer"), QStringLiteral("UTF8_STRING=edited out")}));
        QVERIFY(fence("after the edited-out copy"));
        owner.stop();
        verifyNoTrace("edited out");
    }
    {
        test::ClipOwnerProcess owner;
        QVERIFY(owner.start({QStringLiteral("--class"), QStringLiteral("keepassxc,KeePassXC"),
                             QStringLiteral("--offer"), QStringLiteral("UTF8_STRING=now kept")}));
        QTRY_COMPARE_WITH_TIMEOUT(texts(history()).value(0), QByteArray("now kept"), kGuiWaitMs);
    }
    // Kept in the settings store for the next start.
    config->Save();
    TConfig reread(*m_program->get()->Registry());
    QCOMPARE(reread.IgnoredOwners, config->IgnoredOwners);
}

void TestGuiPrivacy::cliPasteGoesToTheFocusedWindow() {
    QVERIFY(m_keys.isConnected());
    QVERIFY(fence("older clip"));
    QVERIFY(fence("newest clip"));
    test::Probe probe;
    QVERIFY(probe.start(QStringLiteral("probe")));
    QVERIFY(test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                           QString::number(probe.window())}));
    // The tool runs while this process (the program) goes on with its events.
    QProcess cli;
    cli.setProcessEnvironment(m_program->folders().environment());
    cli.start(QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli"),
              {QStringLiteral("paste"), QStringLiteral("1")});
    QVERIFY(cli.waitForStarted(kGuiWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(cli.state() == QProcess::NotRunning, kGuiWaitMs);
    QCOMPARE(cli.exitCode(), 0);
    QString received;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     received = probe.text(m_keys);
                     return received == QLatin1String("older clip");
                 },
                 kGuiWaitMs),
             qPrintable(received));
    QCOMPARE(texts(history()).mid(0, 2), (QList<QByteArray>{"older clip", "newest clip"}));
}

TESSARO_GUI_TEST_MAIN(TestGuiPrivacy)

#include "tst_gui_privacy.moc"
