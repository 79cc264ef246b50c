#pragma once
// One collection of clips: an ordered list in memory, a folder with one file per
// clip, a thumbnail folder, and the index "fat.ini" that lists the clips in
// order. Every change rewrites the index at once, crash-safely.

#include "clips/clip.h"
#include "clips/indexfile.h"
#include "settings/captureconfig.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaro {

class RichTextConverter;
namespace platform {
class Clipboard;
class GlobalHotKeys;
} // namespace platform

class TClipGroup;
class TClipLoader;
class TSerialWorker;

// What the clipboard gave one step of the capture's format walk: the first
// format, from `Next`'s start, whose data make a clip. Read without the
// collection, so that it may run on a worker thread.
struct TCaptureRead {
    bool Opened = false;
    bool Refused = false; // secret, our own write, or a program whose copies are not kept
    QStringList Offered;
    int Next = 0; // where the walk goes on if this step's clip cannot be made
    bool Found = false;
    bool Stop = false; // the walk ends here whatever comes of the clip
    TCaptureCategory Category = ccfText;
    QByteArray Bytes; // text (UTF-8), RTF, metafile
    QStringList Paths;
    QImage Image;
    bool Cut = false;     // a file manager's cut
    bool Resumed = false; // a step after one whose clip could not be made
};

enum TGroupType : quint8 { gtClipboard = 0, gtCollections = 1, gtUser = 2, gtTrash = 3 };

// Language string used as the caption of the index-failure warning.
constexpr int kIndexErrorCaption = 37;

// What a collection needs from the program around it; src/app/ fills it in.
struct TClipServices {
    platform::Clipboard* Clipboard = nullptr;
    // Where collections register their hot keys; none: SetShortCut keeps 0.
    platform::GlobalHotKeys* HotKeys = nullptr;
    CaptureConfig Config;
    // The main window redraws the list and refreshes the preview.
    std::function<void(TClipGroup*)> GroupChanged;
    // A collection started and ended reading its index in the background: the
    // main window counts them and shows one busy indicator while any runs.
    std::function<void()> LoadStarted;
    std::function<void()> LoadEnded;
    // Reading progress in percent of the collection named `collection`; 0 and
    // 100 clear it. The program words the status text.
    std::function<void(int percent, const QString& collection)> ShowProgress;
    // Language string n (the collections tree's node texts); empty: no text.
    std::function<QString(int n)> LanguageString;
    // Removes a deleted collection's folder with everything below it, in the
    // background; empty: the folder stays.
    std::function<void(const QString& folder)> DeleteFolder;
    // When the history has been read, the clipboard and its top clip are brought
    // in step (a content on the clipboard is captured, an empty clipboard gets
    // the top clip). The program turns it on; tools that only look at the store
    // leave it off so that reading the history never changes it.
    bool SyncClipboardOnLoad = false;
    // A warning box: caption language string number and message text.
    std::function<void(int caption, const QString& message)> ShowWarning;
    // A line for the program's log (never a clip's contents); empty: not logged.
    std::function<void(const QString& line)> LogLine;
    // A load found the index damaged, missing or short of clip files in the
    // folder and rebuilt it; `message` says what was done, naming the collection.
    // Told once: the rebuilt index is whole at the next load.
    std::function<void(TClipGroup* group, const QString& message)> IndexRecovered;

    TClipServices();
    ~TClipServices();
    // The hidden rich-text control, created on first use.
    RichTextConverter& RichText();

private:
    std::unique_ptr<RichTextConverter> m_richText;
};

// Folders below the per-user data folder (with trailing slashes).
struct TDataFolders {
    QString Data; // e.g. $XDG_DATA_HOME/Norvane/Tessaro/
    static TDataFolders standard();
    QString ClipboardFolder() const { return Data + QLatin1String("Clipboard/"); }
    QString CollectionsFolder() const { return Data + QLatin1String("Collections/"); }
    QString TrashFolder() const { return Data + QLatin1String("Trash/"); }
    // The store's lock: a program holds it while it writes the store (the window
    // for its whole run, tessaro-cli for one change).
    QString LockPath() const { return Data + QLatin1String(".lock"); }
    // Held by `tessaro-cli capture` for its whole run: the window does not start
    // beside it, as two captures of one clipboard would both write the history.
    QString CaptureLockPath() const { return Data + QLatin1String(".capture.lock"); }
};

// The clip list of a collection. The loader appends from its own thread while
// the drawing code reads, so every access takes one short lock; a clip is only
// freed by the main thread while no loader runs, so a pointer read here stays
// good until the main thread itself changes the list.
class TClipList {
public:
    int size() const {
        std::lock_guard lock(m_mutex);
        return int(m_items.size());
    }
    TClip* at(int index) const {
        std::lock_guard lock(m_mutex);
        return index < 0 || size_t(index) >= m_items.size() ? nullptr
                                                            : m_items[size_t(index)].get();
    }
    void append(std::unique_ptr<TClip> clip) {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(clip));
    }
    // Appends when `index` is outside the list.
    void insert(int index, std::unique_ptr<TClip> clip);
    std::unique_ptr<TClip> take(int index);
    void move(int from, int to);
    void clear();
    // The clips in order. Main thread only, while no loader runs.
    const std::vector<std::unique_ptr<TClip>>& items() const { return m_items; }

private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<TClip>> m_items;
};

class TClipGroup {
public:
    // A collection with its folder: "coll" N below the collections folder for a new
    // user collection, the role's folder for the others. Null when it cannot be made.
    static std::unique_ptr<TClipGroup> CreateWithFolder(TGroupType type, TClipServices& services,
                                                        const TDataFolders& folders);
    // A collection whose folder is given afterwards with SetFolder.
    static std::unique_ptr<TClipGroup> CreateNoFolder(TGroupType type, TClipServices& services);
    ~TClipGroup();
    TClipGroup(const TClipGroup&) = delete;
    TClipGroup& operator=(const TClipGroup&) = delete;

    // Sets the folder and creates it and its thumbnail folder (private to the user).
    bool SetFolder(const QString& path);
    QString Folder() const { return m_folder; }
    QString ThumbFolder() const { return m_thumbFolder; }
    QString IndexPath() const { return m_folder + QLatin1String("fat.ini"); }
    // What a clip of `source` moved into this collection (the trash) records
    // as its Origin: the source's folder relative to the folder above ours.
    QString OriginName(const TClipGroup& source) const;
    // This collection is the one `clip` (a clip of the trash) came from.
    bool IsOriginOf(const TClip& clip) const;
    QString BackupIndexPath() const { return m_folder + QLatin1String("fat.~ini"); }
    // A damaged index is kept beside the rebuilt one under its name + this + a time.
    static constexpr const char* DamagedSuffix = ".damaged-";

    TGroupType GroupType;
    quint32 ShortCut = 0;
    int HotKeyId = 0;
    QString Name;
    QString Comments;
    quint16 MaxClips = 0;
    // Last text captured into this collection, for the duplicate test.
    QByteArray LastText;
    bool LastTextSet = false;

    // Safe to call from the drawing code while the loader appends.
    int Count() const { return m_clips.size(); }
    TClip* Clip(int index) const { return m_clips.at(index); }
    bool Loaded() const { return m_loaded; }
    // Starts reading the index in the background when the list has not been
    // read yet. With `wait`, returns once the list is complete (and completes
    // the load); without it the list fills while the event loop runs. Called
    // from a hand-over of the loader itself it never waits.
    void EnsureLoaded(bool wait = true);
    // The completion step of a load (main thread): marks the list read and, for
    // the history, remembers the top text and brings the clipboard in step.
    void FinishLoad();
    // The running loader, or null.
    TClipLoader* Loader() const { return m_loader; }
    // Forgets the list so that the next operation reads the index again (another
    // program changed it).
    void Unload();

    void BeginUpdate();
    void EndUpdate();
    void Changed();

    // --- list operations
    TClip* AddText(int index, const QByteArray& text);
    // Text clips at the top, the last text on top, as if added one after the
    // other; the files are made durable together and the index is rewritten
    // once. Texts the collection's size would drop at once are not written.
    // All or nothing: false with the reason in `error` and the list unchanged.
    bool AddTexts(const QList<QByteArray>& texts, QString* error = nullptr);
    TClip* AddRTF(int index, const QByteArray& rtf);
    TClip* AddBitmap(int index, const QImage& bitmap);
    // `metafile`: EMF bytes, or WMF bytes with or without the placeable header.
    TClip* AddMetafile(int index, const QByteArray& metafile);
    TClip* AddFiles(int index, const QStringList& paths);
    // Reads the current clipboard into one new clip at `index`; the new clip or null.
    TClip* CaptureClipboard(int index);
    // The same in steps, for reads on another thread: BeginCaptureRead() opens
    // `cb` and lists its formats, ReadCaptureStep() walks them from
    // `read.Next` (both touch no collection), StoreCapture() makes the clip
    // here. When it returns null with `*readOn` set, the clip could not be made
    // and the walk goes on with another ReadCaptureStep(); `cb` is closed by
    // the caller at the end.
    static void BeginCaptureRead(platform::Clipboard& cb, const CaptureConfig& config,
                                 TCaptureRead& read);
    static void ReadCaptureStep(platform::Clipboard& cb, const CaptureConfig& config,
                                TCaptureRead& read);
    TClip* StoreCapture(int index, TCaptureRead& read, bool* readOn);
    // StoreCapture without waiting for the disk: the clip's files are written
    // by the collection's writer thread, the clip goes into the list once they
    // are, and the index is rewritten there too (at most one rewrite waits; it
    // takes the list as it is when it starts). `then` runs on this thread
    // afterwards, maybe before this returns, with StoreCapture's `readOn`
    // (the caller marks `read` Resumed before it reads on). Throws only before
    // it has taken the capture: `then` is never called then.
    void StoreCaptureLater(int index, const TCaptureRead& read,
                           std::function<void(bool readOn)> then);
    // Waits until the writer thread has written every clip and index handed to
    // it, with the clips in the list. Destroying the collection does the same.
    void FlushWrites();
    void DeleteClip(int index);
    void Clear();
    // Empties the list and removes the collection's folder from disk, with
    // everything below it, through the services' background delete.
    void DeleteFolder();
    void Trim(int toAdd);
    void CopyClipTo(int index, TClipGroup& target, int targetIndex);
    void MoveClipTo(int index, TClipGroup& target, int targetIndex);
    void MoveClip(int from, int to);
    void PutOnClipboard(int index);
    // Rewrites "fat.ini"; false after the warning when it could not be written.
    bool SaveIndex();
    // A clip of the list changed what its index line says (its Complete flag).
    void IndexEntryChanged();
    void RemoveOrphans();

    // --- clip writers: a new clip not yet in the list, or null when writing failed
    // A new clip with its name and thumbnail, and what writes its files (any
    // thread; false with the reason in `error` when a file cannot be written,
    // with `error` empty when there was nothing to write).
    struct TClipDraft {
        std::unique_ptr<TClip> Clip;
        std::function<bool(TClip& clip, QString& error)> Write;
    };
    TClipDraft DraftText(const QByteArray& text);
    TClipDraft DraftRTF(const QByteArray& rtf);
    TClipDraft DraftBitmap(const QImage& bitmap);
    TClipDraft DraftMetafile(const QByteArray& metafile);
    TClipDraft DraftFiles(const QStringList& paths);
    std::unique_ptr<TClip> NewTextClip(const QByteArray& text);
    std::unique_ptr<TClip> NewRTFClip(const QByteArray& rtf);
    std::unique_ptr<TClip> NewBitmapClip(const QImage& bitmap);
    // "[1].emf" for an enhanced metafile, else "[1].wmf" with the placeable header.
    std::unique_ptr<TClip> NewMetafileClip(const QByteArray& metafile);
    std::unique_ptr<TClip> NewFilesClip(const QStringList& paths);
    // A unique file name: stem + "[1]" + `ext` (ext given with its dot).
    QString NewClipName(const QString& ext) const;

    TClipServices& Services() const { return m_services; }
    RichTextConverter& RichText() const;

    // Releases the hot key held now, then registers `shortcut` under HotKeyId when
    // it is not 0; ShortCut keeps it only when the system accepted it.
    bool SetShortCut(quint32 shortcut);

private:
    friend class TClipLoader;
    TClipGroup(TGroupType type, TClipServices& services);
    // Waits for a running loader and completes its load.
    void waitForLoader();
    // --- run by the loader on its thread
    void loaderClear();
    TIndexContents loaderReadIndex();
    // The clip of an index entry, with its thumbnail; null to skip the entry.
    std::unique_ptr<TClip> loaderMakeClip(const TIndexEntry& entry);
    void loaderAppend(std::unique_ptr<TClip> clip);
    // Clips of the folder's files that the index does not list, newest first,
    // appended after the listed ones; on the loader's thread.
    void loaderRecoverUnlisted();
    // A clip of kind `kind` for the file `fileName` of the folder, its thumbnail
    // read or made again; null when the file holds nothing readable.
    std::unique_ptr<TClip> recoverClip(const QString& fileName, int kind);
    // Makes a picture clip's thumbnail file again from its clip file.
    bool remakePictureThumbnail(TClip& clip);
    // Main thread, after a load: keeps damaged index files aside, rewrites the
    // index from the list and tells the user.
    void finishRecovery();
    // --- main thread: a loader nobody waited for has ended
    void loaderFinished(TClipLoader* loader);
    // Inserts a written clip: trim, insert, one index rewrite, report.
    TClip* store(int index, std::unique_ptr<TClip> clip);
    // Takes the oldest clips out of the list so that `toAdd` more fit; their files
    // are deleted only after the index stops naming them.
    std::vector<std::unique_ptr<TClip>> takeTrimmed(int toAdd);
    void deleteFiles(const TClip& clip) const;
    void insertClip(int index, std::unique_ptr<TClip> clip);
    std::unique_ptr<TClip> transferTo(int index, TClipGroup& target, bool move);
    void storeCopy(int index, std::unique_ptr<TClip> clip);
    std::unique_ptr<TClip> takeClip(int index);
    QString newStem() const;
    std::unique_ptr<TClip> buildCapturedClip(TCaptureRead& read);
    // The capture's clip unless it is the text captured last; no clip: nothing
    // to write (a duplicate, or data that make no clip).
    TClipDraft draftCapturedClip(const TCaptureRead& read);
    // Writes a draft's files here; the clip, or null with the reason kept for
    // the capture.
    std::unique_ptr<TClip> writeNow(TClipDraft draft);
    // With `later` the clip is stored through the writer thread.
    TClip* finishCapture(int index, std::unique_ptr<TClip> clip, bool cut, bool later = false);
    // --- the writer thread
    TSerialWorker& writer();
    // Runs the writer's work and completions until nothing is left.
    void drainWrites();
    // A captured clip's files were written (or not): into the list it goes.
    struct TWrittenCapture;
    void writeCaptureLater(int index, TClipDraft draft, const TCaptureRead& read, bool walkGoesOn,
                           std::function<void(bool readOn)> then);
    void captureWritten(TWrittenCapture& written);
    // store() with the index rewritten on the writer thread.
    TClip* storeLater(int index, std::unique_ptr<TClip> clip);
    // Rewrites the index on the writer thread, then deletes `trimmed`'s files.
    void saveIndexLater(const std::vector<std::unique_ptr<TClip>>& trimmed);
    // The index as the list says; main thread.
    QByteArray indexText();
    void indexWriteFailed();
    // Stems of files that the list does not name but that are written or
    // still to be deleted: no new clip takes them, RemoveOrphans leaves them.
    void reserveStems(const QString& fileName, const QString& thumbName);
    void releaseStems(const QString& fileName, const QString& thumbName);

    TClipServices& m_services;
    std::unique_ptr<TSerialWorker> m_writer;
    // The index rewrite waiting on the writer thread, not yet started.
    struct TPendingIndex;
    std::shared_ptr<TPendingIndex> m_pendingIndex;
    QHash<QString, int> m_reservedStems;
    // Being destroyed: what the writer finishes now is stored, nobody is told.
    bool m_closing = false;
    QString m_folder;
    QString m_thumbFolder;
    TClipList m_clips;
    QSet<QString> m_stems; // lower-case stems of FileName, for unique names
    bool m_loaded = false;
    TClipLoader* m_loader = nullptr;
    // Something in the folder could not be read as the index says (a damaged
    // index, a file that could not be taken back in): the unlisted files may be
    // all that is left of clips, so RemoveOrphans leaves them this session.
    bool m_indexDamaged = false;
    // What the last load found, for finishRecovery.
    struct TLoadFindings {
        QString Source;              // the index file whose entries were used
        QStringList Damaged;         // index files that could not be read whole
        bool Missing = false;        // neither the index nor its tilde copy exists
        int Recovered = 0;           // clip files taken back in
        int Unreadable = 0;          // clip files that hold nothing readable
        bool ThumbnailsMade = false; // listed clips got new thumbnail files
    } m_findings;
    TIndexLines m_indexLines;
    // Why the last clip file could not be written, for the capture to report;
    // and whether that report was given since the last capture that worked.
    QString m_lastWriteError;
    bool m_captureFailureShown = false;
    int m_updateCount = 0;
    bool m_pendingChange = false;
};

// A clip or thumbnail name from an index is used only when it names a plain file
// inside the collection's folders.
bool isSafeClipName(const QString& name);

} // namespace tessaro
