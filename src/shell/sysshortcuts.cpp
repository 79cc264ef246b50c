/*
 * Keeps the twelve fixed hot-key commands. The list builds one TTSOShortCut for each kCommands
 * entry, and each takes a fresh process-wide id and a description made from the language strings.
 * Load reads the stored combinations and registers them through GlobalHotKeys, and Save writes
 * them back. When the platform reports a hot key by id, FindById runs that command's Handler. With
 * a null GlobalHotKeys, no command can hold a non-zero combination.
 */
#include "shell/sysshortcuts.h"

#include "platform/hotkeys.h"
#include "settings/config.h"
#include "settings/reginistorage.h"

namespace tessaro {

namespace {

// Process-wide, apart from the collections' ids, so the two never meet.
int g_nextHotKeyId = 1000;

// One entry of the fixed table: the stored value name, and the source its description is built
// from.
struct Command {
    const char* name;
    TTSOShortCut::TDescriptionSource description;
};

// Language strings 53 and 54 are the words "date" and "time".
const Command kCommands[] = {
    {"ShowRest", {107, 0, 0}},       {"Exchange", {131, 0, 0}},   {"PasteLast", {108, 0, 0}},
    {"Paste3", {109, 3, 0}},         {"Paste4", {109, 4, 0}},     {"Paste5", {109, 5, 0}},
    {"Paste6", {109, 6, 0}},         {"ActivateBr", {110, 0, 0}}, {"ActivateClp", {111, 0, 0}},
    {"ActivateClpAlt", {132, 0, 0}}, {"InsDate", {112, 0, 53}},   {"InsTime", {112, 0, 54}},
};

} // namespace

QString FormatLanguageString(const QString& pattern, const QString& argument) {
    // The loop stops one character before the end, so a lone trailing "%" stays as text. A "%%" is
    // stepped over and kept as two characters: "100%% of %d" with "3" gives "100%% of 3".
    for (qsizetype i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != QLatin1Char('%'))
            continue;
        const QChar kind = pattern[i + 1];
        if (kind == QLatin1Char('%')) {
            ++i;
            continue;
        }
        if (kind == QLatin1Char('s') || kind == QLatin1Char('d'))
            return pattern.left(i) + argument + pattern.mid(i + 2);
    }
    // With no %s or %d in it, the pattern comes back unchanged and the argument is dropped.
    return pattern;
}

// ---------------------------------------------------------------- one command

TTSOShortCut::TTSOShortCut(platform::GlobalHotKeys* hotKeys, QString commandName,
                           TDescriptionSource source)
    : m_hotKeys(hotKeys), m_commandName(std::move(commandName)), m_source(source),
      m_hotKeyId(g_nextHotKeyId++) {}

TTSOShortCut::~TTSOShortCut() {
    if (m_shortCut != 0 && m_hotKeys)
        m_hotKeys->unregisterHotKey(m_hotKeyId);
}

bool TTSOShortCut::SetShortCut(quint16 shortcut) {
    // The old combination is released first. So a command that holds a key and asks for one the
    // system refuses ends with ShortCut() at 0.
    if (m_shortCut != 0) {
        if (m_hotKeys)
            m_hotKeys->unregisterHotKey(m_hotKeyId);
        m_shortCut = 0;
    }
    if (shortcut == 0)
        return true;
    // With no hot-key service, every non-zero combination is refused.
    if (!m_hotKeys || !m_hotKeys->registerHotKey(m_hotKeyId, shortcut))
        return false;
    m_shortCut = shortcut;
    return true;
}

void TTSOShortCut::BuildDescription(const TLanguageStrings& strings) {
    // An empty lookup clears the description instead of being called.
    if (!strings) {
        m_description.clear();
        return;
    }
    const QString pattern = strings(m_source.StringId);
    // Number wins over ArgStringId. Entry {109, 3, 0} formats string 109 with "3", and {112, 0,
    // 53} formats string 112 with string 53.
    if (m_source.Number != 0)
        m_description = FormatLanguageString(pattern, QString::number(m_source.Number));
    else if (m_source.ArgStringId != 0)
        m_description = FormatLanguageString(pattern, strings(m_source.ArgStringId));
    else
        m_description = pattern;
}

// ---------------------------------------------------------------- the list

QString TShortcutsList::StorageKey() {
    return TConfig::ProductKey + QLatin1String("\\SysShortcuts");
}

TShortcutsList::TShortcutsList(platform::GlobalHotKeys* hotKeys, TLanguageStrings strings)
    : m_hotKeys(hotKeys) {
    for (const Command& c : kCommands) {
        m_items.push_back(
            std::make_unique<TTSOShortCut>(hotKeys, QString::fromLatin1(c.name), c.description));
        m_items.back()->BuildDescription(strings);
    }
}

TShortcutsList::~TShortcutsList() = default;

TTSOShortCut* TShortcutsList::Item(int index) const {
    // Indexes out of range, negative ones included, give null.
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

TTSOShortCut* TShortcutsList::Find(const QString& commandName) const {
    for (const auto& item : m_items)
        if (item->CommandName().compare(commandName, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

bool TShortcutsList::FindById(int id) {
    for (const auto& item : m_items) {
        if (item->HotKeyId() != id)
            continue;
        // An id owned by a command with no handler still counts as found, so the caller gets true
        // and nothing runs.
        if (item->Handler)
            item->Handler(*item);
        return true;
    }
    return false;
}

void TShortcutsList::RebuildDescriptions(const TLanguageStrings& strings) {
    for (const auto& item : m_items)
        item->BuildDescription(strings);
}

void TShortcutsList::Load(TRegIniStorage& storage) {
    // When the key cannot be opened, every shortcut stays as it is.
    if (!storage.OpenKey(QLatin1Char('\\') + StorageKey(), false))
        return;
    // Closes the key however the loop ends, including when ReadInteger throws on a value that is
    // not an integer.
    struct Closer {
        TRegIniStorage& s;
        ~Closer() { s.CloseKey(); }
    } closer{storage};
    for (const auto& item : m_items)
        if (storage.ValueExists(item->CommandName()))
            item->SetShortCut(quint16(storage.ReadInteger(item->CommandName())));
}

void TShortcutsList::Save(TRegIniStorage& storage) const {
    if (!storage.OpenKey(QLatin1Char('\\') + StorageKey(), true))
        return;
    for (const auto& item : m_items)
        storage.WriteInteger(item->CommandName(), item->ShortCut());
    storage.CloseKey();
}

} // namespace tessaro
