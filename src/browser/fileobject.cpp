/*
 * Builds and describes the entries of a listing. It splits names into base and extension, and
 * turns a directory entry into attributes, a group, a size and a time. MakeFileObject creates
 * whole entries from paths, and its option bits choose how much is read. Type and icon names come
 * from the MIME database by extension, cached per thread, while ComputeObjectDetails adds the date
 * and time texts and the highlight colour later, once per entry. File masks are matched with a
 * simple left-to-right scan, and attribute words are turned into their short text here as well.
 */
#include "browser/fileobject.h"

#include "platform/direntries.h"
#include "settings/strutils.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>

namespace tessaro {

// A non-empty string from Lang wins; otherwise the built-in English text for the codes listed here
// is used, and every other code gives an empty string.
QString TListingOptions::String(int n) const {
    if (Lang) {
        const QString s = Lang(n);
        if (!s.isEmpty())
            return s;
    }
    switch (n) {
    case 0:
        return QStringLiteral("Removable disk");
    case 1:
        return QStringLiteral("Local disk");
    case 2:
        return QStringLiteral("Network drive");
    case 3:
        return QStringLiteral("CD-ROM drive");
    case 4:
        return QStringLiteral("RAM disk");
    case 37:
        return QStringLiteral("Error");
    case 38:
        return QStringLiteral("The drive %s is not ready.\nTry again?");
    case 39:
        return QStringLiteral("System folder");
    case 40:
        return QStringLiteral("Up one level");
    default:
        return {};
    }
}

QString TFileObject::FileName() const {
    if (Extension.isEmpty())
        return Name;
    return Name + QLatin1Char('.') + Extension;
}

// A dot at position 0, or no dot at all, leaves the whole name as the base: ".bashrc" stays whole,
// while "a.tar.gz" gives "a.tar" and "gz".
void SplitName(const QString& name, QString& base, QString& extension) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) {
        base = name;
        extension.clear();
        return;
    }
    base = name.left(dot);
    extension = name.mid(dot + 1);
}

// Only a directory or a regular file gets a type bit; an entry that is neither carries at most the
// read-only and hidden bits.
quint32 EntryAttributes(const platform::DirEntry& e, const QString& name) {
    quint32 a = 0;
    if (e.IsDir)
        a |= faDirectory;
    else if (e.IsFile)
        a |= faArchive;
    if (!e.Writable)
        a |= faReadOnly;
    if (name.startsWith(QLatin1Char('.')))
        a |= faHidden;
    return a;
}

namespace {

// Uppercasing takes precedence, so with UpperFolders set Normalize is not applied to folders. With
// UnsplitFolders the whole shown name, dots included, becomes Name.
void nameFolder(TFileObject& o, const QString& name, const TListingOptions& opt) {
    QString shown = name;
    if (opt.UpperFolders)
        shown = shown.toUpper();
    else if (opt.Normalize)
        shown = NormalizeName(shown);
    if (opt.UnsplitFolders) {
        o.Name = shown;
        o.Extension.clear();
    } else {
        SplitName(shown, o.Name, o.Extension);
    }
}

void nameFile(TFileObject& o, const QString& name, const TListingOptions& opt) {
    SplitName(opt.Normalize ? NormalizeName(name) : name, o.Name, o.Extension);
}

} // namespace

void FillFromEntry(TFileObject& o, const platform::DirEntry& e, const QString& name,
                   const TListingOptions& opt) {
    o.Attributes = EntryAttributes(e, name);
    if (e.IsLink)
        o.ItemFlags |= TFileObject::IsLink;
    if (e.IsDir) {
        nameFolder(o, name, opt);
        o.Group = fgFolder;
        o.ItemFlags |= TFileObject::IsFolder;
        // Folders report size 0 whatever the entry says.
        o.Size = 0;
    } else {
        nameFile(o, name, opt);
        o.Group = fgFile;
        o.Size = e.Size;
    }
    o.Modified = QDateTime::fromMSecsSinceEpoch(e.MTimeMs);
}

// The caller owns the returned object. Trailing slashes are trimmed first, but a lone "/" is kept.
TFileObject* MakeFileObject(const QString& pathIn, quint32 options, const TListingOptions& opt,
                            bool* found) {
    QString path = pathIn;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    auto* o = new TFileObject;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash >= 0 ? path.mid(slash + 1) : path;
    // Example: "/home/a/" becomes "/home/a" with name "a" and folder "/home"; "/etc" gives folder
    // "/"; a path without a slash leaves Folder empty.
    if (!(options & mfoNoFolder))
        o->Folder = slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
    bool read = false;
    // Without mfoReadEntry nothing is read and Missing is never set, so `found` comes back true.
    if (options & mfoReadEntry) {
        platform::DirEntry e;
        if (platform::readEntry(QFile::encodeName(path), e)) {
            read = true;
            FillFromEntry(*o, e, name, opt);
            if (options & (mfoItemID | mfoWholeID))
                o->ItemID = (options & mfoWholeID) ? path : name;
        } else {
            o->StateFlags |= TFileObject::Missing;
        }
    }
    // Unread or missing entries are named as files; for "/" the name part is empty, so the whole
    // path is used.
    if (!read)
        nameFile(*o, name.isEmpty() ? path : name, opt);
    // This overrides the group FillFromEntry set; when no entry was read, Attributes is 0, so this
    // gives fgFile.
    if (options & mfoGroupFromAttributes)
        o->Group = (o->Attributes & faDirectory) ? fgFolder : fgFile;
    ComputeTypeName(*o);
    if (options & mfoDetails)
        ComputeObjectDetails(*o, opt);
    if (found)
        *found = !o->isMissing();
    return o;
}

void ComputeTypeName(TFileObject& o) {
    // The MIME database's glob match is the costly part of a listing; a folder
    // holds few distinct extensions, so each is looked up once per thread.
    thread_local QHash<QString, QPair<QString, QString>> byExtension;
    thread_local QMimeDatabase db;
    // Every folder gets the same type, resolved once per thread.
    if (o.isFolder()) {
        static thread_local const QMimeType folder =
            db.mimeTypeForName(QStringLiteral("inode/directory"));
        o.TypeName = folder.comment();
        o.IconName = folder.iconName();
        return;
    }
    // The cache is keyed by the lower-cased extension, so "JPG" and "jpg" share one entry. Names
    // without an extension are never cached and are looked up each time.
    const QString key = o.Extension.toLower();
    auto it = key.isEmpty() ? byExtension.end() : byExtension.find(key);
    if (it == byExtension.end()) {
        // MatchExtension matches on the name alone; the file's content is not read.
        const QMimeType t = db.mimeTypeForFile(o.FileName(), QMimeDatabase::MatchExtension);
        QPair<QString, QString> v{t.comment(), t.iconName()};
        if (!key.isEmpty())
            it = byExtension.insert(key, v);
        o.TypeName = v.first;
        o.IconName = v.second;
        return;
    }
    o.TypeName = it->first;
    o.IconName = it->second;
}

quint32 HighlightColour(const TFileObject& o, const TListingOptions& opt) {
    const TExtensionMatcher& m = opt.Matcher;
    // Highlighting is passed as enabled only when UseHighlight is set and the matcher tests true.
    return opt.Rules.HighlightColour(o.Extension, o.Attributes, opt.UseHighlight && bool(m),
                                     opt.DefaultColor, m);
}

void ComputeObjectDetails(TFileObject& o, const TListingOptions& opt) {
    // A repeat call returns at once and keeps the earlier texts and colour, even if the options
    // changed since.
    if (o.StateFlags & TFileObject::DetailsReady)
        return;
    // An invalid time leaves both texts empty.
    if (o.Modified.isValid()) {
        const QLocale loc;
        o.DateText = loc.toString(o.Modified.date(), QLocale::ShortFormat);
        o.TimeText = o.Modified.time().toString(QStringLiteral("hh:mm"));
    }
    // The ".." entry keeps whatever colour it already has.
    if (o.Group != fgUp)
        o.HighlightColor = HighlightColour(o, opt);
    o.StateFlags |= TFileObject::DetailsReady;
}

namespace {

// Compares left to right without backtracking; two characters are equal when they are the same or
// the same after case folding.
bool matchOne(const QString& name, const QString& mask) {
    const int n = name.size();
    const int m = mask.size();
    int i = 0;
    int j = 0;
    auto eq = [](QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); };
    while (true) {
        // Running out of mask while name characters remain fails; a fully consumed name returns
        // from inside the branches.
        if (j >= m)
            return false;
        const QChar c = mask.at(j);
        if (c == QLatin1Char('?')) {
            if (i >= n)
                return false;
            // A '?' that is the last mask character, standing on the last name character,
            // completes the match.
            if (i == n - 1 && j == m - 1)
                return true;
            ++i;
            ++j;
        } else if (c == QLatin1Char('*')) {
            // A trailing '*' takes the rest of the name, even an empty rest.
            if (j == m - 1)
                return true;
            const QChar next = mask.at(j + 1);
            if (i >= n)
                return false;
            // '*' jumps to the first later name character equal to the next mask character.
            // Example: "*.txt" on "a.b.txt" stops at the first ".", then "t" fails against "b", so
            // there is no match; on "notes.txt" it stops at the only "." and matches.
            while (i < n - 1 && !eq(name.at(i), next))
                ++i;
            if (!eq(name.at(i), next))
                return false;
            ++j;
        } else {
            if (i >= n || !eq(name.at(i), c))
                return false;
            if (i == n - 1)
                return j == m - 1;
            ++i;
            ++j;
        }
    }
}

} // namespace

// Only the part after the last '/' is tested; an empty name, or a masks string with no non-empty
// mask, matches nothing.
bool MatchesFileMask(const QString& fileName, const QString& masks) {
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    const QString name = slash >= 0 ? fileName.mid(slash + 1) : fileName;
    if (name.isEmpty())
        return false;
    for (const QString& raw : masks.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString mask = raw.trimmed();
        // "*" and "*.*" are taken as match-all before any scanning, so "*.*" also matches names
        // without a dot.
        if (mask == QLatin1String("*") || mask == QLatin1String("*.*"))
            return true;
        if (!mask.isEmpty() && matchOne(name, mask))
            return true;
    }
    return false;
}

QString AttributesText(quint32 a) {
    // Absent attributes show as a middle dot and a blank, in the fixed order A, R, H, S.
    static const QString dot = QString(QChar(0xB7)) + QLatin1Char(' ');
    QString s;
    s += (a & faArchive) ? QStringLiteral("A") : dot;
    s += (a & faReadOnly) ? QStringLiteral("R") : dot;
    s += (a & faHidden) ? QStringLiteral("H") : dot;
    s += (a & faSystem) ? QStringLiteral("S") : dot;
    return s;
}

} // namespace tessaro
