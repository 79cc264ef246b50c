// Copy throughput of the background file operations against cp -r in the same
// run: 10,000 small files in 100 folders, and one 1 GB file. Both copies read
// the same source from the page cache and write to the same file system.
#include "browser/fileopengine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessaro;

namespace {

struct Sources {
    QTemporaryDir dir;
    QString small; // the folder of small files
    QString big;   // the 1 GB file
    Sources() {
        small = dir.path() + "/small";
        for (int i = 0; i < 10000; ++i) {
            const QString folder = QStringLiteral("%1/d%2").arg(small).arg(i % 100);
            if (i < 100)
                QDir().mkpath(folder);
            QFile f(QStringLiteral("%1/f%2.txt").arg(folder).arg(i));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(100 + i % 4000, char('a' + i % 26)));
        }
        big = dir.path() + "/big.bin";
        QFile f(big);
        if (f.open(QIODevice::WriteOnly)) {
            QByteArray block(1 << 20, '\0');
            for (int i = 0; i < block.size(); ++i)
                block[i] = char(i * 7 + i / 4096);
            for (int i = 0; i < 1024; ++i)
                f.write(block);
        }
    }
};

Sources& sources() {
    static Sources s;
    return s;
}

void copyWithEngine(benchmark::State& state, const QString& source) {
    for (auto _ : state) {
        QTemporaryDir target;
        QElapsedTimer t;
        t.start();
        TFileOpEngine engine;
        if (!engine.Copy({source}, target.path()))
            state.SkipWithError("copy failed");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void copyWithCp(benchmark::State& state, const QString& source) {
    for (auto _ : state) {
        QTemporaryDir target;
        QElapsedTimer t;
        t.start();
        if (QProcess::execute("cp", {"-r", source, target.path()}) != 0)
            state.SkipWithError("cp failed");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void BM_SmallFiles_Tessaro(benchmark::State& s) {
    copyWithEngine(s, sources().small);
}
void BM_SmallFiles_cp(benchmark::State& s) {
    copyWithCp(s, sources().small);
}
void BM_BigFile_Tessaro(benchmark::State& s) {
    copyWithEngine(s, sources().big);
}
void BM_BigFile_cp(benchmark::State& s) {
    copyWithCp(s, sources().big);
}

} // namespace

BENCHMARK(BM_SmallFiles_cp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallFiles_Tessaro)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigFile_cp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigFile_Tessaro)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
