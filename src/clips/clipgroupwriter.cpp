// A collection's disk work on its writer thread: the files of a captured clip,
// and the index rewrite after it. The list in memory changes on the main
// thread only, once the files are written; the index written then takes the
// list as it is when the rewrite starts, so that a flood of captures rewrites
// it once per turn of the writer rather than once per clip.

#include "clips/clipgroup.h"
#include "clips/serialworker.h"
#include "platform/fileio.h"

#include <QFile>

namespace tessaro {

struct TClipGroup::TWrittenCapture {
    int Index = 0;
    TClipDraft Draft;
    bool Ok = false;
    QString Error;
    bool WalkGoesOn = false;
    bool Cut = false;
    bool IsText = false;
    QByteArray Text;
    std::function<void(bool readOn)> Then;
};

struct TClipGroup::TPendingIndex {
    std::mutex Mutex;
    bool Started = false;
    QByteArray Text;
    // Files of clips the list dropped: deleted once the index no longer names them.
    QStringList Deletions;
    // Their names, whose stems stay reserved until then (main thread only).
    QList<std::pair<QString, QString>> Names;
    bool Ok = false;
};

TSerialWorker& TClipGroup::writer() {
    if (!m_writer)
        m_writer = std::make_unique<TSerialWorker>();
    return *m_writer;
}

void TClipGroup::drainWrites() {
    if (!m_writer)
        return;
    // A completion may hand over more work (the index after a clip).
    do
        m_writer->Wait();
    while (m_writer->Deliver());
}

void TClipGroup::FlushWrites() {
    drainWrites();
}

void TClipGroup::writeCaptureLater(int index, TClipDraft draft, const TCaptureRead& read,
                                   bool walkGoesOn, std::function<void(bool readOn)> then) {
    auto written = std::make_shared<TWrittenCapture>();
    written->Index = index;
    written->WalkGoesOn = walkGoesOn;
    written->Cut = read.Cut;
    written->IsText = read.Category == ccfText;
    if (written->IsText)
        written->Text = read.Bytes;
    written->Then = std::move(then);
    written->Draft = std::move(draft);
    // No other clip takes these names, and no sweep deletes the files, while
    // the clip is on its way into the list.
    reserveStems(written->Draft.Clip->FileName, written->Draft.Clip->ThumbName);
    writer().Post(
        [written] {
            try {
                written->Ok = written->Draft.Write(*written->Draft.Clip, written->Error);
            } catch (const std::exception&) {
                written->Ok = false; // a failing writer lets the walk go on
            }
        },
        [this, written] { captureWritten(*written); });
}

void TClipGroup::captureWritten(TWrittenCapture& w) {
    std::unique_ptr<TClip> clip = std::move(w.Draft.Clip);
    releaseStems(clip->FileName, clip->ThumbName);
    bool readOn = false;
    try {
        if (w.Ok) {
            // The duplicate test compares with the last text that made a clip.
            if (w.IsText) {
                LastText = w.Text;
                LastTextSet = true;
            }
            finishCapture(w.Index, std::move(clip), w.Cut, true);
        } else {
            if (!w.Error.isEmpty())
                m_lastWriteError = w.Error;
            if (w.WalkGoesOn && !m_closing)
                readOn = true;
            else
                finishCapture(w.Index, nullptr, w.Cut);
        }
    } catch (const std::exception& e) {
        // Runs from the event loop: the capture ends here, told in the log.
        if (m_services.LogLine)
            m_services.LogLine(
                QStringLiteral("Exception: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    if (w.Then)
        w.Then(readOn);
}

TClip* TClipGroup::storeLater(int index, std::unique_ptr<TClip> clip) {
    if (!clip)
        return nullptr;
    TClip* raw = clip.get();
    BeginUpdate();
    const auto trimmed = takeTrimmed(1);
    insertClip(index, std::move(clip));
    saveIndexLater(trimmed);
    Changed();
    EndUpdate();
    return raw;
}

void TClipGroup::saveIndexLater(const std::vector<std::unique_ptr<TClip>>& trimmed) {
    QByteArray text = indexText();
    QStringList deletions;
    QList<std::pair<QString, QString>> names;
    for (const auto& old : trimmed) {
        deletions << old->ClipPath() << old->ThumbPath();
        names.append({old->FileName, old->ThumbName});
        reserveStems(old->FileName, old->ThumbName);
    }
    // A rewrite that has not started yet writes this list instead of its own.
    if (m_pendingIndex) {
        std::lock_guard lock(m_pendingIndex->Mutex);
        if (!m_pendingIndex->Started) {
            m_pendingIndex->Text = std::move(text);
            m_pendingIndex->Deletions += deletions;
            m_pendingIndex->Names += names;
            return;
        }
    }
    auto job = std::make_shared<TPendingIndex>();
    job->Text = std::move(text);
    job->Deletions = std::move(deletions);
    job->Names = std::move(names);
    m_pendingIndex = job;
    writer().Post(
        [job, index = IndexPath(), backup = BackupIndexPath()] {
            QByteArray text;
            QStringList deletions;
            {
                std::lock_guard lock(job->Mutex);
                job->Started = true;
                text = std::move(job->Text);
                deletions = job->Deletions;
            }
            bool ok = false;
            try {
                ok = writeIndexFile(index, backup, text);
                if (ok)
                    for (const QString& path : std::as_const(deletions))
                        QFile::remove(path);
            } catch (const std::exception&) {
                ok = false;
            }
            std::lock_guard lock(job->Mutex);
            job->Ok = ok;
        },
        [this, job] {
            if (m_pendingIndex == job)
                m_pendingIndex.reset();
            for (const auto& [fileName, thumbName] : std::as_const(job->Names))
                releaseStems(fileName, thumbName);
            bool ok = false;
            {
                std::lock_guard lock(job->Mutex);
                ok = job->Ok;
            }
            if (!ok)
                indexWriteFailed();
        });
}

bool TClipGroup::AddTexts(const QList<QByteArray>& texts, QString* error) {
    EnsureLoaded(true);
    // Captures still with the writer came before these.
    drainWrites();
    if (texts.isEmpty())
        return true;
    qsizetype first = 0;
    if ((GroupType == gtClipboard || GroupType == gtTrash) && texts.size() > MaxClips)
        first = texts.size() - MaxClips;
    std::vector<std::unique_ptr<TClip>> made;
    made.reserve(size_t(texts.size() - first));
    QString why;
    const auto forget = [this, &made] {
        for (const auto& clip : made) {
            deleteFiles(*clip);
            releaseStems(clip->FileName, clip->ThumbName);
        }
        made.clear();
    };
    for (qsizetype i = first; i < texts.size(); ++i) {
        TClipDraft draft = DraftText(texts[i]);
        TClip& clip = *draft.Clip;
        // Not in the list yet: the names stay taken until it is.
        reserveStems(clip.FileName, clip.ThumbName);
        made.push_back(std::move(draft.Clip));
        if (!platform::writeNewFileUnsynced(clip.ClipPath(), texts[i], &why) ||
            !platform::writeNewFileUnsynced(clip.ThumbPath(),
                                            static_cast<TTextClip&>(clip).ThumbText, &why)) {
            forget();
            if (error)
                *error = why;
            return false;
        }
    }
    // Every file on disk before the index names any of them.
    if (!platform::syncFileSystem(m_folder, &why)) {
        forget();
        if (error)
            *error = why;
        return false;
    }
    BeginUpdate();
    std::vector<std::unique_ptr<TClip>> trimmed = takeTrimmed(int(made.size()));
    for (auto& clip : made) {
        releaseStems(clip->FileName, clip->ThumbName);
        insertClip(0, std::move(clip));
    }
    const int added = int(made.size());
    made.clear();
    if (!SaveIndex()) {
        // The old index still stands: the list goes back to what it names.
        for (int i = 0; i < added; ++i) {
            std::unique_ptr<TClip> clip = takeClip(0);
            deleteFiles(*clip);
        }
        for (auto it = trimmed.rbegin(); it != trimmed.rend(); ++it)
            insertClip(Count(), std::move(*it));
        if (error)
            *error = QStringLiteral("%1: cannot write the index").arg(IndexPath());
        EndUpdate();
        return false;
    }
    for (const auto& old : trimmed)
        deleteFiles(*old);
    Changed();
    EndUpdate();
    return true;
}

} // namespace tessaro
