// Load and flush of a user store the size of a well-used installation: about
// 300 keys and 5,000 values of mixed types (frame parameters, customization
// lists, recent entries, layout records).
#include "platform/registry.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessaro::platform;

namespace {

constexpr int kValues = 5000;

// Fills `reg` with a tree below the product key: 6 areas, 50 keys each, values
// spread over the keys; strings, numbers and binary records in turn.
void fill(Registry& reg) {
    const QString product = QStringLiteral("Software\\Norvane\\Tessaro\\1.x");
    const char* areas[] = {"Frames", "Shortcuts", "Toolbars", "CtxMenus", "MRUs", "Make-up"};
    QStringList keys;
    for (const char* area : areas) {
        for (int k = 0; k < 50; ++k) {
            const QString key = product + QLatin1Char('\\') + QLatin1String(area) +
                                QStringLiteral("\\Item%1").arg(k);
            reg.createKey(RegRoot::CurrentUser, key);
            keys.append(key);
        }
    }
    for (int i = 0; i < kValues; ++i) {
        const QString& key = keys[i % keys.size()];
        const QString name = QStringLiteral("Value%1").arg(i);
        switch (i % 3) {
        case 0:
            reg.setValue(
                RegRoot::CurrentUser, key, name,
                RegValue::fromString(QStringLiteral("/home/user/Documents/file %1.txt").arg(i)));
            break;
        case 1:
            reg.setValue(RegRoot::CurrentUser, key, name, RegValue::fromDWord(quint32(i * 7919)));
            break;
        default: {
            QByteArray rec(i % 10 == 2 ? 100 : 24, '\0');
            for (int b = 0; b < rec.size(); ++b)
                rec[b] = char((i + b) * 31);
            reg.setValue(RegRoot::CurrentUser, key, name, RegValue::fromBinary(rec));
        }
        }
    }
}

void BM_LoadStore(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath("user.reg");
    {
        Registry reg;
        reg.openUserStore(file);
        fill(reg);
        reg.flush();
    }
    state.counters["bytes"] = double(QFile(file).size());
    for (auto _ : state) {
        Registry reg;
        const RegLoadReport report = reg.openUserStore(file);
        if (report.outcome != RegLoadReport::Outcome::Loaded)
            state.SkipWithError("store did not load");
        benchmark::DoNotOptimize(reg.isDirty());
    }
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond);

// One changed value, then the flush: the backup and the store are both written
// (temporary file, fsync, rename).
void BM_FlushStore(benchmark::State& state) {
    QTemporaryDir dir;
    Registry reg;
    reg.openUserStore(dir.filePath("user.reg"));
    fill(reg);
    reg.flush();
    quint32 n = 0;
    const QString key = QStringLiteral("Software\\Norvane\\Tessaro\\1.x\\Frames\\Item0");
    for (auto _ : state) {
        reg.setValue(RegRoot::CurrentUser, key, QStringLiteral("Counter"),
                     RegValue::fromDWord(++n));
        if (!reg.flush())
            state.SkipWithError("flush failed");
    }
}
BENCHMARK(BM_FlushStore)->Unit(benchmark::kMillisecond);

// The text alone, without the disk: parse and export.
void BM_ParseText(benchmark::State& state) {
    Registry reg;
    fill(reg);
    const QByteArray text = reg.exportUserText();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseRegText(text).ok);
}
BENCHMARK(BM_ParseText)->Unit(benchmark::kMillisecond);

void BM_ExportText(benchmark::State& state) {
    Registry reg;
    fill(reg);
    for (auto _ : state)
        benchmark::DoNotOptimize(reg.exportUserText().size());
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
