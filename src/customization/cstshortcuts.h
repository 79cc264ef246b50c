#pragma once
// Shortcut codes as text, and the seven-slot shortcut lists of an action.
//
// A shortcut is the stored 16-bit value of platform/keyinjector.h: the
// virtual-key code in the low byte, Shift 0x2000, Ctrl 0x4000, Alt 0x8000.
// Key names do not depend on the keyboard layout: punctuation keys are named
// after what they carry on a US layout, with the shifted character as the name
// where the action table uses it ("Ctrl++" and "Ctrl+_" are the keys of "=" and
// "-"), so that every name reads back as the same key on any machine.

#include <QString>

#include <array>
#include <stdexcept>

namespace tessaro {

class TCSTAction;

class ECSTActionError : public std::runtime_error {
public:
    explicit ECSTActionError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

// "Shift+Ctrl+Alt+" prefixes (each only when present) and the key name; empty
// for 0 and for a key code without a name.
QString ShortCutToText(quint16 code);
// Prefixes in any order, "^" as Ctrl, names without regard to case; 0 when the
// text names no key. Nothing is trimmed.
quint16 TextToShortCut(const QString& text);

class TCSTShortcuts {
public:
    static constexpr int MaxShortcuts = 7;
    using List = std::array<quint16, MaxShortcuts>;

    explicit TCSTShortcuts(TCSTAction* owner = nullptr) : m_owner(owner) {}
    // Copies both lists and DefAsText; GroupIndex stays.
    TCSTShortcuts& operator=(const TCSTShortcuts& other);
    TCSTShortcuts(const TCSTShortcuts&) = delete;

    TCSTAction* Owner() const { return m_owner; }

    // Nothing when present; throws "%d shortcuts are allowed only" when full.
    void AddShortcut(quint16 code);
    // The first slot holding it; later slots move up.
    void RemoveShortcut(quint16 code);
    int ShortcutCount() const;
    // 0 for an empty slot; throws "Shortcut index is out of bounds" outside 0..6.
    quint16 ShortcutAt(int index) const;
    bool HasShortcut(quint16 code) const;
    bool DiffersFromDefault() const;
    void RestoreDefaults();
    void ClearShortcuts();

    QString DefAsText() const { return m_defText; }
    // Parses into the default list only when the text differs from the stored one.
    void SetDefAsText(const QString& text);
    QString AsText() const;
    void SetAsText(const QString& text); // current list only

    const List& Current() const { return m_current; }
    const List& Default() const { return m_default; }
    quint16 DefaultAt(int index) const; // same bounds rule as ShortcutAt

    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index) { m_groupIndex = index; }

    // The list-text rules, shared with the persistence code.
    static List ParseList(const QString& text);
    static QString FormatList(const List& list);

private:
    void Changed();

    TCSTAction* m_owner;
    List m_default{};
    List m_current{};
    QString m_defText;
    int m_groupIndex = -1;
};

} // namespace tessaro
