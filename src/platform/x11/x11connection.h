#pragma once
// One xcb connection to the display named by DISPLAY, shared by the X11 roles
// of a desktop (both selections, the key injector, the window tracker, the hot
// keys), beside the connection Qt keeps for the windows.
//
// One thread of its own reads the connection (xcb_wait_for_event) and hands
// each event to the listeners whose filter takes it. Requests and their replies
// may be sent from any thread meanwhile: xcb serves them in order, and a reply
// never goes through the reader. A listener either has a context object, to
// whose thread its events are delivered in batches through the event loop, or
// none: then its owner takes them itself, waiting as long as it likes (a read
// of a selection on a worker thread does).
//
// Without a display (DISPLAY unset, server gone) the object is still made:
// isConnected() is false and no events arrive.

#include <QList>
#include <QObject>

#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tessaro::platform::x11 {

using Event = std::shared_ptr<const xcb_generic_event_t>;

// The events a filter took for one owner, oldest first.
class Listener {
public:
    // Runs on the reader thread for each event: quick, no blocking, no round
    // trips; may only read what does not change while the listener is there (or
    // is atomic).
    using Filter = std::function<bool(const xcb_generic_event_t*)>;
    using Handler = std::function<void(const QList<Event>&)>;

    // Takes everything that has arrived so far, without waiting.
    QList<Event> take();
    // Takes the first event `match` accepts, waiting until `deadline` at most;
    // events it passes over are dropped. Null at the deadline or when the
    // connection fails.
    Event waitFor(const std::function<bool(const xcb_generic_event_t*)>& match,
                  std::chrono::steady_clock::time_point deadline);
    // Drops everything that has arrived.
    void clear();
    // For listeners with a context: handles what arrived now, on the caller's
    // (the context's) thread, without waiting for the event loop.
    void deliverNow();

private:
    friend class Connection;
    Filter m_filter;
    Handler m_handler;
    QObject* m_context = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Event> m_events;
    bool m_posted = false; // a delivery is on its way through the event loop
    bool m_broken = false;
};

class Connection {
public:
    // Connects to DISPLAY; never null, but maybe without a display.
    static std::shared_ptr<Connection> open();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isConnected() const;
    xcb_connection_t* xcb() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    // Adds a listener. With a `context`, `handler` gets the events on the
    // context's thread in batches; without, the owner takes them from the
    // returned object. Removed by unlisten(), which the owner calls before
    // whatever the filter reads goes away.
    std::shared_ptr<Listener> listen(QObject* context, Listener::Filter filter,
                                     Listener::Handler handler = {});
    void unlisten(const std::shared_ptr<Listener>& listener);

    // Returns once every event the server sent before this call has been handed
    // to the listeners (false when the connection failed or the reader did not
    // get there in time).
    bool syncEvents();

private:
    Connection() = default;
    void readLoop();
    void dispatch(const Event& e);

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
    // A window only this connection hears of: markers for syncEvents() and the
    // reader's signal to end go to it.
    xcb_window_t m_marker = XCB_NONE;
    xcb_atom_t m_markerAtom = XCB_NONE;

    struct Reader;
    std::unique_ptr<Reader> m_reader;
};

} // namespace tessaro::platform::x11
