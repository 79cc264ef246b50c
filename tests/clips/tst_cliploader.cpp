// Reading a collection in the background: what the main window is told and
// when, entries that cannot be read, operations that arrive during a load, and
// the history brought in step with the clipboard once it is read.

#include "clips/clipformats.h"
#include "clips/clipgroup.h"
#include "clips/cliploader.h"
#include "clips/imageio.h"
#include "clips/indexfile.h"
#include "platform/fake/fakeclipboard.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace tessaro;
using platform::FakeClipboard;

namespace {

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the main window was told, in order: "started", "ended", "progress N",
// "changed N" (N clips in the list when the redraw was asked for).
struct RecordingServices {
    TClipServices services;
    QStringList calls;
    int loads = 0;
    explicit RecordingServices(FakeClipboard* clipboard = nullptr) {
        services.Clipboard = clipboard;
        services.LoadStarted = [this] { calls << QStringLiteral("started"); };
        services.LoadEnded = [this] {
            calls << QStringLiteral("ended");
            ++loads;
        };
        services.ShowProgress = [this](int percent, const QString&) {
            calls << QStringLiteral("progress %1").arg(percent);
        };
        services.GroupChanged = [this](TClipGroup* g) {
            calls << QStringLiteral("changed %1").arg(g->Count());
        };
    }
    QStringList only(const QString& prefix) const {
        QStringList out;
        for (const QString& c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }
};

// A collection folder with `count` text clips "clip 0" ... written directly, so
// that the collection object has not read it yet.
void writeTextCollection(const QString& folder, int count, const QSet<int>& missingFiles = {}) {
    TIndexWriter index(count);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("t%1[1].txt").arg(i, 7, 10, QLatin1Char('0'));
        const QByteArray text = "clip " + QByteArray::number(i);
        if (!missingFiles.contains(i))
            writeFile(folder + name, text);
        writeFile(folder + QLatin1String("_thumbnails/") + name, text);
        index.add(ctText, name, name, true);
    }
    writeFile(folder + QLatin1String("fat.ini"), index.finish());
}

std::unique_ptr<TClipGroup> openGroup(TClipServices& services, const QString& folder,
                                      TGroupType type = gtUser) {
    auto g = TClipGroup::CreateNoFolder(type, services);
    g->Name = QStringLiteral("Work");
    g->MaxClips = 1000;
    g->SetFolder(folder);
    return g;
}

QString thumbText(TClipGroup& g, int i) {
    return QString::fromUtf8(static_cast<TTextClip*>(g.Clip(i))->ThumbText);
}

} // namespace

class TestClipLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportsInOrder();
    void missingEntriesDroppedAndRenumbered();
    void missingThumbnail_data();
    void missingThumbnail();
    void operationWaitsForBackgroundLoad();
    void secondRequestStartsNoSecondLoader();
    void historyInStepWithClipboard_data();
    void historyInStepWithClipboard();
    void freeingWaitsForTheLoader();
    void drawingReadsWhileLoaderAppends();
};

void TestClipLoader::reportsInOrder() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1String("/c/");
    RecordingServices rec;
    auto g = openGroup(rec.services, folder);
    writeTextCollection(folder, 20);
    g->EnsureLoaded(false);
    QVERIFY(g->Loader());
    QVERIFY(!g->Loaded());
    QTRY_VERIFY(g->Loaded());
    QCOMPARE(rec.loads, 1);
    QVERIFY(!g->Loader());
    QCOMPARE(g->Count(), 20);

    QCOMPARE(rec.calls.first(), QStringLiteral("started"));
    QCOMPARE(rec.calls.last(), QStringLiteral("ended"));
    // The empty list first, the first entries at once, then at most every eighth
    // entry, then the whole list. The redraw after the 17th entry is the one
    // that waits for 15 ms since the last: both lists are right, nothing else is.
    const QStringList changed = rec.only("changed");
    const QStringList fast{"changed 0", "changed 1", "changed 9", "changed 20"};
    const QStringList slow{"changed 0", "changed 1", "changed 9", "changed 17", "changed 20"};
    QVERIFY2(changed == fast || changed == slow, qPrintable(changed.join(", ")));
    // Progress before the first entry, after every entry whose share changes the
    // figure, and 100 at the end.
    QStringList progress{"progress 0"};
    for (int i = 1; i < 20; ++i)
        progress << QStringLiteral("progress %1").arg(i * 100 / 20);
    progress << "progress 100";
    QCOMPARE(rec.only("progress"), progress);
    QCOMPARE(thumbText(*g, 0), QStringLiteral("clip 0"));
    QCOMPARE(thumbText(*g, 19), QStringLiteral("clip 19"));
}

void TestClipLoader::missingEntriesDroppedAndRenumbered() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1String("/c/");
    TClipServices services;
    auto g = openGroup(services, folder);
    writeTextCollection(folder, 20, {3, 7});
    g->EnsureLoaded(true);
    QCOMPARE(g->Count(), 18);
    QCOMPARE(thumbText(*g, 3), QStringLiteral("clip 4"));
    QCOMPARE(thumbText(*g, 6), QStringLiteral("clip 8"));
    QVERIFY(g->SaveIndex());
    const TIndexContents saved = parseIndex(readAll(folder + QLatin1String("fat.ini")));
    QCOMPARE(saved.ClipCount, 18);
    QVERIFY(saved.Complete);
    QCOMPARE(saved.Entries.size(), 18);
    QCOMPARE(saved.Entries[3].FileName, QStringLiteral("t0000004[1].txt"));
    QCOMPARE(saved.Entries[17].FileName, QStringLiteral("t0000019[1].txt"));
    QVERIFY(readAll(folder + QLatin1String("fat.ini")).contains("\r\nClip17="));
    QVERIFY(!readAll(folder + QLatin1String("fat.ini")).contains("\r\nClip18="));
}

void TestClipLoader::missingThumbnail_data() {
    QTest::addColumn<bool>("bitmap");
    QTest::addColumn<int>("loaded");
    // A thumbnail is only a copy of the clip: a picture's is made again.
    QTest::newRow("bitmap thumbnail made again") << true << 2;
    QTest::newRow("text kept, empty thumbnail") << false << 2;
}

void TestClipLoader::missingThumbnail() {
    QFETCH(bool, bitmap);
    QFETCH(int, loaded);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1String("/c/");
    TClipServices services;
    {
        auto writer = openGroup(services, folder);
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(writer->AddBitmap(0, img));
        QVERIFY(writer->AddText(0, "some text"));
        TClip* victim = writer->Clip(bitmap ? 1 : 0);
        QVERIFY(QFile::remove(victim->ThumbPath()));
    }
    auto g = openGroup(services, folder);
    g->EnsureLoaded(true);
    QCOMPARE(g->Count(), loaded);
    if (!bitmap) {
        QCOMPARE(g->Clip(0)->Kind, quint8(ctText));
        QVERIFY(static_cast<TTextClip*>(g->Clip(0))->ThumbText.isEmpty());
        QCOMPARE(static_cast<TTextClip*>(g->Clip(0))->GetText(), QByteArray("some text"));
    } else {
        QCOMPARE(g->Clip(1)->Kind, quint8(ctBitmap));
        const auto* picture = static_cast<TGrClip*>(g->Clip(1));
        QCOMPARE(picture->Thumbnail.size(), QSize(40, 30));
        QVERIFY(QFile::exists(picture->ThumbPath()));
        QCOMPARE(parseIndex(readAll(folder + QLatin1String("fat.ini"))).Entries[1].ThumbName,
                 picture->ThumbName);
    }
}

void TestClipLoader::operationWaitsForBackgroundLoad() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1String("/c/");
    RecordingServices rec;
    auto g = openGroup(rec.services, folder);
    writeTextCollection(folder, 3000);
    g->EnsureLoaded(false);
    QVERIFY(g->Loader());
    // No event loop runs: the operation itself runs the loader's hand-overs.
    QVERIFY(g->AddText(1, "inserted"));
    QVERIFY(!g->Loader());
    QVERIFY(g->Loaded());
    QCOMPARE(g->Count(), 3001);
    QCOMPARE(thumbText(*g, 0), QStringLiteral("clip 0"));
    QCOMPARE(thumbText(*g, 1), QStringLiteral("inserted"));
    QCOMPARE(thumbText(*g, 3000), QStringLiteral("clip 2999"));
    QCOMPARE(rec.calls.first(), QStringLiteral("started"));
    QVERIFY(rec.calls.indexOf("ended") < rec.calls.lastIndexOf("changed 3001"));
    const TIndexContents saved = parseIndex(readAll(folder + QLatin1String("fat.ini")));
    QCOMPARE(saved.ClipCount, 3001);
    QCOMPARE(saved.Entries[1].FileName, g->Clip(1)->FileName);
    // The free-running loader's own completion was dropped with it: its worker
    // has ended, so whatever it posted is queued by now; delivered, it changes
    // nothing.
    const int calls = rec.calls.size();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(rec.calls.size(), calls);
    QCOMPARE(g->Count(), 3001);
}

void TestClipLoader::secondRequestStartsNoSecondLoader() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1String("/c/");
    RecordingServices rec;
    auto g = openGroup(rec.services, folder);
    writeTextCollection(folder, 100);
    g->EnsureLoaded(false);
    TClipLoader* first = g->Loader();
    g->EnsureLoaded(false);
    QCOMPARE(g->Loader(), first);
    g->EnsureLoaded(true);
    QCOMPARE(rec.only("started").size(), 1);
    QCOMPARE(g->Count(), 100);
    g->EnsureLoaded(true); // loaded: nothing happens
    QCOMPARE(rec.only("started").size(), 1);
}

void TestClipLoader::historyInStepWithClipboard_data() {
    QTest::addColumn<QByteArray>("onClipboard");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QByteArray>("clipboardAfter");
    QTest::newRow("new text captured at the top")
        << QByteArray("copied meanwhile") << QStringList{"copied meanwhile", "clip 0", "clip 1"}
        << QByteArray("copied meanwhile");
    QTest::newRow("the top text again is no new clip")
        << QByteArray("clip 0") << QStringList{"clip 0", "clip 1"} << QByteArray("clip 0");
    QTest::newRow("empty clipboard gets the top clip")
        << QByteArray() << QStringList{"clip 0", "clip 1"} << QByteArray("clip 0");
}

void TestClipLoader::historyInStepWithClipboard() {
    QFETCH(QByteArray, onClipboard);
    QFETCH(QStringList, history);
    QFETCH(QByteArray, clipboardAfter);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1String("/h/");
    FakeClipboard clipboard;
    RecordingServices rec(&clipboard);
    rec.services.SyncClipboardOnLoad = true;
    auto g = openGroup(rec.services, folder, gtClipboard);
    writeTextCollection(folder, 2);
    if (!onClipboard.isEmpty())
        clipboard.setForeignContent({{mime::Text, onClipboard}});
    g->EnsureLoaded(false);
    QTRY_VERIFY(g->Loaded());
    QStringList got;
    for (int i = 0; i < g->Count(); ++i)
        got << QString::fromUtf8(static_cast<TTextClip*>(g->Clip(i))->GetText());
    QCOMPARE(got, history);
    QByteArray onClipboardAfter;
    for (const auto& [format, bytes] : clipboard.content())
        if (format == mime::Text)
            onClipboardAfter = bytes;
    QCOMPARE(onClipboardAfter, clipboardAfter);
    QCOMPARE(g->LastText, clipboardAfter);
}

void TestClipLoader::freeingWaitsForTheLoader() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1String("/c/");
    RecordingServices rec;
    auto g = openGroup(rec.services, folder);
    writeTextCollection(folder, 2000);
    g->EnsureLoaded(false);
    g.reset(); // must neither crash nor leave the worker running on a freed collection
    QCOMPARE(rec.calls.last(), QStringLiteral("ended"));
    // What the worker posted before it ended reaches nothing freed.
    const int calls = rec.calls.size();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(rec.calls.size(), calls);
    // A load cut short by the collection going away leaves the folder as it was.
    QCOMPARE(parseIndex(readAll(folder + QLatin1String("fat.ini"))).Entries.size(),
             qsizetype(2000));
    RecordingServices again;
    auto reopened = openGroup(again.services, folder);
    reopened->EnsureLoaded(true);
    QCOMPARE(reopened->Count(), 2000);
    QCOMPARE(thumbText(*reopened, 1999), QStringLiteral("clip 1999"));
}

// Run under ThreadSanitizer by scripts/tsan: a reader on another thread walks
// the list the way the drawing code does while the worker appends to it.
void TestClipLoader::drawingReadsWhileLoaderAppends() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1String("/c/");
    RecordingServices rec;
    auto g = openGroup(rec.services, folder);
    writeTextCollection(folder, 6000);
    std::atomic<bool> done{false};
    std::atomic<qint64> seen{0};
    std::thread reader([&] {
        TClipGroup& list = *g;
        while (!done.load()) {
            const int count = list.Count();
            qint64 sum = 0;
            // The visible rows at the end of the list, as a view scrolled down would.
            for (int i = qMax(0, count - 20); i < count; ++i)
                if (const TClip* clip = list.Clip(i))
                    sum += clip->FileName.size() +
                           static_cast<const TTextClip*>(clip)->ThumbText.size();
            seen += sum > 0 ? 1 : 0;
        }
    });
    g->EnsureLoaded(false);
    g->EnsureLoaded(true);
    done = true;
    reader.join();
    QCOMPARE(g->Count(), 6000);
    QVERIFY(seen.load() > 0);
    QCOMPARE(thumbText(*g, 5999), QStringLiteral("clip 5999"));
}

QTEST_GUILESS_MAIN(TestClipLoader)
#include "tst_cliploader.moc"
