// Saving clips as files: each kind in the formats it offers, refusals that
// leave an existing file alone, and a clip whose data has gone.
#include "support/fixtures.h"
#include "clipkinds_fixture.h"
#include "clips/clipexport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;
using test::ClipKindsFixture;
using test::fixtureEmf;

namespace {

QByteArray contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

// Every case builds its own ClipKindsFixture, and initTestCase checks the metafile fixtures first
// because the metafile rows depend on them.
class TestClipExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        TESSARO_REQUIRE_FIXTURES("metafile");
    }
    void save_data();
    void save();
    void missingData();
};

void TestClipExport::save_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    // What the file must hold: exact bytes, or "image WxH" for a picture.
    QTest::addColumn<QByteArray>("expected");
    // The "rich text as text" row expects this source reduced to its plain words, "bold plain",
    // with no RTF control words left.
    const QByteArray rtf = "{\\rtf1\\ansi {\\b bold} plain\\par}";
    QTest::newRow("text") << int(ctText) << "a.txt" << true << QByteArray("h\xc3\xa9llo\nworld");
    QTest::newRow("rich text as rtf") << int(ctRTF) << "a.rtf" << true << rtf;
    QTest::newRow("rich text as text") << int(ctRTF) << "a.txt" << true << QByteArray("bold plain");
    QTest::newRow("picture as png")
        << int(ctBitmap) << "a.png" << true << QByteArray("image 30x20");
    QTest::newRow("picture as JPEG")
        << int(ctBitmap) << "a.JPEG" << true << QByteArray("image 30x20");
    // Rows that must be refused leave `expected` empty; save() checks for an error message and an
    // untouched file instead.
    QTest::newRow("picture as text refused") << int(ctBitmap) << "a.txt" << false << QByteArray();
    QTest::newRow("metafile as emf") << int(ctMetafile) << "a.emf" << true << fixtureEmf();
    // A bare "image" is five bytes long, so save() only checks that the file decodes; the
    // metafile's rendered size is not compared.
    QTest::newRow("metafile as png") << int(ctMetafile) << "a.png" << true << QByteArray("image");
    QTest::newRow("enhanced metafile as wmf refused")
        << int(ctMetafile) << "a.wmf" << false << QByteArray();
    QTest::newRow("files") << int(ctFiles) << "a.txt" << true
                           << QByteArray("/etc/hostname\n/tmp\n");
}

void TestClipExport::save() {
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QByteArray, expected);
    // The target is written with "old" before saving, so a refused save can be shown to leave it
    // alone and a successful one to replace it.
    ClipKindsFixture f;
    TClip* clip = f.add(kind);
    QVERIFY(clip);
    // Every kind in the table must offer at least one save filter, including kinds whose save to a
    // given name is then refused.
    QVERIFY(!ClipSaveFilters(*clip).isEmpty());
    const QString file = f.dir.filePath(name);
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    QString error;
    QCOMPARE(SaveClipToFile(*clip, f.group->RichText(), file, &error), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(file), QByteArray("old"));
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // "image 30x20" compares the decoded size; plain "image" (size 5) stops at the decode check.
    if (expected.startsWith("image")) {
        const QImage saved(file);
        QVERIFY(!saved.isNull());
        if (expected.size() > 5)
            QCOMPARE("image " + QByteArray::number(saved.width()) + 'x' +
                         QByteArray::number(saved.height()),
                     expected);
    } else {
        QCOMPARE(contents(file), expected);
    }
}

void TestClipExport::missingData() {
    ClipKindsFixture f;
    TClip* clip = f.add(ctText);
    // Deleting the data file leaves the clip in the group with nothing behind it. The save must
    // fail, report why and create no target file.
    QVERIFY(QFile::remove(clip->ClipPath()));
    QString error;
    QVERIFY(!SaveClipToFile(*clip, f.group->RichText(), f.dir.filePath(QStringLiteral("x.txt")),
                            &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("x.txt"))));
}

QTEST_MAIN(TestClipExport)
#include "tst_clipexport.moc"
