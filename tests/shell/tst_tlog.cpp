// The start-up log: its line format, that the file holds the current run only,
// and the last-chance handler that turns an escaped error into a log line.

#include "shell/startup/guardedapplication.h"
#include "shell/startup/log.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace tessaro;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Throws from its event handler, as a faulty slot or paint handler would.
class TThrower : public QObject {
public:
    int Handled = 0;
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("list index out of bounds (7)");
        if (event->type() == QEvent::User + 1)
            throw 42;
        if (event->type() == QEvent::User + 2) {
            ++Handled;
            return true;
        }
        return QObject::event(event);
    }
};

} // namespace

class TestTLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineFormat_data();
    void lineFormat();
    void formattedAdd();
    void holdsCurrentRunOnly();
    void createsMissingFolders();
    void unwritableFolderIsIgnored();
    void defaultPath();
    void escapedErrorsAreLogged();
    void lineCountIsBounded();
};

void TestTLog::lineFormat_data() {
    QTest::addColumn<qint64>("ticks");
    QTest::addColumn<QString>("line");
    QTest::newRow("seconds and ms") << qint64(12345) << "12.345 sec: text";
    QTest::newRow("ms not padded") << qint64(5007) << "5.7 sec: text";
    QTest::newRow("whole second") << qint64(60000) << "60.0 sec: text";
    QTest::newRow("under a second") << qint64(999) << "0.999 sec: text";
    QTest::newRow("long uptime") << qint64(4000000123) << "4000000.123 sec: text";
}

void TestTLog::lineFormat() {
    QFETCH(qint64, ticks);
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Log/Quorrin.log"));
    {
        TLog log(path, [ticks] { return ticks; });
        log.Add(QStringLiteral("text"));
        QCOMPARE(log.Lines(), QStringList{line});
        // Written at once, not only when the log closes.
        QCOMPARE(readAll(path), line.toUtf8() + '\n');
    }
}

void TestTLog::formattedAdd() {
    QTemporaryDir dir;
    TLog log(dir.filePath(QStringLiteral("Quorrin.log")), [] { return qint64(1500); });
    log.AddFmt(QStringLiteral("Exception: %s"), {QStringLiteral("Access violation")});
    log.AddFmt(QStringLiteral("%d of %s"), {3, QStringLiteral("ünïcode")});
    QCOMPARE(log.Lines(), (QStringList{QStringLiteral("1.500 sec: Exception: Access violation"),
                                       QStringLiteral("1.500 sec: 3 of ünïcode")}));
}

void TestTLog::holdsCurrentRunOnly() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quorrin.log"));
    qint64 ticks = 1000;
    {
        TLog log(path, [&] { return ticks++; });
        log.Add(QStringLiteral("first run"));
    }
    QCOMPARE(readAll(path), QByteArray("1.0 sec: first run\n"));
    {
        TLog log(path, [&] { return ticks++; });
        log.Add(QStringLiteral("second run"));
        QCOMPARE(readAll(path), QByteArray("1.1 sec: second run\n"));
    }
    // A run without any line leaves an empty file, not the last run's lines.
    { TLog log(path); }
    QCOMPARE(readAll(path), QByteArray());
}

void TestTLog::createsMissingFolders() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state/tessaro/Log/Quorrin.log"));
    TLog log(path, [] { return qint64(0); });
    log.Add(QStringLiteral("x"));
    QCOMPARE(readAll(path), QByteArray("0.0 sec: x\n"));
    QCOMPARE(QFile::permissions(dir.filePath(QStringLiteral("state/tessaro/Log"))) & 0x0077,
             QFileDevice::Permissions());
}

void TestTLog::unwritableFolderIsIgnored() {
    QTemporaryDir dir;
    // A file where the folder should be: the log keeps its lines and goes on.
    QFile blocker(dir.filePath(QStringLiteral("Log")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TLog log(dir.filePath(QStringLiteral("Log/Quorrin.log")));
    log.Add(QStringLiteral("a"));
    log.Add(QStringLiteral("b"));
    QCOMPARE(log.Lines().size(), 2);
}

void TestTLog::defaultPath() {
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    QCOMPARE(TLog::DefaultFilePath(), QStringLiteral("/somewhere/state/tessaro/Log/Quorrin.log"));
    qputenv("XDG_STATE_HOME", "relative/state");
    QCOMPARE(TLog::DefaultFilePath(),
             QDir::homePath() + QStringLiteral("/.local/state/tessaro/Log/Quorrin.log"));
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(TLog::DefaultFilePath(),
             QDir::homePath() + QStringLiteral("/.local/state/tessaro/Log/Quorrin.log"));
    if (!saved.isNull())
        qputenv("XDG_STATE_HOME", saved);
    // The real clock: milliseconds that move forward.
    const qint64 before = TLog::SystemTicks();
    QTest::qWait(20);
    QVERIFY(TLog::SystemTicks() >= before + 20);
}

void TestTLog::escapedErrorsAreLogged() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quorrin.log"));
    TLog log(path, [] { return qint64(2003); });
    auto* app = static_cast<TGuardedApplication<QApplication>*>(QCoreApplication::instance());
    app->SetGuardLog(&log);

    TThrower thrower;
    QEvent user(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &user), false);
    QEvent unknown(QEvent::Type(QEvent::User + 1));
    QCoreApplication::sendEvent(&thrower, &unknown);
    // Posted events reach the handler through the event loop, which goes on.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 2)));
    QCoreApplication::processEvents();
    QCOMPARE(thrower.Handled, 1);
    app->SetGuardLog(nullptr);

    const QStringList expected{QStringLiteral("2.3 sec: Exception: list index out of bounds (7)"),
                               QStringLiteral("2.3 sec: Exception: unknown error"),
                               QStringLiteral("2.3 sec: Exception: list index out of bounds (7)")};
    QCOMPARE(log.Lines(), expected);
    QCOMPARE(readAll(path), (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());

    // Without a log of its own the handler uses the process's log.
    TLog global(dir.filePath(QStringLiteral("global.log")), [] { return qint64(0); });
    SetLog(&global);
    QCoreApplication::sendEvent(&thrower, &user);
    SetLog(nullptr);
    QCOMPARE(global.Lines().size(), 1);
}

void TestTLog::lineCountIsBounded() {
    QTemporaryDir dir;
    // Kept off the disk (the folder is a file): a thousand rewrites say nothing more.
    QFile blocker(dir.filePath(QStringLiteral("Log")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qint64 ticks = 0;
    TLog log(dir.filePath(QStringLiteral("Log/Quorrin.log")), [&] { return ticks++; });
    for (int i = 0; i < TLog::MaxLines + 50; ++i)
        log.Add(QString::number(i));
    QCOMPARE(log.Lines().size(), TLog::MaxLines);
    QCOMPARE(log.Lines().last(), QStringLiteral("1.49 sec: 1049"));
}

int main(int argc, char** argv) {
    // The program's own application class: the widgets one, guarded.
    TGuardedApplication<QApplication> app(argc, argv);
    TestTLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tlog.moc"
