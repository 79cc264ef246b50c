#pragma once
// A selection of a Wayland seat (the clipboard or the primary selection) as a
// Clipboard, through the compositor's data-control protocol: the program sees
// every copy without having a window in front, as a clipboard tool must.
//
// Reads and change notices go through a connection of our own
// (wayland::Connection); changes are reported on the thread that made the
// object. Writing makes this process the owner; it serves the content itself
// until another client takes the selection. Every read is bounded in time and
// size as on X11. The owner's program is not known on Wayland: ownerClass()
// stays empty.

#include "platform/clipboard.h"

#include <QList>
#include <QPair>
#include <memory>

namespace tessaro::platform {

namespace wayland {
class Connection;
class Offer;
} // namespace wayland

class WaylandClipboard final : public Clipboard {
    Q_OBJECT
public:
    enum class Selection { Clipboard, Primary };
    WaylandClipboard(Selection selection, std::shared_ptr<wayland::Connection> connection,
                     QObject* parent = nullptr);
    ~WaylandClipboard() override;

    bool open() override;
    void close() override;
    bool isOpen() const override;
    QStringList formats() override;
    std::optional<QByteArray> data(const QString& format, qsizetype maxBytes = -1) override;
    bool clear() override;
    bool setData(const QString& format, const QByteArray& bytes) override;
    std::unique_ptr<Clipboard> readerForWorker() override;

    // The compositor reports changes of this selection.
    bool isConnected() const;

    // Giving up a read: nothing from the owner for this long, or the whole
    // transfer taking longer than the deadline.
    static constexpr int kIdleTimeoutMs = 1000;
    static constexpr int kTransferDeadlineMs = 5000;
    static constexpr qsizetype kHardByteLimit = qsizetype(256) * 1024 * 1024;

private:
    std::shared_ptr<wayland::Connection> m_connection;
    Selection m_selection;
    std::shared_ptr<const wayland::Offer> m_content; // what open() saw
    QList<QPair<QString, QByteArray>> m_pending;
    bool m_open = false;
    bool m_writing = false;
};

} // namespace tessaro::platform
