// Paste latency on a real desktop: `tessaro-cli capture` hosts the PasteLast hot
// key on a private Xvfb with openbox, and a key-logger window has the focus.
// Each round presses Ctrl+Alt+V with xdotool and times until the last key of the
// answer (the release of Shift after Shift+Insert) reaches the logger. The time
// includes starting xdotool, reordering the history (index rewrite), putting the
// clip on CLIPBOARD and PRIMARY, and the injected keys. Prints median and p95.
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
constexpr int kRoundMs = 1000;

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

    std::vector<double> ms;
    int lost = 0;
    for (int i = 0; i < presses; ++i) {
        keylog.readAll();
        QElapsedTimer t;
        t.start();
        QProcess::startDetached(QStringLiteral("xdotool"), {"key", "--delay", "0", "ctrl+alt+v"});
        // Qt's Key_Insert is 0x1000006, Key_Shift 0x1000020.
        if (!waitForLine(keylog, "press 1000006", nullptr, kRoundMs) ||
            !waitForLine(keylog, "release 1000020", nullptr, kRoundMs)) {
            // The keys went to the hot key's own keyboard grab (see docs/paste-bench.md).
            ++lost;
            continue;
        }
        ms.push_back(t.nsecsElapsed() / 1e6);
        QThread::msleep(50);
    }
    if (ms.empty()) {
        std::fprintf(stderr, "no paste arrived in %d presses\n", presses);
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p95 = ms[std::min(ms.size() - 1, size_t(ms.size() * 0.95))];
    std::printf("hot key to last pasted key: %d presses, history %d clips: median %.1f ms, "
                "p95 %.1f ms, min %.1f ms, max %.1f ms; %d presses without keys arriving\n",
                presses, history, median, p95, ms.front(), ms.back(), lost);
    capture.terminate();
    capture.waitForFinished(kWaitMs);
    keylog.kill();
    keylog.waitForFinished(kWaitMs);
    return 0;
}
