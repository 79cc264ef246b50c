// Clip files and thumbnails: the text thumbnail rule, picture thumbnail sizes,
// clip names and the JPEG/BMP round trips.

#include "clips/clip.h"
#include "clips/clipgroup.h"
#include "clips/imageio.h"

#include "richtext/richtextconverter.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace tessaro;

// Each test makes its own group in a fresh QTemporaryDir and calls SetFolder before adding any
// clip, so clip and thumbnail files land in that directory.
class TestClipFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textThumbnail_data();
    void textThumbnail();
    void pictureThumbnailSize_data();
    void pictureThumbnailSize();
    void clipNames();
    void jpegRoundTrip();
    void bitmapClipFiles_data();
    void bitmapClipFiles();
    void filesClip();
    void changeCase_data();
    void changeCase();
    void rtfClip();
    void rtfChangeCaseKeepsFormatting_data();
    void rtfChangeCaseKeepsFormatting();
};

void TestClipFiles::textThumbnail_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("thumb");
    QTest::addColumn<bool>("complete");
    QTest::newRow("empty") << QByteArray() << QByteArray() << true;
    QTest::newRow("one line") << QByteArray("abc") << QByteArray("abc") << true;
    QTest::newRow("two CRs") << QByteArray("a\r\nb\r\nc") << QByteArray("a\r\nb\r\nc") << true;
    // The trailing CRLF starts a fourth, empty line. The thumbnail keeps three lines without the
    // last terminator, and the text counts as incomplete, unlike "two CRs", whose three lines all
    // fit.
    QTest::newRow("three CRs") << QByteArray("a\r\nb\r\nc\r\n") << QByteArray("a\r\nb\r\nc")
                               << false;
    QTest::newRow("four lines LF") << QByteArray("a\nb\nc\nd") << QByteArray("a\nb\nc") << false;
    QTest::newRow("bare CR") << QByteArray("a\rb\rc\rd") << QByteArray("a\rb\rc") << false;
    // The lines are "", "", "" and "x". The first three lines joined give two bare LFs, and the
    // fourth line makes the text incomplete.
    QTest::newRow("blank lines count") << QByteArray("\n\n\nx") << QByteArray("\n\n") << false;
    // One huge line: the thumbnail stops at its size limit, on a character boundary.
    const QByteArray huge = QByteArray(kMaxThumbnailBytes - 1, 'x') + "\xC3\xA4" + "tail";
    QTest::newRow("huge line") << huge << QByteArray(kMaxThumbnailBytes - 1, 'x') << false;
    const QByteArray exact(kMaxThumbnailBytes, 'y');
    // Text of exactly kMaxThumbnailBytes fits whole and counts as complete.
    QTest::newRow("at the limit") << exact << exact << true;
}

void TestClipFiles::textThumbnail() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, thumb);
    QFETCH(bool, complete);
    // The flag starts as the opposite of the expected value, so the comparison proves
    // textThumbnail wrote it.
    bool whole = !complete;
    QCOMPARE(tessaro::textThumbnail(text, &whole), thumb);
    QCOMPARE(whole, complete);

    // The writer stores the text unchanged and the thumbnail beside it.
    QTemporaryDir dir;
    TClipServices services;
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    QVERIFY(group->SetFolder(dir.path()));
    auto clip = group->NewTextClip(text);
    QVERIFY(clip);
    QFile f(clip->ClipPath()), t(clip->ThumbPath());
    QVERIFY(f.open(QIODevice::ReadOnly) && t.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), text);
    QCOMPARE(t.readAll(), thumb);
    QCOMPARE(clip->Complete, complete);
    QCOMPARE(clip->ThumbName, clip->FileName);
}

void TestClipFiles::pictureThumbnailSize_data() {
    QTest::addColumn<bool>("metafile");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("thumb");
    // Bitmaps are scaled only when taller than 100: 200x400 becomes 50x100. A picture of height
    // 100 or less keeps its size, however wide.
    QTest::newRow("wide bitmap keeps height") << false << QSize(1000, 50) << QSize(1000, 50);
    QTest::newRow("tall bitmap") << false << QSize(200, 400) << QSize(50, 100);
    QTest::newRow("bitmap exactly 100") << false << QSize(30, 100) << QSize(30, 100);
    // Metafiles are scaled to height 100 in both directions, so a 40x20 picture grows to 200x100.
    QTest::newRow("small metafile grows") << true << QSize(40, 20) << QSize(200, 100);
    // The width is scaled with integer division: 333 * 100 / 1000 = 33.3, truncated to 33.
    QTest::newRow("integer division") << false << QSize(333, 1000) << QSize(33, 100);
}

void TestClipFiles::pictureThumbnailSize() {
    QFETCH(bool, metafile);
    QFETCH(QSize, picture);
    QFETCH(QSize, thumb);
    QCOMPARE(metafile ? metafileThumbnailSize(picture) : bitmapThumbnailSize(picture), thumb);
}

void TestClipFiles::clipNames() {
    QTemporaryDir dir;
    TClipServices services;
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    QVERIFY(group->SetFolder(dir.path()));
    // A name is eight characters from a-z or '{', then "[1].txt".
    const QRegularExpression shape(QStringLiteral("^[a-z{]{8}\\[1\\]\\.txt$"));
    QSet<QString> stems;
    bool sawBrace = false;
    for (int i = 0; i < 300; ++i) {
        TClip* clip = group->AddText(0, QByteArray::number(i));
        QVERIFY(clip);
        QVERIFY2(shape.match(clip->FileName).hasMatch(), qPrintable(clip->FileName));
        stems.insert(clip->FileName.left(8));
        sawBrace = sawBrace || clip->FileName.left(8).contains(QLatin1Char('{'));
    }
    // All 300 stems must differ, so no two clips in a group share a name.
    QCOMPARE(stems.size(), 300);
    // 2400 draws from 27 characters: "{" turns up unless the alphabet lost it.
    QVERIFY(sawBrace);
}

void TestClipFiles::jpegRoundTrip() {
    QImage img(64, 32, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    const QByteArray jpeg = encodeJpeg(img);
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    const QImage back = decodeJpeg(jpeg);
    QCOMPARE(back.size(), img.size());
    // JPEG is lossy, so only the red channel near the original value is checked, within 10.
    QVERIFY(qAbs(QColor(back.pixel(10, 10)).red() - 200) < 10);
    QVERIFY(decodeJpeg("not a jpeg").isNull());
    // A file cut to a third either fails to decode or comes back at full size; a wrongly sized
    // image fails the test.
    QVERIFY(decodeJpeg(jpeg.left(jpeg.size() / 3)).isNull() ||
            decodeJpeg(jpeg.left(jpeg.size() / 3)).size() == img.size());
}

void TestClipFiles::bitmapClipFiles_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("thumb");
    QTest::newRow("1000x50") << QSize(1000, 50) << QSize(1000, 50);
    QTest::newRow("200x400") << QSize(200, 400) << QSize(50, 100);
}

void TestClipFiles::bitmapClipFiles() {
    QFETCH(QSize, size);
    QFETCH(QSize, thumb);
    QTemporaryDir dir;
    TClipServices services;
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    QVERIFY(group->SetFolder(dir.path()));
    QImage img(size, QImage::Format_ARGB32);
    img.fill(QColor(0, 0, 255, 255));
    auto clip = group->NewBitmapClip(img);
    QVERIFY(clip);
    QVERIFY(clip->FileName.endsWith(QLatin1String("[1].bmp")));
    QVERIFY(clip->ThumbName.endsWith(QLatin1String("[1].jpeg")));
    QFile bmp(clip->ClipPath());
    QVERIFY(bmp.open(QIODevice::ReadOnly));
    QCOMPARE(bmp.read(2), QByteArray("BM"));
    QImage stored;
    QVERIFY(stored.load(clip->ClipPath(), "BMP"));
    QCOMPARE(stored.size(), size);
    QImage thumbFile;
    QVERIFY(thumbFile.load(clip->ThumbPath(), "JPEG"));
    // The stored thumbnail follows the same rule as bitmapThumbnailSize: 1000x50 is kept, 200x400
    // becomes 50x100.
    QCOMPARE(thumbFile.size(), thumb);
    // Reloading the thumbnail gives what the writer kept.
    TGrClip reloaded(group.get());
    reloaded.LoadThumbnail(clip->ThumbPath());
    QCOMPARE(reloaded.Thumbnail.size(), thumb);
    // A damaged thumbnail is an error the loader acts on.
    QFile::resize(clip->ThumbPath(), 10);
    QVERIFY_THROWS_EXCEPTION(std::exception, reloaded.LoadThumbnail(clip->ThumbPath()));
}

void TestClipFiles::filesClip() {
    QTemporaryDir dir;
    TClipServices services;
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    QVERIFY(group->SetFolder(dir.path()));
    const QStringList paths = {"/home/u/a b.txt", "/home/u/ü.png", "/home/u/c", "/home/u/d",
                               "/home/u/e"};
    auto clip = group->NewFilesClip(paths);
    QVERIFY(clip);
    QVERIFY(clip->FileName.endsWith(QLatin1String("[1].Files")));
    QVERIFY(!clip->Complete);
    QFile f(clip->ClipPath()), t(clip->ThumbPath());
    QVERIFY(f.open(QIODevice::ReadOnly) && t.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    QCOMPARE(t.readAll(), content);
    // Paths are stored one per line with CRLF, and the thumbnail file holds the same bytes as the
    // clip file.
    QVERIFY(content.startsWith("/home/u/a b.txt\r\n"));
    TFilesClip loaded(group.get());
    loaded.LoadThumbnail(clip->ThumbPath());
    QCOMPARE(loaded.Files, paths);
    // Folder is the shared parent with a trailing slash.
    QCOMPARE(loaded.Folder, QStringLiteral("/home/u/"));
    // GetFileNames replaces the list rather than appending to it, so "stale" must be gone.
    QStringList names{"stale"};
    loaded.GetFileNames(names);
    QCOMPARE(names, paths);
    // Five files draw the folder line and three file lines.
    QImage canvas(400, 300, QImage::Format_RGB32);
    QPainter p(&canvas);
    const int h = loaded.GetThumbnailHeight(p);
    // A line is the larger of the font height and 16, plus 3. Four lines plus 3 must come out at
    // least 41 (32 + 9); with a 13 px font, 19 * 4 + 3 = 79.
    const int line = qMax(p.fontMetrics().height(), 16) + 3;
    QCOMPARE(h, qMax(32 + 9, line * 4 + 3));
    auto three = group->NewFilesClip(paths.mid(0, 3));
    QVERIFY(three->Complete);
}

void TestClipFiles::changeCase_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    // Toggle swaps the case of each letter, non-ASCII ones too. Every result ends with CRLF.
    QTest::newRow("toggle") << int(ccToggle) << QByteArray("aBc Ärger")
                            << QByteArray("AbC äRGER\r\n");
    QTest::newRow("sentence") << int(ccSentence) << QByteArray("hello. world")
                              << QByteArray("Hello. World\r\n");
    QTest::newRow("title") << int(ccTitle) << QByteArray("some_file name")
                           << QByteArray("Some_File Name\r\n");
    // Upper case turns ß into SS, so the text grows, and the LF becomes CRLF.
    QTest::newRow("upper") << int(ccUpper) << QByteArray("straße\nöl")
                           << QByteArray("STRASSE\r\nÖL\r\n");
    QTest::newRow("lower keeps lines")
        << int(ccLower) << QByteArray("A\r\nB\rC\nD\nE") << QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\n");
}

void TestClipFiles::changeCase() {
    QFETCH(int, kind);
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QTemporaryDir dir;
    TClipServices services;
    int changes = 0;
    services.GroupChanged = [&](TClipGroup*) { ++changes; };
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    QVERIFY(group->SetFolder(dir.path()));
    auto* clip = static_cast<TTextClip*>(group->AddText(0, in));
    QVERIFY(clip);
    // The count is reset after AddText so that only ChangeCase's notifications are counted;
    // exactly one is expected.
    changes = 0;
    clip->ChangeCase(TCaseKind(kind));
    QCOMPARE(changes, 1);
    QCOMPARE(clip->GetText(), out);
    const int lines = int(out.count('\n'));
    // A clip is complete when its result holds fewer than four LFs. "lower keeps lines" has five,
    // so it is incomplete.
    QCOMPARE(clip->Complete, lines < 4);
    QFile t(clip->ThumbPath());
    QVERIFY(t.open(QIODevice::ReadOnly));
    // The thumbnail file on disk must be rewritten to match the new ThumbText.
    QCOMPARE(t.readAll(), clip->ThumbText);
}

void TestClipFiles::rtfClip() {
    QTemporaryDir dir;
    TClipServices services;
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    QVERIFY(group->SetFolder(dir.path()));
    // \par and \line both end a thumbnail line: three lines keep the clip complete, four do not.
    const QByteArray three = "{\\rtf1\\ansi one\\par two\\line three}";
    const QByteArray four = "{\\rtf1\\ansi one\\par two\\par three\\par four}";
    auto a = group->NewRTFClip(three);
    auto b = group->NewRTFClip(four);
    QVERIFY(a && b);
    QVERIFY(a->Complete);
    QVERIFY(!b->Complete);
    QCOMPARE(static_cast<TTextClip*>(a.get())->ThumbText, QByteArray("one\r\ntwo\r\nthree\r\n"));
    QCOMPARE(static_cast<TTextClip*>(b.get())->ThumbText, QByteArray("one\r\ntwo\r\nthree\r\n"));
    // The clip file keeps the RTF source byte for byte, while GetText gives the plain text with LF
    // line breaks.
    QCOMPARE(readWholeFile(b->ClipPath()), four);
    QCOMPARE(static_cast<TTextClip*>(b.get())->GetText(), QByteArray("one\ntwo\nthree\nfour"));
}

void TestClipFiles::rtfChangeCaseKeepsFormatting_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("upper") << int(ccUpper) << "HELLO WORLD. AGAIN";
    QTest::newRow("lower") << int(ccLower) << "hello world. again";
    QTest::newRow("toggle") << int(ccToggle) << "HELLO wORLD. Again";
    QTest::newRow("sentence") << int(ccSentence) << "Hello world. Again";
    QTest::newRow("title") << int(ccTitle) << "Hello World. Again";
}

void TestClipFiles::rtfChangeCaseKeepsFormatting() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QTemporaryDir dir;
    TClipServices services;
    int changes = 0;
    services.GroupChanged = [&](TClipGroup*) { ++changes; };
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    QVERIFY(group->SetFolder(dir.path()));
    // Character positions in the plain text: bold "hello" at 0-4, " World." at 5-11, the paragraph
    // end at 12, italic "aGAIN" at 13-17.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\b hello} World.\\par "
                           "{\\i aGAIN}}";
    auto* clip = static_cast<TRTFClip*>(group->AddRTF(0, rtf));
    QVERIFY(clip);
    changes = 0;
    clip->ChangeCase(TCaseKind(kind));
    QCOMPARE(changes, 1);
    RichTextConverter check;
    QVERIFY(check.loadRtf(readWholeFile(clip->ClipPath())));
    // The paragraph break reads back as "\n", so the expected ". " is replaced to match.
    QCOMPARE(check.plainText(), QString(text).replace(QStringLiteral(". "), QStringLiteral(".\n")));
    // Bold stays on the first word, italics on the last, nothing else changed.
    for (int i = 0; i < check.characterCount(); ++i) {
        // Position 12 is the paragraph end, so its format is not checked.
        if (i == 12)
            continue; // the paragraph end carries no character of its own
        QTextCursor c(check.document());
        c.setPosition(i);
        c.setPosition(i + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat f = c.charFormat();
        QCOMPARE(f.fontWeight() >= QFont::Bold, i < 5);
        QCOMPARE(f.fontItalic(), i >= 13);
    }
    // The thumbnail text uses CRLF at the paragraph break and a CRLF at its end.
    QCOMPARE(clip->ThumbText,
             (QString(text).replace(QStringLiteral(". "), QStringLiteral(".\r\n")) +
              QStringLiteral("\r\n"))
                 .toUtf8());
}

QTEST_MAIN(TestClipFiles)
#include "tst_clipfiles.moc"
