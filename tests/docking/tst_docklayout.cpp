// The dock layout stream read and written byte for byte, and the zone tree
// built from its levels.

#include "docking/docklayout.h"

#include <QTest>

using namespace tessaro;

namespace {

// Hand-made streams, field by field.
struct Bytes {
    // Bytes builds dock layout streams by hand, writing each integer as four little-endian bytes,
    // so 640 becomes 80 02 00 00.
    QByteArray data;
    Bytes& i32(qint32 v) {
        for (int i = 0; i < 4; ++i)
            data.append(char((quint32(v) >> (8 * i)) & 0xff));
        return *this;
    }
    Bytes& u8(quint8 v) {
        data.append(char(v));
        return *this;
    }
    // A name is its byte count as an i32 followed by the raw bytes, with no terminator; an empty
    // name is just four zero bytes.
    Bytes& name(const QByteArray& n) {
        i32(qint32(n.size()));
        data.append(n);
        return *this;
    }
    // A zone record is its level, one orientation byte, its limit and its name, so zone(0, 0, 640,
    // "frClp") takes 4 + 1 + 4 + 4 + 5 = 18 bytes.
    Bytes& zone(qint32 level, quint8 orient, qint32 limit, const QByteArray& n = {}) {
        return i32(level).u8(orient).i32(limit).name(n);
    }
    // Writes version 0x40000, then the hidden-name count and the names, then the top limit; end()
    // appends -1 as the end mark after the zones.
    Bytes& header(qint32 topLimit, const QList<QByteArray>& hidden = {}) {
        i32(0x40000).i32(qint32(hidden.size()));
        for (const QByteArray& h : hidden)
            name(h);
        return i32(topLimit);
    }
    Bytes& end() { return i32(-1); }
};

// Renders a zone tree as text: a leaf is its name, and any other zone is H or V followed by its
// children's descriptions in order, for example V(B,C).
QString describe(const TDockZone* z) {
    if (z->IsLeaf())
        return QString::fromLatin1(z->Name);
    QStringList parts;
    for (const auto& c : z->Children)
        parts << describe(c.get());
    return QStringLiteral("%1(%2)").arg(z->Orientation == doHorizontal ? "H" : "V",
                                        parts.join(','));
}

// Makes one record per level with limit 100 + i and, only for orientation 0, the one-letter name
// 'A' + i. So {0,1,1} with {2,0,0} yields an unnamed zone, then B, then C.
QList<TDockZoneRecord> levels(const QList<int>& ls, const QList<int>& orients) {
    QList<TDockZoneRecord> out;
    for (qsizetype i = 0; i < ls.size(); ++i)
        out.append({ls[i], quint8(orients[i]), qint32(100 + i),
                    orients[i] == 0 ? QByteArray(1, char('A' + i)) : QByteArray()});
    return out;
}

} // namespace

class TestDockLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void fields();
    void unreadable_data();
    void unreadable();
    void trailingBytesIgnored();
    void tree_data();
    void tree();
};

void TestDockLayout::roundTrip_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("zones");
    QTest::newRow("empty tree") << Bytes().header(480).end().data << 0;
    QTest::newRow("one frame") << Bytes().header(480).zone(0, 0, 480, "frClp").end().data << 1;
    QTest::newRow("side by side") << Bytes()
                                         .header(640)
                                         .zone(0, 2, 640)
                                         .zone(1, 0, 250, "frClp")
                                         .zone(1, 0, 640, "frViewer")
                                         .end()
                                         .data
                                  << 3;
    QTest::newRow("levels 0 1 2 1") << Bytes()
                                           .header(480)
                                           .zone(0, 1, 480)
                                           .zone(1, 2, 200)
                                           .zone(2, 0, 300, "frClp")
                                           .zone(2, 0, 640, "frBrowser")
                                           .zone(1, 0, 480, "frViewer")
                                           .end()
                                           .data
                                    << 5;
    // Version 0x30000 and an empty hidden name are kept as read rather than replaced, since the
    // rewrite must equal these exact bytes.
    QTest::newRow("hidden names and other version") << Bytes()
                                                           .i32(0x30000)
                                                           .i32(2)
                                                           .name("frBrowser")
                                                           .name("")
                                                           .i32(300)
                                                           .zone(0, 0, 300, "frClp")
                                                           .end()
                                                           .data
                                                    << 1;
    // Reading accepts orientation 7, level 3 directly after level 0, and negative limits;
    // tree_data shows that building the tree refuses such levels.
    QTest::newRow("negative limits and odd orientation kept")
        << Bytes().header(-5).zone(0, 7, -1).zone(3, 0, 0x7fffffff, "x").end().data << 2;
    // Name bytes above 0x7f must come back unchanged, so names are handled as bytes rather than as
    // text.
    QTest::newRow("high characters")
        << Bytes().header(1).zone(0, 0, 1, "fr\xe9\xff").end().data << 1;
}

void TestDockLayout::roundTrip() {
    QFETCH(QByteArray, stream);
    QFETCH(int, zones);
    const auto layout = ReadDockLayout(stream);
    QVERIFY(layout);
    QCOMPARE(layout->Zones.size(), zones);
    QCOMPARE(WriteDockLayout(*layout), stream);
}

void TestDockLayout::fields() {
    const QByteArray stream = Bytes()
                                  .i32(0x40000)
                                  .i32(1)
                                  .name("frBrowser")
                                  .i32(640)
                                  .zone(0, 2, 640)
                                  .zone(1, 0, 250, "frClp")
                                  .zone(1, 0, 640, "frViewer")
                                  .end()
                                  .data;
    const auto layout = ReadDockLayout(stream);
    QVERIFY(layout);
    QCOMPARE(layout->Version, 0x40000);
    QCOMPARE(layout->HiddenNames, QList<QByteArray>{"frBrowser"});
    QCOMPARE(layout->TopLimit, 640);
    const QList<TDockZoneRecord> expected{
        {0, doVertical, 640, {}}, {1, doNone, 250, "frClp"}, {1, doNone, 640, "frViewer"}};
    QCOMPARE(layout->Zones, expected);
    // The writer alone produces the same bytes from the model.
    TDockLayout made;
    made.HiddenNames = {"frBrowser"};
    made.TopLimit = 640;
    made.Zones = expected;
    QCOMPARE(WriteDockLayout(made), stream);
}

void TestDockLayout::unreadable_data() {
    QTest::addColumn<QByteArray>("stream");
    // good is 41 bytes: version 0-3, hidden count 4-7, name length 8-11, frB 12-14, top limit
    // 15-18, zone level 19-22, orientation 23, limit 24-27, name length 28-31, frClp 32-36 and end
    // mark 37-40. Each cut below stops inside, or just before, the field its row names.
    const QByteArray good = Bytes().header(640, {"frB"}).zone(0, 0, 640, "frClp").end().data;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("version cut") << good.left(3);
    QTest::newRow("no hidden count") << good.left(4);
    QTest::newRow("hidden name cut") << good.left(14);
    QTest::newRow("no top limit") << good.left(15);
    QTest::newRow("zone level cut") << good.left(21);
    QTest::newRow("no orientation") << good.left(23);
    QTest::newRow("limit cut") << good.left(26);
    // size - 6 is 35, two bytes short of the end of frClp; size - 4 is 37, a complete zone with no
    // end mark.
    QTest::newRow("name cut") << good.left(good.size() - 6);
    QTest::newRow("no end mark") << good.left(good.size() - 4);
    QTest::newRow("negative hidden count") << Bytes().i32(0x40000).i32(-1).i32(0).end().data;
    // A hidden count of 0x7fffffff with only eight bytes left must fail rather than be read as
    // names.
    QTest::newRow("hidden count past the end")
        << Bytes().i32(0x40000).i32(0x7fffffff).i32(0).end().data;
    // Each of these two rows is one zone with level 0, orientation 0 and limit 1, whose name
    // length is either -4 or larger than the bytes that remain.
    QTest::newRow("negative name length")
        << Bytes().header(1).i32(0).u8(0).i32(1).i32(-4).end().data;
    QTest::newRow("name length past the end")
        << Bytes().header(1).i32(0).u8(0).i32(1).i32(0x7ffffff0).end().data;
}

void TestDockLayout::unreadable() {
    QFETCH(QByteArray, stream);
    QString error;
    // A refused stream must give both a null result and a non-empty error message.
    QVERIFY(!ReadDockLayout(stream, &error));
    QVERIFY(!error.isEmpty());
}

void TestDockLayout::trailingBytesIgnored() {
    // The reader stops at the -1 end mark, so junk after it is neither an error nor written back.
    const QByteArray stream = Bytes().header(9).zone(0, 0, 9, "a").end().data;
    const auto layout = ReadDockLayout(stream + "junk");
    QVERIFY(layout);
    QCOMPARE(WriteDockLayout(*layout), stream);
}

void TestDockLayout::tree_data() {
    QTest::addColumn<QList<int>>("lv");
    QTest::addColumn<QList<int>>("orient");
    QTest::addColumn<QString>("shape"); // empty: refused
    QTest::newRow("leaf") << QList<int>{0} << QList<int>{0} << "A";
    // In describe, orientation 2 renders as V and 1 as H, while 0 marks a leaf that takes a letter
    // name.
    QTest::newRow("0 1 1") << QList<int>{0, 1, 1} << QList<int>{2, 0, 0} << "V(B,C)";
    // After C at level 2, D at level 1 climbs back to the top zone and becomes its second child,
    // next to the vertical zone.
    QTest::newRow("0 1 2 1: climb to the first child's sibling")
        << QList<int>{0, 1, 2, 1} << QList<int>{1, 2, 0, 0} << "H(V(C),D)";
    QTest::newRow("climb two levels")
        << QList<int>{0, 1, 2, 3, 1} << QList<int>{2, 1, 2, 0, 0} << "V(H(V(D)),E)";
    // Each refused row breaks one rule: the first zone is on level 0; only one zone is on level 0;
    // levels grow by at most one; no level is negative; an orientation-0 leaf has no child;
    // orientation is 0 to 2; and depth is bounded.
    QTest::newRow("first not on level 0") << QList<int>{1} << QList<int>{0} << "";
    QTest::newRow("second top zone") << QList<int>{0, 1, 0} << QList<int>{2, 0, 0} << "";
    QTest::newRow("level skipped") << QList<int>{0, 2} << QList<int>{2, 0} << "";
    QTest::newRow("negative level") << QList<int>{0, -3} << QList<int>{2, 0} << "";
    QTest::newRow("child of a leaf") << QList<int>{0, 1} << QList<int>{0, 0} << "";
    QTest::newRow("unknown orientation") << QList<int>{0} << QList<int>{3} << "";
    // deep holds levels 0 to kMaxDockDepth + 1, each a non-leaf with orientation 1, forming one
    // chain that nests past kMaxDockDepth.
    QList<int> deep, deepOrient;
    for (int i = 0; i <= kMaxDockDepth + 1; ++i) {
        deep << i;
        deepOrient << 1;
    }
    QTest::newRow("nested too deep") << deep << deepOrient << "";
}

void TestDockLayout::tree() {
    QFETCH(QList<int>, lv);
    QFETCH(QList<int>, orient);
    QFETCH(QString, shape);
    const QList<TDockZoneRecord> records = levels(lv, orient);
    QString error;
    const auto top = BuildDockZoneTree(records, &error);
    if (shape.isEmpty()) {
        QVERIFY(!top);
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(top, qPrintable(error));
    QCOMPARE(describe(top.get()), shape);
    // Flattening the built tree must give back the same records, with their limits and names, in
    // their original order.
    QCOMPARE(FlattenDockZoneTree(top.get()), records);
}

QTEST_GUILESS_MAIN(TestDockLayout)
#include "tst_docklayout.moc"
