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

double medianMs(const Fixture& f, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        QImage img = TMetafilePlayer::render(f.bytes, f.thumbnail);
        benchmark::DoNotOptimize(img.constBits());
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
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
    std::printf("\n%-34s %10s %8s %6s\n", "fixture", "median ms", "target", "");
    for (const Fixture& f : fixtures()) {
        const double ms = medianMs(f, 21);
        const double target = &f == &*largest ? 100.0 : 20.0;
        ok = ok && ms < target;
        std::printf("%-34s %10.2f %8.0f %6s\n", qPrintable(f.name), ms, target,
                    ms < target ? "ok" : "SLOW");
    }
    return ok ? 0 : 2;
}
