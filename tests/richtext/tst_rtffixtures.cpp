// Every RTF file of the fixture corpus: plain text against LibreOffice's export,
// line count, and a write/read round trip that keeps text and character formats;
// every broken file of the malformed corpus: no crash, no hang, a sensible result.
#include "richtext/richtextconverter.h"
#include "support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using tessaro::RichTextConverter;

namespace {

QString fixture(const QString& name) {
    return QStringLiteral(TESSARO_FIXTURES "/") + name;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// LibreOffice's text export: UTF-8 with BOM, every paragraph ended by LF.
QString referenceText(const QString& path) {
    QByteArray data = readFile(path);
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString s = QString::fromUtf8(data);
    if (s.endsWith(QLatin1Char('\n')))
        s.chop(1);
    return s;
}

// What a round trip must keep of each character.
struct CharProps {
    QChar ch;
    bool bold, italic, underline, strike;
    int vertical;
    QRgb foreground; // 0 = none
    QRgb background;
    double size;
    QString family;
    bool operator==(const CharProps&) const = default;
};

QList<CharProps> charProps(const QTextDocument* doc) {
    QList<CharProps> out;
    const QString defaultFamily = doc->defaultFont().family();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const QStringList families = f.fontFamilies().toStringList();
            CharProps p{
                QChar(),
                f.fontWeight() > QFont::Medium,
                f.fontItalic(),
                f.fontUnderline(),
                f.fontStrikeOut(),
                int(f.verticalAlignment()),
                f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().rgb() : 0,
                f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color().rgb() : 0,
                f.fontPointSize(),
                families.isEmpty() ? defaultFamily : families.first()};
            for (QChar c : frag.text()) {
                p.ch = c;
                out.append(p);
            }
        }
        out.append(CharProps{QChar::ParagraphSeparator, false, false, false, false, 0, 0, 0, 0,
                             QString()});
    }
    return out;
}

} // namespace

class TestRtfFixtures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        TESSARO_REQUIRE_FIXTURES("rtf");
        TESSARO_REQUIRE_FIXTURES("rtf-malformed");
    }
    void corpus_data();
    void corpus();
    void malformed_data();
    void malformed();
};

void TestRtfFixtures::corpus_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expectedFile"); // our reviewed text where the reference differs
    QTest::addColumn<bool>("dropSixPerEm");

    // Where LibreOffice's export follows its own conventions, the expected text is
    // our reviewed output in data/, for the reason given.
    const QHash<QString, const char*> differs = {
        // LibreOffice decodes the \'hh bytes with the fonts' \fcharset0 (Windows-1252)
        // instead of \ansicpg932; we give the Japanese text the producer meant.
        {"abiword-cp932.rtf", "code page"},
        // Table cells are tab-separated on one line per row (LibreOffice: a line per
        // cell); list labels are the \listtext text (LibreOffice renders its own
        // indented label from the list table, AbiWord's \listtext has no number);
        // LibreOffice also splits the paragraph at the \page and the anchored picture.
        {"abiword-from-docx.rtf", "tables, lists"},
        {"abiword-mixed.rtf", "tables, lists"},
        {"lo-from-html.rtf", "tables, lists"},
        // latex2rtf writes "1  Introduction"; LibreOffice pads outline-numbered
        // headings with its own spaces. Table cells as above.
        {"latex2rtf-article.rtf", "heading numbers, tables"},
        // LibreOffice re-evaluates PAGE (0); we keep the stored field result (1).
        {"lo-fields-pagebreak.rtf", "re-evaluated field"},
        // The endnote mark: LibreOffice numbers endnotes i, ii..; \chftn gives a
        // running number.
        {"lo-footnotes.rtf", "endnote numbering"},
        // LibreOffice's empty outline numbering becomes leading spaces; the
        // \listtext of those headings holds a tab.
        {"lo-paragraph-styles.rtf", "heading numbers"},
        // Cells tab-separated, one line per row (LibreOffice: cell + empty line each).
        {"pandoc-table.rtf", "tables"},
    };
    // LibreOffice imports a run of only spaces as U+2006 + space per space.
    const QStringList sixPerEm = {"pygments-code.rtf", "abiword-unicode.rtf"};

    const QStringList files =
        QDir(fixture("rtf")).entryList(QStringList{"*.rtf"}, QDir::Files, QDir::Name);
    QVERIFY2(files.size() >= 36, qPrintable(fixture("rtf")));
    for (const QString& f : files) {
        QString expected = fixture("rtf/") + QString(f).replace(".rtf", ".txt");
        if (differs.contains(f))
            expected = QStringLiteral(TESSARO_TEST_DATA "/") + QString(f).replace(".rtf", ".txt");
        // wvRTF's broken output has no reference: LibreOffice refuses it.
        if (f == "wvrtf-office-sample.rtf")
            expected.clear();
        QTest::newRow(qPrintable(f)) << f << expected << sixPerEm.contains(f);
    }
}

void TestRtfFixtures::corpus() {
    QFETCH(QString, file);
    QFETCH(QString, expectedFile);
    QFETCH(bool, dropSixPerEm);

    const QByteArray rtf = readFile(fixture("rtf/") + file);
    RichTextConverter conv;
    QVERIFY(conv.loadRtf(rtf));
    const QString text = conv.plainText();
    QCOMPARE(conv.lineCount(), int(text.count(QLatin1Char('\n'))) + 1);

    if (!expectedFile.isEmpty()) {
        QString expected = referenceText(expectedFile);
        if (dropSixPerEm)
            expected.remove(QChar(0x2006));
        QCOMPARE(text, expected);
    } else {
        QVERIFY(text.startsWith(QLatin1String("Quarterly Report")));
    }

    int fastLines = 0;
    QCOMPARE(RichTextConverter::plainTextOf(rtf, &fastLines), text);
    QCOMPARE(fastLines, conv.lineCount());

    RichTextConverter back;
    QVERIFY(back.loadRtf(conv.saveRtf()));
    QCOMPARE(back.plainText(), text);
    QCOMPARE(back.lineCount(), conv.lineCount());
    const QList<CharProps> before = charProps(conv.document());
    const QList<CharProps> after = charProps(back.document());
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (!(after[i] == before[i]))
            QFAIL(
                qPrintable(QStringLiteral("format differs at %1 ('%2')").arg(i).arg(before[i].ch)));
    }
}

void TestRtfFixtures::malformed_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("contains");

    // Damage inside a document keeps what was read before and around it.
    QTest::newRow("truncated-mid-group") << "truncated-mid-group.rtf" << true << "bo";
    QTest::newRow("truncated-in-pict-hex") << "truncated-in-pict-hex.rtf" << true << "";
    QTest::newRow("truncated-in-control-word")
        << "truncated-in-control-word.rtf" << true << ""; // cut before the first text
    QTest::newRow("truncated-in-unicode-escape") << "truncated-in-unicode-escape.rtf" << true << "";
    QTest::newRow("unbalanced-extra-open")
        << "unbalanced-extra-open.rtf" << true << "Line one\nLine two\nLine three";
    // The root group ends early: the document ends with it.
    QTest::newRow("unbalanced-extra-close") << "unbalanced-extra-close.rtf" << true << "Line one";
    QTest::newRow("unbalanced-many-close") << "unbalanced-many-close.rtf" << true << "";
    QTest::newRow("unbalanced-missing-final-close")
        << "unbalanced-missing-final-close.rtf" << true << "Line one\nLine two\nLine three";
    QTest::newRow("huge-numeric-parameter")
        << "huge-numeric-parameter.rtf" << true << "Line one\nLine two\nLine three";
    QTest::newRow("very-long-control-word")
        << "very-long-control-word.rtf" << true << "Line one\nLine two\nLine three";
    QTest::newRow("bin-huge-length") << "bin-huge-length.rtf" << true << "";
    QTest::newRow("bin-huge-length-at-eof") << "bin-huge-length-at-eof.rtf" << true << "";
    QTest::newRow("bin-negative-length")
        << "bin-negative-length.rtf" << true << "Line one\nLine two\nLine three";
    QTest::newRow("uc-large-skip") << "uc-large-skip.rtf" << true << "Line three";
    QTest::newRow("hex-escape-one-digit")
        << "hex-escape-one-digit.rtf" << true << "Line one\nLine two\nLine three";
    QTest::newRow("hex-escape-zero-digits")
        << "hex-escape-zero-digits.rtf" << true << "Line one\nLine two\nLine three";
    QTest::newRow("hex-escape-at-eof") << "hex-escape-at-eof.rtf" << true << "";
    QTest::newRow("lone-surrogates") << "lone-surrogates.rtf" << true << "Line three";
    QTest::newRow("bad-font-and-color-index")
        << "bad-font-and-color-index.rtf" << true << "Bad refs";
    // Groups below the depth cap are skipped whole.
    QTest::newRow("deep-nesting-100k-unclosed") << "deep-nesting-100k-unclosed.rtf" << true << "";
    QTest::newRow("deep-nesting-100k-balanced") << "deep-nesting-100k-balanced.rtf" << true << "";
    QTest::newRow("nul-byte") << "nul-byte.rtf" << true << "Line one\nLine two\nLine three";
    QTest::newRow("control-bytes")
        << "control-bytes.rtf" << true << "Line one\nLine two\nLine three";
    QTest::newRow("only-header") << "only-header.rtf" << true << "";
    // Not RTF at all: refused with a reason.
    QTest::newRow("binary-garbage") << "binary-garbage.rtf" << false << "";
    QTest::newRow("png-named-rtf") << "png-named-rtf.rtf" << false << "";
    QTest::newRow("empty") << "empty.rtf" << false << "";
    QTest::newRow("only-open-brace") << "only-open-brace.rtf" << false << "";
    QTest::newRow("text-before-header") << "text-before-header.rtf" << false << "";
    // A byte-order mark in front of the header is tolerated.
    QTest::newRow("utf8-bom-before-header")
        << "utf8-bom-before-header.rtf" << true << "Line one\nLine two\nLine three";
}

void TestRtfFixtures::malformed() {
    QFETCH(QString, file);
    QFETCH(bool, loads);
    QFETCH(QString, contains);

    const QByteArray rtf = readFile(fixture("rtf-malformed/") + file);
    QElapsedTimer timer;
    timer.start();
    RichTextConverter conv;
    QCOMPARE(conv.loadRtf(rtf), loads);
    QCOMPARE(conv.error().isEmpty(), loads);
    const QString text = conv.plainText();
    QVERIFY2(text.contains(contains), qPrintable(text.left(200)));
    // Bounded output: never more characters than input bytes.
    QVERIFY(text.size() <= rtf.size());
    int lines = 0;
    QCOMPARE(RichTextConverter::plainTextOf(rtf, &lines), text);
    QCOMPARE(lines, conv.lineCount());
    RichTextConverter back;
    QCOMPARE(back.loadRtf(conv.saveRtf()), true);
    QCOMPARE(back.plainText(), text);
    QVERIFY2(timer.elapsed() < 5000, "took too long");
}

QTEST_MAIN(TestRtfFixtures)
#include "tst_rtffixtures.moc"
