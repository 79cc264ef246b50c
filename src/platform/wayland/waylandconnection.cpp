#include "platform/wayland/waylandconnection.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace tessaro::platform::wayland {

namespace {

// A reader that went away must not end the process: the write fails with
// EPIPE instead of raising SIGPIPE, on this thread only.
ssize_t writeWithoutSigpipe(int fd, const char* bytes, size_t size) {
    sigset_t pipeSet;
    sigset_t old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    const ssize_t n = ::write(fd, bytes, size);
    const int error = errno;
    if (n < 0 && error == EPIPE) {
        const timespec none{};
        while (sigtimedwait(&pipeSet, nullptr, &none) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return n;
}

// Writes our content to one reader without ever blocking the event loop; a
// reader that stops reading is given up at the deadline.
class Transfer : public QObject {
public:
    Transfer(int fd, QByteArray bytes, QObject* parent)
        : QObject(parent), m_fd(fd), m_bytes(std::move(bytes)),
          m_notifier(fd, QSocketNotifier::Write, this) {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        connect(&m_notifier, &QSocketNotifier::activated, this, &Transfer::step);
        QTimer::singleShot(Connection::kServeDeadlineMs, this, &Transfer::finish);
        step();
    }
    ~Transfer() override {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    void step() {
        while (m_pos < m_bytes.size()) {
            const ssize_t n = writeWithoutSigpipe(m_fd, m_bytes.constData() + m_pos,
                                                  size_t(m_bytes.size() - m_pos));
            if (n > 0) {
                m_pos += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return; // the notifier calls again when there is room
            break;      // the reader went away
        }
        finish();
    }
    void finish() {
        m_notifier.setEnabled(false);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        deleteLater();
    }

    int m_fd;
    QByteArray m_bytes;
    qsizetype m_pos = 0;
    QSocketNotifier m_notifier;
};

const zwlr_data_control_offer_v1_listener kOfferListener = {&Connection::onOfferMimeThunk};

} // namespace

DisplayHandle::~DisplayHandle() {
    if (display)
        wl_display_disconnect(display);
}

Offer::Offer(std::shared_ptr<DisplayHandle> display, zwlr_data_control_offer_v1* proxy)
    : m_display(std::move(display)), m_proxy(proxy) {}

Offer::Offer(std::shared_ptr<const QList<Format>> own) : m_own(std::move(own)) {
    for (const Format& f : *m_own)
        m_mimes << f.first;
}

Offer::~Offer() {
    if (m_proxy) {
        zwlr_data_control_offer_v1_destroy(m_proxy);
        wl_display_flush(m_display->display);
    }
}

QStringList Offer::mimeTypes() const {
    return m_mimes;
}

std::optional<QByteArray> Offer::read(const QString& mime, qsizetype maxBytes, int idleMs,
                                      int deadlineMs, bool* tooLarge) const {
    if (tooLarge)
        *tooLarge = false;
    if (!m_mimes.contains(mime))
        return std::nullopt;
    const auto over = [&](qsizetype size) {
        if (maxBytes >= 0 && size > maxBytes) {
            if (tooLarge)
                *tooLarge = true;
            return true;
        }
        return false;
    };
    if (m_own) {
        for (const Format& f : *m_own)
            if (f.first == mime)
                return over(f.second.size()) ? std::nullopt : std::optional<QByteArray>(f.second);
        return std::nullopt;
    }
    // A connection that failed drops the request and closes its end of the
    // pipe: the empty answer would pass for the owner's data.
    if (wl_display_get_error(m_display->display) != 0)
        return std::nullopt;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    // The request carries a duplicate of the write end; ours must go, or the
    // end of the data would never show.
    zwlr_data_control_offer_v1_receive(m_proxy, mime.toUtf8().constData(), fds[1]);
    ::close(fds[1]);
    wl_display_flush(m_display->display);

    QByteArray bytes;
    const QDeadlineTimer deadline(deadlineMs);
    std::optional<QByteArray> result;
    for (;;) {
        const int wait =
            int(std::min<qint64>(idleMs, std::max<qint64>(deadline.remainingTime(), 0)));
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break; // silent owner or past the deadline
        char chunk[65536];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        if (n == 0) {
            if (wl_display_get_error(m_display->display) == 0)
                result = bytes;
            break;
        }
        bytes.append(chunk, n);
        if (over(bytes.size()))
            break;
    }
    ::close(fds[0]);
    return result;
}

std::shared_ptr<Connection> Connection::open(const QString& name) {
    std::shared_ptr<Connection> c(new Connection);
    c->connectTo(name);
    return c;
}

void Connection::connectTo(const QString& name) {
    const QByteArray socket = name.toLocal8Bit();
    wl_display* d = wl_display_connect(socket.isEmpty() ? nullptr : socket.constData());
    if (!d)
        return;
    m_display = std::make_shared<DisplayHandle>(d);
    static const wl_registry_listener registryListener = {&Connection::onGlobal,
                                                          &Connection::onGlobalRemove};
    m_registry = wl_display_get_registry(d);
    wl_registry_add_listener(m_registry, &registryListener, this);
    if (wl_display_roundtrip(d) < 0) {
        m_failed = true;
        return;
    }
    if (m_manager && m_seat) {
        static const zwlr_data_control_device_v1_listener deviceListener = {
            &Connection::onDataOffer, &Connection::onSelection, &Connection::onFinished,
            &Connection::onPrimarySelection};
        m_device = zwlr_data_control_manager_v1_get_data_device(m_manager, m_seat);
        m_deviceVersion = zwlr_data_control_device_v1_get_version(m_device);
        zwlr_data_control_device_v1_add_listener(m_device, &deviceListener, this);
        // The content the selections hold now: the starting point, not a change.
        m_starting = true;
        const int r = wl_display_roundtrip(d);
        m_starting = false;
        if (r < 0) {
            m_failed = true;
            return;
        }
    }
    m_notifier = new QSocketNotifier(wl_display_get_fd(d), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Connection::dispatch);
    flush();
}

Connection::~Connection() {
    delete m_notifier;
    m_notifier = nullptr;
    for (int which = 0; which < 2; ++which) {
        for (OwnSet& set : m_ownSets[which])
            if (set.sync)
                wl_callback_destroy(set.sync);
        m_ownSets[which].clear();
        if (m_source[which])
            zwlr_data_control_source_v1_destroy(m_source[which]);
        m_current[which].reset();
    }
    m_incoming.clear();
    if (m_device)
        zwlr_data_control_device_v1_destroy(m_device);
    if (m_manager)
        zwlr_data_control_manager_v1_destroy(m_manager);
    if (m_keyboards)
        zwp_virtual_keyboard_manager_v1_destroy(m_keyboards);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_flush(m_display->display);
}

wl_proxy* Connection::bindToplevelManager() {
    if (!hasToplevelList())
        return nullptr;
    return static_cast<wl_proxy*>(wl_registry_bind(m_registry, m_toplevelName,
                                                   &zwlr_foreign_toplevel_manager_v1_interface,
                                                   m_toplevelVersion));
}

void Connection::flush() {
    if (isConnected())
        wl_display_flush(m_display->display);
}

void Connection::dispatch() {
    wl_display* d = display();
    if (!d || m_failed)
        return;
    if (wl_display_prepare_read(d) == 0) {
        if (wl_display_read_events(d) < 0 && errno != EAGAIN) {
            fail();
            return;
        }
    }
    if (wl_display_dispatch_pending(d) < 0) {
        fail();
        return;
    }
    flush();
}

void Connection::fail() {
    if (m_failed)
        return;
    m_failed = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    Q_EMIT lost();
}

void Connection::onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                          uint32_t version) {
    auto* self = static_cast<Connection*>(data);
    const QByteArray iface(interface);
    // The first seat is the user's; a desktop with several is rare.
    if (iface == wl_seat_interface.name && !self->m_seat) {
        self->m_seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (iface == zwlr_data_control_manager_v1_interface.name && !self->m_manager) {
        self->m_manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface,
                             std::min<uint32_t>(version, 2)));
    } else if (iface == zwlr_foreign_toplevel_manager_v1_interface.name &&
               self->m_toplevelName == 0) {
        // Bound by whoever listens to it: its first events come at once.
        self->m_toplevelName = name;
        self->m_toplevelVersion = std::min<uint32_t>(version, 3);
    } else if (iface == zwp_virtual_keyboard_manager_v1_interface.name && !self->m_keyboards) {
        self->m_keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void Connection::onGlobalRemove(void*, wl_registry*, uint32_t) {}

void Connection::onDataOffer(void* data, zwlr_data_control_device_v1*,
                             zwlr_data_control_offer_v1* proxy) {
    auto* self = static_cast<Connection*>(data);
    auto offer = std::make_shared<Offer>(self->m_display, proxy);
    zwlr_data_control_offer_v1_add_listener(proxy, &kOfferListener, offer.get());
    self->m_incoming << offer;
}

void Connection::onOfferMimeThunk(void* data, zwlr_data_control_offer_v1*, const char* mime) {
    static_cast<Offer*>(data)->m_mimes << QString::fromUtf8(mime);
}

void Connection::onSelection(void* data, zwlr_data_control_device_v1*,
                             zwlr_data_control_offer_v1* proxy) {
    static_cast<Connection*>(data)->takeSelection(Clipboard, proxy);
}

void Connection::onPrimarySelection(void* data, zwlr_data_control_device_v1*,
                                    zwlr_data_control_offer_v1* proxy) {
    static_cast<Connection*>(data)->takeSelection(Primary, proxy);
}

void Connection::takeSelection(Selection which, zwlr_data_control_offer_v1* proxy) {
    std::shared_ptr<Offer> offer;
    for (const std::shared_ptr<Offer>& o : m_incoming)
        if (o->m_proxy == proxy)
            offer = o;
    // Offers never named by a selection are stale now.
    m_incoming.clear();
    if (proxy && !offer) // not announced to us: nothing we could read
        zwlr_data_control_offer_v1_destroy(proxy);
    const QStringList mimes = offer ? offer->m_mimes : QStringList();
    // The compositor answers in order: until the echo of our latest set comes
    // back, every selection it reports was made before ours and is already
    // replaced by what we hold.
    for (OwnSet& set : m_ownSets[which]) {
        if (set.echoed)
            continue;
        if (offer && set.mimes == mimes)
            set.echoed = true;
        return;
    }
    m_current[which] = offer;
    if (!m_starting)
        Q_EMIT selectionChanged(which);
}

void Connection::onFinished(void* data, zwlr_data_control_device_v1*) {
    static_cast<Connection*>(data)->fail();
}

bool Connection::setContent(Selection which, const QList<Format>& content) {
    if (!hasDataControl() || (which == Primary && !hasPrimary()))
        return false;
    static const zwlr_data_control_source_v1_listener sourceListener = {&Connection::onSend,
                                                                        &Connection::onCancelled};
    zwlr_data_control_source_v1* source =
        zwlr_data_control_manager_v1_create_data_source(m_manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, this);
    OwnSet set;
    for (const Format& f : content) {
        if (set.mimes.contains(f.first))
            continue;
        zwlr_data_control_source_v1_offer(source, f.first.toUtf8().constData());
        set.mimes << f.first;
    }
    if (which == Clipboard)
        zwlr_data_control_device_v1_set_selection(m_device, source);
    else
        zwlr_data_control_device_v1_set_primary_selection(m_device, source);
    // The echo of this set, if the compositor sends one, comes before the sync's answer.
    static const wl_callback_listener syncListener = {&Connection::onSyncDone};
    set.sync = wl_display_sync(display());
    wl_callback_add_listener(set.sync, &syncListener, this);
    m_ownSets[which].push_back(set);
    // The old source goes only after the new one holds the selection: going
    // first would empty the selection for a moment.
    if (m_source[which])
        zwlr_data_control_source_v1_destroy(m_source[which]);
    m_source[which] = source;
    m_sourceContent[which] = std::make_shared<const QList<Format>>(content);
    m_current[which] = std::make_shared<Offer>(m_sourceContent[which]);
    flush();
    return true;
}

void Connection::onSyncDone(void* data, wl_callback* callback, uint32_t) {
    auto* self = static_cast<Connection*>(data);
    for (auto& sets : self->m_ownSets) {
        const auto it = std::find_if(sets.begin(), sets.end(),
                                     [callback](const OwnSet& s) { return s.sync == callback; });
        if (it != sets.end())
            sets.erase(it);
    }
    wl_callback_destroy(callback);
}

void Connection::onSend(void* data, zwlr_data_control_source_v1* source, const char* mime, int fd) {
    static_cast<Connection*>(data)->serve(source, QString::fromUtf8(mime), fd);
}

void Connection::serve(zwlr_data_control_source_v1* source, const QString& mime, int fd) {
    for (int which = 0; which < 2; ++which) {
        if (m_source[which] != source || !m_sourceContent[which])
            continue;
        for (const Format& f : *m_sourceContent[which]) {
            if (f.first == mime) {
                new Transfer(fd, f.second, this);
                return;
            }
        }
    }
    ::close(fd); // a type we do not offer: the reader sees an empty answer
}

void Connection::onCancelled(void* data, zwlr_data_control_source_v1* source) {
    auto* self = static_cast<Connection*>(data);
    for (int which = 0; which < 2; ++which) {
        if (self->m_source[which] == source) {
            self->m_source[which] = nullptr;
            self->m_sourceContent[which].reset();
        }
    }
    zwlr_data_control_source_v1_destroy(source);
}

} // namespace tessaro::platform::wayland
