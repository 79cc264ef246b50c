// The single instance between real processes: a second start finds the first,
// asks it forward and ends with 0; a lock left by a killed instance does not
// block the next start; the channel answers requests and survives bad ones.

#include "shell/startup/instance.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>

using namespace tessaro;

namespace {

// The helper program takes the instance folder as its only argument. Its first line of output is
// "primary" or "secondary", and each start it brings forward makes it print "forward".
const QString Helper = QStringLiteral(TESSARO_BIN_DIR "/instancehelper");

// Starts the helper in `dir` and waits for its first line.
bool startHelper(QProcess& process, const QString& dir, QByteArray* firstLine) {
    // Fails if the process does not start within 5 s, or if any single wait for output passes 5 s
    // without a full line. On failure firstLine is left untouched.
    process.start(Helper, {dir});
    if (!process.waitForStarted(5000))
        return false;
    while (!process.canReadLine())
        if (!process.waitForReadyRead(5000))
            return false;
    *firstLine = process.readLine().trimmed();
    return true;
}

// Reads and discards lines until one matches. Each wait is limited to 5 s, but the total time has
// no limit while output keeps coming. Lines consumed here are gone for later calls.
bool waitForLine(QProcess& process, const QByteArray& line) {
    for (;;) {
        while (process.canReadLine())
            if (process.readLine().trimmed() == line)
                return true;
        if (!process.waitForReadyRead(5000))
            return false;
    }
}

} // namespace

class TestInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStartBringsFirstForward();
    void simultaneousStarts();
    void killedInstanceDoesNotBlock();
    void channelAnswersCommands();
    void channelSurvivesBadRequests();
    void secondStartTellsTheUser();
    void rolesInOneProcess();
    void noRunningInstance();
};

void TestInstance::secondStartBringsFirstForward() {
    QTemporaryDir dir;
    QProcess first;
    QByteArray line;
    QVERIFY(startHelper(first, dir.path(), &line));
    QCOMPARE(line, QByteArray("primary"));

    // Two rounds show that the first instance keeps answering after serving a second start. Each
    // round needs a normal exit with code 0 and one "forward" line.
    for (int round = 0; round < 2; ++round) {
        QProcess second;
        QVERIFY(startHelper(second, dir.path(), &line));
        QCOMPARE(line, QByteArray("secondary"));
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(waitForLine(first, "forward"));
    }
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

void TestInstance::simultaneousStarts() {
    // Started together, exactly one holds the instance; the others may find it
    // before it listens and still reach it.
    QTemporaryDir dir;
    constexpr int Count = 5;
    QProcess processes[Count];
    for (QProcess& p : processes)
        p.start(Helper, {dir.path()});
    int primary = -1;
    for (int i = 0; i < Count; ++i) {
        while (!processes[i].canReadLine())
            QVERIFY(processes[i].waitForReadyRead(5000));
        const QByteArray line = processes[i].readLine().trimmed();
        if (line == "primary") {
            // A second "primary" line finds primary already set and fails here, so at most one
            // process may hold the instance.
            QCOMPARE(primary, -1);
            primary = i;
        } else {
            QCOMPARE(line, QByteArray("secondary"));
        }
    }
    QVERIFY(primary >= 0);
    for (int i = 0; i < Count; ++i) {
        if (i == primary)
            continue;
        QVERIFY(processes[i].waitForFinished(5000));
        QCOMPARE(processes[i].exitCode(), 0);
        // One "forward" line per secondary, four in all for five processes.
        QVERIFY(waitForLine(processes[primary], "forward"));
    }
    processes[primary].kill();
    processes[primary].waitForFinished();
}

void TestInstance::killedInstanceDoesNotBlock() {
    QTemporaryDir dir;
    QProcess first;
    QByteArray line;
    QVERIFY(startHelper(first, dir.path(), &line));
    QCOMPARE(line, QByteArray("primary"));
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(5000));
    // The dead instance left its lock file and socket file behind.
    TInstance probe(QString::fromLatin1(InstanceName), dir.path());
    QVERIFY(QFile::exists(probe.LockPath()));
    QVERIFY(QFile::exists(probe.SocketPath()));

    QProcess next;
    QVERIFY(startHelper(next, dir.path(), &line));
    QCOMPARE(line, QByteArray("primary"));
    // And the new instance is the one later starts reach.
    QProcess third;
    // A later start must become secondary to the new primary and reach it, not the dead one.
    QVERIFY(startHelper(third, dir.path(), &line));
    QCOMPARE(line, QByteArray("secondary"));
    QVERIFY(third.waitForFinished(5000));
    QCOMPARE(third.exitCode(), 0);
    QVERIFY(waitForLine(next, "forward"));
    next.kill();
    next.waitForFinished();
}

void TestInstance::channelAnswersCommands() {
    QTemporaryDir dir;
    QProcess first;
    QByteArray line;
    QVERIFY(startHelper(first, dir.path(), &line));
    QCOMPARE(line, QByteArray("primary"));
    TInstance client(QString::fromLatin1(InstanceName), dir.path());

    TInstanceReply reply;
    const QString unicode = QStringLiteral("Grüße «x»");
    // echo joins its arguments with single spaces: "Grüße «x»" and "2" give "Grüße «x» 2". This
    // also checks that non-ASCII text survives the round trip.
    QVERIFY(client.SendToRunning({QStringLiteral("echo"), unicode, QStringLiteral("2")}, &reply));
    QCOMPARE(reply.Code, 0);
    QCOMPARE(reply.Text, unicode + QStringLiteral(" 2"));

    QVERIFY(client.SendToRunning({QStringLiteral("frobnicate")}, &reply));
    QCOMPARE(reply.Code, int(TInstance::ReplyUnknownCommand));

    // A message near the limit goes through whole.
    const QString big(400000, QLatin1Char('a'));
    QVERIFY(client.SendToRunning({QStringLiteral("echo"), big}, &reply));
    QCOMPARE(reply.Text.size(), big.size());
    // One beyond it is refused by the sender.
    QVERIFY(!client.SendToRunning(
        {QStringLiteral("echo"), QString(TInstance::MaxMessageBytes, QLatin1Char('a'))}));

    // An answer of many megabytes, sent after the handler kept the program busy
    // for longer than a silent client may wait, arrives whole.
    QVERIFY(client.SendToRunning(
        {QStringLiteral("bytes"), QStringLiteral("6000"), QStringLiteral("8000000")}, &reply,
        60000));
    QCOMPARE(reply.Code, 0);
    QCOMPARE(reply.Data.size(), 8000000);
    QCOMPARE(reply.Data.right(3), QByteArray("fgh"));

    // quit answers "bye", after which the helper exits with code 0.
    QVERIFY(client.SendToRunning({QStringLiteral("quit")}, &reply));
    QCOMPARE(reply.Text, QStringLiteral("bye"));
    QVERIFY(first.waitForFinished(5000));
    QCOMPARE(first.exitCode(), 0);
}

void TestInstance::channelSurvivesBadRequests() {
    QTemporaryDir dir;
    QProcess first;
    QByteArray line;
    QVERIFY(startHelper(first, dir.path(), &line));
    TInstance client(QString::fromLatin1(InstanceName), dir.path());

    // Talks to the socket directly, without TInstance framing. It reads until the server
    // disconnects or stays silent for 2 s, and returns false only if it cannot connect.
    auto rawExchange = [&](const QByteArray& bytes, QByteArray* answer) {
        QLocalSocket socket;
        socket.connectToServer(client.SocketPath());
        if (!socket.waitForConnected(2000))
            return false;
        socket.write(bytes);
        socket.waitForBytesWritten(2000);
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(2000))
            *answer += socket.readAll();
        *answer += socket.readAll();
        return true;
    };
    // Prefixes the payload with its length as four big-endian bytes: "[]" becomes 00 00 00 02
    // followed by "[]".
    auto framed = [](const QByteArray& payload) {
        QByteArray out(4, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(payload.size()), out.data());
        return out + payload;
    };

    QByteArray answer;
    // A length of 4 GB is cut off without reading or allocating.
    QVERIFY(rawExchange(QByteArray("\xff\xff\xff\xf0", 4) + "xxxx", &answer));
    QVERIFY(answer.isEmpty());
    answer.clear();
    // Each malformed body gets a compact JSON answer with code 65: text that is not JSON, an array
    // with items, and an empty array.
    QVERIFY(rawExchange(framed("not json"), &answer));
    QVERIFY(answer.contains("\"code\":65"));
    answer.clear();
    QVERIFY(rawExchange(framed("[1,2]"), &answer));
    QVERIFY(answer.contains("\"code\":65"));
    answer.clear();
    QVERIFY(rawExchange(framed("[]"), &answer));
    QVERIFY(answer.contains("\"code\":65"));

    // A client that connects and stays silent does not keep others out.
    QLocalSocket silent;
    silent.connectToServer(client.SocketPath());
    QVERIFY(silent.waitForConnected(2000));
    TInstanceReply reply;
    QVERIFY(client.SendToRunning({QStringLiteral("echo"), QStringLiteral("still")}, &reply));
    QCOMPARE(reply.Text, QStringLiteral("still"));
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

void TestInstance::secondStartTellsTheUser() {
    QTemporaryDir dir;
    QProcess first;
    QByteArray line;
    QVERIFY(startHelper(first, dir.path(), &line));
    QCOMPARE(line, QByteArray("primary"));
    TInstance second(QString::fromLatin1(InstanceName), dir.path());
    QCOMPARE(second.Start(), TInstance::irSecondary);
    QStringList shown;
    const int code =
        AnswerSecondStart(second, [&](const QString& text, const QString& caption, unsigned flags) {
            shown << caption << text << QString::number(flags, 16);
            return int(IDOK);
        });
    QCOMPARE(code, 0);
    // The running one came forward: no box waits for the user.
    QVERIFY(shown.isEmpty());
    QVERIFY(waitForLine(first, "forward"));
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

void TestInstance::rolesInOneProcess() {
    QTemporaryDir dir;
    // first stays alive to the end of the function, so it holds the instance for the next two
    // starts in the same process.
    TInstance first(QString::fromLatin1(InstanceName), dir.path());
    QCOMPARE(first.Start(), TInstance::irPrimary);
    TInstance second(QString::fromLatin1(InstanceName), dir.path());
    QCOMPARE(second.Start(), TInstance::irSecondary);
    // Another name is another program.
    TInstance other(QStringLiteral("Other"), dir.path());
    QCOMPARE(other.Start(), TInstance::irPrimary);

    QString error;
    // The folder does not exist, so Start fails, and the error text names the path.
    TInstance nowhere(QString::fromLatin1(InstanceName), dir.path() + QStringLiteral("/missing"));
    QCOMPARE(nowhere.Start(&error), TInstance::irFailed);
    QVERIFY(error.contains(QStringLiteral("missing")));
}

void TestInstance::noRunningInstance() {
    QTemporaryDir dir;
    TInstance client(QString::fromLatin1(InstanceName), dir.path());
    QElapsedTimer timer;
    timer.start();
    // With no server at all, a 300 ms limit must give up quickly. A null reply pointer is allowed
    // when no answer is wanted.
    QVERIFY(!client.SendToRunning({QStringLiteral("echo")}, nullptr, 300));
    QVERIFY(timer.elapsed() < 2000);
}

// QTEST_GUILESS_MAIN uses a QCoreApplication, since these tests need no widgets.
QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
