#pragma once
// Typing into the window that has the focus on a Wayland compositor, through a
// virtual keyboard of the seat (zwp_virtual_keyboard_manager_v1, offered by
// sway and other wlroots-based compositors). The keyboard carries a keymap of
// ours, made by xkbcommon from the user's layout (the XKB_DEFAULT_* variables,
// else the system default), so keycodes and modifiers are found in it.
//
// The compositor does not tell what keys the user holds: userModifiersHeld()
// is always false. A character that the layout has no key for cannot be
// typed (false, nothing sent).

#include "platform/keyinjector.h"

#include <QElapsedTimer>
#include <memory>

struct zwp_virtual_keyboard_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace tessaro::platform {

namespace wayland {
class Connection;
}

class WaylandKeyInjector final : public KeyInjector {
    Q_OBJECT
public:
    explicit WaylandKeyInjector(std::shared_ptr<wayland::Connection> connection,
                                QObject* parent = nullptr);
    ~WaylandKeyInjector() override;

    // The compositor gave us a keyboard and took our keymap.
    bool isConnected() const { return m_keyboard != nullptr; }

    bool sendVirtualKey(int vk, bool down) override;
    bool sendCharacter(char32_t ch, int count = 1) override;
    void toggleNumLock() override;
    bool numLockOn() override;
    bool capsLockOn() override;
    void releaseUserKeys() override;

private:
    struct Stroke {
        quint32 keycode = 0; // xkb keycode (evdev + 8)
        quint32 mods = 0;    // xkb modifier mask to hold with it
    };
    bool findStroke(quint32 keysym, Stroke* stroke) const;
    void key(quint32 keycode, bool down);
    void sendModifiers(quint32 extraDepressed = 0);

    std::shared_ptr<wayland::Connection> m_connection;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    QElapsedTimer m_clock;
};

} // namespace tessaro::platform
