#pragma once
// The fixed commands that system-wide hot keys reach from any program: each one
// owns a hot-key id, at most one registered combination, and a description
// taken from the language strings.

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tessaro {

class TRegIniStorage;
namespace platform {
class GlobalHotKeys;
}

// Language string N of the current table; the list asks it again after a switch.
using TLanguageStrings = std::function<QString(int number)>;

// Replaces the first "%s" or "%d" of `pattern` with `argument`.
QString FormatLanguageString(const QString& pattern, const QString& argument);

class TTSOShortCut {
public:
    // What the description is built of: language string `StringId`, formatted with
    // the number `Number` (when not 0) or with language string `ArgStringId`
    // (when not 0).
    struct TDescriptionSource {
        int StringId = 0;
        int Number = 0;
        int ArgStringId = 0;
    };

    TTSOShortCut(platform::GlobalHotKeys* hotKeys, QString commandName, TDescriptionSource source);
    ~TTSOShortCut(); // releases the hot key
    TTSOShortCut(const TTSOShortCut&) = delete;
    TTSOShortCut& operator=(const TTSOShortCut&) = delete;

    // Releases the combination held now; then registers `shortcut` when it is not
    // 0, and keeps it only when the system accepted it. False when refused.
    bool SetShortCut(quint16 shortcut);
    quint16 ShortCut() const { return m_shortCut; }
    int HotKeyId() const { return m_hotKeyId; }
    QString CommandName() const { return m_commandName; }
    QString Description() const { return m_description; }
    TDescriptionSource DescriptionSource() const { return m_source; }
    void BuildDescription(const TLanguageStrings& strings);

    std::function<void(TTSOShortCut&)> Handler;

private:
    platform::GlobalHotKeys* m_hotKeys;
    QString m_commandName;
    TDescriptionSource m_source;
    QString m_description;
    quint16 m_shortCut = 0;
    int m_hotKeyId;
};

class TShortcutsList {
public:
    // Below the current user's root.
    static QString StorageKey(); // Software\Norvane\Tessaro\1.x\SysShortcuts

    // The twelve commands, in their fixed order, none with a shortcut.
    explicit TShortcutsList(platform::GlobalHotKeys* hotKeys, TLanguageStrings strings = {});
    ~TShortcutsList();
    TShortcutsList(const TShortcutsList&) = delete;
    TShortcutsList& operator=(const TShortcutsList&) = delete;

    int Count() const { return int(m_items.size()); }
    TTSOShortCut* Item(int index) const;
    // The desktop lets this program have system-wide keys (not so on Wayland).
    bool HotKeysOffered() const { return m_hotKeys != nullptr; }
    // By command name, compared without regard to case; null when none.
    TTSOShortCut* Find(const QString& commandName) const;
    // Calls the handler of the command that owns `id`; false when none does.
    bool FindById(int id);

    // After a language switch.
    void RebuildDescriptions(const TLanguageStrings& strings);

    // Registers the stored shortcut of every command that has a value. Fails with
    // the storage's exception when a value is not an integer.
    void Load(TRegIniStorage& storage);
    // Writes every command's shortcut (0 for none).
    void Save(TRegIniStorage& storage) const;

private:
    std::vector<std::unique_ptr<TTSOShortCut>> m_items;
    platform::GlobalHotKeys* m_hotKeys = nullptr;
};

} // namespace tessaro
