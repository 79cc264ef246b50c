#include "clips/clipgroup.h"

#include "clips/clipformats.h"
#include "clips/cliploader.h"
#include "clips/cliptexts.h"
#include "clips/ignoreclipboard.h"
#include "clips/imageio.h"
#include "clips/indexfile.h"
#include "clips/serialworker.h"
#include "platform/clipboard.h"
#include "platform/direntries.h"
#include "platform/fileio.h"
#include "platform/hotkeys.h"
#include "richtext/richtextconverter.h"
#include "viewer/metafile/metafileplayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <atomic>
#include <optional>

namespace tessaro {

namespace {

std::atomic<int> g_hotKeyCounter{0};

// Older than any rewrite still in progress in another process.
constexpr int kStaleTemporarySeconds = 600;

QString stemOf(const QString& fileName) {
    const qsizetype bracket = fileName.indexOf(QLatin1Char('['));
    return (bracket < 0 ? fileName : fileName.left(bracket)).toLower();
}

// The extension of a clip name with its dot ("abcdefgh[1].txt" -> ".txt").
QString extensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

std::unique_ptr<TClip> clipOfKind(int kind, TClipGroup* group) {
    switch (kind) {
    case ctText:
        return std::make_unique<TTextClip>(group);
    case ctBitmap:
        return std::make_unique<TGrClip>(group);
    case ctFiles:
        return std::make_unique<TFilesClip>(group);
    case ctRTF:
        return std::make_unique<TRTFClip>(group);
    case ctMetafile:
        return std::make_unique<TMetafileClip>(group);
    default:
        return nullptr;
    }
}

} // namespace

bool isSafeClipName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        return false;
    // The collection's own files are never clips.
    static const QStringList reserved = {QStringLiteral("fat.ini"), QStringLiteral("fat.~ini"),
                                         QStringLiteral("_thumbnails")};
    // Nor are the damaged indexes kept beside a rebuilt one.
    if (name.contains(QLatin1String(TClipGroup::DamagedSuffix), Qt::CaseInsensitive))
        return false;
    return !reserved.contains(name, Qt::CaseInsensitive);
}

// ---------------------------------------------------------------- services

TClipServices::TClipServices() = default;
TClipServices::~TClipServices() = default;

RichTextConverter& TClipServices::RichText() {
    if (!m_richText)
        m_richText = std::make_unique<RichTextConverter>();
    return *m_richText;
}

TDataFolders TDataFolders::standard() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1String("/.local/share");
    return {base + QLatin1String("/Norvane/Tessaro/")};
}

// ---------------------------------------------------------------- construction

TClipGroup::TClipGroup(TGroupType type, TClipServices& services)
    : GroupType(type), HotKeyId(++g_hotKeyCounter), m_services(services) {}

TClipGroup::~TClipGroup() {
    // Clips handed to the writer thread are in the history for the user: they
    // reach the disk, and the index names them, before the collection goes.
    if (m_writer) {
        m_closing = true;
        drainWrites();
        m_writer.reset();
    }
    // A collection is never freed under its loader: wait for it, but do not
    // complete the load of a collection that is going away, nor read the rest
    // of its index. Nothing is saved from here on, so the part read is never
    // taken for the whole.
    if (m_loader) {
        TClipLoader* loader = m_loader;
        loader->Cancel();
        loader->WaitFor();
        m_loader = nullptr;
        delete loader;
    }
    if (ShortCut != 0 && m_services.HotKeys)
        m_services.HotKeys->unregisterHotKey(HotKeyId);
}

bool TClipGroup::SetShortCut(quint32 shortcut) {
    if (ShortCut != 0) {
        if (m_services.HotKeys)
            m_services.HotKeys->unregisterHotKey(HotKeyId);
        ShortCut = 0;
    }
    if (shortcut == 0)
        return true;
    // Shortcut values carry the key and the Shift/Ctrl/Alt flags in 16 bits.
    if (shortcut > 0xffff || !m_services.HotKeys ||
        !m_services.HotKeys->registerHotKey(HotKeyId, quint16(shortcut)))
        return false;
    ShortCut = shortcut;
    return true;
}

std::unique_ptr<TClipGroup> TClipGroup::CreateNoFolder(TGroupType type, TClipServices& services) {
    return std::unique_ptr<TClipGroup>(new TClipGroup(type, services));
}

std::unique_ptr<TClipGroup> TClipGroup::CreateWithFolder(TGroupType type, TClipServices& services,
                                                         const TDataFolders& folders) {
    auto group = CreateNoFolder(type, services);
    QString folder;
    switch (type) {
    case gtClipboard:
        folder = folders.ClipboardFolder();
        break;
    case gtCollections:
        folder = folders.CollectionsFolder();
        break;
    case gtTrash:
        folder = folders.TrashFolder();
        break;
    case gtUser:
        for (int n = 1;; ++n) {
            folder = folders.CollectionsFolder() +
                     QStringLiteral("%1%2%3/").arg(QLatin1String("coll")).arg(n).arg(QString());
            if (!QFileInfo::exists(folder))
                break;
        }
        break;
    }
    if (!group->SetFolder(folder))
        return nullptr;
    return group;
}

bool TClipGroup::SetFolder(const QString& path) {
    QString folder = path;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_folder = folder;
    m_thumbFolder = folder + QLatin1String("_thumbnails/");
    return platform::makePrivateDir(m_thumbFolder);
}

// ---------------------------------------------------------------- list

void TClipList::insert(int index, std::unique_ptr<TClip> clip) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || size_t(index) >= m_items.size())
        m_items.push_back(std::move(clip));
    else
        m_items.insert(m_items.begin() + index, std::move(clip));
}

std::unique_ptr<TClip> TClipList::take(int index) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || size_t(index) >= m_items.size())
        return nullptr;
    std::unique_ptr<TClip> clip = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    return clip;
}

void TClipList::move(int from, int to) {
    std::lock_guard lock(m_mutex);
    std::unique_ptr<TClip> clip = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(clip));
}

void TClipList::clear() {
    std::vector<std::unique_ptr<TClip>> gone;
    {
        std::lock_guard lock(m_mutex);
        gone.swap(m_items);
    }
}

RichTextConverter& TClipGroup::RichText() const {
    return m_services.RichText();
}

// ---------------------------------------------------------------- change reporting

void TClipGroup::BeginUpdate() {
    if (m_updateCount == 0)
        m_pendingChange = false;
    ++m_updateCount;
}

void TClipGroup::EndUpdate() {
    if (m_updateCount > 0 && --m_updateCount == 0 && m_pendingChange)
        Changed();
}

void TClipGroup::Changed() {
    if (m_closing)
        return;
    if (m_updateCount > 0) {
        m_pendingChange = true;
        return;
    }
    if (m_services.GroupChanged)
        m_services.GroupChanged(this);
}

// ---------------------------------------------------------------- loading

void TClipGroup::EnsureLoaded(bool wait) {
    if (m_loaded)
        return;
    if (!m_loader) {
        m_loader = new TClipLoader(*this, wait);
        m_loader->start();
    }
    // Waiting inside one of the loader's own hand-overs would wait for ever:
    // the worker is stopped until the hand-over returns.
    if (wait && !m_loader->InHandOver())
        waitForLoader();
}

void TClipGroup::waitForLoader() {
    if (!m_loader || m_loader->InHandOver())
        return;
    TClipLoader* loader = m_loader;
    loader->WaitFor();
    // A nested wait in one of the hand-overs may have completed it already.
    if (m_loader != loader)
        return;
    m_loader = nullptr;
    delete loader; // also drops its own queued completion
    FinishLoad();
}

void TClipGroup::loaderFinished(TClipLoader* loader) {
    if (m_loader != loader)
        return;
    m_loader = nullptr;
    loader->deleteLater();
    FinishLoad();
}

void TClipGroup::FinishLoad() {
    m_loaded = true;
    finishRecovery();
    if (GroupType != gtClipboard)
        return;
    if (TClip* top = Clip(0); top && top->Kind == ctText) {
        const QByteArray text = static_cast<TTextClip*>(top)->GetText();
        if (!text.isEmpty()) {
            LastText = text;
            LastTextSet = true;
        }
    }
    if (!m_services.SyncClipboardOnLoad || !m_services.Clipboard)
        return;
    platform::Clipboard& cb = *m_services.Clipboard;
    bool holdsSomething = false;
    if (platform::openClipboardRetry(cb)) {
        platform::ClipboardCloser closer(cb);
        holdsSomething = !cb.formats().isEmpty();
    }
    if (holdsSomething)
        CaptureClipboard(0);
    else if (Count() > 0)
        PutOnClipboard(0);
}

void TClipGroup::Unload() {
    // What the writer still holds goes into the list and the index first: the
    // list is read again from there.
    drainWrites();
    waitForLoader();
    m_indexLines.invalidate();
    m_clips.clear();
    m_stems.clear();
    m_loaded = false;
}

void TClipGroup::loaderClear() {
    m_indexLines.invalidate();
    m_clips.clear();
    m_stems.clear();
}

TIndexContents TClipGroup::loaderReadIndex() {
    m_findings = {};
    bool okMain = false, okBackup = false;
    const QByteArray main = readWholeFile(IndexPath(), &okMain);
    TIndexContents contents = parseIndex(okMain ? main : QByteArray());
    m_findings.Source = IndexPath();
    // A save interrupted by a crash can leave the tilde copy as the only whole index.
    if (!okMain || !contents.Complete) {
        if (okMain)
            m_findings.Damaged << IndexPath();
        const QByteArray backup = readWholeFile(BackupIndexPath(), &okBackup);
        if (okBackup) {
            TIndexContents b = parseIndex(backup);
            if (!b.Complete)
                m_findings.Damaged << BackupIndexPath();
            if (b.Complete || b.Entries.size() > contents.Entries.size()) {
                contents = std::move(b);
                m_findings.Source = BackupIndexPath();
            }
        }
    }
    m_findings.Missing = !okMain && !okBackup;
    m_indexDamaged = !m_findings.Damaged.isEmpty();
    return contents;
}

std::unique_ptr<TClip> TClipGroup::loaderMakeClip(const TIndexEntry& e) {
    if (!isSafeClipName(e.FileName) || !isSafeClipName(e.ThumbName)) {
        // Someone else wrote this index: keep it aside like a damaged one.
        if (!m_findings.Damaged.contains(m_findings.Source))
            m_findings.Damaged << m_findings.Source;
        m_indexDamaged = true;
        return nullptr;
    }
    std::unique_ptr<TClip> clip = clipOfKind(e.Kind, this);
    if (!clip || !QFileInfo::exists(m_folder + e.FileName))
        return nullptr;
    clip->FileName = e.FileName;
    // Text, RTF and file-list clips use one name for both files; sharing the
    // string keeps each index rewrite to one name lookup per such clip.
    clip->ThumbName = e.ThumbName == e.FileName ? clip->FileName : e.ThumbName;
    clip->Complete = e.Complete;
    if (GroupType == gtTrash)
        clip->Origin = e.Origin;
    try {
        clip->LoadThumbnail(clip->ThumbPath());
    } catch (const std::exception&) {
        // The thumbnail is only a copy of what the clip file holds: make it again
        // rather than lose the clip. A clip file with no picture in it is dropped
        // (and left on disk).
        if (!remakePictureThumbnail(*clip))
            return nullptr;
        m_findings.ThumbnailsMade = true;
    }
    return clip;
}

void TClipGroup::loaderAppend(std::unique_ptr<TClip> clip) {
    m_stems.insert(stemOf(clip->FileName));
    m_clips.append(std::move(clip));
}

// ---------------------------------------------------------------- names

QString TClipGroup::OriginName(const TClipGroup& source) const {
    const QDir above(QDir::cleanPath(m_folder + QLatin1String("/..")));
    return QDir::cleanPath(above.relativeFilePath(source.Folder()));
}

bool TClipGroup::IsOriginOf(const TClip& clip) const {
    return !clip.Origin.isEmpty() && clip.Group &&
           QDir::cleanPath(clip.Group->Folder() + QLatin1String("/../") + clip.Origin) ==
               QDir::cleanPath(m_folder);
}

QString TClipGroup::newStem() const {
    QRandomGenerator* rng = QRandomGenerator::global();
    for (;;) {
        QString stem(8, Qt::Uninitialized);
        // 27 characters: "a" to "z" and "{".
        for (int i = 0; i < 8; ++i)
            stem[i] = QChar(char16_t(97 + rng->bounded(27)));
        if (!m_stems.contains(stem) && !m_reservedStems.contains(stem))
            return stem;
    }
}

QString TClipGroup::NewClipName(const QString& ext) const {
    return newStem() + QLatin1String("[1]") + ext;
}

// ---------------------------------------------------------------- writers

namespace {

// Removes what an earlier writer may have left under the new names, then
// writes the clip file and its thumbnail; false with the reason in `error`.
bool writeClipFiles(const QString& clipPath, const QByteArray& data, const QString& thumbPath,
                    const QByteArray& thumb, QString& error) {
    QFile::remove(clipPath);
    QFile::remove(thumbPath);
    return platform::writeNewFile(clipPath, data, &error) &&
           platform::writeNewFile(thumbPath, thumb, &error);
}

} // namespace

std::unique_ptr<TClip> TClipGroup::writeNow(TClipDraft draft) {
    if (!draft.Clip)
        return nullptr;
    QString error;
    if (draft.Write(*draft.Clip, error))
        return std::move(draft.Clip);
    if (!error.isEmpty())
        m_lastWriteError = error;
    return nullptr;
}

TClipGroup::TClipDraft TClipGroup::DraftText(const QByteArray& text) {
    auto clip = std::make_unique<TTextClip>(this);
    clip->FileName = NewClipName(QStringLiteral(".txt"));
    clip->ThumbName = clip->FileName;
    bool whole = true;
    const QByteArray thumb = textThumbnail(text, &whole);
    clip->ThumbText = thumb;
    clip->Complete = whole;
    auto write = [clipPath = clip->ClipPath(), thumbPath = clip->ThumbPath(), text,
                  thumb](TClip&, QString& error) {
        return writeClipFiles(clipPath, text, thumbPath, thumb, error);
    };
    return {std::move(clip), std::move(write)};
}

std::unique_ptr<TClip> TClipGroup::NewTextClip(const QByteArray& text) {
    return writeNow(DraftText(text));
}

TClipGroup::TClipDraft TClipGroup::DraftRTF(const QByteArray& rtf) {
    auto clip = std::make_unique<TRTFClip>(this);
    clip->FileName = NewClipName(QStringLiteral(".rtf"));
    clip->ThumbName = clip->FileName;
    // The rich-text control lives on this thread.
    RichTextConverter& rich = RichText();
    rich.loadRtf(rtf);
    const int lines = rich.lineCount();
    const QByteArray thumb =
        capThumbnail(joinCrLf(splitLines(rich.plainText().toUtf8()).mid(0, 3)));
    clip->ThumbText = thumb;
    clip->Complete = lines < 4;
    auto write = [clipPath = clip->ClipPath(), thumbPath = clip->ThumbPath(), rtf,
                  thumb](TClip&, QString& error) {
        return writeClipFiles(clipPath, rtf, thumbPath, thumb, error);
    };
    return {std::move(clip), std::move(write)};
}

std::unique_ptr<TClip> TClipGroup::NewRTFClip(const QByteArray& rtf) {
    return writeNow(DraftRTF(rtf));
}

TClipGroup::TClipDraft TClipGroup::DraftBitmap(const QImage& bitmap) {
    if (bitmap.isNull())
        return {};
    auto clip = std::make_unique<TGrClip>(this);
    clip->FileName = NewClipName(QStringLiteral(".bmp"));
    clip->ThumbName = NewClipName(QStringLiteral(".jpeg"));
    clip->Complete = true;
    // Scaling and encoding a large picture take long too: they go with the writes.
    auto write = [clipPath = clip->ClipPath(), thumbPath = clip->ThumbPath(),
                  bitmap](TClip& made, QString& error) {
        const QSize size = bitmapThumbnailSize(bitmap.size());
        const QImage small = bitmap.size() == size ? bitmap
                                                   : bitmap.scaled(size, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation);
        const QByteArray jpeg = encodeJpeg(small);
        const QByteArray bmp = encodeBmp(bitmap);
        if (jpeg.isEmpty() || bmp.isEmpty() ||
            !writeClipFiles(clipPath, bmp, thumbPath, jpeg, error))
            return false;
        static_cast<TGrClip&>(made).Thumbnail = decodeJpeg(jpeg);
        return true;
    };
    return {std::move(clip), std::move(write)};
}

std::unique_ptr<TClip> TClipGroup::NewBitmapClip(const QImage& bitmap) {
    return writeNow(DraftBitmap(bitmap));
}

TClipGroup::TClipDraft TClipGroup::DraftMetafile(const QByteArray& metafile) {
    const TMetafileHeader header = TMetafilePlayer::readHeader(metafile);
    if (!header.isValid())
        return {};
    const bool enhanced = header.kind == TMetafileKind::Enhanced;
    const QByteArray bytes =
        enhanced ? metafile : TMetafilePlayer::makePlaceable(metafile, header.frameHmm.size());
    QSize size = metafileThumbnailSize(header.size);
    // A picture claiming a width thousands of times its height would make a
    // thumbnail of gigabytes; beyond this width it is squeezed instead.
    size.setWidth(qMin(size.width(), kMaxMetafileThumbnailWidth));
    const QImage thumb = TMetafilePlayer::render(bytes, size);
    if (thumb.isNull())
        return {};
    auto clip = std::make_unique<TMetafileClip>(this);
    clip->FileName = NewClipName(enhanced ? QStringLiteral(".emf") : QStringLiteral(".wmf"));
    clip->ThumbName = NewClipName(QStringLiteral(".jpeg"));
    clip->Complete = true;
    auto write = [clipPath = clip->ClipPath(), thumbPath = clip->ThumbPath(), bytes,
                  thumb](TClip& made, QString& error) {
        const QByteArray jpeg = encodeJpeg(thumb);
        if (jpeg.isEmpty() || !writeClipFiles(clipPath, bytes, thumbPath, jpeg, error))
            return false;
        static_cast<TMetafileClip&>(made).Thumbnail = decodeJpeg(jpeg);
        return true;
    };
    return {std::move(clip), std::move(write)};
}

std::unique_ptr<TClip> TClipGroup::NewMetafileClip(const QByteArray& metafile) {
    return writeNow(DraftMetafile(metafile));
}

TClipGroup::TClipDraft TClipGroup::DraftFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return {};
    auto clip = std::make_unique<TFilesClip>(this);
    clip->FileName = NewClipName(QStringLiteral(".Files"));
    clip->ThumbName = clip->FileName;
    QList<QByteArray> lines;
    for (const QString& p : paths)
        lines << p.toUtf8();
    clip->SetFiles(paths);
    clip->Complete = paths.size() < 4;
    auto write = [clipPath = clip->ClipPath(), thumbPath = clip->ThumbPath(),
                  data = joinCrLf(lines)](TClip&, QString& error) {
        return writeClipFiles(clipPath, data, thumbPath, data, error);
    };
    return {std::move(clip), std::move(write)};
}

std::unique_ptr<TClip> TClipGroup::NewFilesClip(const QStringList& paths) {
    return writeNow(DraftFiles(paths));
}

// ---------------------------------------------------------------- list operations

void TClipGroup::insertClip(int index, std::unique_ptr<TClip> clip) {
    m_stems.insert(stemOf(clip->FileName));
    if (index == 0 || Count() == 0)
        m_indexLines.pushTop(clip->Kind, clip->ThumbName, clip->FileName, clip->Complete);
    else
        m_indexLines.invalidate();
    m_clips.insert(index, std::move(clip));
}

void TClipGroup::IndexEntryChanged() {
    waitForLoader();
    m_indexLines.invalidate();
}

std::unique_ptr<TClip> TClipGroup::takeClip(int index) {
    if (index == 0)
        m_indexLines.popTop();
    else if (index == Count() - 1)
        m_indexLines.popBottom();
    else
        m_indexLines.invalidate();
    std::unique_ptr<TClip> clip = m_clips.take(index);
    m_stems.remove(stemOf(clip->FileName));
    return clip;
}

void TClipGroup::reserveStems(const QString& fileName, const QString& thumbName) {
    ++m_reservedStems[stemOf(fileName)];
    ++m_reservedStems[stemOf(thumbName)];
}

void TClipGroup::releaseStems(const QString& fileName, const QString& thumbName) {
    for (const QString& name : {fileName, thumbName}) {
        const auto it = m_reservedStems.find(stemOf(name));
        if (it != m_reservedStems.end() && --it.value() <= 0)
            m_reservedStems.erase(it);
    }
}

void TClipGroup::deleteFiles(const TClip& clip) const {
    QFile::remove(m_folder + clip.FileName);
    QFile::remove(m_thumbFolder + clip.ThumbName);
}

std::vector<std::unique_ptr<TClip>> TClipGroup::takeTrimmed(int toAdd) {
    std::vector<std::unique_ptr<TClip>> out;
    if (GroupType != gtClipboard && GroupType != gtTrash)
        return out;
    while (Count() + toAdd > int(MaxClips) && Count() > 0)
        out.push_back(takeClip(Count() - 1));
    return out;
}

TClip* TClipGroup::store(int index, std::unique_ptr<TClip> clip) {
    if (!clip)
        return nullptr;
    // A capture still with the writer was copied before this clip came: it
    // goes in first, so that the newer clip is the top one.
    if (index == 0)
        drainWrites();
    TClip* raw = clip.get();
    BeginUpdate();
    const auto trimmed = takeTrimmed(1);
    insertClip(index, std::move(clip));
    // The index is rewritten once; trimmed files go only when it no longer lists them.
    if (SaveIndex())
        for (const auto& old : trimmed)
            deleteFiles(*old);
    Changed();
    EndUpdate();
    return raw;
}

TClip* TClipGroup::AddText(int index, const QByteArray& text) {
    EnsureLoaded(true);
    return store(index, NewTextClip(text));
}

TClip* TClipGroup::AddRTF(int index, const QByteArray& rtf) {
    EnsureLoaded(true);
    return store(index, NewRTFClip(rtf));
}

TClip* TClipGroup::AddBitmap(int index, const QImage& bitmap) {
    EnsureLoaded(true);
    return store(index, NewBitmapClip(bitmap));
}

TClip* TClipGroup::AddMetafile(int index, const QByteArray& metafile) {
    EnsureLoaded(true);
    return store(index, NewMetafileClip(metafile));
}

TClip* TClipGroup::AddFiles(int index, const QStringList& paths) {
    EnsureLoaded(true);
    return store(index, NewFilesClip(paths));
}

void TClipGroup::DeleteClip(int index) {
    waitForLoader();
    if (index < 0 || index >= Count())
        return;
    const std::unique_ptr<TClip> clip = takeClip(index);
    if (SaveIndex())
        deleteFiles(*clip);
    Changed();
}

void TClipGroup::Clear() {
    EnsureLoaded(true);
    BeginUpdate();
    std::vector<std::unique_ptr<TClip>> gone;
    while (Count() > 0)
        gone.push_back(takeClip(Count() - 1));
    if (SaveIndex())
        for (const auto& clip : gone)
            deleteFiles(*clip);
    Changed();
    EndUpdate();
}

void TClipGroup::DeleteFolder() {
    // Nothing is read from a folder about to go; the list is known to be empty.
    // Nothing of ours may still be writing there either.
    drainWrites();
    waitForLoader();
    BeginUpdate();
    m_indexLines.invalidate();
    m_clips.clear();
    m_stems.clear();
    m_loaded = true;
    Changed();
    EndUpdate();
    if (m_folder.isEmpty() || !m_services.DeleteFolder)
        return;
    m_services.DeleteFolder(m_folder);
}

void TClipGroup::Trim(int toAdd) {
    EnsureLoaded(true);
    const auto trimmed = takeTrimmed(toAdd);
    if (trimmed.empty())
        return;
    if (SaveIndex())
        for (const auto& old : trimmed)
            deleteFiles(*old);
    Changed();
}

void TClipGroup::MoveClip(int from, int to) {
    EnsureLoaded(true);
    if (from < 0 || from >= Count() || to < 0)
        return;
    to = qMin(to, Count() - 1);
    if (to == from)
        return;
    m_indexLines.invalidate();
    m_clips.move(from, to);
    SaveIndex();
    Changed();
    if (to == 0 && GroupType == gtClipboard)
        PutOnClipboard(0);
}

std::unique_ptr<TClip> TClipGroup::transferTo(int index, TClipGroup& target, bool move) {
    const TClip* source = Clip(index);
    if (!source)
        return nullptr;
    std::unique_ptr<TClip> copy = source->CreateLike(&target);
    copy->AssignThumbnail(*source);
    copy->FileName = target.newStem() + QLatin1String("[1]") + extensionOf(source->FileName);
    copy->ThumbName = target.newStem() + QLatin1String("[1]") + extensionOf(source->ThumbName);
    if (move) {
        // Copied, not renamed: this collection's index names the source files until
        // it is rewritten after the target's, and a crash in between must leave the
        // clip whole in one collection at least. The caller deletes the originals.
        target.deleteFiles(*copy);
        QFile::copy(source->ClipPath(), copy->ClipPath());
        QFile::copy(source->ThumbPath(), copy->ThumbPath());
    } else {
        QFile::remove(copy->ClipPath());
        QFile::copy(source->ClipPath(), copy->ClipPath());
        QFile::remove(copy->ThumbPath());
        QFile::copy(source->ThumbPath(), copy->ThumbPath());
    }
    return copy;
}

void TClipGroup::CopyClipTo(int index, TClipGroup& target, int targetIndex) {
    EnsureLoaded(true);
    target.EnsureLoaded(true);
    std::unique_ptr<TClip> copy = transferTo(index, target, false);
    if (!copy)
        return;
    target.storeCopy(targetIndex, std::move(copy));
}

void TClipGroup::MoveClipTo(int index, TClipGroup& target, int targetIndex) {
    if (&target == this) {
        MoveClip(index, targetIndex);
        return;
    }
    EnsureLoaded(true);
    target.EnsureLoaded(true);
    std::unique_ptr<TClip> moved = transferTo(index, target, true);
    if (!moved)
        return;
    // A clip deleted into the trash remembers its collection for Restore.
    if (target.GroupType == gtTrash && GroupType != gtTrash)
        moved->Origin = target.OriginName(*this);
    target.storeCopy(targetIndex, std::move(moved));
    const std::unique_ptr<TClip> gone = takeClip(index);
    if (SaveIndex())
        deleteFiles(*gone);
    Changed();
}

void TClipGroup::storeCopy(int index, std::unique_ptr<TClip> clip) {
    const auto trimmed = takeTrimmed(1);
    insertClip(index, std::move(clip));
    if (SaveIndex())
        for (const auto& old : trimmed)
            deleteFiles(*old);
    Changed();
    if (index == 0 && GroupType == gtClipboard)
        PutOnClipboard(0);
}

QByteArray TClipGroup::indexText() {
    if (!m_indexLines.valid()) {
        m_indexLines.reset();
        for (auto it = m_clips.items().crbegin(); it != m_clips.items().crend(); ++it)
            m_indexLines.pushTop((*it)->Kind, (*it)->ThumbName, (*it)->FileName, (*it)->Complete);
    }
    QByteArray text = m_indexLines.write();
    // Only the trash remembers where its clips came from.
    if (GroupType == gtTrash) {
        QList<std::pair<QString, QString>> origins;
        for (const auto& clip : m_clips.items())
            if (!clip->Origin.isEmpty())
                origins.append({clip->FileName, clip->Origin});
        text += formatOriginsSection(origins);
    }
    return text;
}

void TClipGroup::indexWriteFailed() {
    const QString message =
        LangText(kIndexWriteError, "Error in FAT file of %s. Please restart Tessaro.", {Name});
    if (m_closing) {
        if (m_services.LogLine)
            m_services.LogLine(message);
    } else if (m_services.ShowWarning) {
        m_services.ShowWarning(kIndexErrorCaption, message);
    }
}

bool TClipGroup::SaveIndex() {
    waitForLoader();
    // A rewrite waiting on the writer thread would otherwise come after this
    // one with an older list.
    if (m_writer)
        m_writer->Wait();
    if (writeIndexFile(IndexPath(), BackupIndexPath(), indexText()))
        return true;
    indexWriteFailed();
    return false;
}

void TClipGroup::RemoveOrphans() {
    // A writer killed in the middle of a rewrite leaves its temporary file behind;
    // it never holds a clip, so it goes even after a damaged index. (Not at load:
    // listing a folder of tens of thousands of clips would delay the first ones.)
    platform::removeStaleTemporaries(IndexPath(), kStaleTemporarySeconds);
    // After a damaged index the unlisted files may be all that is left of clips;
    // they stay for the user to recover.
    if (!m_loaded || m_indexDamaged)
        return;
    // Run at every exit over folders of up to 32,000 clips: names are looked up
    // as they are first, and only an unknown one is compared without case.
    QSet<QString> clipFiles{QStringLiteral("fat.ini")};
    QSet<QString> thumbFiles;
    clipFiles.reserve(Count() + 1);
    thumbFiles.reserve(Count());
    for (const auto& clip : m_clips.items()) {
        clipFiles.insert(clip->FileName);
        thumbFiles.insert(clip->ThumbName);
    }
    const auto upper = [](const QSet<QString>& names) {
        QSet<QString> out;
        out.reserve(names.size());
        for (const QString& name : names)
            out.insert(name.toUpper());
        return out;
    };
    const QString damaged = QString::fromLatin1(DamagedSuffix).toUpper();
    const QHash<QString, int> reserved = m_reservedStems;
    const auto sweep = [&](const QString& folder, const QSet<QString>& keep) {
        std::vector<QByteArray> names;
        const QByteArray dir = QFile::encodeName(folder);
        if (!platform::readFileNames(dir, names))
            return;
        std::optional<QSet<QString>> keepUpper;
        for (const QByteArray& bytes : names) {
            if (bytes.startsWith('.'))
                continue;
            if (bytes.size() > 2 && bytes.at(1) == '.')
                continue;
            const QString name = QFile::decodeName(bytes);
            if (keep.contains(name))
                continue;
            // Written for a clip on its way into the list, or still to be
            // deleted by the writer thread.
            if (reserved.contains(stemOf(name)))
                continue;
            const QString nameUpper = name.toUpper();
            // Damaged indexes kept aside stay for the user to look at.
            if (nameUpper.contains(damaged))
                continue;
            if (!keepUpper)
                keepUpper = upper(keep);
            if (!keepUpper->contains(nameUpper))
                QFile::remove(folder + name);
        }
    };
    sweep(m_folder, clipFiles);
    sweep(m_thumbFolder, thumbFiles);
}

} // namespace tessaro
