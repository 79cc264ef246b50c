#pragma once
// The system clipboard as the clip store sees it: an owner offers a set of
// formats (MIME types or X target names) in its own order; the program opens the
// clipboard, reads or replaces the whole set, and closes it again.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace tessaro::platform {

class Clipboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Clipboard() override = default;

    // Takes the clipboard for this program until close(); false when it is busy
    // (held by another opener). Opens do not nest.
    virtual bool open() = 0;
    // Ends an open; a content written since clear() becomes the clipboard's now,
    // and changed() is emitted before close() returns.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Formats of the current content in the owner's order; bookkeeping targets of
    // the X selection (TARGETS, MULTIPLE, ...) are never listed. Only while open.
    virtual QStringList formats() = 0;
    // The bytes of `format`; nullopt when it is not offered, the owner fails or does
    // not answer in bounded time, or the data is longer than `maxBytes` (-1: no limit).
    virtual std::optional<QByteArray> data(const QString& format, qsizetype maxBytes = -1) = 0;
    // Whether the last data() gave nothing only because the owner's data is
    // longer than its `maxBytes`.
    bool lastReadTooLarge() const { return m_lastReadTooLarge; }

    // While open: the window class (WM_CLASS: instance and class name) of the
    // program that owns the content; empty when unknown or when it is ours.
    virtual QStringList ownerClass() { return {}; }

    // A read-only clipboard over the content held now, whose open(), formats()
    // and data() may run on another thread (one at a time); made and destroyed
    // on this object's thread. Null when reads must run here.
    virtual std::unique_ptr<Clipboard> readerForWorker() { return nullptr; }

    // Starts a new, empty content owned by this program. Only while open.
    virtual bool clear() = 0;
    // Adds one format to the content started by clear(). Only while open.
    virtual bool setData(const QString& format, const QByteArray& bytes) = 0;

Q_SIGNALS:
    // The content changed, by another program or by this one. Always on the main thread.
    void changed();

protected:
    // Implementations of data() set this on every call.
    void setLastReadTooLarge(bool on) { m_lastReadTooLarge = on; }

private:
    bool m_lastReadTooLarge = false;
};

// The one way readers and writers open the clipboard: a refused open is retried
// at once, again and again, while the tick count has not moved on since the first try.
bool openClipboardRetry(Clipboard& clipboard);

// Closes on scope exit; lets early returns keep the open/close discipline.
class ClipboardCloser {
public:
    explicit ClipboardCloser(Clipboard& c) : m_c(c) {}
    ~ClipboardCloser() { m_c.close(); }
    ClipboardCloser(const ClipboardCloser&) = delete;
    ClipboardCloser& operator=(const ClipboardCloser&) = delete;

private:
    Clipboard& m_c;
};

} // namespace tessaro::platform
