// Reading the clipboard into a clip, and putting a clip back on it.

#include "clips/capturehook.h"
#include "clips/clipformats.h"
#include "clips/clipgroup.h"
#include "clips/cliptexts.h"
#include "clips/ignoreclipboard.h"
#include "clips/imageio.h"
#include "platform/clipboard.h"
#include "richtext/richtextconverter.h"

#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace tessaro {

bool IgnoreClipboardChange = false;

namespace {

// Reads of formats without a size setting are still bounded: a hostile owner
// may answer with hundreds of megabytes.
constexpr qsizetype kMaxTextBytes = qsizetype(256) << 20;
constexpr qsizetype kMaxPictureBytes = qsizetype(512) << 20;

QByteArray upToZero(QByteArray bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return bytes;
}

qsizetype textLimit(const CaptureConfig& config) {
    // The size test counts the terminating zero the block would carry.
    return config.MaxSizeOn ? qMin<qsizetype>(qMax(config.MaxSize, 0), kMaxTextBytes)
                            : kMaxTextBytes;
}

} // namespace

namespace {

// Reads one format of the walk into `read`; true when it makes a candidate.
// `stop` ends the walk whatever the result.
bool readCandidate(platform::Clipboard& cb, const CaptureConfig& config, const QString& format,
                   TCaptureRead& read, bool& stop) {
    const TCaptureCategory category = formatCategory(format);
    switch (category) {
    case ccfText: {
        stop = true;
        if (!config.CaptureFormatEnabled(ccfText))
            return false;
        const QString best = bestTextFormat(read.Offered);
        const auto raw = cb.data(best.isEmpty() ? format : best, textLimit(config));
        if (!raw) {
            // An unreadable text lets the walk go on; a text too long for the
            // limit is still the text of this copy, and ends it uncaptured.
            stop = cb.lastReadTooLarge();
            return false;
        }
        if (!config.CaptureSizeAllowed(raw->size() + 1))
            return false;
        read.Bytes = upToZero(textToUtf8(best, *raw));
        return !read.Bytes.isEmpty();
    }
    case ccfRTF: {
        if (!config.CaptureFormatEnabled(ccfRTF))
            return false;
        const auto raw = cb.data(format, textLimit(config));
        if (!raw || !config.CaptureSizeAllowed(raw->size() + 1))
            return false;
        read.Bytes = upToZero(*raw);
        return !read.Bytes.isEmpty();
    }
    case ccfFiles: {
        if (!config.CaptureFormatEnabled(ccfFiles))
            return false;
        const auto raw = cb.data(format, kMaxTextBytes);
        if (!raw)
            return false;
        read.Paths = pathsFromUriList(*raw);
        return !read.Paths.isEmpty();
    }
    case ccfBitmap: {
        if (!config.CaptureFormatEnabled(ccfBitmap))
            return false;
        const auto raw = cb.data(format, kMaxPictureBytes);
        if (!raw)
            return false;
        read.Image = decodePicture(*raw);
        return !read.Image.isNull();
    }
    case ccfMetafile: {
        if (!config.CaptureFormatEnabled(ccfMetafile))
            return false;
        const auto raw = cb.data(format, kMaxPictureBytes);
        if (!raw)
            return false;
        read.Bytes = *raw;
        return true;
    }
    default:
        // Other formats have no reader here.
        return false;
    }
}

} // namespace

void TClipGroup::BeginCaptureRead(platform::Clipboard& cb, const CaptureConfig& config,
                                  TCaptureRead& read) {
    read = TCaptureRead();
    if (!platform::openClipboardRetry(cb))
        return;
    read.Opened = true;
    // The user's privacy rules: not even the formats of such a copy are read.
    if (!config.IgnoredOwners.isEmpty() && config.OwnerIgnored(cb.ownerClass())) {
        read.Refused = true;
        return;
    }
    read.Offered = cb.formats();
    // Password managers mark what must never be stored.
    if (read.Offered.contains(mime::SecretHint)) {
        const auto hint = cb.data(mime::SecretHint, 256);
        if (!hint || hint->trimmed() == "secret")
            read.Refused = true;
    }
    if (read.Offered.contains(mime::OwnWrite))
        read.Refused = true;
}

void TClipGroup::ReadCaptureStep(platform::Clipboard& cb, const CaptureConfig& config,
                                 TCaptureRead& read) {
    read.Found = false;
    read.Stop = false;
    read.Bytes.clear();
    read.Paths.clear();
    read.Image = QImage();
    while (read.Next < read.Offered.size()) {
        const QString format = read.Offered.at(read.Next++);
        bool stop = false;
        bool found = false;
        try {
            found = readCandidate(cb, config, format, read, stop);
        } catch (const std::exception&) {
            found = false; // a failing reader lets the walk go on
            stop = false;
        }
        if (found) {
            read.Found = true;
            read.Stop = stop;
            read.Category = formatCategory(format);
            break;
        }
        if (stop) {
            read.Stop = true;
            break;
        }
    }
    if (read.Found && read.Category == ccfFiles && config.FilesAsText) {
        if (read.Offered.contains(mime::GnomeFiles))
            if (const auto gnome = cb.data(mime::GnomeFiles, kMaxTextBytes))
                read.Cut = gnome->startsWith("cut\n") || *gnome == "cut";
        if (read.Offered.contains(mime::KdeCutSelection))
            if (const auto kde = cb.data(mime::KdeCutSelection, 16))
                read.Cut = read.Cut || kde->trimmed() == "1";
    }
}

TClipGroup::TClipDraft TClipGroup::draftCapturedClip(const TCaptureRead& read) {
    switch (read.Category) {
    case ccfText:
        if (LastTextSet && LastText == read.Bytes)
            return {};
        return DraftText(read.Bytes);
    case ccfRTF:
        return DraftRTF(read.Bytes);
    case ccfFiles:
        return DraftFiles(read.Paths);
    case ccfBitmap:
        return DraftBitmap(read.Image);
    case ccfMetafile:
        return DraftMetafile(read.Bytes);
    default:
        return {};
    }
}

std::unique_ptr<TClip> TClipGroup::buildCapturedClip(TCaptureRead& read) {
    std::unique_ptr<TClip> clip = writeNow(draftCapturedClip(read));
    if (clip && read.Category == ccfText) {
        LastText = read.Bytes;
        LastTextSet = true;
    }
    return clip;
}

TClip* TClipGroup::StoreCapture(int index, TCaptureRead& read, bool* readOn) {
    *readOn = false;
    EnsureLoaded(true);
    if (!read.Opened || read.Refused)
        return nullptr;
    if (!read.Resumed)
        m_lastWriteError.clear();
    std::unique_ptr<TClip> clip;
    if (read.Found) {
        try {
            clip = buildCapturedClip(read);
        } catch (const std::exception&) {
            clip.reset(); // a failing writer lets the walk go on
        }
        if (!clip && !read.Stop && read.Next < read.Offered.size()) {
            read.Resumed = true;
            *readOn = true;
            return nullptr;
        }
    }
    return finishCapture(index, std::move(clip), read.Cut);
}

void TClipGroup::StoreCaptureLater(int index, const TCaptureRead& read,
                                   std::function<void(bool readOn)> then) {
    EnsureLoaded(true);
    if (!read.Opened || read.Refused) {
        then(false);
        return;
    }
    if (!read.Resumed)
        m_lastWriteError.clear();
    if (read.Found) {
        TClipDraft draft;
        try {
            draft = draftCapturedClip(read);
        } catch (const std::exception&) {
            draft = {}; // a failing writer lets the walk go on
        }
        const bool walkGoesOn = !read.Stop && read.Next < read.Offered.size();
        if (draft.Clip) {
            writeCaptureLater(index, std::move(draft), read, walkGoesOn, std::move(then));
            return;
        }
        if (walkGoesOn) {
            then(true);
            return;
        }
    }
    finishCapture(index, nullptr, read.Cut);
    then(false);
}

TClip* TClipGroup::CaptureClipboard(int index) {
    EnsureLoaded(true);
    m_lastWriteError.clear();
    if (!m_services.Clipboard)
        return nullptr;
    platform::Clipboard& cb = *m_services.Clipboard;
    TCaptureRead read;
    BeginCaptureRead(cb, m_services.Config, read);
    if (!read.Opened)
        return nullptr;
    std::unique_ptr<TClip> clip;
    {
        platform::ClipboardCloser closer(cb);
        if (read.Refused)
            return nullptr;
        for (;;) {
            ReadCaptureStep(cb, m_services.Config, read);
            if (!read.Found)
                break;
            try {
                clip = buildCapturedClip(read);
            } catch (const std::exception&) {
                clip.reset(); // a failing writer lets the walk go on
            }
            if (clip || read.Stop)
                break;
        }
    }
    return finishCapture(index, std::move(clip), read.Cut);
}

TClip* TClipGroup::finishCapture(int index, std::unique_ptr<TClip> clip, bool cut, bool later) {
    if (!clip) {
        // The clipboard held something to keep and the disk refused it: the
        // user must know that this copy is not in the history. Once, until a
        // capture works again, so that a full disk does not bring a box per copy.
        if (!m_lastWriteError.isEmpty() && !m_captureFailureShown) {
            m_captureFailureShown = true;
            // The error names the file and the system's reason, never the data.
            const QString message =
                LangText(kCaptureNotKept, "The copied data could not be kept in %s: %s",
                         {Name, m_lastWriteError});
            if (m_services.LogLine)
                m_services.LogLine(message);
            if (m_services.ShowWarning && !m_closing)
                m_services.ShowWarning(kIndexErrorCaption, message);
        }
        return nullptr;
    }
    m_captureFailureShown = false;
    TFilesClip* files = clip->Kind == ctFiles ? static_cast<TFilesClip*>(clip.get()) : nullptr;
    // (Not while the collection goes: the clipboard may be gone already.)
    if (files && m_services.Config.FilesAsText && !m_closing) {
        // The file list is offered again by us, with the paths added as text. A
        // cut stays a cut: pasted in a file manager, the files are moved.
        platform::Clipboard* cb = m_services.Clipboard;
        TIgnoreClipboardScope ignore;
        if (cb && platform::openClipboardRetry(*cb)) {
            platform::ClipboardCloser closer(*cb);
            cb->clear();
            cb->setData(mime::UriList, uriListFromPaths(files->Files));
            cb->setData(mime::GnomeFiles, gnomeCopiedFiles(files->Files, cut));
            if (cut)
                cb->setData(mime::KdeCutSelection, QByteArrayLiteral("1"));
            cb->setData(mime::Text, files->Files.join(QLatin1Char('\n')).toUtf8());
        }
    }
    return later ? storeLater(index, std::move(clip)) : store(index, std::move(clip));
}

void TClipGroup::PutOnClipboard(int index) {
    EnsureLoaded(true);
    TClip* clip = Clip(index);
    if (!clip || !m_services.Clipboard)
        return;
    platform::Clipboard& cb = *m_services.Clipboard;
    TIgnoreClipboardScope ignore;
    if (!platform::openClipboardRetry(cb))
        return;
    platform::ClipboardCloser closer(cb);
    cb.clear();
    switch (clip->Kind) {
    case ctRTF: {
        bool ok = false;
        const QByteArray rtf = upToZero(readWholeFile(clip->ClipPath(), &ok));
        if (!ok)
            return;
        cb.setData(mime::Rtf, rtf);
        RichTextConverter& rich = RichText();
        rich.loadRtf(rtf);
        cb.setData(mime::Text, rich.plainText().toUtf8());
        break;
    }
    case ctText: {
        bool ok = false;
        const QByteArray text = upToZero(readWholeFile(clip->ClipPath(), &ok));
        if (ok)
            cb.setData(mime::Text, text);
        break;
    }
    case ctBitmap: {
        auto* gr = static_cast<TGrClip*>(clip);
        gr->LoadGraphic();
        if (!gr->Graphic.isNull())
            cb.setData(mime::Bmp, encodeBmp(gr->Graphic));
        gr->ReleaseGraphic();
        break;
    }
    case ctMetafile: {
        auto* mf = static_cast<TMetafileClip*>(clip);
        mf->LoadGraphic();
        if (!mf->Graphic.isEmpty()) {
            const bool enhanced = mf->IsEnhanced();
            cb.setData(enhanced ? mime::Emf : mime::Wmf, mf->Graphic);
            cb.setData(enhanced ? mime::OfficeEmf : mime::OfficeWmf, mf->Graphic);
        }
        mf->ReleaseGraphic();
        break;
    }
    case ctFiles: {
        bool ok = false;
        const QByteArray data = readWholeFile(clip->ClipPath(), &ok);
        QStringList paths;
        for (const QByteArray& line : splitLines(data))
            if (!line.isEmpty())
                paths << QString::fromUtf8(line);
        if (!ok || paths.isEmpty())
            return;
        cb.setData(mime::UriList, uriListFromPaths(paths));
        cb.setData(mime::GnomeFiles, gnomeCopiedFiles(paths));
        if (m_services.Config.FilesAsText)
            cb.setData(mime::Text, paths.join(QLatin1Char('\n')).toUtf8());
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- hook

TCaptureHook::TCaptureHook(platform::Clipboard& clipboard, TClipGroup* history, QObject* parent)
    : QObject(parent), m_clipboard(clipboard), m_history(history) {
    connect(&clipboard, &platform::Clipboard::changed, this, &TCaptureHook::onChanged);
}

TCaptureHook::~TCaptureHook() {
    m_worker.Wait();
}

void TCaptureHook::runGuarded(const std::function<void()>& step) {
    const auto guarded = [&] {
        try {
            step();
        } catch (const std::exception& e) {
            Q_EMIT failed(QString::fromLocal8Bit(e.what()));
        }
    };
    if (m_guard)
        m_guard(guarded);
    else
        guarded();
}

void TCaptureHook::onChanged() {
    ++m_notices;
    if (IgnoreClipboardChange || !m_history || !m_enabled)
        return;
    if (m_reader) {
        m_again = true; // read once more when this capture is over
        return;
    }
    m_reader = m_clipboard.readerForWorker();
    if (m_reader) {
        startRead(true);
        return;
    }
    runGuarded([this] {
        // The guard may have let go of the history meanwhile.
        if (m_history)
            m_history->CaptureClipboard(0);
    });
}

void TCaptureHook::startRead(bool first) {
    const CaptureConfig config = m_history ? m_history->Services().Config : CaptureConfig();
    platform::Clipboard* reader = m_reader.get();
    TCaptureRead* read = &m_read;
    // The worker has `reader` and `read` to itself until readDone() runs here.
    m_worker.Post(
        [reader, read, config, first] {
            try {
                if (first)
                    TClipGroup::BeginCaptureRead(*reader, config, *read);
                if (read->Opened && !read->Refused)
                    TClipGroup::ReadCaptureStep(*reader, config, *read);
            } catch (const std::exception&) {
                // The capture ends without a clip.
                read->Found = false;
                read->Stop = true;
            }
        },
        [this] { readDone(); });
}

void TCaptureHook::readDone() {
    // Without a guard nobody else writes the folder: the clip's files and the
    // index are written on the history's writer thread, and the capture goes
    // on when they are. A guard (another writer's lock) must hold the writes,
    // so they are made here, inside it.
    if (m_history && m_enabled && !m_guard) {
        QPointer<TCaptureHook> self(this);
        const auto then = [self](bool readOn) {
            // Always from the event loop: the history may be inside its
            // destructor or in the middle of a change when it calls.
            if (self)
                QMetaObject::invokeMethod(
                    self.data(), [self, readOn] { self->storeDone(readOn); }, Qt::QueuedConnection);
        };
        try {
            m_history->StoreCaptureLater(0, m_read, then);
            return;
        } catch (const std::exception& e) {
            Q_EMIT failed(QString::fromLocal8Bit(e.what()));
        }
        storeDone(false);
        return;
    }
    bool readOn = false;
    if (m_history && m_enabled) {
        runGuarded([&] {
            if (m_history)
                m_history->StoreCapture(0, m_read, &readOn);
        });
    }
    storeDone(readOn);
}

void TCaptureHook::storeDone(bool readOn) {
    if (readOn && m_history && m_enabled) {
        m_read.Resumed = true;
        startRead(false);
        return;
    }
    if (m_reader)
        m_reader->close();
    m_reader.reset();
    m_read = TCaptureRead();
    Q_EMIT captureFinished();
    if (std::exchange(m_again, false))
        onChanged();
}

} // namespace tessaro
