#pragma once
// One entry of a folder listing or of a file-list clip: names split for the
// columns, size, attributes, time, and the details (icon, colour, texts) that
// are worked out only for the rows a view shows.

#include "settings/highlight.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace tessaro {

namespace platform {
struct DirEntry;
}

// The attribute word of an entry: the bits the highlight rules use, plus the
// ones the attribute filter names. On Linux: hidden = the name begins with ".",
// read-only = the user may not write it, archive = a regular file.
enum : quint32 {
    faCompressed = 0x800,
    faOffline = 0x1000,
    kAttributeMask = 0x1835,       // read-only, system, directory, archive, compressed, offline
    kAttributeMaskHidden = 0x1837, // the same plus hidden
};

enum TFileGroup : quint8 { fgFile = 0, fgFolder = 253, fgUp = 255 };

// Display options of the listing, taken from the configuration once per listing.
struct TListingOptions {
    bool ShowHidden = false;     // "Show hidden files and folders"
    bool UnsplitFolders = false; // "Do not separate folders extensions"
    bool UpperFolders = false;   // "All folders in uppercase"
    bool Normalize = false;      // "Normalize files and folders names"
    bool SizesInKBytes = false;  // "Display size of large files in KBytes"
    bool UseHighlight = false;   // "Use files highlighting"
    quint32 DefaultColor = 0;    // the font colour of "BrFiles" (stored form)
    THighlightRules Rules;
    TExtensionMatcher Matcher;        // extension lists of the rules
    std::function<QString(int)> Lang; // language strings; empty: English texts
    QString String(int n) const;
};

class TFileObject {
public:
    enum State : quint8 { DetailsReady = 1, ShellAttributesKnown = 2, Missing = 8 };
    enum Item : quint8 { IsFolder = 1, IsVirtual = 2, IsLink = 4 };
    enum ShellAttribute : quint32 {
        saCanCopy = 1,
        saCanMove = 2,
        saCanLink = 4,
        saCanRename = 0x10,
        saCanDelete = 0x20,
        saLink = 0x10000,
        saReadOnly = 0x40000,
        saFolder = 0x20000000,
        saFileSystem = 0x40000000,
    };

    quint8 StateFlags = 0;
    quint8 ItemFlags = 0;
    QString ItemID; // the entry's own name in its location (absolute path for virtual items)
    QString Name;
    QString Extension;
    QString TypeName;
    QString IconName; // a theme icon name from the MIME database
    qint64 Size = 0;
    qint64 PackedSize = 0;
    int Ratio = 0;
    quint32 Attributes = 0;
    QDateTime Modified; // local time; invalid when unknown
    QString DateText;
    QString TimeText;
    quint32 HighlightColor = 0; // stored colour form (0x00BBGGRR or a system-colour code)
    QString Folder;
    quint8 Group = fgFile;
    quint32 ShellAttributes = 0;

    bool isFolder() const { return ItemFlags & IsFolder; }
    bool isMissing() const { return StateFlags & Missing; }
    // Name "." Extension, without the dot when there is no extension.
    QString FileName() const;
};

// Options of MakeFileObject.
enum : quint32 {
    mfoLargeIcons = 1,
    mfoDetails = 4,   // icon and highlight colour
    mfoReadEntry = 8, // read the directory entry
    mfoItemID = 16,
    mfoWholeID = 32,
    mfoGroupFromAttributes = 64,
    mfoNoFolder = 128,
    mfoClip = 6,
    mfoRefresh = 222,
};

// The entry for `path`; `found` is false exactly when Missing is set.
TFileObject* MakeFileObject(const QString& path, quint32 options, const TListingOptions& opt,
                            bool* found = nullptr);

// Fills the names, group, attributes, size and time from one directory entry.
void FillFromEntry(TFileObject& o, const platform::DirEntry& e, const QString& name,
                   const TListingOptions& opt);
// Attributes of a directory entry as the listing keeps them.
quint32 EntryAttributes(const platform::DirEntry& e, const QString& name);
// Splits `name` at the last dot; a leading dot alone does not start an extension.
void SplitName(const QString& name, QString& base, QString& extension);

// Type name and icon name of an entry, from the MIME database by name alone.
void ComputeTypeName(TFileObject& o);
// Icon, colour, date and time texts.
void ComputeObjectDetails(TFileObject& o, const TListingOptions& opt);
quint32 HighlightColour(const TFileObject& o, const TListingOptions& opt);

// Masks separated by ";" tried in order; "*" and "*.*" match everything; "*"
// takes the shortest run up to the next literal character (no backtracking).
bool MatchesFileMask(const QString& fileName, const QString& masks);
// "A", "R", "H", "S" or a middle dot and a blank for each position.
QString AttributesText(quint32 attributes);

} // namespace tessaro
