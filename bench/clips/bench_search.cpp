// Finding clips by their text in a 32,000-clip history, as the filter box
// and `tessaro-cli search` do, from a warm file cache:
// - thumbnail matching: each keystroke of a word typed into the filter runs
//   over the thumbnail text (the first lines) of the clips (TClipFilter);
// - full-text matching: the first search reads every clip file once and keeps
//   its folded text; each search after it runs over what is kept. The memory
//   that adds is the growth of the resident set.
// The history lives in a temporary folder below TESSARO_BENCH_DIR (default:
// the system's temporary folder). Figures are medians of five runs.

#include "benchfiles.h"
#include "clips/clip.h"
#include "clips/clipgroup.h"
#include "clips/clipsearch.h"
#include "clips/indexfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

using namespace tessaro;

namespace {

constexpr int kClips = 32000;
constexpr int kRuns = 5;

using tessaro::bench::writeFile;

// Clips of a few hundred bytes, their thumbnails the first three lines.
void makeHistory(const QString& folder) {
    QDir().mkpath(folder + QLatin1String("_thumbnails"));
    TIndexWriter index(kClips);
    for (int i = 0; i < kClips; ++i) {
        const QString name = QStringLiteral("t%1[1].txt").arg(i, 7, 10, QLatin1Char('0'));
        const QByteArray head = "clip number " + QByteArray::number(i) +
                                "\r\nsecond line of the clip\r\nthird line, a little longer";
        QByteArray body = head;
        for (int line = 0; line < 6; ++line)
            body += "\r\nmore text of clip " + QByteArray::number(i) + " on line " +
                    QByteArray::number(line + 4) + ", Grüße and the usual words";
        if (i % 1000 == 7)
            body += "\r\nthe needle of haystack " + QByteArray::number(i);
        writeFile(folder + name, body);
        writeFile(folder + QLatin1String("_thumbnails/") + name, head);
        index.add(0, name, name, true);
    }
    writeFile(folder + QLatin1String("fat.ini"), index.finish());
}

// The processor time this thread used: on a shared machine the wall clock
// also counts the time other programs had the processor.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long residentKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString base = qEnvironmentVariable("TESSARO_BENCH_DIR", QDir::tempPath());
    QTemporaryDir dir(base + QLatin1String("/tessaro-bench-search-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const QString folder = dir.path() + QLatin1String("/history/");
    makeHistory(folder);
    TClipServices services;
    auto group = TClipGroup::CreateNoFolder(gtClipboard, services);
    group->SetFolder(folder);
    group->MaxClips = 65535;
    group->EnsureLoaded(true);
    std::printf("history of %d text clips\n", group->Count());

    // Thumbnails: the word typed a key at a time, the worst keystroke counts;
    // each run starts with a filter that has read nothing yet.
    const QString typed = QStringLiteral("number 3141");
    std::vector<double> worst, firstKey, worstCpu, firstKeyCpu;
    int thumbFound = 0;
    for (int run = 0; run < kRuns; ++run) {
        TClipFilter filter(TClipFilter::fsThumbnail);
        double slowest = 0, slowestCpu = 0;
        for (int n = 1; n <= typed.size(); ++n) {
            QElapsedTimer clock;
            clock.start();
            const double cpu = cpuMs();
            thumbFound = int(filter.Filter(*group, TClipSearch(typed.left(n), false)).size());
            const double ms = clock.nsecsElapsed() / 1e6;
            const double cpuUsed = cpuMs() - cpu;
            if (n == 1) {
                firstKey.push_back(ms);
                firstKeyCpu.push_back(cpuUsed);
            } else {
                slowest = std::max(slowest, ms);
                slowestCpu = std::max(slowestCpu, cpuUsed);
            }
        }
        worst.push_back(slowest);
        worstCpu.push_back(slowestCpu);
    }
    std::printf("thumbnail text, first keystroke (folds every thumbnail): %7.2f ms "
                "(processor %7.2f ms)\n",
                median(firstKey), median(firstKeyCpu));
    std::printf("thumbnail text, slowest later keystroke of \"%s\": %7.2f ms (processor "
                "%7.2f ms, %d found)\n",
                qPrintable(typed), median(worst), median(worstCpu), thumbFound);

    // Full text: one reading of the files, then searches over what is kept.
    TClipFilter full(TClipFilter::fsFullText);
    const long before = residentKb();
    QElapsedTimer firstClock;
    firstClock.start();
    const int firstFound =
        int(full.Filter(*group, TClipSearch(QStringLiteral("needle"), false)).size());
    const double firstMs = firstClock.nsecsElapsed() / 1e6;
    const long after = residentKb();
    std::printf("full text, first search (reads every clip file): %8.1f ms (%d found)\n", firstMs,
                firstFound);
    std::printf("full text kept: %d clips, %.1f MB of folded text, resident set +%.1f MB\n",
                full.Count(), full.Size() / 1048576.0, (after - before) / 1024.0);
    const struct {
        const char* what;
        QString pattern;
        bool regex;
    } searches[] = {{"plain word", QStringLiteral("haystack 31007"), false},
                    {"plain, any case", QStringLiteral("GRÜSSE AND THE"), false},
                    {"not found", QStringLiteral("nowhere at all"), false},
                    {"regex", QStringLiteral("needle of \\w+ 3\\d007$"), true}};
    for (const auto& s : searches) {
        const TClipSearch search(s.pattern, s.regex);
        std::vector<double> times, cpuTimes;
        int found = 0;
        for (int run = 0; run < kRuns; ++run) {
            // A new pattern each time: nothing is narrowed.
            full.Filter(*group, TClipSearch(QStringLiteral("zzz"), false));
            QElapsedTimer clock;
            clock.start();
            const double cpu = cpuMs();
            found = int(full.Filter(*group, search).size());
            times.push_back(clock.nsecsElapsed() / 1e6);
            cpuTimes.push_back(cpuMs() - cpu);
        }
        std::printf("full text after the first search, %-16s %7.2f ms (processor %7.2f ms, "
                    "%d found)\n",
                    s.what, median(times), median(cpuTimes), found);
    }
    // The first reading as the clips frame does it: slices of 30 ms with the
    // event loop in between; the longest slice is how long the window stands. Last, so that
    // the memory figure above starts from a heap that held no texts yet.
    {
        TClipFilter sliced(TClipFilter::fsFullText);
        QElapsedTimer total;
        total.start();
        double longest = 0, longestCpu = 0;
        int slices = 0;
        for (bool done = false; !done; ++slices) {
            QElapsedTimer clock;
            clock.start();
            const double cpu = cpuMs();
            done = sliced.Prepare(*group, QDeadlineTimer(30));
            longest = std::max(longest, clock.nsecsElapsed() / 1e6);
            longestCpu = std::max(longestCpu, cpuMs() - cpu);
        }
        std::printf("full text, first reading in 30 ms slices: %d slices, longest %6.1f ms "
                    "(processor %6.1f ms), all %8.1f ms\n",
                    slices, longest, longestCpu, total.nsecsElapsed() / 1e6);
    }
    return 0;
}
