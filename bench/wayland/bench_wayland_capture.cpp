// Capture on a Wayland compositor: `tessaro-cli capture` runs against a
// private headless sway while an owner of ours (on its own connection, a
// foreign client to the capture) takes the clipboard, and the index "fat.ini"
// is watched with a short poll. Prints the latency from the owner's set
// leaving for the compositor to its clip being listed (median, p95 and max
// over N changes), the counterpart of bench_x11_capture's first figure.
//
// Usage: bench_wayland_capture [--changes N]

#include "platform/wayland/waylandclipboard.h"
#include "platform/wayland/waylandconnection.h"
#include "support/swaysession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaro;

namespace {

int indexCount(const QString& history) {
    QFile f(history + "fat.ini");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = f.read(4096);
    const int at = text.indexOf("ClipCount=");
    return at < 0 ? 0 : text.mid(at + 10, text.indexOf('\r', at) - at - 10).toInt();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv) {
    test::SwaySession sway;
    if (!sway.isRunning()) {
        std::fprintf(stderr, "no compositor: %s\n", qPrintable(sway.errorString()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--changes"));
    const int changes = at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : 50;

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_STATE_HOME", dir.filePath("state"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    env.remove("QT_QPA_PLATFORM");
    const QString history = dir.filePath("data/Norvane/Tessaro/Clipboard/");

    QProcess capture;
    capture.setProcessEnvironment(env);
    capture.start(QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli"),
                  {QStringLiteral("capture"), QStringLiteral("--max"), QStringLiteral("1000")});
    QByteArray said;
    QElapsedTimer started;
    started.start();
    while (!said.contains("capturing into") && started.elapsed() < 10000 &&
           capture.state() != QProcess::NotRunning) {
        capture.waitForReadyRead(50);
        said += capture.readAllStandardError();
    }
    if (!said.contains("capturing into")) {
        std::fprintf(stderr, "capture did not start: %s\n", said.constData());
        return 1;
    }

    const auto connection = platform::wayland::Connection::open();
    platform::WaylandClipboard owner(platform::WaylandClipboard::Selection::Clipboard, connection);
    std::vector<double> ms;
    int failed = 0;
    for (int i = 0; i < changes; ++i) {
        const int before = indexCount(history);
        owner.open();
        owner.clear();
        owner.setData(QStringLiteral("text/plain;charset=utf-8"),
                      QByteArray("latency ") + QByteArray::number(i));
        QElapsedTimer t;
        t.start();
        owner.close(); // the set is flushed to the compositor here
        // Our loop serves the capture's read meanwhile.
        while (indexCount(history) < before + 1 && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(200);
        }
        if (indexCount(history) < before + 1)
            ++failed;
        else
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("latency owner -> listed: %zu changes, median %.1f ms, p95 %.1f ms, max %.1f ms"
                " (%d not captured)\n",
                ms.size(), percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0), failed);
    capture.terminate();
    capture.waitForFinished(5000);
    return failed == 0 ? 0 : 1;
}
