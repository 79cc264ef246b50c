// The folder listing against `ls -la` of the same folder in the same run:
// 10,000 and 100,000 files listed (entries read, type names, sorted by name,
// the details of one screenful), and for 100,000 files the longest stall of
// the main thread while the listing runs in its worker and is swapped in.
//
// Run: bench_listing [--files N ...] ; prints one line per folder size.
#include "browser/filelisting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaro;

namespace {

void makeFiles(const QString& dir, int n) {
    static const char* exts[] = {"txt", "jpg", "png", "cpp", "h", "pdf", "doc", "zip", "md", ""};
    for (int i = 0; i < n; ++i) {
        const char* e = exts[i % 10];
        const QString name = QStringLiteral("%1/file_%2%3%4")
                                 .arg(dir)
                                 .arg(i, 6, 10, QLatin1Char('0'))
                                 .arg(*e ? "." : "")
                                 .arg(QLatin1String(e));
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(i % 97, 'x'));
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double lsMs(const QString& dir) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("ls"), {QStringLiteral("-la"), dir});
    p.waitForFinished(-1);
    return t.nsecsElapsed() / 1e6;
}

double listMs(const QString& dir) {
    QElapsedTimer t;
    t.start();
    TFileListing l;
    l.PresetSort(1, true);
    l.SetLocation(dir);
    l.ComputeDetails(0, 40);
    return t.nsecsElapsed() / 1e6;
}

// The longest gap between ticks of a 5 ms timer on the main thread while the
// listing is made in its worker and swapped in; and the time until it is in.
void asyncStall(const QString& dir, double* stallMs, double* totalMs) {
    TFileListing l;
    l.PresetSort(1, true);
    QElapsedTimer total;
    QElapsedTimer gap;
    double worst = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = std::max(worst, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    bool done = false;
    QObject::connect(&l, &TFileListing::OnListed, [&] {
        l.ComputeDetails(0, 40);
        done = true;
    });
    total.start();
    gap.start();
    tick.start();
    l.SetLocation(dir, nullptr, true);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    *totalMs = total.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    worst = std::max(worst, gap.nsecsElapsed() / 1e6);
    *stallMs = worst;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> sizes{10000, 100000};
    if (argc > 2 && QByteArray(argv[1]) == "--files") {
        sizes.clear();
        for (int i = 2; i < argc; ++i)
            sizes.push_back(QByteArray(argv[i]).toInt());
    }
    std::printf("%-8s %10s %10s %8s %12s %12s\n", "files", "ls -la ms", "list ms", "ratio",
                "async ms", "stall ms");
    for (int n : sizes) {
        QTemporaryDir dir;
        makeFiles(dir.path(), n);
        lsMs(dir.path()); // warm the caches for both
        listMs(dir.path());
        std::vector<double> ls, list;
        for (int r = 0; r < 5; ++r) {
            ls.push_back(lsMs(dir.path()));
            list.push_back(listMs(dir.path()));
        }
        double stall = 0, async = 0;
        asyncStall(dir.path(), &stall, &async);
        const double a = median(ls), b = median(list);
        std::printf("%-8d %10.1f %10.1f %8.2f %12.1f %12.1f\n", n, a, b, b / a, async, stall);
        std::fflush(stdout);
    }
    return 0;
}
