#pragma once
// Synthetic keyboard input for the program that has the focus, and the stored
// 16-bit shortcut values that name keys.
//
// Keys are named by Windows virtual-key codes (VK_SHIFT 0x10, 'A'..'Z', F1 = 112,
// VK_INSERT = 45, ...) because stored shortcuts and keystroke strings use them;
// the implementation finds the key on the current keyboard layout. Characters are
// typed with whatever modifiers the layout needs for them (Shift, AltGr, ...).
// There is no extended-key flag: the key itself says whether it is a cursor key.

#include <QObject>
#include <Qt>
#include <optional>

namespace tessaro::platform {

// A stored shortcut: the virtual-key code in the low byte plus these flags.
namespace shortcut {
inline constexpr quint16 kShift = 0x2000;
inline constexpr quint16 kCtrl = 0x4000;
inline constexpr quint16 kAlt = 0x8000;
inline constexpr quint16 kKeyMask = 0x00ff;
} // namespace shortcut

struct ShortcutParts {
    quint8 vk = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    friend bool operator==(const ShortcutParts&, const ShortcutParts&) = default;
};

// Bits other than the key and the three flags are ignored.
ShortcutParts splitShortcut(quint16 value);
quint16 joinShortcut(const ShortcutParts& parts);

// The Qt key of a virtual-key code; Qt::Key_unknown when it has none.
Qt::Key qtKeyForVirtualKey(int vk);
// The virtual-key code of a Qt key (letters in either case); 0 when none.
int virtualKeyForQtKey(int qtKey);
// A stored shortcut as a Qt key combination and back; nullopt when the key has no
// counterpart, or the combination uses modifiers a shortcut cannot store (Meta).
std::optional<QKeyCombination> shortcutToQt(quint16 value);
std::optional<quint16> shortcutFromQt(QKeyCombination combination);

class KeyInjector : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeyInjector() override = default;

    // One key-down or key-up of the key that the virtual-key code names on the
    // current layout. Nothing else is pressed: the caller holds modifiers itself.
    // False when the layout has no such key (nothing is sent).
    virtual bool sendVirtualKey(int vk, bool down) = 0;

    // Types `ch` `count` times: presses the modifiers the layout needs for it,
    // taps the key, releases those modifiers. Modifiers the caller holds stay held.
    // A character the layout has no key for is typed through a spare key that is
    // mapped to it for the moment. False when it cannot be typed at all; nothing is
    // sent then.
    virtual bool sendCharacter(char32_t ch, int count = 1) = 0;

    // Flips the Num Lock toggle without sending a key event.
    virtual void toggleNumLock() = 0;
    virtual bool numLockOn() = 0;
    virtual bool capsLockOn() = 0;

    // Whether a modifier key that this object did not press is down now (Shift,
    // Control, Alt and the like, not the locks): keys typed meanwhile would
    // arrive with it, typically the modifiers of the hot key that asked for them.
    // A caller that types for a hot key asks this on a timer until the hand has
    // let go, so that the program never sits waiting for it.
    virtual bool userModifiersHeld() { return false; }
    // Lets go of every key the user still holds, for a hand that stays on the keys.
    virtual void releaseUserKeys() {}

    // When on, the program's own pending input events are processed after every
    // injected event, so that keys meant for our own windows arrive before the
    // next one is sent (the "wait" flavour of keystroke strings).
    void setProcessOwnEvents(bool on) { m_processOwnEvents = on; }
    bool processOwnEvents() const { return m_processOwnEvents; }

protected:
    // Implementations call this after each injected event.
    void afterEvent();

private:
    bool m_processOwnEvents = false;
};

} // namespace tessaro::platform
