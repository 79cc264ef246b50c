/*
 * Unit tests for the Registry store and its .reg text format, run as a Qt Test case. Each _data
 * slot fills a table that its namesake reads through QFETCH; these cover parsing of single values
 * and of malformed files, and round trips through a file on disk. The other slots cover
 * case-insensitive names that keep their order, subtree deletion, and lazy private flushing that
 * keeps a .bak of the previous store. They also cover recovery of a damaged store from a backup or
 * defaults, the read-only machine store, and import merging. Each test works in its own
 * QTemporaryDir, and small helpers read, write and stat raw files to compare with what Registry
 * reports.
 */
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tessaro::platform;

// Registers RegValue with Qt's meta-type system so it can be a QTest data column and be fetched
// with QFETCH.
Q_DECLARE_METATYPE(tessaro::platform::RegValue)

namespace {

const RegRoot HKCU = RegRoot::CurrentUser;
const RegRoot HKLM = RegRoot::LocalMachine;

// Reads a whole file for byte comparison; a missing or unreadable file gives an empty array, so
// tests that must tell absence apart also check QFile::exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes raw bytes over any earlier content; true only when the open succeeds and every byte is
// written, so tests can plant damaged or hand-made stores exactly.
bool writeRaw(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Returns the owner, group and other permission bits from stat, or -1 when stat fails; compared
// with 0600 and 0700 to check that store files and folders are private.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// Builds n repeatable bytes from (i * 37 + seed) & 0xff; with seed 1 the first three are 1, 38 and
// 75, written as 01, 26, 4b in the export layout test.
QByteArray bytes(int n, int seed = 0) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char((i * 37 + seed) & 0xff));
    return b;
}

const QByteArray kGood = "Windows Registry Editor Version 5.00\n\n"
                         "[HKEY_CURRENT_USER\\Software\\Good]\n"
                         "\"Which\"=\"good\"\n\n";
// Same key as a good store, with Which set to backup, so a load can be shown to have come from the
// .bak file.
const QByteArray kBackup = "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Good]\n"
                           "\"Which\"=\"backup\"\n\n";
// Which is set to defaults, and a machine-root section is added that a load must skip, as
// damagedStore checks.
const QByteArray kDefaults = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Good]\n"
                             "\"Which\"=\"defaults\"\n\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Skipped]\n\n";

} // namespace

// Each private slot runs as one test, and each _data slot supplies rows to the slot of the same
// name without the suffix.
class TestRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseValues_data();
    void parseValues();
    void parseErrors_data();
    void parseErrors();
    void roundTripThroughFile_data();
    void roundTripThroughFile();
    void exportLayoutIsExact();
    void namesIgnoreCaseAndKeepOrder();
    void deleteKeyTakesSubtree();
    void pathsAndRefusals();
    void flushIsLazyAndPrivate();
    void backupIsThePreviousStore();
    void damagedStore_data();
    void damagedStore();
    void damagedStoreThatCannotMoveIsNeverWritten();
    void machineStoreIsReadOnly();
    void importMergesUserSections();
};

// Each row holds one value line, the entry name it must parse to and the expected RegValue.
void TestRegistry::parseValues_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<RegValue>("value");
    QTest::newRow("string") << QByteArray("\"A\"=\"text\"") << "A" << RegValue::fromString("text");
    // Backslash escapes for quote, backslash and n are decoded in both the name and the data.
    QTest::newRow("escapes") << QByteArray(R"("q\"n"="c:\\x \"y\"\n")") << "q\"n"
                             << RegValue::fromString("c:\\x \"y\"\n");
    // An escape other than the known ones keeps both the backslash and the letter.
    QTest::newRow("unknown escape kept")
        << QByteArray(R"("A"="a\tb")") << "A" << RegValue::fromString("a\\tb");
    QTest::newRow("utf-8") << QByteArray("\"N\xc3\xa4\"=\"\xe2\x82\xac\"")
                           << QString::fromUtf8("Nä")
                           << RegValue::fromString(QString::fromUtf8("€"));
    // @ stands for the key's default value, whose name is the empty string.
    QTest::newRow("default value") << QByteArray("@=\"d\"") << "" << RegValue::fromString("d");
    QTest::newRow("dword") << QByteArray("\"D\"=dword:0000000a") << "D" << RegValue::fromDWord(10);
    QTest::newRow("dword max") << QByteArray("\"D\"=dword:FFFFFFFF") << "D"
                               << RegValue::fromDWord(0xffffffffu);
    // A dword with fewer than eight digits is accepted: 1f gives 31.
    QTest::newRow("short dword") << QByteArray("\"D\"=dword:1f") << "D" << RegValue::fromDWord(31);
    QTest::newRow("hex") << QByteArray("\"B\"=hex:01,02,ff") << "B"
                         << RegValue::fromBinary(QByteArray("\x01\x02\xff", 3));
    // hex: with no bytes gives an empty binary value, not an error.
    QTest::newRow("hex empty") << QByteArray("\"B\"=hex:") << "B" << RegValue::fromBinary({});
    // A trailing backslash continues the byte list on the next line, after LF or CR LF, with
    // leading blanks skipped; the bytes join into one value.
    QTest::newRow("hex continued") << QByteArray("\"B\"=hex:01,02,\\\r\n  03,\\\n  04") << "B"
                                   << RegValue::fromBinary(QByteArray("\x01\x02\x03\x04", 4));
    // hex(3) is read as plain binary, while hex(7) is refused in parseErrors.
    QTest::newRow("hex(3)") << QByteArray("\"B\"=hex(3):aa") << "B"
                            << RegValue::fromBinary(QByteArray("\xaa", 1));
    // hex(4) is read as a little-endian dword: 02,01,00,00 gives 0x102.
    QTest::newRow("hex(4) is a dword")
        << QByteArray("\"D\"=hex(4):02,01,00,00") << "D" << RegValue::fromDWord(0x102);
    // Blanks around = and after the value are skipped.
    QTest::newRow("blanks around =")
        << QByteArray("\"A\" = \"x\"  ") << "A" << RegValue::fromString("x");
}

// The surrounding lines must add no section and no entry, so exactly one of each is expected; the
// section path keeps the full root spelling.
void TestRegistry::parseValues() {
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    QFETCH(RegValue, value);
    // BOM, CR LF, comments and blank lines around the value
    const QByteArray text = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n; note\r\n"
                            "[HKEY_CURRENT_USER\\K]\r\n" +
                            line + "\r\n\r\n";
    const RegParseResult r = parseRegText(text);
    // QVERIFY2 shows the parser's own error text if a row fails.
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.sections.size(), 1);
    QCOMPARE(r.sections[0].path, QStringLiteral("HKEY_CURRENT_USER\\K"));
    QCOMPARE(r.sections[0].entries.size(), 1);
    QCOMPARE(r.sections[0].entries[0].name, name);
    QVERIFY(r.sections[0].entries[0].value.has_value());
    QCOMPARE(*r.sections[0].entries[0].value, value);
}

void TestRegistry::parseErrors_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    const QByteArray h = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n";
    QTest::newRow("empty file") << QByteArray() << 1 << "empty";
    // For a file of blank lines only, the reported line is the last one, 2.
    QTest::newRow("only blank lines") << QByteArray("\n\n") << 2 << "empty";
    QTest::newRow("no header") << QByteArray("[HKEY_CURRENT_USER\\K]\n") << 1 << "first line";
    QTest::newRow("binary garbage") << QByteArray("\x7f"
                                                  "ELF\x02\x01\x01\0\0\0",
                                                  10)
                                    << 1 << "binary";
    // A NUL inside a value also counts as binary, at the line that holds it; the length 10 keeps
    // it in the array.
    QTest::newRow("nul in body") << h + QByteArray("\"A\"=\"x\0y\"\n", 10) << 4 << "binary";
    QTest::newRow("unclosed key") << h + "[HKEY_CURRENT_USER\\L\n" << 4 << "]";
    QTest::newRow("empty key") << h + "[\\]\n" << 4 << "empty key";
    QTest::newRow("value first") << QByteArray("REGEDIT4\n\"A\"=\"x\"\n") << 2 << "before";
    QTest::newRow("stray text") << h + "A=1\n" << 4 << "unexpected";
    QTest::newRow("unclosed string") << h + "\"A\"=\"abc\n" << 4 << "quote";
    QTest::newRow("unclosed name") << h + "\"A=\"abc\"\n" << 4 << "=";
    QTest::newRow("text after string") << h + "\"A\"=\"a\"b\n" << 4 << "after";
    QTest::newRow("bad dword") << h + "\"D\"=dword:0000000g\n" << 4 << "dword";
    // Nine digits are more than a dword holds and are refused.
    QTest::newRow("long dword") << h + "\"D\"=dword:000000001\n" << 4 << "dword";
    QTest::newRow("bad hex") << h + "\n\"B\"=hex:01,zz,03\n" << 5 << "zz";
    // Each hex byte needs exactly two digits; the message quotes the bad token.
    QTest::newRow("one digit") << h + "\"B\"=hex:01,2\n" << 4 << "\"2\"";
    QTest::newRow("hex gap") << h + "\"B\"=hex:01,,03\n" << 4 << "missing";
    QTest::newRow("bad hex on continuation") << h + "\"B\"=hex:01,\\\n  02,345\n" << 4 << "345";
    QTest::newRow("truncated continuation") << h + "\"B\"=hex:01,02,\\\n  03,\\\n" << 5 << "ends";
    QTest::newRow("truncated at continuation") << h + "\"B\"=hex:01,02,\\" << 4 << "ends";
    // hex(7) is named in the message as unsupported, while an unknown prefix such as qword is
    // called unknown.
    QTest::newRow("unsupported type") << h + "\"M\"=hex(7):00,00\n" << 4 << "hex(7)";
    QTest::newRow("unknown type") << h + "\"Q\"=qword:1\n" << 4 << "unknown";
}

// A failed parse must also return no sections, so callers never get a partial result.
void TestRegistry::parseErrors() {
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, reason);
    const RegParseResult r = parseRegText(text);
    QVERIFY(!r.ok);
    QCOMPARE(r.errorLine, line);
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    QVERIFY(r.sections.isEmpty());
}

// The values cover empty data, the default value, escapes and a NUL in a string, both dword
// extremes and binary long enough to wrap.
void TestRegistry::roundTripThroughFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<RegValue>("value");
    QTest::newRow("string") << "S" << RegValue::fromString("plain");
    QTest::newRow("empty string") << "S" << RegValue::fromString("");
    QTest::newRow("string with quotes and breaks")
        << "S \"q\"" << RegValue::fromString(QString::fromUtf8("a\\b\"c\"\r\nd\0e€", 13));
    QTest::newRow("default value") << "" << RegValue::fromString("d");
    QTest::newRow("dword 0") << "D" << RegValue::fromDWord(0);
    QTest::newRow("dword -1") << "D" << RegValue::fromDWord(0xffffffffu);
    QTest::newRow("binary empty") << "B" << RegValue::fromBinary({});
    QTest::newRow("binary one") << "B" << RegValue::fromBinary(QByteArray(1, '\0'));
    // 300 bytes cannot fit on one line, so the writer must use continuation lines that the reader
    // joins again.
    QTest::newRow("binary wraps") << "B" << RegValue::fromBinary(bytes(300));
}

// Writes one value with a first Registry, which is closed by its scope, then loads the file with a
// second one; the folders in the path do not exist yet, so the flush must create them.
void TestRegistry::roundTripThroughFile() {
    QFETCH(QString, name);
    QFETCH(RegValue, value);
    QTemporaryDir dir;
    const QString file = dir.filePath("cfg/tessaro/user.reg");
    {
        Registry reg;
        // A path with no file yet reports Missing, not damage.
        QCOMPARE(reg.openUserStore(file).outcome, RegLoadReport::Outcome::Missing);
        QVERIFY(reg.createKey(HKCU, "Software\\Norvane\\Tessaro\\1.x"));
        QVERIFY(reg.setValue(HKCU, "Software\\Norvane\\Tessaro\\1.x", name, value));
        QString error;
        QVERIFY2(reg.flush(&error), qPrintable(error));
    }
    Registry reg;
    const RegLoadReport report = reg.openUserStore(file);
    QCOMPARE(report.outcome, RegLoadReport::Outcome::Loaded);
    // Only the written name may come back, so reading adds no values.
    QCOMPARE(reg.valueNames(HKCU, "Software\\Norvane\\Tessaro\\1.x"), QStringList{name});
    const auto back = reg.value(HKCU, "Software\\Norvane\\Tessaro\\1.x", name);
    QVERIFY(back.has_value());
    QCOMPARE(*back, value);
    // A freshly loaded store is not dirty, so loading alone never causes a write.
    QVERIFY(!reg.isDirty());
}

// Compared byte for byte: the parent created along the way gets its own empty section, the default
// value is written as @, quotes and backslashes are escaped, and dwords use eight lower-case hex
// digits.
void TestRegistry::exportLayoutIsExact() {
    Registry reg;
    QVERIFY(reg.createKey(HKCU, "Software\\A\\Empty"));
    QVERIFY(reg.setValue(HKCU, "Software\\A", "", RegValue::fromString("def")));
    QVERIFY(reg.setValue(HKCU, "Software\\A", "Path", RegValue::fromString("c:\\t \"x\"")));
    QVERIFY(reg.setValue(HKCU, "Software\\A", "N", RegValue::fromDWord(10)));
    // The first hex line holds 23 bytes and ends in a backslash at exactly 80 characters (10 + 23
    // × 3 + 1); the other 7 bytes follow, indented by two blanks.
    QVERIFY(reg.setValue(HKCU, "Software\\A", "Bin", RegValue::fromBinary(bytes(30, 1))));
    const QByteArray expected =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software]\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\A]\n"
        "@=\"def\"\n"
        "\"Path\"=\"c:\\\\t \\\"x\\\"\"\n"
        "\"N\"=dword:0000000a\n"
        "\"Bin\"=hex:01,26,4b,70,95,ba,df,04,29,4e,73,98,bd,e2,07,2c,51,76,9b,c0,e5,0a,2f,\\\n"
        "  54,79,9e,c3,e8,0d,32\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\A\\Empty]\n"
        "\n";
    QCOMPARE(reg.exportUserText(), expected);
    // Every exported line, continuation lines included, stays within 80 characters.
    for (const QByteArray& line : reg.exportUserText().split('\n'))
        QVERIFY(line.size() <= 80);
}

// Key and value names match without regard to case, keep the spelling first used, and list in
// insertion order rather than sorted, across a flush and reload.
void TestRegistry::namesIgnoreCaseAndKeepOrder() {
    QTemporaryDir dir;
    const QString file = dir.filePath("user.reg");
    const QStringList keys{"zeta", "Alpha", "mid", "Beta"};
    const QStringList values{"Z", "a", "M", "b"};
    {
        Registry reg;
        reg.openUserStore(file);
        for (const QString& k : keys)
            QVERIFY(reg.createKey(HKCU, "Software\\" + k));
        for (const QString& v : values)
            QVERIFY(reg.setValue(HKCU, "SOFTWARE", v, RegValue::fromDWord(1)));
        // other case reaches the same key and value, keeping the first spelling and place
        QVERIFY(reg.createKey(HKCU, "software\\ALPHA"));
        QVERIFY(reg.setValue(HKCU, "Software", "z", RegValue::fromDWord(2)));
        QVERIFY(reg.flush());
    }
    Registry reg;
    reg.openUserStore(file);
    // After the reload the order is still zeta, Alpha, mid, Beta, not alphabetical.
    QCOMPARE(reg.subKeyNames(HKCU, "software"), keys);
    QCOMPARE(reg.valueNames(HKCU, "Software"), values);
    // The value set through z reads back as 2 under any spelling.
    QCOMPARE(reg.value(HKCU, "sOfTwArE", "Z")->dword, 2u);
    QVERIFY(reg.keyExists(HKCU, "SOFTWARE\\mID"));
    // Deleting a and then setting A appends a new entry, so the old place is not kept: Z, M, b, A.
    QVERIFY(reg.deleteValue(HKCU, "Software", "a"));
    QVERIFY(reg.setValue(HKCU, "Software", "A", RegValue::fromDWord(3)));
    QCOMPARE(reg.valueNames(HKCU, "Software"), (QStringList{"Z", "M", "b", "A"}));
}

void TestRegistry::deleteKeyTakesSubtree() {
    QTemporaryDir dir;
    const QString file = dir.filePath("user.reg");
    {
        Registry reg;
        reg.openUserStore(file);
        // createKey makes every missing key along the path, here five levels deep.
        QVERIFY(reg.createKey(HKCU, "S\\Frames\\Clipboard\\Group\\Deep"));
        QVERIFY(reg.setValue(HKCU, "S\\Frames\\Clipboard\\Group", "v", RegValue::fromDWord(1)));
        QVERIFY(reg.createKey(HKCU, "S\\Frames\\Viewer"));
        QVERIFY(reg.deleteKey(HKCU, "s\\frames\\CLIPBOARD"));
        // The key is already gone, so deleting it again returns false.
        QVERIFY(!reg.deleteKey(HKCU, "S\\Frames\\Clipboard"));
        QVERIFY(reg.flush());
    }
    Registry reg;
    reg.openUserStore(file);
    QVERIFY(!reg.keyExists(HKCU, "S\\Frames\\Clipboard"));
    QVERIFY(!reg.keyExists(HKCU, "S\\Frames\\Clipboard\\Group\\Deep"));
    // Only the untouched sibling remains under Frames.
    QCOMPARE(reg.subKeyNames(HKCU, "S\\Frames"), QStringList{"Viewer"});
    // re-creating starts empty
    QVERIFY(reg.createKey(HKCU, "S\\Frames\\Clipboard\\Group"));
    QVERIFY(reg.valueNames(HKCU, "S\\Frames\\Clipboard\\Group").isEmpty());
}

// Checks path cleanup and the operations that must be refused without any change.
void TestRegistry::pathsAndRefusals() {
    Registry reg;
    // The empty path names the root, which exists even in a fresh registry.
    QVERIFY(reg.keyExists(HKCU, ""));
    // Leading, trailing and doubled backslashes are dropped, so this creates A\B.
    QVERIFY(reg.createKey(HKCU, "\\A\\\\B\\"));
    QVERIFY(reg.keyExists(HKCU, "A\\B"));
    QVERIFY(!reg.deleteKey(HKCU, ""));             // the root stays
    QVERIFY(!reg.createKey(HKCU, "A\\bad\nname")); // would not read back
    // setValue does not create a missing key; it fails instead.
    QVERIFY(!reg.setValue(HKCU, "Missing", "v", RegValue::fromDWord(1)));
    QVERIFY(!reg.deleteValue(HKCU, "A", "nothing"));
    QVERIFY(!reg.value(HKCU, "A", "nothing"));
    QVERIFY(reg.subKeyNames(HKCU, "Missing").isEmpty());
    // A three-character string counts as 8 bytes, (3 + 1) × 2, while a dword counts 4 and binary
    // its own length.
    QCOMPARE(RegValue::fromString("abc").dataSize(), 8);
    QCOMPARE(RegValue::fromDWord(1).dataSize(), 4);
    QCOMPARE(RegValue::fromBinary(bytes(7)).dataSize(), 7);
}

// The store is written only on flush, which creates missing folders with mode 0700 and the file
// with 0600.
void TestRegistry::flushIsLazyAndPrivate() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("config/tessaro");
    const QString file = folder + "/user.reg";
    Registry reg;
    reg.openUserStore(file);
    QVERIFY(reg.createKey(HKCU, "K"));
    QVERIFY(reg.setValue(HKCU, "K", "v", RegValue::fromDWord(1)));
    QVERIFY(!QFile::exists(file)); // nothing before the flush
    QVERIFY(reg.isDirty());
    QVERIFY(reg.flush());
    QVERIFY(!reg.isDirty());
    QCOMPARE(modeOf(file), 0600);
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(dir.filePath("config")), 0700);
    // The file holds exactly what exportUserText returns.
    QCOMPARE(readAll(file), reg.exportUserText());
    // setting the same value again changes nothing
    QVERIFY(reg.setValue(HKCU, "K", "v", RegValue::fromDWord(1)));
    QVERIFY(!reg.isDirty());
    // Only user.reg is present, hidden files included, so no temporary file stays beside it, and
    // no backup exists because there was no earlier store.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"user.reg"});
}

// Each flush keeps the store it replaces as .bak with mode 0600, and destroying a dirty Registry
// flushes it.
void TestRegistry::backupIsThePreviousStore() {
    QTemporaryDir dir;
    const QString file = dir.filePath("user.reg");
    QByteArray first, second;
    {
        Registry reg;
        reg.openUserStore(file);
        reg.createKey(HKCU, "K");
        reg.setValue(HKCU, "K", "v", RegValue::fromDWord(1));
        QVERIFY(reg.flush());
        first = readAll(file);
        QVERIFY(!QFile::exists(file + ".bak")); // there was no store before
        reg.setValue(HKCU, "K", "v", RegValue::fromDWord(2));
        QVERIFY(reg.flush());
        // After the second flush the backup holds the bytes of the first.
        QCOMPARE(readAll(file + ".bak"), first);
        QCOMPARE(modeOf(file + ".bak"), 0600);
        second = readAll(file);
        reg.setValue(HKCU, "K", "v", RegValue::fromDWord(3));
    } // the destructor flushes
    // The destructor's flush moved the second store to .bak and wrote the value 3.
    QCOMPARE(readAll(file + ".bak"), second);
    Registry reg;
    reg.openUserStore(file);
    QCOMPARE(reg.value(HKCU, "K", "v")->dword, 3u);
}

void TestRegistry::damagedStore_data() {
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("haveBackup");
    QTest::addColumn<bool>("haveDefaults");
    QTest::addColumn<QString>("which"); // value "Which" afterwards, empty when none
    QTest::addColumn<int>("outcome");
    const QByteArray h =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Good]\n";
    using O = RegLoadReport::Outcome;
    QTest::newRow("syntax error, backup") << h + "\"Which\"=\"x\"\nWhich=y\n"
                                          << 5 << true << true << "backup" << int(O::FromBackup);
    // 0g is not a hex byte; with no backup, the defaults are loaded.
    QTest::newRow("bad hex, defaults") << h + "\"B\"=hex:0g\n"
                                       << 4 << false << true << "defaults" << int(O::FromDefaults);
    QTest::newRow("truncated continuation, defaults")
        << h + "\"B\"=hex:00,01,\\\n  02,03,\\" << 5 << false << true << "defaults"
        << int(O::FromDefaults);
    QTest::newRow("binary garbage, backup") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << 1 << true
                                            << false << "backup" << int(O::FromBackup);
    // An empty store with no fallback loads as Empty, but is still reported as damaged and moved
    // aside.
    QTest::newRow("empty file, nothing else")
        << QByteArray() << 1 << false << false << "" << int(O::Empty);
    // The backup holds the same damaged bytes, so loading falls through to the defaults.
    QTest::newRow("damaged backup, defaults")
        << h + "\"Which\"=dword:x\n"
        << 4 << true << true << "defaults" << int(O::FromDefaults);
}

// Plants the damaged store and any fallbacks, loads it, and checks the report, the moved copy, the
// loaded values, and what later flushes and loads do to that copy.
void TestRegistry::damagedStore() {
    QFETCH(QByteArray, damaged);
    QFETCH(int, line);
    QFETCH(bool, haveBackup);
    QFETCH(bool, haveDefaults);
    QFETCH(QString, which);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    const QString file = dir.filePath("user.reg");
    const QString defaults = dir.filePath("defaults.reg");
    QVERIFY(writeRaw(file, damaged));
    if (haveBackup) // the last row gives a backup that is itself damaged
        QVERIFY(writeRaw(file + ".bak", which == "backup" ? kBackup : damaged));
    if (haveDefaults)
        QVERIFY(writeRaw(defaults, kDefaults));

    Registry reg;
    // Only this load is given the defaults path; the later loads pass the store alone.
    const RegLoadReport report = reg.openUserStore(file, defaults);
    QCOMPARE(int(report.outcome), outcome);
    QVERIFY(report.damaged());
    QCOMPARE(report.line, line);
    // The damaged file could be moved, so the store stays writable.
    QVERIFY(report.writable);
    // the damaged file is kept byte for byte under a new name
    QVERIFY(!QFile::exists(file));
    QVERIFY(report.movedTo.startsWith(file + ".damaged-"));
    QCOMPARE(readAll(report.movedTo), damaged);
    QVERIFY(report.message.contains(file));
    QVERIFY(report.message.contains(QStringLiteral("line %1").arg(line)));
    QVERIFY(report.message.contains(report.movedTo));
    const auto got = reg.value(HKCU, "Software\\Good", "Which");
    QCOMPARE(got ? got->string : QString(), which);
    // The machine-root section of the defaults lands under neither root.
    QVERIFY(!reg.keyExists(HKLM, "Software\\Skipped"));
    QVERIFY(!reg.keyExists(HKCU, "Software\\Skipped"));

    // the next flush makes a good store again and leaves the damaged copy alone
    QVERIFY(reg.createKey(HKCU, "Software\\Good"));
    QVERIFY(reg.setValue(HKCU, "Software\\Good", "After", RegValue::fromDWord(1)));
    QVERIFY(reg.flush());
    QCOMPARE(readAll(report.movedTo), damaged);
    Registry again;
    // The rewritten store loads with no fallback.
    QCOMPARE(again.openUserStore(file).outcome, RegLoadReport::Outcome::Loaded);
    QCOMPARE(again.value(HKCU, "Software\\Good", "After")->dword, 1u);

    // a second damage does not overwrite the first damaged copy
    QVERIFY(writeRaw(file, damaged));
    Registry third;
    const RegLoadReport second = third.openUserStore(file);
    // A second damage gets its own moved name, so the earlier copy is kept.
    QVERIFY(second.movedTo != report.movedTo);
    QCOMPARE(readAll(report.movedTo), damaged);
    QCOMPARE(readAll(second.movedTo), damaged);
}

// If the damaged store cannot be renamed, the registry is not writable, and every flush is
// refused, even after the folder becomes writable again, so the damaged bytes stay in place.
void TestRegistry::damagedStoreThatCannotMoveIsNeverWritten() {
    if (::geteuid() == 0)
        QSKIP("root can rename in a read-only folder");
    QTemporaryDir dir;
    const QString folder = dir.filePath("ro");
    QVERIFY(QDir().mkdir(folder));
    const QString file = folder + "/user.reg";
    const QByteArray damaged = "not a registry file\n";
    QVERIFY(writeRaw(file, damaged));
    // Without write permission on the folder the rename fails.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    Registry reg;
    const RegLoadReport report = reg.openUserStore(file);
    QVERIFY(report.damaged());
    QVERIFY(!report.writable);
    QVERIFY(report.movedTo.isEmpty());
    QVERIFY(report.message.contains("not be moved"));
    // Changes are still accepted in memory; only the flush fails.
    QVERIFY(reg.createKey(HKCU, "K"));
    QString error;
    QVERIFY(!reg.flush(&error));
    QVERIFY(error.contains(file));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // With write access back, the flush is still refused, because writability was settled at load.
    QVERIFY(!reg.flush());
    QCOMPARE(readAll(file), damaged);
}

// The machine store keeps only machine-root sections from its file and refuses every change.
void TestRegistry::machineStoreIsReadOnly() {
    QTemporaryDir dir;
    const QString machine = dir.filePath("machine.reg");
    QVERIFY(writeRaw(machine, "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\Text "
                              "Converters\\Import\\MSWord6]\n"
                              "\"Name\"=\"Word 6.0/95\"\n\n"
                              "[HKEY_CURRENT_USER\\Ignored]\n"));
    Registry reg;
    QCOMPARE(reg.openMachineStore(machine), QString());
    const QString key = "Software\\Microsoft\\Shared Tools\\Text Converters\\Import";
    // The file spells SOFTWARE in upper case and this lookup uses Software; the value Name is also
    // found as name below.
    QCOMPARE(reg.subKeyNames(HKLM, key), QStringList{"MSWord6"});
    QCOMPARE(reg.value(HKLM, key + "\\MSWord6", "name")->string, QStringLiteral("Word 6.0/95"));
    QVERIFY(!reg.keyExists(HKCU, "Ignored"));
    // createKey on an existing machine key only opens it and succeeds, while making a new one
    // fails.
    QVERIFY(reg.createKey(HKLM, key)); // exists: opening is fine
    QVERIFY(!reg.createKey(HKLM, key + "\\New"));
    QVERIFY(!reg.setValue(HKLM, key + "\\MSWord6", "Name", RegValue::fromString("x")));
    QVERIFY(!reg.deleteValue(HKLM, key + "\\MSWord6", "Name"));
    QVERIFY(!reg.deleteKey(HKLM, key));
    // Refused changes leave the registry clean.
    QVERIFY(!reg.isDirty());

    // A missing machine file is not an error, and it leaves the machine tree empty.
    QCOMPARE(reg.openMachineStore(dir.filePath("missing.reg")), QString());
    QVERIFY(reg.subKeyNames(HKLM, "").isEmpty());
    QVERIFY(writeRaw(machine, "Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"x\"=hex:zz\n"));
    const QString problem = reg.openMachineStore(machine);
    QVERIFY(problem.contains(machine));
    QVERIFY(problem.contains("line 3"));
    // A failed load leaves the machine tree empty rather than partly filled.
    QVERIFY(reg.subKeyNames(HKLM, "").isEmpty());
    // 57 is the length of the text just written (37 + 9 + 11 bytes), so the file was not
    // rewritten.
    QCOMPARE(readAll(machine).size(), 57); // never touched

    // TESSARO_MACHINE_REG overrides the machine file path; without it a fixed path under /etc/xdg
    // is used.
    qputenv("TESSARO_MACHINE_REG", machine.toUtf8());
    QCOMPARE(Registry::defaultMachineFile(), machine);
    qunsetenv("TESSARO_MACHINE_REG");
    QCOMPARE(Registry::defaultMachineFile(), QStringLiteral("/etc/xdg/tessaro/machine.reg"));
    // The user file goes under XDG_CONFIG_HOME when that is set, otherwise under .config in the
    // home folder.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QCOMPARE(Registry::defaultUserFile(), dir.path() + "/tessaro/user.reg");
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(Registry::defaultUserFile(), QDir::homePath() + "/.config/tessaro/user.reg");
}

// Import merges current-user sections: a name set to - deletes that value, a [-path] section
// deletes that key with its subtree, existing values are overwritten in place, new ones are
// appended, and machine-root sections are skipped.
void TestRegistry::importMergesUserSections() {
    QTemporaryDir dir;
    const QString defaults = dir.filePath("defaults.reg");
    QVERIFY(writeRaw(defaults, "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_CURRENT_USER\\Software\\N\\1.x]\n"
                               "\"Keep\"=dword:00000001\n"
                               "\"Over\"=\"new\"\n"
                               "\"Gone\"=-\n\n"
                               "[-HKEY_CURRENT_USER\\Software\\N\\Old]\n\n"
                               "[HKCU\\Software\\N\\Short]\n\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\N]\n"
                               "\"Machine\"=\"no\"\n"));
    Registry reg;
    // Old has a child before the import, so the [-...] section must remove both.
    QVERIFY(reg.createKey(HKCU, "Software\\N\\Old\\Sub"));
    QVERIFY(reg.createKey(HKCU, "Software\\N\\1.x"));
    QVERIFY(reg.setValue(HKCU, "Software\\N\\1.x", "Over", RegValue::fromString("old")));
    QVERIFY(reg.setValue(HKCU, "Software\\N\\1.x", "Gone", RegValue::fromString("x")));
    QVERIFY(reg.setValue(HKCU, "Software\\N\\1.x", "Mine", RegValue::fromString("m")));
    QString error;
    QVERIFY2(reg.importFile(defaults, &error), qPrintable(error));
    // Over keeps its first place with the new data, Gone is removed, Mine stays and Keep is
    // appended.
    QCOMPARE(reg.valueNames(HKCU, "Software\\N\\1.x"), (QStringList{"Over", "Mine", "Keep"}));
    QCOMPARE(reg.value(HKCU, "Software\\N\\1.x", "Over")->string, QStringLiteral("new"));
    // Old is gone, and Short was created through the HKCU short form.
    QCOMPARE(reg.subKeyNames(HKCU, "Software\\N"), (QStringList{"1.x", "Short"}));
    QVERIFY(!reg.valueNames(HKCU, "Software\\N").contains("Machine"));
    // The machine section is written under neither root.
    QVERIFY(!reg.keyExists(HKLM, "Software\\N"));

    // a file that does not parse changes nothing
    const QByteArray before = reg.exportUserText();
    QVERIFY(
        writeRaw(defaults, "Windows Registry Editor Version 5.00\n[HKCU\\X]\n\"a\"=dword:1\n!\n"));
    QVERIFY(!reg.importFile(defaults, &error));
    QVERIFY(error.contains(defaults));
    QVERIFY(error.contains("line 4"));
    QCOMPARE(reg.exportUserText(), before);
    // A missing file also fails the import.
    QVERIFY(!reg.importFile(dir.filePath("missing.reg"), &error));
}

// Runs the test case without a GUI application; the moc include builds the Q_OBJECT code for this
// class, which is declared in the source file.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
