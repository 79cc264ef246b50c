// Printing each kind of clip into a PDF file: the pages a clip needs, a picture
// kept on one page, and a clip whose data has gone refused without output.
#include "support/fixtures.h"
#include "clipkinds_fixture.h"
#include "clips/ui/clipprint.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;
using test::ClipKindsFixture;

namespace {

// Counts the page objects of a PDF written by Qt (uncompressed object headers).
int pdfPages(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ") +
               pdf.count("/Type /Page/") + pdf.count("/Type /Page>"));
}

} // namespace

class TestClipPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        TESSARO_REQUIRE_FIXTURES("metafile");
    }
    void kinds_data();
    void kinds();
    void missingData();
    void printerCannotStart();
};

void TestClipPrint::kinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("minPages");
    QTest::addColumn<int>("maxPages");
    QTest::newRow("short text") << int(ctText) << 1 << 1;
    QTest::newRow("long text") << int(ctText) << 3 << 100;
    QTest::newRow("rich text") << int(ctRTF) << 1 << 1;
    QTest::newRow("picture larger than the page") << int(ctBitmap) << 1 << 1;
    QTest::newRow("metafile") << int(ctMetafile) << 1 << 1;
    QTest::newRow("files") << int(ctFiles) << 1 << 1;
}

void TestClipPrint::kinds() {
    QFETCH(int, kind);
    QFETCH(int, minPages);
    QFETCH(int, maxPages);
    ClipKindsFixture f;
    TClip* clip =
        f.add(kind, minPages > 1 ? QByteArray("line\n").repeated(300) : "hello", QSize(4000, 6000));
    QVERIFY(clip);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_4);
    const QString pdf = f.dir.filePath(QStringLiteral("out.pdf"));
    printer.setOutputFileName(pdf);
    QString error;
    QVERIFY2(PrintClip(*clip, f.group->RichText(), printer, &error), qPrintable(error));
    const int pages = pdfPages(pdf);
    QVERIFY2(pages >= minPages && pages <= maxPages, qPrintable(QString::number(pages)));
}

void TestClipPrint::missingData() {
    ClipKindsFixture f;
    for (TClip* clip : {f.add(ctText), f.add(ctBitmap)}) {
        QVERIFY(QFile::remove(clip->ClipPath()));
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = f.dir.filePath(QStringLiteral("none.pdf"));
        printer.setOutputFileName(pdf);
        QString error;
        QVERIFY(!PrintClip(*clip, f.group->RichText(), printer, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(pdf));
    }
}

// A printer that cannot start (here: an output file in a folder that does not
// exist) is reported, for documents and pictures alike.
void TestClipPrint::printerCannotStart() {
    ClipKindsFixture f;
    for (TClip* clip : {f.add(ctText), f.add(ctBitmap)}) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(f.dir.filePath(QStringLiteral("missing/out.pdf")));
        QString error;
        QVERIFY(!PrintClip(*clip, f.group->RichText(), printer, &error));
        QVERIFY(!error.isEmpty());
    }
}

QTEST_MAIN(TestClipPrint)
#include "tst_clipprint.moc"
