/*
 * Tests TExIniFile: reading INI text from bytes or a file, finding sections and names without
 * regard to letter case, rewriting values while keeping unrelated lines byte for byte, storing
 * binary data as hex text, and saving through UpdateFile or the destructor. Most tests build the
 * object with fromBytes, which needs no file, and check the exact output of toBytes, where each
 * line ends in CRLF. The file tests work in a temporary folder and check the written bytes and
 * permissions, that no extra file is left behind, and that error messages name the path.
 */
#include "settings/exinifile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tessaro;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing file compares equal to empty
    // contents.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeRaw(const QString& path, const QByteArray& data) {
    QFile f(path);
    // True only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray b;
    for (const int v : values)
        b.append(char(v));
    return b;
}

// Default passed to the reads; a row that expects it says the value is absent.
const char* const kMissing = "<missing>";

} // namespace

class TestExIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void rewriteKeepsTheRest();
    void deleteAndErase();
    void newSectionFoundAgain();
    void namesInFileOrder();
    void valuesCannotBreakLines();
    void binaryRoundTrip_data();
    void binaryRoundTrip();
    void binaryParsing_data();
    void binaryParsing();
    void dataSize_data();
    void dataSize();
    void updateWritesPrivateFile();
    void destructorWritesChanges();
    void failedUpdateReportsFile();
    void tooLargeFileIsNotReplaced();
    void fromBytesHasNoFile();
    void garbageSurvives();
    void listedSectionsAreReachable();
};

void TestExIniFile::readString_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // Section and name are matched without regard to case, and the spelling in the file does not
    // matter.
    QTest::newRow("case of section and name") << QByteArray("[Main]\r\nKey=v\r\n") << "MAIN"
                                              << "kEY"
                                              << "v";
    // Case folding also covers non-ASCII letters.
    QTest::newRow("non-ASCII case")
        << QByteArray("[\xC3\x84rger]\nSchl\xC3\xBCssel=1\n") << QString::fromUtf8("ÄRGER")
        << QString::fromUtf8("SCHLÜSSEL") << "1";
    // The asked section and name are trimmed before matching.
    QTest::newRow("blanks around asked names") << QByteArray("[Main]\nKey=v\n") << " main\t"
                                               << " KEY "
                                               << "v";
    // Among names that differ only in case, the first line wins.
    QTest::newRow("first key wins") << QByteArray("[s]\nk=1\nK=2\n") << "s"
                                    << "k"
                                    << "1";
    // A section repeated in other case is not merged: only the first one is searched, so x=3 in
    // the second [S] is never found.
    QTest::newRow("first section wins") << QByteArray("[s]\nk=1\n[S]\nk=2\nx=3\n") << "s"
                                        << "k"
                                        << "1";
    QTest::newRow("later duplicate section unseen") << QByteArray("[s]\nk=1\n[S]\nx=3\n") << "s"
                                                    << "x" << kMissing;
    // Only one pair of surrounding quotes is stripped, so inner quotes survive and a lone or
    // opening-only quote stays part of the value.
    QTest::newRow("one quote pair") << QByteArray("[s]\nk=\"a b\"\n") << "s"
                                    << "k"
                                    << "a b";
    QTest::newRow("only one pair") << QByteArray("[s]\nk=\"\"x\"\"\n") << "s"
                                   << "k"
                                   << "\"x\"";
    QTest::newRow("lone quote kept") << QByteArray("[s]\nk=\"\n") << "s"
                                     << "k"
                                     << "\"";
    QTest::newRow("opening quote only") << QByteArray("[s]\nk=\"abc\n") << "s"
                                        << "k"
                                        << "\"abc";
    QTest::newRow("empty quotes") << QByteArray("[s]\nk=\"\"\n") << "s"
                                  << "k"
                                  << "";
    // Blanks around the name and the value are trimmed, while blanks inside the value stay.
    QTest::newRow("blanks trimmed") << QByteArray("[s]\n  k \t=  v w \t\n") << "s"
                                    << "k"
                                    << "v w";
    // Trimming comes before the quotes are stripped, so blanks inside the quotes survive.
    QTest::newRow("quotes keep inner blanks") << QByteArray("[s]\nk= \" v \" \n") << "s"
                                              << "k"
                                              << " v ";
    QTest::newRow("blanks around section") << QByteArray("  [ s ]  \nk=v\n") << "s"
                                           << "k"
                                           << "v";
    // The line splits at its first '='.
    QTest::newRow("equals in value") << QByteArray("[s]\nk=a=b\n") << "s"
                                     << "k"
                                     << "a=b";
    QTest::newRow("empty value present") << QByteArray("[s]\nk=\n") << "s"
                                         << "k"
                                         << "";
    // A leading UTF-8 byte order mark is skipped.
    QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBF[s]\r\nk=v\r\n") << "s"
                         << "k"
                         << "v";
    QTest::newRow("no final line end") << QByteArray("[s]\r\nk=v") << "s"
                                       << "k"
                                       << "v";
    // A ';' after any leading blanks makes the whole line a comment.
    QTest::newRow("comment line") << QByteArray("[s]\n;k=v\n") << "s"
                                  << "k" << kMissing;
    QTest::newRow("indented comment") << QByteArray("[s]\n  ;k=v\n") << "s"
                                      << "k" << kMissing;
    // Lines without '=', lines before the first section and empty names never define a value.
    QTest::newRow("line without equals") << QByteArray("[s]\nk\nx=1\n") << "s"
                                         << "k" << kMissing;
    QTest::newRow("before any section") << QByteArray("k=v\n[s]\n") << "s"
                                        << "k" << kMissing;
    QTest::newRow("empty name") << QByteArray("[s]\n=v\n") << "s"
                                << "" << kMissing;
    QTest::newRow("missing section") << QByteArray("[s]\nk=v\n") << "t"
                                     << "k" << kMissing;
    QTest::newRow("blank lines") << QByteArray("\n\n[s]\n\n\nk=v\n\n") << "s"
                                 << "k"
                                 << "v";
    QTest::newRow("UTF-8 value") << QByteArray("[s]\nk=\xE2\x82\xAC \xC3\x9F\n") << "s"
                                 << "k" << QString::fromUtf8("€ ß");
}

void TestExIniFile::readString() {
    QFETCH(QByteArray, text);
    QFETCH(QString, section);
    QFETCH(QString, name);
    QFETCH(QString, value);
    const auto ini = TExIniFile::fromBytes(text);
    QCOMPARE(ini->ReadString(section, name, kMissing), value);
    // ValueExists must agree with ReadString about whether the value is there.
    QCOMPARE(ini->ValueExists(section, name), value != QLatin1String(kMissing));
}

// Decimal, 0x hex and $ hex are accepted, and eight hex digits wrap into a negative int, so
// $FFFFFFFF reads as -1. Text that is not fully a number, or is out of range, gives the default
// -99. ReadBool is false only for 0, and every row that fails to parse keeps its default of true.
void TestExIniFile::readInteger_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("boolean"); // read with default true
    QTest::newRow("decimal") << QByteArray("12") << 12 << true;
    QTest::newRow("negative") << QByteArray("-5") << -5 << true;
    QTest::newRow("zero is false") << QByteArray("0") << 0 << false;
    QTest::newRow("0x") << QByteArray("0x1F") << 31 << true;
    QTest::newRow("dollar") << QByteArray("$ff") << 255 << true;
    QTest::newRow("all bits") << QByteArray("$FFFFFFFF") << -1 << true;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647 << true;
    QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483647 - 1) << true;
    QTest::newRow("quoted") << QByteArray("\"7\"") << 7 << true;
    // Decimal text is checked against the signed range, so one past the int maximum is refused,
    // while $FFFFFFFF is accepted.
    QTest::newRow("overflow") << QByteArray("2147483648") << -99 << true;
    // Nine hex digits need more than 32 bits.
    QTest::newRow("hex too long") << QByteArray("$100000000") << -99 << true;
    QTest::newRow("word") << QByteArray("true") << -99 << true;
    QTest::newRow("trailing junk") << QByteArray("12abc") << -99 << true;
    QTest::newRow("empty") << QByteArray("") << -99 << true;
    QTest::newRow("sign alone") << QByteArray("-") << -99 << true;
    QTest::newRow("0x alone") << QByteArray("0x") << -99 << true;
}

void TestExIniFile::readInteger() {
    QFETCH(QByteArray, value);
    QFETCH(int, number);
    QFETCH(bool, boolean);
    const auto ini = TExIniFile::fromBytes("[s]\nk=" + value + "\n");
    // Read from the value "7", the quoted row parses as 7 after its quotes are stripped.
    QCOMPARE(ini->ReadInteger("s", "k", -99), number);
    QCOMPARE(ini->ReadBool("s", "k", true), boolean);
    QCOMPARE(ini->ReadInteger("s", "missing", -99), -99);
    QCOMPARE(ini->ReadBool("s", "missing", false), false);
}

void TestExIniFile::rewriteKeepsTheRest() {
    const QByteArray text = "; Tessaro toolbars\n"
                            "\n"
                            "[Main]\n"
                            "Alpha=1\n"
                            "  odd line kept\n"
                            "alpha=dup\n"
                            "Beta = 2\n"
                            "; about Next\n"
                            "\n"
                            "[Next]\n"
                            "x=\"q\"";
    const auto ini = TExIniFile::fromBytes(text);
    ini->WriteString("MAIN", "ALPHA", "one");           // first match, in place, its spelling
    ini->WriteInteger("main", "Gamma", 3);              // after the last name=value line
    ini->WriteBool("New", "On", true);                  // new section at the end
    ini->WriteString("next", "y", QStringLiteral("ü")); // value in UTF-8
    // Every line gets CRLF, the unended last line included. Gamma goes right after Beta, before
    // the comment and the blank line that lead into [Next]. The odd line and the duplicate alpha
    // stay as they are, and a new section follows after one blank line.
    QCOMPARE(ini->toBytes(), QByteArray("; Tessaro toolbars\r\n"
                                        "\r\n"
                                        "[Main]\r\n"
                                        "Alpha=one\r\n"
                                        "  odd line kept\r\n"
                                        "alpha=dup\r\n"
                                        "Beta = 2\r\n"
                                        "Gamma=3\r\n"
                                        "; about Next\r\n"
                                        "\r\n"
                                        "[Next]\r\n"
                                        "x=\"q\"\r\n"
                                        "y=\xC3\xBC\r\n"
                                        "\r\n"
                                        "[New]\r\n"
                                        "On=1\r\n"));
    // The rewritten and the added values read back in any case.
    QCOMPARE(ini->ReadString("main", "alpha"), QStringLiteral("one"));
    QCOMPARE(ini->ReadInteger("Main", "gamma"), 3);

    // A section that has no values yet gets them right below its header, and an
    // empty file gets no leading blank line.
    const auto empty = TExIniFile::fromBytes("");
    empty->WriteString("a", "k", "v");
    QCOMPARE(empty->toBytes(), QByteArray("[a]\r\nk=v\r\n"));
    const auto bare = TExIniFile::fromBytes("[a]\n; note\n");
    bare->WriteString("a", "k", "v");
    QCOMPARE(bare->toBytes(), QByteArray("[a]\r\nk=v\r\n; note\r\n"));
}

void TestExIniFile::deleteAndErase() {
    const auto ini = TExIniFile::fromBytes("[a]\nk=1\nK=2\nz=3\n[b]\nk=b1\n[A]\nk=a2\n");
    // "A" finds the first [a] and removes k=1, so K=2 becomes the first match for k.
    ini->DeleteKey("A", "k");
    QCOMPARE(ini->ReadString("a", "k"), QStringLiteral("2")); // the duplicate now comes first
    ini->DeleteKey("a", "k");
    QVERIFY(!ini->ValueExists("a", "k"));
    QCOMPARE(ini->ReadString("a", "z"), QStringLiteral("3"));
    ini->WriteString("a", "new", "n"); // the index survived the deletions
    QCOMPARE(ini->ReadString("a", "new"), QStringLiteral("n"));
    QCOMPARE(ini->ReadString("a", "z"), QStringLiteral("3"));

    QStringList sections;
    ini->ReadSections(sections);
    // A section repeated in other case is listed once, under its first spelling.
    QCOMPARE(sections, (QStringList{"a", "b"}));

    // Erasing removes the header and all the lines of the section.
    ini->EraseSection("A"); // the first [a]; the later [A] takes its place
    QCOMPARE(ini->ReadString("a", "k"), QStringLiteral("a2"));
    QCOMPARE(ini->ReadString("b", "k"), QStringLiteral("b1"));
    ini->EraseSection("a");
    QVERIFY(!ini->SectionExists("a"));
    ini->ReadSections(sections);
    QCOMPARE(sections, QStringList{"b"});
    ini->EraseSection("nothing"); // harmless
    ini->DeleteKey("nothing", "k");
    // Erasing unknown sections or keys changes nothing, and the erased sections leave no lines
    // behind.
    QCOMPARE(ini->toBytes(), QByteArray("[b]\r\nk=b1\r\n"));
}

void TestExIniFile::namesInFileOrder() {
    const auto ini =
        TExIniFile::fromBytes("[s]\nzeta=1\n;c=2\nno equals\nAlpha=3\n\n beta = 4\nzeta=5\n[t]\n"
                              "other=1\n");
    QStringList names{"stale"};
    // The list is cleared first, so "stale" goes. Names come in file order, trimmed and with
    // duplicates kept, while comments and lines without '=' are skipped.
    ini->ReadValueNames("S", names);
    QCOMPARE(names, (QStringList{"zeta", "Alpha", "beta", "zeta"}));
    ini->ReadValueNames("missing", names);
    // A missing section yields an empty list.
    QVERIFY(names.isEmpty());
}

void TestExIniFile::valuesCannotBreakLines() {
    const auto ini = TExIniFile::fromBytes("[s]\n");
    ini->WriteString("s", "k", "a\r\nevil=1\n[x]");
    ini->WriteString("s", "a=b", "v"); // would read back as "a"
    ini->WriteString("s", ";c", "v");  // would read back as a comment
    ini->WriteString("s", "", "v");    // has no name to read back by
    ini->WriteString("x]y", "k", "v"); // would read back as "x"
    const auto back = TExIniFile::fromBytes(ini->toBytes());
    // Line breaks in a value turn into blanks, one for each CR and each LF, so "\r\n" becomes two
    // blanks and the value stays on one line.
    QCOMPARE(back->ReadString("s", "k"), QStringLiteral("a  evil=1 [x]"));
    QStringList names;
    back->ReadValueNames("s", names);
    // None of the odd names and none of the odd section names leaves a readable entry behind after
    // the round trip.
    QCOMPARE(names, QStringList{"k"});
    QStringList sections;
    back->ReadSections(sections);
    QCOMPARE(sections, QStringList{"s"});
}

void TestExIniFile::binaryRoundTrip_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("line");
    // Bytes are written as upper-case hex pairs separated by blanks and wrapped in quotes; zero
    // bytes leave only the opening quote.
    QTest::newRow("three bytes") << bytesOf({1, 2, 255}) << QByteArray("b=\"01 02 FF\"");
    QTest::newRow("one byte") << bytesOf({0xA0}) << QByteArray("b=\"A0\"");
    QTest::newRow("zero length") << QByteArray() << QByteArray("b=\"");
}

void TestExIniFile::binaryRoundTrip() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, line);
    const auto ini = TExIniFile::fromBytes("");
    ini->WriteBinaryData("s", "b", data.constData(), int(data.size()));
    QVERIFY(ini->toBytes().contains("\r\n" + line + "\r\n"));

    const auto back = TExIniFile::fromBytes(ini->toBytes());
    QByteArray larger(data.size() + 3, char(0xAA));
    // Bytes beyond the stored data are zeroed, and a smaller buffer receives only as many bytes as
    // fit.
    back->ReadBinaryData("s", "b", larger.data(), int(larger.size()));
    QCOMPARE(larger, data + QByteArray(3, '\0'));
    if (data.size() > 1) {
        QByteArray smaller(data.size() - 1, char(0xAA));
        back->ReadBinaryData("s", "b", smaller.data(), int(smaller.size()));
        QCOMPARE(smaller, data.left(smaller.size()));
    }
    // An empty value still reports a size of 1.
    QCOMPARE(back->GetDataSize("s", "b"), data.isEmpty() ? 1 : int(data.size()));
}

void TestExIniFile::binaryParsing_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("bytes"); // read into four bytes
    // The expected bytes follow a three-character step: each byte comes from the two characters at
    // positions 0, 3, 6 and so on. So any separator works, a pair that is not hex gives 0, and a
    // run of blanks gives 0 for the pair it covers.
    QTest::newRow("lower case") << QByteArray("0a ff") << bytesOf({10, 255, 0, 0});
    QTest::newRow("bad token is 0") << QByteArray("0G 02 zz 04") << bytesOf({0, 2, 0, 4});
    QTest::newRow("any separator") << QByteArray("01,02;03") << bytesOf({1, 2, 3, 0});
    QTest::newRow("dollar first") << QByteArray("$1 02") << bytesOf({1, 2, 0, 0});
    QTest::newRow("dollar second") << QByteArray("1$ 02") << bytesOf({0, 2, 0, 0});
    QTest::newRow("half token") << QByteArray("01 F") << bytesOf({1, 15, 0, 0});
    QTest::newRow("more than fits") << QByteArray("01 02 03 04 05") << bytesOf({1, 2, 3, 4});
    QTest::newRow("blank token") << QByteArray("\"01    03\"") << bytesOf({1, 0, 3, 0});
    // The step counts decoded characters, not bytes, and non-ASCII digits do not count as hex.
    QTest::newRow("non-ASCII digit") << QByteArray("\xD9\xA1\xD9\xA2 07") << bytesOf({0, 7, 0, 0});
    QTest::newRow("empty") << QByteArray("") << bytesOf({0, 0, 0, 0});
}

void TestExIniFile::binaryParsing() {
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, bytes);
    const auto ini = TExIniFile::fromBytes("[s]\nb=" + value + "\n");
    QByteArray buffer(4, char(0x55));
    ini->ReadBinaryData("s", "b", buffer.data(), int(buffer.size()));
    QCOMPARE(buffer, bytes);
    buffer.fill(char(0x55));
    ini->ReadBinaryData("s", "missing", buffer.data(), int(buffer.size()));
    // A missing value zeroes the whole buffer.
    QCOMPARE(buffer, QByteArray(4, '\0'));
}

void TestExIniFile::dataSize_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("size");
    QTest::newRow("hex text") << QByteArray("\"01 02 FF\"") << 3;
    // The size comes from the layout of the text, not from valid hex: "a b  c" counts 4.
    QTest::newRow("any text") << QByteArray("a b  c") << 4;
    QTest::newRow("empty") << QByteArray("") << 1;
}

void TestExIniFile::dataSize() {
    QFETCH(QByteArray, value);
    QFETCH(int, size);
    const auto ini = TExIniFile::fromBytes("[s]\nb=" + value + "\n");
    QCOMPARE(ini->GetDataSize("s", "b"), size);
    QCOMPARE(ini->GetDataSize("s", "missing"), 1);
}

void TestExIniFile::updateWritesPrivateFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("prefs.ini");
    QVERIFY(writeRaw(path, "; header\n[s]\nold=1\n"));
    // The file starts with owner read and write plus read for others.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadOther));
    {
        TExIniFile ini(path);
        QCOMPARE(ini.FileName(), path);
        QCOMPARE(ini.ReadInteger("S", "OLD"), 1);
        // With nothing changed, no write takes place, so the LF line ends stay.
        QVERIFY(ini.UpdateFile()); // nothing changed, nothing written
        QCOMPARE(readAll(path), QByteArray("; header\n[s]\nold=1\n"));
        ini.WriteInteger("s", "new", 2);
        QString error;
        QVERIFY2(ini.UpdateFile(&error), qPrintable(error));
    }
    QCOMPARE(readAll(path), QByteArray("; header\r\n[s]\r\nold=1\r\nnew=2\r\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The rewritten file keeps only owner read and write, whatever mode the file had before.
    QCOMPARE(st.st_mode & 0777, 0600u);
    // No temporary file is left next to the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"prefs.ini"});
}

void TestExIniFile::destructorWritesChanges() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("new.ini");
    {
        TExIniFile ini(path); // a missing file is an empty INI
        QVERIFY(!ini.SectionExists("s"));
        ini.WriteString("s", "k", "v");
    }
    QCOMPARE(readAll(path), QByteArray("[s]\r\nk=v\r\n"));
    {
        TExIniFile ini(path);
        QCOMPARE(ini.ReadString("s", "k"), QStringLiteral("v"));
        ini.DeleteKey("s", "k");
    }
    // Deleting the last key leaves the section header in place.
    QCOMPARE(readAll(path), QByteArray("[s]\r\n"));
}

void TestExIniFile::failedUpdateReportsFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missingFolder = dir.filePath("gone/prefs.ini");
    {
        TExIniFile ini(missingFolder);
        ini.WriteString("s", "k", "v");
        QString error;
        QVERIFY(!ini.UpdateFile(&error));
        QVERIFY2(error.contains(missingFolder), qPrintable(error));
    } // the destructor's retry fails quietly

    // The temporary file is written, then the rename fails: it must go again.
    const QString path = dir.filePath("target.ini");
    TExIniFile ini(path);
    ini.WriteString("s", "k", "v");
    // A folder at the target path makes the rename fail after the temporary file is written.
    QVERIFY(QDir(dir.path()).mkpath("target.ini/inside"));
    QString error;
    QVERIFY(!ini.UpdateFile(&error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"target.ini"});
    QVERIFY(QDir(path).removeRecursively());
    // The earlier failure left the changes unsaved, so this call writes them.
    QVERIFY(ini.UpdateFile()); // still dirty, so a later attempt writes it
    QCOMPARE(readAll(path), QByteArray("[s]\r\nk=v\r\n"));
}

void TestExIniFile::tooLargeFileIsNotReplaced() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("huge.ini");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file this large is not loaded: it reads as empty, and the next check shows that
        // UpdateFile refuses to replace it.
        QVERIFY(f.resize(qint64(65) * 1024 * 1024)); // sparse, costs no disk
    }
    TExIniFile ini(path);
    QVERIFY(!ini.SectionExists("s"));
    ini.WriteString("s", "k", "v");
    QString error;
    QVERIFY(!ini.UpdateFile(&error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(QFileInfo(path).size(), qint64(65) * 1024 * 1024);
}

void TestExIniFile::fromBytesHasNoFile() {
    const auto ini = TExIniFile::fromBytes("[s]\nk=v\n");
    ini->WriteString("s", "k", "w");
    QVERIFY(ini->FileName().isEmpty());
    // With no file name, UpdateFile reports success and the change stays in memory.
    QVERIFY(ini->UpdateFile());
    QCOMPARE(ini->ReadString("s", "k"), QStringLiteral("w"));
}

void TestExIniFile::garbageSurvives() {
    // Lines the reader does not understand go back out byte for byte.
    QByteArray text("[s]\r\nk=v\r\n");
    // A NUL inside a name, invalid UTF-8, a 1 MiB line, a '[' with no name, an unclosed header and
    // a bare '=' all go back out unchanged, since the input already uses CRLF.
    text += QByteArray("nul\0inside=1", 12) + "\r\n";
    text += "bad utf8 \xFF\xFE\xC3=\x80\r\n";
    text += QByteArray(1 << 20, 'x') + "\r\n"; // one long line
    text += "[\r\n]\r\n[unclosed\r\n=\r\n";
    const auto ini = TExIniFile::fromBytes(text);
    QCOMPARE(ini->toBytes(), text);
    QVERIFY(ini->ValueExists("s", QString::fromUtf8("nul\0inside", 10)));
    // An unclosed header still opens a section by the name that follows the '['.
    QVERIFY(ini->SectionExists("unclosed"));

    // The fixed seed makes every round repeat the same bytes.
    QRandomGenerator rng(20240611);
    for (int round = 0; round < 50; ++round) {
        QByteArray junk(4096, '\0');
        for (char& c : junk)
            c = char(rng.bounded(256));
        // Bias towards the characters the parser reacts to.
        for (int i = 0; i < 200; ++i)
            junk[rng.bounded(junk.size())] = "[]=;\"\r\n "[rng.bounded(8)];
        const auto j = TExIniFile::fromBytes(junk);
        QStringList sections;
        j->ReadSections(sections);
        // Every listed section and name must survive a read and a write without breaking the text.
        for (const QString& s : sections) {
            QStringList names;
            j->ReadValueNames(s, names);
            for (const QString& n : names) {
                j->ReadString(s, n);
                j->WriteString(s, n, "x");
            }
        }
        j->WriteString("fresh", "k", "v");
        const auto again = TExIniFile::fromBytes(j->toBytes());
        // After any junk, a newly written section must still read back once the text is parsed
        // again.
        QCOMPARE(again->ReadString("fresh", "k"), QStringLiteral("v"));
    }
}

void TestExIniFile::newSectionFoundAgain() {
    // A section made in memory must be found by the next write and read, not
    // appended a second time.
    auto ini = TExIniFile::fromBytes(QByteArray("[Old]\r\na=1\r\n"));
    ini->WriteString(QStringLiteral("New"), QStringLiteral("x"), QStringLiteral("1"));
    // The second write, in other case, must find the section the first write made in memory.
    ini->WriteString(QStringLiteral("new"), QStringLiteral("y"), QStringLiteral("2"));
    QCOMPARE(ini->ReadString(QStringLiteral("NEW"), QStringLiteral("x")), QStringLiteral("1"));
    QVERIFY(ini->SectionExists(QStringLiteral("New")));
    // The header keeps the spelling of the first write.
    QCOMPARE(ini->toBytes().count("[New]"), 1);
    QCOMPARE(ini->toBytes().count("[new]"), 0);
}

void TestExIniFile::listedSectionsAreReachable() {
    // Found by fuzz_ini: a byte order mark behind the blanks of a section header
    // was kept in the listed name but dropped from the lookup key.
    const auto ini =
        TExIniFile::fromBytes("[ \xEF\xBB\xBFName]\r\nk=v\r\n[\xEF\xBB\xBF\xC3\xA4]\r\n");
    QStringList sections;
    ini->ReadSections(sections);
    QCOMPARE(sections.size(), 2);
    // Each name that ReadSections returns is passed straight back to SectionExists.
    for (const QString& s : std::as_const(sections))
        QVERIFY2(ini->SectionExists(s), qPrintable(s));
    QCOMPARE(ini->ReadString(sections.first(), "k"), QStringLiteral("v"));
}

// Runs with a QCoreApplication only, since no widgets are used.
QTEST_GUILESS_MAIN(TestExIniFile)
#include "tst_exinifile.moc"
