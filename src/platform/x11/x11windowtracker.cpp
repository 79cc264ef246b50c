#include "platform/x11/x11windowtracker.h"
#include "platform/x11/x11connection.h"

#include <xcb/xcb.h>

#include <QList>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace tessaro::platform {

namespace {
template <typename T> struct Freed {
    T* p;
    explicit Freed(T* ptr) : p(ptr) {}
    ~Freed() { std::free(p); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// A list property is never read past this many entries: a desktop with more
// top-level windows than this is not one we can serve anyway.
constexpr quint32 kMaxListWords = 65536;
} // namespace

struct X11WindowTracker::Private {
    std::shared_ptr<x11::Connection> conn;
    std::shared_ptr<x11::Listener> changes;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t activeWindow = XCB_NONE, clientListStacking = XCB_NONE, wmPid = XCB_NONE,
               wmState = XCB_NONE, wmStateHidden = XCB_NONE, supportingWmCheck = XCB_NONE;

    ~Private() {
        if (conn)
            conn->unlisten(changes);
    }

    // Runs on the connection's reader thread: a new window in front or a new
    // stacking order, as the manager announces them on the root, or a focus
    // change on the root when there is no manager.
    bool isChange(const xcb_generic_event_t* e) const {
        switch (e->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            return n->window == root && (n->atom == activeWindow || n->atom == clientListStacking);
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
            return reinterpret_cast<const xcb_focus_in_event_t*>(e)->event == root;
        default:
            return false;
        }
    }
    bool ready() const { return c && root && !xcb_connection_has_error(c); }

    xcb_atom_t atom(const char* name) {
        Freed r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name),
                                      nullptr));
        return r ? r->atom : XCB_NONE;
    }

    // A 32-bit list property (windows, atoms, cardinals); nullopt when the window
    // or the property is missing or of another type.
    std::optional<QList<quint32>> words(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
        Freed r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, kMaxListWords),
                                       nullptr));
        if (!r || r->type != type || r->format != 32)
            return std::nullopt;
        const int n = xcb_get_property_value_length(r.p) / 4;
        const auto* v = static_cast<const quint32*>(xcb_get_property_value(r.p));
        return QList<quint32>(v, v + n);
    }

    bool windowManagerRunning() {
        const auto check = words(root, supportingWmCheck, XCB_ATOM_WINDOW);
        if (!check || check->isEmpty())
            return false;
        // A manager that went away leaves the root property behind, but its
        // check window is gone with it.
        const auto self = words(check->front(), supportingWmCheck, XCB_ATOM_WINDOW);
        return self && !self->isEmpty() && self->front() == check->front();
    }

    // Top-level windows from the bottom up.
    QList<quint32> stacking() {
        if (windowManagerRunning())
            if (auto list = words(root, clientListStacking, XCB_ATOM_WINDOW))
                return *list;
        Freed tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree)
            return {};
        const xcb_window_t* kids = xcb_query_tree_children(tree.p);
        return QList<quint32>(kids, kids + xcb_query_tree_children_length(tree.p));
    }

    bool exists(xcb_window_t w) {
        Freed r(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        return bool(r);
    }

    bool visible(xcb_window_t w) {
        Freed attrs(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE)
            return false;
        const auto state = words(w, wmState, XCB_ATOM_ATOM);
        return !state || !state->contains(wmStateHidden);
    }

    bool ours(xcb_window_t w) {
        const auto pid = words(w, wmPid, XCB_ATOM_CARDINAL);
        return pid && !pid->isEmpty() && pid->front() == quint32(::getpid());
    }
};

X11WindowTracker::X11WindowTracker(QObject* parent)
    : X11WindowTracker(x11::Connection::open(), parent) {}

X11WindowTracker::X11WindowTracker(std::shared_ptr<x11::Connection> connection, QObject* parent)
    : WindowTracker(parent), d(std::make_unique<Private>()) {
    d->conn = std::move(connection);
    if (!d->conn->isConnected())
        return;
    d->c = d->conn->xcb();
    d->root = d->conn->root();
    d->activeWindow = d->atom("_NET_ACTIVE_WINDOW");
    d->clientListStacking = d->atom("_NET_CLIENT_LIST_STACKING");
    d->wmPid = d->atom("_NET_WM_PID");
    d->wmState = d->atom("_NET_WM_STATE");
    d->wmStateHidden = d->atom("_NET_WM_STATE_HIDDEN");
    d->supportingWmCheck = d->atom("_NET_SUPPORTING_WM_CHECK");
    Private* p = d.get();
    d->changes = d->conn->listen(
        this, [p](const xcb_generic_event_t* e) { return p->isChange(e); },
        [this](const QList<x11::Event>& events) {
            if (!events.isEmpty())
                Q_EMIT stackingChanged();
        });
    // The window manager announces a new window in front and a new stacking
    // order on the root's properties; without one, the focus is watched.
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(d->c, d->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(d->c);
}

X11WindowTracker::~X11WindowTracker() = default;

bool X11WindowTracker::isConnected() const {
    return d->ready();
}

WindowId X11WindowTracker::foregroundWindow() {
    if (!d->ready())
        return 0;
    if (d->windowManagerRunning()) {
        const auto active = d->words(d->root, d->activeWindow, XCB_ATOM_WINDOW);
        return active && !active->isEmpty() ? active->front() : 0;
    }
    Freed focus(xcb_get_input_focus_reply(d->c, xcb_get_input_focus(d->c), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == d->root)
        return 0;
    // The focus may sit on a child; the top-level window is the root's child above it.
    xcb_window_t w = focus->focus;
    for (int depth = 0; depth < 64; ++depth) {
        Freed tree(xcb_query_tree_reply(d->c, xcb_query_tree(d->c, w), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == d->root)
            return w;
        w = tree->parent;
    }
    return 0;
}

WindowId X11WindowTracker::windowBelow(WindowId from) {
    if (!d->ready() || from == 0)
        return 0;
    const QList<quint32> bottomUp = d->stacking();
    qsizetype i = bottomUp.indexOf(quint32(from));
    if (i < 0 || quint64(bottomUp[i]) != from)
        return 0;
    while (--i >= 0) {
        const xcb_window_t w = bottomUp[i];
        if (d->visible(w) && !d->ours(w))
            return w;
    }
    return 0;
}

bool X11WindowTracker::isOwnWindow(WindowId window) {
    if (!d->ready() || window == 0 || window > 0xffffffffu)
        return false;
    return d->ours(xcb_window_t(window));
}

bool X11WindowTracker::activate(WindowId window) {
    if (!d->ready() || window == 0 || window > 0xffffffffu || !d->exists(xcb_window_t(window)))
        return false;
    const xcb_window_t w = xcb_window_t(window);
    if (d->windowManagerRunning()) {
        const auto active = d->words(d->root, d->activeWindow, XCB_ATOM_WINDOW);
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = d->activeWindow;
        ev.data.data32[0] = 2; // the request comes from a pager, not from the window's program
        ev.data.data32[1] = XCB_CURRENT_TIME;
        ev.data.data32[2] = active && !active->isEmpty() ? active->front() : XCB_NONE;
        xcb_send_event(d->c, 0, d->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
    } else {
        const quint32 above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(d->c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(d->c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
    }
    // The round trip makes sure the request has reached the server. Errors of
    // requests on windows that went away meanwhile are dropped by the reader.
    Freed sync(xcb_get_input_focus_reply(d->c, xcb_get_input_focus(d->c), nullptr));
    return true;
}

} // namespace tessaro::platform
