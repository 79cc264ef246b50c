#include "platform/x11/x11hotkeys.h"

#include "platform/keyinjector.h"
#include "platform/x11/keymap.h"
#include "platform/x11/x11connection.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QTimer>

#include <cstdlib>
#include <utility>

namespace tessaro::platform {

namespace {
struct Grab {
    quint8 keycode = 0;
    quint16 mods = 0;        // without the toggles
    QList<quint16> variants; // every modifier set grabbed
};
} // namespace

struct X11HotKeys::Private {
    std::shared_ptr<x11::Connection> conn;
    // Whether the receivers of pressed() type on this connection too (the
    // desktop's shared one): then the server handles our end of the grab first
    // without further ado.
    bool sharedConnection = true;
    std::shared_ptr<x11::Listener> events;
    // Events taken from the listener, not yet handled.
    QList<x11::Event> arrived;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    std::unique_ptr<x11::XkbKeymap> keymap;
    QHash<int, Grab> grabs;
    // The key of the combination that fired last while it is still held down:
    // the keyboard's auto-repeat sends it again and again, and one hold is one
    // press. Our grab ends at the press, so the release goes elsewhere and the
    // key state is polled instead.
    quint8 heldKeycode = 0;
    xcb_timestamp_t heldSince = 0;
    QTimer releasePoll;

    ~Private() {
        if (conn)
            conn->unlisten(events);
    }

    // Runs on the connection's reader thread. Key presses reach this connection
    // only through our passive grabs, and each one has made the server grab the
    // whole keyboard for us until the key is released. Keys typed in answer
    // would come back to us instead of reaching the focused window, so the grab
    // ends here, at once, whatever the main thread is busy with; the rest of the
    // combination goes where it would have gone.
    bool take(const xcb_generic_event_t* e) const {
        const quint8 type = e->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            xcb_ungrab_keyboard(c, reinterpret_cast<const xcb_key_press_event_t*>(e)->time);
            xcb_flush(c);
            return true;
        }
        return keymap->isOwnEvent(e);
    }
    bool keyDown(quint8 keycode) {
        xcb_query_keymap_reply_t* r = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
        if (!r)
            return false;
        const bool down = r->keys[keycode / 8] & (1 << (keycode % 8));
        std::free(r);
        return down;
    }

    // A press of the key that fired last, before that key was seen let go: the
    // keyboard repeating it, or the user pressing it anew so quickly that the
    // release poll has not run yet. The keyboard repeats no sooner than its
    // repeat delay after the press (server timestamps, so a late look at the
    // events does not matter).
    bool isRepeat(const xcb_key_press_event_t* kp) const {
        return kp->detail == heldKeycode && xcb_timestamp_t(kp->time - heldSince) + 20 >=
                                                xcb_timestamp_t(keymap->repeatDelayMs());
    }

    bool ready() const {
        return c && root && keymap && keymap->isValid() && !xcb_connection_has_error(c);
    }

    void ungrab(const Grab& g) {
        for (quint16 m : g.variants)
            xcb_ungrab_key(c, g.keycode, root, m);
    }
};

X11HotKeys::X11HotKeys(QObject* parent) : X11HotKeys(x11::Connection::open(), parent) {
    d->sharedConnection = false;
}

X11HotKeys::X11HotKeys(std::shared_ptr<x11::Connection> connection, QObject* parent)
    : GlobalHotKeys(parent), d(std::make_unique<Private>()) {
    d->conn = std::move(connection);
    if (!d->conn->isConnected())
        return;
    d->c = d->conn->xcb();
    d->root = d->conn->root();
    d->keymap = std::make_unique<x11::XkbKeymap>(d->c);
    const Private* p = d.get();
    d->events = d->conn->listen(
        this, [p](const xcb_generic_event_t* e) { return p->take(e); },
        [this](const QList<x11::Event>& events) {
            d->arrived += events;
            handleEvents();
        });
    d->releasePoll.setInterval(40);
    connect(&d->releasePoll, &QTimer::timeout, this, [this] {
        if (!d->ready() || !d->keyDown(d->heldKeycode)) {
            d->heldKeycode = 0;
            d->releasePoll.stop();
        }
    });
}

X11HotKeys::~X11HotKeys() {
    if (d->ready()) {
        for (const Grab& g : std::as_const(d->grabs))
            d->ungrab(g);
        xcb_flush(d->c);
    }
}

bool X11HotKeys::isConnected() const {
    return d->ready();
}

bool X11HotKeys::registerHotKey(int id, quint16 shortcut) {
    unregisterHotKey(id);
    if (!d->ready())
        return false;
    // Key events that arrived meanwhile are handed out from the event loop,
    // never from inside this call; the keymap's notices count now.
    bool keysArrived = false;
    for (const x11::Event& e : d->events->take()) {
        if (!d->keymap->noteEvent(e.get())) {
            d->arrived.append(e);
            keysArrived = true;
        }
    }
    if (keysArrived)
        QMetaObject::invokeMethod(this, &X11HotKeys::handleEvents, Qt::QueuedConnection);
    d->keymap->refresh();

    const ShortcutParts parts = splitShortcut(shortcut);
    std::optional<quint8> keycode;
    for (quint32 sym : x11::keysymsForVirtualKey(parts.vk)) {
        keycode = d->keymap->keycodeForKeysym(sym);
        if (keycode)
            break;
    }
    if (!keycode)
        return false;
    Grab g;
    g.keycode = *keycode;
    if (parts.shift)
        g.mods |= x11::kShiftMask;
    if (parts.ctrl)
        g.mods |= x11::kControlMask;
    if (parts.alt) {
        const quint16 alt = d->keymap->modifierForKeysym(XKB_KEY_Alt_L);
        g.mods |= alt ? alt : quint16(XCB_MOD_MASK_1);
    }
    // The server lets a client grab what it holds already; the system refuses a
    // combination that is taken, whoever holds it.
    for (const Grab& other : std::as_const(d->grabs))
        if (other.keycode == g.keycode && other.mods == g.mods)
            return false;
    const quint16 numLock = d->keymap->modifierForKeysym(XKB_KEY_Num_Lock);
    g.variants = {g.mods, quint16(g.mods | x11::kLockMask)};
    if (numLock && !(g.mods & numLock))
        g.variants += {quint16(g.mods | numLock), quint16(g.mods | numLock | x11::kLockMask)};

    QList<xcb_void_cookie_t> cookies;
    for (quint16 m : g.variants)
        cookies.append(xcb_grab_key_checked(d->c, 1, d->root, m, g.keycode, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (xcb_void_cookie_t ck : cookies) {
        if (xcb_generic_error_t* err = xcb_request_check(d->c, ck)) {
            refused = true;
            std::free(err);
        }
    }
    if (refused) {
        // Ungrabbing a variant that another client holds leaves it alone: a
        // client can only release its own grabs.
        d->ungrab(g);
        xcb_flush(d->c);
        return false;
    }
    d->grabs.insert(id, g);
    return true;
}

void X11HotKeys::unregisterHotKey(int id) {
    const auto it = d->grabs.constFind(id);
    if (it == d->grabs.cend())
        return;
    if (d->ready()) {
        d->ungrab(*it);
        xcb_flush(d->c);
    }
    d->grabs.erase(it);
}

void X11HotKeys::handleEvents() {
    const QList<x11::Event> events = std::exchange(d->arrived, {});
    if (!d->ready())
        return;
    QList<int> fired;
    for (const x11::Event& event : events) {
        const xcb_generic_event_t* e = event.get();
        if (d->keymap->noteEvent(e) || (e->response_type & 0x7f) != XCB_KEY_PRESS)
            continue;
        const auto* kp = reinterpret_cast<const xcb_key_press_event_t*>(e);
        const quint16 relevant =
            kp->state & ~(x11::kLockMask | d->keymap->modifierForKeysym(XKB_KEY_Num_Lock));
        for (auto it = d->grabs.cbegin(); it != d->grabs.cend(); ++it) {
            if (it->keycode == kp->detail && (relevant & 0xff) == it->mods) {
                if (!d->isRepeat(kp)) {
                    fired.append(it.key());
                    d->heldKeycode = kp->detail;
                    d->heldSince = kp->time;
                    d->releasePoll.start();
                }
                break;
            }
        }
    }
    // Receivers that type on connections of their own may be served before
    // this one: the end of the grab must have reached the server before anyone
    // hears of the press. On the shared connection it comes first anyway.
    if (!fired.isEmpty() && !d->sharedConnection)
        std::free(xcb_get_input_focus_reply(d->c, xcb_get_input_focus(d->c), nullptr));
    // Signals go out after reading, so that a receiver that registers or
    // unregisters keys does not run inside the loop above.
    for (int id : std::as_const(fired))
        Q_EMIT pressed(id);
}

} // namespace tessaro::platform
