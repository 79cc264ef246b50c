/*
 * Adapts one selection of a wayland::Connection to the Clipboard interface. open() takes a
 * snapshot of the connection's current offer, and formats() and data() read from it. clear() turns
 * the open session into a write, setData() collects formats in m_pending, and close() hands them
 * to the connection in one setContent() call. readerForWorker() returns a separate read-only
 * OfferReader holding its own reference to the offer.
 */
#include "platform/wayland/waylandclipboard.h"

#include "platform/wayland/waylandconnection.h"

namespace tessaro::platform {

namespace {

// Maps Selection to the connection's id, which is used both to pick the offer and to filter change
// notices.
wayland::Connection::Selection which(WaylandClipboard::Selection s) {
    return s == WaylandClipboard::Selection::Primary ? wayland::Connection::Primary
                                                     : wayland::Connection::Clipboard;
}

// A negative maxBytes means no caller limit, yet reads stay capped: a 1 GiB request is cut to 256
// MiB.
qsizetype effectiveLimit(qsizetype maxBytes) {
    return maxBytes < 0 ? WaylandClipboard::kHardByteLimit
                        : std::min(maxBytes, WaylandClipboard::kHardByteLimit);
}

// A reader of one content on a worker thread; it holds the offer, so a newer
// selection does not pull it away in the middle of a capture.
class OfferReader final : public Clipboard {
public:
    explicit OfferReader(std::shared_ptr<const wayland::Offer> content)
        : m_content(std::move(content)) {}
    // A second open() without close() fails.
    bool open() override {
        if (m_open)
            return false;
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    QStringList formats() override {
        return m_open && m_content ? m_content->mimeTypes() : QStringList();
    }
    std::optional<QByteArray> data(const QString& format, qsizetype maxBytes) override {
        bool tooLarge = false;
        std::optional<QByteArray> bytes;
        if (m_open && m_content)
            bytes =
                m_content->read(format, effectiveLimit(maxBytes), WaylandClipboard::kIdleTimeoutMs,
                                WaylandClipboard::kTransferDeadlineMs, &tooLarge);
        // Too large is reported only to callers that set a limit; reaching the hard cap with
        // maxBytes < 0 is not flagged.
        setLastReadTooLarge(tooLarge && maxBytes >= 0);
        return bytes;
    }
    bool clear() override { return false; }
    bool setData(const QString&, const QByteArray&) override { return false; }

private:
    std::shared_ptr<const wayland::Offer> m_content;
    bool m_open = false;
};

} // namespace

WaylandClipboard::WaylandClipboard(Selection selection,
                                   std::shared_ptr<wayland::Connection> connection, QObject* parent)
    : Clipboard(parent), m_connection(std::move(connection)), m_selection(selection) {
    // The connection reports changes of every selection; only this object's own is passed on.
    connect(m_connection.get(), &wayland::Connection::selectionChanged, this, [this](int w) {
        if (w == which(m_selection))
            Q_EMIT changed();
    });
}

WaylandClipboard::~WaylandClipboard() = default;

bool WaylandClipboard::isConnected() const {
    return m_selection == Selection::Primary ? m_connection->hasPrimary()
                                             : m_connection->hasDataControl();
}

bool WaylandClipboard::open() {
    if (m_open || !isConnected())
        return false;
    m_open = true;
    m_writing = false;
    m_pending.clear();
    // formats() and data() keep using this snapshot until close(), even after a newer selection
    // arrives.
    m_content = m_connection->current(which(m_selection));
    return true;
}

void WaylandClipboard::close() {
    if (!m_open)
        return;
    m_open = false;
    m_content.reset();
    // Only a session in which clear() was called publishes anything; a read-only session just
    // drops its snapshot.
    if (!m_writing)
        return;
    m_writing = false;
    const QList<QPair<QString, QByteArray>> content = std::exchange(m_pending, {});
    // changed() fires only when the connection accepted the content; m_pending is already empty
    // either way.
    if (m_connection->setContent(which(m_selection), content))
        Q_EMIT changed();
}

bool WaylandClipboard::isOpen() const {
    return m_open;
}

QStringList WaylandClipboard::formats() {
    if (!m_open)
        return {};
    // While writing, the listing is the pending formats in the order they were first set.
    if (m_writing) {
        QStringList names;
        for (const auto& f : m_pending)
            names << f.first;
        return names;
    }
    return m_content ? m_content->mimeTypes() : QStringList();
}

std::optional<QByteArray> WaylandClipboard::data(const QString& format, qsizetype maxBytes) {
    bool tooLarge = false;
    std::optional<QByteArray> bytes;
    if (m_open && m_content && !m_writing)
        bytes = m_content->read(format, effectiveLimit(maxBytes), kIdleTimeoutMs,
                                kTransferDeadlineMs, &tooLarge);
    setLastReadTooLarge(tooLarge && maxBytes >= 0);
    return bytes;
}

bool WaylandClipboard::clear() {
    if (!m_open || !isConnected())
        return false;
    m_writing = true;
    m_pending.clear();
    return true;
}

bool WaylandClipboard::setData(const QString& format, const QByteArray& bytes) {
    if (!m_open || !m_writing || format.isEmpty())
        return false;
    // Setting a format twice replaces its bytes and keeps its place.
    for (auto& f : m_pending) {
        if (f.first == format) {
            f.second = bytes;
            return true;
        }
    }
    m_pending.append({format, bytes});
    return true;
}

std::unique_ptr<Clipboard> WaylandClipboard::readerForWorker() {
    // Takes the offer current at call time, whether or not this clipboard is open.
    return std::make_unique<OfferReader>(m_connection->current(which(m_selection)));
}

} // namespace tessaro::platform
