/*
 * Builds and keeps the item list of a browsed location: a folder, the desktop, the computer's
 * volumes, the trash or an archive's members. SetLocation checks the drive and the kind. Enumerate
 * on the calling thread or EnumerateAsync in the global thread pool copies the settings into a
 * TListJob, lists and sorts, and then places the result with an optional ".." entry first. A
 * generation counter drops the results of superseded async passes. Refresh patches a folder
 * listing in place, and BeginUpdate and EndUpdate fold nested changes into one OnChange.
 */
#include "browser/filelisting.h"

#include "browser/archivereader.h"
#include "browser/trash.h"
#include "platform/direntries.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <unordered_map>

namespace tessaro {

namespace {

// Pseudo-locations; KindOf tests them before the file system.
const QString kDesktop = QStringLiteral("desktop:");
const QString kComputer = QStringLiteral("computer:");
const QString kTrash = QStringLiteral("trash:");

// Everything a listing pass needs, copied so that it can run in a worker.
struct TListJob {
    TLocationKind Kind = lkUnknown;
    QString Path;
    QString Mask;
    bool MaskActive = false;
    quint32 AttributeMask = kAttributeMask;
    bool ListNonFileItems = false;
    TListingOptions Options;
    quint8 SortCode = 0;
    bool Ascending = true;
};

// Hidden entries pass only with ShowHidden. Nonzero attributes must share a bit with
// AttributeMask, while attributes of 0 pass. The file mask applies to files only, so folders stay
// listed under any mask.
bool passes(const TListJob& j, const QString& name, quint32 attributes, bool isDir) {
    if ((attributes & faHidden) && !j.Options.ShowHidden)
        return false;
    if (attributes != 0 && !(attributes & j.AttributeMask))
        return false;
    if (j.MaskActive && !isDir && !MatchesFileMask(name, j.Mask))
        return false;
    return true;
}

// Appends instead of replacing, so listDesktop can add the desktop folder after its places. A
// failed read throws with the reader's message. ItemID keeps the name as read from disk, which
// Refresh and ItemFullPath match against.
void listFolder(const TListJob& j, const QString& folder, TFileObjects& out) {
    std::vector<platform::DirEntry> entries;
    QString error;
    if (!platform::readDirEntries(QFile::encodeName(folder), entries, &error))
        throw std::runtime_error(error.toStdString());
    out.reserve(out.size() + entries.size());
    for (const platform::DirEntry& e : entries) {
        const QString name = QFile::decodeName(e.Name);
        const quint32 attributes = EntryAttributes(e, name);
        if (!passes(j, name, attributes, e.IsDir))
            continue;
        auto o = std::make_unique<TFileObject>();
        FillFromEntry(*o, e, name, j.Options);
        o->ItemID = name;
        ComputeTypeName(*o);
        out.push_back(std::move(o));
    }
}

std::unique_ptr<TFileObject> virtualEntry(const QString& id, const QString& name,
                                          const QString& type, const QString& icon) {
    auto o = std::make_unique<TFileObject>();
    o->ItemID = id;
    o->Name = name;
    o->TypeName = type;
    o->IconName = icon;
    o->ItemFlags = TFileObject::IsFolder | TFileObject::IsVirtual;
    o->Group = fgFolder;
    o->Attributes = faDirectory;
    return o;
}

bool isNetworkFs(const QByteArray& t) {
    return t.startsWith("nfs") || t == "cifs" || t.startsWith("smb") || t == "fuse.sshfs" ||
           t == "9p";
}

// Only volumes on a /dev device, a network file system or the root are listed; every other mount
// is skipped.
void listComputer(const TListJob& j, TFileObjects& out) {
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid())
            continue;
        const QByteArray type = v.fileSystemType();
        const QString root = v.rootPath();
        const bool real =
            v.device().startsWith("/dev/") || isNetworkFs(type) || root == QLatin1String("/");
        if (!real)
            continue;
        auto o = std::make_unique<TFileObject>();
        o->ItemID = root;
        // A labelled volume shows as "label (/mnt/x)"; unlabelled volumes and the root show the
        // mount point alone.
        o->Name = v.name().isEmpty() || root == QLatin1String("/")
                      ? root
                      : QStringLiteral("%1 (%2)").arg(v.name(), root);
        o->ItemFlags = TFileObject::IsFolder;
        o->Group = fgFolder;
        o->Attributes = faDirectory;
        // typeString picks both the type text and the icon: 0 removable, 1 disk, 2 network, 3
        // optical, 4 memory-backed. Network is tested first, so a network mount under /media still
        // counts as network.
        int typeString = 1;
        if (isNetworkFs(type))
            typeString = 2;
        else if (type == "iso9660" || type == "udf")
            typeString = 3;
        else if (type == "tmpfs" || type == "ramfs")
            typeString = 4;
        else if (root.startsWith(QLatin1String("/media/")) ||
                 root.startsWith(QLatin1String("/run/media/")))
            typeString = 0;
        o->TypeName = j.Options.String(typeString);
        o->IconName = typeString == 0   ? QStringLiteral("drive-removable-media")
                      : typeString == 2 ? QStringLiteral("folder-remote")
                      : typeString == 3 ? QStringLiteral("media-optical")
                                        : QStringLiteral("drive-harddisk");
        // Space is read only for volumes that are neither removable nor network; here Size carries
        // total bytes and PackedSize free bytes.
        if (typeString != 0 && typeString != 2 && v.isReady()) {
            o->Size = v.bytesTotal();
            o->PackedSize = v.bytesAvailable();
        }
        out.push_back(std::move(o));
    }
}

// The three places come first, all with type text 39. The desktop folder's files follow unless it
// is the home folder, which DesktopFolder returns when no desktop location exists, so home is not
// listed twice.
void listDesktop(const TListJob& j, TFileObjects& out) {
    out.push_back(virtualEntry(QDir::homePath(), QStringLiteral("Home"), j.Options.String(39),
                               QStringLiteral("user-home")));
    out.push_back(virtualEntry(kComputer, QStringLiteral("Computer"), j.Options.String(39),
                               QStringLiteral("computer")));
    out.push_back(virtualEntry(kTrash, QStringLiteral("Trash"), j.Options.String(39),
                               QStringLiteral("user-trash")));
    const QString folder = TFileListing::DesktopFolder();
    if (QFileInfo(folder).isDir() && folder != QDir::homePath()) {
        try {
            listFolder(j, folder, out);
        } catch (const std::exception&) {
            // An unreadable desktop folder still shows the places above.
        }
    }
}

// A read failure of the trash's files folder leaves entries empty, which shows as an empty trash.
// Name and Folder come from the .trashinfo Path, while ItemID keeps the name inside the trash for
// ItemFullPath.
void listTrash(const TListJob& j, TFileObjects& out) {
    const QString trash = QFile::decodeName(TTrash::HomeTrash());
    std::vector<platform::DirEntry> entries;
    platform::readDirEntries(QFile::encodeName(trash + QStringLiteral("/files")), entries, nullptr);
    for (const platform::DirEntry& e : entries) {
        const QString id = QFile::decodeName(e.Name);
        auto o = std::make_unique<TFileObject>();
        FillFromEntry(*o, e, id, j.Options);
        QString original;
        if (TFileListing::TrashOriginal(
                trash + QStringLiteral("/info/") + id + QStringLiteral(".trashinfo"), &original)) {
            const int slash = original.lastIndexOf(QLatin1Char('/'));
            o->Name = original.mid(slash + 1);
            // std::max keeps the root: "/a.txt" has slash 0 and gets folder "/", and
            // "/home/u/a.txt" gets "/home/u".
            o->Folder = original.left(std::max(slash, 1));
        } else {
            o->Name = id;
        }
        o->Extension.clear();
        o->ItemID = id;
        // Trashed folders are marked virtual, which LoadShellAttributes treats as outside the file
        // system.
        if (e.IsDir)
            o->ItemFlags |= TFileObject::IsVirtual;
        ComputeTypeName(*o);
        out.push_back(std::move(o));
    }
}

// The read error is ignored, so whatever members were read are listed. Members of size 0,
// including any whose size the format does not record, are skipped.
void listArchive(const TListJob& j, TFileObjects& out) {
    std::vector<TArchiveMember> members;
    QString error;
    ReadArchiveMembers(j.Path, members, &error);
    for (const TArchiveMember& m : members) {
        if (m.Size == 0)
            continue;
        QString member = m.Path;
        // Trailing slashes go first, so "docs/sub/" yields name "sub" and folder "docs/".
        while (member.endsWith(QLatin1Char('/')))
            member.chop(1);
        const int slash = member.lastIndexOf(QLatin1Char('/'));
        const QString name = member.mid(slash + 1);
        quint32 attributes = m.IsDir ? faDirectory : faArchive;
        if (m.ReadOnly)
            attributes |= faReadOnly;
        if (!passes(j, name, attributes & ~faHidden, m.IsDir))
            continue;
        auto o = std::make_unique<TFileObject>();
        SplitName(name, o->Name, o->Extension);
        o->Folder = slash >= 0 ? member.left(slash + 1) : QString();
        o->ItemID = member;
        o->Attributes = attributes;
        o->Size = m.Size;
        // An unknown packed size (-1) shows as 0. Ratio is the packed share in percent, so 300 of
        // 1000 bytes gives 30, and it is 0 when either size is unknown.
        o->PackedSize = m.PackedSize < 0 ? 0 : m.PackedSize;
        o->Ratio = m.PackedSize > 0 && m.Size > 0 ? int(m.PackedSize * 100 / m.Size) : 0;
        o->Modified = m.Modified.toLocalTime();
        ComputeTypeName(*o);
        out.push_back(std::move(o));
    }
}

// Sorting happens here too, so an async pass also sorts in the worker. lkUnknown yields an empty
// list.
void runJob(const TListJob& j, TFileObjects& out) {
    switch (j.Kind) {
    case lkFolder:
        listFolder(j, j.Path, out);
        break;
    case lkDesktop:
        listDesktop(j, out);
        break;
    case lkComputer:
        listComputer(j, out);
        break;
    case lkArchive:
        listArchive(j, out);
        break;
    case lkRecycleBin:
        listTrash(j, out);
        break;
    default:
        break;
    }
    SortFileObjects(out, j.SortCode, j.Ascending, j.Kind);
}

// Names ending in ".exe" are never archives. Any other file counts only when libarchive reads at
// least one member from it, so each KindOf on a plain file reads its headers.
bool archiveLike(const QString& path) {
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".exe")))
        return false;
    std::vector<TArchiveMember> members;
    return ReadArchiveMembers(path, members, nullptr) && !members.empty();
}

} // namespace

// --- sorting

void SortFileObjects(TFileObjects& items, quint8 code, bool ascending, TLocationKind kind) {
    if (code == 0 || items.size() < 2)
        return;
    const size_t n = items.size();
    // One collator per thread, since sorting also runs in pool workers. It ignores case and has no
    // numeric mode, so "file10" sorts before "file2".
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        return c;
    }();
    // Sort keys once per entry: comparing them is a byte compare, and a locale
    // compare per comparison would cost more than the listing itself.
    auto keysOf = [&](auto field) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        for (const auto& o : items)
            keys.push_back(collator.sortKey(field(*o).toCaseFolded()));
        return keys;
    };
    // Name and extension keys are always built, because the tie-breaks use them for every code.
    const auto names = keysOf([](const TFileObject& o) -> const QString& { return o.Name; });
    const auto exts = keysOf([](const TFileObject& o) -> const QString& { return o.Extension; });
    std::vector<QCollatorSortKey> other;
    if (code == 3)
        other = keysOf([](const TFileObject& o) -> const QString& { return o.TypeName; });
    else if (code == 10)
        other = keysOf([](const TFileObject& o) -> const QString& { return o.Folder; });
    (void)kind;

    auto cmp64 = [](auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); };
    // Primary key per code: 1 name, 2 extension, 3 type, 4/11 size, 5/12 packed size, 6 ratio, 7
    // attributes, 8 date, 9 time of day, 10 folder. Other codes compare equal and fall through to
    // the tie-break.
    auto key = [&](size_t a, size_t b) -> int {
        const TFileObject& x = *items[a];
        const TFileObject& y = *items[b];
        switch (code) {
        case 1:
            return names[a].compare(names[b]);
        case 2:
            return exts[a].compare(exts[b]);
        case 3:
        case 10:
            return other[a].compare(other[b]);
        case 4:
        case 11:
            return cmp64(x.Size, y.Size);
        case 5:
        case 12:
            return cmp64(x.PackedSize, y.PackedSize);
        case 6:
            return cmp64(x.Ratio, y.Ratio);
        case 7:
            return cmp64(qint32(x.Attributes), qint32(y.Attributes));
        case 8:
            return cmp64(x.Modified.date().toJulianDay(), y.Modified.date().toJulianDay());
        case 9:
            return cmp64(x.Modified.time().msecsSinceStartOfDay(),
                         y.Modified.time().msecsSinceStartOfDay());
        default:
            return 0;
        }
    };
    // Tie-breaks ignore the direction. For name order they use extension then size, for extension
    // order name then size, and for any other code name then extension.
    auto tie = [&](size_t a, size_t b) -> int {
        int r;
        switch (code) {
        case 1:
            if ((r = exts[a].compare(exts[b])) != 0)
                return r;
            return cmp64(items[a]->Size, items[b]->Size);
        case 2:
            if ((r = names[a].compare(names[b])) != 0)
                return r;
            return cmp64(items[a]->Size, items[b]->Size);
        default:
            if ((r = names[a].compare(names[b])) != 0)
                return r;
            return exts[a].compare(exts[b]);
        }
    };
    // Indices are sorted so each item stays paired with its precomputed keys; the objects are
    // moved into that order afterwards.
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const quint8 ga = items[a]->Group;
        const quint8 gb = items[b]->Group;
        // The higher Group value comes first in either direction, so groups never mix.
        if (ga != gb)
            return ga > gb;
        int r = key(a, b);
        if (!ascending)
            r = -r;
        if (r != 0)
            return r < 0;
        return tie(a, b) < 0;
    });
    TFileObjects sorted;
    sorted.reserve(n);
    for (size_t i : order)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

// --- the listing

TFileListing::TFileListing(QObject* parent) : QObject(parent) {}

TFileListing::~TFileListing() = default;

QString TFileListing::DesktopLocation() {
    return kDesktop;
}
QString TFileListing::ComputerLocation() {
    return kComputer;
}
QString TFileListing::TrashLocation() {
    return kTrash;
}

// Falls back to the home folder when no desktop location is known.
QString TFileListing::DesktopFolder() {
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return d.isEmpty() ? QDir::homePath() : d;
}

TLocationKind TFileListing::KindOf(const QString& location) {
    if (location == kDesktop)
        return lkDesktop;
    if (location == kComputer)
        return lkComputer;
    if (location == kTrash)
        return lkRecycleBin;
    const QFileInfo fi(location);
    if (fi.isDir())
        return lkFolder;
    if (fi.isFile() && archiveLike(location))
        return lkArchive;
    return lkUnknown;
}

// Trash and computer sit under the desktop, "/" sits under computer, and the desktop has no
// parent. For paths, "/home/u/" gives "/home", "/home" gives "/", and a name without a slash has
// none.
QString TFileListing::ParentOf(const QString& location) {
    if (location == kDesktop || location.isEmpty())
        return {};
    if (location == kComputer || location == kTrash)
        return kDesktop;
    if (location == QLatin1String("/"))
        return kComputer;
    QString p = location;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

// The empty mask, "*" and "*.*" all mean no filtering, so passes skips MatchesFileMask.
bool TFileListing::MaskActive() const {
    return !(m_mask.isEmpty() || m_mask == QLatin1String("*.*") || m_mask == QLatin1String("*"));
}

QString TFileListing::DriveOf(const QString& path) {
    // The longest mount point that holds the path; the mount table is read
    // without touching the volume itself, which may not answer.
    const QString clean = QDir::cleanPath(path);
    QString best = QStringLiteral("/");
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        // Matching on root + "/" keeps "/mnt/data2/x" off a volume at "/mnt/data". For
        // "/mnt/data/x" the longer "/mnt/data" wins over "/".
        if (root.size() > best.size() &&
            (clean == root || clean.startsWith(root + QLatin1Char('/'))))
            best = root;
    }
    return best;
}

// Ready means valid and ready, with a root folder that can be read and entered.
bool TFileListing::DriveReady(const QString& drive) {
    const QStorageInfo volume(drive);
    if (!volume.isValid() || !volume.isReady())
        return false;
    const QFileInfo root(drive);
    return root.isDir() && root.isReadable() && root.isExecutable();
}

// An empty location means the computer view. Nothing of the current listing changes until every
// check passes. A failure returns false with error set, except when the drive question is
// declined, which leaves error empty.
bool TFileListing::SetLocation(const QString& locationIn, QString* error, bool async) {
    QString location = locationIn;
    if (location.isEmpty())
        location = kComputer;
    if (location.startsWith(QLatin1Char('/')))
        location = QDir::cleanPath(location);
    if (location.startsWith(QLatin1Char('/'))) {
        // A volume that cannot be read (media taken out of a mounted drive, a
        // network volume that stopped answering) is asked about before anything
        // of the listing changes.
        const QString drive = DriveOf(location);
        // Loops while the drive is not ready and AskDriveNotReady answers true, so each retry
        // probes again. DriveReadyProbe, when set, replaces the real check.
        for (;;) {
            if (DriveReadyProbe ? DriveReadyProbe(drive) : DriveReady(drive))
                break;
            if (!AskDriveNotReady) {
                if (error)
                    *error = QStringLiteral("%1: The drive is not ready").arg(drive);
                return false;
            }
            if (!AskDriveNotReady(drive)) {
                if (error)
                    error->clear();
                return false;
            }
        }
    }
    const TLocationKind kind = KindOf(location);
    // An existing plain file that is no archive stays lkUnknown, is accepted and lists nothing.
    if (kind == lkUnknown && !QFileInfo::exists(location)) {
        if (error)
            *error = QStringLiteral("%1: No such file or directory").arg(location);
        return false;
    }
    if (kind == lkFolder && !QFileInfo(location).isReadable()) {
        if (error)
            *error = QStringLiteral("%1: Permission denied").arg(location);
        return false;
    }
    m_location = location;
    m_kind = kind;
    // The on-disk folder behind the location: the desktop folder for the desktop, empty for
    // computer and trash, and the location itself otherwise.
    m_locationPath = kind == lkDesktop                              ? DesktopFolder()
                     : (kind == lkComputer || kind == lkRecycleBin) ? QString()
                                                                    : location;
    m_parent = ParentOf(location);
    AttributeMask = Options.ShowHidden ? kAttributeMaskHidden : kAttributeMask;
    if (async)
        EnumerateAsync();
    else
        Enumerate();
    return true;
}

// Raising m_generation makes a still-running async pass discard its result. On an exception the
// list is emptied, the batched OnChange is still raised and the exception passes on, with no
// OnListed.
void TFileListing::Enumerate() {
    ++m_generation;
    m_pending = 0;
    BeginUpdate();
    TListJob j{m_kind,           m_location, m_mask,     MaskActive(), AttributeMask,
               ListNonFileItems, Options,    m_sortCode, m_ascending};
    TFileObjects items;
    try {
        runJob(j, items);
    } catch (...) {
        Clear();
        EndUpdate();
        throw;
    }
    placeItems(std::move(items));
    EndUpdate();
    Q_EMIT OnListed();
}

// The job copies the current settings, so later changes do not reach a running pass, and a listing
// error becomes an empty list. The result arrives on the main thread and is taken only if no pass
// started since; a pass of generation 4 finishing after generation 5 began is dropped.
void TFileListing::EnumerateAsync() {
    const quint64 generation = ++m_generation;
    ++m_pending;
    auto job =
        std::make_shared<TListJob>(TListJob{m_kind, m_location, m_mask, MaskActive(), AttributeMask,
                                            ListNonFileItems, Options, m_sortCode, m_ascending});
    QPointer<TFileListing> self(this);
    QThreadPool::globalInstance()->start([self, job, generation] {
        auto items = std::make_shared<TFileObjects>();
        try {
            runJob(*job, *items);
        } catch (...) {
            items->clear();
        }
        // The queued lambda checks self again, because the listing may be destroyed before the
        // call runs.
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, items, generation] {
                if (!self || generation != self->m_generation)
                    return;
                self->m_pending = 0;
                self->takeResult(std::move(*items));
            },
            Qt::QueuedConnection);
    });
}

void TFileListing::takeResult(TFileObjects&& items) {
    BeginUpdate();
    placeItems(std::move(items));
    EndUpdate();
    Q_EMIT OnListed();
}

// m_up pointed into the replaced list, so it is reset before a new ".." entry may be added.
void TFileListing::placeItems(TFileObjects&& items) {
    m_items = std::move(items);
    m_up = nullptr;
    insertUpEntry();
    Changed();
}

// The ".." entry is added only with ShowUpEntry, outside the desktop and when there is a parent.
// It goes to index 0 and m_up marks it, so the other methods can skip it.
void TFileListing::insertUpEntry() {
    if (!ShowUpEntry || m_kind == lkDesktop || m_parent.isEmpty())
        return;
    auto up = std::make_unique<TFileObject>();
    up->Name = QStringLiteral("..");
    up->TypeName = Options.String(40);
    up->IconName = QStringLiteral("go-up");
    up->Group = fgUp;
    up->StateFlags = TFileObject::DetailsReady | TFileObject::ShellAttributesKnown;
    up->ItemFlags = TFileObject::IsFolder;
    up->ShellAttributes = TFileObject::saFolder | TFileObject::saReadOnly;
    up->HighlightColor = Options.DefaultColor;
    m_up = up.get();
    m_items.insert(m_items.begin(), std::move(up));
}

// Only folders are patched in place, which keeps the details already computed; other kinds and
// unreadable folders get a full Enumerate.
void TFileListing::Refresh() {
    if (m_kind != lkFolder) {
        Enumerate();
        return;
    }
    std::vector<platform::DirEntry> entries;
    if (!platform::readDirEntries(QFile::encodeName(m_locationPath), entries, nullptr)) {
        Enumerate();
        return;
    }
    TListJob j{m_kind,           m_location, m_mask,     MaskActive(), AttributeMask,
               ListNonFileItems, Options,    m_sortCode, m_ascending};
    std::unordered_map<QString, const platform::DirEntry*> read;
    read.reserve(entries.size());
    for (const platform::DirEntry& e : entries) {
        const QString name = QFile::decodeName(e.Name);
        if (name.startsWith(QLatin1Char('.')) && !Options.ShowHidden)
            continue;
        if (!passes(j, name, EntryAttributes(e, name), e.IsDir))
            continue;
        read.emplace(name, &e);
    }
    // More than 50 entries beyond the current count, for example 200 on disk against 120 listed,
    // falls back to a full Enumerate.
    if (int(read.size()) > Count() + 50) {
        Enumerate();
        return;
    }
    BeginUpdate();
    // Walks backwards so DeleteItem does not shift indices still to be visited. Each matched entry
    // leaves read, so only new names remain afterwards.
    for (int i = Count() - 1; i >= 0; --i) {
        TFileObject* o = Item(i);
        if (o == m_up)
            continue;
        // The entry's own name, not its shown one: normalised or upper-cased
        // names would never be found again.
        auto it = read.find(o->ItemID);
        if (it == read.end()) {
            DeleteItem(i);
            continue;
        }
        const platform::DirEntry& e = *it->second;
        o->Attributes = EntryAttributes(e, it->first);
        o->Size = e.IsDir ? 0 : e.Size;
        o->Modified = QDateTime::fromMSecsSinceEpoch(e.MTimeMs);
        // Date and time texts are rewritten only where details were already computed.
        if (o->StateFlags & TFileObject::DetailsReady) {
            const QLocale loc;
            o->DateText = loc.toString(o->Modified.date(), QLocale::ShortFormat);
            o->TimeText = o->Modified.time().toString(QStringLiteral("hh:mm"));
        }
        read.erase(it);
    }
    // New entries get their details at once and are appended. Sort places them, but with sort code
    // 0 they stay at the end in hash-map order.
    for (const auto& [name, e] : read) {
        auto* o = new TFileObject;
        FillFromEntry(*o, *e, name, Options);
        o->ItemID = name;
        o->Group = (o->Attributes & faDirectory) ? fgFolder : fgFile;
        ComputeTypeName(*o);
        ComputeObjectDetails(*o, Options);
        AddItem(o);
    }
    Sort();
    EndUpdate();
}

// The mask is compared untrimmed but stored trimmed. No listing runs before a location is set.
void TFileListing::SetMask(const QString& mask, bool async) {
    if (mask == m_mask)
        return;
    m_mask = mask.trimmed();
    if (m_location.isEmpty())
        return;
    if (async)
        EnumerateAsync();
    else
        Enumerate();
}

void TFileListing::SetSortCode(quint8 code) {
    if (code == m_sortCode)
        return;
    m_sortCode = code;
    Sort();
}

void TFileListing::SetSortAscending(bool ascending) {
    if (ascending == m_ascending)
        return;
    m_ascending = ascending;
    Sort();
}

void TFileListing::SetSort(quint8 code, bool ascending) {
    if (code == m_sortCode && ascending == m_ascending)
        return;
    m_sortCode = code;
    m_ascending = ascending;
    Sort();
}

void TFileListing::Sort() {
    if (m_sortCode == 0)
        return;
    SortFileObjects(m_items, m_sortCode, m_ascending, m_kind);
    Changed();
}

// Matches the shown file name without regard to case, or the on-disk name exactly; the ".." entry
// never matches.
int TFileListing::IndexOfFileName(const QString& fileName) const {
    for (int i = 0; i < Count(); ++i)
        if (Item(i) != m_up && (ItemFileName(i).compare(fileName, Qt::CaseInsensitive) == 0 ||
                                Item(i)->ItemID == fileName))
            return i;
    return -1;
}

// from and to are clamped to the list, so a span reaching past either end is cut at it.
void TFileListing::ComputeDetails(int from, int to, bool large) {
    Q_UNUSED(large)
    from = std::max(from, 0);
    to = std::min(to, Count() - 1);
    for (int i = from; i <= to; ++i)
        ComputeObjectDetails(*Item(i), Options);
}

// Computed once per item and cached by ShellAttributesKnown. Archive members and missing items are
// read-only, though archive members can still be copied, moved and deleted. Volumes, virtual items
// and trash entries lose the file-system flag. Other entries can be copied, moved and linked, and
// renamed or deleted only when their containing folder is writable.
void TFileListing::LoadShellAttributes(int index) {
    TFileObject* o = Item(index);
    if (o->StateFlags & TFileObject::ShellAttributesKnown)
        return;
    quint32 a = TFileObject::saFileSystem;
    if (o->Attributes & faDirectory)
        a |= TFileObject::saFolder;
    if (m_kind == lkArchive || o->isMissing()) {
        a |= TFileObject::saReadOnly;
        if (m_kind == lkArchive)
            a |= TFileObject::saCanCopy | TFileObject::saCanMove | TFileObject::saCanDelete;
    } else if (m_kind == lkComputer || (o->ItemFlags & TFileObject::IsVirtual) ||
               m_kind == lkRecycleBin) {
        a &= ~TFileObject::saFileSystem;
    } else {
        a |= TFileObject::saCanCopy | TFileObject::saCanMove | TFileObject::saCanLink;
        // Renaming and deleting change the folder, not the entry.
        if (QFileInfo(QFileInfo(ItemFullPath(index)).absolutePath()).isWritable())
            a |= TFileObject::saCanRename | TFileObject::saCanDelete;
        if (o->ItemFlags & TFileObject::IsLink)
            a |= TFileObject::saLink;
    }
    o->ShellAttributes = a;
    o->StateFlags |= TFileObject::ShellAttributesKnown;
}

QString TFileListing::ItemFileName(int index) const {
    return Item(index)->FileName();
}

// Archive members resolve to archive path, "/", folder and name, as in "/x/a.zip/docs/r.txt".
// Volumes resolve to their mount point and trash items to the trash's files folder. Virtual
// desktop places resolve to their path, or to empty for computer: and trash:.
QString TFileListing::ItemFullPath(int index) const {
    const TFileObject* o = Item(index);
    if (o == m_up)
        return m_locationPath;
    switch (m_kind) {
    case lkArchive:
        return m_locationPath + QLatin1Char('/') + o->Folder + o->FileName();
    case lkComputer:
        return o->ItemID;
    case lkRecycleBin:
        return QFile::decodeName(TTrash::HomeTrash()) + QStringLiteral("/files/") + o->ItemID;
    case lkDesktop:
        if (o->ItemFlags & TFileObject::IsVirtual)
            return o->ItemID.startsWith(QLatin1Char('/')) ? o->ItemID : QString();
        [[fallthrough]];
    default: {
        const QString base = m_locationPath;
        return base.endsWith(QLatin1Char('/')) ? base + o->ItemID
                                               : base + QLatin1Char('/') + o->ItemID;
    }
    }
}

// The location to open for an item: the parent for "..", the target of a desktop place, or a
// folder's full path. It is empty for files and for anything inside an archive.
QString TFileListing::ItemLocation(int index) const {
    const TFileObject* o = Item(index);
    if (o == m_up)
        return m_parent;
    if (m_kind == lkDesktop && (o->ItemFlags & TFileObject::IsVirtual))
        return o->ItemID;
    if (m_kind == lkArchive)
        return {};
    if (o->isFolder())
        return ItemFullPath(index);
    return {};
}

bool TFileListing::IsFolder(int index) const {
    return Item(index)->isFolder();
}

bool TFileListing::CanRename(int index) {
    LoadShellAttributes(index);
    return Item(index)->ShellAttributes & TFileObject::saCanRename;
}

bool TFileListing::IsLink(int index) {
    LoadShellAttributes(index);
    return Item(index)->ShellAttributes & TFileObject::saLink;
}

// m_up is cleared when ".." itself goes, so it never points at a freed object.
void TFileListing::DeleteItem(int index) {
    if (Item(index) == m_up)
        m_up = nullptr;
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TFileListing::AddItem(TFileObject* object) {
    m_items.emplace_back(object);
    Changed();
}

void TFileListing::Clear() {
    m_items.clear();
    m_up = nullptr;
    Changed();
}

void TFileListing::BeginUpdate() {
    ++m_updates;
}

// Only the outermost EndUpdate emits, and only if something changed in between; an unmatched
// EndUpdate is ignored.
void TFileListing::EndUpdate() {
    if (m_updates > 0 && --m_updates == 0 && m_changePending) {
        m_changePending = false;
        Q_EMIT OnChange();
    }
}

void TFileListing::Changed() {
    if (m_updates > 0) {
        m_changePending = true;
        return;
    }
    Q_EMIT OnChange();
}

// Reads at most 64 KiB and takes the first Path= line, percent-decoded, so
// "Path=/home/u/My%20File" gives "/home/u/My File". False when the file cannot be opened, has no
// Path line or the path is empty.
bool TFileListing::TrashOriginal(const QString& trashInfoFile, QString* originalPath) {
    QFile f(trashInfoFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.read(64 * 1024).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("Path=")) {
            const QByteArray decoded = QByteArray::fromPercentEncoding(line.mid(5).trimmed());
            *originalPath = QFile::decodeName(decoded);
            return !originalPath->isEmpty();
        }
    }
    return false;
}

} // namespace tessaro
