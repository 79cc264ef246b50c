// The program's start and end on a real X server with a window manager: the
// failures that stop a start (the real binary, its message box answered as a
// user would, its exit code), a second start bringing the first forward, and
// in-process runs that quit and start again with their state kept.

#include "clips/collectionstree.h"
#include "clips/ui/frclp.h"
#include "platform/fileio.h"
#include "platform/x11/x11desktop.h"
#include "settings/config.h"
#include "settings/shellopen.h"
#include "shell/startup/guardedapplication.h"
#include "shell/startup/instance.h"
#include "shell/startup/log.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"
#include "shell/ui/splash.h"
#include "support/x11testmain.h"
#include "viewer/formats/qrnformats.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace tessaro;

namespace {

const QString Binary = QStringLiteral(TESSARO_BIN_DIR "/tessaro");

// The folders of one user: home, the XDG folders, a private runtime folder.
struct UserFolders {
    QTemporaryDir home;
    QString Data() const { return home.path() + QStringLiteral("/data"); }
    QString Config() const { return home.path() + QStringLiteral("/config"); }
    QString State() const { return home.path() + QStringLiteral("/state"); }
    QString Runtime() const { return home.path() + QStringLiteral("/run"); }
    UserFolders() { platform::makePrivateDir(Runtime()); }
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), Data());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Config());
        env.insert(QStringLiteral("XDG_STATE_HOME"), State());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }
    TProgramOptions Options(QStringList* messages, const QStringList& args = {}) const {
        TProgramOptions o;
        o.MakeDesktop = platform::makeX11Desktop;
        o.Arguments = args;
        o.ExecutablePath = Binary;
        o.DataHome = Data();
        o.ConfigHome = Config();
        o.StateHome = State();
        o.RuntimeDir = Runtime();
        o.ShowSplash = false;
        o.MessageBox = [messages](const QString& text, const QString& caption, unsigned) {
            messages->append(caption + QStringLiteral(": ") + text);
            return 1;
        };
        return o;
    }
};

QString runTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The visible top-level window titled exactly `title`; empty while there is none.
QString visibleWindow(const QString& title) {
    return runTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
        .section(QLatin1Char('\n'), 0, 0);
}

// Waits for the message box titled `title` and answers it with Enter, as a
// user at the screen would.
bool answerBox(const QString& title) {
    QString id;
    for (int i = 0; i < 300 && id.isEmpty(); ++i) {
        id = visibleWindow(title);
        if (id.isEmpty())
            QTest::qWait(100);
    }
    if (id.isEmpty())
        return false;
    runTool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
    runTool({QStringLiteral("key"), QStringLiteral("Return")});
    return true;
}

// The program and its shared files copied to a prefix of the user's own, as
// an installation lays them out; the copy's program path, or empty.
QString installCopy(const UserFolders& user) {
    const QString prefix = user.home.path() + QStringLiteral("/opt/tessaro");
    const QString share = QStringLiteral(TESSARO_BIN_DIR "/../share/tessaro");
    QDirIterator it(share, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to =
            prefix + QStringLiteral("/share/tessaro/") + QDir(share).relativeFilePath(from);
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::copy(from, to))
            return {};
    }
    const QString binary = prefix + QStringLiteral("/bin/tessaro");
    if (!QDir().mkpath(prefix + QStringLiteral("/bin")) || !QFile::copy(Binary, binary))
        return {};
    return binary;
}

bool waitForExit(QProcess& p, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (p.state() != QProcess::NotRunning && timer.elapsed() < ms)
        QTest::qWait(50);
    return p.state() == QProcess::NotRunning;
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startFailures_data();
    void startFailures();
    void secondStartBringsFirstForward();
    void quitAndRestartKeepState();
    void sessionEndSavesWithoutAsking();
    void splashAtTheWorkAreasCorner();
    void minimizedStart_data();
    void minimizedStart();
    void unhandledErrorGoesToTheLog();
    void damagedHistoryIsRecoveredAndTold();
    void damagedDefaultFileIsToldAtFirstStart();
};

void TestProgram::startFailures_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("caption"); // empty: no box, only standard error
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no display") << "no-display" << QStringList() << QString()
                                << "Tessaro needs an X11 display" << 1;
    QTest::newRow("display nobody serves") << "dead-display" << QStringList() << QString()
                                           << "cannot reach the X11 display :4711" << 1;
    QTest::newRow("unusable settings")
        << "bad-settings" << QStringList() << "Fatal Error"
        << "Error in system registry. \nPlease reinstall the Tessaro." << 1;
    QTest::newRow("missing default language file")
        << "no-language" << QStringList() << "Fatal Error"
        << "Default language file English.NVLanguage is not found. \nPlease reinstall Tessaro."
        << 3;
    QTest::newRow("language update without path:")
        << "" << QStringList{QStringLiteral("-ul"), QStringLiteral("-file:x")} << "Error"
        << "-path:<path_to_file> parameter is absent" << 1;
    // Two programs never write one store: not beside a running capture.
    QTest::newRow("tessaro-cli capture runs")
        << "capture" << QStringList() << "Tessaro"
        << "tessaro-cli capture is capturing the clipboard into" << 4;
    // The same from an installed layout: settings and languages are found
    // beside the program's folder, wherever the prefix is.
    QTest::newRow("installed prefix")
        << "installed" << QStringList{QStringLiteral("/UL"), QStringLiteral("/file:x")} << "Error"
        << "-path:<path_to_file> parameter is absent" << 1;
}

void TestProgram::startFailures() {
    QFETCH(QString, setup);
    QFETCH(QStringList, args);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, exitCode);
    UserFolders user;
    QProcessEnvironment env = user.Environment();
    QString binary = Binary;
    if (setup == QLatin1String("no-display")) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    } else if (setup == QLatin1String("dead-display")) {
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
    } else if (setup == QLatin1String("bad-settings")) {
        QVERIFY(platform::makePrivateDir(user.Config() + QStringLiteral("/tessaro")));
        QFile reg(user.Config() + QStringLiteral("/tessaro/user.reg"));
        QVERIFY(reg.open(QIODevice::WriteOnly));
        reg.write("Windows Registry Editor Version 5.00\r\n\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Norvane\\Tessaro\\1.x]\r\n"
                  "\"Params\"=\"not a record\"\r\n\r\n");
    } else if (setup == QLatin1String("installed")) {
        binary = installCopy(user);
        QVERIFY(!binary.isEmpty());
    } else if (setup == QLatin1String("no-language")) {
        // An installation whose language folder lost its files.
        const QString prefix = user.home.path() + QStringLiteral("/prefix");
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/bin")));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/tessaro/LANG")));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/tessaro/defaults")));
        binary = prefix + QStringLiteral("/bin/tessaro");
        QVERIFY(QFile::copy(Binary, binary));
        QVERIFY(QFile::copy(QStringLiteral(TESSARO_BIN_DIR "/../share/tessaro/defaults/"
                                                           "user-defaults.reg"),
                            prefix + QStringLiteral("/share/tessaro/defaults/user-defaults.reg")));
    }
    QProcess capture;
    if (setup == QLatin1String("capture")) {
        capture.setProcessEnvironment(env);
        capture.start(QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli"), {QStringLiteral("capture")});
        QVERIFY(capture.waitForStarted(10000));
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (said += capture.readAllStandardError()).contains("capturing into"), said.constData(),
            20000);
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(binary, args);
    QVERIFY(p.waitForStarted(10000));
    if (!caption.isEmpty())
        QVERIFY2(answerBox(caption), qPrintable(caption));
    QVERIFY(waitForExit(p));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY2(QString::fromUtf8(p.readAllStandardError()).contains(text), qPrintable(text));
    // --help and --version answer in any of these conditions, on standard output.
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        QProcess info;
        info.setProcessEnvironment(env);
        info.start(binary, {option});
        QVERIFY(waitForExit(info, 10000));
        QCOMPARE(info.exitCode(), 0);
        QVERIFY(info.readAllStandardOutput().contains("tessaro"));
    }
    if (setup == QLatin1String("capture")) {
        // The capture runs on, and once it has ended the program starts.
        QCOMPARE(capture.state(), QProcess::Running);
        capture.terminate();
        QVERIFY(waitForExit(capture));
        QCOMPARE(capture.exitCode(), 0);
        QProcess after;
        after.setProcessEnvironment(env);
        after.start(binary, {});
        QVERIFY(after.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(QStringLiteral("Tessaro")).isEmpty(), 30000);
        // Now the capture refuses: the window captures itself.
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli"), {QStringLiteral("capture")});
        QVERIFY(waitForExit(second));
        QCOMPARE(second.exitCode(), 3);
        after.terminate();
        QVERIFY(waitForExit(after));
        QCOMPARE(after.exitCode(), 0);
    }
}

void TestProgram::secondStartBringsFirstForward() {
    UserFolders user;
    QProcess first;
    first.setProcessEnvironment(user.Environment());
    first.start(Binary, {});
    QVERIFY(first.waitForStarted(10000));
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = visibleWindow(QStringLiteral("Tessaro"))).isEmpty(), 30000);
    runTool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindow(QStringLiteral("Tessaro")).isEmpty(), 10000);

    // No box waits for the user: the first window comes forward at once, the
    // second start says why on standard error and ends.
    QProcess second;
    second.setProcessEnvironment(user.Environment());
    second.start(Binary, {});
    QVERIFY(second.waitForStarted(10000));
    QVERIFY(waitForExit(second, 10000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(QString::fromUtf8(second.readAllStandardError())
                .contains(QStringLiteral("Tessaro is already started.")));
    QVERIFY(visibleWindow(QStringLiteral("Information")).isEmpty());
    // The first one is back on the screen and keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(QStringLiteral("Tessaro")).isEmpty(), 10000);
    QCOMPARE(first.state(), QProcess::Running);
    // --help and --version answer beside it, on standard output.
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        QProcess info;
        info.setProcessEnvironment(user.Environment());
        info.start(Binary, {option});
        QVERIFY(waitForExit(info, 10000));
        QCOMPARE(info.exitCode(), 0);
        const QByteArray out = info.readAllStandardOutput();
        QVERIFY2(
            out.startsWith(option == QLatin1String("--help") ? "Usage: tessaro" : "tessaro 1."),
            out.constData());
    }
    // A first window that does not answer: the second start tells the user in a
    // box, and the end of the session still ends it.
    ::kill(pid_t(first.processId()), SIGSTOP);
    QProcess third;
    third.setProcessEnvironment(user.Environment());
    third.start(Binary, {});
    QVERIFY(third.waitForStarted(10000));
    QString box;
    QTRY_VERIFY_WITH_TIMEOUT(!(box = visibleWindow(QStringLiteral("Information"))).isEmpty(),
                             30000);
    third.terminate();
    QVERIFY(waitForExit(third, 10000));
    ::kill(pid_t(first.processId()), SIGCONT);
    QCOMPARE(first.state(), QProcess::Running);
    // The end of a session without a session manager: saved, closed, exit 0.
    first.terminate();
    QVERIFY(waitForExit(first));
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(QFile::exists(user.Config() + QStringLiteral("/tessaro/user.reg")));
}

void TestProgram::quitAndRestartKeepState() {
    UserFolders user;
    QStringList messages;
    QString folder;
    {
        TProgram program(user.Options(&messages));
        QCOMPARE(program.Start(), -1);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        TfrMain* main = program.MainWindow();
        QVERIFY(main);
        QTRY_VERIFY_WITH_TIMEOUT(main->isVisible(), 10000);
        QVERIFY(program.Instance()->Role() == TInstance::irPrimary);
        // The data folder is the program's alone while it runs.
        // tessaro-cli takes the same lock for each change it writes itself.
        platform::FileLock other(program.DataFolder() + QStringLiteral(".lock"));
        QVERIFY(!other.lock(0));
        // A first start shows the collections frame.
        QVERIFY(program.ClipFrame());
        TCollectionsTree* tree = program.ClipFrame()->Tree();
        QVERIFY(tree);
        const QModelIndex added = tree->AddCollection(tree->CollectionsIndex());
        QVERIFY(added.isValid());
        QVERIFY(tree->RenameCollection(added, QStringLiteral("Kept")));
        folder = tree->GroupAt(added)->Folder();
        QVERIFY(tree->GroupAt(added)->AddText(0, "kept text"));
        main->MinimizeApplication();
        // The exit confirmation is the user's answer; off here.
        QVERIFY(!ShellOpenClosing() && !FormatsApplicationClosing());
        QVERIFY(program.Quit(true));
        QVERIFY(program.Closed());
        // Closing ends a wait for an opened file and the decoders' progress.
        QVERIFY(ShellOpenClosing() && FormatsApplicationClosing());
        program.Shutdown();
        QVERIFY(!ShellOpenClosing() && !FormatsApplicationClosing());
        QVERIFY(program.MainWindow() == nullptr);
        QVERIFY(other.lock(0));
        other.unlock();
    }
    // The next start: minimized as the last run ended, the collection and its clip back.
    {
        TProgram program(user.Options(&messages));
        QCOMPARE(program.Start(), -1);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QVERIFY(program.MainWindow()->Minimized());
        QVERIFY(program.Config()->Params.StartHidden);
        if (!program.ClipFrame())
            program.MainWindow()->ShowFrame(TFrameKind::Clipboard);
        TCollectionsTree* tree = program.ClipFrame()->Tree();
        const QModelIndex kept = tree->FindPath(QStringLiteral("Kept"));
        QVERIFY(kept.isValid());
        QCOMPARE(tree->GroupAt(kept)->Folder(), folder);
        tree->GroupAt(kept)->EnsureLoaded(true);
        QCOMPARE(tree->GroupAt(kept)->Count(), 1);
        // Asked forward by another start, it comes out of the minimized state.
        Q_EMIT program.Instance()->bringForward();
        QTRY_VERIFY_WITH_TIMEOUT(!program.MainWindow()->Minimized(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(program.MainWindow()->isVisible(), 10000);
        QVERIFY(program.Quit(true));
    }
    // The start-up log of the last run.
    QVERIFY(QFile::exists(user.State() + QStringLiteral("/tessaro/Log/Quorrin.log")));
}

void TestProgram::sessionEndSavesWithoutAsking() {
    UserFolders user;
    QStringList messages;
    {
        TProgram program(user.Options(&messages));
        QCOMPARE(program.Start(), -1);
        program.MainWindow()->MinimizeApplication();
        // The session quits the application: the window closes without the exit
        // question (a box here would never be answered) and saves its state.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        QCOMPARE(program.Exec(), 0);
        QVERIFY(program.Closed());
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    TProgram next(user.Options(&messages));
    QCOMPARE(next.Start(), -1);
    QVERIFY(next.MainWindow()->Minimized());
    QVERIFY(next.Quit(true));
}

void TestProgram::splashAtTheWorkAreasCorner() {
    UserFolders user;
    QStringList messages;
    TProgramOptions options = user.Options(&messages);
    options.ShowSplash = true;
    {
        TSplash splash;
        splash.ShowNow();
        // Shown and painted before the start goes on, 20 pixels in from the
        // right and 30 up from the bottom of the work area, above the others.
        QVERIFY(splash.isVisible());
        const QRect area = splash.screen()->availableGeometry();
        QTRY_COMPARE(splash.frameGeometry().topRight(),
                     QPoint(area.right() - 20, area.bottom() - splash.height() - 29));
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(splash.cursor().shape(), Qt::WaitCursor);
        QCOMPARE(splash.contentsRect().size(), QSize(300, 120));
        QDir().mkpath(QStringLiteral(TESSARO_BIN_DIR "/../screenshots"));
        splash.grab().save(QStringLiteral(TESSARO_BIN_DIR "/../screenshots/splash.png"));
    }
    // The start frees it before the window shows.
    TProgram program(options);
    QCOMPARE(program.Start(), -1);
    QVERIFY(program.Splash() == nullptr);
    QVERIFY(program.MainWindow()->isVisible());
    QVERIFY(program.Quit(true));
}

void TestProgram::minimizedStart_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("minimized");
    QTest::newRow("-m") << QStringList{QStringLiteral("-m")} << true;
    QTest::newRow("/M") << QStringList{QStringLiteral("/M")} << true;
    QTest::newRow("any switch character") << QStringList{QStringLiteral("xm")} << true;
    QTest::newRow("m alone") << QStringList{QStringLiteral("m")} << true;
    QTest::newRow("something else") << QStringList{QStringLiteral("-mm")} << false;
    QTest::newRow("none") << QStringList() << false;
}

void TestProgram::minimizedStart() {
    QFETCH(QStringList, args);
    QFETCH(bool, minimized);
    UserFolders user;
    QStringList messages;
    TProgram program(user.Options(&messages, args));
    QCOMPARE(program.Start(), -1);
    QCOMPARE(program.MainWindow()->Minimized(), minimized);
    QCOMPARE(program.MainWindow()->ShownOnce(), !minimized);
    QVERIFY(program.Quit(true));
}

void TestProgram::unhandledErrorGoesToTheLog() {
    UserFolders user;
    QStringList messages;
    TProgram program(user.Options(&messages));
    QCOMPARE(program.Start(), -1);
    // An error escaping an event handler: logged, not shown, the program goes on.
    QTimer::singleShot(0, program.MainWindow(), [] { throw std::runtime_error("broken handler"); });
    const QString line = QStringLiteral("Exception: broken handler");
    const auto logged = [&] {
        for (const QString& l : program.Log()->Lines())
            if (l.endsWith(QStringLiteral(" sec: ") + line))
                return true;
        return false;
    };
    QTRY_VERIFY(logged());
    QVERIFY(messages.isEmpty());
    QVERIFY(program.Running());
    QFile log(program.LogFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(line.toUtf8()));
    QVERIFY(program.Quit(true));
}

// The program needs the widgets application; the server is up before it connects.
// The program meets a history whose index is garbage: it says so once in a box
// and in the log, naming the collection, and every clip is back in the list.
void TestProgram::damagedHistoryIsRecoveredAndTold() {
    UserFolders user;
    const QString cli = QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli");
    for (int i = 0; i < 5; ++i) {
        QProcess add;
        add.setProcessEnvironment(user.Environment());
        add.start(cli, {QStringLiteral("add")});
        QVERIFY(add.waitForStarted(10000));
        add.write("clip " + QByteArray::number(i));
        add.closeWriteChannel();
        QVERIFY(waitForExit(add, 20000));
        QCOMPARE(add.exitCode(), 0);
    }
    const QString history = user.Data() + QStringLiteral("/Norvane/Tessaro/Clipboard/");
    {
        QFile index(history + QStringLiteral("fat.ini"));
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.write("\x01\x02 not an index at all \xff");
    }
    const QString logPath = user.State() + QStringLiteral("/tessaro/Log/Quorrin.log");
    const auto logged = [&logPath] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) &&
               log.readAll().contains("The index of Clipboard was damaged.");
    };
    QProcess p;
    p.setProcessEnvironment(user.Environment());
    p.start(Binary, {});
    QVERIFY(p.waitForStarted(10000));
    QVERIFY(answerBox(QStringLiteral("Error")));
    QTRY_VERIFY_WITH_TIMEOUT(logged(), 10000);
    QCOMPARE(QDir(history).entryList({QStringLiteral("fat.ini.damaged-*")}, QDir::Files).size(), 1);
    QProcess list;
    list.setProcessEnvironment(user.Environment());
    list.start(cli, {QStringLiteral("list")});
    QVERIFY(waitForExit(list, 20000));
    const QByteArray rows = list.readAllStandardOutput();
    for (int i = 0; i < 5; ++i)
        QVERIFY2(rows.contains("clip " + QByteArray::number(i)), rows.constData());
    p.terminate();
    QVERIFY(waitForExit(p));
    QCOMPARE(p.exitCode(), 0);
    // Told once: the next start finds a whole index (the log holds one run).
    QProcess again;
    again.setProcessEnvironment(user.Environment());
    again.start(Binary, {});
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(QStringLiteral("Tessaro")).isEmpty(), 30000);
    QVERIFY(!logged());
    QVERIFY(visibleWindow(QStringLiteral("Error")).isEmpty());
    again.terminate();
    QVERIFY(waitForExit(again));
    QCOMPARE(QDir(history).entryList({QStringLiteral("fat.ini.damaged-*")}, QDir::Files).size(), 1);
}

// A broken file of the installation is the packager's fault, not the user's,
// but only the user can report it: a first start says so in a box and in the
// log, and the program still comes up with what did read.
void TestProgram::damagedDefaultFileIsToldAtFirstStart() {
    UserFolders user;
    const QString binary = installCopy(user);
    QVERIFY(!binary.isEmpty());
    const QString toolbars = QFileInfo(binary).absolutePath() +
                             QStringLiteral("/../share/tessaro/Prefs/Toolbars/default.NVToolbars");
    {
        QFile f(toolbars);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Toolbars]\r\n0=ctbMain\r\n[ctbMain]\r\nParams=\"01 02\"\r\n");
    }
    const QString logPath = user.State() + QStringLiteral("/tessaro/Log/Quorrin.log");
    const auto logged = [&logPath] {
        QFile log(logPath);
        const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        return text.contains("default.NVToolbars") && text.contains("48 bytes");
    };
    QProcess p;
    p.setProcessEnvironment(user.Environment());
    p.start(binary, {});
    QVERIFY(p.waitForStarted(10000));
    QVERIFY(answerBox(QStringLiteral("Error")));
    QTRY_VERIFY_WITH_TIMEOUT(logged(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(QStringLiteral("Tessaro")).isEmpty(), 30000);
    p.terminate();
    QVERIFY(waitForExit(p));
    QCOMPARE(p.exitCode(), 0);
}

TESSARO_X11_WIDGETS_TEST_MAIN(TestProgram, TGuardedApplication<QApplication>)

#include "tst_program.moc"
