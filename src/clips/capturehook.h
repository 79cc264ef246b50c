#pragma once
// Hands every clipboard change to the clipboard history, except the changes the
// program makes itself. Disabled while no one shows the history.
//
// Where the clipboard offers a reader for another thread, the reads run on a
// worker of the hook's own, one capture after the other, and the clip's files
// and the index are written on the history's writer thread (unless a guard
// must hold the writes): an owner that is slow to answer, a flood of changes,
// a huge copy or a busy disk do not hold up the event loop. Changes that come
// in while a capture runs are one more capture after it.

#include "clips/clipgroup.h"

#include "clips/serialworker.h"
#include <QObject>

#include <functional>
#include <memory>

namespace tessaro {

class TClipGroup;
namespace platform {
class Clipboard;
}

class TCaptureHook : public QObject {
    Q_OBJECT
public:
    TCaptureHook(platform::Clipboard& clipboard, TClipGroup* history, QObject* parent = nullptr);
    // Waits for a read under way (bounded by the clipboard's read deadline).
    ~TCaptureHook() override;
    void setHistory(TClipGroup* history) { m_history = history; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Runs each capture; empty: the capture runs as it is. A second writer of
    // the same folder holds its lock there.
    using TGuard = std::function<void(const std::function<void()>&)>;
    void setGuard(TGuard guard) { m_guard = std::move(guard); }

    // Whether a capture is under way (its read on the worker, or its clip's
    // files on the history's writer thread).
    bool busy() const { return bool(m_reader); }
    // Clipboard changes noticed so far, also those let go (paused, ignored).
    int noticesSeen() const { return m_notices; }

Q_SIGNALS:
    void failed(const QString& message);
    // A capture that ran on the worker has ended (with a clip or without).
    void captureFinished();

private:
    void onChanged();
    void runGuarded(const std::function<void()>& step);
    void startRead(bool first);
    void readDone();
    // The clip of the read is stored (or could not be made; `readOn`: the walk
    // goes on with the next format).
    void storeDone(bool readOn);

    platform::Clipboard& m_clipboard;
    TClipGroup* m_history;
    // The capture under way: its reader and what it has read so far.
    std::unique_ptr<platform::Clipboard> m_reader;
    TCaptureRead m_read;
    bool m_again = false;
    bool m_enabled = true;
    int m_notices = 0;
    TGuard m_guard;
    // Last: it goes first, finishing a read of m_reader into m_read.
    TSerialWorker m_worker;
};

} // namespace tessaro
