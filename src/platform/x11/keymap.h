#pragma once
// Keys of the X keyboard: virtual-key codes to keysyms, and the current XKB
// layout's keycodes and modifiers for a keysym.

#include <QList>
#include <QtGlobal>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace tessaro::platform::x11 {

// The keysyms a virtual-key code stands for, best first; empty when none.
// Letters give their lower-case keysym: the key, not the character.
QList<quint32> keysymsForVirtualKey(int vk);

// The X modifier bits (ShiftMask, ControlMask, Mod1Mask, ...).
inline constexpr quint16 kShiftMask = 0x01;
inline constexpr quint16 kLockMask = 0x02;
inline constexpr quint16 kControlMask = 0x04;

struct KeyStroke {
    quint8 keycode = 0;
    quint16 mods = 0; // X modifier bits to hold down with it
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The keyboard map of the server's core keyboard, read through XKB. Sets up XKB
// on the connection and asks for the events that announce a new map; whoever
// reads the connection's events passes them to noteEvent(), and calls
// refresh() (cheap when nothing changed) before each use.
class XkbKeymap {
public:
    explicit XkbKeymap(xcb_connection_t* connection);
    ~XkbKeymap();
    XkbKeymap(const XkbKeymap&) = delete;
    XkbKeymap& operator=(const XkbKeymap&) = delete;

    bool isValid() const;
    // Reads the map again when the server announced a change since the last read.
    void refresh();
    // Marks the map as stale; the next refresh() reads it.
    void invalidate() { m_stale = true; }
    // Takes note of an event read from the connection; true when it was XKB's.
    bool noteEvent(const void* xcbGenericEvent);
    // Whether an event is XKB's; safe on any thread once the object is made.
    bool isOwnEvent(const void* xcbGenericEvent) const;

    // The key and modifiers that produce the character or keysym in the active
    // layout group, the one with the fewest modifiers. A character also matches
    // any keysym that stands for it, but never a key of the number pad.
    std::optional<KeyStroke> strokeForCharacter(char32_t ch) const;
    std::optional<KeyStroke> strokeForKeysym(quint32 keysym) const;
    // A key that carries `keysym` anywhere (any group, any level).
    std::optional<quint8> keycodeForKeysym(quint32 keysym) const;
    // Keys to press for the modifier bits in `mask`, one per bit; nullopt when a
    // bit has no usable key.
    std::optional<QList<quint8>> keycodesForModifiers(quint16 mask) const;
    // The modifier bit a modifier keysym (Alt_L, Num_Lock, ...) is bound to; 0 when none.
    quint16 modifierForKeysym(quint32 keysym) const;
    // The modifiers now in effect.
    quint16 currentModifiers() const;
    // How long the keyboard waits before it repeats a held key, in milliseconds.
    int repeatDelayMs() const;
    // A keycode without any keysym, free to be mapped for a moment; 0 when none.
    quint8 spareKeycode() const;
    quint8 minKeycode() const { return m_minKeycode; }
    quint8 maxKeycode() const { return m_maxKeycode; }

private:
    void load();
    std::optional<KeyStroke> findStroke(quint32 keysym, char32_t ch) const;

    struct Private;
    std::unique_ptr<Private> d;
    xcb_connection_t* m_c;
    quint8 m_eventBase = 0;
    quint8 m_minKeycode = 8;
    quint8 m_maxKeycode = 255;
    bool m_stale = true;
};

// The keysym for a character: its legacy keysym where one exists, else the
// Unicode keysym; control characters that have keys give those (Return, Tab, ...).
quint32 keysymForCharacter(char32_t ch);

} // namespace tessaro::platform::x11
