// Paste latency on a real desktop: `tessaro-cli capture` hosts the PasteLast hot
// key on a private Xvfb with openbox, and a key-logger window has the focus.
// Each round presses Ctrl+Alt+V with xdotool at its default pace, first tapped,
// then held for 200 ms, and times until the last key of the answer (the release
// of Shift after Shift+Insert) reaches the logger: from the press (the last key
// of the combination the logger sees go down, Alt) for a tap, from the release
// (the last of Ctrl and Alt it sees go up) for a held key. The time includes
// reordering the history (index rewrite), putting the clip on CLIPBOARD and
// PRIMARY, the wait for the modifiers to go up, and the injected keys. Prints
// median and p95, and the presses whose answer never came or came mixed with
// the user's modifiers.
//
// Usage: bench_paste_latency [--presses N] [--history N]

#include "support/xvfbsession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using tessaro::test::XvfbSession;

namespace {

constexpr int kWaitMs = 5000;
constexpr int kRoundMs = 3000;

QString binary(const char* name) {
    return QStringLiteral(TESSARO_BIN_DIR "/") + QLatin1String(name);
}

int arg(const QStringList& args, const QString& name, int fallback) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

bool waitForLine(QProcess& p, const QByteArray& prefix, QByteArray* line = nullptr,
                 int waitMs = kWaitMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < waitMs) {
        while (p.canReadLine()) {
            const QByteArray l = p.readLine().trimmed();
            if (l.startsWith(prefix)) {
                if (line)
                    *line = l;
                return true;
            }
        }
        p.waitForReadyRead(1);
    }
    return false;
}

// One line of the key logger and when it arrived.
struct Line {
    QByteArray text;
    double ms = 0;
};

// The logger's lines until the answer's Shift goes up; empty when it never does.
// Qt key codes: Insert 1000006, Shift 1000020, Control 1000021, Alt 1000023.
QList<Line> answer(QProcess& keylog, const QElapsedTimer& t) {
    QList<Line> lines;
    while (t.elapsed() < kRoundMs) {
        while (keylog.canReadLine()) {
            lines.append({keylog.readLine().trimmed(), t.nsecsElapsed() / 1e6});
            if (lines.last().text.startsWith("release 1000020"))
                return lines;
        }
        keylog.waitForReadyRead(1);
    }
    return {};
}

struct Figures {
    std::vector<double> ms;
    int lost = 0;
    int mixed = 0;

    void print(const char* what) {
        if (ms.empty()) {
            std::printf("%s: no paste arrived; %d lost, %d mixed\n", what, lost, mixed);
            return;
        }
        std::sort(ms.begin(), ms.end());
        const double median = ms[ms.size() / 2];
        const double p95 = ms[std::min(ms.size() - 1, size_t(ms.size() * 0.95))];
        std::printf("%s: %zu pastes: median %.1f ms, p95 %.1f ms, min %.1f ms, max %.1f ms; "
                    "%d lost, %d mixed with held modifiers\n",
                    what, ms.size(), median, p95, ms.front(), ms.back(), lost, mixed);
    }
};

// One round: the hand's xdotool commands, then the figure from the last line
// matching `from` before the answer's Shift goes down to the answer's end.
void measure(QProcess& keylog, const QStringList& hand, const QList<QByteArray>& from,
             Figures& figures) {
    keylog.readAll();
    QElapsedTimer t;
    t.start();
    QProcess::startDetached(QStringLiteral("xdotool"), hand);
    const QList<Line> lines = answer(keylog, t);
    qsizetype shift = -1;
    for (qsizetype i = 0; i < lines.size() && shift < 0; ++i)
        if (lines[i].text.startsWith("press 1000020"))
            shift = i;
    if (shift < 0) {
        ++figures.lost;
        return;
    }
    for (const Line& l : lines)
        if (l.text.startsWith("press 1000006") && l.text != "press 1000006 2000000")
            ++figures.mixed;
    double start = -1;
    for (qsizetype i = 0; i < shift; ++i)
        for (const QByteArray& prefix : from)
            if (lines[i].text.startsWith(prefix))
                start = lines[i].ms;
    if (start < 0) {
        ++figures.lost;
        return;
    }
    figures.ms.push_back(lines.last().ms - start);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int presses = arg(app.arguments(), QStringLiteral("--presses"), 50);
    const int history = arg(app.arguments(), QStringLiteral("--history"), 200);
    XvfbSession xvfb(XvfbSession::WindowManager::Openbox);
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "no X server: %s\n", qPrintable(xvfb.errorString()));
        return 1;
    }
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_STATE_HOME", dir.filePath("state"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    env.remove("QT_QPA_PLATFORM");
    for (int i = 0; i < history; ++i) {
        QProcess add;
        add.setProcessEnvironment(env);
        add.start(binary("tessaro-cli"), {"add"});
        add.write(QByteArray("clip ") + QByteArray::number(i));
        add.closeWriteChannel();
        add.waitForFinished(kWaitMs);
    }

    QProcess capture;
    capture.setProcessEnvironment(env);
    capture.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    capture.start(binary("tessaro-cli"), {"capture", "--hotkey", "PasteLast=Ctrl+Alt+V"});
    capture.setReadChannel(QProcess::StandardError);
    if (!waitForLine(capture, "tessaro-cli: capturing")) {
        std::fprintf(stderr, "capture did not start\n");
        return 1;
    }
    QProcess keylog;
    keylog.start(binary("keylog"), {});
    if (!waitForLine(keylog, "window ")) {
        std::fprintf(stderr, "keylog did not start\n");
        return 1;
    }
    QThread::msleep(500); // the window manager gives it the focus

    Figures tapped, held;
    for (int i = 0; i < presses; ++i) {
        measure(keylog, {"key", "ctrl+alt+v"}, {"press 1000023"}, tapped);
        QThread::msleep(50);
        measure(keylog, {"keydown", "ctrl+alt+v", "sleep", "0.2", "keyup", "ctrl+alt+v"},
                {"release 1000021", "release 1000023"}, held);
        QThread::msleep(50);
    }
    std::printf("history %d clips, %d presses each:\n", history, presses);
    tapped.print("tapped, press to last pasted key");
    held.print("held 200 ms, release to last pasted key");
    capture.terminate();
    capture.waitForFinished(kWaitMs);
    keylog.kill();
    keylog.waitForFinished(kWaitMs);
    return tapped.ms.empty() || held.ms.empty() ? 1 : 0;
}
