// Snippets for the syntax corners, the editing operations and the writer.
#include "richtext/richtextconverter.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

using tessaro::RichTextConverter;

class TestRichTextConverter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TESSARO_REQUIRE_FIXTURES("rtf"); }
    void snippets_data();
    void snippets();
    void replaceKeepsFormat();
    void notRtf_data();
    void notRtf();
    void pictures_data();
    void pictures();
    void fuzzRegressions_data();
    void fuzzRegressions();
};

// Each row gives RTF input, the expected plain text and the expected line count; a closing \par
// adds no empty last line, so three \par marks yield "one\ntwo\nthree" and 3 lines.
void TestRichTextConverter::snippets_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");

    QTest::newRow("three paragraphs")
        << QByteArray("{\\rtf1 one\\par two\\par three\\par}") << "one\ntwo\nthree" << 3;
    QTest::newRow("four paragraphs")
        << QByteArray("{\\rtf1 one\\par two\\par three\\par four\\par}") << "one\ntwo\nthree\nfour"
        << 4;
    QTest::newRow("line breaks count as lines")
        << QByteArray("{\\rtf1 one\\line two\\line three}") << "one\ntwo\nthree" << 3;
    QTest::newRow("empty paragraph in the middle")
        << QByteArray("{\\rtf1 a\\par\\par b\\par}") << "a\n\nb" << 3;
    // A document without text still counts as one line, the same count a failed load leaves.
    QTest::newRow("empty document") << QByteArray("{\\rtf1}") << "" << 1;
    QTest::newRow("tab and escapes")
        << QByteArray("{\\rtf1 a\\tab b \\{c\\} d\\\\e}") << "a\tb {c} d\\e" << 1;
    QTest::newRow("uc1 skips the fallback")
        << QByteArray("{\\rtf1\\uc1 x\\u8364?y}") << QString::fromUtf8("x€y") << 1;
    QTest::newRow("uc2 skips a hex escape and a control word")
        << QByteArray("{\\rtf1\\uc2 x\\u8364\\'80\\b y}") << QString::fromUtf8("x€y") << 1;
    QTest::newRow("uc skip ends at the group end")
        << QByteArray("{\\rtf1\\uc5 {x\\u8364 ?}yz}") << QString::fromUtf8("x€yz") << 1;
    QTest::newRow("uc is scoped to the group")
        << QByteArray("{\\rtf1\\uc1 {\\uc0 \\u8364}\\u8364?a}") << QString::fromUtf8("€€a") << 1;
    QTest::newRow("negative u") << QByteArray("{\\rtf1\\u-3913?}") << QString(QChar(0xF0B7)) << 1;
    // 55357 is 0xD83D and 56832 is 0xDE00, a high and a low surrogate; they must still join into
    // one character although each comes from its own group.
    QTest::newRow("surrogate pair across groups")
        << QByteArray("{\\rtf1\\uc0{\\u55357}{\\u56832}}") << QString::fromUtf8("😀") << 1;
    QTest::newRow("lone surrogate")
        << QByteArray("{\\rtf1\\uc1 A\\u55357?B}") << QString::fromUtf8("A\uFFFDB") << 1;
    // \bin4 takes the next four bytes "{}\z" as data after the space that ends the word, so the
    // braces and backslash in them are not parsed and only "b" follows "a".
    QTest::newRow("bin data is skipped") << QByteArray("{\\rtf1 a\\bin4 {}\\zb}", 20) << "ab" << 1;
    QTest::newRow("cp1251 hex") << QByteArray(
                                       "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}")
                                << QString::fromUtf8("Привет") << 1;
    // Without \ansicpg, bytes above 0x7F are read as cp1252, where 0x80 is €.
    QTest::newRow("cp1252 by default for raw bytes")
        << QByteArray("{\\rtf1 Gr\xfc\xdf\x65 \x80}") << QString::fromUtf8("Grüße €") << 1;
    // \fcharset161 on \f1 selects the Greek code page, so the same byte \'e1 reads as α under \f1
    // and as á under \f0 in cp1252.
    QTest::newRow("font charset picks the code page")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset161 Greek;}}"
                      "\\f1 \\'e1\\f0 \\'e1}")
        << QString::fromUtf8("αá") << 1;
    QTest::newRow("nested skipped destinations")
        << QByteArray("{\\rtf1{\\info{\\title t}{\\author a}}{\\header h{\\b x}}body}") << "body"
        << 1;
    // A starred group with an unknown control word is dropped whole, nested groups included, while
    // a known word such as \b under the star is read as usual.
    QTest::newRow("unknown starred destination")
        << QByteArray("{\\rtf1 a{\\*\\unknown {x}y}b}") << "ab" << 1;
    QTest::newRow("known word under star is read")
        << QByteArray("{\\rtf1 a{\\*\\b x}b}") << "axb" << 1;
    // How code highlighters mark each token with a character style.
    QTest::newRow("highlighter tokens under star")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}{\\stylesheet{\\*\\cs1 "
                      "\\b Keyword;}{\\*\\cs2 Name;}}{\\*\\cs1\\b {int}} {\\*\\cs2 {main}}"
                      "{\\*\\cs3 ()}{\\*\\unknown1 {hidden}}\\par}")
        << "int main()" << 1;
    // Only the field result is shown; the instruction text in \fldinst never reaches the plain
    // text.
    QTest::newRow("hyperlink shows the result")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}")
        << "link" << 1;
    // \cell ends a cell with a tab and \row ends the line, so the empty middle cell leaves two
    // tabs in a row and the whole row is a single line.
    QTest::newRow("table cells are tab separated")
        << QByteArray("{\\rtf1 before\\par\\trowd\\cellx100\\cellx200\\cellx300"
                      "\\pard\\intbl a\\cell\\cell c\\cell\\row after\\par}")
        << "before\na\t\tc\nafter" << 3;
    // A \par inside a cell does not start a new line; the row still comes out as one line "x\ty".
    QTest::newRow("paragraph marks inside cells")
        << QByteArray("{\\rtf1{\\trowd\\cellx1\\cellx2{\\pard\\intbl x\\par}\\cell"
                      "{\\pard\\intbl y\\par}\\cell\\row}}")
        << "x\ty" << 1;
    QTest::newRow("list text") << QByteArray("{\\rtf1{\\listtext\\'95\\tab}item\\par}")
                               << QString::fromUtf8("•\titem") << 1;
    // Reading stops when the root group closes.
    QTest::newRow("text after the root group is ignored") << QByteArray("{\\rtf1 a}b") << "a" << 1;
    QTest::newRow("control bytes are dropped")
        << QByteArray("{\\rtf1 a\x01\x07\x7f\tb}") << "a\tb" << 1;
}

// The loading converter and the static plainTextOf must give the same text and line count for
// every row.
void TestRichTextConverter::snippets() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(int, lines);

    RichTextConverter conv;
    QVERIFY(conv.loadRtf(rtf));
    QCOMPARE(conv.plainText(), text);
    QCOMPARE(conv.lineCount(), lines);

    int fastLines = 0;
    QCOMPARE(RichTextConverter::plainTextOf(rtf, &fastLines), text);
    QCOMPARE(fastLines, lines);
}

// Characters are a0 b1 c2 \n3 d4 \v5 e6: \par is stored as a paragraph break and \line as \v, yet
// plainText shows both as \n.
void TestRichTextConverter::replaceKeepsFormat() {
    RichTextConverter conv;
    QVERIFY(conv.loadRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                         "a{\\b\\cf1 b}c\\par d\\line e}"));
    QCOMPARE(conv.characterCount(), 7);
    QCOMPARE(conv.characterAt(1), QLatin1Char('b'));
    QCOMPARE(conv.characterAt(3), QLatin1Char('\n'));
    QCOMPARE(conv.characterAt(5), QLatin1Char('\v'));
    conv.replaceCharacter(1, QStringLiteral("B"));
    conv.replaceCharacter(0, QStringLiteral("A"));
    QCOMPARE(conv.plainText(), QStringLiteral("ABc\nd\ne"));

    // QTextCursor::charFormat gives the format of the character before the cursor, so position 2
    // checks the replaced "B", which must keep bold and red, and position 1 checks "A".
    QTextCursor cursor(conv.document());
    cursor.setPosition(2);
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    cursor.setPosition(1);
    QVERIFY(cursor.charFormat().fontWeight() != int(QFont::Bold));

    // Writing and reading back must keep the text, the three lines and the format of "B".
    RichTextConverter back;
    QVERIFY(back.loadRtf(conv.saveRtf()));
    QCOMPARE(back.plainText(), QStringLiteral("ABc\nd\ne"));
    QCOMPARE(back.lineCount(), 3);
    QTextCursor c2(back.document());
    c2.setPosition(2);
    QCOMPARE(c2.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(c2.charFormat().foreground().color(), QColor(255, 0, 0));
}

void TestRichTextConverter::notRtf_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain text") << QByteArray("hello {\\rtf1 x}");
    QTest::newRow("single brace") << QByteArray("{");
}

// A failed load must also drop the document loaded before it: the text becomes empty and the line
// count falls back to 1.
void TestRichTextConverter::notRtf() {
    QFETCH(QByteArray, data);
    RichTextConverter conv;
    QVERIFY(conv.loadRtf("{\\rtf1 old}"));
    QVERIFY(!conv.loadRtf(data));
    QVERIFY(!conv.error().isEmpty());
    QCOMPARE(conv.plainText(), QString());
    QCOMPARE(conv.lineCount(), 1);
}

namespace {
// Counts an image only when the document holds an image resource under its name, so references
// without data are not counted.
QStringList imageNames(const QTextDocument* doc) {
    QStringList names;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                if (!doc->resource(QTextDocument::ImageResource, QUrl(name)).isNull())
                    names.append(name);
            }
    return names;
}
} // namespace

// PNG and JPEG pictures become image resources (other kinds and the WMF
// fallbacks do not) and survive writing.
void TestRichTextConverter::pictures_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("images");
    QTest::newRow("pandoc png + jpeg") << "pandoc-image.rtf" << 2;
    QTest::newRow("lo inline + anchored png") << "lo-picture-png.rtf" << 2;
    QTest::newRow("lo jpeg") << "lo-picture-jpeg.rtf" << 2;
}

// After the round trip, the first image's resource data must still decode as an image.
void TestRichTextConverter::pictures() {
    QFETCH(QString, file);
    QFETCH(int, images);
    QFile f(QStringLiteral(TESSARO_FIXTURES "/rtf/") + file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    RichTextConverter conv;
    QVERIFY(conv.loadRtf(f.readAll()));
    QCOMPARE(imageNames(conv.document()).size(), images);
    RichTextConverter back;
    QVERIFY(back.loadRtf(conv.saveRtf()));
    QCOMPARE(imageNames(back.document()).size(), images);
    const QVariant first = back.document()->resource(QTextDocument::ImageResource,
                                                     QUrl(imageNames(back.document()).first()));
    QVERIFY(!QImage::fromData(first.toByteArray()).isNull());
}

// Inputs the fuzzer once tripped over (data/crash-*.rtf): the two readers agree
// and a write/read round trip keeps text and line count.
void TestRichTextConverter::fuzzRegressions_data() {
    // Rows come from the crash-*.rtf files in the test data directory, and an empty directory
    // fails the data function.
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(TESSARO_TEST_DATA));
    const QStringList files = dir.entryList(QStringList{"crash-*.rtf"}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString& f : files)
        QTest::newRow(qPrintable(f)) << dir.filePath(f);
}

void TestRichTextConverter::fuzzRegressions() {
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    RichTextConverter conv;
    // The load result is not checked; these inputs need only make the two readers agree and
    // survive a round trip.
    conv.loadRtf(rtf);
    int lines = 0;
    QCOMPARE(RichTextConverter::plainTextOf(rtf, &lines), conv.plainText());
    QCOMPARE(lines, conv.lineCount());
    // One character is replaced only when there is one, so the editing path is exercised before
    // the file is written back.
    if (conv.characterCount() > 0)
        conv.replaceCharacter(0, QStringLiteral("X"));
    RichTextConverter back;
    QVERIFY(back.loadRtf(conv.saveRtf()));
    QCOMPARE(back.plainText(), conv.plainText());
    QCOMPARE(back.lineCount(), conv.lineCount());
}

QTEST_MAIN(TestRichTextConverter)
#include "tst_richtextconverter.moc"
