#pragma once
// The one configuration object: general options, confirmations, window
// placements and the folders of the installation and of the user's data. It loads
// everything from the user's registry store when created and writes it back only
// through Save, when the main window closes or the session ends.

#include "settings/captureconfig.h"
#include "settings/highlight.h"
#include "settings/interfaceelements.h"
#include "settings/mru.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tessaro {

namespace platform {
class Registry;
}
class TExRegistry;

// Creation failed: the store is unusable or the product key is damaged. The
// program shows Message() under Caption() and stops.
class EConfigError : public std::runtime_error {
public:
    EConfigError();
    static QString Message();
    static QString Caption();
};

// The general options as one 76-byte little-endian record (value "Params"). The
// bytes the program does not interpret are kept as read and written back.
struct TParams {
    static constexpr int Size = 76;

    bool HintShortcuts = false;
    bool ShowHints = false;
    bool SizesInKBytes = false;
    bool MinimizeToTray = false;
    bool TreeAutoscroll = false;
    bool StartHidden = false;
    quint32 ListingFlags = 0; // bit 1 upper-case folders, bit 2 unsplit folders, bit 12 hidden
    bool NormalizeNames = false;
    bool UseHighlight = false;
    bool ListingDetails = false;
    bool AutopreviewFloppy = false;
    qint16 PreviewDelay = 0; // milliseconds; -1 = no automatic preview
    bool ConfirmConversion = false;
    bool ShowBar = false;
    qint32 HeaderStyle = 0;
    bool MinSizeOn = false;
    qint32 MinSize = 0;
    bool MaxSizeOn = false;
    qint32 MaxSize = 0;
    qint32 CaptureFormats = 0; // TCaptureCategory bits
    quint32 PreviewMaxKB = 0;
    bool PreviewMaxOn = false;
    bool SeparatorLines = false;
    bool FilesAsText = false; // stored in 4 bytes
    qint32 NextTip = 0;
    bool ShowTips = false; // stored in 4 bytes

    // The record as last read; only its uninterpreted bytes matter.
    std::array<quint8, Size> Raw{};

    QByteArray ToBytes() const;
    // A shorter block fills the beginning and leaves the rest zero; bytes beyond
    // the record are ignored (the caller rejects oversized values).
    static TParams FromBytes(const QByteArray& bytes);
};

// One switch per confirmation (value "Confirmations", one byte each, non-zero = ask).
enum TConfirmation { cfExit = 0, cfDeleteCollection, cfCreateFolders, cfDeleteClip, cfClear };

struct TConfirmations {
    static constexpr int Size = 5;
    std::array<bool, Size> Ask{true, true, true, true, true};

    QByteArray ToBytes() const;
    static TConfirmations FromBytes(const QByteArray& bytes); // missing bytes read as off
};

// A window's placement as stored in key "Windows" (46 bytes): the placement
// record's eleven numbers, the window state, a zero byte.
struct TPlacement {
    static constexpr int Size = 46;
    static constexpr int RecordSize = 44;

    qint32 Length = RecordSize;
    qint32 Flags = 0;
    qint32 ShowCmd = 0;
    qint32 MinX = 0, MinY = 0;                       // minimized position
    qint32 MaxX = 0, MaxY = 0;                       // maximized position
    qint32 Left = 0, Top = 0, Right = 0, Bottom = 0; // normal rectangle
    quint8 WindowState = 0;                          // 0 normal, 1 minimized, 2 maximized

    QByteArray ToBytes() const;
    static TPlacement FromBytes(const QByteArray& bytes); // missing bytes read as zero
    bool operator==(const TPlacement&) const = default;
};

struct TDiskSpace {
    qint64 Total = 0;
    qint64 ClusterSize = 0;
    qint64 Free = 0; // available to the user
};

struct TVersion {
    quint16 Major = 0, Minor = 0, Release = 0, Build = 0;
};

// Where this user's and this installation's things are; Standard() asks the
// process environment, tests give their own.
struct TConfigEnvironment {
    QString ExecutablePath; // the running program
    QString UserName;       // as the system reports it, uncleaned
    QString DataHome;       // the user's data location; empty when there is none
    QString ConfigHome;     // the user's configuration location (autostart entries)
    QString Home;           // the user's personal folder
    QString TempFolder;
    static TConfigEnvironment Standard();
};

class TConfig {
public:
    // Loads the configuration; throws EConfigError when the store is damaged.
    explicit TConfig(platform::Registry& registry,
                     const TConfigEnvironment& env = TConfigEnvironment::Standard());
    ~TConfig();
    TConfig(const TConfig&) = delete;
    TConfig& operator=(const TConfig&) = delete;

    static const QString ProductKey; // Software\Norvane\Tessaro\1.x

    TParams Params;
    TConfirmations Confirmations;
    QString Language; // empty = the default language
    bool FirstStart = false;
    int Advices = 0;
    QString RootPath;               // with a trailing "/" when not empty
    TInterfaceElements Elements;    // key "Make-up"
    THighlightRules HighlightRules; // key "HighLight"
    // Window classes of programs whose copies are never captured; key
    // "Privacy", value "IgnoredOwners" (names separated by ";"). Until the
    // user edits it, DefaultIgnoredOwners().
    QStringList IgnoredOwners;
    static QStringList DefaultIgnoredOwners();

    // The open lists of recent entries (keys below "MRUs").
    TMruLists& Mrus() const { return *m_mrus; }
    // The colour of a file in the files browser: the rules when UseHighlight is
    // on, else (or when none applies) the font colour of "BrFiles".
    quint32 HighlightColour(const QString& extension, quint32 attributes,
                            const TExtensionMatcher& matches) const;

    void Load();
    // Registry errors reach the caller.
    void Save();

    bool ConfirmationEnabled(int index) const;
    // `category` is one TCaptureCategory bit: the clip code maps formats to them.
    bool CaptureFormatEnabled(int category) const;
    bool CaptureSizeAllowed(quint64 size) const;
    CaptureConfig Capture() const;

    // Names compare without regard to case. A restored placement has its length
    // field set to the record size.
    std::optional<TPlacement> RestorePlacement(const QString& name) const;
    void StorePlacement(const QString& name, const TPlacement& placement);

    // A new empty file "tmp…" in the temporary folder; empty when none could be made.
    QString TempFileName() const;
    // The XDG autostart entry that starts this program minimized.
    QString AutostartEntryPath() const;
    bool AutostartEnabled() const;
    // Writes or removes the entry; false when it could not be written or removed.
    bool SetAutostart(bool enable);
    // All zero when `path` is not absolute or no mounted volume holds it.
    static TDiskSpace DiskSpace(const QString& path);

    // Groups of three digits separated by commas, then a space, and "K" when
    // sizes of 1 000 000 and more are shown in thousands.
    QString FormatSize(qint64 size) const;
    static QString FormatSize(qint64 size, bool inKBytes);

    QString UserName() const { return m_userName; } // cleaned for use in a path
    QString ProgramFolder() const { return m_programFolder; }
    // The installation prefix: the program folder's parent ("/" at the top).
    QString InstallPrefix() const;
    QString InstallFolder() const; // <prefix>/share/tessaro/
    QString LanguageFolder() const;
    QString PrefsFolder() const;
    QString ShortcutsFolder() const;
    QString ToolbarsFolder() const;
    QString CtxMenusFolder() const;
    QString DefaultsFile() const; // the values an installation starts with
    // The same two for a program not yet configured (the store is opened first).
    static QString InstallFolderFor(const QString& executablePath);
    static QString DefaultsFileFor(const QString& executablePath);
    QString DataFolder() const { return m_dataFolder; }
    QString CollectionsFolder() const;
    QString ClipboardFolder() const;
    QString TrashFolder() const;
    QString PersonalFolder() const { return m_personalFolder; }
    QString TempFolder() const { return m_tempFolder; }
    TVersion Version() const { return m_version; }

    // The user name with the characters a file name cannot hold replaced.
    static QString CleanUserName(const QString& name);
    // The parent of a folder ("/" for a folder directly below "/" and for "/").
    static QString ParentFolder(const QString& folder);

    TExRegistry& Registry() const { return *m_registry; }

private:
    struct Placement {
        QString Name;
        QByteArray Block; // 46 bytes
    };

    void importDefaults();
    void loadProductKey();
    void loadPersonalFolder();
    void loadPlacements();
    void loadPrivacy();
    void savePrivacy();
    void takeFolders();
    static QString productSubkey(const QString& name);
    void loadInterfaceElements();
    void loadHighlightRules();
    void saveInterfaceElements();
    void saveHighlightRules();

    std::unique_ptr<TExRegistry> m_registry;
    std::unique_ptr<TMruLists> m_mrus;
    TConfigEnvironment m_env;
    QString m_userName;
    QString m_programFolder;
    QString m_dataFolder;
    QString m_personalFolder;
    QString m_tempFolder;
    TVersion m_version;
    QList<Placement> m_placements;
};

} // namespace tessaro
