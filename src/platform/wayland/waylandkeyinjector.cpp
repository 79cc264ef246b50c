#include "platform/wayland/waylandkeyinjector.h"

#include "platform/wayland/waylandconnection.h"
#include "platform/x11/keymap.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace tessaro::platform {

namespace {

constexpr quint32 kKeyReleased = 0; // wl_keyboard.key_state
constexpr quint32 kKeyPressed = 1;
constexpr quint32 kKeymapFormatXkbV1 = 1; // wl_keyboard.keymap_format

// A file holding `text` with its closing NUL, as the keymap request wants it.
int keymapFile(const QByteArray& text) {
    const int fd = ::memfd_create("tessaro-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const qsizetype size = text.size() + 1;
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(size - done));
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += n;
    }
    return fd;
}

} // namespace

WaylandKeyInjector::WaylandKeyInjector(std::shared_ptr<wayland::Connection> connection,
                                       QObject* parent)
    : KeyInjector(parent), m_connection(std::move(connection)) {
    m_clock.start();
    if (!m_connection->hasVirtualKeyboard() || !m_connection->seat())
        return;
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!m_context)
        return;
    // Null names: the XKB_DEFAULT_* variables, else the system's default layout.
    m_keymap = xkb_keymap_new_from_names(m_context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!m_keymap)
        return;
    m_state = xkb_state_new(m_keymap);
    char* text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text || !m_state)
        return;
    const QByteArray keymap(text);
    std::free(text);
    const int fd = keymapFile(keymap);
    if (fd < 0)
        return;
    m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_connection->keyboards(),
                                                                         m_connection->seat());
    zwp_virtual_keyboard_v1_keymap(m_keyboard, kKeymapFormatXkbV1, fd, quint32(keymap.size() + 1));
    ::close(fd);
    m_connection->flush();
}

WaylandKeyInjector::~WaylandKeyInjector() {
    if (m_keyboard) {
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        m_connection->flush();
    }
    if (m_state)
        xkb_state_unref(m_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_context)
        xkb_context_unref(m_context);
}

bool WaylandKeyInjector::findStroke(quint32 keysym, Stroke* stroke) const {
    if (!m_keymap || keysym == 0)
        return false;
    const xkb_layout_index_t layout =
        xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE);
    bool found = false;
    int fewest = 99;
    for (xkb_keycode_t kc = xkb_keymap_min_keycode(m_keymap);
         kc <= xkb_keymap_max_keycode(m_keymap); ++kc) {
        if (kc < 8)
            continue;
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(m_keymap, kc, layout);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int n = xkb_keymap_key_get_syms_by_level(m_keymap, kc, layout, level, &syms);
            if (n != 1 || syms[0] != keysym)
                continue;
            xkb_mod_mask_t masks[8];
            const size_t m =
                xkb_keymap_key_get_mods_for_level(m_keymap, kc, layout, level, masks, 8);
            for (size_t i = 0; i < m; ++i) {
                const int bits = __builtin_popcount(masks[i]);
                if (bits < fewest) {
                    fewest = bits;
                    stroke->keycode = kc;
                    stroke->mods = masks[i];
                    found = true;
                }
            }
        }
    }
    return found;
}

void WaylandKeyInjector::key(quint32 keycode, bool down) {
    zwp_virtual_keyboard_v1_key(m_keyboard, quint32(m_clock.elapsed()), keycode - 8,
                                down ? kKeyPressed : kKeyReleased);
    const xkb_state_component changed =
        xkb_state_update_key(m_state, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    if (changed != 0)
        sendModifiers();
    m_connection->flush();
    afterEvent();
}

void WaylandKeyInjector::sendModifiers(quint32 extraDepressed) {
    zwp_virtual_keyboard_v1_modifiers(
        m_keyboard, xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED) | extraDepressed,
        xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE));
}

bool WaylandKeyInjector::sendVirtualKey(int vk, bool down) {
    if (!m_keyboard)
        return false;
    for (const quint32 keysym : x11::keysymsForVirtualKey(vk)) {
        Stroke s;
        if (findStroke(keysym, &s)) {
            key(s.keycode, down);
            return true;
        }
    }
    return false;
}

bool WaylandKeyInjector::sendCharacter(char32_t ch, int count) {
    if (!m_keyboard)
        return false;
    Stroke s;
    if (!findStroke(x11::keysymForCharacter(ch), &s))
        return false;
    const xkb_mod_mask_t held = xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED);
    const quint32 extra = s.mods & ~held;
    for (int i = 0; i < count; ++i) {
        // The level's modifiers are held through the modifier state for this
        // key only; the keys the caller holds stay as they are.
        if (extra)
            sendModifiers(extra);
        zwp_virtual_keyboard_v1_key(m_keyboard, quint32(m_clock.elapsed()), s.keycode - 8,
                                    kKeyPressed);
        zwp_virtual_keyboard_v1_key(m_keyboard, quint32(m_clock.elapsed()), s.keycode - 8,
                                    kKeyReleased);
        if (extra)
            sendModifiers();
        m_connection->flush();
        afterEvent();
    }
    return true;
}

void WaylandKeyInjector::toggleNumLock() {
    if (!m_keyboard)
        return;
    const xkb_mod_index_t num = xkb_keymap_mod_get_index(m_keymap, XKB_MOD_NAME_NUM);
    if (num == XKB_MOD_INVALID)
        return;
    const xkb_mod_mask_t bit = xkb_mod_mask_t(1) << num;
    const xkb_mod_mask_t locked = xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED) ^ bit;
    xkb_state_update_mask(m_state, xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED),
                          xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LATCHED), locked, 0, 0,
                          xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_LOCKED));
    sendModifiers();
    m_connection->flush();
}

bool WaylandKeyInjector::numLockOn() {
    return m_state &&
           xkb_state_mod_name_is_active(m_state, XKB_MOD_NAME_NUM, XKB_STATE_MODS_LOCKED) > 0;
}

bool WaylandKeyInjector::capsLockOn() {
    return m_state &&
           xkb_state_mod_name_is_active(m_state, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0;
}

void WaylandKeyInjector::releaseUserKeys() {
    // Only keys of our own keyboard can be let go of; none stay down.
}

} // namespace tessaro::platform
