#include "platform/x11/keymap.h"

#include <xcb/xcb.h>
// The XKB protocol header names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <bit>
#include <cstdlib>

namespace tessaro::platform::x11 {

namespace {

struct VkKeysyms {
    int vk;
    quint32 sym[2];
};

// Virtual keys that are not letters, digits, number-pad digits or F keys. The
// character keys follow the US layout, whose keys gave them their codes.
constexpr VkKeysyms kTable[] = {
    {0x03, {XKB_KEY_Break, XKB_KEY_Pause}},
    {0x08, {XKB_KEY_BackSpace, 0}},
    {0x09, {XKB_KEY_Tab, XKB_KEY_ISO_Left_Tab}},
    {0x0c, {XKB_KEY_Clear, XKB_KEY_KP_Begin}},
    {0x0d, {XKB_KEY_Return, XKB_KEY_KP_Enter}},
    {0x10, {XKB_KEY_Shift_L, XKB_KEY_Shift_R}},
    {0x11, {XKB_KEY_Control_L, XKB_KEY_Control_R}},
    {0x12, {XKB_KEY_Alt_L, XKB_KEY_Meta_L}},
    {0x13, {XKB_KEY_Pause, 0}},
    {0x14, {XKB_KEY_Caps_Lock, 0}},
    {0x1b, {XKB_KEY_Escape, 0}},
    {0x20, {XKB_KEY_space, 0}},
    {0x21, {XKB_KEY_Prior, XKB_KEY_KP_Prior}},
    {0x22, {XKB_KEY_Next, XKB_KEY_KP_Next}},
    {0x23, {XKB_KEY_End, XKB_KEY_KP_End}},
    {0x24, {XKB_KEY_Home, XKB_KEY_KP_Home}},
    {0x25, {XKB_KEY_Left, XKB_KEY_KP_Left}},
    {0x26, {XKB_KEY_Up, XKB_KEY_KP_Up}},
    {0x27, {XKB_KEY_Right, XKB_KEY_KP_Right}},
    {0x28, {XKB_KEY_Down, XKB_KEY_KP_Down}},
    {0x29, {XKB_KEY_Select, 0}},
    {0x2a, {XKB_KEY_Print, 0}},
    {0x2b, {XKB_KEY_Execute, 0}},
    {0x2c, {XKB_KEY_Print, 0}},
    {0x2d, {XKB_KEY_Insert, XKB_KEY_KP_Insert}},
    {0x2e, {XKB_KEY_Delete, XKB_KEY_KP_Delete}},
    {0x2f, {XKB_KEY_Help, 0}},
    {0x5b, {XKB_KEY_Super_L, 0}},
    {0x5c, {XKB_KEY_Super_R, XKB_KEY_Super_L}},
    {0x5d, {XKB_KEY_Menu, 0}},
    {0x6a, {XKB_KEY_KP_Multiply, 0}},
    {0x6b, {XKB_KEY_KP_Add, 0}},
    {0x6c, {XKB_KEY_KP_Separator, 0}},
    {0x6d, {XKB_KEY_KP_Subtract, 0}},
    {0x6e, {XKB_KEY_KP_Decimal, XKB_KEY_KP_Delete}},
    {0x6f, {XKB_KEY_KP_Divide, 0}},
    {0x90, {XKB_KEY_Num_Lock, 0}},
    {0x91, {XKB_KEY_Scroll_Lock, 0}},
    {0xa0, {XKB_KEY_Shift_L, 0}},
    {0xa1, {XKB_KEY_Shift_R, 0}},
    {0xa2, {XKB_KEY_Control_L, 0}},
    {0xa3, {XKB_KEY_Control_R, 0}},
    {0xa4, {XKB_KEY_Alt_L, 0}},
    {0xa5, {XKB_KEY_Alt_R, XKB_KEY_ISO_Level3_Shift}},
    {0xba, {XKB_KEY_semicolon, 0}},
    {0xbb, {XKB_KEY_equal, 0}},
    {0xbc, {XKB_KEY_comma, 0}},
    {0xbd, {XKB_KEY_minus, 0}},
    {0xbe, {XKB_KEY_period, 0}},
    {0xbf, {XKB_KEY_slash, 0}},
    {0xc0, {XKB_KEY_grave, 0}},
    {0xdb, {XKB_KEY_bracketleft, 0}},
    {0xdc, {XKB_KEY_backslash, 0}},
    {0xdd, {XKB_KEY_bracketright, 0}},
    {0xde, {XKB_KEY_apostrophe, 0}},
    {0xe2, {XKB_KEY_less, 0}},
};

bool isKeypadKeysym(quint32 sym) {
    return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal;
}

// Keys in the modifier map that change the group rather than a modifier: pressing
// them would switch the layout instead of giving the modifier.
bool isGroupKeysym(quint32 sym) {
    return sym == XKB_KEY_Mode_switch ||
           (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock &&
            sym != XKB_KEY_ISO_Level3_Shift && sym != XKB_KEY_ISO_Level5_Shift &&
            sym != XKB_KEY_ISO_Level3_Latch && sym != XKB_KEY_ISO_Level5_Latch);
}

} // namespace

QList<quint32> keysymsForVirtualKey(int vk) {
    if (vk >= '0' && vk <= '9')
        return {quint32(XKB_KEY_0 + (vk - '0'))};
    if (vk >= 'A' && vk <= 'Z')
        return {quint32(XKB_KEY_a + (vk - 'A'))};
    if (vk >= 0x60 && vk <= 0x69)
        return {quint32(XKB_KEY_KP_0 + (vk - 0x60))};
    if (vk >= 0x70 && vk <= 0x87)
        return {quint32(XKB_KEY_F1 + (vk - 0x70))};
    for (const VkKeysyms& e : kTable) {
        if (e.vk == vk) {
            QList<quint32> out{e.sym[0]};
            if (e.sym[1])
                out.append(e.sym[1]);
            return out;
        }
    }
    return {};
}

quint32 keysymForCharacter(char32_t ch) {
    switch (ch) {
    case U'\b':
        return XKB_KEY_BackSpace;
    case U'\t':
        return XKB_KEY_Tab;
    case U'\n':
    case U'\r':
        return XKB_KEY_Return;
    case 0x1b:
        return XKB_KEY_Escape;
    case 0x7f:
        return XKB_KEY_Delete;
    default:
        break;
    }
    if (ch < 0x20 || (ch >= 0x7f && ch < 0xa0) || ch > 0x10ffff || (ch >= 0xd800 && ch <= 0xdfff))
        return XKB_KEY_NoSymbol;
    return xkb_utf32_to_keysym(ch);
}

struct XkbKeymap::Private {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    qint32 deviceId = -1;
    // The core modifier map: keycodes per modifier bit.
    QList<quint8> modKeycodes[8];

    ~Private() {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
    xkb_state* newState(xcb_connection_t* c) const {
        return keymap ? xkb_x11_state_new_from_device(keymap, c, deviceId) : nullptr;
    }
};

XkbKeymap::XkbKeymap(xcb_connection_t* connection)
    : d(std::make_unique<Private>()), m_c(connection) {
    if (!m_c || xcb_connection_has_error(m_c))
        return;
    quint8 base = 0;
    if (!xkb_x11_setup_xkb_extension(
            m_c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &base, nullptr))
        return;
    m_eventBase = base;
    d->deviceId = xkb_x11_get_core_keyboard_device_id(m_c);
    d->context = xkb_context_new(
        xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    const quint16 events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const quint16 mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                             XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_KEY_ACTIONS |
                             XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(m_c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, mapParts, mapParts,
                          nullptr);
    load();
}

XkbKeymap::~XkbKeymap() = default;

bool XkbKeymap::isValid() const {
    return d->keymap != nullptr;
}

bool XkbKeymap::isOwnEvent(const void* event) const {
    const auto* e = static_cast<const xcb_generic_event_t*>(event);
    return m_eventBase && (e->response_type & 0x7f) == m_eventBase;
}

bool XkbKeymap::noteEvent(const void* event) {
    const auto* e = static_cast<const xcb_generic_event_t*>(event);
    if (!isOwnEvent(event))
        return false;
    // The second byte of every XKB event is its kind.
    const quint8 kind = e->pad0;
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY)
        m_stale = true;
    return true;
}

void XkbKeymap::refresh() {
    if (m_stale)
        load();
}

void XkbKeymap::load() {
    m_stale = false;
    if (!d->context || d->deviceId < 0)
        return;
    xkb_keymap* fresh =
        xkb_x11_keymap_new_from_device(d->context, m_c, d->deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!fresh)
        return;
    xkb_keymap_unref(d->keymap);
    d->keymap = fresh;
    m_minKeycode = quint8(xkb_keymap_min_keycode(fresh));
    m_maxKeycode = quint8(std::min<xkb_keycode_t>(xkb_keymap_max_keycode(fresh), 255));

    for (auto& list : d->modKeycodes)
        list.clear();
    xcb_get_modifier_mapping_reply_t* mm =
        xcb_get_modifier_mapping_reply(m_c, xcb_get_modifier_mapping(m_c), nullptr);
    if (mm) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mm);
        const int per = mm->keycodes_per_modifier;
        for (int bit = 0; bit < 8; ++bit)
            for (int i = 0; i < per; ++i)
                if (codes[bit * per + i])
                    d->modKeycodes[bit].append(codes[bit * per + i]);
        std::free(mm);
    }
}

std::optional<KeyStroke> XkbKeymap::findStroke(quint32 keysym, char32_t ch) const {
    if (!d->keymap || keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    xkb_layout_index_t layout = 0;
    if (xkb_state* st = d->newState(m_c)) {
        layout = xkb_state_serialize_layout(st, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_unref(st);
    }
    std::optional<KeyStroke> best;
    int bestCost = 1000;
    // Two rounds: the exact keysym first, then any keysym for the same character.
    for (int round = 0; round < 2 && !best; ++round) {
        if (round == 1 && ch == 0)
            break;
        for (xkb_keycode_t kc = m_minKeycode; kc <= m_maxKeycode; ++kc) {
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(d->keymap, kc, layout);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int n = xkb_keymap_key_get_syms_by_level(d->keymap, kc, layout, level, &syms);
                if (n != 1)
                    continue;
                const bool match =
                    round == 0 ? syms[0] == keysym
                               : !isKeypadKeysym(syms[0]) && xkb_keysym_to_utf32(syms[0]) == ch;
                if (!match)
                    continue;
                xkb_mod_mask_t masks[16];
                const size_t nm =
                    xkb_keymap_key_get_mods_for_level(d->keymap, kc, layout, level, masks, 16);
                for (size_t i = 0; i < nm; ++i) {
                    // Caps Lock as a way to a level would depend on its toggle.
                    if (masks[i] & ~0xffu || masks[i] & kLockMask)
                        continue;
                    const int cost = std::popcount(masks[i]) * 10 + int(level);
                    if (cost < bestCost) {
                        bestCost = cost;
                        best = KeyStroke{quint8(kc), quint16(masks[i])};
                    }
                }
            }
        }
    }
    return best;
}

std::optional<KeyStroke> XkbKeymap::strokeForCharacter(char32_t ch) const {
    return findStroke(keysymForCharacter(ch), ch);
}

std::optional<KeyStroke> XkbKeymap::strokeForKeysym(quint32 keysym) const {
    return findStroke(keysym, 0);
}

std::optional<quint8> XkbKeymap::keycodeForKeysym(quint32 keysym) const {
    if (!d->keymap || keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    if (auto s = strokeForKeysym(keysym))
        return s->keycode;
    for (xkb_keycode_t kc = m_minKeycode; kc <= m_maxKeycode; ++kc) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(d->keymap, kc);
        for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(d->keymap, kc, layout);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int n = xkb_keymap_key_get_syms_by_level(d->keymap, kc, layout, level, &syms);
                for (int i = 0; i < n; ++i)
                    if (syms[i] == keysym)
                        return quint8(kc);
            }
        }
    }
    return std::nullopt;
}

quint16 XkbKeymap::modifierForKeysym(quint32 keysym) const {
    for (int bit = 0; bit < 8; ++bit) {
        for (quint8 kc : d->modKeycodes[bit]) {
            const xkb_keysym_t* syms = nullptr;
            const int n =
                d->keymap ? xkb_keymap_key_get_syms_by_level(d->keymap, kc, 0, 0, &syms) : 0;
            for (int i = 0; i < n; ++i)
                if (syms[i] == keysym)
                    return quint16(1u << bit);
        }
    }
    return 0;
}

std::optional<QList<quint8>> XkbKeymap::keycodesForModifiers(quint16 mask) const {
    QList<quint8> out;
    for (int bit = 0; bit < 8; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        std::optional<quint8> chosen;
        for (quint8 kc : d->modKeycodes[bit]) {
            const xkb_keysym_t* syms = nullptr;
            const int n =
                d->keymap ? xkb_keymap_key_get_syms_by_level(d->keymap, kc, 0, 0, &syms) : 0;
            if (n == 1 && !isGroupKeysym(syms[0])) {
                chosen = kc;
                break;
            }
        }
        if (!chosen)
            return std::nullopt;
        out.append(*chosen);
    }
    return out;
}

quint16 XkbKeymap::currentModifiers() const {
    xkb_state* st = d->newState(m_c);
    if (!st)
        return 0;
    const quint16 mods = quint16(xkb_state_serialize_mods(st, XKB_STATE_MODS_EFFECTIVE) & 0xff);
    xkb_state_unref(st);
    return mods;
}

int XkbKeymap::repeatDelayMs() const {
    xcb_xkb_get_controls_reply_t* r = xcb_xkb_get_controls_reply(
        m_c, xcb_xkb_get_controls(m_c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    const int delay = r ? r->repeatDelay : 660; // the X server's own default
    std::free(r);
    return delay;
}

quint8 XkbKeymap::spareKeycode() const {
    if (!d->keymap)
        return 0;
    // From the top: the high keycodes are the ones least likely to be on a real keyboard.
    for (int kc = m_maxKeycode; kc >= m_minKeycode; --kc) {
        if (xkb_keymap_num_layouts_for_key(d->keymap, xkb_keycode_t(kc)) != 0)
            continue;
        bool inModMap = false;
        for (const auto& list : d->modKeycodes)
            inModMap = inModMap || list.contains(quint8(kc));
        if (!inModMap)
            return quint8(kc);
    }
    return 0;
}

} // namespace tessaro::platform::x11
