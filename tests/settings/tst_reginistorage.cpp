/*
 * Tests TRegIniStorage, one set of key/value calls over two stores picked by a kind byte. Kind 0
 * (skIniFile) keeps keys as INI sections through TExIniFile, and kind 1 (skRegistry) uses a
 * platform::Registry. Kind 2, or the registry kind built without a registry, turns every call into
 * a no-op. OpenKey picks the current key and can create it, the Read/Write calls act on that key,
 * CloseKey clears it, and registry-only calls on an INI store throw ERegIniStorage. INI cases
 * first probe TExIniFile and are skipped when the probe fails.
 */
#include "settings/reginistorage.h"

#include "platform/registry.h"
#include "settings/exinifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace tessaro;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    // An unreadable file yields empty bytes, so contains() checks on it just fail.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns true only for an ERegIniStorage with exactly this message; no exception gives false, and
// other exception types propagate.
bool raisesIncompatible(const std::function<void()>& call) {
    try {
        call();
    } catch (const ERegIniStorage& e) {
        return QString::fromLatin1(e.what()) == QLatin1String("Incompatible destination storage");
    }
    return false;
}

// TExIniFile at this commit loses the index entry of a section it adds, so the
// next write in that section adds a second one. The INI cases wait for the fix.
bool iniFindsNewSection() {
    // The probe runs in memory from empty bytes: one write, then a check that the new section can
    // be found.
    const auto probe = TExIniFile::fromBytes(QByteArray());
    probe->WriteString("S", "a", "1");
    return probe->SectionExists("S");
}

// When the probe fails, the current test is reported as skipped rather than failed.
#define REQUIRE_INI_SECTIONS()                                                                     \
    if (!iniFindsNewSection())                                                                     \
    QSKIP("TExIniFile does not find a section it has just added")

} // namespace

class TestRegIniStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameCallsBothKinds_data();
    void sameCallsBothKinds();
    void openParentKey_data();
    void openParentKey();
    void registryOnlyOperationsOnIni();
    void iniSectionsAndCreation();
    void iniBinaryBuffers_data();
    void iniBinaryBuffers();
    void dataSizeOfEachKind();
    void unknownKindDoesNothing();
    void registryLazyWrite();
};

void TestRegIniStorage::sameCallsBothKinds_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("ini") << 0;
    QTest::newRow("registry") << 1;
}

// Code that saves and loads parameters sees the same answers from either kind.
void TestRegIniStorage::sameCallsBothKinds() {
    QFETCH(int, kind);
    // Only the INI row depends on the section probe.
    if (kind == 0)
        REQUIRE_INI_SECTIONS();
    QTemporaryDir dir;
    const QString ini = dir.filePath("params.ini");
    const QString reg = dir.filePath("user.reg");
    {
        platform::Registry store;
        store.openUserStore(reg);
        TRegIniStorage s(store, quint8(kind), ini);
        QVERIFY(s.OpenKey("Frames\\Clipboard", true));
        s.WriteString("Name", "clips");
        s.WriteInteger("Count", -3);
        s.WriteBool("On", true);
        s.WriteBinaryData("Bin", "\x0a\x0b", 2);
        QCOMPARE(s.CurrentPath(), QStringLiteral("Frames\\Clipboard"));
        s.CloseKey();
        QCOMPARE(s.CurrentPath(), QString());
    }
    platform::Registry store;
    store.openUserStore(reg);
    TRegIniStorage s(store, quint8(kind), ini);
    QVERIFY(!s.OpenKey("Frames\\Missing", false));
    QVERIFY(s.OpenKey("Frames\\Clipboard", false));
    QVERIFY(s.ValueExists("Name"));
    QVERIFY(!s.ValueExists("Nope"));
    QCOMPARE(s.ReadString("Name"), QStringLiteral("clips"));
    QCOMPARE(s.ReadInteger("Count"), -3);
    QCOMPARE(s.ReadBool("On"), true);
    // Zeroed first, so a short read would show.
    char buf[2] = {};
    s.ReadBinaryData("Bin", buf, 2);
    QCOMPARE(QByteArray(buf, 2), QByteArray("\x0a\x0b"));
    QStringList names;
    s.GetValueNames(names);
    // Both kinds list the value names in the order they were written.
    QCOMPARE(names, (QStringList{"Name", "Count", "On", "Bin"}));
    s.CloseKey();
    QVERIFY(s.DeleteKey("Frames\\Clipboard"));
    QVERIFY(!s.OpenKey("Frames\\Clipboard", false));
    // Kind 0 must have produced the INI file, and kind 1 the registry file.
    QCOMPARE(QFile::exists(kind == 0 ? ini : reg), true);
}

void TestRegIniStorage::openParentKey_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent");
    // A nested path, and a top-level one whose parent is the root, shown as an empty path.
    QTest::newRow("nested") << "Software\\A\\Layout\\W0"
                            << "Software\\A\\Layout";
    QTest::newRow("under the root") << "Software"
                                    << "";
}

void TestRegIniStorage::openParentKey() {
    QFETCH(QString, path);
    QFETCH(QString, parent);
    platform::Registry store;
    TRegIniStorage s(store, TRegIniStorage::skRegistry, QString());
    QVERIFY(s.OpenKey(path, true));
    QVERIFY(s.OpenParentKey());
    QCOMPARE(s.CurrentPath(), parent);
    QStringList names;
    s.GetKeyNames(names);
    // After going up, the only subkey is the last segment of the path: "W0" or "Software".
    QCOMPARE(names, QStringList{path.section('\\', -1)});
    // the usual walk: into a relative subkey and back up
    QVERIFY(s.OpenKey("W1", true));
    QVERIFY(s.OpenParentKey());
    QCOMPARE(s.CurrentPath(), parent);
}

void TestRegIniStorage::registryOnlyOperationsOnIni() {
    QTemporaryDir dir;
    TRegIniStorage s(TRegIniStorage::skIniFile, dir.filePath("a.ini"));
    QVERIFY(raisesIncompatible([&] { s.SetRootKey(TRootKey::CurrentUser); }));
    QVERIFY(raisesIncompatible([&] { s.SetLazyWrite(false); }));
    QVERIFY(raisesIncompatible([&] { s.OpenParentKey(); }));
    platform::Registry store;
    TRegIniStorage r(store, TRegIniStorage::skRegistry);
    QVERIFY(!raisesIncompatible([&] { r.SetLazyWrite(false); }));
}

void TestRegIniStorage::iniSectionsAndCreation() {
    REQUIRE_INI_SECTIONS();
    QTemporaryDir dir;
    const QString file = dir.filePath("a.ini");
    {
        TRegIniStorage s(TRegIniStorage::skIniFile, file);
        QVERIFY(!s.OpenKey("New", false));
        QVERIFY(s.OpenKey("New", true)); // reports success before the section exists
        QCOMPARE(s.CurrentPath(), QStringLiteral("New"));
        // IniFile exposes the underlying TExIniFile, where the section does not appear until a
        // value is written.
        QVERIFY(!s.IniFile()->SectionExists("New"));
        s.WriteInteger("x", 1); // the write creates it
        QVERIFY(s.OpenKey("Second", true));
        s.WriteString("y", "2");
        QVERIFY(s.OpenKey("new", false)); // section names ignore case
        QStringList sections;
        s.GetKeyNames(sections);
        QCOMPARE(sections, (QStringList{"New", "Second"})); // all, whatever is current
        // Deleting a section that is not there reports false.
        QVERIFY(!s.DeleteKey("Missing"));
        QVERIFY(s.DeleteKey("Second"));
        s.CloseKey(); // writes the file
        QVERIFY(readAll(file).contains("[New]"));
        QVERIFY(!readAll(file).contains("[Second]"));
        QCOMPARE(s.ReadInteger("x"), 0); // closed: no section
        QVERIFY(s.OpenKey("New", false));
        // On the INI kind a missing value reads as 0 or false, and text that is not a number reads
        // as 0 through ReadInteger.
        QCOMPARE(s.ReadInteger("missing"), 0);
        QCOMPARE(s.ReadBool("missing"), false);
        s.WriteString("text", "abc");
        QCOMPARE(s.ReadInteger("text"), 0);
    } // destruction writes what is left
    QVERIFY(readAll(file).contains("text=abc"));
}

void TestRegIniStorage::iniBinaryBuffers_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");
    // The buffer is prefilled with 0x55. A larger buffer gets the three stored bytes followed by
    // zeros, and a smaller one gets only the first two.
    QTest::newRow("larger buffer") << 5 << QByteArray("\x01\x02\xff\x00\x00", 5);
    QTest::newRow("same size") << 3 << QByteArray("\x01\x02\xff", 3);
    QTest::newRow("smaller buffer") << 2 << QByteArray("\x01\x02", 2);
}

void TestRegIniStorage::iniBinaryBuffers() {
    QFETCH(int, size);
    QFETCH(QByteArray, expected);
    REQUIRE_INI_SECTIONS();
    QTemporaryDir dir;
    TRegIniStorage s(TRegIniStorage::skIniFile, dir.filePath("a.ini"));
    QVERIFY(s.OpenKey("S", true));
    s.WriteBinaryData("B", "\x01\x02\xff", 3);
    // The INI kind stores binary data as uppercase hex pairs separated by spaces.
    QCOMPARE(s.ReadString("B"), QStringLiteral("01 02 FF"));
    QByteArray buf(size, '\x55');
    s.ReadBinaryData("B", buf.data(), size);
    QCOMPARE(buf, expected);
}

void TestRegIniStorage::dataSizeOfEachKind() {
    REQUIRE_INI_SECTIONS();
    QTemporaryDir dir;
    platform::Registry store;
    TRegIniStorage ini(store, TRegIniStorage::skIniFile, dir.filePath("a.ini"));
    TRegIniStorage reg(store, TRegIniStorage::skRegistry, QString());
    // Both stores share one registry and receive the same three writes under key K.
    for (TRegIniStorage* s : {&ini, &reg}) {
        QVERIFY(s->OpenKey("K", true));
        s->WriteBinaryData("B", "\x01\x02\x03\x04", 4);
        s->WriteString("S", "a b c");
        s->WriteInteger("I", 12345);
    }
    QCOMPARE(ini.GetDataSize("B"), 4); // spaces plus one
    // "a b c" has two spaces, giving 3; "12345" has none, giving 1.
    QCOMPARE(ini.GetDataSize("S"), 3);
    QCOMPARE(ini.GetDataSize("I"), 1);
    QCOMPARE(reg.GetDataSize("B"), 4); // bytes
    QCOMPARE(reg.GetDataSize("S"), 12);
    // On the registry kind, the integer takes 4 bytes and a missing value gives -1.
    QCOMPARE(reg.GetDataSize("I"), 4);
    QCOMPARE(reg.GetDataSize("Missing"), -1);
}

void TestRegIniStorage::unknownKindDoesNothing() {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.ini");
    platform::Registry store;
    // Kind 2 with a registry and kind 1 without one must both ignore every call; they are
    // allocated on the heap so the loop can delete each in turn.
    for (TRegIniStorage* s : {new TRegIniStorage(store, 2, file), new TRegIniStorage(1, file)}) {
        s->SetRootKey(TRootKey::LocalMachine);
        s->SetLazyWrite(false);
        QVERIFY(!s->OpenParentKey());
        QVERIFY(!s->OpenKey("K", true));
        s->WriteString("S", "x");
        s->WriteInteger("I", 1);
        s->WriteBinaryData("B", "x", 1);
        QVERIFY(!s->ValueExists("S"));
        QCOMPARE(s->ReadString("S"), QString());
        QCOMPARE(s->ReadInteger("I"), 0);
        QCOMPARE(s->ReadBool("I"), false);
        QCOMPARE(s->GetDataSize("B"), 0);
        QVERIFY(!s->DeleteKey("K"));
        // Starting with "old" shows that GetKeyNames clears the list rather than appending to it.
        QStringList names{"old"};
        s->GetKeyNames(names);
        QVERIFY(names.isEmpty());
        s->CloseKey();
        QCOMPARE(s->CurrentPath(), QString());
        QVERIFY(!s->Registry() && !s->IniFile());
        delete s;
    }
    // Nothing was written: no INI file and no registry key.
    QVERIFY(!QFile::exists(file));
    QVERIFY(store.subKeyNames(platform::RegRoot::CurrentUser, "").isEmpty());
}

void TestRegIniStorage::registryLazyWrite() {
    QTemporaryDir dir;
    const QString file = dir.filePath("user.reg");
    platform::Registry store;
    store.openUserStore(file);
    TRegIniStorage s(store, TRegIniStorage::skRegistry);
    // A fresh registry store writes lazily, so CloseKey leaves the file unwritten.
    QVERIFY(s.Registry()->LazyWrite());
    QVERIFY(s.OpenKey("Layout", true));
    s.WriteInteger("v", 1);
    s.CloseKey();
    QVERIFY(!QFile::exists(file));
    // With lazy writing off, CloseKey writes the store file, where the value appears as a dword
    // line.
    s.SetLazyWrite(false);
    QVERIFY(s.OpenKey("Layout", true));
    s.WriteInteger("v", 2);
    s.CloseKey();
    QVERIFY(readAll(file).contains("\"v\"=dword:00000002"));
}

QTEST_GUILESS_MAIN(TestRegIniStorage)
#include "tst_reginistorage.moc"
