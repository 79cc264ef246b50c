// The format registry: extension matching, candidates, members and their flags,
// refusals, loading real files through the picture libraries, hostile files.

#include "support/fixtures.h"
#include "viewer/formats/qrnformats.h"
#include "viewer/formats/qrnformatsmembers.h"

#include <QFile>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <Magick++.h>

using namespace tessaro;

namespace {

// Stands in for the picture view. It keeps whatever a format hands it in picture and counts
// PictureDrawn calls in drawn, so the tests can read back the size, the pixels and how often
// drawing finished.
class FakeGraphicsView final : public TGraphicsView {
public:
    QImage picture;
    int drawn = 0;
    // Bitmap files are read through TQtPictureDecoder with the "bmp" format, and the result
    // replaces picture.
    void LoadBitmapFile(const QString& fileName) override {
        picture = TQtPictureDecoder("bmp").Decode(fileName);
    }
    void SetGraphic(const QImage& graphic) override { picture = graphic; }
    void CopyPictureTo(QImage& graphic) const override { graphic = picture; }
    // Replaces picture with a black RGB32 image of the requested size and returns it by reference,
    // so a format that draws directly paints into picture itself; iconAndProgress relies on that
    // black fill showing through transparent pixels.
    QImage& BeginDirectDrawing(const QSize& size) override {
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::black);
        return picture;
    }
    // Counts finished drawings; members that draw directly are expected to call this once per
    // load.
    void PictureDrawn() override { ++drawn; }
    void SaveBitmapFile(const QString& fileName) override { picture.save(fileName, "bmp"); }
    QSize PictureSize() const override { return picture.size(); }
};

// Text view whose lines are only held in memory, so text can be loaded and saved without an
// editor.
class FakeTextView final : public TTextEditorView {
public:
    QStringList lines;
    QStringList Lines() const override { return lines; }
    void SetLines(const QStringList& l) override { lines = l; }
};

// Rich-text view that ignores the file calls and keeps only the bytes given to LoadRtf, which Rtf
// hands back.
class FakeRichView final : public TRichTextView {
public:
    void LoadRtfFile(const QString&) override {}
    void SaveRtfFile(const QString&) override {}
    void LoadRtf(const QByteArray& rtf, const QString&) override { loaded = rtf; }
    QByteArray Rtf() const override { return loaded; }
    QByteArray loaded;
};

// Browser that records the last file name it was asked to show.
class FakeBrowser final : public TBrowserView {
public:
    QString navigated;
    void Navigate(const QString& fileName) override { navigated = fileName; }
};

// A picture with four coloured quadrants, so that a wrong row order or channel
// swap shows.
QImage quadrants(int w = 64, int h = 32) {
    // The right and bottom halves take w - w / 2 and h - h / 2, so odd sizes leave no gap: for w =
    // 65 the left half is 32 pixels wide and the right 33. With the defaults each quadrant is 32 x
    // 16: red top left, green top right, blue bottom left, white bottom right.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    return img;
}

// Writes the bytes to path, replacing any file there; a failed open records a test failure and
// returns from this helper only.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Computes the standard reflected CRC-32 used by PNG chunks, bit by bit and without a table.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only for odd values, with no branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The value starts as all ones and is inverted at the end, as the checksum requires; an empty
    // input gives 0.
    return ~crc;
}

// Big-endian 32-bit bytes, most significant first: 0x01020304 gives 01 02 03 04.
QByteArray be32(quint32 v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

// Little-endian 16-bit bytes: 0x1234 gives 34 12.
QByteArray le16(quint16 v) {
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}
// The low half comes first, so 0x11223344 gives 44 33 22 11.
QByteArray le32(quint32 v) {
    return le16(quint16(v)) + le16(quint16(v >> 16));
}

// A PNG whose header claims w x h and whose data is one tiny compressed row.
QByteArray pngClaiming(quint32 w, quint32 h) {
    // The type name is kept at the front of each chunk because the CRC covers type and data
    // together; the length written before the chunk counts only the data.
    QByteArray ihdr = "IHDR" + be32(w) + be32(h) + QByteArray("\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // 13 is the data size of this header chunk: two 4-byte dimensions and five single bytes.
    png += be32(13) + ihdr + be32(crc32(ihdr));
    QByteArray idat = "IDAT" + QByteArray::fromHex("789c030000000001");
    // idat.size() - 4 leaves the four type letters out of the length.
    png += be32(idat.size() - 4) + idat + be32(crc32(idat));
    QByteArray iend = "IEND";
    // The closing chunk has no data, so its length is zero and its CRC covers the type alone.
    png += be32(0) + iend + be32(crc32(iend));
    return png;
}

// A PCX header claiming (xmax+1) x (ymax+1) followed by a few bytes of data.
QByteArray pcxClaiming(quint16 xmax, quint16 ymax) {
    // Builds a 128-byte header in which every unset field is zero; the claimed size is (xmax + 1)
    // x (ymax + 1), so pcxClaiming(65535, 65535) stands for 65536 x 65536.
    QByteArray h(128, 0);
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    h.replace(8, 2, le16(xmax));
    h.replace(10, 2, le16(ymax));
    h[65] = 3;
    h.replace(66, 2, le16(quint16(xmax + 1)));
    // Only 64 bytes of data follow, far fewer than the header's size needs.
    return h + QByteArray(64, char(0xC1));
}

// Big-endian 16-bit bytes: 0x1234 gives 12 34.
QByteArray be16(quint16 v) {
    return QByteArray(1, char(v >> 8)) + char(v & 0xFF);
}

// A flat RGB Photoshop file, uncompressed planes (the library only reads PSD).
// A Wavefront RLA picture (the third revision's header, 8-bit RGB), each
// channel of a row as runs of literal bytes; rows are stored bottom up.
QByteArray rlaOf(const QImage& img) {
    // A local big-endian 16-bit helper that takes an int, so widths, heights and lengths can be
    // passed without casts.
    const auto be16 = [](int v) { return QByteArray(1, char(v >> 8)) + char(v & 0xFF); };
    const int w = img.width(), h = img.height();
    QByteArray head;
    // The window and the active window both span the whole picture, from 0 to w - 1 and from 0 to
    // h - 1.
    for (int v : {0, w - 1, 0, h - 1, 0, w - 1, 0, h - 1}) // window, active window
        head += be16(v);
    head += be16(0) + be16(0) + be16(3) + be16(0) + be16(0) + be16(0xFFFE); // INT8, 3 colours
    head += QByteArray(16 + 4 * 24, '\0') + be32(0);                        // gamma .. job
    head += QByteArray(128 + 128 + 64 + 32 + 32 + 20 + 24 + 8, '\0');       // name .. ratio
    head += QByteArray("rgb").leftJustified(32, '\0') + be16(0);            // space, field
    head += QByteArray(12 + 32, '\0') + be16(8) + be16(0) + be16(0) + be16(0) + be16(0);
    head += QByteArray(32 + 36, '\0') + be32(0);
    // The header must total exactly 740 bytes, because the row offset table starts right after it.
    Q_ASSERT(head.size() == 740);
    QByteArray rows;
    QList<quint32> offsets;
    // Pixel data begins after the header and one 4-byte offset per row: for h = 32 that is 740 +
    // 128 = 868.
    const int dataStart = 740 + 4 * h;
    // Walks the rows from the bottom up, so offsets[0] holds the bottom row's position, matching
    // the stored order.
    for (int y = h - 1; y >= 0; --y) {
        offsets << quint32(dataStart + rows.size());
        for (int channel = 0; channel < 3; ++channel) {
            QByteArray runs;
            // Each run holds at most 128 literal bytes and is introduced by 256 - n: 64 bytes give
            // a count byte of 192, which is -64 as a signed byte.
            for (int x = 0; x < w; x += 128) {
                const int n = std::min(128, w - x);
                runs += char(256 - n);
                for (int i = 0; i < n; ++i) {
                    const QRgb c = img.pixel(x + i, y);
                    runs += char(channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c));
                }
            }
            // Each channel is prefixed by its encoded length. For w = 64 that is one run of 65
            // bytes, so 67 bytes per channel and 201 per row.
            rows += be16(int(runs.size())) + runs;
        }
    }
    QByteArray out = head;
    for (int y = 0; y < h; ++y) // the table starts with the bottom row
        out += be32(offsets[y]);
    return out + rows;
}

// A Dr. Halo CUT picture of palette indexes, here the grey level of each pixel
// (without a palette file the index is read as a grey level).
QByteArray cutOf(const QImage& img) {
    // The header is the width, the height and a zero 16-bit field, all little-endian.
    QByteArray out = le16(quint16(img.width())) + le16(quint16(img.height())) + le16(0);
    for (int y = 0; y < img.height(); ++y) {
        QByteArray line;
        // A line is split into literal runs of up to 127 bytes, each led by its count; a width of
        // 300 gives runs of 127, 127 and 46.
        for (int x = 0; x < img.width(); x += 127) {
            const int n = std::min(127, img.width() - x);
            line += char(n); // n literal bytes
            for (int i = 0; i < n; ++i)
                line += char(qGray(img.pixel(x + i, y)));
        }
        line += char(0); // end of the line
        // Each line is prefixed by its byte count: for w = 64, one count byte, 64 pixels and the
        // zero terminator make 66.
        out += le16(quint16(line.size())) + line;
    }
    return out;
}

// Writes the "8BPS" header with the fields in the order listed, height before width, followed by
// three zero 32-bit fields and a zero 16-bit field. Then come the red, green and blue planes one
// after another, each stored row by row with no padding.
QByteArray psdOf(const QImage& img) {
    QByteArray psd = "8BPS" + be16(1) + QByteArray(6, 0) + be16(3) + be32(img.height()) +
                     be32(img.width()) + be16(8) + be16(3) + be32(0) + be32(0) + be32(0) + be16(0);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                psd += char(c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p));
            }
    return psd;
}

// The file header gives a total size of 14 + 40 + 16 bytes and a pixel offset of 54 = 14 + 40. The
// 40-byte info header claims w x h at 24 bits, yet only 16 bytes of pixel data follow, so any
// large claim reaches far beyond the file.
QByteArray bmpClaiming(qint32 w, qint32 h) {
    QByteArray info = le32(40) + le32(quint32(w)) + le32(quint32(h)) + le16(1) + le16(24) +
                      le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
    QByteArray file = "BM" + le32(14 + 40 + 16) + le32(0) + le32(54);
    return file + info + QByteArray(16, 0x55);
}

} // namespace

// Each private slot runs as one test; a slot whose name ends in _data fills the table of rows that
// the slot of the same name reads with QFETCH.
class TestFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void extensionList_data();
    void extensionList();
    void fileExtension_data();
    void fileExtension();
    void candidates_data();
    void candidates();
    void masksAndFilters();
    void members_data();
    void members();
    void refusals_data();
    void refusals();
    void loadsPictures_data();
    void loadsPictures();
    void hostileFiles_data();
    void hostileFiles();
    void sizeLimitIsASetting();
    void iconAndProgress();
    void metafileInfo();
    void savesPictures();
    void textRoundTrip();
    void htmlNavigates();

private:
    // Temporary folder for every file the tests write; it is removed together with the test
    // object.
    QTemporaryDir FDir;
    // The registry under test, filled once in initTestCase and shared by all tests.
    TQRNFormatsList FRegistry;
    TBasicFileFormat* byClassExtensions(const QString& extensions) const;
};

void TestFormats::initTestCase() {
    TESSARO_REQUIRE_FIXTURES("metafile");
    QVERIFY(FDir.isValid());
    // Fills the registry before any test runs; the tests look members up by their extension lists
    // and expect the registry's order.
    FillFormatsRegistry(FRegistry);
    // Magick++ must be initialised before loadsPictures builds images through it.
    Magick::InitializeMagick(nullptr);
}

// QtTest calls this after each test function and each data row, so any global setting a test
// changed returns to its default. Clearing the progress sink also drops lambdas that hold
// references to the locals of a finished test.
void TestFormats::cleanup() {
    SetMaxPicturePixels(kDefaultMaxPicturePixels);
    SetFormatsProgressSink({});
    SetFormatsApplicationClosing(false);
}

// Finds the first member whose extension list equals the given text exactly, without matching a
// file name; returns nullptr when none does.
TBasicFileFormat* TestFormats::byClassExtensions(const QString& extensions) const {
    for (int i = 0; i < FRegistry.Count(); ++i)
        if (FRegistry.Items(i)->Extensions == extensions)
            return FRegistry.Items(i);
    return nullptr;
}

// Each row asks whether an extension matches a list of entries.
void TestFormats::extensionList_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("match");
    // A "." entry stands for a file with no extension, and the rows expect a blank extension to
    // count as none too.
    QTest::newRow("dot claims no extension") << ""
                                             << "txt,." << true;
    QTest::newRow("dot claims blank") << " "
                                      << "." << true;
    QTest::newRow("dot not an extension") << "bmp"
                                          << "." << false;
    // A "*" entry matches any non-empty extension, but a list that is only "*" also matches no
    // extension.
    QTest::newRow("star entry needs an extension") << ""
                                                   << "txt,*" << false;
    QTest::newRow("star entry any extension") << "xyz"
                                              << "txt,*" << true;
    QTest::newRow("list star no extension") << ""
                                            << "*" << true;
    // An empty list matches an empty extension.
    QTest::newRow("empty list") << ""
                                << "" << true;
    // Here a star in an entry must stand for at least one character: htm* refuses htm but takes
    // html, while *mp takes bmp.
    QTest::newRow("htm* not htm") << "htm"
                                  << "htm*" << false;
    QTest::newRow("htm* html") << "html"
                               << "htm*" << true;
    // A question mark stands for exactly one character.
    QTest::newRow("h?m") << "htm"
                         << "h?m" << true;
    QTest::newRow("h?m too long") << "html"
                                  << "h?m" << false;
    QTest::newRow("*mp") << "bmp"
                         << "*mp" << true;
    QTest::newRow("b*p") << "bmp"
                         << "b*p" << true;
    QTest::newRow("b*x") << "bmp"
                         << "b*x" << false;
    QTest::newRow("*a*") << "tar"
                         << "*a*" << true;
    // Entries can be separated by blanks, runs of blanks, semicolons, or commas followed by
    // blanks.
    QTest::newRow("blank separates 1") << "txt"
                                       << "txt doc" << true;
    QTest::newRow("blank separates 2") << "doc"
                                       << "txt   doc" << true;
    QTest::newRow("semicolons") << "doc"
                                << "txt;doc" << true;
    QTest::newRow("comma blank") << "doc"
                                 << "txt, doc" << true;
    // Quotes keep blanks inside one entry.
    QTest::newRow("quoted keeps blanks") << "a b"
                                         << "\"a b\",x" << true;
    QTest::newRow("unquoted splits") << "a b"
                                     << "a b" << false;
    // An empty entry between two commas matches nothing, not even an empty extension, and it does
    // not stop the entries after it from matching.
    QTest::newRow("empty entry") << ""
                                 << "txt,,bmp" << false;
    QTest::newRow("after empty entry") << "bmp"
                                       << "txt,,bmp" << true;
    // Matching ignores case on both sides.
    QTest::newRow("case of list") << "bmp"
                                  << "BMP" << true;
    QTest::newRow("case of extension") << "BMP"
                                       << "bmp" << true;
    // A name ending in a dot has the extension ".", so it matches a "." entry.
    QTest::newRow("ends in dot") << "."
                                 << "." << true;
    // An entry must match the whole extension.
    QTest::newRow("no prefix match") << "bm"
                                     << "bmp" << false;
}

void TestFormats::extensionList() {
    QFETCH(QString, ext);
    QFETCH(QString, list);
    QFETCH(bool, match);
    // MatchesExtensionList takes the extension first, then the list.
    QCOMPARE(MatchesExtensionList(ext, list), match);
}

// The extension is the text after the last dot of the final path part, with its case kept. It is
// "." for a trailing dot and empty when that part has no dot.
void TestFormats::fileExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::newRow("plain") << "picture.BMP"
                           << "BMP";
    QTest::newRow("none") << "readme"
                          << "";
    QTest::newRow("trailing dot") << "file."
                                  << ".";
    QTest::newRow("last dot") << "a.tar.gz"
                              << "gz";
    QTest::newRow("dot in folder only") << "/tmp/x.d/readme"
                                        << "";
    QTest::newRow("clip file") << "/c/AbCdEfGh[1].emf"
                               << "emf";
}

void TestFormats::fileExtension() {
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QCOMPARE(FileExtension(name), ext);
}

// Each row gives a file name, the candidate formats expected in order by their extension lists,
// and the one FindByExtension should pick.
void TestFormats::candidates_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("formats"); // by their extension lists
    QTest::addColumn<QString>("byExtension");
    // The ASCII member's list is "*", so it is a candidate for every name and comes last.
    const QString ascii = "*";
    QTest::newRow("upper-case bmp")
        << "picture.BMP" << QStringList{"bmp,dib,rle", ascii} << "bmp,dib,rle";
    QTest::newRow("no extension") << "readme" << QStringList{ascii} << ascii;
    QTest::newRow("unknown") << "data.xyz" << QStringList{ascii} << ascii;
    QTest::newRow("text") << "notes.TXT" << QStringList{ascii} << ascii;
    QTest::newRow("php3") << "page.php3"
                          << QStringList{"htm,html,htx,shtml,ohtml,dhtml,asp,php,php3,php4,mht,pl",
                                         ascii}
                          << "htm,html,htx,shtml,ohtml,dhtml,asp,php,php3,php4,mht,pl";
    QTest::newRow("metafile") << "x[1].emf" << QStringList{"emf,wmf", ascii} << "emf,wmf";
}

void TestFormats::candidates() {
    QFETCH(QString, name);
    QFETCH(QStringList, formats);
    QFETCH(QString, byExtension);
    TFormatsList list;
    // The list starts non-empty, so the count and contents also prove that FindCandidates empties
    // it first.
    list.Add(FRegistry.Items(0)); // cleared first
    QCOMPARE(FRegistry.FindCandidates(name, list), formats.size());
    QStringList got;
    for (int i = 0; i < list.Count(); ++i)
        got << list.Items(i)->Extensions;
    QCOMPARE(got, formats);
    // FindByExtension returns the first candidate, as each row's expected value shows.
    QCOMPARE(FRegistry.FindByExtension(name)->Extensions, byExtension);
    // None of these names needs a safe copy, including the bracketed clip-style one.
    QVERIFY(!FRegistry.AnyNeedsSafeCopy(name));
}

void TestFormats::masksAndFilters() {
    // An empty extension list gives an empty mask. Otherwise each entry, split on commas or
    // semicolons, becomes *.entry, and the entries are joined by semicolons.
    QCOMPARE(ExtensionsToMask(""), QString());
    QCOMPARE(ExtensionsToMask("bmp,dib;rle"), QString("*.bmp;*.dib;*.rle"));
    TBMPFormat bmp;
    bmp.Description = "Bitmap Image";
    // A filter entry is the description, the mask in brackets, a bar and the mask again; the "*"
    // list of ASCII text becomes *.*.
    QCOMPARE(bmp.FilterEntry(), QString("Bitmap Image (*.bmp;*.dib;*.rle)|*.bmp;*.dib;*.rle"));
    QCOMPARE(TASCIIFormat().FilterEntry(), QString("ASCII text (*.*)|*.*"));
}

// The rows must stay in registry order, since members checks each member's position against its
// row index.
void TestFormats::members_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<bool>("warn");
    // Kinds are stored as int so that they fit the int column.
    const int g = fkGraphics;
    // clang-format off
    QTest::newRow("BMP")      << "bmp,dib,rle" << g << "file1.bmp" << true << false;
    // In this table only BMP, RTF, JPEG, GIF and ASCII can save, and every member that cannot save
    // warns on conversion except HTML and Icon.
    QTest::newRow("RTF")      << "rtf" << int(fkFormattedText) << "file1.rtf" << true << false;
    QTest::newRow("JPEG")     << "jpg,jpeg" << g << "file1.jpg" << true << false;
    QTest::newRow("HTML")     << "htm,html,htx,shtml,ohtml,dhtml,asp,php,php3,php4,mht,pl" << int(fkHTML) << "file1.htm" << false << false;
    QTest::newRow("Icon")     << "ico" << g << "file1.ico" << false << false;
    QTest::newRow("PCX")      << "pcx,pcc,scr" << g << "file1.pcx" << false << true;
    QTest::newRow("PNG")      << "png" << g << "file1.png" << false << true;
    QTest::newRow("EPS")      << "eps" << g << "file1.eps" << false << true;
    QTest::newRow("PSP")      << "psp" << g << "file1.psp" << false << true;
    QTest::newRow("PSD")      << "psd,pdd" << g << "file1.psd" << false << true;
    QTest::newRow("RLA")      << "rla,rpf" << g << "file1.rla" << false << true;
    QTest::newRow("CUT")      << "cut" << g << "file1.cut" << false << true;
    QTest::newRow("PPM")      << "ppm,pgm,pbm" << g << "file1.ppm" << false << true;
    QTest::newRow("PCD")      << "pcd" << g << "file1.pcd" << false << true;
    QTest::newRow("Targa")    << "tga,vst,icb,vda,win" << g << "file1.tga" << false << true;
    QTest::newRow("Tiff")     << "tif,tiff" << g << "file1.tif" << false << true;
    QTest::newRow("GIF")      << "gif" << g << "file1.gif" << true << false;
    QTest::newRow("Autodesk") << "cel,pic" << g << "file1.cel" << false << true;
    QTest::newRow("SGI")      << "sgi,bw,rgb,rgba" << g << "file1.sgi" << false << true;
    QTest::newRow("Metafile") << "emf,wmf" << g << "file1.wmf" << false << true;
    QTest::newRow("SLD")      << "sld" << g << "file1.sld" << false << true;
    QTest::newRow("SFF")      << "sff" << g << "file1.sff" << false << true;
    // The ASCII member has no sample name, so its description is checked against a fixed text
    // instead of the MIME database.
    QTest::newRow("ASCII")    << "*" << int(fkText) << "" << true << false;
    // clang-format on
}

void TestFormats::members() {
    QFETCH(QString, ext);
    QFETCH(int, kind);
    QFETCH(QString, sample);
    QFETCH(bool, canSave);
    QFETCH(bool, warn);
    // Scans for the first member with this exact extension list; the loop stops once row is set.
    int row = -1;
    for (int i = 0; i < FRegistry.Count() && row < 0; ++i)
        if (FRegistry.Items(i)->Extensions == ext)
            row = i;
    QVERIFY(row >= 0);
    // Registry order is the order of the table above.
    static int expectedRow = 0;
    // The static counter grows by one per row, so this check needs all rows to run once, in table
    // order, starting from the first.
    QCOMPARE(row, expectedRow++);
    const TBasicFileFormat* f = FRegistry.Items(row);
    QCOMPARE(int(f->Kind), kind);
    QCOMPARE(f->CanSave(), canSave);
    QCOMPARE(f->WarnOnConversion(), warn);
    if (sample.isEmpty()) {
        QCOMPARE(f->Description, QString("ASCII text"));
    } else {
        // The expected description is the MIME comment for the sample name, looked up by extension
        // only and cut to 80 characters. It is empty when the database knows only the default
        // type.
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(sample, QMimeDatabase::MatchExtension);
        QCOMPARE(f->Description, type.isDefault() ? QString() : type.comment().left(80));
    }
    // The "*" member must sit last, and no other member may.
    QCOMPARE(row == FRegistry.Count() - 1, ext == "*");
}

// Each row names a member by its extension list, an operation it must refuse, and the message,
// whose %1 is the file path.
void TestFormats::refusals_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("message");
    QTest::newRow("rtf as graphics") << "rtf"
                                     << "graphics"
                                     << "File %1 cannot be loaded as graphics.";
    QTest::newRow("bmp as rich text") << "bmp,dib,rle"
                                      << "rich"
                                      << "File %1 cannot be loaded as formatted text.";
    QTest::newRow("bmp as html") << "bmp,dib,rle"
                                 << "html"
                                 << "File %1 cannot be loaded as formatted text.";
    QTest::newRow("png save") << "png"
                              << "savegraphics"
                              << "File %1 cannot be saved.";
    QTest::newRow("text save rich") << "*"
                                    << "saverich"
                                    << "File %1 cannot be saved.";
}

void TestFormats::refusals() {
    QFETCH(QString, format);
    QFETCH(QString, operation);
    QFETCH(QString, message);
    TBasicFileFormat* f = byClassExtensions(format);
    QVERIFY(f);
    // The file is never created, so the expected message has to come from the member's refusal and
    // not from a failed read.
    const QString name = FDir.filePath("some file");
    FakeGraphicsView g;
    FakeRichView r;
    FakeBrowser b;
    QString info = "unchanged";
    try {
        if (operation == "graphics")
            f->LoadAsGraphics(name, g, info);
        else if (operation == "rich")
            f->LoadAsFormattedText(name, r, info);
        else if (operation == "html")
            f->LoadAsHTML(name, b, info);
        else if (operation == "savegraphics")
            f->SaveGraphics(name, g);
        else
            f->SaveFormattedText(name, r);
        // Reached only when the operation returned without throwing.
        QFAIL("no refusal");
    } catch (const EQRNFormatError& e) {
        QCOMPARE(e.Message(), message.arg(name));
    }
    // A refusal must leave the info text untouched.
    QCOMPARE(info, QString("unchanged"));
}

void TestFormats::loadsPictures_data() {
    QTest::addColumn<QString>("fileName");
    // The "raw:" rows write hand-built bytes from the helpers above.
    QTest::addColumn<QString>("writer"); // "qt:<format>" or "gm:<coder>"
    QTest::newRow("bmp") << "a.bmp"
                         << "qt:bmp";
    QTest::newRow("jpeg") << "a.jpg"
                          << "qt:jpeg";
    QTest::newRow("png") << "a.png"
                         << "qt:png";
    QTest::newRow("gif") << "a.gif"
                         << "gm:GIF";
    QTest::newRow("ppm") << "a.ppm"
                         << "qt:ppm";
    QTest::newRow("pgm") << "a.pgm"
                         << "gm:PGM";
    QTest::newRow("targa") << "a.tga"
                           << "gm:TGA";
    QTest::newRow("tiff") << "a.tif"
                          << "qt:tiff";
    QTest::newRow("pcx") << "a.pcx"
                         << "gm:PCX";
    QTest::newRow("psd") << "a.psd"
                         << "raw:psd";
    QTest::newRow("sgi") << "a.sgi"
                         << "gm:SGI";
    QTest::newRow("sgi as rgb") << "a.rgb"
                                << "gm:SGI";
    QTest::newRow("eps through ghostscript") << "a.eps"
                                             << "gm:EPS";
    QTest::newRow("pcd") << "a.pcd"
                         << "gm:PCD";
    QTest::newRow("rla") << "a.rla"
                         << "raw:rla";
    QTest::newRow("cut") << "a.cut"
                         << "raw:cut";
    // A bracketed clip-style name must still be found by its extension.
    QTest::newRow("clip-style name") << "AbCd[1].pcx"
                                     << "gm:PCX";
}

void TestFormats::loadsPictures() {
    QFETCH(QString, fileName);
    QFETCH(QString, writer);
    const QString path = FDir.filePath(fileName);
    // Every row starts from the same 64 x 32 quadrant picture, so each sampled point below falls
    // in a different quadrant.
    const QImage source = quadrants();
    if (writer == "raw:psd") {
        writeFile(path, psdOf(source));
    } else if (writer == "raw:rla") {
        writeFile(path, rlaOf(source));
    } else if (writer == "raw:cut") {
        writeFile(path, cutOf(source));
    } else if (writer.startsWith("qt:")) {
        QVERIFY(QImageWriter(path, writer.mid(3).toLatin1()).write(source));
    } else {
        // On little-endian machines ARGB32 stores each pixel in memory as blue, green, red, alpha,
        // which is why the bytes are handed over as "BGRA".
        const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
        Magick::Image out(argb.width(), argb.height(), "BGRA", Magick::CharPixel, argb.constBits());
        // Drops the alpha channel, so the coder writes a plain colour picture.
        out.matte(false);
        out.magick(writer.mid(3).toStdString());
        Magick::Blob blob;
        // Writes into memory in the coder chosen by magick, then copies the blob into the file.
        out.write(&blob);
        writeFile(path, QByteArray(static_cast<const char*>(blob.data()), int(blob.length())));
    }
    // The format is picked from the extension of the full path, as the application does it.
    TBasicFileFormat* f = FRegistry.FindByExtension(path);
    QVERIFY(f && f->Kind == fkGraphics);
    // BMP has its own member; the others are decoded through the picture library.
    const auto* image = dynamic_cast<TImageFileFormat*>(f);
    // Every format offered must be readable: a picture library built without
    // one of its readers is a fault of the installation, not a reason to skip.
    QVERIFY2(!image || image->HasDecoder(),
             "the installed picture library has no reader for this format");
    int progress = -1;
    // The sink keeps the last percentage, and every report must carry the text "Done ". cleanup
    // clears the sink, since the lambda holds a reference to progress.
    SetFormatsProgressSink([&](int p, const QString& text) {
        progress = p;
        QCOMPARE(text, QString("Done "));
    });
    FakeGraphicsView view;
    QString info;
    f->LoadAsGraphics(path, view, info);
    // Only a non-null picture and the "Description: " prefix of info are checked here, and the
    // progress check is skipped.
    if (writer == "gm:EPS") { // rendered by Ghostscript at its own resolution
        QVERIFY(!view.picture.isNull());
        QVERIFY(info.startsWith(f->Description + ": "));
        return;
    }
    // Photo CD keeps pictures in its fixed sizes only: the smallest is 192 x 128.
    const QSize size = writer == "gm:PCD" ? QSize(192, 128) : source.size();
    QCOMPARE(view.picture.size(), size);
    // info is the description, a colon, a blank and the size; for 64 x 32 it ends in ": 64x32".
    QCOMPARE(info, QString("%1: %2x%3").arg(f->Description).arg(size.width()).arg(size.height()));
    // The BMP member reports no progress, so only the other formats must end at 100.
    if (!fileName.endsWith(".bmp"))
        QCOMPARE(progress, 100);
    if (writer == "gm:PCD") {
        // The library's writer shrinks a small picture into the middle of the
        // base size: the decoded picture shows the four colours there.
        int found = 0;
        for (const QColor want : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
            bool seen = false;
            for (int y = 0; y < size.height() && !seen; ++y)
                for (int x = 0; x < size.width() && !seen; ++x) {
                    const QColor got = view.picture.pixelColor(x, y);
                    // A loose tolerance of 60 per channel is accepted here, against 24 for the
                    // other formats.
                    seen = qAbs(got.red() - want.red()) < 60 &&
                           qAbs(got.green() - want.green()) < 60 &&
                           qAbs(got.blue() - want.blue()) < 60;
                }
            // found counts the colours seen at least once, so 3 means red, green and blue all
            // appear; white is not searched for.
            found += seen;
        }
        QCOMPARE(found, 3);
        return;
    }
    // PGM and CUT keep only grey, so the expected colour is the grey level of the source pixel.
    const bool grey = fileName.endsWith(".pgm") || fileName.endsWith(".cut");
    // One point inside each quadrant of the 64 x 32 picture, away from the borders: red, green,
    // blue and white in turn.
    for (QPoint p : {QPoint(5, 5), QPoint(60, 5), QPoint(5, 28), QPoint(60, 28)}) {
        const QColor want =
            grey ? QColor(qGray(source.pixel(p)), qGray(source.pixel(p)), qGray(source.pixel(p)))
                 : source.pixelColor(p);
        const QColor got = view.picture.pixelColor(p);
        // A tolerance of 24 per channel allows for lossy coders such as JPEG.
        QVERIFY2(qAbs(got.red() - want.red()) < 24 && qAbs(got.green() - want.green()) < 24 &&
                     qAbs(got.blue() - want.blue()) < 24,
                 qPrintable(QString("pixel %1,%2: %3").arg(p.x()).arg(p.y()).arg(got.name())));
    }
}

// Each row gives a file name whose extension picks the member, the bytes to write, and whether the
// load must fail as too large.
void TestFormats::hostileFiles_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("tooLarge");
    QByteArray png;
    {
        // A real PNG of the quadrant picture is encoded into memory so that a truncated copy can
        // be cut from it.
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        quadrants().save(&b, "png");
    }
    // Only this claim must be refused by the size check itself, with a "too large" message.
    QTest::newRow("png claims 100000 x 100000") << "big.png" << pngClaiming(100000, 100000) << true;
    // These two headers are refused by the readers' own checks before ours.
    QTest::newRow("bmp claims 100000 x 100000")
        << "big.bmp" << bmpClaiming(100000, 100000) << false;
    QTest::newRow("bmp negative height") << "neg.bmp" << bmpClaiming(100000, -100000) << false;
    QTest::newRow("pcx claims 65536 x 65536") << "big.pcx" << pcxClaiming(65535, 65535) << false;
    // Keeps the first half of a valid file.
    QTest::newRow("truncated png") << "cut.png" << png.left(png.size() / 2) << false;
    // An empty file.
    QTest::newRow("empty pcx") << "empty.pcx" << QByteArray() << false;
    QTest::newRow("garbage pcx") << "junk.pcx" << QByteArray(300, char(0xA7)) << false;
    // The right signature, followed by nothing but 0xFF bytes.
    QTest::newRow("garbage psd") << "junk.psd" << QByteArray("8BPS") + QByteArray(60, char(0xFF))
                                 << false;
    QTest::newRow("garbage sgi") << "junk.sgi"
                                 << QByteArray::fromHex("01da0101000300ff") + QByteArray(504, 0x7f)
                                 << false;
    // Plain text stored under picture extensions.
    QTest::newRow("text as tga") << "text.tga" << QByteArray("hello, this is no picture") << false;
    QTest::newRow("text as jpeg") << "text.jpg" << QByteArray("hello, this is no picture") << false;
}

void TestFormats::hostileFiles() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, tooLarge);
    const QString path = FDir.filePath(fileName);
    writeFile(path, bytes);
    FakeGraphicsView view;
    QString info;
    try {
        // Either outcome passes if it keeps the rules below. A load that returns must not come
        // from a too-large row, and the picture must stay within the default pixel limit.
        FRegistry.FindByExtension(path)->LoadAsGraphics(path, view, info);
        // A damaged file may still give a partial picture, but never a huge one.
        QVERIFY(!tooLarge);
        QVERIFY(qint64(view.picture.width()) * view.picture.height() <= kDefaultMaxPicturePixels);
    } catch (const EQRNFormatError& e) {
        // Every error must name the file, and an error for a too-large row must also say "too
        // large".
        QVERIFY2(e.Message().contains(path), qPrintable(e.Message()));
        if (tooLarge)
            QVERIFY2(e.Message().contains("too large"), qPrintable(e.Message()));
    }
}

void TestFormats::sizeLimitIsASetting() {
    const QString path = FDir.filePath("limit.png");
    QVERIFY(quadrants().save(path));
    // 64 * 32 = 2048 pixels against a limit of 2047, one below the picture's size.
    SetMaxPicturePixels(64 * 32 - 1);
    FakeGraphicsView view;
    QString info;
    try {
        FRegistry.FindByExtension(path)->LoadAsGraphics(path, view, info);
        QFAIL("loaded above the limit");
    } catch (const EQRNFormatError& e) {
        // The message gives the size as width x height and the limit in pixels.
        QCOMPARE(e.Message(), QString("File %1 is too large to show: 64 x 32 pixels, the limit is "
                                      "2047 pixels.")
                                  .arg(path));
    }
    // With the limit at exactly 2048 the same file loads, so a picture equal to the limit is
    // allowed.
    SetMaxPicturePixels(64 * 32);
    FRegistry.FindByExtension(path)->LoadAsGraphics(path, view, info);
    QCOMPARE(view.picture.size(), QSize(64, 32));
}

void TestFormats::iconAndProgress() {
    // A 16 x 16 icon, transparent except for a yellow 8 x 8 square covering 4,4 to 11,11.
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter(&icon).fillRect(4, 4, 8, 8, Qt::yellow);
    const QString path = FDir.filePath("app.ico");
    QVERIFY(icon.save(path, "ico"));
    QList<int> reported;
    SetFormatsProgressSink([&](int p, const QString&) { reported << p; });
    FakeGraphicsView view;
    QString info = "old";
    // info starts as "old" to show that the icon member clears it.
    FRegistry.FindByExtension(path)->LoadAsGraphics(path, view, info);
    QCOMPARE(info, QString());
    QCOMPARE(view.drawn, 1);
    QCOMPARE(view.picture.size(), QSize(16, 16));
    // Black is what the fake view's BeginDirectDrawing filled the buffer with, so the icon is
    // drawn over that buffer and its transparent pixels let the black through.
    QCOMPARE(view.picture.pixelColor(0, 0), QColor(Qt::black)); // background shows
    QCOMPARE(view.picture.pixelColor(8, 8), QColor(Qt::yellow));
    QVERIFY(reported.isEmpty()); // the icon reports no progress

    // A JPEG of 200 x 100 described as "JPEG Image"; no progress while closing.
    const QString jpeg = FDir.filePath("p.jpg");
    QVERIFY(quadrants(200, 100).save(jpeg));
    // A member made on its own, outside the registry, with its description set by hand.
    TJPEGFormat format;
    format.Description = "JPEG Image";
    // The view still holds the icon; this load replaces both the picture and info.
    format.LoadAsGraphics(jpeg, view, info);
    QCOMPARE(info, QString("JPEG Image: 200x100"));
    // Exactly one report of 100, from the JPEG; the icon before it reported nothing.
    QCOMPARE(reported, QList<int>{100});
    SetFormatsApplicationClosing(true);
    // While the application is closing the load still runs, but no further report reaches the
    // sink.
    format.LoadAsGraphics(jpeg, view, info);
    QCOMPARE(reported, QList<int>{100});
}

void TestFormats::metafileInfo() {
#ifndef TESSARO_HAVE_METAFILE_PLAYER
    QSKIP("the metafile player is not built yet");
#else
    // A file from the metafile fixtures that initTestCase requires.
    const QString path = QStringLiteral(TESSARO_FIXTURES "/metafile/gnuplot-filled.emf");
    TMetafileFormat format;
    format.Description = "Windows Metafile";
    FakeGraphicsView view;
    QString info;
    format.LoadAsGraphics(path, view, info);
    // Unlike the other members, the metafile info has no colon: it is the description, a blank and
    // the picture size.
    QCOMPARE(
        info,
        QString("Windows Metafile %1x%2").arg(view.picture.width()).arg(view.picture.height()));
    QCOMPARE(view.drawn, 1);
    QVERIFY(view.picture.width() > 100);
    const QString junk = FDir.filePath("junk.emf");
    // 200 bytes of 'x' are no metafile, so the load must throw.
    writeFile(junk, QByteArray(200, 'x'));
    QVERIFY_THROWS_EXCEPTION(EQRNFormatError, format.LoadAsGraphics(junk, view, info));
#endif
}

void TestFormats::savesPictures() {
    FakeGraphicsView view;
    // 40 x 20 quadrants: the point 30,15 sampled below lies in the white bottom-right quadrant,
    // whose blue is 255.
    view.picture = quadrants(40, 20);
    for (const QString name : {"out.jpg", "out.gif", "out.bmp"}) {
        const QString path = FDir.filePath(name);
        TBasicFileFormat* f = FRegistry.FindByExtension(path);
        QVERIFY(f->CanSave());
        // SaveGraphics must report success, and each file is then read back through the same
        // member.
        QVERIFY(f->SaveGraphics(path, view));
        FakeGraphicsView back;
        QString info;
        f->LoadAsGraphics(path, back, info);
        QCOMPARE(back.picture.size(), QSize(40, 20));
        QVERIFY(qAbs(back.picture.pixelColor(30, 15).blue() - 255) < 24);
    }
}

void TestFormats::textRoundTrip() {
    const QString path = FDir.filePath("notes.txt");
    // The literal is split in two because a hex escape takes every hex digit after it, so "\x9fe"
    // would be read as one escape. The lines end in CRLF, CR and LF in turn, and the last word is
    // UTF-8.
    writeFile(path, "one\r\ntwo\rthree\nGr\xc3\xbc\xc3\x9f"
                    "e\n");
    TBasicFileFormat* f = FRegistry.FindByExtension(path);
    FakeTextView text;
    f->LoadAsText(path, text);
    // All three line endings split lines, the trailing newline adds no empty line, and the bytes
    // are decoded as UTF-8.
    QCOMPARE(text.lines, (QStringList{"one", "two", "three", QString::fromUtf8("Grüße")}));
    const QString copy = FDir.filePath("copy.txt");
    QVERIFY(f->SaveText(copy, text));
    FakeTextView back;
    f->LoadAsText(copy, back);
    // Saving and loading again must give back the same lines.
    QCOMPARE(back.lines, text.lines);
    // A folder that cannot be written: false, nothing raised.
    QVERIFY(!f->SaveText("/proc/no-such-folder/notes.txt", text));
}

void TestFormats::htmlNavigates() {
    FakeBrowser browser;
    QString info = "old";
    // The file does not exist; the HTML member hands the path to Navigate and clears info.
    FRegistry.FindByExtension("/x/page.html")->LoadAsHTML("/x/page.html", browser, info);
    QCOMPARE(browser.navigated, QString("/x/page.html"));
    QCOMPARE(info, QString());
}

// QTEST_MAIN provides main for this test object, and the moc include is needed because a Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TestFormats)
#include "tst_formats.moc"
