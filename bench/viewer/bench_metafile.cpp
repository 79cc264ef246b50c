// Rendering each metafile fixture to its clip thumbnail (100 pixels high, width
// scaled), as a capture does. Targets: median under 20 ms for every fixture, the
// largest file under 100 ms. The fixtures come from TESSARO_FIXTURES.

#include "viewer/metafile/metafileplayer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

using namespace tessaro;

namespace {

struct Fixture {
    QString name;
    QByteArray bytes;
    QSize thumbnail;
};

std::vector<Fixture>& fixtures() {
    static std::vector<Fixture> all;
    return all;
}

QSize thumbnailSize(QSize picture) {
    return QSize(std::max(1, int(qint64(100) * picture.width() / picture.height())), 100);
}

void render(benchmark::State& state, const Fixture* f) {
    for (auto _ : state) {
        QImage img = TMetafilePlayer::render(f->bytes, f->thumbnail);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetLabel(QStringLiteral("%1 bytes, %2x%3")
                       .arg(f->bytes.size())
                       .arg(f->thumbnail.width())
                       .arg(f->thumbnail.height())
                       .toStdString());
}

double threadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Medians of wall-clock and CPU time. On a shared machine the wall clock also
// counts time spent waiting for a core; the CPU time is what the render costs.
std::pair<double, double> medianMs(const Fixture& f, int runs) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadCpuMs();
        QImage img = TMetafilePlayer::render(f.bytes, f.thumbnail);
        benchmark::DoNotOptimize(img.constBits());
        cpu.push_back(threadCpuMs() - c0);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir dir(QStringLiteral(TESSARO_FIXTURES "/metafile"));
    for (const QString& name : dir.entryList({"*.emf", "*.wmf"}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Fixture f{name, file.readAll(), {}};
        const TMetafileHeader h = TMetafilePlayer::readHeader(f.bytes);
        if (!h.isValid())
            continue;
        f.thumbnail = thumbnailSize(h.size);
        fixtures().push_back(f);
    }
    if (fixtures().empty()) {
        std::fprintf(stderr, "no metafile fixtures in %s\n", qPrintable(dir.path()));
        return 1;
    }
    for (const Fixture& f : fixtures())
        benchmark::RegisterBenchmark(("thumbnail/" + f.name.toStdString()).c_str(), render, &f)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The verdict against the targets, from medians of 21 runs each.
    const auto largest = std::max_element(
        fixtures().begin(), fixtures().end(),
        [](const Fixture& a, const Fixture& b) { return a.bytes.size() < b.bytes.size(); });
    bool ok = true;
    std::printf("\n%-34s %9s %9s %7s\n", "fixture (median of 21)", "wall ms", "CPU ms", "target");
    for (const Fixture& f : fixtures()) {
        const auto [wall, cpu] = medianMs(f, 21);
        const double target = &f == &*largest ? 100.0 : 20.0;
        ok = ok && cpu < target;
        std::printf("%-34s %9.2f %9.2f %7.0f %s\n", qPrintable(f.name), wall, cpu, target,
                    cpu < target ? "ok" : "SLOW");
    }
    return ok ? 0 : 2;
}
