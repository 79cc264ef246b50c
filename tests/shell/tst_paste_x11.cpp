// Pasting for real on a private X server with a window manager: tessaro-cli
// capture hosts the hot keys, xdotool presses them as a user would, and foreign
// windows (the probe's text field, xterm, a key logger) receive what is typed.

#include "../platform/tst_keys_probe.h"
#include "platform/keyinjector.h"
#include "platform/registry.h"
#include "platform/x11/x11hotkeys.h"
#include "platform/x11/x11keyinjector.h"
#include "platform/x11/x11windowtracker.h"
#include "settings/reginistorage.h"
#include "shell/sendkeys.h"
#include "shell/sysshortcuts.h"
#include "support/x11testmain.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tessaro;
namespace sc = platform::shortcut;

namespace {

constexpr int kWaitMs = 8000;

QString binary(const char* name) {
    return QStringLiteral(TESSARO_BIN_DIR "/") + QLatin1String(name);
}

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
         const QByteArray& input = {}, const QProcessEnvironment& env = {}) {
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(kWaitMs))
        return false;
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(kWaitMs)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// With xdotool's own pace between the key events, as a quick hand would.
bool pressKeys(const QString& keys) {
    return run(QStringLiteral("xdotool"), {"key", keys});
}

QByteArray selection(const char* which) {
    QByteArray out;
    run(QStringLiteral("xclip"), {"-o", "-selection", QLatin1String(which)}, &out);
    return out;
}

// A key logger window (keylog.cpp) as a foreign client.
class KeyLog {
public:
    ~KeyLog() {
        m_p.kill();
        m_p.waitForFinished(2000);
    }
    bool start() {
        m_p.start(binary("keylog"), {});
        if (!m_p.waitForStarted(kWaitMs))
            return false;
        return waitFor([](const QString& l) { return l.startsWith(QLatin1String("window ")); });
    }
    // Until the window has the keyboard focus: the window manager announces the
    // active window before it hands over the input focus.
    bool waitForFocus() {
        return waitFor([](const QString& l) { return l == QLatin1String("focus"); });
    }
    platform::WindowId window() const { return m_lines.value(0).mid(7).toULongLong(); }
    // Key lines since the last clear(), without modifiers: "press 41".
    QStringList keys() const {
        QStringList out;
        for (const QString& l : m_lines)
            if (l.startsWith(QLatin1String("press")) || l.startsWith(QLatin1String("release")))
                out << l.section(QLatin1Char(' '), 0, 1);
        return out;
    }
    QStringList lines() const { return m_lines; }
    void clear() { m_lines.clear(); }
    bool waitFor(const std::function<bool(const QString&)>& match, int ms = kWaitMs) {
        const QDeadlineTimer deadline(ms);
        for (qsizetype seen = 0;;) {
            read();
            for (; seen < m_lines.size(); ++seen)
                if (match(m_lines[seen]))
                    return true;
            if (deadline.hasExpired())
                return false;
            m_p.waitForReadyRead(20);
        }
    }

private:
    void read() {
        while (m_p.canReadLine())
            m_lines << QString::fromUtf8(m_p.readLine().trimmed());
    }
    QProcess m_p;
    QStringList m_lines;
};

} // namespace

class TestPasteX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pasteLastIntoProbe();
    void pasteLastIntoXterm();
    void sendKeysArrive_data();
    void sendKeysArrive();
    void heldHotKeyPastesAlone_data();
    void heldHotKeyPastesAlone();
    void heldShortcutRefused();
    void changedShortcutReleasesOldKey();

private:
    QProcessEnvironment environment() const;
    QByteArray topClip() const;
    bool waitForForeground(const std::function<bool(platform::WindowId)>& match);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_capture;
    platform::X11KeyInjector m_keys;
    platform::X11WindowTracker m_windows;
};

QProcessEnvironment TestPasteX11::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    env.insert("XDG_STATE_HOME", m_dir.filePath("state"));
    env.insert("XDG_RUNTIME_DIR", m_dir.filePath("runtime"));
    env.remove("QT_QPA_PLATFORM");
    return env;
}

QByteArray TestPasteX11::topClip() const {
    QByteArray out;
    run(binary("tessaro-cli"), {"get", "0"}, &out, {}, environment());
    return out;
}

bool TestPasteX11::waitForForeground(const std::function<bool(platform::WindowId)>& match) {
    return QTest::qWaitFor([&] { return match(m_windows.foregroundWindow()); }, kWaitMs);
}

void TestPasteX11::initTestCase() {
    QVERIFY(m_keys.isConnected());
    QVERIFY(m_windows.isConnected());
    // The history: A on top, then B, then C.
    for (const char* text : {"C", "B", "A"})
        QVERIFY(run(binary("tessaro-cli"), {"add"}, nullptr, text, environment()));
    QCOMPARE(topClip(), QByteArray("A"));

    m_capture = std::make_unique<QProcess>();
    m_capture->setProcessEnvironment(environment());
    m_capture->start(binary("tessaro-cli"), {"capture", "--hotkey", "PasteLast=Ctrl+Alt+V",
                                             "--hotkey", "Exchange=Ctrl+Alt+X"});
    QVERIFY(m_capture->waitForStarted(kWaitMs));
    QByteArray err;
    const QDeadlineTimer deadline(kWaitMs);
    while (!err.contains("capturing into")) {
        QVERIFY2(!deadline.hasExpired() && m_capture->state() == QProcess::Running, err);
        m_capture->waitForReadyRead(50);
        err += m_capture->readAllStandardError();
    }
    QVERIFY(err.contains("PasteLast on Ctrl+Alt+V"));
}

void TestPasteX11::cleanupTestCase() {
    if (m_capture) {
        m_capture->terminate();
        QVERIFY(m_capture->waitForFinished(kWaitMs));
        QCOMPARE(m_capture->exitCode(), 0);
    }
}

void TestPasteX11::pasteLastIntoProbe() {
    test::Probe probe;
    QVERIFY(probe.start(QStringLiteral("target")));
    QVERIFY(waitForForeground([&](platform::WindowId w) { return w == probe.window(); }));
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+v")));
    QVERIFY(QTest::qWaitFor([&] { return topClip() == "B"; }, kWaitMs));
    QCOMPARE(selection("clipboard"), QByteArray("B"));
    QTRY_COMPARE_WITH_TIMEOUT(probe.text(m_keys), QStringLiteral("B"), kWaitMs);
}

void TestPasteX11::pasteLastIntoXterm() {
    // The history is B, A, C now: the next PasteLast pastes A. xterm pastes the
    // PRIMARY selection on Shift+Insert and hands the line to tee on Return.
    const QString out = m_dir.filePath("xterm.txt");
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"),
                {"-fa", "Monospace", "-title", "xterm-target", "-e", "tee", out});
    QVERIFY(xterm.waitForStarted(kWaitMs));
    const auto stop = qScopeGuard([&] {
        xterm.kill();
        xterm.waitForFinished(2000);
    });
    const auto written = [&] {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // xterm takes keys once it has the focus and its keyboard map: an empty
    // line reaching tee says it does. A Return typed earlier is lost, so it is
    // typed again until one arrives.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return pressKeys(QStringLiteral("Return")) &&
                            QTest::qWaitFor([&] { return written().contains('\n'); }, 500);
                 },
                 kWaitMs),
             "xterm never took a key");
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+v")));
    QVERIFY(QTest::qWaitFor([&] { return topClip() == "A"; }, kWaitMs));
    QCOMPARE(selection("primary"), QByteArray("A"));
    QVERIFY(pressKeys(QStringLiteral("Return")));
    QTRY_VERIFY2_WITH_TIMEOUT(written().endsWith("\nA\n"), written().constData(), kWaitMs);
    // Only the empty lines of the readiness check come before the pasted one.
    QVERIFY2(QRegularExpression(QStringLiteral("^\n+A\n$"))
                 .match(QString::fromUtf8(written()))
                 .hasMatch(),
             written().constData());
}

void TestPasteX11::sendKeysArrive_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keys");
    // Qt key codes: Control 1000021, Tab 1000001, A 41, C 43.
    QTest::newRow("^(ac)") << "^(ac)"
                           << QStringList{"press 1000021", "press 41",   "release 41",
                                          "press 43",      "release 43", "release 1000021"};
    QTest::newRow("{TAB 3}") << "{TAB 3}" << QStringList{"press 1000001", "release 1000001",
                                                         "press 1000001", "release 1000001",
                                                         "press 1000001", "release 1000001"};
}

void TestPasteX11::sendKeysArrive() {
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    KeyLog log;
    QVERIFY(log.start());
    QVERIFY(waitForForeground([&](platform::WindowId w) { return w == log.window(); }));
    QVERIFY(log.waitForFocus());
    log.clear();
    QVERIFY(SendKeys(m_keys, text, false));
    QVERIFY2(log.waitFor([&](const QString&) { return log.keys().size() >= keys.size(); }),
             qPrintable(log.lines().join(QStringLiteral(", "))));
    QVERIFY2(log.keys() == keys, qPrintable(log.lines().join(QStringLiteral(", "))));
    if (text.startsWith('^')) // the letters arrive with Ctrl held
        QVERIFY(log.lines().contains(QStringLiteral("press 41 4000000")));
}

void TestPasteX11::heldHotKeyPastesAlone_data() {
    // xdotool commands, one process; the least and most time until Insert arrives.
    QTest::addColumn<QStringList>("xdotool");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    QTest::newRow("tapped") << QStringList{"key", "ctrl+alt+v"} << 0 << 1000;
    QTest::newRow("held 200 ms") << QStringList{"keydown", "ctrl+alt+v", "sleep",
                                                "0.2",     "keyup",      "ctrl+alt+v"}
                                 << 200 << 1000;
    // The key goes up, the modifiers stay down beyond the wait: they are released
    // for the user, and the paste comes before the hand lets go.
    QTest::newRow("modifiers held past the wait")
        << QStringList{"keydown", "ctrl+alt", "key", "v", "sleep", "2", "keyup", "ctrl+alt"}
        << platform::X11KeyInjector::kUserKeysWaitMs - 100 << 1900;
}

void TestPasteX11::heldHotKeyPastesAlone() {
    QFETCH(QStringList, xdotool);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    KeyLog log;
    QVERIFY(log.start());
    QVERIFY(waitForForeground([&](platform::WindowId w) { return w == log.window(); }));
    QVERIFY(log.waitForFocus());
    log.clear();

    QProcess hand;
    QElapsedTimer t;
    t.start();
    hand.start(QStringLiteral("xdotool"), xdotool);
    QVERIFY(hand.waitForStarted(kWaitMs));
    // Qt key codes: Insert 1000006, Shift 1000020, Control 1000021, Alt 1000023.
    const auto insert = [](const QString& l) {
        return l.startsWith(QLatin1String("press 1000006"));
    };
    QVERIFY2(log.waitFor(insert), qPrintable(log.lines().join(QStringLiteral(", "))));
    const qint64 ms = t.elapsed();
    QVERIFY(log.waitFor(
        [](const QString& l) { return l.startsWith(QLatin1String("release 1000020")); }));
    QVERIFY(hand.waitForFinished(kWaitMs));
    const QStringList lines = log.lines();
    const QString trace = lines.join(QStringLiteral(", "));
    QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString::number(ms) + QStringLiteral(" ms")));
    // Shift+Insert alone, after the combination's modifiers went up: neither
    // Ctrl nor Alt is down while it is typed.
    const QRegularExpression shiftInsert(QStringLiteral("^(press|release) 10000(06|20) "));
    QVERIFY2(lines.filter(shiftInsert) ==
                 (QStringList{"press 1000020 2000000", "press 1000006 2000000",
                              "release 1000006 2000000", "release 1000020 0"}),
             qPrintable(trace));
    const auto first = [&](const char* prefix) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String(prefix)))
                return i;
        return qsizetype(-1);
    };
    const qsizetype shift = first("press 1000020");
    for (const char* key : {"release 1000021", "release 1000023"}) {
        const qsizetype up = first(key);
        QVERIFY2(up >= 0 && up < shift, qPrintable(trace));
    }
}

void TestPasteX11::heldShortcutRefused() {
    // Another client holds Ctrl+Alt+G.
    platform::X11HotKeys other;
    constexpr quint16 ctrlAltG = sc::kCtrl | sc::kAlt | 'G';
    QVERIFY(other.registerHotKey(1, ctrlAltG));

    platform::X11HotKeys ours;
    TShortcutsList list(&ours);
    TTSOShortCut* paste = list.Find(QStringLiteral("Paste3"));
    QVERIFY(!paste->SetShortCut(ctrlAltG));
    QCOMPARE(paste->ShortCut(), quint16(0));
    platform::Registry store;
    TRegIniStorage storage(store, TRegIniStorage::skRegistry);
    list.Save(storage);
    QVERIFY(storage.OpenKey(QLatin1Char('\\') + TShortcutsList::StorageKey(), false));
    QCOMPARE(storage.ReadInteger(QStringLiteral("Paste3")), 0);
    storage.CloseKey();

    // tessaro-cli says so and stops. A store of its own: the capture of the
    // other tests still holds theirs, and a second capture there is refused first.
    QTemporaryDir own;
    QProcessEnvironment env = environment();
    env.insert("XDG_DATA_HOME", own.filePath("data"));
    env.insert("XDG_STATE_HOME", own.filePath("state"));
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(binary("tessaro-cli"), {"capture", "--hotkey", "Paste3=Ctrl+Alt+G"});
    QVERIFY(cli.waitForFinished(kWaitMs));
    const QByteArray err = cli.readAllStandardError();
    QVERIFY2(cli.exitCode() == 4, err.constData());
    QVERIFY(err.contains("refused"));
}

void TestPasteX11::changedShortcutReleasesOldKey() {
    platform::X11HotKeys hotKeys;
    TShortcutsList list(&hotKeys);
    int pressed = 0;
    list.Find(QStringLiteral("ShowRest"))->Handler = [&](TTSOShortCut&) { ++pressed; };
    QObject::connect(&hotKeys, &platform::GlobalHotKeys::pressed, &hotKeys,
                     [&](int id) { list.FindById(id); });
    TTSOShortCut* command = list.Find(QStringLiteral("ShowRest"));
    constexpr quint16 ctrlAltJ = sc::kCtrl | sc::kAlt | 'J';
    constexpr quint16 ctrlAltK = sc::kCtrl | sc::kAlt | 'K';
    QVERIFY(command->SetShortCut(ctrlAltJ));
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+j")));
    QTRY_COMPARE_WITH_TIMEOUT(pressed, 1, kWaitMs);

    QVERIFY(command->SetShortCut(ctrlAltK));
    // The old combination is free for any client again, and a press of it
    // reaches that client, not the command.
    platform::X11HotKeys other;
    QVERIFY(other.registerHotKey(7, ctrlAltJ));
    int otherPressed = 0;
    QObject::connect(&other, &platform::GlobalHotKeys::pressed, &other, [&] { ++otherPressed; });
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+j")));
    QTRY_COMPARE_WITH_TIMEOUT(otherPressed, 1, kWaitMs);
    QCOMPARE(pressed, 1);
    QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
    QTRY_COMPARE_WITH_TIMEOUT(pressed, 2, kWaitMs);
}

TESSARO_X11_TEST_MAIN_WITH_WM(TestPasteX11)
#include "tst_paste_x11.moc"
