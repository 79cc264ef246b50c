// Saving clips as files: each kind in the formats it offers, refusals that
// leave an existing file alone, and a clip whose data has gone.
#include "clips/clipexport.h"
#include "clips/clipgroup.h"
#include "platform/fake/fakeclipboard.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;

namespace {

QByteArray fixtureEmf() {
    QFile f(QStringLiteral(TESSARO_FIXTURES "/metafile/gnuplot-filled.emf"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

class TestClipExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
    const QByteArray rtf = "{\\rtf1\\ansi {\\b bold} plain\\par}";
    QTest::newRow("text") << int(ctText) << "a.txt" << true << QByteArray("h\xc3\xa9llo\nworld");
    QTest::newRow("rich text as rtf") << int(ctRTF) << "a.rtf" << true << rtf;
    QTest::newRow("rich text as text") << int(ctRTF) << "a.txt" << true << QByteArray("bold plain");
    QTest::newRow("picture as png")
        << int(ctBitmap) << "a.png" << true << QByteArray("image 30x20");
    QTest::newRow("picture as JPEG")
        << int(ctBitmap) << "a.JPEG" << true << QByteArray("image 30x20");
    QTest::newRow("picture as text refused") << int(ctBitmap) << "a.txt" << false << QByteArray();
    QTest::newRow("metafile as emf") << int(ctMetafile) << "a.emf" << true << fixtureEmf();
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
    QTemporaryDir dir;
    platform::FakeClipboard clipboard;
    TClipServices services;
    services.Clipboard = &clipboard;
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    group->SetFolder(dir.filePath(QStringLiteral("c")));
    TClip* clip = nullptr;
    switch (kind) {
    case ctText:
        clip = group->AddText(0, "h\xc3\xa9llo\nworld");
        break;
    case ctRTF:
        clip = group->AddRTF(0, "{\\rtf1\\ansi {\\b bold} plain\\par}");
        break;
    case ctBitmap: {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::green);
        clip = group->AddBitmap(0, image);
        break;
    }
    case ctMetafile:
        clip = group->AddMetafile(0, fixtureEmf());
        break;
    case ctFiles:
        clip = group->AddFiles(0, {QStringLiteral("/etc/hostname"), QStringLiteral("/tmp")});
        break;
    }
    QVERIFY(clip);
    QVERIFY(!ClipSaveFilters(*clip).isEmpty());
    const QString file = dir.filePath(name);
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    QString error;
    QCOMPARE(SaveClipToFile(*clip, group->RichText(), file, &error), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(file), QByteArray("old"));
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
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
    QTemporaryDir dir;
    platform::FakeClipboard clipboard;
    TClipServices services;
    services.Clipboard = &clipboard;
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    group->SetFolder(dir.filePath(QStringLiteral("c")));
    TClip* clip = group->AddText(0, "gone");
    QVERIFY(QFile::remove(clip->ClipPath()));
    QString error;
    QVERIFY(
        !SaveClipToFile(*clip, group->RichText(), dir.filePath(QStringLiteral("x.txt")), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.txt"))));
}

QTEST_MAIN(TestClipExport)
#include "tst_clipexport.moc"
