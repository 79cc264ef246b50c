// The whole program on a Wayland compositor: `tessaro` started on a headless
// sway of the test's own with WAYLAND_DISPLAY and no DISPLAY runs as a native
// Wayland window, captures what wl-copy copies, and `tessaro-cli paste N`
// types the clip into the window that has the focus (the probe, a Qt program
// on the wayland platform) through the virtual keyboard.

#include "platform/wayland/waylandconnection.h"
#include "platform/wayland/waylandkeyinjector.h"
#include "support/swaysession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;

namespace {

// Starts the built tessaro under a headless sway session owned by the test and checks it from
// outside. Sway's window tree, read over its IPC socket, shows the window. The clipboard history
// file's ClipCount shows what wl-copy copied. A probe window reports what tessaro-cli typed into
// it. This process runs offscreen; only the child processes get a Wayland environment, with a
// temporary home. The slots depend on their order: m_program, started in the first slot, keeps
// running through the next two, and the clips captured in the second are the ones pasted in the
// third.
test::SwaySession* g_sway = nullptr;
// Used for each process start and wait, and for every QTRY timeout below.
constexpr int kWaitMs = 20000;
constexpr int kVkF12 = 123;

// Polls every 5 ms with qWait instead of blocking, so this process keeps handling events while the
// child runs. After kWaitMs it stops waiting and returns whatever was written, stdout first and
// then stderr.
QByteArray run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(kWaitMs))
        return "(did not start)";
    const QDeadlineTimer deadline(kWaitMs);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    return p.readAllStandardOutput() + p.readAllStandardError();
}

} // namespace

class TestProgramWayland : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QProcess m_program;
    QList<QProcess*> m_helpers;

    // tessaro and tessaro-cli both get this environment, so they share one home and runtime
    // folder. QT_QPA_PLATFORM is removed because main set it to offscreen in this process, and
    // DISPLAY is removed so that only the Wayland display is left.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.insert("XDG_STATE_HOME", m_home.filePath("state"));
        env.insert("XDG_RUNTIME_DIR", m_home.filePath("run"));
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        return env;
    }

    // Returns 0 while the history file or its ClipCount line is absent, so QTRY_COMPARE keeps
    // polling; mid(10) skips the ten characters of "ClipCount=", e.g. "ClipCount=2" gives 2.
    int clipCount() const {
        QFile f(m_home.filePath("data/Norvane/Tessaro/Clipboard/fat.ini"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.trimmed().startsWith("ClipCount="))
                return line.trimmed().mid(10).toInt();
        return 0;
    }

    // The compositor's view of its windows (sway's IPC).
    QByteArray tree() const {
        // Sockets are not regular files, so QDir::System is needed to list them; with no socket
        // yet the tree is empty and the polling checks retry.
        const QStringList sockets =
            QDir(g_sway->runtimeDir()).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        if (sockets.isEmpty())
            return {};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SWAYSOCK", g_sway->runtimeDir() + QLatin1Char('/') + sockets.first());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
        p.waitForFinished(kWaitMs);
        return p.readAllStandardOutput();
    }

    // Parented to the test object and recorded in m_helpers, so cleanupTestCase kills it; the
    // helper is started but never waited for here.
    QProcess* helper(const QString& program, const QStringList& args,
                     const QProcessEnvironment& env) {
        auto* p = new QProcess(this);
        p->setProcessEnvironment(env);
        p->start(program, args);
        m_helpers << p;
        return p;
    }

private Q_SLOTS:
    void initTestCase() {
        if (g_sway->missing())
            QSKIP("sway is not installed (scripts/install-deps brings it)");
        QVERIFY2(g_sway->isRunning(), qPrintable(g_sway->errorString()));
        // The runtime folder is made owner-only, which is what XDG_RUNTIME_DIR is expected to be.
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("run")));
        QFile::setPermissions(m_home.filePath("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cleanupTestCase() {
        for (QProcess* p : std::as_const(m_helpers)) {
            p->kill();
            p->waitForFinished();
        }
        // The program gets kWaitMs to end after terminate before it is killed.
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            if (!m_program.waitForFinished(kWaitMs))
                m_program.kill();
        }
    }

    // Chosen from the environment alone: a native Wayland window.
    void startsAsWaylandWindow() {
        m_program.setProcessEnvironment(environment());
        m_program.start(QStringLiteral(TESSARO_BIN_DIR "/tessaro"), {});
        QVERIFY(m_program.waitForStarted(kWaitMs));
        // The window's app_id appears once tessaro has mapped it; "xdg_shell" then shows it is a
        // native Wayland client.
        QTRY_VERIFY_WITH_TIMEOUT(tree().contains("\"app_id\": \"tessaro\""), kWaitMs);
        QVERIFY(tree().contains("\"shell\": \"xdg_shell\""));
    }

    // Foreign copies reach the history.
    void capturesForeignCopies() {
        QVERIFY(m_program.state() == QProcess::Running);
        const QByteArrayList texts{"erste Kopie", "zweite Kopie"};
        for (int i = 0; i < texts.size(); ++i) {
            // --foreground keeps wl-copy serving the selection until cleanupTestCase kills it;
            // closing the write channel ends the text it copies.
            QProcess* copy = helper(QStringLiteral("wl-copy"), {QStringLiteral("--foreground")},
                                    QProcessEnvironment::systemEnvironment());
            QVERIFY(copy->waitForStarted());
            copy->write(texts[i]);
            copy->closeWriteChannel();
            // Each copy must be counted before the next one starts, so the two clips are captured
            // one at a time.
            QTRY_COMPARE_WITH_TIMEOUT(clipCount(), i + 1, kWaitMs);
        }
    }

    // `tessaro-cli paste 1` (what the user binds to a key in the compositor)
    // types the older clip into the window that has the focus.
    void pasteReachesTheFocusedWindow() {
        QVERIFY(m_program.state() == QProcess::Running);
        const QString out = m_home.filePath("probe.txt");
        QProcessEnvironment probeEnv = QProcessEnvironment::systemEnvironment();
        // The probe is forced onto the Wayland platform and uses the same runtime folder, so it
        // shows as a window in sway's tree.
        probeEnv.insert("QT_QPA_PLATFORM", "wayland");
        probeEnv.insert("XDG_RUNTIME_DIR", m_home.filePath("run"));
        QProcess* probe = helper(QStringLiteral(TESSARO_BIN_DIR "/probe"),
                                 {QStringLiteral("--out"), out}, probeEnv);
        QVERIFY(probe->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(tree().contains("\"app_id\": \"probe\""), kWaitMs);

        // The command's own output is used only as the failure message below.
        const QByteArray said = run(QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli"),
                                    {QStringLiteral("paste"), QStringLiteral("1")}, environment());
        // F12 from a keyboard of our own makes the probe write what it got.
        const auto connection = platform::wayland::Connection::open();
        platform::WaylandKeyInjector keys(connection);
        QVERIFY(keys.isConnected());
        // Removes the old output, presses and releases the key, then waits up to 2 s for the file;
        // it gives an empty result when nothing arrives, and QTRY calls it again until kWaitMs
        // runs out.
        const auto probeText = [&] {
            QFile::remove(out);
            keys.sendVirtualKey(kVkF12, true);
            keys.sendVirtualKey(kVkF12, false);
            const QDeadlineTimer deadline(2000);
            while (!QFile::exists(out) && !deadline.hasExpired())
                QTest::qWait(5);
            QFile f(out);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(probeText() == "erste Kopie", said.constData(), kWaitMs);
    }
};

// The sway session is made before anything else and lives until qExec returns; offscreen is set
// before QGuiApplication, so this process itself needs no display.
int main(int argc, char** argv) {
    test::SwaySession sway;
    g_sway = &sway;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestProgramWayland tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_program_wayland.moc"
