#pragma once
// The CLIPBOARD selection of the X display as a Clipboard.
//
// Display: the one named by the DISPLAY environment variable when the object is
// made (the same one Qt's xcb platform uses unless it was given -display). Reads
// and change notices go through a connection of our own, never through
// QClipboard: its read blocks the caller for up to five seconds and asks owners
// for MULTIPLE, which some owners never answer. Writing hands the content to
// QGuiApplication::clipboard(), so Qt serves it to other clients (INCR included);
// that needs a QGuiApplication on the xcb platform.
//
// Without a display (DISPLAY unset, server gone) the object is still made:
// isConnected() is false, open() fails, and no notices arrive.
//
// Change notices are delivered on the thread that made the object (the main
// thread, after the QCoreApplication/QGuiApplication). The connection is the
// desktop's shared one, or one of the object's own.
//
// Every read is bounded: an owner that does not answer is given up after a short
// time without progress, and a transfer is never kept past a deadline of a few
// seconds or past its byte limit. A read that was given up leaves no trace that
// could be mistaken for the answer to a later read.

#include "platform/clipboard.h"

#include <QList>
#include <QPair>
#include <memory>

namespace tessaro::platform {

namespace x11 {
class Connection;
}

class X11Clipboard final : public Clipboard {
    Q_OBJECT
public:
    // Which X selection the object stands for; PRIMARY is what terminals paste.
    enum class Selection { Clipboard, Primary };
    explicit X11Clipboard(QObject* parent = nullptr) : X11Clipboard(Selection::Clipboard, parent) {}
    explicit X11Clipboard(Selection selection, QObject* parent = nullptr);
    X11Clipboard(Selection selection, std::shared_ptr<x11::Connection> connection,
                 QObject* parent = nullptr);
    ~X11Clipboard() override;

    // Fails only when already open: X has no lock on the selection.
    bool open() override;
    // After clear(), makes this process the owner of every format set since, all at
    // once, and emits changed() before it returns. The server's later notice of that
    // ownership is not passed on a second time.
    void close() override;
    bool isOpen() const override;
    // Formats of the owner in its order; asked once per open().
    QStringList formats() override;
    std::optional<QByteArray> data(const QString& format, qsizetype maxBytes = -1) override;
    QStringList ownerClass() override;
    // False when this process cannot own the selection (no xcb QGuiApplication).
    bool clear() override;
    bool setData(const QString& format, const QByteArray& bytes) override;

    bool isConnected() const;

    // A reader of the content held now, for a worker thread. Notices of the
    // changes up to now are not passed on: the reader sees their content.
    std::unique_ptr<Clipboard> readerForWorker() override;

    // Giving up a read: no event from the owner for this long, or the whole
    // transfer taking longer than the deadline.
    static constexpr int kIdleTimeoutMs = 300;
    static constexpr int kTransferDeadlineMs = 5000;
    // The most a read takes when the caller sets no limit.
    static constexpr qsizetype kHardByteLimit = qsizetype(256) * 1024 * 1024;

private:
    struct Private;
    std::unique_ptr<Private> d;

    using Format = QPair<QString, QByteArray>;

    // Emits changed() once for the foreign changes noted since the last time.
    void reportChanges();
    bool writeContent(const QList<Format>& content);
    bool ownedByUs();

    QList<Format> m_pending;
    QList<Format> m_written; // what we last put on the clipboard
    QStringList m_formatsCache;
    bool m_formatsCached = false;
    bool m_open = false;
    bool m_writing = false;
    Selection m_selection = Selection::Clipboard;
};

} // namespace tessaro::platform
