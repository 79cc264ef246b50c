#include "settings/config.h"

#include "platform/registry.h"
#include "settings/exregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace tessaro;
using platform::RegRoot;
using platform::RegValue;

namespace {

const QString kProduct = QStringLiteral("Software\\Norvane\\Tessaro\\1.x");

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// The defaults file as the build installs it beside the programs.
QString builtDefaults() {
    return QStringLiteral(TESSARO_BIN_DIR "/../share/tessaro/defaults/user-defaults.reg");
}

// An installation prefix, a home with its XDG folders and a registry in memory.
struct Fixture {
    QTemporaryDir dir;
    TConfigEnvironment env;
    platform::Registry registry;

    explicit Fixture(bool installDefaults = true) {
        const QString root = dir.path();
        env.ExecutablePath = root + QLatin1String("/usr/bin/tessaro");
        env.UserName = QStringLiteral("alice");
        env.DataHome = root + QLatin1String("/home/.local/share");
        env.ConfigHome = root + QLatin1String("/home/.config");
        env.Home = root + QLatin1String("/home");
        env.TempFolder = root + QLatin1String("/tmp");
        QDir().mkpath(root + QLatin1String("/usr/bin"));
        QDir().mkpath(env.TempFolder);
        if (installDefaults) {
            QDir().mkpath(root + QLatin1String("/usr/share/tessaro/defaults"));
            QFile::copy(builtDefaults(),
                        root + QLatin1String("/usr/share/tessaro/defaults/user-defaults.reg"));
        }
    }

    // A product key as an installation would leave it, before any start.
    void installedKey() {
        registry.createKey(RegRoot::CurrentUser, kProduct);
        set(QStringLiteral("FirstStart"), RegValue::fromDWord(0));
        set(QStringLiteral("Advices"), RegValue::fromDWord(3));
    }
    void set(const QString& name, const RegValue& v, const QString& sub = QString()) {
        const QString key = sub.isEmpty() ? kProduct : kProduct + QLatin1Char('\\') + sub;
        registry.createKey(RegRoot::CurrentUser, key);
        registry.setValue(RegRoot::CurrentUser, key, name, v);
    }
    std::optional<RegValue> get(const QString& name, const QString& sub = QString()) const {
        const QString key = sub.isEmpty() ? kProduct : kProduct + QLatin1Char('\\') + sub;
        return registry.value(RegRoot::CurrentUser, key, name);
    }
    QByteArray bytes(const QString& name, const QString& sub = QString()) const {
        const auto v = get(name, sub);
        return v && v->type == platform::RegType::Binary ? v->bytes : QByteArray("<none>");
    }
    std::unique_ptr<TConfig> config() { return std::make_unique<TConfig>(registry, env); }
};

using Damage = std::function<void(Fixture&)>;

// Every Params field set to a value that shows its offset and width.
TParams everyField() {
    TParams p;
    p.HintShortcuts = true;
    p.SizesInKBytes = true;
    p.MinimizeToTray = true;
    p.StartHidden = true;
    p.ListingFlags = 0x1006;
    p.NormalizeNames = true;
    p.ListingDetails = true;
    p.PreviewDelay = -1;
    p.ConfirmConversion = true;
    p.HeaderStyle = 2;
    p.MinSizeOn = true;
    p.MinSize = 10;
    p.MaxSizeOn = true;
    p.MaxSize = 1024 * 1024;
    p.CaptureFormats = ccfText | ccfOther;
    p.PreviewMaxKB = 0x12345678;
    p.PreviewMaxOn = true;
    p.FilesAsText = true;
    p.NextTip = 3;
    return p;
}
const char kEveryFieldHex[] = "00000000 ff0000ff ff00ff00 06100000 ff00ff00 0000ffff"
                              "ff000000 02000000 ff000000 0a000000 ff000000 00001000"
                              "21000000 78563412 ff000000 ffffffff 03000000 00000000 00000000";

} // namespace

class TestConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paramsLayout();
    void paramsStored_data();
    void paramsStored();
    void confirmationsStored();
    void placementLayout();

    void firstStartImportsDefaults();
    void saveAfterFirstStart();
    void missingValuesGiveDefaults();
    void damagedKeyIsFatal_data();
    void damagedKeyIsFatal();
    void saveWritesExactRecords();
    void placementsRoundTrip();

    void confirmationEnabled();
    void captureSize_data();
    void captureSize();
    void formatSize_data();
    void formatSize();

    void installFolders_data();
    void installFolders();
    void dataFolder_data();
    void dataFolder();

    void autostartRoundTrip_data();
    void autostartRoundTrip();
    void autostartEntryMustBeOurs();
    void tempFileName();
    void diskSpace();
};

// ------------------------------------------------------------ stored records

void TestConfig::paramsLayout() {
    QCOMPARE(everyField().ToBytes().toHex(), hex(kEveryFieldHex).toHex());
    const TParams back = TParams::FromBytes(hex(kEveryFieldHex));
    QCOMPARE(back.ToBytes().toHex(), hex(kEveryFieldHex).toHex());
    QCOMPARE(back.PreviewDelay, qint16(-1));
    QCOMPARE(back.PreviewMaxKB, 0x12345678u);
    QVERIFY(back.FilesAsText && !back.ShowTips && !back.ShowHints);
}

// What a stored value reads as, shown by what it is written back as.
void TestConfig::paramsStored_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("written");
    const QByteArray zero(TParams::Size, '\0');
    QByteArray b;
    QTest::newRow("missing value: all zero") << QByteArray() << zero;
    b = zero;
    b[4] = char(0xFF);
    QTest::newRow("short value fills the beginning") << hex("00000000ff") << b;
    b = zero;
    b[5] = char(0xFF);
    b[57] = char(0xFF);
    QByteArray in = zero;
    in[5] = 1;
    in[57] = char(0x80);
    QTest::newRow("any non-zero byte reads true, written 255") << in << b;
    b = zero;
    in = zero;
    in[60] = 1;
    in[71] = char(0x80);
    for (int i = 60; i < 64; ++i)
        b[i] = char(0xFF);
    for (int i = 68; i < 72; ++i)
        b[i] = char(0xFF);
    QTest::newRow("4-byte Booleans read non-zero as true, written -1") << in << b;
    in = zero;
    for (const int i : {0, 1, 2, 3, 6, 11, 20, 21, 26, 27, 33, 34, 35, 41, 42, 43, 58, 59, 72, 75})
        in[i] = char(0xA5);
    QTest::newRow("uninterpreted bytes survive") << in << in;
}

void TestConfig::paramsStored() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, written);
    QCOMPARE(TParams::FromBytes(stored).ToBytes().toHex(), written.toHex());
}

void TestConfig::confirmationsStored() {
    const TConfirmations c = TConfirmations::FromBytes(hex("0100ff0002"));
    QCOMPARE(c.Ask, (std::array<bool, 5>{true, false, true, false, true}));
    QCOMPARE(c.ToBytes().toHex(), QByteArray("ff00ff00ff"));
    QCOMPARE(TConfirmations::FromBytes(hex("ff")).ToBytes().toHex(), QByteArray("ff00000000"));
}

void TestConfig::placementLayout() {
    TPlacement p;
    p.Length = 44;
    p.Flags = 2;
    p.ShowCmd = 1;
    p.MinX = p.MinY = -1;
    p.MaxX = -8;
    p.MaxY = -31;
    p.Left = 100;
    p.Top = 200;
    p.Right = 900;
    p.Bottom = 700;
    p.WindowState = 2;
    const QByteArray expected = hex("2c000000 02000000 01000000 ffffffff ffffffff f8ffffff"
                                    "e1ffffff 64000000 c8000000 84030000 bc020000 0200");
    QCOMPARE(p.ToBytes().toHex(), expected.toHex());
    QCOMPARE(TPlacement::FromBytes(expected), p);
}

// ------------------------------------------------------------ load and save

void TestConfig::firstStartImportsDefaults() {
    QVERIFY2(QFileInfo::exists(builtDefaults()), "the build copies resources/ to share/tessaro/");
    Fixture f;
    auto config = f.config();
    QVERIFY(config->FirstStart);
    QCOMPARE(config->Advices, 0);
    QCOMPARE(config->RootPath, f.dir.path() + QLatin1String("/usr/share/tessaro/"));
    QCOMPARE(config->RootPath, config->InstallFolder());
    const TParams& p = config->Params;
    QCOMPARE(p.CaptureFormats, ccfText | ccfRTF | ccfBitmap | ccfFiles | ccfMetafile);
    QVERIFY(!p.MinSizeOn && !p.MaxSizeOn);
    QVERIFY(p.MinimizeToTray && p.ShowHints && p.HintShortcuts && p.ShowTips);
    QCOMPARE(p.PreviewDelay, qint16(500));
    QVERIFY(p.ListingDetails);
    for (int i = 0; i < 5; ++i)
        QVERIFY(config->ConfirmationEnabled(i));
    const CaptureConfig capture = config->Capture();
    QCOMPARE(capture.CaptureFormats, p.CaptureFormats);
    QVERIFY(capture.CaptureSizeAllowed(100 * 1024 * 1024));
    // Without a stored maximum the history and the trash would keep one clip each.
    for (const char* key : {"Frames\\Clipboard\\Clipboard", "Frames\\Clipboard\\Trash"}) {
        const auto max = f.get(QStringLiteral("MaxSize"), QLatin1String(key));
        QVERIFY2(max && max->dword >= 100, key);
    }
    // Lists start in the desktop's colours, not in the black of an unset colour.
    QCOMPARE(config->Elements[ieClipNorm].Color, 0x80000005u);
    QCOMPARE(config->Elements[ieClipNorm].Font->Color, 0x80000008u);
    QCOMPARE(config->Elements[ieTreeSel].Color, 0x8000000du);
}

void TestConfig::saveAfterFirstStart() {
    Fixture f;
    {
        auto config = f.config();
        QVERIFY(config->FirstStart);
        config->Params.NextTip = 7;
        config->Save();
    }
    QCOMPARE(f.get(QStringLiteral("FirstStart")), RegValue::fromDWord(0));
    auto second = f.config();
    QVERIFY(!second->FirstStart);
    QCOMPARE(second->Params.NextTip, 7);
    QCOMPARE(second->Advices, 0);

    // A first start (again) shows the tips from the beginning.
    f.set(QStringLiteral("FirstStart"), RegValue::fromDWord(1));
    QCOMPARE(f.config()->Params.NextTip, 0);
}

void TestConfig::missingValuesGiveDefaults() {
    Fixture f;
    f.installedKey();
    auto config = f.config();
    QVERIFY(!config->FirstStart);
    QCOMPARE(config->Advices, 3);
    QVERIFY(config->RootPath.isEmpty());
    QVERIFY(config->Language.isEmpty());
    // No Params: every option off, nothing captured, yet the listing details on.
    TParams expected;
    expected.ListingDetails = true;
    QCOMPARE(config->Params.ToBytes().toHex(), expected.ToBytes().toHex());
    QVERIFY(!config->CaptureFormatEnabled(ccfText));
    QVERIFY(config->Params.ListingDetails);
    for (int i = 0; i < 5; ++i)
        QVERIFY(config->ConfirmationEnabled(i));
    // The key existed: the installation defaults were not imported over it.
    QVERIFY(!f.get(QStringLiteral("Params")));
}

void TestConfig::damagedKeyIsFatal_data() {
    QTest::addColumn<Damage>("damage");
    auto drop = [](const char* name) {
        return Damage([name](Fixture& f) {
            f.registry.deleteValue(RegRoot::CurrentUser, kProduct, QString::fromLatin1(name));
        });
    };
    auto set = [](const char* name, RegValue v) {
        return Damage([name, v](Fixture& f) { f.set(QString::fromLatin1(name), v); });
    };
    QTest::newRow("no FirstStart") << drop("FirstStart");
    QTest::newRow("no Advices") << drop("Advices");
    QTest::newRow("FirstStart a string") << set("FirstStart", RegValue::fromString("1"));
    QTest::newRow("Advices binary") << set("Advices", RegValue::fromBinary(hex("00000000")));
    QTest::newRow("Params larger than its record")
        << set("Params", RegValue::fromBinary(QByteArray(TParams::Size + 1, '\0')));
    QTest::newRow("Confirmations larger than its record")
        << set("Confirmations", RegValue::fromBinary(QByteArray(6, '\xff')));
    QTest::newRow("Params a string") << set("Params", RegValue::fromString("x"));
    QTest::newRow("no defaults to import") << Damage([](Fixture& f) {
        f.registry.deleteKey(RegRoot::CurrentUser, QStringLiteral("Software"));
        QFile::remove(f.dir.path() +
                      QLatin1String("/usr/share/tessaro/defaults/user-defaults.reg"));
    });
}

void TestConfig::damagedKeyIsFatal() {
    QFETCH(Damage, damage);
    Fixture f;
    f.installedKey();
    damage(f);
    try {
        TConfig config(f.registry, f.env);
        QFAIL("the configuration loaded");
    } catch (const EConfigError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("Error in system registry. \rPlease reinstall the Tessaro."));
        QCOMPARE(EConfigError::Caption(), QStringLiteral("Fatal Error"));
    }
}

void TestConfig::saveWritesExactRecords() {
    Fixture f;
    f.installedKey();
    f.set(QStringLiteral("Language"), RegValue::fromString("Deutsch"));
    f.set(QStringLiteral("RootPath"), RegValue::fromString("/opt/tessaro/share/tessaro"));
    auto config = f.config();
    QCOMPARE(config->Language, QStringLiteral("Deutsch"));
    QCOMPARE(config->RootPath, QStringLiteral("/opt/tessaro/share/tessaro/"));
    config->Params = everyField();
    config->Confirmations.Ask = {true, false, false, true, false};
    config->Language.clear();
    config->Advices = -2;
    config->Save();
    QCOMPARE(f.bytes(QStringLiteral("Params")).toHex(), hex(kEveryFieldHex).toHex());
    QCOMPARE(f.bytes(QStringLiteral("Confirmations")).toHex(), QByteArray("ff0000ff00"));
    QCOMPARE(f.get(QStringLiteral("Advices")), RegValue::fromDWord(0xFFFFFFFEu));
    QVERIFY(!f.get(QStringLiteral("Language")));

    config->Language = QStringLiteral("Français");
    config->Save();
    QCOMPARE(f.get(QStringLiteral("Language")), RegValue::fromString(QStringLiteral("Français")));
}

void TestConfig::placementsRoundTrip() {
    Fixture f;
    f.installedKey();
    const QString windows = QStringLiteral("Windows");
    f.set(QStringLiteral("frOld"), RegValue::fromBinary(hex("2c000000 01000000")), windows);
    f.set(QStringLiteral("frText"), RegValue::fromString("not a block"), windows);
    f.set(QStringLiteral("frHuge"), RegValue::fromBinary(QByteArray(47, '\1')), windows);
    auto config = f.config();
    QVERIFY(!config->RestorePlacement(QStringLiteral("frMain")));
    QVERIFY2(!config->RestorePlacement(QStringLiteral("frText")), "unreadable values are skipped");
    QVERIFY(!config->RestorePlacement(QStringLiteral("frHuge")));
    const auto old = config->RestorePlacement(QStringLiteral("FROLD"));
    QVERIFY(old);
    QCOMPARE(old->Flags, 1);
    QCOMPARE(old->Right, 0);

    TPlacement p;
    p.Length = 0; // restored with the record's size whatever was stored
    p.ShowCmd = 3;
    p.Left = -5;
    p.Bottom = 480;
    p.WindowState = 1;
    config->StorePlacement(QStringLiteral("frMain"), p);
    p.Top = 7;
    config->StorePlacement(QStringLiteral("FRMAIN"), p); // the same entry
    config->Save();
    QCOMPARE(f.registry.valueNames(RegRoot::CurrentUser, kProduct + QLatin1String("\\Windows")),
             (QStringList{"frOld", "frText", "frHuge", "frMain"}));
    QCOMPARE(f.bytes(QStringLiteral("frMain"), windows).toHex(),
             hex("00000000 00000000 03000000 00000000 00000000 00000000"
                 "00000000 fbffffff 07000000 00000000 e0010000 0100")
                 .toHex());
    // The short block is written back at the full size.
    QCOMPARE(f.bytes(QStringLiteral("frOld"), windows).size(), TPlacement::Size);

    auto again = f.config();
    const auto restored = again->RestorePlacement(QStringLiteral("frmain"));
    QVERIFY(restored);
    p.Length = TPlacement::RecordSize;
    QCOMPARE(*restored, p);
}

// ------------------------------------------------------------ questions

void TestConfig::confirmationEnabled() {
    Fixture f;
    f.installedKey();
    f.set(QStringLiteral("Confirmations"), RegValue::fromBinary(hex("00ff000100")));
    auto config = f.config();
    QCOMPARE(config->ConfirmationEnabled(-1), true);
    QCOMPARE(config->ConfirmationEnabled(cfExit), false);
    QCOMPARE(config->ConfirmationEnabled(cfDeleteCollection), true);
    QCOMPARE(config->ConfirmationEnabled(cfDeleteClip), true);
    QCOMPARE(config->ConfirmationEnabled(cfClear), false);
    QCOMPARE(config->ConfirmationEnabled(5), false);
}

void TestConfig::captureSize_data() {
    QTest::addColumn<bool>("minOn");
    QTest::addColumn<int>("minSize");
    QTest::addColumn<bool>("maxOn");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("min 1 rejects 0") << true << 1 << false << 0 << quint64(0) << false;
    QTest::newRow("min 1 accepts 1") << true << 1 << false << 0 << quint64(1) << true;
    QTest::newRow("min off") << false << 100 << false << 0 << quint64(0) << true;
    QTest::newRow("max 1024 accepts 1024") << false << 0 << true << 1024 << quint64(1024) << true;
    QTest::newRow("max 1024 rejects 1025") << false << 0 << true << 1024 << quint64(1025) << false;
    QTest::newRow("max off") << false << 0 << false << 1024 << quint64(2048) << true;
    QTest::newRow("negative max rejects all") << false << 0 << true << -1 << quint64(0) << false;
    QTest::newRow("negative min is no limit") << true << -5 << false << 0 << quint64(0) << true;
    QTest::newRow("beyond 32 bits")
        << false << 0 << true << 0x7FFFFFFF << (quint64(1) << 32) << false;
}

void TestConfig::captureSize() {
    QFETCH(bool, minOn);
    QFETCH(int, minSize);
    QFETCH(bool, maxOn);
    QFETCH(int, maxSize);
    QFETCH(quint64, size);
    QFETCH(bool, allowed);
    Fixture f;
    f.installedKey();
    auto config = f.config();
    config->Params.MinSizeOn = minOn;
    config->Params.MinSize = minSize;
    config->Params.MaxSizeOn = maxOn;
    config->Params.MaxSize = maxSize;
    QCOMPARE(config->CaptureSizeAllowed(size), allowed);
    // The capture applies the same rule through the settings it is handed.
    QCOMPARE(config->Capture().CaptureSizeAllowed(qint64(size)), allowed);
}

void TestConfig::formatSize_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("kbytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << false << "0 ";
    QTest::newRow("999") << qint64(999) << false << "999 ";
    QTest::newRow("1000") << qint64(1000) << false << "1,000 ";
    QTest::newRow("1000001 pads inner groups") << qint64(1000001) << false << "1,000,001 ";
    QTest::newRow("1234567") << qint64(1234567) << false << "1,234,567 ";
    QTest::newRow("1234567 in K") << qint64(1234567) << true << "1,234 K";
    QTest::newRow("999999 in K stays bytes") << qint64(999999) << true << "999,999 ";
    QTest::newRow("1000000 in K") << qint64(1000000) << true << "1,000 K";
    QTest::newRow("1000000") << qint64(1000000) << false << "1,000,000 ";
    QTest::newRow("0 in K") << qint64(0) << true << "0 ";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << false
                             << "9,223,372,036,854,775,807 ";
}

void TestConfig::formatSize() {
    QFETCH(qint64, size);
    QFETCH(bool, kbytes);
    QFETCH(QString, text);
    QCOMPARE(TConfig::FormatSize(size, kbytes), text);
}

// ------------------------------------------------------------ folders

void TestConfig::installFolders_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("installFolder");
    QTest::newRow("prefix/bin") << "/opt/tessaro/bin/tessaro"
                                << "/opt/tessaro/share/tessaro/";
    QTest::newRow("/usr/bin") << "/usr/bin/tessaro"
                              << "/usr/share/tessaro/";
    QTest::newRow("program folder below /: the root") << "/bin/tessaro"
                                                      << "/share/tessaro/";
    QTest::newRow("program in /") << "/tessaro"
                                  << "/share/tessaro/";
}

void TestConfig::installFolders() {
    QFETCH(QString, program);
    QFETCH(QString, installFolder);
    QCOMPARE(TConfig::InstallFolderFor(program), installFolder);
    QCOMPARE(TConfig::DefaultsFileFor(program), installFolder + "defaults/user-defaults.reg");
}

void TestConfig::dataFolder_data() {
    QTest::addColumn<bool>("hasDataHome");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("below"); // below the temporary directory
    QTest::newRow("XDG data home") << true << "alice"
                                   << "/home/.local/share/Norvane/Tessaro/";
    QTest::newRow("fallback") << false << "alice"
                              << "/usr/share/tessaro/Data/alice/";
    QTest::newRow("colon and backslash") << false << "do:main\\bob"
                                         << "/usr/share/tessaro/Data/do_main_bob/";
    QTest::newRow("every unsafe character") << false << "a\"*/:<>?\\|z"
                                            << "/usr/share/tessaro/Data/a_________z/";
    QTest::newRow("no user name") << false << ""
                                  << "/usr/share/tessaro/Data/Default/";
}

void TestConfig::dataFolder() {
    QFETCH(bool, hasDataHome);
    QFETCH(QString, user);
    QFETCH(QString, below);
    Fixture f;
    f.installedKey();
    if (!hasDataHome)
        f.env.DataHome.clear();
    f.env.UserName = user;
    auto config = f.config();
    const QString data = f.dir.path() + below;
    QCOMPARE(config->DataFolder(), data);
    QVERIFY(QFileInfo(data).isDir());
    if (hasDataHome) {
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(data).permissions() & others, QFile::Permissions());
    }
    QCOMPARE(config->ClipboardFolder(), data + "Clipboard/");
    QCOMPARE(config->CollectionsFolder(), data + "Collections/");
    QCOMPARE(config->TrashFolder(), data + "Trash/");
    const QString install = f.dir.path() + "/usr/share/tessaro/";
    QCOMPARE(config->InstallFolder(), install);
    QCOMPARE(config->ProgramFolder(), f.dir.path() + "/usr/bin/");
    QCOMPARE(config->LanguageFolder(), install + "LANG/");
    QCOMPARE(config->ShortcutsFolder(), install + "Prefs/Shortcuts/");
    QCOMPARE(config->ToolbarsFolder(), install + "Prefs/Toolbars/");
    QCOMPARE(config->CtxMenusFolder(), install + "Prefs/CtxMenus/");
    QCOMPARE(config->PersonalFolder(), f.dir.path() + "/home/");
    QCOMPARE(config->TempFolder(), f.dir.path() + "/tmp/");
}

// ------------------------------------------------------------ system services

void TestConfig::autostartRoundTrip_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("execLine"); // as it must appear in the file
    QTest::newRow("plain") << "/usr/bin/tessaro"
                           << "Exec=\"/usr/bin/tessaro\" -m";
    QTest::newRow("space") << "/opt/my apps/bin/tessaro"
                           << "Exec=\"/opt/my apps/bin/tessaro\" -m";
    QTest::newRow("quote, dollar, backtick") << "/opt/a\"b$c`d/bin/tessaro"
                                             << "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/bin/tessaro\" -m";
    QTest::newRow("backslash") << "/opt/a\\b/bin/tessaro"
                               << "Exec=\"/opt/a\\\\\\\\b/bin/tessaro\" -m";
    QTest::newRow("percent") << "/opt/100%/bin/tessaro"
                             << "Exec=\"/opt/100%%/bin/tessaro\" -m";
}

void TestConfig::autostartRoundTrip() {
    QFETCH(QString, program);
    QFETCH(QString, execLine);
    Fixture f;
    f.installedKey();
    f.env.ExecutablePath = program;
    f.env.DataHome = f.dir.path() + "/data";
    auto config = f.config();
    const QString entry = f.dir.path() + "/home/.config/autostart/tessaro.desktop";
    QCOMPARE(config->AutostartEntryPath(), entry);
    QVERIFY(!config->AutostartEnabled());
    QVERIFY(config->SetAutostart(true));
    QVERIFY(config->AutostartEnabled());
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
    QVERIFY2(lines.contains(execLine), qPrintable(lines.join(" | ")));
    QVERIFY(lines.contains("Type=Application"));
    QVERIFY(config->SetAutostart(true)); // rewriting is harmless
    QVERIFY(config->SetAutostart(false));
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(!config->AutostartEnabled());
    QVERIFY(config->SetAutostart(false));
}

void TestConfig::autostartEntryMustBeOurs() {
    Fixture f;
    f.installedKey();
    auto config = f.config();
    QVERIFY(config->SetAutostart(true));
    const QString entry = config->AutostartEntryPath();
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ours = file.readAll();
    file.close();

    auto write = [&entry](const QByteArray& text) {
        QFile out(entry);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    };
    write(ours + "Hidden=true\n");
    QVERIFY2(!config->AutostartEnabled(), "a hidden entry is a disabled one");
    write("[Desktop Entry]\nType=Application\nExec=/usr/bin/other -m\n");
    QVERIFY(!config->AutostartEnabled());
    write("[Other Group]\nExec=\"" + f.env.ExecutablePath.toUtf8() + "\" -m\n");
    QVERIFY(!config->AutostartEnabled());
    write("[Desktop Entry]\nExec=" + f.env.ExecutablePath.toUtf8() + " -m\n");
    QVERIFY2(config->AutostartEnabled(), "an unquoted path is ours as well");

    // Another installation's program is not this one.
    f.env.ExecutablePath = f.dir.path() + "/opt/bin/tessaro";
    QVERIFY(!f.config()->AutostartEnabled());
}

void TestConfig::tempFileName() {
    Fixture f;
    f.installedKey();
    auto config = f.config();
    const QString a = config->TempFileName();
    const QString b = config->TempFileName();
    QVERIFY(!a.isEmpty() && a != b);
    QVERIFY(QFileInfo(a).isFile() && QFileInfo(b).isFile());
    QCOMPARE(QFileInfo(a).absolutePath() + '/', config->TempFolder());
    QVERIFY(QFileInfo(a).fileName().startsWith("tmp"));
    QCOMPARE(QFileInfo(a).size(), 0);

    f.env.TempFolder = f.dir.path() + "/no/such/folder";
    QCOMPARE(f.config()->TempFileName(), QString());
}

void TestConfig::diskSpace() {
    QTemporaryDir dir;
    const TDiskSpace here = TConfig::DiskSpace(dir.path());
    QVERIFY(here.Total > 0);
    QVERIFY(here.ClusterSize > 0);
    QVERIFY(here.Free >= 0 && here.Free <= here.Total);
    // A path that does not exist yet lies on the volume of its nearest folder.
    QCOMPARE(TConfig::DiskSpace(dir.path() + "/a/b/c.txt").Total, here.Total);
    const TDiskSpace none = TConfig::DiskSpace(QStringLiteral("relative/path"));
    QVERIFY(none.Total == 0 && none.ClusterSize == 0 && none.Free == 0);
    QCOMPARE(TConfig::DiskSpace(QString()).Total, 0);
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
