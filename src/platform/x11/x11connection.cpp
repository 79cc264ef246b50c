/*
 * Runs one X connection of its own with a reader thread that blocks on the server's events and
 * hands each one to every listener whose filter accepts it. A listener with a context object gets
 * its queued events on that object's thread through a posted call; one without a context keeps
 * them for a caller blocked in waitFor(). syncEvents() sends a marker client message to the
 * connection's own window and waits until the reader has passed it. The reader stops on a marker
 * carrying kQuit, which the destructor sends, or when the connection breaks, and then marks all
 * listeners broken.
 */
#include "platform/x11/x11connection.h"

#include "platform/x11/xcbutil.h"

#include <QByteArray>
#include <QMetaObject>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace tessaro::platform::x11 {

namespace {
constexpr char kMarkerName[] = "_TESSARO_READER_MARKER";
// Serial 0 is reserved to stop the reader, so syncEvents() never sends it.
constexpr quint32 kQuit = 0;
// How long syncEvents() waits for the reader; the server answers in far less.
constexpr auto kSyncTimeout = std::chrono::seconds(2);
} // namespace

// ------------------------------------------------------------------ listener

QList<Event> Listener::take() {
    std::lock_guard lock(m_mutex);
    // Resetting m_posted here lets the next dispatched event post a fresh delivery.
    QList<Event> out(m_events.begin(), m_events.end());
    m_events.clear();
    m_posted = false;
    return out;
}

Event Listener::waitFor(const std::function<bool(const xcb_generic_event_t*)>& match,
                        std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Queued events that `match` rejects are popped and dropped, not kept for later callers.
        while (!m_events.empty()) {
            Event e = std::move(m_events.front());
            m_events.pop_front();
            if (match(e.get()))
                return e;
        }
        if (m_broken)
            return {};
        // A wakeup that brings events, even at the deadline, loops back to test them; only a
        // timeout with nothing queued gives up.
        if (m_arrived.wait_until(lock, deadline) == std::cv_status::timeout && m_events.empty())
            return {};
    }
}

void Listener::clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

void Listener::deliverNow() {
    const QList<Event> events = take();
    if (!events.isEmpty() && m_handler)
        m_handler(events);
}

// ------------------------------------------------------------------ connection

struct Connection::Reader {
    std::thread thread;
    std::mutex listenersMutex;
    std::vector<std::shared_ptr<Listener>> listeners;
    // Markers sent by syncEvents() and the last one the reader passed.
    std::mutex markerMutex;
    std::condition_variable markerSeen;
    quint32 markerSent = 0;
    quint32 markerPassed = 0;
    bool ended = false;
};

std::shared_ptr<Connection> Connection::open() {
    // The Reader is made even without a display, so listen(), unlisten() and the destructor can
    // always use it.
    std::shared_ptr<Connection> conn(new Connection);
    conn->m_reader = std::make_unique<Reader>();
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return conn;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display.constData(), &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return conn;
    }
    conn->m_c = c;
    conn->m_root = rootWindow(c, screen);
    // Without a root window, no marker window or reader thread is made, and isConnected() stays
    // false.
    if (conn->m_root == XCB_NONE)
        return conn;
    conn->m_marker = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, conn->m_marker, conn->m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, sizeof(kMarkerName) - 1, kMarkerName), nullptr);
    conn->m_markerAtom = atom ? atom->atom : XCB_NONE;
    std::free(atom);
    // The thread holds a raw pointer; the destructor joins it before the Connection is freed.
    conn->m_reader->thread = std::thread([raw = conn.get()] { raw->readLoop(); });
    return conn;
}

Connection::~Connection() {
    if (m_reader->thread.joinable()) {
        // On a broken connection xcb_wait_for_event() returns null, so the reader ends without the
        // quit marker.
        if (!xcb_connection_has_error(m_c)) {
            xcb_client_message_event_t ev{};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = m_marker;
            ev.type = m_markerAtom;
            ev.data.data32[0] = kQuit;
            xcb_send_event(m_c, 0, m_marker, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&ev));
            xcb_flush(m_c);
        }
        // A broken connection ends the reader's wait by itself.
        m_reader->thread.join();
    }
    if (m_c)
        xcb_disconnect(m_c);
}

bool Connection::isConnected() const {
    return m_c && m_root != XCB_NONE && !xcb_connection_has_error(m_c);
}

std::shared_ptr<Listener> Connection::listen(QObject* context, Listener::Filter filter,
                                             Listener::Handler handler) {
    auto l = std::make_shared<Listener>();
    l->m_context = context;
    l->m_filter = std::move(filter);
    l->m_handler = std::move(handler);
    std::lock_guard lock(m_reader->listenersMutex);
    // A listener added after the reader ended starts broken, so its waitFor() returns at once
    // instead of at its deadline.
    l->m_broken = m_reader->ended;
    m_reader->listeners.push_back(l);
    return l;
}

void Connection::unlisten(const std::shared_ptr<Listener>& listener) {
    if (!listener)
        return;
    std::lock_guard lock(m_reader->listenersMutex);
    auto& all = m_reader->listeners;
    all.erase(std::remove(all.begin(), all.end(), listener), all.end());
}

bool Connection::syncEvents() {
    if (!isConnected() || !m_reader->thread.joinable())
        return false;
    quint32 serial = 0;
    {
        std::lock_guard lock(m_reader->markerMutex);
        // After markerSent reaches 0xFFFFFFFF, the increment wraps to 0, which is kQuit, so it
        // steps on to 1.
        serial = ++m_reader->markerSent;
        if (serial == kQuit)
            serial = ++m_reader->markerSent;
    }
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = m_marker;
    ev.type = m_markerAtom;
    ev.data.data32[0] = serial;
    xcb_send_event(m_c, 0, m_marker, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(m_c);
    std::unique_lock lock(m_reader->markerMutex);
    // For example, with markerPassed 1 and serial 0xFFFFFFFF the difference is 2 as a signed
    // number, so the marker counts as passed. Gives false on the timeout or when the reader has
    // ended.
    return m_reader->markerSeen.wait_for(lock, kSyncTimeout, [&] {
        // Serials wrap; what counts is whether the reader is past ours.
        return m_reader->ended || qint32(m_reader->markerPassed - serial) >= 0;
    }) && !m_reader->ended;
}

void Connection::readLoop() {
    // The server sends the marker after the events already queued for this connection, so once the
    // reader passes it those events have all been dispatched.
    while (xcb_generic_event_t* raw = xcb_wait_for_event(m_c)) {
        const Event e(raw, [](const xcb_generic_event_t* p) {
            std::free(const_cast<xcb_generic_event_t*>(p));
        });
        if ((raw->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(raw);
            // Marker messages are consumed here and never reach listeners.
            if (m->window == m_marker && m->type == m_markerAtom) {
                const quint32 serial = m->data.data32[0];
                if (serial == kQuit)
                    break;
                std::lock_guard lock(m_reader->markerMutex);
                m_reader->markerPassed = serial;
                m_reader->markerSeen.notify_all();
                continue;
            }
        }
        dispatch(e);
    }
    // The connection failed or is being closed: nobody waits for events now.
    {
        std::lock_guard lock(m_reader->markerMutex);
        m_reader->ended = true;
        m_reader->markerSeen.notify_all();
    }
    std::lock_guard lock(m_reader->listenersMutex);
    // Setting m_broken and waking each listener ends any waitFor() blocked on it.
    for (const auto& l : m_reader->listeners) {
        std::lock_guard inner(l->m_mutex);
        l->m_broken = true;
        l->m_arrived.notify_all();
    }
}

void Connection::dispatch(const Event& e) {
    std::lock_guard lock(m_reader->listenersMutex);
    for (const auto& l : m_reader->listeners) {
        if (!l->m_filter(e.get()))
            continue;
        bool post = false;
        {
            std::lock_guard inner(l->m_mutex);
            l->m_events.push_back(e);
            // Only one posted delivery is pending per listener at a time; events that arrive
            // meanwhile join the same batch.
            if (l->m_context && !l->m_posted)
                post = l->m_posted = true;
        }
        if (post) {
            // Held under the listeners' lock: unlisten() in the context's
            // destructor waits for this, and Qt drops what is posted to an
            // object that is gone.
            QMetaObject::invokeMethod(
                l->m_context,
                [weak = std::weak_ptr<Listener>(l)] {
                    if (const auto listener = weak.lock())
                        listener->deliverNow();
                },
                Qt::QueuedConnection);
        } else {
            // A listener without a context has no posted delivery, so a caller blocked in
            // waitFor() is woken instead.
            l->m_arrived.notify_all();
        }
    }
}

} // namespace tessaro::platform::x11
