// The Paint Shop Pro decoder: files built here block by block (layers with
// every channel compression, palettes, opacity, hidden layers, composites),
// loading through the registry, and damaged files that must be refused.

#include "viewer/formats/builtindecoders.h"
#include "viewer/formats/qrnformats.h"
#include "viewer/formats/qrnformatsmembers.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace tessaro;

namespace {

class FakeGraphicsView final : public TGraphicsView {
public:
    QImage picture;
    void LoadBitmapFile(const QString&) override {}
    void SetGraphic(const QImage& graphic) override { picture = graphic; }
    void CopyPictureTo(QImage& graphic) const override { graphic = picture; }
    QImage& BeginDirectDrawing(const QSize& size) override {
        picture = QImage(size, QImage::Format_RGB32);
        return picture;
    }
    void PictureDrawn() override {}
    void SaveBitmapFile(const QString&) override {}
    QSize PictureSize() const override { return picture.size(); }
};

QByteArray u8(int v) {
    return QByteArray(1, char(v));
}
QByteArray le16(quint32 v) {
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8 & 0xFF);
}
QByteArray le32(quint32 v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}
QByteArray rect(int l, int t, int r, int b) {
    return le32(quint32(l)) + le32(quint32(t)) + le32(quint32(r)) + le32(quint32(b));
}

enum { kNone = 0, kRLE = 1, kLZ77 = 2 };

// Runs of three or more equal bytes as repeats, the rest as literals.
QByteArray packRuns(const QByteArray& raw) {
    QByteArray out;
    int i = 0;
    while (i < raw.size()) {
        int run = 1;
        while (i + run < raw.size() && run < 127 && raw[i + run] == raw[i])
            ++run;
        if (run >= 3) {
            out += u8(128 + run) + raw[i];
            i += run;
            continue;
        }
        int lit = 0;
        while (i + lit < raw.size() && lit < 128 &&
               !(i + lit + 2 < raw.size() && raw[i + lit] == raw[i + lit + 1] &&
                 raw[i + lit] == raw[i + lit + 2]))
            ++lit;
        out += u8(lit) + raw.mid(i, lit);
        i += lit;
    }
    return out;
}

QByteArray compress(const QByteArray& raw, int compression) {
    switch (compression) {
    case kRLE:
        return packRuns(raw);
    case kLZ77:
        return qCompress(raw, 9).mid(4); // Qt puts the length before the zlib stream
    default:
        return raw;
    }
}

using Sampler = std::function<int(int x, int y)>;

// One channel's samples, leftmost pixel in the high bits, rows optionally padded
// to four bytes.
QByteArray plane(int w, int h, int bits, bool pad, const Sampler& sample) {
    QByteArray out;
    for (int y = 0; y < h; ++y) {
        QByteArray row((w * bits + 7) / 8, 0);
        for (int x = 0; x < w; ++x) {
            const int v = sample(x, y);
            if (bits == 8)
                row[x] = char(v);
            else if (bits == 4)
                row[x / 2] = char(row[x / 2] | (x % 2 ? v : v << 4));
            else if (v)
                row[x / 8] = char(row[x / 8] | 0x80 >> (x % 8));
        }
        if (pad)
            row += QByteArray((4 - row.size() % 4) % 4, 0);
        out += row;
    }
    return out;
}

enum { kImage = 0, kTransparency = 1, kUserMask = 2 };
enum { kComposite = 0, kRed = 1, kGreen = 2, kBlue = 3 };

// Writes the block structure of one file version: from version 4 on every chunk
// carries its length; version 3 puts the first chunk's length into the block
// header instead.
struct PspWriter {
    int major = 5;
    int compression = kNone;
    bool pad = false;

    QByteArray header() const {
        QByteArray h("Paint Shop Pro Image File\n\x1a");
        h += QByteArray(32 - h.size(), 0);
        return h + le16(major) + le16(0);
    }
    QByteArray block(int id, const QByteArray& body, int initial = 0) const {
        QByteArray out = QByteArray("~BK\0", 4) + le16(id);
        if (major <= 3)
            out += le32(initial);
        return out + le32(body.size()) + body;
    }
    QByteArray chunkBlock(int id, const QByteArray& fields, const QByteArray& rest = {}) const {
        return block(id, (major <= 3 ? fields : le32(fields.size() + 4) + fields) + rest,
                     fields.size());
    }
    QByteArray attributes(int w, int h, int depth, bool grey = false, int compr = -1) const {
        QByteArray f = le32(w) + le32(h) + QByteArray(8, 0) + u8(1) +
                       le16(compr < 0 ? compression : compr) + le16(depth) + le16(1) +
                       le32(depth == 24 ? 0 : 1 << depth) + u8(grey) + le32(0) + le32(0) + le16(1);
        if (major > 3)
            f += le32(1);
        return chunkBlock(0, f);
    }
    QByteArray palette(const QList<QRgb>& colours) const {
        QByteArray entries;
        for (QRgb c : colours)
            entries += u8(qBlue(c)) + u8(qGreen(c)) + u8(qRed(c)) + u8(0);
        return chunkBlock(2, le32(colours.size()), entries);
    }
    QByteArray channel(int bitmap, int type, int w, int h, int bits, const Sampler& s) const {
        const QByteArray raw = plane(w, h, bits, pad, s);
        const QByteArray data = compress(raw, compression);
        return chunkBlock(5, le32(data.size()) + le32(raw.size()) + le16(bitmap) + le16(type),
                          data);
    }
    // Red, green and blue channels of `colour`, and its alpha when asked.
    QByteArray rgbChannels(int w, int h, const std::function<QRgb(int, int)>& colour,
                           bool alpha = false) const {
        QByteArray out =
            channel(kImage, kRed, w, h, 8, [&](int x, int y) { return qRed(colour(x, y)); });
        out += channel(kImage, kGreen, w, h, 8, [&](int x, int y) { return qGreen(colour(x, y)); });
        out += channel(kImage, kBlue, w, h, 8, [&](int x, int y) { return qBlue(colour(x, y)); });
        if (alpha)
            out += channel(kTransparency, kComposite, w, h, 8,
                           [&](int x, int y) { return qAlpha(colour(x, y)); });
        return out;
    }
    // A raster layer whose pixels (the saved rectangle, counted from the layer
    // rectangle's corner) are in `channels`.
    QByteArray layer(QRect area, QRect saved, int opacity, bool visible, const QByteArray& channels,
                     int type = -1) const {
        const QByteArray name("Layer");
        QByteArray info =
            major <= 3 ? name + QByteArray(256 - name.size(), 0) : le16(name.size()) + name;
        info += u8(type >= 0 ? type : major <= 3 ? 0 : 1);
        info += rect(area.left(), area.top(), area.right() + 1, area.bottom() + 1);
        info += rect(saved.left(), saved.top(), saved.right() + 1, saved.bottom() + 1);
        info += u8(opacity) + u8(0) + u8(visible ? 1 : 0) + u8(0) + u8(0);
        info += QByteArray(32 + 3, 0) + le16(0) + QByteArray(40, 0);
        const QByteArray counts = le16(1) + le16(3);
        if (major <= 3)
            return chunkBlock(4, info + counts, channels);
        return chunkBlock(4, info, le32(8) + counts + channels);
    }
    QByteArray layers(const QByteArray& content) const { return block(3, content); }
    // A composite bank whose attribute blocks hold their images.
    QByteArray bank(const QList<QByteArray>& composites) const {
        return chunkBlock(16, le32(composites.size()), composites.join());
    }
    QByteArray composite(int w, int h, int depth, int compr, const QByteArray& image) const {
        return chunkBlock(
            17, le32(w) + le32(h) + le16(depth) + le16(compr) + le16(1) + le32(0) + le16(0), image);
    }
    QByteArray bitmapComposite(const QByteArray& channels) const {
        return chunkBlock(9, le16(1) + le16(3), channels);
    }
    QByteArray jpegComposite(const QByteArray& jpeg) const {
        return chunkBlock(18, le32(jpeg.size()) + le32(0) + le16(0), jpeg);
    }
};

const QRgb kRedRgb = qRgb(255, 0, 0);
const QRgb kGreenRgb = qRgb(0, 255, 0);
const QRgb kBlueRgb = qRgb(0, 0, 255);

// 4 x 3: red left half, green right half, a white bottom row.
QRgb quadrant(int x, int y) {
    return y == 2 ? qRgb(255, 255, 255) : x < 2 ? kRedRgb : kGreenRgb;
}

QByteArray rgbFile(const PspWriter& w) {
    return w.header() + w.attributes(4, 3, 24) +
           w.layers(w.layer({0, 0, 4, 3}, {0, 0, 4, 3}, 255, true, w.rgbChannels(4, 3, quadrant)));
}

const QList<QRgb> kPalette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                              qRgb(10, 20, 30)};

// An indexed file: index (x + y) % 5 at (x, y).
QByteArray indexedFile(const PspWriter& w, int depth, int width) {
    const QList<QRgb> colours = depth == 1 ? kPalette.mid(0, 2) : kPalette;
    const int n = int(colours.size());
    return w.header() + w.attributes(width, 3, depth) + w.palette(colours) +
           w.layers(w.layer({0, 0, width, 3}, {0, 0, width, 3}, 255, true,
                            w.channel(kImage, kComposite, width, 3, depth,
                                      [n](int x, int y) { return (x + y) % n; })));
}

// 6 x 4: an opaque red layer over x 0..3, a blue layer at half opacity over
// x 2..5, y 1..3 with one transparent pixel, and a hidden green layer on top.
QByteArray layeredFile(const PspWriter& w) {
    const QByteArray red = w.layer({0, 0, 4, 4}, {0, 0, 4, 4}, 255, true,
                                   w.rgbChannels(4, 4, [](int, int) { return kRedRgb; }));
    // The layer rectangle starts at x 1; its saved pixels one further right.
    const QByteArray blue = w.layer(
        {1, 1, 5, 3}, {1, 0, 4, 3}, 128, true,
        w.rgbChannels(
            4, 3, [](int x, int y) { return x == 1 && y == 1 ? qRgba(0, 0, 255, 0) : kBlueRgb; },
            true));
    const QByteArray green = w.layer({0, 0, 6, 4}, {0, 0, 6, 4}, 255, false,
                                     w.rgbChannels(6, 4, [](int, int) { return kGreenRgb; }));
    return w.header() + w.attributes(6, 4, 24) + w.layers(red + blue + green);
}

QByteArray jpegBytes(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return out;
}

struct Probe {
    QPoint at;
    QRgb colour; // straight ARGB
};
using Probes = QList<Probe>;

} // namespace

Q_DECLARE_METATYPE(Probes)

class TestPspDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void pictures_data();
    void pictures();
    void registryLoads();
    void damaged_data();
    void damaged();
    void everyTruncationFails_data();
    void everyTruncationFails();
};

void TestPspDecoder::cleanup() {
    SetMaxPicturePixels(kDefaultMaxPicturePixels);
}

void TestPspDecoder::pictures_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Probes>("probes");
    QTest::addColumn<int>("tolerance");
    const Probes rgb = {{{0, 0}, kRedRgb}, {{3, 1}, kGreenRgb}, {{1, 2}, qRgb(255, 255, 255)}};
    PspWriter w;
    for (int compression : {kNone, kRLE, kLZ77}) {
        w.compression = compression;
        const char* name = compression == kNone  ? "rgb"
                           : compression == kRLE ? "rgb rle"
                                                 : "rgb lz77";
        QTest::newRow(name) << rgbFile(w) << QSize(4, 3) << rgb << 0;
    }
    w.pad = true;
    QTest::newRow("rgb lz77, rows padded to four bytes") << rgbFile(w) << QSize(4, 3) << rgb << 0;
    PspWriter v3;
    v3.major = 3;
    v3.compression = kRLE;
    QTest::newRow("version 3 blocks") << rgbFile(v3) << QSize(4, 3) << rgb << 0;

    // Palette indices at (x, y) are (x + y) % colours.
    const Probes indexed = {
        {{0, 0}, kPalette[0]}, {{1, 0}, kPalette[1]}, {{4, 0}, kPalette[4]}, {{4, 2}, kPalette[1]}};
    w = PspWriter();
    w.compression = kLZ77;
    QTest::newRow("8-bit palette lz77") << indexedFile(w, 8, 5) << QSize(5, 3) << indexed << 0;
    w.compression = kRLE;
    w.pad = true;
    QTest::newRow("4-bit palette rle, padded rows")
        << indexedFile(w, 4, 5) << QSize(5, 3) << indexed << 0;
    w.compression = kNone;
    w.pad = false;
    QTest::newRow("1-bit palette")
        << indexedFile(w, 1, 11) << QSize(11, 3)
        << Probes{{{0, 0}, kPalette[0]}, {{1, 0}, kPalette[1]}, {{10, 2}, kPalette[0]}} << 0;
    const QByteArray grey =
        w.header() + w.attributes(3, 2, 8, true) +
        w.layers(w.layer(
            {0, 0, 3, 2}, {0, 0, 3, 2}, 255, true,
            w.channel(kImage, kComposite, 3, 2, 8, [](int x, int y) { return 40 * x + 100 * y; })));
    QTest::newRow("8-bit grey") << grey << QSize(3, 2)
                                << Probes{{{0, 0}, qRgb(0, 0, 0)}, {{2, 1}, qRgb(180, 180, 180)}}
                                << 0;

    w.compression = kLZ77;
    QTest::newRow("layers: opacity, transparency, hidden, uncovered")
        << layeredFile(w) << QSize(6, 4)
        << Probes{{{0, 0}, kRedRgb},               // red alone
                  {{2, 2}, qRgb(127, 0, 128)},     // half blue over red
                  {{3, 2}, kRedRgb},               // the blue layer's transparent pixel
                  {{5, 2}, qRgba(0, 0, 255, 128)}, // half blue over nothing
                  {{5, 0}, qRgba(0, 0, 0, 0)},     // no layer at all
                  {{4, 0}, qRgba(0, 0, 0, 0)}}     // the hidden layer draws nothing
        << 1;

    // Layers say red; the bank's thumbnail green, its full-size composite blue.
    const auto solid = [&w](int cw, int ch, QRgb c) {
        return w.bitmapComposite(w.rgbChannels(cw, ch, [c](int, int) { return c; }));
    };
    const QByteArray layersRed =
        w.layers(w.layer({0, 0, 4, 3}, {0, 0, 4, 3}, 255, true,
                         w.rgbChannels(4, 3, [](int, int) { return kRedRgb; })));
    const QByteArray bank = w.bank({w.composite(2, 1, 24, kLZ77, solid(2, 1, kGreenRgb)),
                                    w.composite(4, 3, 24, kLZ77, solid(4, 3, kBlueRgb))});
    QTest::newRow("full-size composite wins over layers and thumbnail")
        << w.header() + w.attributes(4, 3, 24) + layersRed + bank << QSize(4, 3)
        << Probes{{{0, 0}, kBlueRgb}, {{3, 2}, kBlueRgb}} << 0;
    // Some writers put the image after its attribute block rather than inside.
    const QByteArray flat =
        w.chunkBlock(16, le32(1), w.composite(4, 3, 24, kLZ77, {}) + solid(4, 3, kBlueRgb));
    QTest::newRow("composite after its attributes")
        << w.header() + w.attributes(4, 3, 24) + flat << QSize(4, 3) << Probes{{{1, 1}, kBlueRgb}}
        << 0;
    QImage photo(16, 8, QImage::Format_RGB32);
    photo.fill(qRgb(200, 60, 40));
    const QByteArray jpegBank =
        w.bank({w.composite(16, 8, 24, 3, w.jpegComposite(jpegBytes(photo)))});
    QTest::newRow("JPEG composite")
        << w.header() + w.attributes(16, 8, 24) + layersRed + jpegBank << QSize(16, 8)
        << Probes{{{0, 0}, qRgb(200, 60, 40)}, {{15, 7}, qRgb(200, 60, 40)}} << 8;
}

void TestPspDecoder::pictures() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(Probes, probes);
    QFETCH(int, tolerance);
    const QImage image = DecodePSPPicture(bytes, "a.psp").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), size);
    for (const Probe& p : probes) {
        const QRgb got = image.pixel(p.at);
        const auto near = [tolerance](int a, int b) { return qAbs(a - b) <= tolerance; };
        QVERIFY2(near(qRed(got), qRed(p.colour)) && near(qGreen(got), qGreen(p.colour)) &&
                     near(qBlue(got), qBlue(p.colour)) && near(qAlpha(got), qAlpha(p.colour)),
                 qPrintable(QString("at %1,%2: %3 instead of %4")
                                .arg(p.at.x())
                                .arg(p.at.y())
                                .arg(got, 8, 16, QChar('0'))
                                .arg(p.colour, 8, 16, QChar('0'))));
    }
}

void TestPspDecoder::registryLoads() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TQRNFormatsList registry;
    FillFormatsRegistry(registry);
    const QString path = dir.filePath("clip[1].psp");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(rgbFile(PspWriter()));
    file.close();
    TBasicFileFormat* format = registry.FindByExtension(path);
    QVERIFY(format);
    format->Description = "Pic";
    FakeGraphicsView view;
    QString info;
    format->LoadAsGraphics(path, view, info);
    QCOMPARE(info, QString("Pic: 4x3"));
    QCOMPARE(view.picture.pixel(3, 0), kGreenRgb);

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(rgbFile(PspWriter()).left(100));
    file.close();
    QVERIFY_THROWS_EXCEPTION(EQRNFormatError, format->LoadAsGraphics(path, view, info));
}

void TestPspDecoder::damaged_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    PspWriter w;
    const QByteArray good = rgbFile(w);
    const int layersAt = int(good.indexOf(QByteArray("~BK\0\3\0", 6)));

    QTest::newRow("wrong magic") << QByteArray("Paint Shop Pro Image File\n\x1b") + good.mid(27)
                                 << "no Paint Shop Pro";
    QRandomGenerator random(7);
    QByteArray garbage(3000, 0);
    for (char& c : garbage)
        c = char(random.bounded(256));
    QTest::newRow("garbage") << garbage << "no Paint Shop Pro";
    QTest::newRow("garbage after the header") << w.header() + garbage << "block marker";
    QTest::newRow("unknown version")
        << w.header().left(32) + le16(99) + le16(0) + good.mid(36) << "version 99";

    QTest::newRow("claims 100000 x 100000")
        << w.header() + w.attributes(100000, 100000, 24) + good.mid(layersAt) << "too large";
    QByteArray pastEnd = good;
    pastEnd.replace(layersAt + 6, 4, le32(0x7FFFFFF0));
    QTest::newRow("block length past the end") << pastEnd << "past the end";
    QByteArray chunk = good;
    chunk.replace(36 + 10, 4, le32(5000));
    QTest::newRow("chunk length past its block") << chunk << "chunk length";
    QTest::newRow("unsupported depth")
        << w.header() + w.attributes(4, 3, 16) + good.mid(layersAt) << "bit depth 16";
    QTest::newRow("no attributes") << w.header() + good.mid(layersAt) << "attributes are missing";
    QTest::newRow("no picture") << good.left(layersAt) << "no picture";

    // A 4 x 3 layer whose channel inflates to 1000 bytes.
    w.compression = kLZ77;
    const QByteArray bomb = w.chunkBlock(
        5, le32(qCompress(QByteArray(1000, 'x')).size() - 4) + le32(12) + le16(kImage) + le16(kRed),
        qCompress(QByteArray(1000, 'x')).mid(4));
    QTest::newRow("zlib inflates beyond the channel")
        << w.header() + w.attributes(4, 3, 24) +
               w.layers(w.layer({0, 0, 4, 3}, {0, 0, 4, 3}, 255, true, bomb))
        << "inflates beyond";
    const QByteArray stream = qCompress(QByteArray(12, 'x')).mid(4);
    const QByteArray cutStream =
        w.chunkBlock(5, le32(stream.size() - 6) + le32(12) + le16(kImage) + le16(kRed),
                     stream.left(stream.size() - 6));
    QTest::newRow("zlib stream cut short")
        << w.header() + w.attributes(4, 3, 24) +
               w.layers(w.layer({0, 0, 4, 3}, {0, 0, 4, 3}, 255, true, cutStream))
        << "damaged";
    w.compression = kRLE;
    const QByteArray shortRuns =
        w.chunkBlock(5, le32(2) + le32(12) + le16(kImage) + le16(kRed), u8(128 + 5) + u8(9));
    QTest::newRow("runs shorter than the channel")
        << w.header() + w.attributes(4, 3, 24, false, kRLE) +
               w.layers(w.layer({0, 0, 4, 3}, {0, 0, 4, 3}, 255, true, shortRuns))
        << "shorter than the picture";
    const QByteArray longData =
        w.chunkBlock(5, le32(5000) + le32(12) + le16(kImage) + le16(kRed), QByteArray(12, 1));
    QTest::newRow("channel data past its block")
        << w.header() + w.attributes(4, 3, 24) +
               w.layers(w.layer({0, 0, 4, 3}, {0, 0, 4, 3}, 255, true, longData))
        << "truncated";
    QTest::newRow("layer claims 100000 x 100000")
        << w.header() + w.attributes(4, 3, 24) +
               w.layers(w.layer({0, 0, 4, 3}, {0, 0, 100000, 100000}, 255, true, longData))
        << "too large";

    QByteArray many = w.header() + w.attributes(4, 3, 24);
    for (int i = 0; i < 70000; ++i)
        many += w.block(1, {});
    QTest::newRow("too many blocks") << many << "too many blocks";
    QByteArray nested = w.composite(4, 3, 24, 0, {});
    for (int i = 0; i < 10; ++i)
        nested = w.composite(4, 3, 24, 0, nested);
    QTest::newRow("composites nested without end")
        << w.header() + w.attributes(4, 3, 24) + w.bank({nested}) << "nested too deeply";
}

void TestPspDecoder::damaged() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    SetMaxPicturePixels(4000 * 4000);
    try {
        const QImage image = DecodePSPPicture(bytes, "bad.psp");
        QFAIL(qPrintable(QString("decoded as %1x%2").arg(image.width()).arg(image.height())));
    } catch (const EQRNFormatError& e) {
        QVERIFY2(e.Message().contains("bad.psp"), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
}

void TestPspDecoder::everyTruncationFails_data() {
    QTest::addColumn<QByteArray>("bytes");
    PspWriter w;
    w.compression = kRLE;
    QTest::newRow("layers") << layeredFile(w);
    w.compression = kLZ77;
    QTest::newRow("composite") << w.header() + w.attributes(4, 3, 24) +
                                      w.bank({w.composite(
                                          4, 3, 24, kLZ77,
                                          w.bitmapComposite(w.rgbChannels(4, 3, quadrant, true)))});
    w.major = 3;
    QTest::newRow("version 3") << indexedFile(w, 8, 5);
}

// The file has nothing after its last block that would let a shorter copy pass
// for whole: every cut, at a block boundary or inside one, is refused.
void TestPspDecoder::everyTruncationFails() {
    QFETCH(QByteArray, bytes);
    QVERIFY(!DecodePSPPicture(bytes, "a.psp").isNull());
    for (int n = 0; n < bytes.size(); ++n) {
        try {
            DecodePSPPicture(bytes.left(n), "a.psp");
            QFAIL(qPrintable(QString("decoded at %1 of %2 bytes").arg(n).arg(bytes.size())));
        } catch (const EQRNFormatError&) {
        }
    }
}

QTEST_MAIN(TestPspDecoder)
#include "tst_pspdecoder.moc"
