// The metafile player against pictures written by real office and drawing
// programs, with their own renderings as reference, and against broken input.

#include "support/fixtures.h"
#include "viewer/metafile/metafileplayer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QtEndian>
#include <QtTest>

using namespace tessaro;

namespace {

QString fixtures() {
    return QStringLiteral(TESSARO_FIXTURES "/metafile/");
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage overWhite(const QImage& in) {
    QImage out(in.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, in);
    return out;
}

// Share of pixels of `a` with no pixel within one pixel of it in `b` that is
// close in colour: anti-aliasing and glyph placement move edges by a pixel,
// a missing or wrongly coloured shape does not pass.
double differingShare(const QImage& a, const QImage& b) {
    const int w = a.width(), h = a.height();
    // Tiny pictures: the producers fit the picture to whole pixels their own way,
    // which moves every edge by up to two pixels.
    const int radius = std::min(w, h) < 64 ? 2 : 1;
    qint64 differing = 0;
    auto close = [](QRgb x, QRgb y) {
        return qAbs(qRed(x) - qRed(y)) <= 64 && qAbs(qGreen(x) - qGreen(y)) <= 64 &&
               qAbs(qBlue(x) - qBlue(y)) <= 64;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb pa = a.pixel(x, y);
            bool found = false;
            for (int dy = -radius; dy <= radius && !found; ++dy)
                for (int dx = -radius; dx <= radius && !found; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < w && yy < h && close(pa, b.pixel(xx, yy)))
                        found = true;
                }
            differing += !found;
        }
    return double(differing) / (qint64(w) * h);
}

void saveSideBySide(const QString& name, const QImage& oursIn, const QImage& referenceIn) {
    // Tiny pictures are enlarged so that a person can see their pixels.
    const int factor = std::max(1, 300 / std::max(1, oursIn.width()));
    const QImage ours = oursIn.scaled(oursIn.size() * factor);
    const QImage reference = referenceIn.scaled(referenceIn.size() * factor);
    const QString dir = qEnvironmentVariable(
        "TESSARO_COMPARE_DIR", QDir::currentPath() + QStringLiteral("/metafile-compare"));
    QDir().mkpath(dir);
    QImage both(ours.width() * 2 + 8, ours.height(), QImage::Format_RGB32);
    both.fill(Qt::gray);
    QPainter p(&both);
    p.drawImage(0, 0, ours);
    p.drawImage(ours.width() + 8, 0, reference);
    p.end();
    both.save(dir + QLatin1Char('/') + name + QStringLiteral(".compare.png"));
}

QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Offset of the first EMF record of `type`, or -1.
qsizetype firstRecord(const QByteArray& emf, quint32 type) {
    qsizetype at = qFromLittleEndian<quint32>(emf.constData() + 4);
    while (at + 8 <= emf.size()) {
        if (qFromLittleEndian<quint32>(emf.constData() + at) == type)
            return at;
        at += qFromLittleEndian<quint32>(emf.constData() + at + 4);
    }
    return -1;
}

} // namespace

class TestMetafilePlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        TESSARO_REQUIRE_FIXTURES("metafile");
        TESSARO_REQUIRE_FIXTURES("metafile/derived");
    }
    void rendersLikeTheProducer_data();
    void rendersLikeTheProducer();
    void headerFacts_data();
    void headerFacts();
    void badInput_data();
    void badInput();
    void placeableWrapperKeepsTheSize();
    void gradientFill();
    void pensAsTheDeviceDrawsThem();
};

void TestMetafilePlayer::rendersLikeTheProducer_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("references");
    QTest::addColumn<double>("threshold");
    const QDir dir(fixtures());
    for (const QString& f : dir.entryList({"*.emf", "*.wmf"}, QDir::Files, QDir::Name)) {
        // The two producers' renderings disagree in places (see the fixtures'
        // README); the picture has to match one of them.
        QStringList refs;
        for (const char* r : {".lo.png", ".inkscape.png"})
            if (dir.exists(f + QLatin1String(r)))
                refs << f + QLatin1String(r);
        QTest::newRow(qPrintable(f)) << f << refs << 0.05;
    }
    const QDir derived(fixtures() + QStringLiteral("derived"));
    for (const QString& f : derived.entryList({"*.wmf"}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(f))
            << QStringLiteral("derived/") + f
            << QStringList(QStringLiteral("derived/") + f + QStringLiteral(".lo.png")) << 0.05;
}

void TestMetafilePlayer::rendersLikeTheProducer() {
    QFETCH(QString, file);
    QFETCH(QStringList, references);
    QFETCH(double, threshold);
    const QByteArray bytes = readFile(fixtures() + file);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!references.isEmpty());
    double best = 1.0;
    QString report;
    for (const QString& reference : references) {
        const QImage ref = overWhite(QImage(fixtures() + reference));
        QVERIFY(!ref.isNull());
        QImage ours(ref.size(), QImage::Format_RGB32);
        ours.fill(Qt::white);
        QPainter p(&ours);
        QString error;
        QVERIFY2(TMetafilePlayer::play(bytes, p, QRectF(ours.rect()), &error), qPrintable(error));
        p.end();
        saveSideBySide(QFileInfo(reference).fileName(), ours, ref);
        const double share = differingShare(ours, ref);
        report += QStringLiteral(" %1: %2 %")
                      .arg(QFileInfo(reference).fileName())
                      .arg(share * 100, 0, 'f', 1);
        best = std::min(best, share);
    }
    qInfo("%s:%s", qPrintable(file), qPrintable(report));
    // Under a thousand pixels one pixel of placement is a tenth of a percent, and
    // the producers round a 39 x 19 frame to whole pixels differently (edge strips).
    const QImage probe(fixtures() + references.first());
    if (qint64(probe.width()) * probe.height() < 1000)
        threshold = std::max(threshold, 0.08);
    QVERIFY2(best <= threshold, qPrintable(report));
}

void TestMetafilePlayer::headerFacts_data() {
    QTest::addColumn<QString>("file");
    const QDir dir(fixtures());
    for (const QString& f : dir.entryList({"*.emf", "*.wmf"}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(f)) << f;
}

void TestMetafilePlayer::headerFacts() {
    QFETCH(QString, file);
    const TMetafileHeader h = TMetafilePlayer::readHeader(readFile(fixtures() + file));
    const QJsonObject json =
        QJsonDocument::fromJson(readFile(fixtures() + file + QStringLiteral(".json"))).object();
    QVERIFY(h.isValid());
    if (file.endsWith(QLatin1String(".emf"))) {
        QCOMPARE(h.kind, TMetafileKind::Enhanced);
        const QJsonObject b = json.value("bounds_device_units").toObject();
        QCOMPARE(h.bounds, QRect(QPoint(b["left"].toInt(), b["top"].toInt()),
                                 QPoint(b["right"].toInt(), b["bottom"].toInt())));
        const QJsonObject px = json.value("frame_size_pixels_at_96dpi").toObject();
        QVERIFY(qAbs(h.size.width() - px["width"].toDouble()) <= 0.5);
        QVERIFY(qAbs(h.size.height() - px["height"].toDouble()) <= 0.5);
    } else {
        QCOMPARE(h.kind, TMetafileKind::Windows);
        const QJsonObject b =
            json.value("placeable").toObject().value("bbox_logical_units").toObject();
        QCOMPARE(h.bounds, QRect(QPoint(b["left"].toInt(), b["top"].toInt()),
                                 QPoint(b["right"].toInt(), b["bottom"].toInt())));
        const QJsonObject px = json.value("picture_size_pixels_at_96dpi").toObject();
        QVERIFY(qAbs(h.size.width() - px["width"].toDouble()) <= 0.5);
        QVERIFY(qAbs(h.size.height() - px["height"].toDouble()) <= 0.5);
    }
}

void TestMetafilePlayer::badInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("picture"); // a picture still comes out
    const QByteArray emf = readFile(fixtures() + "lo-shapes-fills.emf");
    const QByteArray wmf = readFile(fixtures() + "derived/lo-shapes-fills.noemf.wmf");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray(4096, '\x5a') << false;
    QTest::newRow("emf header only, cut") << emf.left(60) << false;
    QTest::newRow("emf truncated mid-record") << emf.left(emf.size() / 2 + 3) << true;
    // A claim of 100,000 x 100,000 pixels is a size like any other: nothing is
    // allocated by it, the caller chooses the size drawn into.
    QByteArray huge = emf;
    huge.replace(32, 8, le32(100000 * 2540 / 96) + le32(100000 * 2540 / 96));
    QTest::newRow("emf claims 100,000 x 100,000") << huge << true;
    QByteArray absurd = emf;
    absurd.replace(8, 16,
                   le32(0x80000000) + le32(0x80000000) + le32(0x7fffffff) + le32(0x7fffffff));
    absurd.replace(24, 16,
                   le32(0x80000000) + le32(0x80000000) + le32(0x7fffffff) + le32(0x7fffffff));
    QTest::newRow("emf bounds and frame beyond 2^31") << absurd << false;
    QByteArray pastEnd = emf;
    const int second = int(qFromLittleEndian<quint32>(emf.constData() + 4));
    pastEnd.replace(second + 4, 4, le32(0x7ffffff0));
    QTest::newRow("emf record size past the end") << pastEnd << true;
    QByteArray zeroSize = emf;
    zeroSize.replace(second + 4, 4, le32(0));
    QTest::newRow("emf record of size zero") << zeroSize << true;
    QByteArray manyHandles = emf;
    manyHandles.replace(56, 2, QByteArray("\xff\xff", 2));
    QTest::newRow("emf with 65535 handles") << manyHandles << true;
    // A bitmap record whose header claims 100,000 x 100,000 pixels.
    QByteArray bigDib = readFile(fixtures() + "lo-bitmap.emf");
    const qsizetype blit = firstRecord(bigDib, 81); // EMR_STRETCHDIBITS
    QVERIFY(blit > 0);
    const qsizetype bmi = blit + qFromLittleEndian<quint32>(bigDib.constData() + blit + 48);
    bigDib.replace(bmi + 4, 8, le32(100000) + le32(100000));
    QTest::newRow("emf bitmap claims 100,000 x 100,000") << bigDib << true;
    QTest::newRow("wmf truncated") << wmf.left(wmf.size() / 3) << true;
    QByteArray wmfPast = wmf;
    wmfPast.replace(22 + 18, 4, le32(0x7fffffff));
    QTest::newRow("wmf record size past the end") << wmfPast << true;
    // An office WMF whose embedded EMF claims far more than the file holds.
    QByteArray embedded = readFile(fixtures() + "lo-tiny-40x20.wmf");
    const int at = embedded.indexOf("WMFC");
    QVERIFY(at > 0);
    embedded.replace(at + 30, 4, le32(0x7fffffff));
    QTest::newRow("wmf embedded emf too large") << embedded << true;
    // SAVEDC records without end, then a RESTOREDC far below the stack.
    QByteArray saves = emf.left(second);
    for (int i = 0; i < 10000; ++i)
        saves += le32(33) + le32(8);
    saves += le32(34) + le32(12) + le32(quint32(-100000));
    saves += le32(14) + le32(20) + le32(0) + le32(16) + le32(20);
    QTest::newRow("emf nested saved states") << saves << true;
    // Thousands of clip exclusions, each making the clip region more ragged.
    QByteArray clips = emf.left(second);
    for (int i = 0; i < 5000; ++i) {
        const quint32 x = quint32(i % 70) * 9, y = quint32(i / 70) * 5;
        clips += le32(29) + le32(24) + le32(x) + le32(y) + le32(x + 3) + le32(y + 2);
    }
    clips += le32(42) + le32(24) + le32(0) + le32(0) + le32(600) + le32(370); // an ellipse
    clips += le32(14) + le32(20) + le32(0) + le32(16) + le32(20);
    QTest::newRow("emf 5,000 clip exclusions") << clips << true;
}

void TestMetafilePlayer::badInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, picture);
    const QImage img = TMetafilePlayer::render(bytes, QSize(200, 100));
    QCOMPARE(!img.isNull(), picture);
    const TMetafileHeader h = TMetafilePlayer::readHeader(bytes);
    QCOMPARE(h.isValid(), picture);
}

void TestMetafilePlayer::placeableWrapperKeepsTheSize() {
    // A bare WMF as CF_METAFILEPICT hands it over: strip the placeable header.
    const QByteArray wmf = readFile(fixtures() + "derived/lo-tiny-40x20.noemf.wmf");
    const QByteArray bare = wmf.mid(22);
    QCOMPARE(TMetafilePlayer::kindOf(bare), TMetafileKind::Windows);
    const QByteArray wrapped = TMetafilePlayer::makePlaceable(bare, QSizeF(1058, 529));
    const TMetafileHeader h = TMetafilePlayer::readHeader(wrapped);
    QCOMPARE(h.size, QSize(40, 20));
    QCOMPARE(TMetafilePlayer::makePlaceable(wmf, QSizeF(1, 1)), wmf);
    const QImage a = TMetafilePlayer::render(wmf, QSize(80, 40));
    const QImage b = TMetafilePlayer::render(wrapped, QSize(80, 40));
    QVERIFY(differingShare(a, b) < 0.02);
}

void TestMetafilePlayer::gradientFill() {
    // The header of a 40 x 20 pixel picture, then a horizontal red-to-blue
    // gradient over all of it in device units.
    const QByteArray emf = readFile(fixtures() + "lo-tiny-40x20.emf");
    QByteArray bytes = emf.left(int(qFromLittleEndian<quint32>(emf.constData() + 4)));
    auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray fill = le32(118) + le32(36 + 32 + 8) + QByteArray(16, '\0') + le32(2) + le32(1) +
                      le32(0); // GRADIENT_FILL_RECT_H
    fill += le32(0) + le32(0) + le16(0xff00) + le16(0) + le16(0) + le16(0);
    fill += le32(40) + le32(20) + le16(0) + le16(0) + le16(0xff00) + le16(0);
    fill += le32(0) + le32(1);
    bytes += fill + le32(14) + le32(20) + le32(0) + le32(16) + le32(20);
    const QImage img = TMetafilePlayer::render(bytes, QSize(40, 20));
    QVERIFY(!img.isNull());
    const QColor left = img.pixelColor(1, 10), right = img.pixelColor(38, 10);
    QVERIFY2(left.red() > 200 && left.blue() < 50, qPrintable(left.name()));
    QVERIFY2(right.blue() > 200 && right.red() < 50, qPrintable(right.name()));
}

namespace {

// EMF records of our own for the pen test.
QByteArray record(quint32 type, const QList<quint32>& params) {
    QByteArray r = le32(type) + le32(quint32(8 + 4 * params.size()));
    for (quint32 p : params)
        r += le32(p);
    return r;
}

QByteArray line(int x0, int y0, int x1, int y1) {
    return record(27, {quint32(x0), quint32(y0)}) + record(54, {quint32(x1), quint32(y1)});
}

// Dark pixels of column `x` between rows `from` and `to`.
int inkInColumn(const QImage& img, int x, int from, int to) {
    int n = 0;
    for (int y = from; y <= to; ++y)
        n += qGray(img.pixel(x, y)) < 160;
    return n;
}

// Runs of ink along the band of rows around `y` (the picture's frame moves it
// by a few pixels) from `x0` to `x1`, and their lengths.
QList<int> inkRunsInRow(const QImage& img, int y, int x0, int x1) {
    QList<int> runs;
    int run = 0;
    for (int x = x0; x <= x1; ++x) {
        bool dark = false;
        for (int dy = -5; dy <= 5; ++dy)
            dark |= qGray(img.pixel(x, y + dy)) < 200;
        if (dark) {
            ++run;
        } else if (run) {
            runs << run;
            run = 0;
        }
    }
    if (run)
        runs << run;
    return runs;
}

} // namespace

// Pens as a plotting program's metafile uses them, under an anisotropic
// mapping (logical x to device 1:10, y 1:2.5): widths go through the x axis
// only and strokes are equally wide in every direction; a null pen and the
// no-operation raster mode draw nothing; dashes keep the device's rhythm.
void TestMetafilePlayer::pensAsTheDeviceDrawsThem() {
    const QByteArray emf = readFile(fixtures() + "gnuplot-filled.emf"); // 500 x 400 pixels
    QByteArray bytes = emf.left(int(qFromLittleEndian<quint32>(emf.constData() + 4)));
    bytes += record(17, {8});              // SetMapMode(MM_ANISOTROPIC)
    bytes += record(9, {1000, 1000});      // SetWindowExtEx
    bytes += record(11, {100, 400});       // SetViewportExtEx
    bytes += record(38, {1, 0, 10, 0, 0}); // CreatePen(PS_SOLID, 10 logical = 1 pixel)
    bytes += record(37, {1});
    bytes += line(500, 100, 4000, 100);          // device y 40
    bytes += line(4500, 100, 4500, 900);         // device x 450
    bytes += record(38, {2, 0x10000, 30, 0, 0}); // geometric, 30 logical = 3 pixels
    bytes += record(37, {2});
    bytes += line(500, 200, 4000, 200);    // device y 80
    bytes += record(38, {3, 5, 10, 0, 0}); // PS_NULL
    bytes += record(37, {3});
    bytes += line(500, 300, 4000, 300); // device y 120: nothing
    bytes += record(37, {1});
    bytes += record(20, {11});          // SetROP2(R2_NOP)
    bytes += line(500, 400, 4000, 400); // device y 160: nothing
    bytes += record(20, {13});          // R2_COPYPEN
    // ExtCreatePen(PS_COSMETIC | PS_DASH, 1, BS_SOLID, black)
    bytes += record(40, {3}); // the header allows handles 1 to 3: free one
    bytes += record(95, {3, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0});
    bytes += record(37, {3});
    bytes += line(500, 500, 4100, 500); // device y 200, 360 pixels long
    bytes += record(14, {0, 16, 20});
    const QImage img = TMetafilePlayer::render(bytes, QSize(500, 400));
    QVERIFY(!img.isNull());

    // One pixel, horizontally as vertically (a stretched pen made it four).
    QVERIFY2(inkInColumn(img, 200, 30, 50) <= 2,
             qPrintable(QString::number(inkInColumn(img, 200, 30, 50))));
    int across = 0;
    for (int x = 440; x <= 460; ++x)
        across += qGray(img.pixel(x, 200)) < 160;
    QVERIFY2(across >= 1 && across <= 2, qPrintable(QString::number(across)));
    const int wide = inkInColumn(img, 200, 70, 90);
    QVERIFY2(wide >= 3 && wide <= 4, qPrintable(QString::number(wide)));
    QCOMPARE(inkInColumn(img, 200, 110, 130), 0);
    QCOMPARE(inkInColumn(img, 200, 150, 170), 0);
    // 18 pixels on, 6 off: fifteen dashes over 360 pixels.
    const QList<int> dashes = inkRunsInRow(img, 200, 45, 415);
    QVERIFY2(dashes.size() >= 14 && dashes.size() <= 16,
             qPrintable(QString::number(dashes.size())));
    for (int i = 0; i + 1 < dashes.size(); ++i)
        QVERIFY2(dashes[i] >= 16 && dashes[i] <= 20, qPrintable(QString::number(dashes[i])));
}

QTEST_MAIN(TestMetafilePlayer)
#include "tst_metafileplayer.moc"
