#pragma once
// The entries of one location for the files browser: a folder, the desktop, the
// computer (the mounted volumes), the trash, or the members of an archive. The
// listing filters by name masks and attributes, sorts by a key with fixed
// tie-breaks, keeps the ".." entry on top, works out icons and colours only for
// the rows a view shows, and merges the changes of a watched folder into itself.
//
// Locations are absolute paths; the desktop, the computer and the trash have
// their own location names (DesktopLocation() and the rest).

#include "browser/fileobject.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tessaro {

enum TLocationKind : quint8 {
    lkFolder = 0,
    lkDesktop = 1,
    lkComputer = 2,
    lkArchive = 3,
    lkRecycleBin = 5,
    lkUnknown = 6,
    lkVirtualFolder = 7,
};

// Sort codes: 1 name, 2 extension, 3 type, 4/11 size, 5/12 packed size, 6 ratio,
// 7 attributes, 8 date, 9 time of day, 10 folder.
using TFileObjects = std::vector<std::unique_ptr<TFileObject>>;

class TFileListing : public QObject {
    Q_OBJECT
public:
    explicit TFileListing(QObject* parent = nullptr);
    ~TFileListing() override;

    static QString DesktopLocation();  // "desktop:"
    static QString ComputerLocation(); // "computer:"
    static QString TrashLocation();    // "trash:"
    // The folder the desktop shows ($XDG_DESKTOP_DIR; the home folder without one).
    static QString DesktopFolder();

    TListingOptions Options;
    bool ShowUpEntry = true;
    bool ListNonFileItems = false;
    quint32 AttributeMask = kAttributeMask; // set from Options.ShowHidden by SetLocation

    // The volume a path lies on (its mount point) and whether that volume can be
    // read now: mounted, answering and its root readable.
    static QString DriveOf(const QString& path);
    static bool DriveReady(const QString& drive);
    // Stands in for DriveReady when set (tests simulate a volume that is not ready).
    std::function<bool(const QString& drive)> DriveReadyProbe;
    // Asked while the volume of a new location is not ready: true checks again,
    // false gives the location up without a message. Unset: the location fails.
    std::function<bool(const QString& drive)> AskDriveNotReady;

    // Sets the location and lists it. False (the listing unchanged) when the
    // location cannot be listed at all; `error` says why (empty when the user
    // gave up a volume that was not ready).
    // With `async` the entries come from EnumerateAsync.
    bool SetLocation(const QString& location, QString* error = nullptr, bool async = false);
    QString Location() const { return m_location; }
    QString LocationPath() const { return m_locationPath; }
    TLocationKind LocationKind() const { return m_kind; }
    // The parent location; empty for the desktop.
    QString ParentLocation() const { return m_parent; }
    static QString ParentOf(const QString& location);
    static TLocationKind KindOf(const QString& location);

    // Lists the location again from scratch.
    void Enumerate();
    // Lists in a worker thread; the entries are swapped in on this object's thread
    // (OnChange, OnListed). A later call or SetLocation supersedes a running one.
    void EnumerateAsync();
    bool Listing() const { return m_pending != 0; }
    // Merges what changed in a folder; other kinds are listed again.
    void Refresh();

    QString Mask() const { return m_mask; }
    bool MaskActive() const;
    void SetMask(const QString& mask, bool async = false);
    quint8 SortCode() const { return m_sortCode; }
    bool SortAscending() const { return m_ascending; }
    void SetSortCode(quint8 code);
    void SetSortAscending(bool ascending);
    void SetSort(quint8 code, bool ascending);
    // Sets the sort order the next listing uses without sorting now.
    void PresetSort(quint8 code, bool ascending) {
        m_sortCode = code;
        m_ascending = ascending;
    }
    void Sort();

    int Count() const { return int(m_items.size()); }
    TFileObject* Item(int index) const { return m_items.at(size_t(index)).get(); }
    TFileObject* UpEntry() const { return m_up; }
    int IndexOfFileName(const QString& fileName) const;

    void ComputeDetails(int from, int to, bool large = false);
    void LoadShellAttributes(int index);
    QString ItemFileName(int index) const;
    QString ItemFullPath(int index) const;
    // The location a folder row opens; empty for rows that are no location.
    QString ItemLocation(int index) const;
    bool IsFolder(int index) const;
    bool CanRename(int index);
    bool IsLink(int index);
    void DeleteItem(int index);
    void AddItem(TFileObject* object);
    void Clear();

    void BeginUpdate();
    void EndUpdate();
    void Changed();

    // Trash entries: where the entry was before it went to the trash.
    static bool TrashOriginal(const QString& trashInfoFile, QString* originalPath);

Q_SIGNALS:
    void OnChange();
    void OnListed();

private:
    void listInto(TFileObjects& out) const;
    void insertUpEntry();
    void takeResult(TFileObjects&& items);
    // A finished listing becomes the list, with its ".." entry; inside an update.
    void placeItems(TFileObjects&& items);

    TFileObjects m_items;
    TFileObject* m_up = nullptr;
    QString m_location;
    QString m_locationPath;
    QString m_parent;
    TLocationKind m_kind = lkUnknown;
    QString m_mask = QStringLiteral("*.*");
    quint8 m_sortCode = 0;
    bool m_ascending = true;
    int m_updates = 0;
    bool m_changePending = false;
    quint64 m_generation = 0;
    int m_pending = 0;
};

// Sorts entries in place by the code and direction; groups first, the ".." entry on top.
void SortFileObjects(TFileObjects& items, quint8 code, bool ascending, TLocationKind kind);

} // namespace tessaro
