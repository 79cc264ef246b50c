// Capture of a 1 KB text into a full clipboard history of 1,000, 10,000 and 32,000
// clips, end to end on the fake clipboard: the clip file, the thumbnail, the
// trim of the oldest clip and the index rewrite. Beside each size, the floor:
// the same number of index bytes written to a new file in the same folder with
// one write() and one fsync(). At the end the medians are compared.
//
// The histories live in a temporary folder below TESSARO_BENCH_DIR (default: the
// system's temporary folder); put it on the disk whose figures you want.

#include "clips/clipformats.h"
#include "clips/clipgroup.h"
#include "clips/indexfile.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fileio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <vector>

using namespace tessaro;

namespace {

constexpr int kSizes[] = {1000, 10000, 32000};
constexpr int kIterations = 300;

// A 1 KB text of several lines, different for every `n`.
QByteArray kilobyteText(qint64 n) {
    QByteArray text = "captured text number " + QByteArray::number(n) + '\n';
    while (text.size() < 1024)
        text += "the quick brown fox jumps over the lazy dog, line " +
                QByteArray::number(text.size()) + '\n';
    text.truncate(1024);
    return text;
}

// Eight letters from "a" to "{", distinct for every n below 27^8.
QString stemFor(int n) {
    QString stem(8, QLatin1Char('a'));
    for (int i = 7; i >= 0; --i, n /= 27)
        stem[i] = QChar(char16_t(97 + n % 27));
    return stem;
}

QString benchRoot() {
    const QString env = qEnvironmentVariable("TESSARO_BENCH_DIR");
    return (env.isEmpty() ? QDir::tempPath() : env) + QLatin1String("/tessaro-bench-XXXXXX");
}

struct History {
    QTemporaryDir dir{benchRoot()};
    platform::FakeClipboard clipboard;
    TClipServices services;
    std::unique_ptr<TClipGroup> group;
    qint64 indexBytes = 0;
    qint64 captured = 0;
};

// A full history of `size` clips, written directly (capturing 32,000 clips one by
// one would take minutes) and loaded as the program would load it.
History& history(int size) {
    static std::map<int, std::unique_ptr<History>> made;
    auto& slot = made[size];
    if (slot)
        return *slot;
    slot = std::make_unique<History>();
    History& h = *slot;
    h.services.Clipboard = &h.clipboard;
    h.group = TClipGroup::CreateNoFolder(gtClipboard, h.services);
    h.group->MaxClips = quint16(size);
    if (!h.dir.isValid() || !h.group->SetFolder(h.dir.path() + QLatin1String("/Clipboard")))
        qFatal("cannot create the history folder");
    TIndexWriter writer(size);
    for (int i = 0; i < size; ++i) {
        const QString name = stemFor(i) + QLatin1String("[1].txt");
        const QByteArray text = kilobyteText(-1 - i);
        bool whole = true;
        const QByteArray thumb = textThumbnail(text, &whole);
        if (!platform::writeNewFile(h.group->Folder() + name, text) ||
            !platform::writeNewFile(h.group->ThumbFolder() + name, thumb))
            qFatal("cannot write clip files");
        writer.add(ctText, name, name, whole);
    }
    if (!platform::writeFileAtomic(h.group->IndexPath(), writer.finish()))
        qFatal("cannot write the index");
    h.group->EnsureLoaded(true);
    if (h.group->Count() != size)
        qFatal("history loaded %d clips of %d", h.group->Count(), size);
    h.indexBytes = QFileInfo(h.group->IndexPath()).size();
    return h;
}

struct Figures {
    double median = 0;
    double p95 = 0;
    qint64 indexBytes = 0;
};
std::map<int, Figures> g_capture, g_floor;

// Records the durations as manual time and their median and 95th percentile.
Figures summarize(benchmark::State& state, std::vector<double> seconds) {
    Figures f;
    if (seconds.empty())
        return f;
    std::sort(seconds.begin(), seconds.end());
    f.median = seconds[seconds.size() / 2];
    f.p95 = seconds[std::min(seconds.size() - 1, seconds.size() * 95 / 100)];
    state.counters["median_ms"] = f.median * 1e3;
    state.counters["p95_ms"] = f.p95 * 1e3;
    return f;
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Capture(benchmark::State& state) {
    const int size = int(state.range(0));
    History& h = history(size);
    std::vector<double> seconds;
    seconds.reserve(kIterations);
    for (auto _ : state) {
        const QByteArray text = kilobyteText(h.captured++);
        const auto start = Clock::now();
        h.clipboard.setForeignContent({{mime::Text, text}});
        TClip* clip = h.group->CaptureClipboard(0);
        const double s = since(start);
        if (!clip || h.group->Count() != size) {
            state.SkipWithError("capture did not store one clip in a full history");
            break;
        }
        state.SetIterationTime(s);
        seconds.push_back(s);
    }
    h.indexBytes = QFileInfo(h.group->IndexPath()).size();
    state.counters["index_bytes"] = double(h.indexBytes);
    Figures f = summarize(state, std::move(seconds));
    f.indexBytes = h.indexBytes;
    g_capture[size] = f;
}

// One write() of the index's size and one fsync() to a new file beside the index.
void BM_WriteFloor(benchmark::State& state) {
    const int size = int(state.range(0));
    History& h = history(size);
    const QByteArray bytes(h.indexBytes, 'x');
    const QByteArray path = QFile::encodeName(h.group->Folder() + QLatin1String(".floor"));
    std::vector<double> seconds;
    seconds.reserve(kIterations);
    for (auto _ : state) {
        ::unlink(path.constData());
        const auto start = Clock::now();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool ok =
            fd >= 0 &&
            ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size()) &&
            ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        const double s = since(start);
        if (!ok) {
            state.SkipWithError("write or fsync failed");
            break;
        }
        state.SetIterationTime(s);
        seconds.push_back(s);
    }
    ::unlink(path.constData());
    state.counters["index_bytes"] = double(h.indexBytes);
    Figures f = summarize(state, std::move(seconds));
    f.indexBytes = h.indexBytes;
    g_floor[size] = f;
}

} // namespace

int main(int argc, char** argv) {
    // Each size: the capture, then its floor, so that both see the same disk state.
    for (const int size : kSizes) {
        benchmark::RegisterBenchmark("BM_Capture", BM_Capture)
            ->Arg(size)
            ->Iterations(kIterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_WriteFloor", BM_WriteFloor)
            ->Arg(size)
            ->Iterations(kIterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%8s %12s %12s %12s %12s %12s %8s %12s\n", "clips", "index bytes", "capture med",
                "capture p95", "floor med", "floor p95", "ratio", "us per KB");
    for (const int size : kSizes) {
        if (!g_capture.count(size) || !g_floor.count(size))
            continue;
        const Figures& c = g_capture[size];
        const Figures& f = g_floor[size];
        std::printf("%8d %12lld %10.3fms %10.3fms %10.3fms %10.3fms %8.2f %12.2f\n", size,
                    static_cast<long long>(c.indexBytes), c.median * 1e3, c.p95 * 1e3,
                    f.median * 1e3, f.p95 * 1e3, f.median > 0 ? c.median / f.median : 0.0,
                    c.indexBytes > 0 ? c.median * 1e6 / (double(c.indexBytes) / 1024) : 0.0);
    }
    if (g_capture.count(32000) && g_floor.count(32000) && g_floor[32000].median > 0) {
        const double ratio = g_capture[32000].median / g_floor[32000].median;
        std::printf("32000 clips: capture median is %.2f times the one-write floor (target: at "
                    "most 3)\n",
                    ratio);
    }
    return 0;
}
