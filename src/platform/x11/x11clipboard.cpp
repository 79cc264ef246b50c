#include "platform/x11/x11clipboard.h"

#include "platform/x11/x11connection.h"
#include "platform/x11/x11ownerclass.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QSet>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <utility>

namespace tessaro::platform {

namespace {

// More targets than this is not an owner offering formats but one sending noise.
constexpr int kMaxTargets = 1024;

template <typename T> struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using XcbPtr = std::unique_ptr<T, FreeDeleter<T>>;

bool isBookkeepingTarget(const QByteArray& name) {
    static const QSet<QByteArray> names = {
        "TARGETS",      "TIMESTAMP",   "MULTIPLE",         "DELETE",          "INCR",
        "SAVE_TARGETS", "LENGTH",      "INSERT_SELECTION", "INSERT_PROPERTY", "CLIENT_WINDOW",
        "HOST_NAME",    "TARGET_SIZES"};
    return name.isEmpty() || names.contains(name) || name.startsWith("_QT_");
}

bool isTextFormat(const QString& format) {
    return format.compare(QLatin1String("text/plain;charset=utf-8"), Qt::CaseInsensitive) == 0 ||
           format == QLatin1String("text/plain") || format == QLatin1String("UTF8_STRING");
}

struct Reply {
    QByteArray bytes;
    xcb_atom_t type = XCB_NONE;
};

} // namespace

// What a read of the selection needs: a requestor window of its own and the
// answers that come to it. One object reads on one thread at a time.
struct ReadState {
    std::shared_ptr<x11::Connection> conn;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    // Read by the connection's reader thread to route the answers of reads.
    std::atomic<xcb_window_t> requestor = XCB_NONE;
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t targets = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    // Answers to our requests, taken by whoever reads.
    std::shared_ptr<x11::Listener> answers;
    QHash<xcb_atom_t, QByteArray> names;

    ReadState() = default;
    ReadState(const ReadState&) = delete;
    ReadState& operator=(const ReadState&) = delete;
    virtual ~ReadState() {
        if (!conn)
            return;
        conn->unlisten(answers);
        if (c && conn->isConnected()) {
            dropRequestor();
            xcb_flush(c);
        }
    }

    // Another reader of the same selection on the same connection.
    void copyFrom(const ReadState& other) {
        conn = other.conn;
        c = other.c;
        root = other.root;
        clipboard = other.clipboard;
        targets = other.targets;
        incr = other.incr;
        property = other.property;
        names = other.names;
        listen();
    }

    void listen() {
        answers =
            conn->listen(nullptr, [this](const xcb_generic_event_t* e) { return isAnswer(e); });
    }

    // Runs on the reader thread: the answers meant for the current requestor window.
    bool isAnswer(const xcb_generic_event_t* e) const {
        const xcb_window_t win = requestor.load();
        if (win == XCB_NONE)
            return false;
        switch (e->response_type & 0x7f) {
        case XCB_SELECTION_NOTIFY:
            return reinterpret_cast<const xcb_selection_notify_event_t*>(e)->requestor == win;
        case XCB_PROPERTY_NOTIFY:
            return reinterpret_cast<const xcb_property_notify_event_t*>(e)->window == win;
        default:
            return false;
        }
    }

    xcb_atom_t intern(const QByteArray& name) {
        XcbPtr<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
        return r ? r->atom : XCB_NONE;
    }

    xcb_window_t selectionOwner() {
        XcbPtr<xcb_get_selection_owner_reply_t> r(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
        return r ? r->owner : XCB_NONE;
    }

    xcb_window_t makeWindow(uint32_t eventMask) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &eventMask);
        return w;
    }

    // A request that was given up may still be answered later, or an INCR owner may
    // still be writing chunks. A new window makes all of that go nowhere.
    void dropRequestor() {
        const xcb_window_t old = requestor.exchange(XCB_NONE);
        if (old != XCB_NONE)
            xcb_destroy_window(c, old);
        if (answers)
            answers->clear();
    }

    // Waits for the answer `match` accepts; gives up after the idle time without
    // it or at `overall`.
    x11::Event waitFor(const std::function<bool(const xcb_generic_event_t*)>& match,
                       const QDeadlineTimer& overall) {
        const qint64 left = std::min<qint64>(X11Clipboard::kIdleTimeoutMs,
                                             std::max<qint64>(overall.remainingTime(), 0));
        return answers->waitFor(match,
                                std::chrono::steady_clock::now() + std::chrono::milliseconds(left));
    }

    // Type, format and size of `prop` on the requestor without fetching it.
    XcbPtr<xcb_get_property_reply_t> probe(xcb_atom_t prop) {
        return XcbPtr<xcb_get_property_reply_t>(xcb_get_property_reply(
            c, xcb_get_property(c, 0, requestor, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    }

    // Fetches and deletes `prop`, expected to hold `size` bytes.
    std::optional<QByteArray> fetch(xcb_atom_t prop, quint32 size) {
        XcbPtr<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c,
            xcb_get_property(c, 1, requestor, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, (size + 3) / 4),
            nullptr));
        if (!r || r->bytes_after != 0) // it grew under our feet
            return std::nullopt;
        const int len = xcb_get_property_value_length(r.get());
        if (len < 0 || quint32(len) > size)
            return std::nullopt;
        return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())), len);
    }

    // Asks the owner for `target` and reads the answer of `wantFormat` (8 or 32 bits)
    // and at most `limit` bytes. `noAnswer` tells that the owner never replied.
    // Set by a read that stopped at its byte limit.
    bool tooLarge = false;

    std::optional<Reply> convert(xcb_atom_t target, qsizetype limit, uint8_t wantFormat,
                                 bool* noAnswer) {
        if (requestor.load() == XCB_NONE)
            requestor = makeWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
        const xcb_window_t win = requestor.load();
        xcb_delete_property(c, win, property);
        xcb_convert_selection(c, win, clipboard, target, property, XCB_CURRENT_TIME);
        xcb_flush(c);

        const QDeadlineTimer overall(X11Clipboard::kTransferDeadlineMs);
        const x11::Event ev = waitFor(
            [&](const xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    return false;
                const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
                return n->requestor == win && n->selection == clipboard && n->target == target;
            },
            overall);
        if (!ev) {
            *noAnswer = true;
            dropRequestor();
            return std::nullopt;
        }
        const xcb_atom_t prop =
            reinterpret_cast<const xcb_selection_notify_event_t*>(ev.get())->property;
        if (prop == XCB_NONE)
            return std::nullopt; // refused

        auto info = probe(prop);
        if (!info || info->type == XCB_NONE)
            return std::nullopt; // announced but never written
        if (info->type == incr)
            return readIncremental(prop, limit, wantFormat, overall);
        const xcb_atom_t type = info->type;
        if (info->format != wantFormat || qsizetype(info->bytes_after) > limit) {
            tooLarge = info->format == wantFormat;
            xcb_delete_property(c, win, prop);
            xcb_flush(c);
            return std::nullopt;
        }
        auto bytes = fetch(prop, info->bytes_after);
        if (!bytes)
            return std::nullopt;
        return Reply{*bytes, type};
    }

    std::optional<Reply> readIncremental(xcb_atom_t prop, qsizetype limit, uint8_t wantFormat,
                                         const QDeadlineTimer& overall) {
        const xcb_window_t win = requestor.load();
        // Deleting the INCR property is the owner's signal to send the first chunk.
        xcb_delete_property(c, win, prop);
        xcb_flush(c);
        Reply out;
        for (;;) {
            const x11::Event ev = waitFor(
                [&](const xcb_generic_event_t* e) {
                    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                    return n->window == win && n->atom == prop &&
                           n->state == XCB_PROPERTY_NEW_VALUE;
                },
                overall);
            if (!ev) {
                dropRequestor();
                return std::nullopt;
            }
            auto info = probe(prop);
            if (!info || info->type == XCB_NONE)
                continue;
            if (info->format != wantFormat && info->bytes_after > 0) {
                dropRequestor();
                return std::nullopt;
            }
            if (qsizetype(info->bytes_after) > limit - out.bytes.size()) {
                tooLarge = true;
                dropRequestor(); // the owner learns of the end by failing to write
                return std::nullopt;
            }
            auto chunk = fetch(prop, info->bytes_after);
            if (!chunk) {
                dropRequestor();
                return std::nullopt;
            }
            if (chunk->isEmpty()) {
                out.type = info->type;
                return out;
            }
            out.bytes += *chunk;
        }
    }

    QStringList readTargets(bool* noAnswer) {
        QStringList out;
        auto reply = convert(targets, qsizetype(kMaxTargets) * 4, 32, noAnswer);
        if (!reply || (reply->type != XCB_ATOM_ATOM && reply->type != targets))
            return out;
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(reply->bytes.constData());
        const int count = int(reply->bytes.size() / sizeof(xcb_atom_t));

        QList<xcb_get_atom_name_cookie_t> cookies;
        QList<xcb_atom_t> asked;
        for (int i = 0; i < count; ++i) {
            if (atoms[i] != XCB_NONE && !names.contains(atoms[i]) && !asked.contains(atoms[i])) {
                asked << atoms[i];
                cookies << xcb_get_atom_name(c, atoms[i]);
            }
        }
        for (int i = 0; i < cookies.size(); ++i) {
            XcbPtr<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, cookies[i], nullptr));
            if (r) {
                names.insert(asked[i], QByteArray(xcb_get_atom_name_name(r.get()),
                                                  xcb_get_atom_name_name_length(r.get())));
            }
        }
        for (int i = 0; i < count; ++i) {
            const QByteArray name = names.value(atoms[i]);
            if (isBookkeepingTarget(name))
                continue;
            const QString format = QString::fromUtf8(name);
            if (!out.contains(format))
                out << format;
        }
        return out;
    }
};

struct X11Clipboard::Private : ReadState {
    xcb_window_t noticeWindow = XCB_NONE;
    uint8_t xfixesEvent = 0;
    bool hasXFixes = false;
    // Change notices of the selection, delivered on the object's thread.
    std::shared_ptr<x11::Listener> notices;

    // Qt's selection window, learned from our first write.
    xcb_window_t qtOwner = XCB_NONE;
    // Ownership notices of our own writes still to come from the server.
    int ownNoticesDue = 0;
    // Foreign changes seen while waiting for something else; reported later.
    int changesSeen = 0;

    // Per open(): the owner, and whether it has already let a request run out.
    std::optional<xcb_window_t> owner;
    bool ownerStalled = false;

    ~Private() override {
        if (!conn)
            return;
        conn->unlisten(notices);
        if (c && noticeWindow != XCB_NONE && conn->isConnected())
            xcb_destroy_window(c, noticeWindow);
    }

    // Runs on the reader thread: only the notices of our selection on our window.
    bool isNotice(const xcb_generic_event_t* e) const {
        if (!hasXFixes || (e->response_type & 0x7f) != xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
            return false;
        const auto* n = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(e);
        return n->window == noticeWindow && n->selection == clipboard;
    }

    void noteEvent(const xcb_generic_event_t* e) {
        if (!isNotice(e))
            return;
        const auto* n = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(e);
        if (n->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && ownNoticesDue > 0 &&
            n->owner == qtOwner) {
            --ownNoticesDue; // already reported inside close()
            return;
        }
        ++changesSeen;
    }

    // Every change notice the server sent before the owner was asked for is
    // about content that is read now, so it must not bring the same content
    // round again; only notices that come after this point are news.
    void forgetNoticesSoFar() {
        if (conn->syncEvents())
            for (const x11::Event& e : notices->take())
                noteEvent(e.get());
        changesSeen = 0;
    }
};

namespace {

// The content the selection holds at the reader's making, read on a worker
// thread: the same reads as X11Clipboard's, with a requestor window of its own.
class X11SelectionReader final : public Clipboard {
public:
    using Format = QPair<QString, QByteArray>;
    X11SelectionReader(const ReadState& from, xcb_window_t owner, std::optional<QList<Format>> own)
        : m_owner(owner), m_own(std::move(own)) {
        m_state.copyFrom(from);
    }
    bool open() override {
        if (m_open || !m_state.conn->isConnected())
            return false;
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    QStringList formats() override {
        if (!m_open)
            return {};
        if (!m_formatsCached) {
            m_formatsCached = true;
            if (m_own) {
                for (const Format& f : std::as_const(*m_own))
                    m_formats << f.first;
            } else if (m_owner != XCB_NONE) {
                bool noAnswer = false;
                m_formats = m_state.readTargets(&noAnswer);
                m_stalled = noAnswer;
            }
        }
        return m_formats;
    }
    std::optional<QByteArray> data(const QString& format, qsizetype maxBytes) override {
        setLastReadTooLarge(false);
        if (!m_open || format.isEmpty())
            return std::nullopt;
        const qsizetype limit = maxBytes < 0 ? X11Clipboard::kHardByteLimit : maxBytes;
        if (m_own) {
            for (const Format& f : std::as_const(*m_own)) {
                if (f.first != format)
                    continue;
                setLastReadTooLarge(f.second.size() > limit);
                return f.second.size() > limit ? std::nullopt : std::optional(f.second);
            }
            return std::nullopt;
        }
        if (m_owner == XCB_NONE || m_stalled)
            return std::nullopt;
        const QByteArray name = format.toUtf8();
        if (isBookkeepingTarget(name) || (m_formatsCached && !m_formats.contains(format)))
            return std::nullopt;
        const xcb_atom_t target = m_state.intern(name);
        if (target == XCB_NONE)
            return std::nullopt;
        bool noAnswer = false;
        m_state.tooLarge = false;
        auto reply = m_state.convert(target, limit, 8, &noAnswer);
        setLastReadTooLarge(m_state.tooLarge);
        m_stalled = noAnswer;
        if (!reply)
            return std::nullopt;
        return reply->bytes;
    }
    QStringList ownerClass() override {
        if (!m_open || m_own || m_owner == XCB_NONE)
            return {};
        return x11::ownerWindowClass(m_state.c, m_state.root, m_owner);
    }
    bool clear() override { return false; }
    bool setData(const QString&, const QByteArray&) override { return false; }

private:
    ReadState m_state;
    xcb_window_t m_owner;
    std::optional<QList<Format>> m_own; // the content is ours: what we wrote
    QStringList m_formats;
    bool m_formatsCached = false;
    bool m_open = false;
    bool m_stalled = false;
};

} // namespace

std::unique_ptr<Clipboard> X11Clipboard::readerForWorker() {
    if (!isConnected())
        return nullptr;
    // Notices up to now are answered by this read; the owner is asked after
    // them, so a change that lands meanwhile leaves its notice for a next read
    // instead of being forgotten with the older ones.
    d->forgetNoticesSoFar();
    const xcb_window_t owner = d->selectionOwner();
    std::optional<QList<Format>> own;
    if (d->qtOwner != XCB_NONE && owner == d->qtOwner)
        own = m_written;
    return std::make_unique<X11SelectionReader>(*d, owner, std::move(own));
}

X11Clipboard::X11Clipboard(Selection selection, QObject* parent)
    : X11Clipboard(selection, x11::Connection::open(), parent) {}

X11Clipboard::X11Clipboard(Selection selection, std::shared_ptr<x11::Connection> connection,
                           QObject* parent)
    : Clipboard(parent), d(std::make_unique<Private>()), m_selection(selection) {
    d->conn = std::move(connection);
    if (!d->conn->isConnected())
        return;
    xcb_connection_t* c = d->conn->xcb();
    d->c = c;
    d->root = d->conn->root();
    d->noticeWindow = d->makeWindow(0);
    d->clipboard = d->intern(selection == Selection::Primary ? "PRIMARY" : "CLIPBOARD");
    d->targets = d->intern("TARGETS");
    d->incr = d->intern("INCR");
    d->property = d->intern("TESSARO_CLIPBOARD_DATA");

    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (ext && ext->present) {
        XcbPtr<xcb_xfixes_query_version_reply_t> v(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        if (v) {
            d->hasXFixes = true;
            d->xfixesEvent = ext->first_event;
        }
    }
    // The filters read only what is set by now (the requestor is atomic).
    Private* p = d.get();
    d->answers =
        d->conn->listen(nullptr, [p](const xcb_generic_event_t* e) { return p->isAnswer(e); });
    d->notices = d->conn->listen(
        this, [p](const xcb_generic_event_t* e) { return p->isNotice(e); },
        [this](const QList<x11::Event>& events) {
            for (const x11::Event& e : events)
                d->noteEvent(e.get());
            reportChanges();
        });
    if (d->hasXFixes) {
        xcb_xfixes_select_selection_input(
            c, d->noticeWindow, d->clipboard,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    xcb_flush(c);
}

X11Clipboard::~X11Clipboard() = default;

bool X11Clipboard::isConnected() const {
    return d->c && !xcb_connection_has_error(d->c);
}

bool X11Clipboard::open() {
    if (m_open || !isConnected())
        return false;
    m_open = true;
    m_writing = false;
    m_formatsCached = false;
    d->owner.reset();
    d->ownerStalled = false;
    return true;
}

bool X11Clipboard::isOpen() const {
    return m_open;
}

void X11Clipboard::close() {
    if (!m_open)
        return;
    m_open = false;
    m_formatsCached = false;
    d->owner.reset();
    if (m_writing) {
        m_writing = false;
        const QList<Format> content = std::exchange(m_pending, {});
        if (writeContent(content)) {
            m_written = content;
            ++d->ownNoticesDue;
            Q_EMIT changed();
        }
    }
}

bool X11Clipboard::ownedByUs() {
    if (!d->owner) {
        // As for a worker's reader: notices so far are answered by what this
        // session reads, and the owner is asked after letting them go, so a
        // copy landing in between keeps its notice (and gets a read of its
        // own) instead of being read under the older owner's name.
        d->forgetNoticesSoFar();
        d->owner = d->selectionOwner();
    }
    return d->qtOwner != XCB_NONE && *d->owner == d->qtOwner;
}

QStringList X11Clipboard::formats() {
    if (!m_open)
        return {};
    if (!m_formatsCached) {
        m_formatsCache.clear();
        if (ownedByUs()) {
            for (const Format& f : std::as_const(m_written))
                m_formatsCache << f.first;
        } else if (*d->owner != XCB_NONE) {
            bool noAnswer = false;
            m_formatsCache = d->readTargets(&noAnswer);
            d->ownerStalled = noAnswer;
        }
        m_formatsCached = true;
    }
    return m_formatsCache;
}

QStringList X11Clipboard::ownerClass() {
    if (!m_open || ownedByUs())
        return {};
    return x11::ownerWindowClass(d->c, d->root, *d->owner);
}

std::optional<QByteArray> X11Clipboard::data(const QString& format, qsizetype maxBytes) {
    setLastReadTooLarge(false);
    if (!m_open || format.isEmpty())
        return std::nullopt;
    const qsizetype limit = maxBytes < 0 ? kHardByteLimit : maxBytes;
    if (ownedByUs()) {
        // Asking the X server would make it ask our own Qt window, which cannot
        // answer while we wait here.
        for (const Format& f : std::as_const(m_written)) {
            if (f.first != format)
                continue;
            setLastReadTooLarge(f.second.size() > limit);
            return f.second.size() > limit ? std::nullopt : std::optional(f.second);
        }
        return std::nullopt;
    }
    if (*d->owner == XCB_NONE || d->ownerStalled)
        return std::nullopt;
    const QByteArray name = format.toUtf8();
    if (isBookkeepingTarget(name) || (m_formatsCached && !m_formatsCache.contains(format)))
        return std::nullopt;
    const xcb_atom_t target = d->intern(name);
    if (target == XCB_NONE)
        return std::nullopt;
    bool noAnswer = false;
    d->tooLarge = false;
    auto reply = d->convert(target, limit, 8, &noAnswer);
    setLastReadTooLarge(d->tooLarge);
    d->ownerStalled = noAnswer;
    if (!reply)
        return std::nullopt;
    return reply->bytes;
}

bool X11Clipboard::clear() {
    if (!m_open)
        return false;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    m_writing = true;
    m_pending.clear();
    return true;
}

bool X11Clipboard::setData(const QString& format, const QByteArray& bytes) {
    if (!m_open || !m_writing || format.isEmpty())
        return false;
    for (Format& f : m_pending) {
        if (f.first == format) {
            f.second = bytes;
            return true;
        }
    }
    m_pending.append({format, bytes});
    return true;
}

bool X11Clipboard::writeContent(const QList<Format>& content) {
    if (!isConnected())
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto* mime = new QMimeData;
        for (const Format& f : content) {
            if (isTextFormat(f.first)) {
                // Text ends at its first zero byte, as the clip writers hand it over.
                const qsizetype end = f.second.indexOf('\0');
                mime->setText(QString::fromUtf8(end < 0 ? f.second : f.second.left(end)));
            } else if (f.first.startsWith(QLatin1String("image/"))) {
                QImage image;
                if (image.loadFromData(f.second))
                    mime->setImageData(image);
                mime->setData(f.first, f.second);
            } else {
                mime->setData(f.first, f.second);
            }
        }
        const xcb_window_t before = d->selectionOwner();
        QGuiApplication::clipboard()->setMimeData(mime, m_selection == Selection::Primary
                                                            ? QClipboard::Selection
                                                            : QClipboard::Clipboard);
        const xcb_window_t after = d->selectionOwner();
        if (after != XCB_NONE && (after != before || after == d->qtOwner)) {
            d->qtOwner = after;
            return true;
        }
        // Qt stamps the ownership with the last server time it has seen; when a
        // foreign owner took the selection later, the server ignores the request.
        // Letting Qt see the pending events moves its time on.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return false;
}

void X11Clipboard::reportChanges() {
    if (d->changesSeen > 0) {
        d->changesSeen = 0; // a burst of changes is one new content
        Q_EMIT changed();
    }
}

} // namespace tessaro::platform
