#pragma once
// KeyInjector through the XTEST extension on the desktop's shared connection
// (or one of its own) to the display named by DISPLAY. Keys go to whichever window has the focus
// when the server processes them; every call returns after the server has.
//
// Characters are looked up in the current XKB layout and its active group
// before each call, so a layout switch takes effect at once. A character the
// layout has no key for is typed on a keycode without keysyms that is mapped to
// it for the moment. The map is put back only once no such character was typed
// for kRestoreDelayMs (and when the object goes): receivers read the new map
// when they handle the notice of the change, which may be well after the server
// sent them the key, so clearing the key at once would lose the character.
//
// Modifiers the user holds would mix into the keys typed: a paste asked for with
// Ctrl+Alt+V while the user is still on those keys would arrive as
// Ctrl+Alt+Shift+Insert. Each call first waits until no modifier key that this
// object did not press itself is down, up to kUserKeysWaitMs; then it releases
// the user's keys that are still down and goes on. The check is done here
// because only the injector can tell the user's keys from its own, and every
// caller that types (a paste, a keystroke string run from a hot key) needs it.

#include "platform/keyinjector.h"

#include <QTimer>

#include <memory>
#include <optional>

namespace tessaro::platform {

namespace x11 {
class Connection;
}

class X11KeyInjector final : public KeyInjector {
    Q_OBJECT
public:
    explicit X11KeyInjector(QObject* parent = nullptr);
    explicit X11KeyInjector(std::shared_ptr<x11::Connection> connection, QObject* parent = nullptr);
    ~X11KeyInjector() override;

    // False without a display or without the XTEST or XKB extension.
    bool isConnected() const;

    bool sendVirtualKey(int vk, bool down) override;
    bool sendCharacter(char32_t ch, int count = 1) override;
    void toggleNumLock() override;
    bool numLockOn() override;
    bool capsLockOn() override;
    bool userModifiersHeld() override;
    void releaseUserKeys() override;

    // Clears the spare keys borrowed for characters without a key now.
    void restoreKeyboardMap();

    static constexpr int kRestoreDelayMs = 1000;
    static constexpr int kMaxBorrowed = 32;
    // The pause before the spare keys are given other characters. Receivers work
    // through one map notice after the other, each a fresh read of the map, so a
    // burst of borrowed keys leaves them busy for a while.
    static constexpr int kReuseSettleMs = kRestoreDelayMs;
    // How long typing waits for the user to let go of the modifiers, and how
    // often it looks.
    static constexpr int kUserKeysWaitMs = 1000;
    static constexpr int kUserKeysPollMs = 1;

private:
    std::optional<quint8> borrowKeycode(quint32 keysym);

    struct Private;
    std::unique_ptr<Private> d;
    QTimer m_restoreTimer;
};

} // namespace tessaro::platform
