#include "platform/x11/x11keyinjector.h"

#include "platform/x11/keymap.h"
#include "platform/x11/x11connection.h"

#include <xcb/xcb.h>
// The XKB protocol header names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QElapsedTimer>
#include <QThread>

#include <bitset>
#include <cstdlib>

namespace tessaro::platform {

using x11::KeyStroke;
using x11::XkbKeymap;

struct X11KeyInjector::Private {
    std::shared_ptr<x11::Connection> conn;
    // The keyboard map's notices, taken before each use of the map.
    std::shared_ptr<x11::Listener> mapNotices;
    xcb_connection_t* c = nullptr;
    std::unique_ptr<XkbKeymap> keymap;
    bool xtest = false;
    // Spare keycodes mapped to characters the layout lacks, oldest first.
    struct Borrowed {
        quint32 keysym;
        quint8 keycode;
    };
    QList<Borrowed> borrowed;
    // Keys this object pressed and has not released: any other key that is down
    // is held by the user (or another program).
    std::bitset<256> own;

    struct HeldKeys {
        std::bitset<256> all;
        std::bitset<256> modifiers; // Shift, Control, Alt and the like; not the locks
    };

    ~Private() {
        if (conn)
            conn->unlisten(mapNotices);
    }

    bool ready() const {
        return c && xtest && keymap && keymap->isValid() && !xcb_connection_has_error(c);
    }

    void refresh() {
        for (const x11::Event& e : mapNotices->take())
            keymap->noteEvent(e.get());
        keymap->refresh();
    }

    void fake(quint8 keycode, bool down) {
        xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        own.set(keycode, down);
    }

    // The keys that are down now and not ours, in one round trip.
    HeldKeys heldKeys() {
        const xcb_query_keymap_cookie_t keysCookie = xcb_query_keymap(c);
        const xcb_get_modifier_mapping_cookie_t modsCookie = xcb_get_modifier_mapping(c);
        xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(c, keysCookie, nullptr);
        xcb_get_modifier_mapping_reply_t* mods =
            xcb_get_modifier_mapping_reply(c, modsCookie, nullptr);
        HeldKeys held;
        if (keys) {
            for (int kc = 0; kc < 256; ++kc)
                held.all.set(kc, (keys->keys[kc / 8] >> (kc % 8)) & 1);
            held.all &= ~own;
        }
        if (mods) {
            // A held Caps Lock or Num Lock key changes nothing that is typed.
            const quint16 locks = x11::kLockMask | keymap->modifierForKeysym(XKB_KEY_Num_Lock);
            const int perModifier = mods->keycodes_per_modifier;
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods);
            const int n = xcb_get_modifier_mapping_keycodes_length(mods);
            for (int i = 0; i < n; ++i)
                if (codes[i] != 0 && !(locks & (1u << (i / perModifier))))
                    held.modifiers.set(codes[i]);
            held.modifiers &= held.all;
        }
        std::free(keys);
        std::free(mods);
        return held;
    }

    // Keys typed while the user still holds a modifier, typically the one of
    // the hot key that asked for them, would arrive with it: Ctrl+Alt+Shift+Insert
    // instead of Shift+Insert. So typing waits for the user to let go; a hand
    // that stays put is overruled after a while.
    void waitForUserModifiers() {
        QElapsedTimer t;
        t.start();
        HeldKeys held = heldKeys();
        while (held.modifiers.any() && t.elapsed() < kUserKeysWaitMs) {
            QThread::msleep(kUserKeysPollMs);
            held = heldKeys();
        }
        if (held.modifiers.none())
            return;
        releaseAll(held);
    }

    // Every key of theirs goes up, not only the modifiers: a held hot key that
    // repeated meanwhile has taken the keyboard again, and only the release of
    // its key ends that grab.
    void releaseAll(const HeldKeys& held) {
        for (int kc = 0; kc < 256; ++kc)
            if (held.all.test(kc))
                xcb_test_fake_input(c, XCB_KEY_RELEASE, quint8(kc), XCB_CURRENT_TIME, XCB_NONE, 0,
                                    0, 0);
        sync();
    }

    // Returns once the server has handled everything sent before.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    // Sets the keysyms of one keycode and waits until the server shows them.
    bool mapKeycode(quint8 keycode, quint32 keysym) {
        const xcb_keysym_t syms[2] = {keysym, keysym};
        xcb_change_keyboard_mapping(c, 1, keycode, 2, syms);
        QElapsedTimer t;
        t.start();
        do {
            xcb_get_keyboard_mapping_reply_t* r =
                xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, keycode, 1), nullptr);
            bool there = false;
            if (r) {
                const int n = xcb_get_keyboard_mapping_keysyms_length(r);
                there = n > 0 && xcb_get_keyboard_mapping_keysyms(r)[0] == keysym;
                std::free(r);
            }
            if (there)
                return true;
            QThread::msleep(2);
        } while (t.elapsed() < 500);
        return false;
    }
};

X11KeyInjector::X11KeyInjector(QObject* parent) : X11KeyInjector(x11::Connection::open(), parent) {}

X11KeyInjector::X11KeyInjector(std::shared_ptr<x11::Connection> connection, QObject* parent)
    : KeyInjector(parent), d(std::make_unique<Private>()) {
    d->conn = std::move(connection);
    if (!d->conn->isConnected())
        return;
    d->c = d->conn->xcb();
    xcb_test_get_version_reply_t* v =
        xcb_test_get_version_reply(d->c, xcb_test_get_version(d->c, 2, 2), nullptr);
    d->xtest = v != nullptr;
    std::free(v);
    d->keymap = std::make_unique<XkbKeymap>(d->c);
    // The notices wait until the next use of the map; nothing to do before.
    const XkbKeymap* keymap = d->keymap.get();
    d->mapNotices = d->conn->listen(
        nullptr, [keymap](const xcb_generic_event_t* e) { return keymap->isOwnEvent(e); });
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setInterval(kRestoreDelayMs);
    connect(&m_restoreTimer, &QTimer::timeout, this, &X11KeyInjector::restoreKeyboardMap);
}

X11KeyInjector::~X11KeyInjector() {
    restoreKeyboardMap();
}

bool X11KeyInjector::isConnected() const {
    return d->ready();
}

bool X11KeyInjector::sendVirtualKey(int vk, bool down) {
    if (!d->ready())
        return false;
    d->refresh();
    for (quint32 sym : x11::keysymsForVirtualKey(vk)) {
        if (std::optional<quint8> kc = d->keymap->keycodeForKeysym(sym)) {
            d->waitForUserModifiers();
            d->fake(*kc, down);
            d->sync();
            afterEvent();
            return true;
        }
    }
    return false;
}

bool X11KeyInjector::sendCharacter(char32_t ch, int count) {
    if (!d->ready() || count < 0)
        return false;
    d->refresh();
    std::optional<KeyStroke> stroke = d->keymap->strokeForCharacter(ch);
    if (!stroke) {
        const std::optional<quint8> kc = borrowKeycode(x11::keysymForCharacter(ch));
        if (!kc)
            return false;
        stroke = KeyStroke{*kc, 0};
    }
    d->waitForUserModifiers();

    // Modifiers already down (held by the caller) are neither pressed nor released.
    const quint16 missing = stroke->mods & ~d->keymap->currentModifiers();
    const std::optional<QList<quint8>> modKeys = d->keymap->keycodesForModifiers(missing);
    if (!modKeys)
        return false;
    for (quint8 kc : *modKeys)
        d->fake(kc, true);
    for (int i = 0; i < count; ++i) {
        d->fake(stroke->keycode, true);
        d->sync();
        afterEvent();
        d->fake(stroke->keycode, false);
        d->sync();
        afterEvent();
    }
    for (auto it = modKeys->crbegin(); it != modKeys->crend(); ++it)
        d->fake(*it, false);
    d->sync();
    if (!d->borrowed.isEmpty())
        m_restoreTimer.start();
    return true;
}

std::optional<quint8> X11KeyInjector::borrowKeycode(quint32 keysym) {
    if (keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    for (const Private::Borrowed& b : std::as_const(d->borrowed))
        if (b.keysym == keysym)
            return b.keycode;
    quint8 spare = d->borrowed.size() < kMaxBorrowed ? d->keymap->spareKeycode() : 0;
    if (spare == 0 && !d->borrowed.isEmpty()) {
        // Every spare key is in use: give them all back, after a pause that lets
        // the receivers handle the keys typed on them first.
        QThread::msleep(kReuseSettleMs);
        restoreKeyboardMap();
        d->refresh();
        spare = d->keymap->spareKeycode();
    }
    if (spare == 0)
        return std::nullopt;
    d->borrowed.append({keysym, spare});
    d->keymap->invalidate();
    if (!d->mapKeycode(spare, keysym)) {
        restoreKeyboardMap();
        return std::nullopt;
    }
    return spare;
}

void X11KeyInjector::restoreKeyboardMap() {
    m_restoreTimer.stop();
    if (d->borrowed.isEmpty() || !d->c || xcb_connection_has_error(d->c))
        return;
    const xcb_keysym_t none[2] = {XKB_KEY_NoSymbol, XKB_KEY_NoSymbol};
    for (const Private::Borrowed& b : std::as_const(d->borrowed))
        xcb_change_keyboard_mapping(d->c, 1, b.keycode, 2, none);
    d->borrowed.clear();
    d->sync();
    d->keymap->invalidate();
}

bool X11KeyInjector::userModifiersHeld() {
    if (!d->ready())
        return false;
    d->refresh();
    return d->heldKeys().modifiers.any();
}

void X11KeyInjector::releaseUserKeys() {
    if (!d->ready())
        return;
    d->refresh();
    const Private::HeldKeys held = d->heldKeys();
    if (held.all.any())
        d->releaseAll(held);
}

void X11KeyInjector::toggleNumLock() {
    if (!d->ready())
        return;
    d->refresh();
    const quint16 mask = d->keymap->modifierForKeysym(XKB_KEY_Num_Lock);
    if (!mask)
        return;
    xcb_xkb_get_state_reply_t* st =
        xcb_xkb_get_state_reply(d->c, xcb_xkb_get_state(d->c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (!st)
        return;
    const quint8 locked = st->lockedMods;
    std::free(st);
    xcb_xkb_latch_lock_state(d->c, XCB_XKB_ID_USE_CORE_KBD, quint8(mask), quint8(locked ^ mask), 0,
                             0, 0, 0, 0);
    d->sync();
}

bool X11KeyInjector::numLockOn() {
    if (!d->ready())
        return false;
    d->refresh();
    const quint16 mask = d->keymap->modifierForKeysym(XKB_KEY_Num_Lock);
    xcb_xkb_get_state_reply_t* st =
        xcb_xkb_get_state_reply(d->c, xcb_xkb_get_state(d->c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (!st)
        return false;
    const bool on = mask && (st->lockedMods & mask);
    std::free(st);
    return on;
}

bool X11KeyInjector::capsLockOn() {
    if (!d->ready())
        return false;
    // Caps Lock is the core Lock modifier on every keymap; no lookup needed.
    xcb_xkb_get_state_reply_t* st =
        xcb_xkb_get_state_reply(d->c, xcb_xkb_get_state(d->c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (!st)
        return false;
    const bool on = st->lockedMods & XCB_MOD_MASK_LOCK;
    std::free(st);
    return on;
}

} // namespace tessaro::platform
