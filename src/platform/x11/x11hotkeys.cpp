#include "platform/x11/x11hotkeys.h"
#include "platform/x11/xcbutil.h"

#include "platform/keyinjector.h"
#include "platform/x11/keymap.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdlib>

namespace tessaro::platform {

namespace {
struct Grab {
    quint8 keycode = 0;
    quint16 mods = 0;        // without the toggles
    QList<quint16> variants; // every modifier set grabbed
};
} // namespace

struct X11HotKeys::Private {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    std::unique_ptr<x11::XkbKeymap> keymap;
    std::unique_ptr<QSocketNotifier> notifier;
    QHash<int, Grab> grabs;
    // The key of the combination that fired last while it is still held down:
    // the keyboard's auto-repeat sends it again and again, and one hold is one
    // press. Our grab ends at the press, so the release goes elsewhere and the
    // key state is polled instead.
    quint8 heldKeycode = 0;
    xcb_timestamp_t heldSince = 0;
    QTimer releasePoll;

    ~Private() {
        notifier.reset();
        keymap.reset();
        if (c)
            xcb_disconnect(c);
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

X11HotKeys::X11HotKeys(QObject* parent) : GlobalHotKeys(parent), d(std::make_unique<Private>()) {
    int screen = 0;
    d->c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(d->c))
        return;
    d->root = x11::rootWindow(d->c, screen);
    if (d->root == XCB_NONE)
        return;
    d->keymap = std::make_unique<x11::XkbKeymap>(d->c);
    d->notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(d->c), QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, &X11HotKeys::readEvents);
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
    // Reading may pick up key events along with the keymap's notices; they are
    // handed out from the event loop, never from inside this call.
    scheduleRead();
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

void X11HotKeys::scheduleRead() {
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(this, &X11HotKeys::readEvents, Qt::QueuedConnection);
}

void X11HotKeys::readEvents() {
    m_readScheduled = false;
    if (!d->c || xcb_connection_has_error(d->c)) {
        if (d->notifier)
            d->notifier->setEnabled(false);
        return;
    }
    QList<int> fired;
    while (xcb_generic_event_t* e = xcb_poll_for_event(d->c)) {
        if (!d->keymap->noteEvent(e) && (e->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* kp = reinterpret_cast<xcb_key_press_event_t*>(e);
            const quint16 relevant =
                kp->state & ~(x11::kLockMask | d->keymap->modifierForKeysym(XKB_KEY_Num_Lock));
            for (auto it = d->grabs.cbegin(); it != d->grabs.cend(); ++it) {
                if (it->keycode == kp->detail && (relevant & 0xff) == it->mods) {
                    // The press made the server grab the whole keyboard for us until
                    // the key is released. Keys typed in answer would come back to
                    // us instead of reaching the focused window, so the grab ends
                    // here; the rest of the combination goes where it would have gone.
                    xcb_ungrab_keyboard(d->c, kp->time);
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
        std::free(e);
    }
    // Receivers type on connections of their own, which the server may serve
    // before this one: the grab must be over before anyone hears of the press.
    if (!fired.isEmpty())
        std::free(xcb_get_input_focus_reply(d->c, xcb_get_input_focus(d->c), nullptr));
    // Signals go out after reading, so that a receiver that registers or
    // unregisters keys does not run inside the loop above.
    for (int id : std::as_const(fired))
        Q_EMIT pressed(id);
}

} // namespace tessaro::platform
