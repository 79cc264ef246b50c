/*
 * Tests TExRegistry over a platform::Registry that is either in memory or loaded from a file. The
 * cases cover how OpenKey resolves relative, absolute and root paths, how typed values survive a
 * flush and reload of the user file, and which exception texts failed reads and writes carry. They
 * also check how binary values and the 100-byte font record are stored, when lazy writes reach
 * disk, and that the machine root refuses changes. Each case builds its own store and wraps it.
 * Results are checked back through TExRegistry or read straight from the store, so both the
 * wrapper and the stored bytes are tested.
 */
#include "settings/exregistry.h"

#include "platform/registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace tessaro;
using platform::RegRoot;
using platform::RegValue;

namespace {

// Nested key path under the current-user root, shared by the cases that need more than one level
// of keys.
const QString kProduct = QStringLiteral("Software\\Norvane\\Tessaro\\1.x");

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a `contains` check on it fails instead of
    // the test stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the call threw, or empty.
QString thrown(const std::function<void()>& call) {
    try {
        call();
    } catch (const ERegistryException& e) {
        // Only ERegistryException is caught, and its what() text is what the error rows compare;
        // any other exception leaves the test case.
        return QString::fromStdString(e.what());
    }
    return QString();
}

} // namespace

// Each private slot is one QTest case; a slot ending in _data supplies the rows for the slot of
// the same name without the suffix.
class TestExRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openKeyPaths();
    void valuesThroughTheFile();
    void errorTexts_data();
    void errorTexts();
    void binaryIntoBuffers();
    void fontRecordIsExact();
    void fontNameLimits();
    void readFontOnMissingValueKeepsFont();
    void lazyWrite();
    void machineRootIsReadOnly();
};

void TestExRegistry::openKeyPaths() {
    platform::Registry store;
    TExRegistry reg(store);
    // A new wrapper has no current key, and opening a missing key without the create flag fails.
    QVERIFY(!reg.HasCurrentKey());
    QVERIFY(!reg.OpenKey("Software\\Missing", false));
    // no key open: relative paths start at the root
    QVERIFY(reg.OpenKey(kProduct, true));
    QCOMPARE(reg.CurrentPath(), kProduct);
    // relative to the open key
    QVERIFY(reg.OpenKey("Frames\\Clipboard", true));
    QCOMPARE(reg.CurrentPath(), kProduct + "\\Frames\\Clipboard");
    // a failed open leaves the current key
    QVERIFY(!reg.OpenKey("Nothing", false));
    // A failing absolute path also leaves the current key as it was.
    QVERIFY(!reg.OpenKey("\\Software\\Nothing", false));
    QCOMPARE(reg.CurrentPath(), kProduct + "\\Frames\\Clipboard");
    // absolute with a leading backslash
    QVERIFY(reg.OpenKey("\\" + kProduct + "\\Layout", true));
    QCOMPARE(reg.CurrentPath(), kProduct + "\\Layout");
    QVERIFY(reg.KeyExists("\\" + kProduct + "\\Frames"));
    QVERIFY(!reg.KeyExists("Frames")); // relative to Layout
    QVERIFY(reg.OpenKey("\\", false)); // the root itself
    QCOMPARE(reg.CurrentPath(), QString());
    // Path parts match without regard to case, since this opens the key created as kProduct; the
    // listed child keeps its stored spelling.
    QVERIFY(reg.OpenKey("software\\NORVANE", false));
    QStringList names;
    reg.GetKeyNames(names);
    QCOMPARE(names, QStringList{"Tessaro"});
    // DeleteKey removes the whole subtree: the deepest key created earlier is gone from the store
    // afterwards.
    QVERIFY(reg.DeleteKey("Tessaro\\1.x"));
    QVERIFY(!store.keyExists(RegRoot::CurrentUser, kProduct + "\\Frames\\Clipboard"));
    reg.CloseKey();
    QVERIFY(!reg.HasCurrentKey());
    // With no key open the list comes back empty, and the names left from the previous call are
    // replaced, not appended to.
    reg.GetKeyNames(names);
    QVERIFY(names.isEmpty());
}

// Writes happen in an inner scope whose store is flushed and destroyed; a second store then loads
// the file, so every check passes through the file format.
void TestExRegistry::valuesThroughTheFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("user.reg");
    // The blob holds zero and high bytes, which a text-based store must keep exactly.
    const QByteArray blob("\x00\x01\xfe\xff", 4);
    {
        platform::Registry store;
        store.openUserStore(file);
        TExRegistry reg(store);
        QVERIFY(reg.OpenKey(kProduct, true));
        // The embedded quotes must survive the quoting used by the file format.
        reg.WriteString("Name", "Tessaro \"1.x\"");
        reg.WriteInteger("Neg", -5);
        reg.WriteBool("On", true);
        reg.WriteBool("Off", false);
        reg.WriteBinaryData("Blob", blob.constData(), int(blob.size()));
        QVERIFY(store.flush());
    }
    platform::Registry store;
    QCOMPARE(store.openUserStore(file).outcome, platform::RegLoadReport::Outcome::Loaded);
    TExRegistry reg(store);
    QVERIFY(reg.OpenKeyReadOnly(kProduct));
    QStringList names;
    reg.GetValueNames(names);
    // Value names come back in the order they were written, with the case they were written in.
    QCOMPARE(names, (QStringList{"Name", "Neg", "On", "Off", "Blob"}));
    // Value lookups ignore case, as key lookups do.
    QCOMPARE(reg.ReadString("name"), QStringLiteral("Tessaro \"1.x\""));
    QCOMPARE(reg.ReadInteger("NEG"), -5);
    QCOMPARE(reg.ReadBool("On"), true);
    QCOMPARE(reg.ReadBool("Off"), false);
    // Booleans are stored as integers, so true reads back through ReadInteger as 1.
    QCOMPARE(reg.ReadInteger("On"), 1);
    QCOMPARE(reg.GetDataSize("Blob"), 4);
    QCOMPARE(reg.GetDataSize("Neg"), 4);
    // Strings are sized in two-byte units with a terminator: the 13 characters of the stored name
    // plus one give 2 * 14 = 28.
    QCOMPARE(reg.GetDataSize("Name"), 2 * (13 + 1));
    // A missing value reports -1 from GetDataSize, and ReadString of a missing value returns empty
    // instead of throwing.
    QCOMPARE(reg.GetDataSize("Missing"), -1);
    QCOMPARE(reg.ReadString("Missing"), QString());
    char buf[4] = {};
    QCOMPARE(reg.ReadBinaryData("Blob", buf, 4), 4);
    QCOMPARE(QByteArray(buf, 4), blob);
    // a read-only key refuses writes with the platform's text
    QCOMPARE(thrown([&] { reg.WriteInteger("Neg", 1); }),
             QStringLiteral("Failed to set data for 'Neg'"));
    // Deleting under a read-only key returns false rather than throwing.
    QVERIFY(!reg.DeleteValue("Neg"));
}

// Each row gives the operation, the value name and the exception text expected; an empty text
// means the call must not throw.
void TestExRegistry::errorTexts_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer missing") << "int"
                                     << "Gone"
                                     << "Failed to get data for 'Gone'";
    QTest::newRow("bool missing") << "bool"
                                  << "Gone"
                                  << "Failed to get data for 'Gone'";
    QTest::newRow("integer of a string") << "int"
                                         << "Str"
                                         << "Invalid data type for 'Str'";
    QTest::newRow("bool of binary") << "bool"
                                    << "Bin"
                                    << "Invalid data type for 'Bin'";
    QTest::newRow("string of an integer") << "string"
                                          << "Int"
                                          << "Invalid data type for 'Int'";
    QTest::newRow("binary of an integer") << "binary"
                                          << "Int"
                                          << "Invalid data type for 'Int'";
    // An 8-byte value read into the 4-byte buffer reports a type error, not a size error.
    QTest::newRow("binary larger than buffer") << "binary"
                                               << "Bin"
                                               << "Invalid data type for 'Bin'";
    // A missing binary value throws nothing and returns 0, as the lambda checks.
    QTest::newRow("binary missing") << "binary"
                                    << "Gone"
                                    << "";
    QTest::newRow("write without key") << "write"
                                       << "X"
                                       << "Failed to set data for 'X'";
    // The integer 7 reads as a bool without error.
    QTest::newRow("bool of an integer") << "bool"
                                        << "Int"
                                        << "";
}

void TestExRegistry::errorTexts() {
    QFETCH(QString, op);
    QFETCH(QString, name);
    QFETCH(QString, text);
    platform::Registry store;
    TExRegistry reg(store);
    // All three types are written under the same key for every row; only the "write" row then
    // closes the key, so its write has no key to go to.
    QVERIFY(reg.OpenKey("K", true));
    reg.WriteString("Str", "1");
    reg.WriteInteger("Int", 7);
    reg.WriteBinaryData("Bin", "abcdefgh", 8);
    if (op == "write")
        reg.CloseKey();
    char buf[4] = {};
    const QString got = thrown([&] {
        if (op == "int")
            reg.ReadInteger(name);
        else if (op == "bool")
            QVERIFY(reg.ReadBool(name)); // 7 reads as true
        else if (op == "string")
            reg.ReadString(name);
        else if (op == "binary")
            QCOMPARE(reg.ReadBinaryData(name, buf, 4), 0);
        else
            reg.WriteInteger(name, 1);
    });
    QCOMPARE(got, text);
    // This holds for every row, including the rows that throw, so no failing read writes into the
    // buffer.
    QCOMPARE(QByteArray(buf, 4), QByteArray(4, '\0')); // a failed read copies nothing
}

void TestExRegistry::binaryIntoBuffers() {
    platform::Registry store;
    TExRegistry reg(store);
    QVERIFY(reg.OpenKey("K", true));
    reg.WriteBinaryData("B", "\x01\x02\x03", 3);
    // A zero-length write with a null pointer stores an empty value rather than failing.
    reg.WriteBinaryData("Empty", nullptr, 0);
    char big[6];
    memset(big, 0x55, sizeof big);
    // With a buffer larger than the data, only the 3 stored bytes are copied and the return value
    // is 3.
    QCOMPARE(reg.ReadBinaryData("B", big, 6), 3);
    QCOMPARE(QByteArray(big, 6), QByteArray("\x01\x02\x03\x55\x55\x55", 6)); // rest untouched
    QCOMPARE(reg.ReadBinaryData("Empty", big, 6), 0);
    QCOMPARE(reg.GetDataSize("Empty"), 0);
    // A buffer too small for the value gives the same type-error text as in errorTexts.
    QCOMPARE(thrown([&] { reg.ReadBinaryData("B", big, 2); }),
             QStringLiteral("Invalid data type for 'B'"));
}

void TestExRegistry::fontRecordIsExact() {
    platform::Registry store;
    TExRegistry reg(store);
    QVERIFY(reg.OpenKey("Make-up\\Clips", true));
    TFontData font;
    font.PixelsPerInch = 96;
    font.Charset = 1;
    font.Color = 0x00ff8040;
    font.Size = 10;
    font.Name = "DejaVu Sans";
    font.Pitch = 2;
    font.Style = 5; // bold, underline
    reg.WriteFont("Font", font);
    // The record is four 4-byte little-endian fields (96 as 60, Charset 1, the colour 0x00ff8040
    // as 4080ff00, and 10 as 0a), then an 81-byte name field holding the name's 11 bytes and 70
    // zero bytes, then Pitch 2, Style 5 and one zero byte: 16 + 81 + 3 = 100.
    const QByteArray expected = QByteArray::fromHex("60000000"
                                                    "01000000"
                                                    "4080ff00"
                                                    "0a000000"
                                                    "44656a6156752053616e73") +
                                QByteArray(70, '\0') + QByteArray::fromHex("020500");
    QCOMPARE(expected.size(), 100);
    // The raw bytes are read straight from the store, bypassing TExRegistry, so the layout itself
    // is checked.
    const auto stored = store.value(RegRoot::CurrentUser, "Make-up\\Clips", "Font");
    QVERIFY(stored.has_value());
    QCOMPARE(stored->bytes.toHex(), expected.toHex());
    TFontData back;
    // Presetting a different name shows that ReadFont overwrote it.
    back.Name = "other";
    reg.ReadFont("Font", back);
    QCOMPARE(back, font);
}

void TestExRegistry::fontNameLimits() {
    platform::Registry store;
    TExRegistry reg(store);
    QVERIFY(reg.OpenKey("K", true));
    TFontData font;
    font.Name = QString(85, 'x');
    reg.WriteFont("Long", font);
    TFontData back;
    reg.ReadFont("Long", back);
    // An 85-character name is stored as 80, which leaves at least one zero in the 81-byte name
    // field.
    QCOMPARE(back.Name, QString(80, 'x'));
    // a multi-byte character that would not fit whole is left out
    font.Name = QString(79, 'y') + QString::fromUtf8("é");
    reg.WriteFont("Cut", font);
    reg.ReadFont("Cut", back);
    // After 79 one-byte characters, the accented character needs more than the one byte left under
    // the 80-byte limit, so it is dropped whole.
    QCOMPARE(back.Name, QString(79, 'y'));

    // a record written elsewhere with no zero in the 81-byte name field
    QByteArray rec(100, '\0');
    // Bytes 16 to 96 fill all 81 bytes of the name field; byte 97 is the pitch.
    for (int i = 16; i < 97; ++i)
        rec[i] = 'n';
    rec[97] = 1;
    QVERIFY(store.setValue(RegRoot::CurrentUser, "K", "Full", RegValue::fromBinary(rec)));
    reg.ReadFont("Full", back);
    // With no zero in the field, the reader takes all 81 bytes as the name and still finds the
    // pitch after it.
    QCOMPARE(back.Name, QString(81, 'n'));
    QCOMPARE(back.Pitch, quint8(1));
}

void TestExRegistry::readFontOnMissingValueKeepsFont() {
    platform::Registry store;
    TExRegistry reg(store);
    QVERIFY(reg.OpenKey("K", true));
    TFontData font;
    font.Name = "Kept";
    font.Size = 31;
    // The copy allows every field to be compared after ReadFont finds no value.
    const TFontData before = font;
    reg.ReadFont("Missing", font);
    QCOMPARE(font, before);
}

void TestExRegistry::lazyWrite() {
    QTemporaryDir dir;
    const QString file = dir.filePath("user.reg");
    platform::Registry store;
    store.openUserStore(file);
    TExRegistry reg(store);
    // Lazy writing is on by default.
    QVERIFY(reg.LazyWrite());
    QVERIFY(reg.OpenKey("K", true));
    reg.WriteInteger("v", 1);
    reg.CloseKey();
    QVERIFY(!QFile::exists(file)); // lazily: only at the owner's flush
    reg.SetLazyWrite(false);
    QVERIFY(reg.OpenKey("K", true));
    reg.WriteInteger("v", 2);
    // With lazy writing off, the write still waits for CloseKey.
    QVERIFY(!QFile::exists(file));
    reg.CloseKey();
    // The file is in the .reg text form, with the integer written as eight hex digits.
    QVERIFY(readAll(file).contains("\"v\"=dword:00000002"));
}

void TestExRegistry::machineRootIsReadOnly() {
    QTemporaryDir dir;
    const QString machine = dir.filePath("machine.reg");
    QFile f(machine);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A minimal machine file: header, one key section under the machine root, and one string
    // value.
    f.write("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\X]\n"
            "\"Path\"=\"/opt/x\"\n");
    f.close();
    platform::Registry store;
    // An empty string means the machine file loaded without error.
    QCOMPARE(store.openMachineStore(machine), QString());
    TExRegistry reg(store);
    reg.SetRootKey(TRootKey::LocalMachine);
    // The create flag is harmless for a key that already exists.
    QVERIFY(reg.OpenKey("Software\\X", true)); // existing: fine
    QCOMPARE(reg.ReadString("Path"), QStringLiteral("/opt/x"));
    // Creating a new key under the machine root fails.
    QVERIFY(!reg.OpenKey("Software\\Y", true));
    QCOMPARE(thrown([&] { reg.WriteString("Path", "x"); }),
             QStringLiteral("Failed to set data for 'Path'"));
    // Deleting a machine key is refused.
    QVERIFY(!reg.DeleteKey("\\Software\\X"));
    reg.SetRootKey(TRootKey::CurrentUser);
    // Changing the root key closes the open key.
    QVERIFY(!reg.HasCurrentKey());
    // The key exists only under the machine root, so it is not found under the current-user root.
    QVERIFY(!reg.KeyExists("Software\\X"));
}

QTEST_GUILESS_MAIN(TestExRegistry)
#include "tst_exregistry.moc"
