// Reading the clipboard into a clip, and putting a clip back on it.

#include "clips/capturehook.h"
#include "clips/clipformats.h"
#include "clips/clipgroup.h"
#include "clips/ignoreclipboard.h"
#include "clips/imageio.h"
#include "platform/clipboard.h"
#include "richtext/richtextconverter.h"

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

// One step of the walk. `stop` ends the walk whatever the result.
bool TClipGroup::readClip(TCaptureCategory category, const QString& format,
                          const QStringList& offered, std::unique_ptr<TClip>& clip, bool& stop) {
    platform::Clipboard& cb = *m_services.Clipboard;
    const CaptureConfig& config = m_services.Config;
    switch (category) {
    case ccfText: {
        stop = true;
        if (!config.CaptureFormatEnabled(ccfText))
            return false;
        const QString best = bestTextFormat(offered);
        const auto raw = cb.data(best.isEmpty() ? format : best, textLimit(config));
        if (!raw) {
            // An unreadable text lets the walk go on; a text too long for the
            // limit is still the text of this copy, and ends it uncaptured.
            stop = cb.lastReadTooLarge();
            return false;
        }
        if (!config.CaptureSizeAllowed(raw->size() + 1))
            return false;
        const QByteArray text = upToZero(textToUtf8(best, *raw));
        if (text.isEmpty())
            return false;
        if (LastTextSet && LastText == text)
            return false;
        clip = NewTextClip(text);
        if (clip) {
            LastText = text;
            LastTextSet = true;
        }
        return bool(clip);
    }
    case ccfRTF: {
        if (!config.CaptureFormatEnabled(ccfRTF))
            return false;
        const auto raw = cb.data(format, textLimit(config));
        if (!raw || !config.CaptureSizeAllowed(raw->size() + 1))
            return false;
        const QByteArray rtf = upToZero(*raw);
        if (rtf.isEmpty())
            return false;
        clip = NewRTFClip(rtf);
        return bool(clip);
    }
    case ccfFiles: {
        if (!config.CaptureFormatEnabled(ccfFiles))
            return false;
        const auto raw = cb.data(format, kMaxTextBytes);
        if (!raw)
            return false;
        const QStringList paths = pathsFromUriList(*raw);
        if (paths.isEmpty())
            return false;
        clip = NewFilesClip(paths);
        return bool(clip);
    }
    case ccfBitmap: {
        if (!config.CaptureFormatEnabled(ccfBitmap))
            return false;
        const auto raw = cb.data(format, kMaxPictureBytes);
        if (!raw)
            return false;
        const QImage image = decodePicture(*raw);
        if (image.isNull())
            return false;
        clip = NewBitmapClip(image);
        return bool(clip);
    }
    case ccfMetafile: {
        if (!config.CaptureFormatEnabled(ccfMetafile))
            return false;
        const auto raw = cb.data(format, kMaxPictureBytes);
        if (!raw)
            return false;
        clip = NewMetafileClip(*raw);
        return bool(clip);
    }
    default:
        // Other formats have no reader here.
        return false;
    }
}

TClip* TClipGroup::CaptureClipboard(int index) {
    EnsureLoaded(true);
    m_lastWriteError.clear();
    if (!m_services.Clipboard)
        return nullptr;
    platform::Clipboard& cb = *m_services.Clipboard;
    if (!platform::openClipboardRetry(cb))
        return nullptr;
    std::unique_ptr<TClip> clip;
    // A file manager's cut: the files are to be moved where they are pasted.
    bool cut = false;
    {
        platform::ClipboardCloser closer(cb);
        const QStringList offered = cb.formats();
        // Password managers mark what must never be stored.
        if (offered.contains(mime::SecretHint)) {
            const auto hint = cb.data(mime::SecretHint, 256);
            if (!hint || hint->trimmed() == "secret")
                return nullptr;
        }
        if (offered.contains(mime::OwnWrite))
            return nullptr;
        for (const QString& format : offered) {
            bool stop = false;
            try {
                readClip(formatCategory(format), format, offered, clip, stop);
            } catch (const std::exception&) {
                clip.reset(); // a failing reader lets the walk go on
                stop = false;
            }
            if (clip || stop)
                break;
        }
        if (clip && clip->Kind == ctFiles && m_services.Config.FilesAsText) {
            if (offered.contains(mime::GnomeFiles))
                if (const auto gnome = cb.data(mime::GnomeFiles, kMaxTextBytes))
                    cut = gnome->startsWith("cut\n") || *gnome == "cut";
            if (offered.contains(mime::KdeCutSelection))
                if (const auto kde = cb.data(mime::KdeCutSelection, 16))
                    cut = cut || kde->trimmed() == "1";
        }
    }
    if (!clip) {
        // The clipboard held something to keep and the disk refused it: the
        // user must know that this copy is not in the history. Once, until a
        // capture works again, so that a full disk does not bring a box per copy.
        if (!m_lastWriteError.isEmpty() && !m_captureFailureShown) {
            m_captureFailureShown = true;
            // The error names the file and the system's reason, never the data.
            const QString message = QStringLiteral("The copied data could not be kept in %1: %2")
                                        .arg(Name, m_lastWriteError);
            if (m_services.LogLine)
                m_services.LogLine(message);
            if (m_services.ShowWarning)
                m_services.ShowWarning(kIndexErrorCaption, message);
        }
        return nullptr;
    }
    m_captureFailureShown = false;
    TFilesClip* files = clip->Kind == ctFiles ? static_cast<TFilesClip*>(clip.get()) : nullptr;
    if (files && m_services.Config.FilesAsText) {
        // The file list is offered again by us, with the paths added as text. A
        // cut stays a cut: pasted in a file manager, the files are moved.
        TIgnoreClipboardScope ignore;
        if (platform::openClipboardRetry(cb)) {
            platform::ClipboardCloser closer(cb);
            cb.clear();
            cb.setData(mime::UriList, uriListFromPaths(files->Files));
            cb.setData(mime::GnomeFiles, gnomeCopiedFiles(files->Files, cut));
            if (cut)
                cb.setData(mime::KdeCutSelection, QByteArrayLiteral("1"));
            cb.setData(mime::Text, files->Files.join(QLatin1Char('\n')).toUtf8());
        }
    }
    return store(index, std::move(clip));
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
    : QObject(parent), m_history(history) {
    connect(&clipboard, &platform::Clipboard::changed, this, &TCaptureHook::onChanged);
}

void TCaptureHook::onChanged() {
    if (IgnoreClipboardChange || !m_history || !m_enabled)
        return;
    const auto capture = [this] {
        // The guard may have let go of the history meanwhile.
        if (!m_history)
            return;
        try {
            m_history->CaptureClipboard(0);
        } catch (const std::exception& e) {
            Q_EMIT failed(QString::fromLocal8Bit(e.what()));
        }
    };
    if (m_guard)
        m_guard(capture);
    else
        capture();
}

} // namespace tessaro
