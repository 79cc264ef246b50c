// The decoders written for formats that no library reads (Photoshop, Animator,
// AutoCAD slides, fax files) and Encapsulated PostScript through a time-limited
// Ghostscript: pixels of hand-made files, damaged files, hostile programs.

#include "viewer/formats/builtindecoders.h"
#include "viewer/formats/qrnformats.h"
#include "viewer/formats/qrnformatsmembers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace tessaro;

namespace {

// Stands in for the real view and records what a decoder hands over. Pictures passed whole land in
// picture through SetGraphic. Decoders that draw in place get a fresh gray RGB32 canvas from
// BeginDirectDrawing and report that they are done through PictureDrawn, which drawn counts.
// Loading and saving files do nothing, so only the decoder's own reading is exercised.
class FakeGraphicsView final : public TGraphicsView {
public:
    QImage picture;
    int drawn = 0;
    void LoadBitmapFile(const QString&) override {}
    void SetGraphic(const QImage& graphic) override { picture = graphic; }
    void CopyPictureTo(QImage& graphic) const override { graphic = picture; }
    QImage& BeginDirectDrawing(const QSize& size) override {
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        return picture;
    }
    void PictureDrawn() override { ++drawn; }
    void SaveBitmapFile(const QString&) override {}
    QSize PictureSize() const override { return picture.size(); }
};

// Big-endian 16-bit writer: high byte first, with bits above 16 dropped by the char conversion, so
// be16(0x1234) gives 0x12 0x34. le16 reverses the byte order, and each 32-bit form joins two
// halves in the same order.
QByteArray be16(quint32 v) {
    return QByteArray(1, char(v >> 8)) + char(v & 0xFF);
}
QByteArray be32(quint32 v) {
    return be16(v >> 16) + be16(v & 0xFFFF);
}
QByteArray le16(quint32 v) {
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}
QByteArray le32(quint32 v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// ---- Photoshop ------------------------------------------------------------------

// Channel samples of the 8 x 4 test picture: left half / right half, top / bottom.
using Sampler = std::function<int(int channel, int x, int y)>;

// PackBits: a header byte of 0..127 is followed by that many plus one literal bytes, and a header
// of -1..-127 means the next byte repeats one minus the header times. Example: "AAAB" becomes -2
// 'A' then 0 'B'.
QByteArray packBits(const QByteArray& row) {
    // Literal runs of up to 128 bytes and repeats of equal bytes, as writers do.
    QByteArray out;
    int i = 0;
    while (i < row.size()) {
        int run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        // A pair of equal bytes is always coded as a repeat, and the 128 cap keeps the header at
        // -127 or above.
        if (run >= 2) {
            out += char(1 - run);
            out += row[i];
            i += run;
        } else {
            int lit = 1;
            // The literal stops just before two equal bytes so that pair can open the next repeat;
            // "ABCC" becomes a literal "AB" (header 1), then -1 'C'.
            while (i + lit < row.size() && lit < 128 &&
                   !(i + lit + 1 < row.size() && row[i + lit] == row[i + lit + 1]))
                ++lit;
            out += char(lit - 1);
            out += row.mid(i, lit);
            i += lit;
        }
    }
    return out;
}

// Describes one synthetic Photoshop file. The defaults give an 8 x 4, 8-bit, three-channel,
// uncompressed version 1 image, and sample supplies each channel value.
struct PsdSpec {
    int mode = 3, depth = 8, channels = 3, compression = 0, version = 1;
    int width = 8, height = 4;
    QByteArray colourData;
    QByteArray layers; // the layer section's content
    Sampler sample;
};

// Writes the header fields big-endian, then the length-prefixed colour data, a resource section of
// one 12-byte entry, the layer section and the composite image. Height sits at offset 14, width at
// 18, mode at 24 and the colour data length at 26. With empty colour data and layers, the
// compression word sits at 50 and, when packed, the first row length at 52.
QByteArray psd(const PsdSpec& s) {
    QByteArray out = "8BPS" + be16(s.version) + QByteArray(6, 0) + be16(s.channels) +
                     be32(s.height) + be32(s.width) + be16(s.depth) + be16(s.mode);
    out += be32(s.colourData.size()) + s.colourData;
    out += be32(12) + QByteArray("8BIM") + be16(1000) + QByteArray(6, 0); // one empty resource
    // Version 2 files get an eight-byte layer length, written as a zero high word followed by the
    // real length.
    out += (s.version == 2 ? be32(0) : QByteArray()) + be32(s.layers.size()) + s.layers;
    out += be16(s.compression);
    QList<QByteArray> rows;
    // Rows are gathered channel by channel, all rows of channel 0 first, because packed files list
    // every row length before any row data.
    for (int c = 0; c < s.channels; ++c)
        for (int y = 0; y < s.height; ++y) {
            QByteArray row;
            // One-bit rows pack eight pixels per byte, most significant bit first, so a width of 8
            // gives one byte per row.
            if (s.depth == 1) {
                row = QByteArray((s.width + 7) / 8, 0);
                for (int x = 0; x < s.width; ++x)
                    if (s.sample(c, x, y))
                        row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            } else {
                for (int x = 0; x < s.width; ++x) {
                    const int v = s.sample(c, x, y);
                    // Multiplying by 257 spreads 0..255 over 0..65535: 255 becomes 0xFFFF and 80
                    // becomes 20560, which the decoder must scale back to about 80.
                    row += s.depth == 16 ? be16(v * 257) : QByteArray(1, char(v));
                }
            }
            rows << (s.compression == 1 ? packBits(row) : row);
        }
    // Row lengths are 16-bit in version 1 and 32-bit in version 2.
    if (s.compression == 1)
        for (const QByteArray& row : rows)
            out += s.version == 2 ? be32(row.size()) : be16(row.size());
    for (const QByteArray& row : rows)
        out += row;
    return out;
}

// Quadrants: red, green / blue, white; the alpha channel makes the bottom right
// half transparent.
int rgbQuadrant(int c, int x, int y) {
    // Rows are the quadrants in the order top left, top right, bottom left, bottom right. Columns
    // are channels; the fourth is alpha and is read only when a spec has four channels.
    static const int colours[4][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
    // Example: (6,1) picks row 1 (green) and (1,3) picks row 2 (blue).
    return colours[(y >= 2) * 2 + (x >= 4)][c];
}

// A 768-byte colour table laid out as 256 reds, then 256 greens, then 256 blues, so offset 256 + 2
// is the green of index 2. Index 0 stays black.
QByteArray palette() {
    QByteArray p(768, 0);
    p[1] = char(200);       // index 1: red 200
    p[256 + 2] = char(100); // index 2: green 100
    p[512 + 3] = char(50);  // index 3: blue 50
    return p;
}

// ---- Animator ---------------------------------------------------------------------

QByteArray cel(int w, int h, quint32 dataSize, int pixelBytes) {
    // The data size is written at offset 12, and the header is padded to 32 bytes before the
    // 768-byte palette. This lets damaged files declare a size that disagrees with the pixels
    // actually appended.
    QByteArray out = le16(0x9119) + le16(w) + le16(h) + le16(0) + le16(0);
    out += char(8);
    out += char(0);
    out += le32(dataSize) + QByteArray(16, 0);
    // Palette entries are three bytes each, with values up to 63. The tests expect 63 to show as
    // 255 and 32 as 32 * 255 / 63.
    QByteArray pal(768, 0);
    pal[3] = 63;     // index 1: full red
    pal[6 + 2] = 32; // index 2: half blue
    out += pal;
    // Pixel i is index 1 in the left half of its row and index 2 in the right half. A pixelBytes
    // smaller than w * h leaves the file short of pixels.
    for (int i = 0; i < pixelBytes; ++i)
        out += char(i % w < w / 2 ? 1 : 2);
    return out;
}

// ---- AutoCAD slides ---------------------------------------------------------------

QByteArray slideHeader(int highX, int highY, bool bigEndian) {
    // Words follow the chosen byte order, while the 32-bit value is always little-endian. The
    // fixed header is 31 bytes: a 17-byte signature, two single bytes, two coordinate words, the
    // 32-bit value and two more words.
    auto w = [&](int v) { return bigEndian ? be16(v) : le16(v); };
    return QByteArray("AutoCAD Slide\r\n\x1a\0", 17) + char(0x56) + char(2) + w(highX) + w(highY) +
           le32(10000000) + w(2) + w(0x1234);
}

// A red horizontal line at y = 10 (from the bottom) across a 64 x 32 slide, a
// green filled square at the top left, a white offset vector and an end.
QByteArray slide(bool bigEndian) {
    auto w = [&](int v) { return bigEndian ? be16(quint16(v)) : le16(quint16(v)); };
    // High coordinates 63 and 31 give a 64 x 32 picture, one more than each high coordinate. Slide
    // y grows upward, so a point at y ends up in image row 31 - y.
    QByteArray s = slideHeader(63, 31, bigEndian);
    s += w(0xFF01);                    // red
    s += w(0) + w(10) + w(63) + w(10); // vector; (0,10) becomes the last point
    s += w(0xFF03);                    // green
    // The fill's opening record carries the point count 4 and -1. The next four records are the
    // square's corners from (2,22) to (10,29), and a record with 0 and -1 closes it.
    s += w(0xFD00) + w(4) + w(-1);     // fill: four points
    s += w(0xFD00) + w(2) + w(29) + w(0xFD00) + w(10) + w(29);
    s += w(0xFD00) + w(10) + w(22) + w(0xFD00) + w(2) + w(22);
    s += w(0xFD00) + w(0) + w(-1);                       // end of the outline
    s += w(0xFF07);                                      // white
    s += w(0xFB00 | 40) + QByteArray("\x05\x28\x0f", 3); // (40,15) to (40,25)
    s += w(0xFC00);
    return s;
}

// ---- fax files ----------------------------------------------------------------------

// Packs code bits (as '0'/'1' text) least significant bit first into bytes.
QByteArray faxLine(const QString& bits) {
    // Bit i lands in byte i / 8 at bit i % 8, so "1000000001" becomes 0x01 0x02. Unused bits of
    // the last byte stay zero.
    QByteArray out((bits.size() + 7) / 8, 0);
    for (int i = 0; i < bits.size(); ++i)
        if (bits[i] == QLatin1Char('1'))
            out[i / 8] = char(out[i / 8] | (1 << (i % 8)));
    return out;
}

// A 32-dot wide page: white 16 black 16; a white skip of 2; white 0 black 4
// white 8 black 4 white 16; a line repeated as damaged.
QByteArray sff(int verticalResolution, int width = 32) {
    // The word at offset 10 holds 20, which is where the page header starts; damaged rows
    // overwrite it and the bytes at 20.
    QByteArray out = "Sfff";
    out += char(1);
    out += char(0);
    out += le16(0) + le16(1) + le16(20) + le32(20) + le32(0);
    // The page header opens with 254 and its length 16. Its next byte is the vertical resolution
    // (1 or 0 in these tests), and the page width follows four bytes later.
    out += char(254);
    out += char(16);
    out += char(verticalResolution);
    out += char(0);
    out += char(0);
    out += char(0);
    out += le16(width) + le16(0) + le32(0) + le32(0);
    const QByteArray first = faxLine("101010"
                                     "0000010111");
    // A record byte from 1 to 216 gives the length of the coded line that follows. first is 16
    // bits long, so its length byte is 2.
    out += char(first.size()) + first;
    // Record bytes above 216 skip white lines: 218 skips two, and the 253 used in the damaged rows
    // skips 37.
    out += char(216 + 2);
    const QByteArray third = faxLine("00110101"
                                     "011"
                                     "10011"
                                     "011"
                                     "101010");
    // A zero record byte is followed by a 16-bit length, here 4 bytes for the 25 code bits of the
    // third line.
    out += char(0) + le16(third.size()) + third; // the long-line escape
    out += QByteArray("\xff\x03usr", 5);         // user information, skipped
    out += QByteArray("\xff\x00", 2);            // damaged line: copy of the last
    out += char(254);
    out += char(0); // end of document
    return out;
}

// Compares each channel, alpha included, within the tolerance: 3 by default and 8 for Ghostscript
// output.
bool near(QColor a, QColor b, int tolerance = 3) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace

// Qt Test runs the private slots in declaration order. It calls cleanup after each one and runs
// each _data slot before its test to supply the rows.
class TestDecoders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    // First: it looks at what the process has loaded before any decode.
    void pictureLibraryLoadsOnFirstUse();
    void photoshop_data();
    void photoshop();
    void animator();
    void slides();
    void faxPages();
    void membersDraw();
    void damaged_data();
    void damaged();
    void everyTruncationFails_data();
    void everyTruncationFails();
    void encapsulatedPostScript();
    void postScriptLoopIsStopped();
    void postScriptStaysConfined();
    void unwantedLoadStops_data();
    void unwantedLoadStops();

private:
    // Holds every file the tests write; the directory is removed along with the test object.
    QTemporaryDir FDir;
    QString write(const QString& name, const QByteArray& bytes);
};

// Every test writes into FDir, so a directory that could not be created stops the whole run here.
void TestDecoders::initTestCase() {
    QVERIFY(FDir.isValid());
}

// Some tests lower the pixel limit or the EPS time limit. Restoring the defaults after each test
// keeps one test's settings from carrying into the next.
void TestDecoders::cleanup() {
    SetMaxPicturePixels(kDefaultMaxPicturePixels);
    SetEpsTimeLimitMs(kDefaultEpsTimeLimitMs);
}

namespace {

// Reads the process's memory map, which exists only on Linux. A map that cannot be opened counts
// as not mapped, and the name only has to appear as a substring.
bool mapped(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

// Must run before any other test decodes a picture, because it inspects the libraries already
// loaded and nothing here unloads them.
void TestDecoders::pictureLibraryLoadsOnFirstUse() {
    // Every format known, as at start-up, without GraphicsMagick in the process.
    QVERIFY(FormatsRegistry().Count() > 0);
    QVERIFY(!mapped("libGraphicsMagick"));
    // A 2 x 1 Targa: the first picture only it reads brings it in.
    const QByteArray tga = QByteArray(2, 0) + char(2) + QByteArray(9, 0) + le16(2) + le16(1) +
                           char(24) + char(0x20) + QByteArray("\x10\x20\x30\x40\x50\x60", 6);
    const QString file = write(QStringLiteral("small.tga"), tga);
    TBasicFileFormat* format = FormatsRegistry().FindByExtension(file);
    QVERIFY(format);
    FakeGraphicsView view;
    QString info;
    format->LoadAsGraphics(file, view, info);
    QCOMPARE(view.picture.size(), QSize(2, 1));
    // Targa stores pixels as blue, green, red, so the bytes 0x10 0x20 0x30 read back as qRgb(0x30,
    // 0x20, 0x10). The descriptor 0x20 puts row zero at the top.
    QCOMPARE(view.picture.pixel(0, 0), qRgb(0x30, 0x20, 0x10));
    // The library that reads this picture must now be in the process, which shows it was loaded on
    // first use rather than at start-up.
    QVERIFY(mapped("libtessaro-magick.so"));
}

// Returns the full path, or an empty string if the file cannot be opened or is written short;
// unwantedLoadStops checks for the empty result.
QString TestDecoders::write(const QString& name, const QByteArray& bytes) {
    const QString path = FDir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Each row is a complete file plus the colours expected at (1,1), (6,1), (1,3) and (6,3), one
// point inside each quadrant and away from the edges at x 4 and y 2.
void TestDecoders::photoshop_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QColor>>("want"); // at (1,1), (6,1), (1,3), (6,3)
    const QList<QColor> rgb{Qt::red, Qt::green, Qt::blue, Qt::white};
    PsdSpec s;
    s.sample = rgbQuadrant;
    QTest::newRow("rgb raw") << psd(s) << rgb;
    // The spec changes step by step, so later rows inherit earlier settings: the large-document
    // row is packed too, and the transparency rows are packed version 1 files.
    s.compression = 1;
    QTest::newRow("rgb packed") << psd(s) << rgb;
    s.version = 2;
    QTest::newRow("rgb packed, large document") << psd(s) << rgb;
    s.version = 1;
    s.channels = 4;
    QTest::newRow("rgb with transparency")
        << psd(s) << QList<QColor>{Qt::red, Qt::green, Qt::blue, QColor(255, 255, 255, 128)};
    // Layers present with a positive count: the fourth channel is a saved
    // selection, not transparency.
    s.layers = be32(2) + be16(0) + QByteArray(2, 0);
    QTest::newRow("rgb with a selection channel") << psd(s) << rgb;
    // This is the same layer section with the 16-bit word after the leading length set to 0xFFFF
    // (-1) instead of 0, and here the fourth channel is expected as alpha again.
    s.layers = be32(2) + be16(quint16(-1)) + QByteArray(2, 0);
    QTest::newRow("rgb with layers and transparency")
        << psd(s) << QList<QColor>{Qt::red, Qt::green, Qt::blue, QColor(255, 255, 255, 128)};

    PsdSpec grey;
    grey.mode = 1;
    grey.depth = 16;
    grey.channels = 1;
    // Grey levels are 0 and 160 on top and 80 and 255 below, stored 16-bit, so each must come back
    // within 3 of its 8-bit value.
    grey.sample = [](int, int x, int y) { return x < 4 ? (y < 2 ? 0 : 80) : (y < 2 ? 160 : 255); };
    QTest::newRow("grey 16 bits") << psd(grey)
                                  << QList<QColor>{QColor(0, 0, 0), QColor(160, 160, 160),
                                                   QColor(80, 80, 80), QColor(255, 255, 255)};
    PsdSpec indexed;
    indexed.mode = 2;
    indexed.channels = 1;
    indexed.colourData = palette();
    indexed.compression = 1;
    // Pixel values are the quadrant numbers, so the four quadrants use palette indices 0 to 3.
    indexed.sample = [](int, int x, int y) { return (y >= 2) * 2 + (x >= 4); };
    QTest::newRow("indexed") << psd(indexed)
                             << QList<QColor>{QColor(0, 0, 0), QColor(200, 0, 0), QColor(0, 100, 0),
                                              QColor(0, 0, 50)};
    PsdSpec cmyk;
    cmyk.mode = 4;
    cmyk.channels = 4;
    // Stored as 255 minus the ink: cyan ink on the left, black ink at the bottom.
    cmyk.sample = [](int c, int x, int y) {
        // Channel 0 is cyan and channel 3 is black; magenta and yellow stay 255, meaning no ink.
        // The top left therefore holds cyan only (0,255,255), the top right no ink (white), and
        // the bottom full black.
        if (c == 0)
            return x < 4 ? 0 : 255;
        if (c == 3)
            return y < 2 ? 255 : 0;
        return 255;
    };
    QTest::newRow("cmyk") << psd(cmyk)
                          << QList<QColor>{QColor(0, 255, 255), QColor(255, 255, 255),
                                           QColor(0, 0, 0), QColor(0, 0, 0)};
    PsdSpec bitmap;
    bitmap.mode = 0;
    bitmap.depth = 1;
    bitmap.channels = 1;
    // A set bit means black, so the top left and bottom right are white.
    bitmap.sample = [](int, int x, int y) { return (x < 4) != (y < 2); }; // set = black
    QTest::newRow("bitmap") << psd(bitmap)
                            << QList<QColor>{Qt::white, Qt::black, Qt::black, Qt::white};
}

void TestDecoders::photoshop() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QColor>, want);
    // Every row must decode to 8 x 4. A failing point is reported with its index and the colour
    // found, as #AARRGGBB.
    const QImage image = DecodePSDPicture(bytes, "a.psd");
    QCOMPARE(image.size(), QSize(8, 4));
    const QPoint points[] = {{1, 1}, {6, 1}, {1, 3}, {6, 3}};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(near(image.pixelColor(points[i]), want[i]),
                 qPrintable(QString("point %1: %2")
                                .arg(i)
                                .arg(image.pixelColor(points[i]).name(QColor::HexArgb))));
}

void TestDecoders::animator() {
    // A 6 x 3 picture with all 18 pixel bytes present and declared. (0,0) is in the left half
    // (index 1, red) and (5,2) in the right half (index 2, 32 of 63 blue).
    const QImage image = DecodeCELPicture(cel(6, 3, 18, 18), "a.cel");
    QCOMPARE(image.size(), QSize(6, 3));
    QCOMPARE(image.pixelColor(0, 0), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(5, 2), QColor(0, 0, 32 * 255 / 63));
}

void TestDecoders::slides() {
    // The same drawing in both byte orders must decode to identical pixels.
    for (bool bigEndian : {false, true}) {
        const QImage image = DecodeSLDPicture(slide(bigEndian), "a.sld");
        QCOMPARE(image.size(), QSize(64, 32));
        // The line at y = 10 falls on image row 21. The row above must stay black, so the line is
        // one pixel thick.
        QCOMPARE(image.pixelColor(30, 31 - 10), QColor(Qt::red));
        QCOMPARE(image.pixelColor(30, 31 - 11), QColor(Qt::black));
        QCOMPARE(image.pixelColor(6, 31 - 25), QColor(Qt::green));  // inside the fill
        QCOMPARE(image.pixelColor(40, 31 - 20), QColor(Qt::white)); // the offset vector
        // x 41 stays black, so the offset vector is one pixel wide.
        QCOMPARE(image.pixelColor(41, 31 - 20), QColor(Qt::black));
    }
}

void TestDecoders::faxPages() {
    // At fine resolution the five rows are the first coded line, two skipped white lines, the
    // third coded line and the damaged copy.
    const QImage fine = DecodeSFFPicture(sff(1), "a.sff");
    QCOMPARE(fine.size(), QSize(32, 5));
    auto black = [&](const QImage& img, int x, int y) { return img.pixelColor(x, y) == Qt::black; };
    // Row 0: white for 16 dots, then black from 16 through 31.
    QVERIFY(!black(fine, 15, 0) && black(fine, 16, 0) && black(fine, 31, 0));
    for (int x : {0, 16, 31})
        QVERIFY(!black(fine, x, 1) && !black(fine, x, 2)); // the white skip
    // Row 3: black at 0 to 3, white at 4 to 11, black at 12 to 15, white from 16 on.
    QVERIFY(black(fine, 0, 3) && black(fine, 3, 3) && !black(fine, 4, 3) && black(fine, 12, 3) &&
            !black(fine, 16, 3));
    for (int x = 0; x < 32; ++x)
        QCOMPARE(black(fine, x, 4), black(fine, x, 3)); // the damaged line repeats
    // Standard resolution: every line twice.
    const QImage standard = DecodeSFFPicture(sff(0), "a.sff");
    // Vertical resolution 0 doubles every line, so 5 lines become 10 and row 6 is the second copy
    // of row 3.
    QCOMPARE(standard.size(), QSize(32, 10));
    QVERIFY(black(standard, 16, 0) && black(standard, 16, 1) && black(standard, 0, 6));
    // A line whose code does not fit the page width is left white, the rest shows.
    const QImage narrow = DecodeSFFPicture(sff(1, 24), "a.sff");
    // Only the size is checked here: the width comes from the page header even though the first
    // line does not fit it.
    QCOMPARE(narrow.size(), QSize(24, 5));
}

void TestDecoders::membersDraw() {
    // Uses a fresh registry so that setting Description leaves the shared FormatsRegistry()
    // untouched.
    TQRNFormatsList registry;
    FillFormatsRegistry(registry);
    struct Case {
        QString name;
        QByteArray bytes;
        QSize size;
        bool direct;
    };
    PsdSpec s;
    s.sample = rgbQuadrant;
    // direct marks the formats drawn on the view's canvas (slides and fax pages); the others are
    // handed over as a finished picture. The .pdd and .pic names reuse the Photoshop and Animator
    // bytes under a second extension each.
    const Case cases[] = {{"a.sld", slide(false), {64, 32}, true},
                          {"a[1].sff", sff(1), {32, 5}, true},
                          {"a.psd", psd(s), {8, 4}, false},
                          {"a.pdd", psd(s), {8, 4}, false},
                          {"a.cel", cel(6, 3, 18, 18), {6, 3}, false},
                          {"a.pic", cel(6, 3, 18, 18), {6, 3}, false}};
    for (const Case& c : cases) {
        const QString path = write(c.name, c.bytes);
        TBasicFileFormat* format = registry.FindByExtension(path);
        format->Description = "Pic";
        FakeGraphicsView view;
        QString info;
        format->LoadAsGraphics(path, view, info);
        QCOMPARE(view.picture.size(), c.size);
        // Direct drawers report "Pic WxH" and the others "Pic: WxH". Only direct drawers call
        // PictureDrawn, and exactly once.
        QCOMPARE(info, QString(c.direct ? "Pic %1x%2" : "Pic: %1x%2")
                           .arg(c.size.width())
                           .arg(c.size.height()));
        QCOMPARE(view.drawn, c.direct ? 1 : 0);
    }
    // The slide's damaged tail: drawn up to the damage, then refused, and the view
    // still told that its picture changed.
    const QString cut = write("cut.sld", slide(false).left(31 + 2 + 8 + 2 + 2 + 3));
    // The 48 bytes kept are the 31-byte header, the red colour record, the whole vector, the green
    // colour record, the fill's first word and three bytes of the next, so the cut falls inside
    // the fill after the red line.
    FakeGraphicsView view;
    QString info;
    QVERIFY_THROWS_EXCEPTION(EQRNFormatError,
                             registry.FindByExtension(cut)->LoadAsGraphics(cut, view, info));
    QCOMPARE(view.drawn, 1);
    QCOMPARE(view.picture.pixelColor(30, 31 - 10), QColor(Qt::red));
}

void TestDecoders::damaged_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    PsdSpec s;
    s.sample = rgbQuadrant;
    const QByteArray good = psd(s);
    // Replaces height and width at offset 14 with 100000 each, 10^10 pixels, far past the 4000 x
    // 4000 limit that damaged() sets.
    QByteArray huge = good;
    huge.replace(14, 8, be32(100000) + be32(100000));
    QTest::newRow("psd claims 100000 x 100000") << "psd" << huge << "too large";
    QByteArray resources = good;
    // Offset 26 is the colour data length, and 0x7FFFFFF0 reaches past the end of the file.
    resources.replace(26, 4, be32(0x7FFFFFF0)); // colour data past the end
    QTest::newRow("psd length past the end") << "psd" << resources << "truncated";
    s.compression = 1;
    QByteArray packed = psd(s);
    // Offset 52 is the first packed row's 16-bit length once compression is 1, and 0xFFFF is more
    // than the file holds.
    packed.replace(26 + 4 + 4 + 12 + 4 + 2, 2, be16(0xFFFF)); // first row's length
    QTest::newRow("psd packed row past the end") << "psd" << packed << "truncated";
    QByteArray zip = good;
    // Sets the compression word at offset 50 to 3, a value the decoder refuses for the composite
    // image.
    zip.replace(26 + 4 + 4 + 12 + 4, 2, be16(3));
    QTest::newRow("psd zip composite") << "psd" << zip << "compression";
    QByteArray lab = good;
    // Sets the mode word at offset 24 to 9, which the decoder rejects as a colour mode.
    lab.replace(24, 2, be16(9));
    QTest::newRow("psd lab colour") << "psd" << lab << "colour mode";
    QTest::newRow("psd garbage") << "psd" << QByteArray("8BPS") + QByteArray(60, char(0xFF))
                                 << "version";
    QTest::newRow("psd no signature") << "psd" << QByteArray(100, 'x') << "no Photoshop";

    // 65535 squared exceeds the limit, so the file is refused before any pixel is read; only 10
    // pixel bytes follow.
    QTest::newRow("cel claims 65535 x 65535")
        << "cel" << cel(65535, 65535, 0xFFFFFFFF, 10) << "too large";
    // Declares 18 bytes, but only 10 follow.
    QTest::newRow("cel pixels past the end") << "cel" << cel(6, 3, 18, 10) << "truncated";
    // The declared size of 4 is less than the 18 bytes that 6 x 3 pixels need.
    QTest::newRow("cel data size too small") << "cel" << cel(6, 3, 4, 18) << "shorter";
    QTest::newRow("cel garbage") << "cel" << QByteArray(900, char(0x91)) << "no Animator";

    QTest::newRow("sld claims 65536 x 65536")
        << "sld" << slideHeader(0xFFFF, 0xFFFF, false) + le16(0xFC00) << "too large";
    QTest::newRow("sld unknown record")
        << "sld" << slideHeader(10, 10, false) + le16(0x8000) << "unknown slide record";
    QTest::newRow("sld vector cut short")
        << "sld" << slideHeader(10, 10, false) + le16(1) + le16(2) << "truncated";
    QByteArray order = slideHeader(10, 10, false);
    // Offset 29 is the first byte of the header's last word, and the decoder's error must mention
    // byte order.
    order[29] = 0x55;
    QTest::newRow("sld byte order damaged") << "sld" << order << "byte order";
    QTest::newRow("sld garbage") << "sld" << QByteArray(100, 'A') << "no slide";

    // A page 65535 dots wide. Everything from the first 218 byte on is dropped and replaced by
    // 4000 skip bytes of 37 lines each, 148000 lines, while 4000 x 4000 pixels allow only about
    // 244 lines of that width.
    QByteArray wide = sff(1, 0xFFFF);
    QByteArray skips = wide.left(wide.indexOf(char(218)));
    for (int i = 0; i < 4000; ++i)
        skips += char(253); // 37 white lines each
    QTest::newRow("sff white skips past the limit") << "sff" << skips << "too large";
    QByteArray longLine = sff(1);
    // Finds the zero escape with length 4 at or after offset 36, past both headers, and sets that
    // length to 0xFFFF.
    longLine.replace(longLine.indexOf(QByteArray(1, 0) + le16(4), 36), 3,
                     QByteArray(1, 0) + le16(0xFFFF));
    QTest::newRow("sff line past the end") << "sff" << longLine << "truncated";
    QByteArray noPage = sff(1);
    // Bytes 20 and 21 become 254 0, the end-of-document mark, where the page header should start.
    noPage.replace(20, 2, QByteArray("\xfe\x00", 2));
    QTest::newRow("sff no page") << "sff" << noPage << "no page";
    QByteArray badOffset = sff(1);
    // The page offset at byte 10 now points past the end of the file.
    badOffset.replace(10, 2, le16(0xFFF0));
    QTest::newRow("sff page offset past the end") << "sff" << badOffset << "past the end";
    QTest::newRow("sff garbage") << "sff" << QByteArray("Sfff") + QByteArray(40, char(0xFE))
                                 << "version";
}

void TestDecoders::damaged() {
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Pins the limit at 16 million pixels so the size rows do not depend on the default.
    SetMaxPicturePixels(4000 * 4000);
    // Anything that is not psd, cel or sld falls through to the fax decoder.
    const TBytesDecoder decode = format == "psd"   ? DecodePSDPicture
                                 : format == "cel" ? DecodeCELPicture
                                 : format == "sld" ? DecodeSLDPicture
                                                   : DecodeSFFPicture;
    try {
        const QImage image = decode(bytes, "bad." + format);
        QFAIL(qPrintable(QString("decoded as %1x%2").arg(image.width()).arg(image.height())));
    } catch (const EQRNFormatError& e) {
        // The error must name the file and contain the row's reason text.
        QVERIFY2(e.Message().contains("bad." + format), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
}

void TestDecoders::everyTruncationFails_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    PsdSpec s;
    s.sample = rgbQuadrant;
    // Four channels, so the alpha rows are among the bytes a truncation can cut.
    s.channels = 4;
    QTest::newRow("psd raw") << "psd" << psd(s);
    s.compression = 1;
    QTest::newRow("psd packed") << "psd" << psd(s);
    QTest::newRow("cel") << "cel" << cel(6, 3, 18, 18);
    QTest::newRow("sff") << "sff" << sff(1);
}

// Every shorter copy of a good file is refused or decodes to a picture no larger
// than the whole one (a fax page may simply end early); none crashes.
void TestDecoders::everyTruncationFails() {
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    const TBytesDecoder decode = format == "psd"   ? DecodePSDPicture
                                 : format == "cel" ? DecodeCELPicture
                                                   : DecodeSFFPicture;
    // The full file must decode, and its size bounds what any truncated copy may produce.
    const QSize whole = decode(bytes, "a").size();
    // Every prefix is tried, from empty up to one byte short.
    for (int n = 0; n < bytes.size(); ++n) {
        try {
            const QImage image = decode(bytes.left(n), "a");
            // Only fax pages may decode a prefix; for any other format, success is a failure
            // reported with the prefix length.
            QVERIFY2(format == "sff", qPrintable(QString("decoded at %1 bytes").arg(n)));
            // A fax page cut short keeps its width and loses lines only at the bottom.
            QVERIFY(image.width() == whole.width() && image.height() <= whole.height());
        } catch (const EQRNFormatError&) {
        }
    }
}

void TestDecoders::encapsulatedPostScript() {
    // Each Ghostscript test is skipped when no interpreter is found.
    if (!TGhostscriptPictureDecoder::Available())
        QSKIP("Ghostscript is not installed");
    // A 40 x 20 box with a red left half and a blue right half.
    const QString path = write("a[1].eps", "%!PS-Adobe-3.0 EPSF-3.0\n"
                                           "%%BoundingBox: 0 0 40 20\n"
                                           "1 0 0 setrgbcolor 0 0 20 20 rectfill\n"
                                           "0 0 1 setrgbcolor 20 0 20 20 rectfill\n"
                                           "showpage\n");
    TBasicFileFormat* format = FormatsRegistry().FindByExtension(path);
    FakeGraphicsView view;
    QString info;
    format->LoadAsGraphics(path, view, info);
    QCOMPARE(view.picture.size(), QSize(40, 20));
    QCOMPARE(info, QString("%1: 40x20").arg(format->Description));
    QVERIFY(near(view.picture.pixelColor(5, 10), Qt::red, 8));
    QVERIFY(near(view.picture.pixelColor(35, 10), Qt::blue, 8));

    // A box too large to show is refused before Ghostscript runs.
    const QString big = write("big.eps", "%!PS-Adobe-3.0 EPSF-3.0\n"
                                         "%%BoundingBox: 0 0 100000 100000\n{} loop\n");
    // The program would loop forever, so an answer well under two seconds shows that the size
    // check comes before Ghostscript runs.
    QElapsedTimer clock;
    clock.start();
    try {
        format->LoadAsGraphics(big, view, info);
        QFAIL("loaded");
    } catch (const EQRNFormatError& e) {
        QVERIFY2(e.Message().contains("too large"), qPrintable(e.Message()));
    }
    QVERIFY(clock.elapsed() < 2000);
}

void TestDecoders::postScriptLoopIsStopped() {
    if (!TGhostscriptPictureDecoder::Available())
        QSKIP("Ghostscript is not installed");
    const QString path =
        write("loop.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{} loop\n");
    // A limit of 1500 ms, which the error message must give as "1.5 seconds".
    SetEpsTimeLimitMs(1500);
    QElapsedTimer clock;
    clock.start();
    FakeGraphicsView view;
    QString info;
    try {
        FormatsRegistry().FindByExtension(path)->LoadAsGraphics(path, view, info);
        QFAIL("a program that never ends was shown");
    } catch (const EQRNFormatError& e) {
        QVERIFY2(e.Message().contains("did not finish drawing it within 1.5 seconds"),
                 qPrintable(e.Message()));
    }
    // The load must last about as long as the limit: at least 1400 ms, and ended well before 4 s.
    QVERIFY2(clock.elapsed() >= 1400 && clock.elapsed() < 4000,
             qPrintable(QString::number(clock.elapsed())));
}

void TestDecoders::postScriptStaysConfined() {
    if (!TGhostscriptPictureDecoder::Available())
        QSKIP("Ghostscript is not installed");
    // Writing a file and reading one the program was not given are both refused.
    const QString secret = write("secret.txt", "secret");
    const QString target = FDir.filePath("written.txt");
    // The program writes x to target and then opens secret for reading. The load must fail, and
    // target must not exist afterwards.
    const QString path =
        write("evil.eps", QString("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                                  "(%1) (w) file dup (x) writestring closefile\n"
                                  "(%2) (r) file pop\nshowpage\n")
                              .arg(target, secret)
                              .toLatin1());
    FakeGraphicsView view;
    QString info;
    QVERIFY_THROWS_EXCEPTION(
        EQRNFormatError, FormatsRegistry().FindByExtension(path)->LoadAsGraphics(path, view, info));
    QVERIFY(!QFile::exists(target));
    // A program that only reads the secret is refused too, so the read on its own makes the load
    // fail.
    const QString reader =
        write("read.eps", QString("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                                  "(%1) (r) file pop\nshowpage\n")
                              .arg(secret)
                              .toLatin1());
    QVERIFY_THROWS_EXCEPTION(
        EQRNFormatError,
        FormatsRegistry().FindByExtension(reader)->LoadAsGraphics(reader, view, info));
}

// A preview load that nobody wants any more stops inside the decoder (between
// rows) instead of decoding a large picture to the end; decodes outside a
// preview load (thumbnails, the command line) neither report nor stop.
void TestDecoders::unwantedLoadStops_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("reportsRows");
    PsdSpec packed;
    packed.width = 300;
    packed.height = 200;
    packed.compression = 1;
    // Scales the 300 x 200 grid back onto the 8 x 4 quadrants, so the picture has the same four
    // colours in larger blocks.
    packed.sample = [](int c, int x, int y) { return rgbQuadrant(c, x * 8 / 300, y * 4 / 200); };
    QTest::newRow("photoshop") << "big.psd" << psd(packed) << true;
    // 60000 pixel bytes, declared and present, fill all 300 x 200 pixels.
    QTest::newRow("animator") << "big.cel" << cel(300, 200, 300 * 200, 300 * 200) << true;
    // Read by GraphicsMagick, which asks between rows whether to go on.
    QByteArray tga = QByteArray(2, 0) + char(2) + QByteArray(9, 0) + le16(300) + le16(200) +
                     char(24) + char(0x20);
    // A 24-bit, top-down Targa in which every pixel byte is 0x40.
    tga += QByteArray(300 * 200 * 3, char(0x40));
    QTest::newRow("targa") << "big.tga" << tga << false;
}

void TestDecoders::unwantedLoadStops() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, reportsRows);
    const QString file = write(name, bytes);
    QVERIFY(!file.isEmpty());
    TBasicFileFormat* format = FormatsRegistry().FindByExtension(file);
    QVERIFY(format);
    QList<int> reports;
    // Collects every percentage reported during the loads below.
    SetFormatsProgressSink([&](int percent, const QString&) { reports << percent; });
    // Resets the sink and the closing flag even when a check returns early.
    const auto restore = qScopeGuard([] {
        SetFormatsProgressSink({});
        SetFormatsApplicationClosing(false);
    });
    const auto load = [&] {
        FakeGraphicsView view;
        QString info;
        format->LoadAsGraphics(file, view, info);
        return view.picture.size();
    };
    const auto between = [&] {
        return std::any_of(reports.cbegin(), reports.cend(),
                           [](int p) { return p > 0 && p < 100; });
    };

    // A plain load, outside any abandon scope, must report no value strictly between 0 and 100.
    QCOMPARE(load(), QSize(300, 200));
    QVERIFY(!between());

    {
        reports.clear();
        // This predicate never abandons: psd and cel must now report row progress, and every row's
        // reports must be in increasing order.
        TLoadAbandonScope wanted([] { return false; });
        QCOMPARE(load(), QSize(300, 200));
        QCOMPARE(between(), reportsRows);
        QVERIFY(std::is_sorted(reports.cbegin(), reports.cend()));
    }
    {
        // Abandoned while the rows are read.
        int asked = 0;
        // Returns true from the sixth question on, so the load stops partway through with
        // ELoadAbandoned.
        TLoadAbandonScope abandoned([&] { return ++asked > 5; });
        QVERIFY_THROWS_EXCEPTION(ELoadAbandoned, load());
    }
    {
        TLoadAbandonScope wanted([] { return false; });
        // A closing program ends a preview load even while its predicate still wants it.
        SetFormatsApplicationClosing(true);
        QVERIFY_THROWS_EXCEPTION(ELoadAbandoned, load());
    }
    // Outside a preview load a closing program still decodes (clips written
    // at exit need their pictures).
    QCOMPARE(load(), QSize(300, 200));
}

// QTEST_MAIN supplies main, and the .moc include adds the meta-object code for the Q_OBJECT class
// defined in this source file.
QTEST_MAIN(TestDecoders)
#include "tst_decoders.moc"
