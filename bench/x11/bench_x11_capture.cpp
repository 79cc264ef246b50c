// Capture on a real X clipboard: `tessaro-cli capture` runs against a private
// Xvfb while foreign owners take the clipboard, and the index "fat.ini" is
// watched with a 1 ms poll. Prints
//   - the latency from an owner holding the selection to its clip being listed
//     (median and p95 over 50 changes),
//   - how many of a burst of 200 xclip sets at about 25 per second were captured,
//     and whether in order,
//   - the time to capture a 2000 x 2000 PNG (BMP clip file and JPEG thumbnail).
//
// Usage: bench_x11_capture [--changes N] [--burst N] [--images N]

#include "support/clipownerprocess.h"
#include "support/xvfbsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using tessaro::test::ClipOwnerProcess;
using tessaro::test::XvfbSession;

namespace {

struct Entry {
    int kind = -1;
    QString thumb;
    QString file;
};

class Store {
public:
    explicit Store(const QString& root) : m_root(root) {}

    QString history() const { return m_root + "/data/Norvane/Tessaro/Clipboard/"; }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", m_root + "/data");
        env.insert("XDG_CONFIG_HOME", m_root + "/config");
        env.insert("XDG_STATE_HOME", m_root + "/state");
        return env;
    }

    // The index entries from the top; empty while there is no index.
    std::vector<Entry> read() const {
        QFile f(history() + "fat.ini");
        std::vector<Entry> out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (QByteArray line : f.readAll().split('\n')) {
            line = line.trimmed();
            if (!line.startsWith("Clip") || line.startsWith("ClipCount"))
                continue;
            const int eq = line.indexOf('=');
            const int n = line.mid(4, eq - 4).toInt();
            const QList<QByteArray> parts = line.mid(eq + 1).split(',');
            if (parts.size() != 4 || n < 0)
                continue;
            if (size_t(n) >= out.size())
                out.resize(n + 1);
            out[n] = {parts[0].trimmed().toInt(), QString::fromUtf8(parts[1].trimmed()),
                      QString::fromUtf8(parts[2].trimmed())};
        }
        return out;
    }

    // ClipCount alone: the cheap test of the 1 ms poll.
    int count() const {
        QFile f(history() + "fat.ini");
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = f.read(4096);
        const int at = text.indexOf("ClipCount=");
        return at < 0 ? 0 : text.mid(at + 10, text.indexOf('\r', at) - at - 10).toInt();
    }

    // Polls every millisecond until the count reaches `n`; the elapsed ms or -1.
    double waitForCount(int n, const QElapsedTimer& since, int timeoutMs = 10000) const {
        while (count() < n) {
            if (since.elapsed() > timeoutMs)
                return -1;
            QThread::usleep(1000);
        }
        return since.nsecsElapsed() / 1e6;
    }

private:
    QString m_root;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5));
    return v[i];
}

bool xclipIn(const QByteArray& bytes) {
    QProcess p;
    p.start("xclip", {"-selection", "clipboard", "-i"});
    if (!p.waitForStarted(5000))
        return false;
    p.write(bytes);
    p.closeWriteChannel();
    return p.waitForFinished(5000) && p.exitCode() == 0;
}

int argValue(const QStringList& args, const QString& name, int fallback) {
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

void latency(const Store& store, int changes) {
    std::vector<double> ms;
    std::unique_ptr<ClipOwnerProcess> previous;
    int failed = 0;
    for (int i = 0; i < changes; ++i) {
        const int before = store.count();
        auto owner = std::make_unique<ClipOwnerProcess>();
        const QString offer = QStringLiteral("UTF8_STRING=latency %1").arg(i);
        // The clock starts when the owner reports that it holds the selection.
        if (!owner->start({"--offer", offer, "--exit-on-loss", "--timeout", "60"})) {
            ++failed;
            continue;
        }
        QElapsedTimer t;
        t.start();
        const double took = store.waitForCount(before + 1, t);
        if (took < 0)
            ++failed;
        else
            ms.push_back(took);
        previous = std::move(owner);
    }
    std::printf("latency owner -> listed: %zu changes, median %.1f ms, p95 %.1f ms, max %.1f ms"
                " (%d not captured)\n",
                ms.size(), percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0), failed);
}

void burst(const Store& store, int sets) {
    const int before = store.count();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < sets; ++i) {
        xclipIn(QByteArray("burst ") + QByteArray::number(i));
        // About 25 per second: the next set starts on its 40 ms slot.
        const qint64 next = qint64(i + 1) * 40;
        if (t.elapsed() < next)
            QThread::msleep(next - t.elapsed());
    }
    const double seconds = t.elapsed() / 1000.0;
    // Settle: no index change for two seconds.
    int last = -1;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 2000) {
        const int now = store.count();
        if (now != last) {
            last = now;
            quiet.restart();
        }
        QThread::msleep(20);
    }
    // The history lists the newest first: the burst numbers must fall.
    std::vector<int> numbers;
    for (const Entry& e : store.read()) {
        QFile f(store.history() + e.file);
        if (e.kind != 0 || !f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = f.readAll();
        if (text.startsWith("burst "))
            numbers.push_back(text.mid(6).toInt());
    }
    const bool inOrder = std::is_sorted(numbers.rbegin(), numbers.rend()) &&
                         std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end();
    std::printf("burst: %d sets in %.1f s (%.1f/s), %zu captured (%d new index entries), %s\n",
                sets, seconds, sets / seconds, numbers.size(), store.count() - before,
                inOrder ? "in order" : "OUT OF ORDER");
}

void bigImage(const Store& store, const QString& dir, int runs) {
    // Noise, so that neither PNG nor JPEG get an easy picture.
    QImage img(2000, 2000, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = 0xff000000u | ((x * 255 / 2000) << 16) | ((y * 255 / 2000) << 8) |
                      (rng.generate() & 0x3f);
    }
    const QString png = dir + "/big.png";
    img.save(png, "PNG");
    std::vector<double> ms;
    std::unique_ptr<ClipOwnerProcess> previous;
    for (int i = 0; i < runs; ++i) {
        const int before = store.count();
        auto owner = std::make_unique<ClipOwnerProcess>();
        if (!owner->start({"--offer", "image/png=@" + png, "--exit-on-loss", "--timeout", "60"}))
            continue;
        QElapsedTimer t;
        t.start();
        const double took = store.waitForCount(before + 1, t);
        const std::vector<Entry> index = store.read();
        const bool written = !index.empty() && index[0].kind == 1 &&
                             QFile::exists(store.history() + index[0].file) &&
                             QFile::exists(store.history() + "_thumbnails/" + index[0].thumb);
        if (took >= 0 && written)
            ms.push_back(took);
        previous = std::move(owner);
    }
    std::printf("2000x2000 PNG (%lld bytes) -> BMP + JPEG thumbnail: %zu runs, median %.1f ms,"
                " max %.1f ms\n",
                QFileInfo(png).size(), ms.size(), percentile(ms, 0.5), percentile(ms, 1.0));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    XvfbSession xvfb;
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "no X server: %s\n", qPrintable(xvfb.errorString()));
        return 1;
    }
    QTemporaryDir dir;
    Store store(dir.path());
    QProcess capture;
    capture.setProcessEnvironment(store.environment());
    capture.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    capture.start(QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli"), {"capture", "--max", "2000"});
    QElapsedTimer t;
    t.start();
    while (!capture.readAllStandardError().contains("capturing into") && t.elapsed() < 10000)
        capture.waitForReadyRead(50);
    if (capture.state() != QProcess::Running) {
        std::fprintf(stderr, "tessaro-cli capture did not start\n");
        return 1;
    }
    capture.setReadChannel(QProcess::StandardError);

    latency(store, argValue(args, "--changes", 50));
    burst(store, argValue(args, "--burst", 200));
    bigImage(store, dir.path(), argValue(args, "--images", 5));

    capture.terminate();
    capture.waitForFinished(5000);
    std::fputs(capture.readAllStandardError().constData(), stderr);
    return 0;
}
