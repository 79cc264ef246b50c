// The capture walk over the offered formats, the filter and size limits, the
// duplicate test, and keeping the program's own clipboard writes out of the history.

#include "clips/capturehook.h"
#include "clips/clipformats.h"
#include "clips/clipgroup.h"
#include "platform/fake/fakeclipboard.h"
#include "support/fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;
using platform::FakeClipboard;
using Formats = QList<FakeClipboard::Format>;

namespace {

const QByteArray kRtf = "{\\rtf1\\ansi {\\b bold} text\\par second}";

QByteArray png(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

QByteArray metafile(const char* name) {
    QFile f(QStringLiteral(TESSARO_FIXTURES "/metafile/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Fixture {
    QTemporaryDir dir;
    FakeClipboard clipboard;
    TClipServices services;
    std::unique_ptr<TClipGroup> history;
    std::unique_ptr<TCaptureHook> hook;
    Fixture() {
        // Every case runs twice: reads and writes on this thread, as with a
        // clipboard that reads here, and on the worker and writer threads, as
        // with the X11 clipboard.
        QFETCH_GLOBAL(bool, workerThreads);
        clipboard.setWorkerReads(workerThreads);
        services.Clipboard = &clipboard;
        history = TClipGroup::CreateNoFolder(gtClipboard, services);
        history->SetFolder(dir.path());
        history->MaxClips = 50;
        hook = std::make_unique<TCaptureHook>(clipboard, history.get());
    }
    // A foreign program copies `formats`; returns once the capture is over and
    // its writes are on disk.
    void copy(const Formats& formats) {
        clipboard.setForeignContent(formats);
        QTRY_VERIFY(!hook->busy());
        history->FlushWrites();
    }
    // Kinds of the history from the top.
    QList<int> kinds() const {
        QList<int> out;
        for (int i = 0; i < history->Count(); ++i)
            out << history->Clip(i)->Kind;
        return out;
    }
};

// What the capture's reads make of `formats`, for StoreCaptureLater.
TCaptureRead readOf(const Formats& formats) {
    FakeClipboard cb;
    cb.setForeignContent(formats);
    TCaptureRead read;
    TClipGroup::BeginCaptureRead(cb, CaptureConfig(), read);
    TClipGroup::ReadCaptureStep(cb, CaptureConfig(), read);
    cb.close();
    return read;
}

QByteArray textOf(const TClip* clip) {
    return clip && clip->Kind == ctText ? static_cast<const TTextClip*>(clip)->GetText()
                                        : QByteArray();
}

} // namespace

class TestCapture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() {
        QTest::addColumn<bool>("workerThreads");
        QTest::newRow("main thread") << false;
        QTest::newRow("worker threads") << true;
    }
    void initTestCase() { TESSARO_REQUIRE_FIXTURES("metafile"); }
    void walk_data();
    void walk();
    void sizeLimits_data();
    void sizeLimits();
    void duplicateText();
    void pictureClip();
    void metafileClip_data();
    void metafileClip();
    void addMetafile();
    void textOverLimitEndsWalk();
    void filesAsText_data();
    void filesAsText();
    void ownWritesNeverCaptured();
    void putOnClipboardOffers_data();
    void putOnClipboardOffers();
    void busyClipboard();
    void unwritableCopyIsReported();
    void secretNeverCaptured();
    void listedOwnersNeverCaptured_data();
    void listedOwnersNeverCaptured();
    void uriListPaths_data();
    void uriListPaths();
    void laterWritesOutliveTheCollection();
    void laterTrimsOnlyAfterTheIndex();
    void sweepSparesClipsOnTheirWay();
    void addAfterCaptureStaysOnTop();
};

void TestCapture::walk_data() {
    QTest::addColumn<Formats>("offer");
    QTest::addColumn<int>("formatsOff");
    QTest::addColumn<QList<int>>("kinds");
    const QByteArray text = "plain";
    const Formats rtfFirst = {{"text/rtf", kRtf}, {"UTF8_STRING", text}};
    const Formats textFirst = {{"UTF8_STRING", text}, {"text/rtf", kRtf}};
    QTest::newRow("rich text first") << rtfFirst << 0 << QList<int>{ctRTF};
    QTest::newRow("text first") << textFirst << 0 << QList<int>{ctText};
    QTest::newRow("rtf off goes on to text") << rtfFirst << int(ccfRTF) << QList<int>{ctText};
    QTest::newRow("text off stops at text")
        << Formats{{"text/plain", text}, {"image/png", png(4, 4)}} << int(ccfText) << QList<int>{};
    QTest::newRow("picture before text")
        << Formats{{"image/png", png(4, 4)}, {"text/plain", text}} << 0 << QList<int>{ctBitmap};
    QTest::newRow("files") << Formats{{"text/uri-list", "file:///tmp/a%20b\r\nfile:///tmp/c\r\n"},
                                      {"UTF8_STRING", "x"}}
                           << 0 << QList<int>{ctFiles};
    QTest::newRow("web links are not files")
        << Formats{{"text/uri-list", "https://example.org/\r\n"}, {"UTF8_STRING", "x"}} << 0
        << QList<int>{ctText};
    QTest::newRow("undecodable picture goes on")
        << Formats{{"image/png", "garbage"}, {"image/bmp", png(3, 3)}} << 0 << QList<int>{ctBitmap};
    QTest::newRow("metafile skipped cleanly")
        << Formats{{"image/x-emf", "\x01\x00\x00\x00"}, {"UTF8_STRING", "t"}} << 0
        << QList<int>{ctText};
    QTest::newRow("other formats only") << Formats{{"application/x-foo", "z"}} << 0 << QList<int>{};
    QTest::newRow("empty clipboard") << Formats{} << 0 << QList<int>{};
}

void TestCapture::walk() {
    QFETCH(Formats, offer);
    QFETCH(int, formatsOff);
    QFETCH(QList<int>, kinds);
    Fixture fx;
    fx.services.Config.CaptureFormats &= ~formatsOff;
    fx.copy(offer);
    QCOMPARE(fx.kinds(), kinds);
}

void TestCapture::sizeLimits_data() {
    QTest::addColumn<bool>("minOn");
    QTest::addColumn<int>("minSize");
    QTest::addColumn<bool>("maxOn");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("captured");
    // The block tested counts the terminating zero.
    QTest::newRow("min 10, five chars") << true << 10 << false << 0 << 5 << false;
    QTest::newRow("min 10, nine chars") << true << 10 << false << 0 << 9 << true;
    QTest::newRow("max 1K, block 1024") << false << 0 << true << 1024 << 1023 << true;
    QTest::newRow("max 1K, block 1025") << false << 0 << true << 1024 << 1024 << false;
    QTest::newRow("limits off") << false << 10 << false << 1 << 5000 << true;
}

void TestCapture::sizeLimits() {
    QFETCH(bool, minOn);
    QFETCH(int, minSize);
    QFETCH(bool, maxOn);
    QFETCH(int, maxSize);
    QFETCH(int, length);
    QFETCH(bool, captured);
    for (const char* format : {"UTF8_STRING", "text/rtf"}) {
        Fixture fx;
        CaptureConfig& c = fx.services.Config;
        c.MinSizeOn = minOn;
        c.MinSize = minSize;
        c.MaxSizeOn = maxOn;
        c.MaxSize = maxSize;
        QByteArray data(length, 'x');
        if (QByteArray(format) == "text/rtf")
            data = ("{\\rtf1 " + QByteArray(qMax(0, length - 8), 'x') + "}").left(length);
        fx.copy({{format, data}});
        QCOMPARE(fx.history->Count(), captured ? 1 : 0);
    }
}

void TestCapture::duplicateText() {
    Fixture fx;
    fx.copy({{"UTF8_STRING", "A"}});
    fx.copy({{"UTF8_STRING", "A"}});
    QCOMPARE(fx.history->Count(), 1);
    // A picture between two copies of A does not change the remembered text.
    fx.copy({{"image/png", png(2, 2)}});
    fx.copy({{"UTF8_STRING", "A"}});
    QCOMPARE(fx.kinds(), (QList<int>{ctBitmap, ctText}));
    fx.copy({{"UTF8_STRING", "a"}});
    QCOMPARE(fx.history->Count(), 3);
    // The remembered text survives a restart: it comes from the top text clip.
    auto reopened = TClipGroup::CreateNoFolder(gtClipboard, fx.services);
    reopened->SetFolder(fx.dir.path());
    reopened->MaxClips = 50;
    fx.hook->setHistory(reopened.get());
    fx.copy({{"UTF8_STRING", "a"}});
    QCOMPARE(reopened->Count(), 3);
}

void TestCapture::pictureClip() {
    Fixture fx;
    fx.copy({{"image/png", png(200, 400)}});
    QCOMPARE(fx.kinds(), QList<int>{ctBitmap});
    auto* clip = static_cast<TGrClip*>(fx.history->Clip(0));
    QCOMPARE(clip->Thumbnail.size(), QSize(50, 100));
    QCOMPARE(clip->GetGraphic().size(), QSize(200, 400));
    // A picture claiming an absurd size is refused without allocating it.
    QByteArray huge = png(4, 4);
    // IHDR width/height live at offsets 16 and 20.
    const char dims[] = {0, 0, char(0xEA), 0x60, 0, 0, char(0xEA), 0x60};
    huge.replace(16, 8, QByteArray(dims, 8));
    fx.copy({{"image/png", huge}});
    QCOMPARE(fx.history->Count(), 1);
}

void TestCapture::metafileClip_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("extension"); // empty: no clip
    QTest::addColumn<QSize>("thumbnail");
    const QByteArray emf = metafile("lo-tiny-40x20.emf");
    const QByteArray wmf = metafile("lo-tiny-40x20.wmf");
    QTest::newRow("emf") << mime::Emf << emf << true << ".emf" << QSize(200, 100);
    QTest::newRow("office emf target")
        << mime::OfficeEmf << emf << true << ".emf" << QSize(200, 100);
    QTest::newRow("placeable wmf") << mime::Wmf << wmf << true << ".wmf" << QSize(200, 100);
    // 40 x 20 px at 96 dpi drawn by a writer with a 1200 dpi reference device
    QTest::newRow("inkscape wmf") << mime::Wmf << metafile("inkscape-svg-tiny-40x20.wmf") << true
                                  << ".wmf" << QSize(200, 100);
    // 100,000 x 20 pixels claimed: the thumbnail stops at its widest.
    QByteArray wide = emf;
    const quint32 right = 100000 * 2540 / 96;
    wide.replace(32, 4, QByteArray(reinterpret_cast<const char*>(&right), 4));
    QTest::newRow("absurdly wide") << mime::Emf << wide << true << ".emf" << QSize(4096, 100);
    QTest::newRow("category off") << mime::Emf << emf << false << "" << QSize();
    QTest::newRow("garbage") << mime::Emf << QByteArray(300, 'x') << true << "" << QSize();
    QTest::newRow("truncated header") << mime::Emf << emf.left(50) << true << "" << QSize();
}

void TestCapture::metafileClip() {
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, enabled);
    QFETCH(QString, extension);
    QFETCH(QSize, thumbnail);
    QVERIFY(!bytes.isEmpty());
    Fixture fx;
    if (enabled)
        fx.services.Config.CaptureFormats |= ccfMetafile;
    else
        fx.services.Config.CaptureFormats &= ~ccfMetafile;
    // Text offered after the picture is never reached.
    fx.copy({{format, bytes}, {"UTF8_STRING", "after"}});
    if (extension.isEmpty()) {
        QCOMPARE(fx.kinds(), QList<int>{ctText}); // the walk went on to the text
        return;
    }
    QCOMPARE(fx.kinds(), QList<int>{ctMetafile});
    auto* clip = static_cast<TMetafileClip*>(fx.history->Clip(0));
    QVERIFY(clip->FileName.endsWith(QStringLiteral("[1]") + extension));
    QVERIFY(clip->ThumbName.endsWith(QLatin1String("[1].jpeg")));
    QCOMPARE(clip->Thumbnail.size(), thumbnail);
    QCOMPARE(clip->GetGraphic(), bytes);
    // The thumbnail file reads back as the clip shows it.
    TMetafileClip reread(fx.history.get());
    reread.LoadThumbnail(clip->ThumbPath());
    QCOMPARE(reread.Thumbnail.size(), thumbnail);
    clip->ReleaseGraphic();
    QVERIFY(clip->Graphic.isEmpty());
}

void TestCapture::addMetafile() {
    Fixture fx;
    fx.copy({{"UTF8_STRING", "first"}});
    // A bare WMF, as a metafile picture carries it, is stored with a placeable header.
    const QByteArray placeable = metafile("derived/lo-tiny-40x20.noemf.wmf");
    const QByteArray bare = placeable.mid(22);
    TClip* clip = fx.history->AddMetafile(0, bare);
    QVERIFY(clip);
    QCOMPARE(fx.kinds(), (QList<int>{ctMetafile, ctText}));
    auto* mf = static_cast<TMetafileClip*>(clip);
    QVERIFY(mf->FileName.endsWith(QLatin1String("[1].wmf")));
    QVERIFY(!mf->IsEnhanced());
    const QByteArray stored = mf->ReadMetafile();
    QVERIFY(stored.startsWith(QByteArray("\xd7\xcd\xc6\x9a", 4)));
    QCOMPARE(stored.mid(22), bare);
    QCOMPARE(mf->Thumbnail.height(), 100);
    // Appended past the end; garbage makes no clip and leaves the list alone.
    QVERIFY(fx.history->AddMetafile(99, metafile("lo-tiny-40x20.emf")));
    QCOMPARE(fx.kinds(), (QList<int>{ctMetafile, ctText, ctMetafile}));
    QVERIFY(!fx.history->AddMetafile(0, "not a metafile"));
    QCOMPARE(fx.history->Count(), 3);
}

void TestCapture::textOverLimitEndsWalk() {
    // The text of a copy too long for the limit is not kept, and neither is a
    // picture the owner offers after it: that is not what the user copied.
    Fixture fx;
    fx.services.Config.MaxSizeOn = true;
    fx.services.Config.MaxSize = 100;
    fx.copy({{"UTF8_STRING", QByteArray(500, 'x')}, {"image/png", png(8, 8)}});
    QCOMPARE(fx.history->Count(), 0);
    // A text that cannot be read at all lets the walk go on to the picture.
    fx.clipboard.setFailingFormat(QStringLiteral("UTF8_STRING"));
    fx.copy({{"UTF8_STRING", "unreadable"}, {"image/png", png(8, 8)}});
    QCOMPARE(fx.kinds(), QList<int>{ctBitmap});
}

void TestCapture::filesAsText_data() {
    QTest::addColumn<Formats>("offered");
    QTest::addColumn<QByteArray>("gnome");
    QTest::addColumn<bool>("kdeCut");
    const QByteArray uris = "file:///tmp/a\r\nfile:///tmp/b\r\n";
    QTest::newRow("copy") << Formats{{"x-special/gnome-copied-files",
                                      "copy\nfile:///tmp/a\nfile:///tmp/b"},
                                     {"text/uri-list", uris}}
                          << QByteArray("copy\nfile:///tmp/a\nfile:///tmp/b") << false;
    QTest::newRow("cut in a GNOME file manager")
        << Formats{{"x-special/gnome-copied-files", "cut\nfile:///tmp/a\nfile:///tmp/b"},
                   {"text/uri-list", uris}}
        << QByteArray("cut\nfile:///tmp/a\nfile:///tmp/b") << true;
    QTest::newRow("cut in a KDE file manager")
        << Formats{{"text/uri-list", uris}, {"application/x-kde-cutselection", "1"}}
        << QByteArray("cut\nfile:///tmp/a\nfile:///tmp/b") << true;
}

void TestCapture::filesAsText() {
    QFETCH(Formats, offered);
    QFETCH(QByteArray, gnome);
    QFETCH(bool, kdeCut);
    Fixture fx;
    fx.services.Config.FilesAsText = true;
    fx.copy(offered);
    QCOMPARE(fx.kinds(), QList<int>{ctFiles});
    const Formats now = fx.clipboard.content();
    QStringList names;
    for (const auto& f : now)
        names << f.first;
    QVERIFY(names.contains(mime::UriList));
    QVERIFY(names.contains(mime::Text));
    QCOMPARE(names.contains(mime::KdeCutSelection), kdeCut);
    for (const auto& f : now) {
        if (f.first == mime::Text)
            QCOMPARE(f.second, QByteArray("/tmp/a\n/tmp/b"));
        if (f.first == mime::GnomeFiles)
            QCOMPARE(f.second, gnome);
    }
    QCOMPARE(static_cast<TFilesClip*>(fx.history->Clip(0))->Files,
             (QStringList{"/tmp/a", "/tmp/b"}));
}

void TestCapture::ownWritesNeverCaptured() {
    Fixture fx;
    fx.copy({{"UTF8_STRING", "one"}});
    fx.copy({{"text/rtf", kRtf}});
    QCOMPARE(fx.history->Count(), 2);
    fx.history->PutOnClipboard(1);
    fx.history->MoveClip(1, 0);
    QCOMPARE(fx.history->Count(), 2);
    QVERIFY(fx.clipboard.ownedByUs());
    // While the history is not shown, nothing is captured.
    fx.hook->setEnabled(false);
    fx.copy({{"UTF8_STRING", "two"}});
    QCOMPARE(fx.history->Count(), 2);
}

void TestCapture::putOnClipboardOffers_data() {
    QTest::addColumn<Formats>("offer");
    QTest::addColumn<bool>("filesAsText");
    QTest::addColumn<QStringList>("formats");
    QTest::newRow("text") << Formats{{"UTF8_STRING", "t"}} << false << QStringList{mime::Text};
    QTest::newRow("rich text and plain text")
        << Formats{{"text/rtf", kRtf}} << false << QStringList{mime::Rtf, mime::Text};
    QTest::newRow("files") << Formats{{"text/uri-list", "file:///tmp/x\r\n"}} << false
                           << QStringList{mime::UriList, mime::GnomeFiles};
    QTest::newRow("files as text") << Formats{{"text/uri-list", "file:///tmp/x\r\n"}} << true
                                   << QStringList{mime::UriList, mime::GnomeFiles, mime::Text};
    QTest::newRow("bitmap") << Formats{{"image/png", png(5, 5)}} << false << QStringList{mime::Bmp};
    QTest::newRow("enhanced metafile") << Formats{{mime::Emf, metafile("lo-tiny-40x20.emf")}}
                                       << false << QStringList{mime::Emf, mime::OfficeEmf};
    QTest::newRow("windows metafile") << Formats{{mime::OfficeWmf, metafile("lo-tiny-40x20.wmf")}}
                                      << false << QStringList{mime::Wmf, mime::OfficeWmf};
}

void TestCapture::putOnClipboardOffers() {
    QFETCH(Formats, offer);
    QFETCH(bool, filesAsText);
    QFETCH(QStringList, formats);
    Fixture fx;
    fx.services.Config.CaptureFormats |= ccfMetafile;
    fx.copy(offer);
    QCOMPARE(fx.history->Count(), 1);
    fx.services.Config.FilesAsText = filesAsText;
    fx.copy({{"application/x-other", "z"}});
    fx.history->PutOnClipboard(0);
    QStringList got;
    for (const auto& f : fx.clipboard.content())
        got << f.first;
    QCOMPARE(got, formats);
    QCOMPARE(fx.history->Count(), 1);
    if (formats.contains(mime::Rtf))
        QCOMPARE(fx.clipboard.content().value(1).second, QByteArray("bold text\nsecond"));
}

// A copy the disk refuses is not in the history, and the user is told so, once
// until a capture works again, not with a box per copy while the disk is full.
void TestCapture::unwritableCopyIsReported() {
    Fixture f;
    QStringList warnings;
    QStringList logged;
    f.services.ShowWarning = [&](int, const QString& text) { warnings << text; };
    f.services.LogLine = [&](const QString& line) { logged << line; };
    f.copy({{QStringLiteral("text/plain;charset=utf-8"), "kept"}});
    QCOMPARE(f.history->Count(), 1);
    // Thumbnails cannot be written where a file stands in for their folder,
    // whoever runs the test.
    const QString thumbs = f.history->ThumbFolder();
    QVERIFY(QDir(thumbs).removeRecursively());
    QFile blocker(QDir::cleanPath(thumbs));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const char* text : {"lost 1", "lost 2"})
        f.copy({{QStringLiteral("text/plain;charset=utf-8"), text}});
    QCOMPARE(f.history->Count(), 1);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.at(0).contains(f.history->Name), qPrintable(warnings.at(0)));
    // The log has the same line once, and never the lost text itself.
    QCOMPARE(logged, warnings);
    QVERIFY(!logged.at(0).contains(QLatin1String("lost 1")));
    QVERIFY(!logged.at(0).contains(QLatin1String("lost 2")));

    QVERIFY(QFile::remove(QDir::cleanPath(thumbs)));
    QVERIFY(QDir().mkpath(thumbs));
    f.copy({{QStringLiteral("text/plain;charset=utf-8"), "kept again"}});
    QCOMPARE(f.history->Count(), 2);
    QVERIFY(QDir(thumbs).removeRecursively());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.copy({{QStringLiteral("text/plain;charset=utf-8"), "lost 3"}});
    QCOMPARE(warnings.size(), 2);
    QCOMPARE(logged.size(), 2);
}

void TestCapture::busyClipboard() {
    Fixture fx;
    fx.clipboard.setBusy(true);
    fx.copy({{"UTF8_STRING", "while busy"}});
    QCOMPARE(fx.history->Count(), 0);
    fx.clipboard.setBusy(false);
    // A refusal that ends at once is waited out by the retry.
    fx.clipboard.refuseOpens(2);
    fx.copy({{"UTF8_STRING", "after"}});
    QCOMPARE(fx.history->Count(), 1);
    // An owner that fails on its text lets the walk go on to a picture behind it.
    fx.clipboard.setFailingFormat(QStringLiteral("UTF8_STRING"));
    fx.copy({{"UTF8_STRING", "x"}, {"image/png", png(2, 2)}});
    QCOMPARE(fx.kinds(), (QList<int>{ctBitmap, ctText}));
}

void TestCapture::secretNeverCaptured() {
    Fixture fx;
    fx.copy({{"UTF8_STRING", "hunter2"}, {mime::SecretHint, "secret"}});
    fx.copy({{mime::SecretHint, "secret"}, {"UTF8_STRING", "pw"}});
    QCOMPARE(fx.history->Count(), 0);
    fx.copy({{"UTF8_STRING", "fine"}, {mime::SecretHint, "public"}});
    QCOMPARE(fx.history->Count(), 1);
}

void TestCapture::listedOwnersNeverCaptured_data() {
    QTest::addColumn<QStringList>("ownerClass");
    QTest::addColumn<int>("count");
    QTest::newRow("instance name listed") << QStringList{"keepassxc", "Other"} << 0;
    QTest::newRow("class name, other case") << QStringList{"x", "BITWARDEN"} << 0;
    QTest::newRow("not listed") << QStringList{"gedit", "Gedit"} << 1;
    QTest::newRow("part of a listed name") << QStringList{"KeePass", "Keep"} << 1;
    QTest::newRow("unknown owner") << QStringList{} << 1;
}

void TestCapture::listedOwnersNeverCaptured() {
    QFETCH(QStringList, ownerClass);
    QFETCH(int, count);
    Fixture fx;
    fx.services.Config.IgnoredOwners = {"KeePassXC", "Bitwarden"};
    fx.clipboard.setOwnerClass(ownerClass);
    fx.copy({{"UTF8_STRING", "hunter2"}});
    QCOMPARE(fx.history->Count(), count);
}

// Only absolute paths of this machine become files (the relative one was found
// by fuzz_urilist).
void TestCapture::uriListPaths_data() {
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("two files, CR LF")
        << QByteArray("file:///tmp/a%20b\r\nfile:/tmp/c\r\n") << QStringList{"/tmp/a b", "/tmp/c"};
    QTest::newRow("verb and comment")
        << QByteArray("copy\n# note\nfile:///x\n") << QStringList{"/x"};
    QTest::newRow("localhost") << QByteArray("file://localhost/tmp/a\n") << QStringList{"/tmp/a"};
    QTest::newRow("another host") << QByteArray("file:///tmp/a\nfile://otherhost/etc/passwd\n")
                                  << QStringList{};
    QTest::newRow("relative") << QByteArray("#\nfile:ocipN/yl\n") << QStringList{};
    QTest::newRow("no path") << QByteArray("file://\n") << QStringList{};
}

void TestCapture::uriListPaths() {
    QFETCH(QByteArray, uriList);
    QFETCH(QStringList, paths);
    QCOMPARE(pathsFromUriList(uriList), paths);
}

QTEST_MAIN(TestCapture)
void TestCapture::laterWritesOutliveTheCollection() {
    // Clips handed to the writer thread are kept even when the collection
    // goes before a single one of them is in the list: in copy order, named
    // by the index itself.
    QTemporaryDir dir;
    FakeClipboard clipboard;
    TClipServices services;
    services.Clipboard = &clipboard;
    int recovered = 0;
    services.IndexRecovered = [&](TClipGroup*, const QString&) { ++recovered; };
    int told = 0;
    {
        auto history = TClipGroup::CreateNoFolder(gtClipboard, services);
        history->SetFolder(dir.path());
        history->MaxClips = 50;
        for (int i = 0; i < 20; ++i)
            history->StoreCaptureLater(
                0, readOf({{"UTF8_STRING", "clip " + QByteArray::number(i)}}), [&](bool readOn) {
                    QVERIFY(!readOn);
                    ++told;
                });
    }
    QCOMPARE(told, 20);
    auto reopened = TClipGroup::CreateNoFolder(gtClipboard, services);
    reopened->SetFolder(dir.path());
    reopened->EnsureLoaded(true);
    QCOMPARE(reopened->Count(), 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(textOf(reopened->Clip(i)), "clip " + QByteArray::number(19 - i));
    QCOMPARE(recovered, 0);
}

void TestCapture::laterTrimsOnlyAfterTheIndex() {
    QTemporaryDir dir;
    FakeClipboard clipboard;
    TClipServices services;
    services.Clipboard = &clipboard;
    auto history = TClipGroup::CreateNoFolder(gtClipboard, services);
    history->SetFolder(dir.path());
    history->MaxClips = 2;
    // Handed over one after the other without waiting: the index rewrites
    // that wait merge, and the trimmed clips' files go with them.
    for (const char* text : {"one", "two", "three", "four"})
        history->StoreCaptureLater(0, readOf({{"UTF8_STRING", text}}), [](bool) {});
    history->FlushWrites();
    QCOMPARE(history->Count(), 2);
    QCOMPARE(QDir(dir.path()).entryList({"*.txt"}, QDir::Files).size(), 2);
    QCOMPARE(QDir(history->ThumbFolder()).entryList(QDir::Files).size(), 2);
    auto reopened = TClipGroup::CreateNoFolder(gtClipboard, services);
    reopened->SetFolder(dir.path());
    reopened->EnsureLoaded(true);
    QCOMPARE(reopened->Count(), 2);
    QCOMPARE(textOf(reopened->Clip(0)), QByteArray("four"));
    QCOMPARE(textOf(reopened->Clip(1)), QByteArray("three"));
}

void TestCapture::sweepSparesClipsOnTheirWay() {
    // The orphan sweep runs while a clip's files are written but the clip is
    // not in the list yet: they are not orphans.
    QTemporaryDir dir;
    FakeClipboard clipboard;
    TClipServices services;
    services.Clipboard = &clipboard;
    auto history = TClipGroup::CreateNoFolder(gtClipboard, services);
    history->SetFolder(dir.path());
    history->MaxClips = 5;
    history->StoreCaptureLater(0, readOf({{"UTF8_STRING", "on its way"}}), [](bool) {});
    history->RemoveOrphans();
    history->FlushWrites();
    history->RemoveOrphans();
    QCOMPARE(history->Count(), 1);
    QVERIFY(QFileInfo::exists(history->Clip(0)->ClipPath()));
    QVERIFY(QFileInfo::exists(history->Clip(0)->ThumbPath()));
    QCOMPARE(textOf(history->Clip(0)), QByteArray("on its way"));
}

void TestCapture::addAfterCaptureStaysOnTop() {
    // tessaro-cli add while a capture's files are still being written: the
    // capture was first, the added text is the top clip.
    QTemporaryDir dir;
    FakeClipboard clipboard;
    TClipServices services;
    services.Clipboard = &clipboard;
    auto history = TClipGroup::CreateNoFolder(gtClipboard, services);
    history->SetFolder(dir.path());
    history->MaxClips = 5;
    history->StoreCaptureLater(0, readOf({{"UTF8_STRING", "copied"}}), [](bool) {});
    QVERIFY(history->AddText(0, "added"));
    history->FlushWrites();
    QCOMPARE(history->Count(), 2);
    QCOMPARE(textOf(history->Clip(0)), QByteArray("added"));
    QCOMPARE(textOf(history->Clip(1)), QByteArray("copied"));
}

#include "tst_capture.moc"
