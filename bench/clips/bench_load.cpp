// Reading a collection in the background from a warm file cache: 32,000 text
// clips and 5,000 bitmap clips with JPEG thumbnails. For each, the time from the
// request to the first redraw that shows 8 clips, and to the end of the load
// (the list complete and the collection marked read), while the main thread
// runs its event loop as the program's does. First, the memory the loaded
// 32,000-clip collection adds to the process (resident set before and after).
//
// Last, the load of the text collection with its index removed: every clip file
// taken back in from the folder and the index written again.
//
// The collections live in a temporary folder below TESSARO_BENCH_DIR (default:
// the system's temporary folder). Every figure is the median of five loads,
// after one load that warms the file cache.

#include "benchfiles.h"
#include "clips/clipgroup.h"
#include "clips/imageio.h"
#include "clips/indexfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace tessaro;

namespace {

constexpr int kTextClips = 32000;
constexpr int kBitmapClips = 5000;
constexpr int kRuns = 5;

using tessaro::bench::writeFile;

// Three lines of text per clip, as a capture's thumbnail holds.
void makeTextCollection(const QString& folder) {
    QDir().mkpath(folder + QLatin1String("_thumbnails"));
    TIndexWriter index(kTextClips);
    for (int i = 0; i < kTextClips; ++i) {
        const QString name = QStringLiteral("t%1[1].txt").arg(i, 7, 10, QLatin1Char('0'));
        const QByteArray text = "clip number " + QByteArray::number(i) +
                                "\r\nsecond line of the clip\r\nthird line, a little longer";
        writeFile(folder + name, text);
        writeFile(folder + QLatin1String("_thumbnails/") + name, text);
        index.add(0, name, name, true);
    }
    writeFile(folder + QLatin1String("fat.ini"), index.finish());
}

void makeBitmapCollection(const QString& folder) {
    QDir().mkpath(folder + QLatin1String("_thumbnails"));
    QImage picture(100, 75, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 3, (x + y) & 0xff));
    const QByteArray jpeg = encodeJpeg(picture);
    const QByteArray bmp = encodeBmp(picture);
    TIndexWriter index(kBitmapClips);
    for (int i = 0; i < kBitmapClips; ++i) {
        const QString stem = QStringLiteral("b%1[1]").arg(i, 7, 10, QLatin1Char('0'));
        writeFile(folder + stem + QLatin1String(".bmp"), bmp);
        writeFile(folder + QLatin1String("_thumbnails/") + stem + QLatin1String(".jpeg"), jpeg);
        index.add(1, stem + QLatin1String(".jpeg"), stem + QLatin1String(".bmp"), true);
    }
    writeFile(folder + QLatin1String("fat.ini"), index.finish());
}

struct Timing {
    double firstMs = -1;
    double endMs = -1;
    int count = 0;
};

Timing loadOnce(const QString& folder, std::unique_ptr<TClipGroup>* keep = nullptr) {
    TClipServices services;
    Timing t;
    QElapsedTimer clock;
    QEventLoop loop;
    services.GroupChanged = [&](TClipGroup* g) {
        if (t.firstMs < 0 && g->Count() >= 8)
            t.firstMs = clock.nsecsElapsed() / 1e6;
    };
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    group->SetFolder(folder);
    clock.start();
    group->EnsureLoaded(false);
    while (!group->Loaded())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    t.endMs = clock.nsecsElapsed() / 1e6;
    t.count = group->Count();
    if (keep)
        *keep = std::move(group);
    return t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char* what, const QString& folder) {
    loadOnce(folder); // warms the file cache
    std::vector<double> first, end;
    int count = 0;
    for (int i = 0; i < kRuns; ++i) {
        const Timing t = loadOnce(folder);
        first.push_back(t.firstMs);
        end.push_back(t.endMs);
        count = t.count;
    }
    std::printf("%-22s %6d clips  first 8 shown %7.2f ms  loaded %8.1f ms\n", what, count,
                median(first), median(end));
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
    QTemporaryDir dir(base + QLatin1String("/tessaro-bench-load-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const QString texts = dir.path() + QLatin1String("/texts/");
    const QString bitmaps = dir.path() + QLatin1String("/bitmaps/");
    makeTextCollection(texts);
    makeBitmapCollection(bitmaps);

    // Measured first, before freed loads leave memory behind in the heap.
    {
        const long before = residentKb();
        std::unique_ptr<TClipGroup> kept;
        loadOnce(texts, &kept);
        const long after = residentKb();
        std::printf("memory of the loaded %d-clip collection: %.1f MB (resident set growth)\n",
                    kept->Count(), (after - before) / 1024.0);
    }
    report("text clips", texts);
    report("bitmap clips (JPEG)", bitmaps);
    // A lost index: every clip file of the folder is taken back in and the index
    // written again, so each run starts by removing it.
    std::vector<double> recovery;
    int recovered = 0;
    for (int i = 0; i < kRuns; ++i) {
        QFile::remove(texts + QLatin1String("fat.ini"));
        const Timing t = loadOnce(texts);
        recovery.push_back(t.endMs);
        recovered = t.count;
    }
    std::printf("%-22s %6d clips  recovered without an index %8.1f ms\n", "text clips", recovered,
                median(recovery));
    return 0;
}
