// Typing through the compositor's virtual keyboard into a native Wayland
// window of another process (the probe on Qt's wayland platform), and a clip
// pasted there with Shift+Insert: a headless sway of the test's own.

#include "platform/wayland/waylandclipboard.h"
#include "platform/wayland/waylandconnection.h"
#include "platform/wayland/waylandkeyinjector.h"
#include "platform/wayland/waylandtoplevels.h"
#include "support/swaysession.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro::platform;

namespace {

tessaro::test::SwaySession* g_sway = nullptr;
constexpr int kVkShift = 0x10;
constexpr int kVkInsert = 45;
constexpr int kVkF12 = 123;
constexpr int kVkBack = 8;

} // namespace

class TestWaylandKeys : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_probe;
    std::shared_ptr<wayland::Connection> m_connection;
    std::unique_ptr<WaylandKeyInjector> m_keys;

    QString outFile() const { return m_dir.filePath(QStringLiteral("probe.txt")); }

    // F12 makes the probe write its field; the file shows what arrived.
    QByteArray probeText() {
        QFile::remove(outFile());
        m_keys->sendVirtualKey(kVkF12, true);
        m_keys->sendVirtualKey(kVkF12, false);
        const QDeadlineTimer deadline(10000);
        while (!QFile::exists(outFile()) && !deadline.hasExpired())
            QTest::qWait(5);
        QFile f(outFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no answer)");
    }

    void clearField() {
        for (int i = 0; i < 64; ++i) {
            m_keys->sendVirtualKey(kVkBack, true);
            m_keys->sendVirtualKey(kVkBack, false);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        if (g_sway->missing())
            QSKIP("sway is not installed (scripts/install-deps brings it)");
        QVERIFY2(g_sway->isRunning(), qPrintable(g_sway->errorString()));
        m_connection = wayland::Connection::open();
        QVERIFY(m_connection->hasVirtualKeyboard());
        m_keys = std::make_unique<WaylandKeyInjector>(m_connection);
        QVERIFY(m_keys->isConnected());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_probe.setProcessEnvironment(env);
        m_probe.start(QStringLiteral(TESSARO_BIN_DIR "/probe"),
                      {QStringLiteral("--out"), outFile(), QStringLiteral("--title"),
                       QStringLiteral("probe A")});
        QVERIFY(m_probe.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(m_probe.canReadLine(), m_probe.readAllStandardError().constData(),
                                  10000);
        QVERIFY(m_probe.readLine().startsWith("window"));
        // The probe has the focus once a key reaches it.
        QTRY_VERIFY_WITH_TIMEOUT(probeText() == "", 10000);
    }

    void cleanupTestCase() {
        m_probe.kill();
        m_probe.waitForFinished();
    }

    void init() { clearField(); }

    void typesCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("hello");
        QTest::newRow("needs Shift") << QStringLiteral("Hello, World!");
        QTest::newRow("digits and signs") << QStringLiteral("a+b=42; (x)");
    }

    // Characters arrive as typed, with the modifiers their level needs.
    void typesCharacters() {
        QFETCH(QString, text);
        for (const char32_t ch : text.toUcs4())
            QVERIFY(m_keys->sendCharacter(ch));
        QCOMPARE(QString::fromUtf8(probeText()), text);
    }

    // What the layout has no key for is refused without sending anything.
    void refusesWhatTheLayoutLacks() {
        QVERIFY(!m_keys->sendCharacter(U'\u4e2d'));
        QVERIFY(m_keys->sendCharacter(U'x'));
        QCOMPARE(probeText(), QByteArray("x"));
    }

    // The paste keystroke brings our clipboard content into the other program.
    void shiftInsertPastesTheClip() {
        WaylandClipboard clipboard(WaylandClipboard::Selection::Clipboard, m_connection);
        QVERIFY(clipboard.open());
        QVERIFY(clipboard.clear());
        clipboard.setData(QStringLiteral("text/plain;charset=utf-8"), "aus der Ablage \xc3\xa4");
        clipboard.close();
        m_keys->sendVirtualKey(kVkShift, true);
        m_keys->sendVirtualKey(kVkInsert, true);
        m_keys->sendVirtualKey(kVkInsert, false);
        m_keys->sendVirtualKey(kVkShift, false);
        QCOMPARE(QString::fromUtf8(probeText()), QStringLiteral("aus der Ablage ä"));
    }

    // The compositor's window list: the window in front, the one that had
    // the focus before it, activating that one so that keys go there, and a
    // window that closes leaving the list.
    void windowList() {
        WaylandToplevelTracker windows(m_connection);
        QVERIFY(windows.isConnected());
        const auto front = [&] { return windows.title(windows.foregroundWindow()); };
        QTRY_COMPARE(front(), QStringLiteral("probe A"));
        const WindowId a = windows.foregroundWindow();
        QVERIFY(!windows.isOwnWindow(a));

        QProcess second;
        QProcessEnvironment env = m_probe.processEnvironment();
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(TESSARO_BIN_DIR "/probe"),
                     {QStringLiteral("--title"), QStringLiteral("probe B")});
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(front(), QStringLiteral("probe B"), 10000);
        const WindowId b = windows.foregroundWindow();
        QCOMPARE(windows.windowBelow(b), a);
        QCOMPARE(windows.appId(b), QStringLiteral("probe"));

        QVERIFY(windows.activate(a));
        QTRY_COMPARE(windows.foregroundWindow(), a);
        QCOMPARE(windows.windowBelow(a), b);
        QVERIFY(m_keys->sendCharacter(U'z'));
        QCOMPARE(probeText(), QByteArray("z"));

        second.kill();
        second.waitForFinished();
        QTRY_VERIFY(windows.title(b).isEmpty());
        QCOMPARE(windows.windowBelow(a), WindowId(0));
        QVERIFY(!windows.activate(b));
    }
};

int main(int argc, char** argv) {
    tessaro::test::SwaySession sway;
    g_sway = &sway;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestWaylandKeys tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_waylandkeys.moc"
