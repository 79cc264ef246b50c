#pragma once
// Keystroke strings: "+" Shift, "^" Ctrl, "%" Alt held for the next key or for a
// "(...)" group, "~" Enter, "{NAME}" or "{NAME count}" a named key, any other
// character typed as it is. Reading a string into key strokes is pure; sending
// them goes through the platform's key injector.

#include <QList>
#include <QString>

#include <functional>

namespace tessaro {

namespace platform {
class KeyInjector;
}

// Caption of every message the interpreter shows.
inline const QString kSendKeysCaption = QStringLiteral("SendKeys");
inline const QString kNoCloseMessage = QStringLiteral("No Close");
inline const QString kInvalidKeyNameMessage = QStringLiteral("Invalid Key Name");
// The character has no key on the layout (found only while sending).
inline const QString kInvalidCharMessage = QStringLiteral("Invalid KeyName");

// Virtual-key codes the interpreter itself sends.
namespace vk {
inline constexpr int kShift = 0x10;
inline constexpr int kCtrl = 0x11;
inline constexpr int kAlt = 0x12;
inline constexpr int kEnter = 0x0d;
inline constexpr int kNumLock = 0x90;
} // namespace vk

struct TKeyStroke {
    enum Kind : quint8 {
        ksVirtualKey, // one key-down or key-up of `code`
        ksCharacter,  // `code` typed `count` times with what the layout needs for it
        ksNumLock,    // flips the Num Lock toggle, no key event
    };
    Kind kind = ksVirtualKey;
    char32_t code = 0;
    bool down = true;
    int count = 1;

    static TKeyStroke keyDown(int vk) { return {ksVirtualKey, char32_t(vk), true, 1}; }
    static TKeyStroke keyUp(int vk) { return {ksVirtualKey, char32_t(vk), false, 1}; }
    static TKeyStroke character(char32_t ch, int count = 1) {
        return {ksCharacter, ch, true, count};
    }
    static TKeyStroke numLock() { return {ksNumLock, 0, true, 1}; }
    friend bool operator==(const TKeyStroke&, const TKeyStroke&) = default;
};

// A message box the interpreter asks for, with caption "SendKeys".
struct TSendKeysMessage {
    QString caption;
    QString text;
    // Shown before stroke number `before` is sent.
    int before = 0;
    friend bool operator==(const TSendKeysMessage&, const TSendKeysMessage&) = default;
};

struct TParsedKeys {
    QList<TKeyStroke> strokes;
    QList<TSendKeysMessage> messages;
    // False for an empty string and after an unclosed brace.
    bool ok = false;
};

// The most times one braced key is repeated; larger counts are refused.
inline constexpr int kMaxKeyRepeat = 1000;
// Longer key names are cut to this many characters.
inline constexpr int kMaxKeyName = 20;

TParsedKeys ParseKeys(const QString& text);

// The virtual-key code of a key name in upper case ("TAB", "F5", "PGDN"); 0 when
// the name is unknown.
int VirtualKeyForName(const QString& upperName);

using TSendKeysMessageSink = std::function<void(const QString& caption, const QString& text)>;

// Sends the strokes; characters the layout cannot type are skipped with the
// message "Invalid KeyName". With `wait`, the program's own pending input is
// handled after each event. Answers the parse result.
bool SendKeys(platform::KeyInjector& keys, const QString& text, bool wait,
              const TSendKeysMessageSink& show = {});
bool SendKeyStrokes(platform::KeyInjector& keys, const TParsedKeys& parsed, bool wait,
                    const TSendKeysMessageSink& show = {});

} // namespace tessaro
