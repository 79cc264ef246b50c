// The real `tessaro` executable on a private X server with a window manager,
// as a user's session runs it: its window maps, a foreign copy lands in the
// history, a second start answers and ends with 0, and the session's end
// (SIGTERM) closes it with 0 and its state saved, even while it starts; so does
// the window's close box once the exit question is answered.

#include "tst_gui_support.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

using namespace tessaro;

class TestGuiSmoke : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void windowMapsAndCaptures();
    void secondStartEndsWithZero();
    void sessionEndClosesWithZero();
    void closeBoxAsksThenExitsWithZero();
    void signalWhileStartingSaves();

private:
    QProcessEnvironment environment() const { return m_home->environment(); }
    // Top-level windows of `pid` that are mapped.
    QStringList windowsOf(qint64 pid) const;
    // The program's main window (the splash has no title).
    QString mainWindowOf(qint64 pid) const;
    QByteArray cli(const QStringList& args) const;

    QTemporaryDir m_dir;
    std::unique_ptr<test::ProgramFolders> m_home;
    std::unique_ptr<QProcess> m_tessaro;
    QByteArray m_stderr;
};

QStringList TestGuiSmoke::windowsOf(qint64 pid) const {
    QByteArray out;
    test::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--pid"), QString::number(pid)},
                  &out);
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TestGuiSmoke::mainWindowOf(qint64 pid) const {
    for (const QString& window : windowsOf(pid)) {
        QByteArray name;
        test::xdotool({QStringLiteral("getwindowname"), window}, &name);
        if (name.trimmed() == "Tessaro")
            return window;
    }
    return {};
}

QByteArray TestGuiSmoke::cli(const QStringList& args) const {
    QByteArray out;
    test::runTool(QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli"), args, &out, {}, environment());
    return out;
}

void TestGuiSmoke::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_home = std::make_unique<test::ProgramFolders>(m_dir.filePath(QStringLiteral("home")));
    m_tessaro = std::make_unique<QProcess>();
    m_tessaro->setProcessEnvironment(environment());
    m_tessaro->start(QStringLiteral(TESSARO_BIN_DIR "/tessaro"), {});
    QVERIFY(m_tessaro->waitForStarted(kGuiWaitMs));
}

void TestGuiSmoke::cleanup() {
    if (m_tessaro)
        m_stderr += m_tessaro->readAllStandardError();
    if (QTest::currentTestFailed())
        qWarning().noquote() << "tessaro said:" << m_stderr;
}

void TestGuiSmoke::windowMapsAndCaptures() {
    // The splash may map first; the main window carries the program's name.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QString& window : windowsOf(m_tessaro->processId())) {
                QByteArray name;
                test::xdotool({QStringLiteral("getwindowname"), window}, &name);
                if (name.trimmed() == "Tessaro")
                    return true;
            }
            return false;
        },
        kGuiWaitMs));

    QVERIFY(test::foreignCopy("copied while tessaro runs"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return cli({QStringLiteral("get"), QStringLiteral("0")}) == "copied while tessaro runs";
        },
        kGuiWaitMs));
}

void TestGuiSmoke::secondStartEndsWithZero() {
    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(QStringLiteral(TESSARO_BIN_DIR "/tessaro"), {});
    QVERIFY(second.waitForStarted(kGuiWaitMs));
    // Its message box waits for the user, who presses Enter.
    const QDeadlineTimer deadline(kGuiWaitMs);
    while (second.state() == QProcess::Running && !deadline.hasExpired()) {
        const QStringList boxes = windowsOf(second.processId());
        if (!boxes.isEmpty()) {
            test::xdotool(
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), boxes.first()});
            test::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        }
        second.waitForFinished(200);
    }
    QCOMPARE(second.state(), QProcess::NotRunning);
    const QByteArray said = second.readAllStandardError();
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(said.contains("Tessaro is already started."), said);
    // The first one runs on.
    QCOMPARE(m_tessaro->state(), QProcess::Running);
}

void TestGuiSmoke::sessionEndClosesWithZero() {
    m_tessaro->terminate();
    QVERIFY(m_tessaro->waitForFinished(kGuiWaitMs));
    QCOMPARE(m_tessaro->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_tessaro->exitCode(), 0);
    // The state went to the settings store and the history stays.
    QVERIFY(QFile::exists(m_home->root() + QStringLiteral("/config/tessaro/user.reg")));
    QCOMPARE(cli({QStringLiteral("get"), QStringLiteral("0")}),
             QByteArray("copied while tessaro runs"));
}

void TestGuiSmoke::closeBoxAsksThenExitsWithZero() {
    QProcess tessaro;
    tessaro.setProcessEnvironment(environment());
    tessaro.start(QStringLiteral(TESSARO_BIN_DIR "/tessaro"), {});
    QVERIFY(tessaro.waitForStarted(kGuiWaitMs));
    QString window;
    QVERIFY(QTest::qWaitFor([&] { return !(window = mainWindowOf(tessaro.processId())).isEmpty(); },
                            kGuiWaitMs));
    // The window manager's close (Alt+F4 in openbox) asks "exit?"; Enter says yes.
    QVERIFY(test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
    QVERIFY(
        QTest::qWaitFor([&] { return windowsOf(tessaro.processId()).size() >= 2; }, kGuiWaitMs));
    const QStringList windows = windowsOf(tessaro.processId());
    for (const QString& w : windows)
        if (w != window)
            test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), w});
    // The question holds the program.
    QCOMPARE(tessaro.state(), QProcess::Running);
    QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY(QTest::qWaitFor([&] { return tessaro.state() == QProcess::NotRunning; }, kGuiWaitMs));
    QCOMPARE(tessaro.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tessaro.exitCode(), 0);
}

// A session that ends while the program is still starting must not lose the
// settings: the signal waits until the window can close as usual.
void TestGuiSmoke::signalWhileStartingSaves() {
    test::ProgramFolders home(m_dir.filePath(QStringLiteral("early")));
    const QString trace = m_dir.filePath(QStringLiteral("early-trace"));
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("TESSARO_TRACE_FILE"), trace);
    QProcess tessaro;
    tessaro.setProcessEnvironment(env);
    tessaro.start(QStringLiteral(TESSARO_BIN_DIR "/tessaro"), {});
    QVERIFY(tessaro.waitForStarted(kGuiWaitMs));
    QDeadlineTimer deadline(kGuiWaitMs);
    while (!QFileInfo(trace).size() && !deadline.hasExpired())
        QThread::usleep(200);
    tessaro.terminate();
    QVERIFY(tessaro.waitForFinished(kGuiWaitMs));
    QCOMPARE(tessaro.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tessaro.exitCode(), 0);
    QVERIFY(QFile::exists(home.root() + QStringLiteral("/config/tessaro/user.reg")));
}

TESSARO_GUI_TEST_MAIN(TestGuiSmoke)
#include "tst_gui_smoke.moc"
