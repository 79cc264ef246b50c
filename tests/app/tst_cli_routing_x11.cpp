// tessaro-cli beside the running program: the commands that change a
// collection reach the program (its history in memory and on disk), many at
// once lose nothing, hostile clients of the channel are turned away, and with
// no program running the tool works on the folder itself.

#include "clips/collectionstree.h"
#include "clips/indexfile.h"
#include "clips/ui/frclp.h"
#include "platform/fileio.h"
#include "platform/x11/x11desktop.h"
#include "shell/desktopcommands.h"
#include "shell/startup/guardedapplication.h"
#include "shell/startup/instance.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"
#include "shell/ui/tray.h"
#include "support/x11testmain.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdio>

using namespace tessaro;

namespace {

// Runs the tessaro-cli binary against a TProgram started in this same process on an X11 desktop,
// with every user folder redirected into a temporary home, and checks the tool's exit codes, its
// output and the collections it leaves. User gives the program its options and the child process
// its environment, so both agree on the data, config, state and runtime folders. runCli keeps this
// process's event loop turning while the tool runs, since the program answering the tool's
// requests runs on this thread. The tests cover edits routed to the program and many writers at
// once, refusal of malformed socket traffic and of an exposed runtime folder, the tool working
// alone, window and capture commands, search, bulk add and queries. In these tests a modal dialog
// makes change requests fail with 3, while queries and pause are still answered.
const QString Cli = QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli");

struct User {
    // Owns the temporary home; every folder the program and the tool use lies below it.
    QTemporaryDir home;
    // Filled by the replacement message box; tests that end with it empty show the program raised
    // no message.
    QStringList messages;
    QString path(const char* below) const { return home.path() + QLatin1String(below); }
    // The runtime folder is made private: hostileClientsAreTurnedAway shows a runtime folder
    // others may write to makes the instance fail to start.
    User() { platform::makePrivateDir(path("/run")); }
    TProgramOptions Options() {
        TProgramOptions o;
        o.MakeDesktop = platform::makeX11Desktop;
        o.ExecutablePath = QStringLiteral(TESSARO_BIN_DIR "/tessaro");
        o.DataHome = path("/data");
        o.ConfigHome = path("/config");
        o.StateHome = path("/state");
        o.RuntimeDir = path("/run");
        o.ShowSplash = false;
        // Records caption and text instead of showing a box and answers 1, so no message box waits
        // for a user.
        o.MessageBox = [this](const QString& text, const QString& caption, unsigned) {
            messages.append(caption + QStringLiteral(": ") + text);
            return 1;
        };
        return o;
    }
    void Prepare(QProcess& p) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("/config"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), path("/state"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("/run"));
        // The tool must not inherit this test process's platform setting.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
    }
};

// Runs the tool while this process's event loop keeps turning (the program
// answering it lives here); its exit code, -1 when it did not end.
int runCli(const User& user, const QStringList& args, const QByteArray& input = {},
           QByteArray* out = nullptr) {
    QProcess p;
    user.Prepare(p);
    p.start(Cli, args);
    // -1 also stands for a tool that never started, within ten seconds.
    if (!p.waitForStarted(10000))
        return -1;
    // Closing the write channel after the input gives the tool end of file, so a command reading
    // stdin, such as add, can finish.
    p.write(input);
    p.closeWriteChannel();
    QElapsedTimer timer;
    timer.start();
    // QTest::qWait handles events between polls, which a blocking wait on the process would not,
    // so the program can answer within the 60 seconds.
    while (p.state() != QProcess::NotRunning && timer.elapsed() < 60000)
        QTest::qWait(20);
    // Still running after 60 seconds counts as not ended.
    if (p.state() != QProcess::NotRunning)
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitCode();
}

TCollectionsTree* treeOf(TProgram& program) {
    // The tree belongs to the clipboard frame, so the frame is shown first when there is none;
    // nullptr if it still is missing.
    if (!program.ClipFrame())
        program.MainWindow()->ShowFrame(TFrameKind::Clipboard);
    return program.ClipFrame() ? program.ClipFrame()->Tree() : nullptr;
}

} // namespace

class TestCliRoutingX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandsReachTheProgram();
    void hostileClientsAreTurnedAway();
    void toolWorksAloneWhenNothingRuns();
    void programCommandsWithoutProgram_data();
    void programCommandsWithoutProgram();
    void programCommandsSteerTheProgram();
    void searchPrintsMatches_data();
    void searchPrintsMatches();
    void bulkAdd_data();
    void bulkAdd();
    void queriesAnsweredByProgram();
};

void TestCliRoutingX11::commandsReachTheProgram() {
    User user;
    TProgram program(user.Options());
    // Start answers -1 here, and the program keeps running in this process for the tool to reach.
    QCOMPARE(program.Start(), -1);
    TCollectionsTree* tree = treeOf(program);
    QVERIFY(tree);
    TClipGroup* history = tree->HistoryGroup();
    history->EnsureLoaded(true);
    // The history may already hold clips, so counts below are relative to this one.
    const int before = history->Count();

    // add with no collection goes to the history and takes its text from stdin.
    QCOMPARE(runCli(user, {QStringLiteral("add")}, "from the tool"), 0);
    QCOMPARE(history->Count(), before + 1);
    QFile top(history->Clip(0)->ClipPath());
    QVERIFY(top.open(QIODevice::ReadOnly));
    QCOMPARE(top.readAll(), QByteArray("from the tool"));

    QByteArray out;
    QCOMPARE(runCli(user, {QStringLiteral("new-collection"), QStringLiteral("Work")}, {}, &out), 0);
    QVERIFY(tree->FindPath(QStringLiteral("Work")).isValid());
    // new-collection prints the path of the folder it made.
    QVERIFY(QFileInfo(QString::fromUtf8(out.trimmed())).isDir());

    // Many writers at once: every one of them lands, none overwrites another.
    constexpr int Writers = 8;
    std::vector<std::unique_ptr<QProcess>> writers;
    // All eight start before any is waited on, so their requests overlap.
    for (int i = 0; i < Writers; ++i) {
        auto p = std::make_unique<QProcess>();
        user.Prepare(*p);
        p->start(Cli, {QStringLiteral("add"), QStringLiteral("Work")});
        QVERIFY(p->waitForStarted(10000));
        p->write(QByteArray("writer ") + QByteArray::number(i));
        p->closeWriteChannel();
        writers.push_back(std::move(p));
    }
    for (auto& p : writers) {
        // Waits one writer at a time while the event loop turns, each within 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(p->state() == QProcess::NotRunning, 60000);
        QCOMPARE(p->exitCode(), 0);
    }
    TClipGroup* work = tree->GroupAt(tree->FindPath(QStringLiteral("Work")));
    work->EnsureLoaded(true);
    // Eight writers, eight clips: no request replaced another's clip.
    QCOMPARE(work->Count(), Writers);
    // The tool reads the folder directly: the index on disk holds them all.
    QCOMPARE(runCli(user, {QStringLiteral("list"), QStringLiteral("Work")}, {}, &out), 0);
    // One output line per clip, and each writer's text among them.
    QCOMPARE(out.count('\n'), Writers);
    for (int i = 0; i < Writers; ++i)
        QVERIFY(out.contains(QByteArray("writer ") + QByteArray::number(i)));

    // A capture beside the program would store every copy twice.
    QCOMPARE(runCli(user, {QStringLiteral("capture")}), 3);
    // A dialog waiting for the user holds requests off; nothing changes meanwhile.
    {
        QDialog dialog(program.MainWindow());
        dialog.setModal(true);
        dialog.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        // While the modal dialog is up, the add fails with 3 and Work keeps its count.
        QCOMPARE(runCli(user, {QStringLiteral("add"), QStringLiteral("Work")}, "later"), 3);
        QCOMPARE(work->Count(), Writers);
    }
    // The window shows the collection the tool deletes: it turns to another first.
    program.ClipFrame()->ShowCollection(work);
    QCOMPARE(runCli(user, {QStringLiteral("delete-collection"), QStringLiteral("Work")}), 0);
    QVERIFY(!tree->FindPath(QStringLiteral("Work")).isValid());
    QVERIFY(program.ClipFrame()->ShownGroup() != nullptr);
    // The frame now shows the collections root, not a deleted group.
    QCOMPARE(program.ClipFrame()->ShownGroup(), tree->CollectionsGroup());
    // Painting the window after the deletion draws the view with its new collection.
    program.MainWindow()->grab();
    // The tool is refused deleting Trash with 1, as the handler refuses it.
    QCOMPARE(runCli(user, {QStringLiteral("delete-collection"), QStringLiteral("Trash")}), 1);
    QVERIFY(program.Quit(true));
    QVERIFY2(user.messages.isEmpty(), qPrintable(user.messages.join('\n')));
}

void TestCliRoutingX11::hostileClientsAreTurnedAway() {
    User user;
    TProgram program(user.Options());
    QCOMPARE(program.Start(), -1);
    TCollectionsTree* tree = treeOf(program);
    QVERIFY(tree);
    const QString socketPath = program.Instance()->SocketPath();
    // The socket grants no read or write to group or others.
    QCOMPARE(QFileInfo(socketPath).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    // A runtime folder others may write to is refused: its socket could be replaced.
    QTemporaryDir shared;
    // Others may read, write and enter this folder, which the instance must refuse.
    QVERIFY(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ReadOther |
                                                     QFile::WriteOther | QFile::ExeOther));
    TInstance exposed(QStringLiteral("Exposed"), shared.path());
    // Started on a folder others may write to, the instance reports failure.
    QCOMPARE(exposed.Start(), TInstance::irFailed);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray huge(4, '\0');
    // A 4-byte big-endian length prefix announcing nearly 4 GiB, with no body behind it.
    qToBigEndian<quint32>(0xFFFFFFF0u, huge.data());
    QByteArray overLimit(4, '\0');
    // A length one byte over TInstance::MaxMessageBytes, followed by 64 KiB of '[' so there is
    // data to read.
    qToBigEndian<quint32>(quint32(TInstance::MaxMessageBytes + 1), overLimit.data());
    overLimit += QByteArray(64 * 1024, '[');
    QByteArray notJson(4, '\0');
    // The declared length 8 matches the eight bytes that follow, so only the content is wrong, not
    // the framing.
    qToBigEndian<quint32>(8u, notJson.data());
    notJson += "\xff\xfe{{{{{{";
    const Case cases[] = {{"length beyond any limit", huge},
                          {"length over the channel's limit", overLimit},
                          {"not a request", notJson}};
    for (const Case& c : cases) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        QVERIFY2(socket.waitForConnected(5000), c.name);
        socket.write(c.bytes);
        socket.flush();
        // Refused: the connection ends without an accepted request.
        QTRY_VERIFY2_WITH_TIMEOUT(socket.state() == QLocalSocket::UnconnectedState ||
                                      socket.bytesAvailable() > 0,
                                  c.name, 10000);
        if (socket.bytesAvailable() > 0)
            QVERIFY2(!socket.readAll().contains("\"code\":0"), c.name);
    }
    // The program still answers, and nothing reached a collection.
    TClipGroup* history = tree->HistoryGroup();
    history->EnsureLoaded(true);
    const int before = history->Count();
    // A collection path leading out of the store fails with 2 and creates nothing under the home.
    QCOMPARE(runCli(user, {QStringLiteral("add"), QStringLiteral("../../outside")}, "x"), 2);
    QCOMPARE(history->Count(), before);
    QVERIFY(!QFileInfo::exists(user.path("/outside")));
    // After the bad connections the program still serves requests.
    QCOMPARE(runCli(user, {QStringLiteral("add")}, "still here"), 0);
    QCOMPARE(history->Count(), before + 1);
    QVERIFY(program.Quit(true));
}

void TestCliRoutingX11::toolWorksAloneWhenNothingRuns() {
    User user;
    // No program runs, so the tool writes the folders itself.
    QCOMPARE(runCli(user, {QStringLiteral("new-collection"), QStringLiteral("Alone")}), 0);
    QCOMPARE(runCli(user, {QStringLiteral("add"), QStringLiteral("Alone")}, "on disk"), 0);
    QCOMPARE(runCli(user, {QStringLiteral("add")}, "history"), 0);
    // The program started afterwards finds what the tool wrote.
    TProgram program(user.Options());
    // The program started afterwards loads the collection and clip the tool wrote.
    QCOMPARE(program.Start(), -1);
    TCollectionsTree* tree = treeOf(program);
    QVERIFY(tree);
    const QModelIndex alone = tree->FindPath(QStringLiteral("Alone"));
    QVERIFY(alone.isValid());
    tree->GroupAt(alone)->EnsureLoaded(true);
    QCOMPARE(tree->GroupAt(alone)->Count(), 1);
    QVERIFY(program.Quit(true));
    // Shut down fully after quitting, so nothing answers the tool's next call.
    program.Shutdown();
    // Gone again: the tool is on its own once more.
    QByteArray out;
    QCOMPARE(runCli(user, {QStringLiteral("list"), QStringLiteral("Alone")}, {}, &out), 0);
    QVERIFY(out.contains("on disk"));
}

void TestCliRoutingX11::programCommandsWithoutProgram_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    // Nothing to steer: "not found"; a wrong call is told as such either way.
    for (const char* command : {"show", "hide", "toggle", "exchange", "pause", "resume"})
        QTest::newRow(command) << QStringList{QString::fromLatin1(command)} << 2;
    QTest::newRow("paste 0") << QStringList{QStringLiteral("paste"), QStringLiteral("0")} << 2;
    // A missing or non-numeric N, or an extra argument, gives 1 whether or not a program runs.
    QTest::newRow("paste without N") << QStringList{QStringLiteral("paste")} << 1;
    QTest::newRow("paste not a number")
        << QStringList{QStringLiteral("paste"), QStringLiteral("x")} << 1;
    QTest::newRow("show with an argument")
        << QStringList{QStringLiteral("show"), QStringLiteral("now")} << 1;
}

void TestCliRoutingX11::programCommandsWithoutProgram() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    User user;
    QCOMPARE(runCli(user, args), code);
}

void TestCliRoutingX11::programCommandsSteerTheProgram() {
    User user;
    TProgram program(user.Options());
    QCOMPARE(program.Start(), -1);
    TCollectionsTree* tree = treeOf(program);
    QVERIFY(tree);
    TfrMain* window = program.MainWindow();
    // The window is exposed before the tool hides and shows it.
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QCOMPARE(runCli(user, {QStringLiteral("hide")}), 0);
    QVERIFY(window->Minimized());
    QCOMPARE(runCli(user, {QStringLiteral("show")}), 0);
    QVERIFY(!window->Minimized());
    // Polled, since the window may become visible only after the command returns.
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(runCli(user, {QStringLiteral("toggle")}), 0);
    QVERIFY(window->Minimized());
    QCOMPARE(runCli(user, {QStringLiteral("toggle")}), 0);
    QVERIFY(!window->Minimized());

    TDesktopCommands* commands = program.DesktopCommands();
    QCOMPARE(runCli(user, {QStringLiteral("pause")}), 0);
    QVERIFY(commands->CapturePaused());
    // The tray icon shows the paused state as well as the commands object.
    QVERIFY(window->TrayIcon()->CapturePaused());
    QCOMPARE(runCli(user, {QStringLiteral("resume")}), 0);
    QVERIFY(!commands->CapturePaused());
    QVERIFY(!window->TrayIcon()->CapturePaused());

    // The history's clips, in the order `list` shows them.
    TClipGroup* history = tree->HistoryGroup();
    history->EnsureLoaded(true);
    // Emptied so the order below holds only the clips added here; exchange on the empty history
    // fails with 2.
    history->Clear();
    QCOMPARE(runCli(user, {QStringLiteral("exchange")}), 2);
    for (const char* text : {"one", "two", "three"})
        QCOMPARE(runCli(user, {QStringLiteral("add")}, text), 0);
    // Reads the texts from memory, index 0 being the newest.
    const auto order = [history] {
        QList<QByteArray> out;
        for (int i = 0; i < history->Count(); ++i)
            out << static_cast<TTextClip*>(history->Clip(i))->GetText();
        return out;
    };
    QCOMPARE(order(), (QList<QByteArray>{"three", "two", "one"}));
    QCOMPARE(runCli(user, {QStringLiteral("exchange")}), 0);
    // exchange swaps the two newest: three, two, one becomes two, three, one.
    QCOMPARE(order(), (QList<QByteArray>{"two", "three", "one"}));
    // Pasting clip 2 makes it the newest (the paste itself: tst_gui_privacy).
    QCOMPARE(runCli(user, {QStringLiteral("paste"), QStringLiteral("2")}), 0);
    QCOMPARE(order(), (QList<QByteArray>{"one", "two", "three"}));
    // With three clips, index 3 names none: 2, and the order stays.
    QCOMPARE(runCli(user, {QStringLiteral("paste"), QStringLiteral("3")}), 2);
    QCOMPARE(order(), (QList<QByteArray>{"one", "two", "three"}));
    // A dialog waiting for the user holds off what changes the history only.
    {
        QDialog dialog(window);
        dialog.setModal(true);
        dialog.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        // The dialog makes exchange fail with 3, yet pause below still succeeds.
        QCOMPARE(runCli(user, {QStringLiteral("exchange")}), 3);
        QCOMPARE(order(), (QList<QByteArray>{"one", "two", "three"}));
        QCOMPARE(runCli(user, {QStringLiteral("pause")}), 0);
        QVERIFY(commands->CapturePaused());
    }
    QVERIFY(program.Quit(true));
    QVERIFY2(user.messages.isEmpty(), qPrintable(user.messages.join('\n')));
}

void TestCliRoutingX11::searchPrintsMatches_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    // Collection, position and first line of each match, in the collection's order.
    QTest::addColumn<QStringList>("found");
    // The same answers from the folder and from the program holding the collections.
    for (const bool running : {false, true}) {
        const char* where = running ? "program" : "alone";
        // Matching ignores case; "alphabet soup", added last, is at 0 and "Alpha beta" at 2.
        QTest::addRow("%s, %s", "any case", where)
            << running << QStringList{QStringLiteral("ALPHA")} << 0
            << QStringList{"0 alphabet soup", "2 Alpha beta"};
        // The match is in the second line, but the output shows the clip's first line.
        QTest::addRow("%s, %s", "below the first line", where)
            << running << QStringList{QStringLiteral("hidden")} << 0
            << QStringList{"1 gamma DELTA"};
        QTest::addRow("%s, %s", "regex", where)
            << running << QStringList{QStringLiteral("--regex"), QStringLiteral("^gamma\\s")} << 0
            << QStringList{"1 gamma DELTA"};
        QTest::addRow("%s, %s", "all collections", where)
            << running << QStringList{QStringLiteral("--all"), QStringLiteral("alpha")} << 0
            << QStringList{"Clipboard 0 alphabet soup", "Clipboard 2 Alpha beta",
                           "Work 0 work alpha"};
        QTest::addRow("%s, %s", "nothing matches", where)
            << running << QStringList{QStringLiteral("zzz")} << 2 << QStringList{};
        QTest::addRow("%s, %s", "bad expression", where)
            << running << QStringList{QStringLiteral("--regex"), QStringLiteral("(")} << 1
            << QStringList{};
        QTest::addRow("%s, %s", "no pattern", where)
            << running << QStringList{} << 1 << QStringList{};
    }
}

void TestCliRoutingX11::searchPrintsMatches() {
    QFETCH(bool, running);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QStringList, found);
    User user;
    // The data is written by the tool alone before any program starts, so both runs search the
    // same clips.
    QCOMPARE(runCli(user, {QStringLiteral("new-collection"), QStringLiteral("Work")}), 0);
    QCOMPARE(runCli(user, {QStringLiteral("add"), QStringLiteral("Work")}, "work alpha"), 0);
    for (const char* text : {"Alpha beta", "gamma DELTA\nhidden line", "alphabet soup"})
        QCOMPARE(runCli(user, {QStringLiteral("add")}, text), 0);
    std::unique_ptr<TProgram> program;
    if (running) {
        program = std::make_unique<TProgram>(user.Options());
        QCOMPARE(program->Start(), -1);
    }
    QByteArray out;
    QCOMPARE(runCli(user, QStringList{QStringLiteral("search")} + args, {}, &out), code);
    QStringList lines;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        // list's columns: position, kind, complete, file name, first line.
        QStringList columns = QString::fromUtf8(line).split(QLatin1Char('\t'));
        const bool all = args.contains(QStringLiteral("--all"));
        // --all adds the collection column, six columns instead of five.
        QVERIFY(columns.size() == (all ? 6 : 5));
        // Keeps the collection when present, the position and the last column, the first line,
        // e.g. "Clipboard 0 alphabet soup".
        lines << (all ? columns[0] + QLatin1Char(' ') : QString()) + columns[all ? 1 : 0] +
                     QLatin1Char(' ') + columns.last();
    }
    QCOMPARE(lines, found);
}

// The texts of a history as its index on disk lists them, newest first.
QList<QByteArray> storedTexts(const QString& folder) {
    QList<QByteArray> out;
    // Reads the history's index file directly, in its stored order; no index gives an empty list.
    QFile index(folder + QLatin1String("fat.ini"));
    if (!index.open(QIODevice::ReadOnly))
        return out;
    for (const TIndexEntry& entry : parseIndex(index.readAll()).Entries) {
        QFile clip(folder + entry.FileName);
        // An index entry whose clip file is gone shows up as "<missing>".
        out << (clip.open(QIODevice::ReadOnly) ? clip.readAll() : QByteArray("<missing>"));
    }
    return out;
}

void TestCliRoutingX11::bulkAdd_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<QByteArray>>("top"); // the history's first clips afterwards
    QTest::addColumn<int>("count");
    // CRLF ends a line like LF and empty lines are skipped, so three clips result; the last line
    // read ends up newest.
    const QByteArray lines = "one\ntwo\r\n\n\nthree";
    // The explicit length keeps the NUL bytes; records are "a\nb", "c" and an empty one, which is
    // skipped, so the newline stays inside the first clip.
    const QByteArray records("a\nb\0c\0\0", 7);
    // 3,000 long lines: more than one request's worth, more than the history keeps.
    QByteArray many;
    for (int i = 0; i < 3000; ++i)
        many += "line " + QByteArray::number(i) + ' ' + QByteArray(400, 'x') + '\n';
    const QByteArray last = "line 2999 " + QByteArray(400, 'x');
    const QByteArray before = "line 2998 " + QByteArray(400, 'x');
    // Each case below runs once with the tool alone and once with a program running.
    for (const bool running : {false, true}) {
        const char* where = running ? "to the program" : "alone";
        QTest::addRow("lines, %s", where)
            << running << QStringList{QStringLiteral("--lines")} << lines << 0
            << QList<QByteArray>{"three", "two", "one"} << 3;
        QTest::addRow("NUL records, %s", where)
            << running << QStringList{QStringLiteral("-0")} << records << 0
            << QList<QByteArray>{"c", "a\nb"} << 2;
        QTest::addRow("nothing but separators, %s", where)
            << running << QStringList{QStringLiteral("--lines")} << QByteArray("\n\r\n\n") << 0
            << QList<QByteArray>{} << 0;
        QTest::addRow("both options, %s", where)
            << running << QStringList{QStringLiteral("--lines"), QStringLiteral("-0")} << lines << 1
            << QList<QByteArray>{} << 0;
        // "Nowhere" names the target collection; it does not exist, so 2 and nothing stored.
        QTest::addRow("no such collection, %s", where)
            << running << QStringList{QStringLiteral("--lines"), QStringLiteral("Nowhere")} << lines
            << 2 << QList<QByteArray>{} << 0;
    }
    // Only the history's 1,000 newest clips remain, with the last line read on top.
    QTest::addRow("3,000 lines to the program")
        << true << QStringList{QStringLiteral("--lines")} << many << 0
        << QList<QByteArray>{last, before} << 1000;
}

void TestCliRoutingX11::bulkAdd() {
    QFETCH(bool, running);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QList<QByteArray>, top);
    QFETCH(int, count);
    User user;
    std::unique_ptr<TProgram> program;
    TClipGroup* history = nullptr;
    if (running) {
        program = std::make_unique<TProgram>(user.Options());
        QCOMPARE(program->Start(), -1);
        TCollectionsTree* tree = treeOf(*program);
        QVERIFY(tree);
        history = tree->HistoryGroup();
        history->EnsureLoaded(true);
        // Emptied so the counts below are the command's alone.
        history->Clear();
    }
    QCOMPARE(runCli(user, QStringList{QStringLiteral("add")} + args, input), code);
    // Durable when the command returns: the index on disk names every clip.
    const QList<QByteArray> stored = storedTexts(user.path("/data/Norvane/Tessaro/Clipboard/"));
    QCOMPARE(stored.size(), count);
    // Only the leading clips listed in top are compared by text; the rest only by count.
    QCOMPARE(stored.mid(0, top.size()), top);
    if (history) {
        // The program's own list is the one on disk.
        QCOMPARE(history->Count(), count);
        for (int i = 0; i < top.size(); ++i)
            QCOMPARE(static_cast<TTextClip*>(history->Clip(i))->GetText(), top[i]);
        QVERIFY(program->Quit(true));
        QVERIFY2(user.messages.isEmpty(), qPrintable(user.messages.join('\n')));
    }
}

void TestCliRoutingX11::queriesAnsweredByProgram() {
    User user;
    TProgram program(user.Options());
    QCOMPARE(program.Start(), -1);
    TCollectionsTree* tree = treeOf(program);
    QVERIFY(tree);
    TClipGroup* history = tree->HistoryGroup();
    history->EnsureLoaded(true);
    history->Clear();
    QCOMPARE(
        runCli(user, {QStringLiteral("add"), QStringLiteral("--lines")}, "alpha one\nbeta two\n"),
        0);
    // The folder changes behind the program's back: the answers are still its own.
    QVERIFY(QFile::remove(history->IndexPath()));
    const auto lines = [](const QByteArray& out) {
        QStringList firsts;
        for (const QByteArray& line : out.split('\n'))
            if (!line.isEmpty())
                firsts << QString::fromUtf8(line).split(QLatin1Char('\t')).last();
        return firsts;
    };
    QByteArray out;
    QCOMPARE(runCli(user, {QStringLiteral("list")}, {}, &out), 0);
    QCOMPARE(lines(out), (QStringList{"beta two", "alpha one"}));
    QCOMPARE(runCli(user, {QStringLiteral("get"), QStringLiteral("1")}, {}, &out), 0);
    // get prints the clip's text alone, with no trailing newline.
    QCOMPARE(out, QByteArray("alpha one"));
    QCOMPARE(runCli(user, {QStringLiteral("search"), QStringLiteral("ALPHA")}, {}, &out), 0);
    // The search hit is clip 1, "alpha one", printed first with its position.
    QCOMPARE(out.left(2), QByteArray("1\t"));
    // Two clips, so index 2 names none; a missing collection and a search with no match also give
    // 2.
    QCOMPARE(runCli(user, {QStringLiteral("get"), QStringLiteral("2")}, {}, &out), 2);
    QCOMPARE(runCli(user, {QStringLiteral("list"), QStringLiteral("Nope")}, {}, &out), 2);
    QCOMPARE(runCli(user, {QStringLiteral("search"), QStringLiteral("zzz")}, {}, &out), 2);
    // A dialog waiting for the user holds off changes, not questions.
    {
        QDialog dialog(program.MainWindow());
        dialog.setModal(true);
        dialog.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        // The modal dialog does not hold off list, which still sees both clips.
        QCOMPARE(runCli(user, {QStringLiteral("list")}, {}, &out), 0);
        QCOMPARE(lines(out).size(), 2);
    }
    QVERIFY(program.Quit(true));
}

// The program needs the widgets application; the server is up before it connects.
TESSARO_X11_WIDGETS_TEST_MAIN(TestCliRoutingX11, TGuardedApplication<QApplication>)

#include "tst_cli_routing_x11.moc"
