/*
 * Loads and saves the application's configuration in a registry-style store through TExRegistry,
 * and derives its folders, autostart entry and size formatting from it. The constructor runs Load,
 * which reads the product key (importing the defaults file when the key is missing), then the
 * interface elements and highlight rules, turning registry errors there into EConfigError. After
 * that it reads the personal folder, window placements and privacy list, and finally settles the
 * data folder. Binary records are packed little-endian at fixed offsets and read from short blocks
 * as zeros. The helpers that open keys close any current key first and their own key before
 * returning, because TExRegistry holds one current key.
 */
#include "settings/config.h"

#include "settings/desktopentry.h"

#include "platform/fileio.h"
#include "platform/registry.h"
#include "settings/exregistry.h"
#include "settings/strutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

namespace tessaro {

namespace {

const QChar kSlash = QLatin1Char('/');
// Subkey of the product key whose values hold window placements, one binary value per window name.
const QString kWindowsKey = QStringLiteral("Windows");

// --- little-endian fields of the stored records

void putU8(QByteArray& b, int at, quint8 v) {
    // b must already hold at least at + 1 bytes; none of the put helpers grow the array.
    b[at] = char(v);
}
void putBool(QByteArray& b, int at, bool v) {
    putU8(b, at, v ? 0xFF : 0);
}
// Little-endian, e.g. 0x1234 is stored as 0x34 then 0x12.
void put16(QByteArray& b, int at, quint16 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
// True is stored as all bits set, 0xFFFFFFFF, and false as zero.
void putBool32(QByteArray& b, int at, bool v) {
    put32(b, at, v ? 0xFFFFFFFFu : 0);
}

// Reads from a block that may be shorter than the record: missing bytes are zero.
class Fields {
public:
    // Only a reference is kept, so the byte array must outlive the Fields object.
    explicit Fields(const QByteArray& b) : m_b(b) {}
    quint8 u8(int at) const { return at < m_b.size() ? quint8(m_b.at(at)) : 0; }
    bool boolean(int at) const { return u8(at) != 0; }
    // Bytes 0x34 0x12 give 0x1234; a field cut off at the end of the block reads its missing high
    // bytes as zero.
    quint16 u16(int at) const { return quint16(u8(at) | (u8(at + 1) << 8)); }
    quint32 u32(int at) const {
        return quint32(u8(at)) | quint32(u8(at + 1)) << 8 | quint32(u8(at + 2)) << 16 |
               quint32(u8(at + 3)) << 24;
    }
    // Reinterprets the bits, e.g. 0xFFFFFFFF reads as -1.
    qint32 i32(int at) const { return qint32(u32(at)); }
    bool boolean32(int at) const { return u32(at) != 0; }

private:
    const QByteArray& m_b;
};

// --- desktop entry quoting (the freedesktop desktop-entry rules)

// Exec arguments with reserved characters must be quoted; inside the quotes ", `,
// $ and \ take a backslash. A literal % is written %% because % starts field codes.
QString quoteExecArgument(const QString& arg) {
    // Example: a%b"c becomes "a%%b\"c", with quotes around it, the % doubled and the quote
    // backslashed.
    QString out = QStringLiteral("\"");
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
    }
    return out + QLatin1Char('"');
}

// The escapes of a string value, applied to the whole Exec line after quoting.
QString escapeStringValue(const QString& s) {
    // Runs after quoting, so a backslash added by quoteExecArgument is doubled: \" becomes \\".
    QString out;
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The first argument of an Exec line (after the string escapes are undone).
QString firstExecArgument(const QString& exec) {
    // Reverses the quoting: leading whitespace is skipped, double quotes toggle quoting, a
    // backslash inside quotes takes the next character literally, and %% collapses to %. For
    // example, "/opt/a b/app" -m gives /opt/a b/app.
    QString arg;
    qsizetype i = 0;
    while (i < exec.size() && exec.at(i).isSpace())
        ++i;
    bool quoted = false;
    for (; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                arg += exec.at(++i);
            } else {
                arg += c;
                if (c == QLatin1Char('%') && i + 1 < exec.size() &&
                    exec.at(i + 1) == QLatin1Char('%'))
                    ++i;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c.isSpace()) {
            break;
        } else {
            arg += c;
            if (c == QLatin1Char('%') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%'))
                ++i;
        }
    }
    return arg;
}

// Key=value lines of the [Desktop Entry] group, later duplicates ignored.
QString desktopEntryValue(const QByteArray& text, const QString& key) {
    // Lines are trimmed, which also removes a trailing '\r'. Keys outside [Desktop Entry] and
    // comment lines are skipped, and the first matching key wins.
    bool inGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines that start with '='. A localised key such as Name[de] does not equal
        // Name and is not matched.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return UnescapeDesktopValue(line.mid(eq + 1).trimmed());
    }
    return QString();
}

QString withSlash(const QString& folder) {
    return IncludeSlash(folder);
}

} // namespace

// ---------------------------------------------------------------- records

QByteArray TParams::ToBytes() const {
    // Starts from Raw so that bytes not modelled by a field come back unchanged, then overlays
    // each field at its fixed offset.
    QByteArray b(reinterpret_cast<const char*>(Raw.data()), Size);
    putBool(b, 4, HintShortcuts);
    putBool(b, 5, ShowHints);
    putBool(b, 7, SizesInKBytes);
    putBool(b, 8, MinimizeToTray);
    putBool(b, 9, TreeAutoscroll);
    putBool(b, 10, StartHidden);
    put32(b, 12, ListingFlags);
    putBool(b, 16, NormalizeNames);
    putBool(b, 17, UseHighlight);
    putBool(b, 18, ListingDetails);
    putBool(b, 19, AutopreviewFloppy);
    put16(b, 22, quint16(PreviewDelay));
    putBool(b, 24, ConfirmConversion);
    putBool(b, 25, ShowBar);
    put32(b, 28, quint32(HeaderStyle));
    putBool(b, 32, MinSizeOn);
    put32(b, 36, quint32(MinSize));
    putBool(b, 40, MaxSizeOn);
    put32(b, 44, quint32(MaxSize));
    put32(b, 48, quint32(CaptureFormats));
    put32(b, 52, PreviewMaxKB);
    putBool(b, 56, PreviewMaxOn);
    putBool(b, 57, SeparatorLines);
    // FilesAsText and ShowTips are stored as 32-bit booleans, unlike the one-byte flags above.
    putBool32(b, 60, FilesAsText);
    put32(b, 64, quint32(NextTip));
    putBool32(b, 68, ShowTips);
    return b;
}

TParams TParams::FromBytes(const QByteArray& bytes) {
    TParams p;
    // At most Size bytes are copied into Raw for ToBytes to reproduce; fields beyond the end of a
    // short block read as zero or false.
    for (int i = 0; i < Size && i < bytes.size(); ++i)
        p.Raw[i] = quint8(bytes.at(i));
    const Fields f(bytes);
    p.HintShortcuts = f.boolean(4);
    p.ShowHints = f.boolean(5);
    p.SizesInKBytes = f.boolean(7);
    p.MinimizeToTray = f.boolean(8);
    p.TreeAutoscroll = f.boolean(9);
    p.StartHidden = f.boolean(10);
    p.ListingFlags = f.u32(12);
    p.NormalizeNames = f.boolean(16);
    p.UseHighlight = f.boolean(17);
    p.ListingDetails = f.boolean(18);
    p.AutopreviewFloppy = f.boolean(19);
    // The 16-bit field is reinterpreted as signed, so 0xFFFF reads as -1.
    p.PreviewDelay = qint16(f.u16(22));
    p.ConfirmConversion = f.boolean(24);
    p.ShowBar = f.boolean(25);
    p.HeaderStyle = f.i32(28);
    p.MinSizeOn = f.boolean(32);
    p.MinSize = f.i32(36);
    p.MaxSizeOn = f.boolean(40);
    p.MaxSize = f.i32(44);
    p.CaptureFormats = f.i32(48);
    p.PreviewMaxKB = f.u32(52);
    p.PreviewMaxOn = f.boolean(56);
    p.SeparatorLines = f.boolean(57);
    p.FilesAsText = f.boolean32(60);
    p.NextTip = f.i32(64);
    p.ShowTips = f.boolean32(68);
    return p;
}

QByteArray TConfirmations::ToBytes() const {
    // One byte per flag, 0xFF when asking and 0 otherwise.
    QByteArray b(Size, '\0');
    for (int i = 0; i < Size; ++i)
        putBool(b, i, Ask[i]);
    return b;
}

TConfirmations TConfirmations::FromBytes(const QByteArray& bytes) {
    TConfirmations c;
    const Fields f(bytes);
    for (int i = 0; i < Size; ++i)
        c.Ask[i] = f.boolean(i);
    return c;
}

QByteArray TPlacement::ToBytes() const {
    QByteArray b(Size, '\0');
    // Eleven 32-bit numbers at offsets 0 to 40, followed by the WindowState byte at offset
    // RecordSize, so Size must exceed RecordSize.
    const qint32 numbers[] = {Length, Flags, ShowCmd, MinX,  MinY,  MaxX,
                              MaxY,   Left,  Top,     Right, Bottom};
    for (int i = 0; i < 11; ++i)
        put32(b, 4 * i, quint32(numbers[i]));
    putU8(b, RecordSize, WindowState);
    return b;
}

TPlacement TPlacement::FromBytes(const QByteArray& bytes) {
    const Fields f(bytes);
    TPlacement p;
    qint32* numbers[] = {&p.Length, &p.Flags, &p.ShowCmd, &p.MinX,  &p.MinY,  &p.MaxX,
                         &p.MaxY,   &p.Left,  &p.Top,     &p.Right, &p.Bottom};
    for (int i = 0; i < 11; ++i)
        *numbers[i] = f.i32(4 * i);
    p.WindowState = f.u8(RecordSize);
    return p;
}

// ---------------------------------------------------------------- errors

EConfigError::EConfigError() : std::runtime_error(Message().toStdString()) {}

QString EConfigError::Message() {
    return QStringLiteral("Error in system registry. \rPlease reinstall the Tessaro.");
}

QString EConfigError::Caption() {
    return QStringLiteral("Fatal Error");
}

// ---------------------------------------------------------------- environment

TConfigEnvironment TConfigEnvironment::Standard() {
    TConfigEnvironment env;
    env.ExecutablePath = QCoreApplication::applicationFilePath();
    // LOGNAME is used only when USER is empty or unset.
    env.UserName = qEnvironmentVariable("USER");
    if (env.UserName.isEmpty())
        env.UserName = qEnvironmentVariable("LOGNAME");
    env.Home = qEnvironmentVariable("HOME");
    // Relative XDG locations are invalid and must be ignored.
    auto xdg = [&env](const char* var, const char* below) {
        const QString v = qEnvironmentVariable(var);
        if (QDir::isAbsolutePath(v))
            return v;
        return env.Home.isEmpty() ? QString() : env.Home + QLatin1String(below);
    };
    env.DataHome = xdg("XDG_DATA_HOME", "/.local/share");
    env.ConfigHome = xdg("XDG_CONFIG_HOME", "/.config");
    env.TempFolder = QDir::tempPath();
    return env;
}

// ---------------------------------------------------------------- TConfig

const QString TConfig::ProductKey = QStringLiteral("Software\\Norvane\\Tessaro\\1.x");

// The root key is set before Load reads anything. Params and Confirmations are reset so unread
// fields hold their defaults, and Load may throw EConfigError out of the constructor.
TConfig::TConfig(platform::Registry& registry, const TConfigEnvironment& env)
    : m_registry(std::make_unique<TExRegistry>(registry)),
      m_mrus(std::make_unique<TMruLists>(registry, ProductKey)), m_env(env) {
    m_registry->SetRootKey(TRootKey::CurrentUser);
    Params = TParams();
    Confirmations = TConfirmations();
    Load();
    // Forced on after Load, so the stored value is overridden on every start.
    Params.ListingDetails = true;
    // Example: a version of 2.5.1 sets Major 2, Minor 5 and Release 1 and leaves Build unchanged;
    // a part that is not a number gives 0.
    const QStringList parts = QStringLiteral(TESSARO_VERSION).split(QLatin1Char('.'));
    quint16* fields[] = {&m_version.Major, &m_version.Minor, &m_version.Release, &m_version.Build};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        *fields[i] = quint16(parts[i].toUInt());
}

TConfig::~TConfig() = default;

void TConfig::Load() {
    // takeFolders builds the per-user data folder from this name, so it is set first.
    m_userName = CleanUserName(m_env.UserName);
    // The folders come first: the installation defaults live below the install root.
    m_programFolder = withSlash(QFileInfo(m_env.ExecutablePath).absolutePath());
    try {
        loadProductKey();
        loadInterfaceElements();
        loadHighlightRules();
    } catch (const ERegistryException&) {
        // Closes whatever key the failing step left open before reporting the failure.
        m_registry->CloseKey();
        throw EConfigError();
    }
    // These steps are outside the try: placements and privacy catch their own registry errors, and
    // folder problems surface later.
    loadPersonalFolder();
    loadPlacements();
    loadPrivacy();
    takeFolders();
}

void TConfig::importDefaults() {
    // No installer runs here: the first start writes what an installation would.
    m_registry->Registry().importFile(DefaultsFile());
    if (m_registry->OpenKey(QLatin1Char('\\') + ProductKey, true)) {
        m_registry->WriteString(QStringLiteral("RootPath"), InstallFolder());
        m_registry->CloseKey();
    }
}

void TConfig::loadProductKey() {
    TExRegistry& reg = *m_registry;
    // Another key may still be current, and the absolute paths below are opened from the root.
    reg.CloseKey();
    if (!reg.KeyExists(QLatin1Char('\\') + ProductKey))
        importDefaults();
    if (!reg.OpenKey(QLatin1Char('\\') + ProductKey, true))
        throw EConfigError();

    // The buffer is zero-initialised and qMax turns a negative count into an empty block, so an
    // unreadable value gives all-default fields.
    std::array<char, TParams::Size> params{};
    const int got = reg.ReadBinaryData(QStringLiteral("Params"), params.data(), TParams::Size);
    Params = TParams::FromBytes(QByteArray(params.data(), qMax(0, got)));

    if (reg.ValueExists(QStringLiteral("Confirmations"))) {
        std::array<char, TConfirmations::Size> conf{};
        const int n =
            reg.ReadBinaryData(QStringLiteral("Confirmations"), conf.data(), TConfirmations::Size);
        Confirmations = TConfirmations::FromBytes(QByteArray(conf.data(), qMax(0, n)));
    } else {
        Confirmations = TConfirmations();
    }

    Language = reg.ValueExists(QStringLiteral("Language"))
                   ? reg.ReadString(QStringLiteral("Language"))
                   : QString();
    FirstStart = reg.ReadBool(QStringLiteral("FirstStart"));
    // A first start restarts the tip sequence at its beginning.
    if (FirstStart)
        Params.NextTip = 0;
    RootPath = reg.ReadString(QStringLiteral("RootPath"));
    if (!RootPath.isEmpty())
        RootPath = withSlash(RootPath);
    Advices = reg.ReadInteger(QStringLiteral("Advices"));
    reg.CloseKey();
}

// Example: "Make-up" gives a backslash, ProductKey, a backslash, then Make-up, an absolute path
// below the root key.
QString TConfig::productSubkey(const QString& name) {
    return QLatin1Char('\\') + ProductKey + QLatin1Char('\\') + name;
}

// An element key without "BgColor" or a "HighLight" key without "Count" throws
// here, and Load turns that into the configuration's failure.
void TConfig::loadInterfaceElements() {
    Elements.Load(*m_registry, productSubkey(QStringLiteral("Make-up")));
}

void TConfig::loadHighlightRules() {
    // The file-list font colour is read from Elements, so the highlight rules must load after the
    // interface elements, as Load does.
    const TFontData& files = *Elements[ieBrFiles].Font;
    HighlightRules.Load(*m_registry, productSubkey(QStringLiteral("HighLight")), files.Color);
}

void TConfig::saveInterfaceElements() {
    Elements.Save(*m_registry, productSubkey(QStringLiteral("Make-up")));
}

void TConfig::saveHighlightRules() {
    HighlightRules.Save(*m_registry, productSubkey(QStringLiteral("HighLight")));
}

quint32 TConfig::HighlightColour(const QString& extension, quint32 attributes,
                                 const TExtensionMatcher& matches) const {
    // Passes the UseHighlight switch and the file-list font colour along with the extension and
    // attributes.
    return HighlightRules.HighlightColour(extension, attributes, Params.UseHighlight,
                                          Elements[ieBrFiles].Font->Color, matches);
}

void TConfig::loadPersonalFolder() {
    m_personalFolder = m_env.Home.isEmpty() ? QString() : withSlash(m_env.Home);
}

void TConfig::loadPlacements() {
    TExRegistry& reg = *m_registry;
    // Cleared first so that a repeated load does not duplicate entries; a missing Windows key
    // leaves no placements.
    m_placements.clear();
    reg.CloseKey();
    if (!reg.OpenKeyReadOnly(QLatin1Char('\\') + ProductKey + QLatin1Char('\\') + kWindowsKey))
        return;
    QStringList names;
    reg.GetValueNames(names);
    for (const QString& name : names) {
        // Each block is zero-filled to Size bytes, so shorter stored values leave zeros, and
        // values that fail to read are skipped.
        QByteArray block(TPlacement::Size, '\0');
        try {
            reg.ReadBinaryData(name, block.data(), TPlacement::Size);
        } catch (const ERegistryException&) {
            continue;
        }
        m_placements.append({name, block});
    }
    reg.CloseKey();
}

void TConfig::takeFolders() {
    // With a data home the data folder is the product folder below it; otherwise it is a per-user
    // folder below Data/ in the install folder.
    m_tempFolder = m_env.TempFolder.isEmpty() ? QString() : withSlash(m_env.TempFolder);
    if (!m_env.DataHome.isEmpty())
        m_dataFolder = withSlash(m_env.DataHome) + QLatin1String("Norvane/Tessaro/");
    else
        m_dataFolder = InstallFolder() + QLatin1String("Data/") + m_userName + kSlash;
    // A folder we cannot make shows up as a failure of the first clip written there.
    platform::makePrivateDir(m_dataFolder);
}

void TConfig::Save() {
    TExRegistry& reg = *m_registry;
    reg.CloseKey();
    // A failure here throws, whereas the Windows and Privacy keys further down are skipped
    // silently when they cannot be opened.
    if (!reg.OpenKey(QLatin1Char('\\') + ProductKey, true))
        throw ERegistryException(
            QStringLiteral("Failed to set data for '%1'").arg(ProductKey).toStdString());
    if (!Language.isEmpty())
        reg.WriteString(QStringLiteral("Language"), Language);
    else if (reg.ValueExists(QStringLiteral("Language")))
        reg.DeleteValue(QStringLiteral("Language"));
    // Written as false, so the next Load no longer sees a first start.
    reg.WriteBool(QStringLiteral("FirstStart"), false);
    reg.WriteInteger(QStringLiteral("Advices"), Advices);
    const QByteArray params = Params.ToBytes();
    reg.WriteBinaryData(QStringLiteral("Params"), params.constData(), int(params.size()));
    const QByteArray conf = Confirmations.ToBytes();
    reg.WriteBinaryData(QStringLiteral("Confirmations"), conf.constData(), int(conf.size()));
    reg.CloseKey();

    saveInterfaceElements();

    if (reg.OpenKey(QLatin1Char('\\') + ProductKey + QLatin1Char('\\') + kWindowsKey, true)) {
        // Every placement is written, including ones loaded and not changed; values for names no
        // longer held are never deleted.
        for (const Placement& p : std::as_const(m_placements))
            reg.WriteBinaryData(p.Name, p.Block.constData(), int(p.Block.size()));
        reg.CloseKey();
    }

    saveHighlightRules();
    savePrivacy();
}

QStringList TConfig::DefaultIgnoredOwners() {
    // The password managers of the Linux desktop, by the class names their
    // windows carry.
    return {QStringLiteral("KeePassXC"),
            QStringLiteral("KeePass2"),
            QStringLiteral("1Password"),
            QStringLiteral("Bitwarden"),
            QStringLiteral("Enpass"),
            QStringLiteral("Seahorse"),
            QStringLiteral("org.gnome.World.Secrets"),
            QStringLiteral("gnome-passwordsafe")};
}

void TConfig::loadPrivacy() {
    TExRegistry& reg = *m_registry;
    // The defaults apply when the Privacy key or its value is absent, or when reading fails.
    IgnoredOwners = DefaultIgnoredOwners();
    reg.CloseKey();
    if (!reg.OpenKeyReadOnly(productSubkey(QStringLiteral("Privacy"))))
        return;
    try {
        if (reg.ValueExists(QStringLiteral("IgnoredOwners"))) {
            // A present but empty value clears the list, leaving no ignored owners rather than the
            // defaults.
            IgnoredOwners.clear();
            const QStringList names =
                reg.ReadString(QStringLiteral("IgnoredOwners")).split(QLatin1Char(';'));
            // Names are trimmed, empty ones are dropped, and exact duplicates are removed, e.g.
            // "A; B;;A" gives A and B. The duplicate check is case-sensitive, while OwnerIgnored
            // compares without case.
            for (const QString& name : names)
                if (!name.trimmed().isEmpty() && !IgnoredOwners.contains(name.trimmed()))
                    IgnoredOwners << name.trimmed();
        }
    } catch (const ERegistryException&) {
        // A value of another type: the defaults stay.
    }
    reg.CloseKey();
}

void TConfig::savePrivacy() {
    TExRegistry& reg = *m_registry;
    reg.CloseKey();
    if (!reg.OpenKey(productSubkey(QStringLiteral("Privacy")), true))
        return;
    // Joined with ';', the separator loadPrivacy splits on.
    reg.WriteString(QStringLiteral("IgnoredOwners"), IgnoredOwners.join(QLatin1Char(';')));
    reg.CloseKey();
}

// A negative index always asks; an index past the record never asks.
bool TConfig::ConfirmationEnabled(int index) const {
    if (index < 0)
        return true;
    return index < TConfirmations::Size && Confirmations.Ask[index];
}

bool TConfig::CaptureFormatEnabled(int category) const {
    return (Params.CaptureFormats & category) != 0;
}

// A MinSize of zero or less turns the lower check off, and a negative MaxSize with MaxSizeOn
// rejects every size.
bool TConfig::CaptureSizeAllowed(quint64 size) const {
    if (Params.MinSizeOn && Params.MinSize > 0 && quint64(Params.MinSize) > size)
        return false;
    if (Params.MaxSizeOn && (Params.MaxSize < 0 || quint64(Params.MaxSize) < size))
        return false;
    return true;
}

// A value copy, so the capture side does not share state with TConfig.
CaptureConfig TConfig::Capture() const {
    CaptureConfig c;
    c.CaptureFormats = Params.CaptureFormats;
    c.MinSizeOn = Params.MinSizeOn;
    c.MinSize = Params.MinSize;
    c.MaxSizeOn = Params.MaxSizeOn;
    c.MaxSize = Params.MaxSize;
    c.FilesAsText = Params.FilesAsText;
    c.IgnoredOwners = IgnoredOwners;
    return c;
}

std::optional<TPlacement> TConfig::RestorePlacement(const QString& name) const {
    for (const Placement& p : m_placements) {
        // Names match without case; the stored Length is replaced by RecordSize.
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) {
            TPlacement placement = TPlacement::FromBytes(p.Block);
            placement.Length = TPlacement::RecordSize;
            return placement;
        }
    }
    return std::nullopt;
}

// Replaces the first entry whose name matches without case, or appends one; the change is stored
// only by Save.
void TConfig::StorePlacement(const QString& name, const TPlacement& placement) {
    for (Placement& p : m_placements) {
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) {
            p.Block = placement.ToBytes();
            return;
        }
    }
    m_placements.append({name, placement.ToBytes()});
}

QString TConfig::TempFileName() const {
    if (m_tempFolder.isEmpty())
        return QString();
    // XXXXXX becomes a unique suffix. Because autoRemove is off, the created file stays after this
    // object is destroyed and keeps the name reserved, so the caller must delete it.
    QTemporaryFile file(m_tempFolder + QLatin1String("tmpXXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return file.fileName();
}

QString TConfig::AutostartEntryPath() const {
    if (m_env.ConfigHome.isEmpty())
        return QString();
    return withSlash(m_env.ConfigHome) + QLatin1String("autostart/tessaro.desktop");
}

// Autostart counts as on only when the entry is not Hidden=true and its first Exec argument equals
// this executable's path exactly; an entry for another copy counts as off.
bool TConfig::AutostartEnabled() const {
    const QString path = AutostartEntryPath();
    if (path.isEmpty())
        return false;
    QFile file(path);
    // An autostart entry is a few lines; anything large is not one we wrote.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return false;
    const QByteArray text = file.readAll();
    if (desktopEntryValue(text, QStringLiteral("Hidden")) == QLatin1String("true"))
        return false;
    return firstExecArgument(desktopEntryValue(text, QStringLiteral("Exec"))) ==
           m_env.ExecutablePath;
}

bool TConfig::SetAutostart(bool enable) {
    const QString path = AutostartEntryPath();
    if (path.isEmpty())
        return false;
    // Disabling succeeds when no entry exists or it could be removed.
    if (!enable)
        return !QFileInfo::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The path is quoted, -m is added, and the whole line is escaped, which firstExecArgument
    // reverses after desktopEntryValue unescapes it, e.g. /opt/t/app becomes Exec="/opt/t/app" -m.
    const QString exec = quoteExecArgument(m_env.ExecutablePath) + QLatin1String(" -m");
    const QString text = QLatin1String("[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Name=Tessaro\n"
                                       "Exec=") +
                         escapeStringValue(exec) +
                         QLatin1String("\n"
                                       "Terminal=false\n");
    return platform::writeFileAtomic(path, text.toUtf8(), nullptr, 0644);
}

TDiskSpace TConfig::DiskSpace(const QString& path) {
    TDiskSpace space;
    // Relative paths give the default-constructed TDiskSpace.
    if (!QDir::isAbsolutePath(path))
        return space;
    // The volume that holds the path, or would hold it: the nearest existing folder.
    QFileInfo at(path);
    // Climbs to the nearest existing ancestor, e.g. /mnt/x/new/dir where only /mnt/x exists is
    // measured on /mnt/x's volume.
    while (!at.exists() && !at.isRoot())
        at.setFile(at.absolutePath());
    const QStorageInfo storage(at.absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return space;
    space.Total = storage.bytesTotal();
    space.Free = storage.bytesAvailable();
    space.ClusterSize = storage.blockSize();
    return space;
}

QString TConfig::FormatSize(qint64 size) const {
    return FormatSize(size, Params.SizesInKBytes);
}

// Groups digits in thousands with commas and always appends a space. With inKBytes, values of at
// least 1,000,000 are divided by 1000 (truncating) and marked K, e.g. 1234567 gives "1,234 K" and
// otherwise "1,234,567 ". Unsigned negation keeps the most negative value in range.
QString TConfig::FormatSize(qint64 size, bool inKBytes) {
    const bool negative = size < 0;
    quint64 value = negative ? quint64(0) - quint64(size) : quint64(size);
    const bool kilo = inKBytes && value >= 1000000;
    if (kilo)
        value /= 1000;
    QString text;
    do {
        const int group = int(value % 1000);
        value /= 1000;
        // Inner groups are zero-padded ("%3.3d", so 5 becomes 005), while the leading group is
        // space-padded and the padding is trimmed below.
        text = QString::asprintf(value > 0 ? "%3.3d," : "%3d,", group) + text;
    } while (value > 0);
    text = DropLastChar(text).trimmed();
    if (negative)
        text.prepend(QLatin1Char('-'));
    text += QLatin1Char(' ');
    if (kilo)
        text += QLatin1Char('K');
    return text;
}

QString TConfig::InstallPrefix() const {
    // Example: a program folder of /usr/bin/ gives /usr/.
    return ParentFolder(m_programFolder);
}

QString TConfig::InstallFolder() const {
    return InstallPrefix() + QLatin1String("share/tessaro/");
}

// Static counterpart of InstallFolder for callers that only have an executable path.
QString TConfig::InstallFolderFor(const QString& executablePath) {
    return ParentFolder(withSlash(QFileInfo(executablePath).absolutePath())) +
           QLatin1String("share/tessaro/");
}
QString TConfig::LanguageFolder() const {
    return InstallFolder() + QLatin1String("LANG/");
}
QString TConfig::PrefsFolder() const {
    return InstallFolder() + QLatin1String("Prefs/");
}
QString TConfig::ShortcutsFolder() const {
    return PrefsFolder() + QLatin1String("Shortcuts/");
}
QString TConfig::ToolbarsFolder() const {
    return PrefsFolder() + QLatin1String("Toolbars/");
}
QString TConfig::CtxMenusFolder() const {
    return PrefsFolder() + QLatin1String("CtxMenus/");
}
QString TConfig::DefaultsFile() const {
    return DefaultsFileFor(m_env.ExecutablePath);
}
QString TConfig::DefaultsFileFor(const QString& executablePath) {
    return InstallFolderFor(executablePath) + QLatin1String("defaults/user-defaults.reg");
}
QString TConfig::CollectionsFolder() const {
    return m_dataFolder + QLatin1String("Collections/");
}
QString TConfig::ClipboardFolder() const {
    return m_dataFolder + QLatin1String("Clipboard/");
}
QString TConfig::TrashFolder() const {
    return m_dataFolder + QLatin1String("Trash/");
}

QString TConfig::CleanUserName(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("Default");
    QString out = name;
    for (QChar& c : out) {
        if (QStringView(u"\"*/:<>?\\|").contains(c))
            c = QLatin1Char('_');
    }
    return out;
}

QString TConfig::ParentFolder(const QString& folder) {
    // Keeps everything up to and including the last slash of the slash-less form; a path with no
    // slash gives an empty string.
    const QString f = ExcludeSlash(folder);
    const qsizetype cut = f.lastIndexOf(kSlash);
    if (cut < 0)
        return QString();
    return f.left(cut + 1);
}

} // namespace tessaro
