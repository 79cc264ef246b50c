/*
 * Converts shortcut codes to and from text, and keeps an action's current and default shortcut
 * lists. A code is a key code in the low byte ORed with modifier flags. ShortCutToText names the
 * key via KeyNameOf and prefixes Shift+, Ctrl+ and Alt+ in that order; TextToShortCut strips the
 * prefixes in any order, looks up the rest with KeyOfName, and gives 0 for anything it does not
 * know. TCSTShortcuts holds both lists as arrays of MaxShortcuts codes, where the first 0 ends a
 * list, and uses texts joined by ';'. Changes to the current list notify the owning action through
 * Changed; setting the default text does not.
 */
#include "customization/cstshortcuts.h"

#include "customization/cstaction.h"
#include "platform/keyinjector.h"

#include <algorithm>

namespace tessaro {

namespace sc = platform::shortcut;

ECSTActionError::ECSTActionError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

namespace {

struct KeyName {
    quint8 vk;
    const char* name;
};

// First row of a code is its name; later rows of the same code are further
// spellings that parse to it.
constexpr KeyName kKeyNames[] = {
    {0x08, "BkSp"},
    {0x09, "Tab"},
    {0x1b, "Esc"},
    {0x0d, "Enter"},
    {0x20, "Space"},
    {0x21, "PgUp"},
    {0x22, "PgDn"},
    {0x23, "End"},
    {0x24, "Home"},
    {0x25, "Left"},
    {0x26, "Up"},
    {0x27, "Right"},
    {0x28, "Down"},
    {0x2d, "Ins"},
    {0x2e, "Del"},
    {0x13, "Pause"},
    {0x14, "Caps Lock"},
    {0x2c, "Print Screen"},
    {0x5d, "Application"},
    {0x90, "Num Lock"},
    {0x91, "Scroll Lock"},
    {0x6a, "Num *"},
    {0x6b, "Num +"},
    {0x6d, "Num -"},
    {0x6e, "Num Del"},
    {0x6f, "Num /"},
    // ";" would split a list text, so that key goes by its word.
    {0xba, "Semicolon"},
    {0xba, ":"},
    {0xba, ";"},
    {0xbb, "+"},
    {0xbb, "="},
    {0xbc, ","},
    {0xbc, "<"},
    {0xbd, "_"},
    {0xbd, "-"},
    {0xbe, "."},
    {0xbe, ">"},
    {0xbf, "/"},
    {0xbf, "?"},
    {0xc0, "`"},
    {0xc0, "~"},
    {0xdb, "["},
    {0xdb, "{"},
    {0xdc, "\\"},
    {0xdc, "|"},
    {0xdd, "]"},
    {0xdd, "}"},
    {0xde, "'"},
    {0xde, "\""},
    {0xe2, "Key102"},
};

// Digits and letters are named by their own character, so vk 'A' gives "A". Example: 0x72 gives
// "F3" and 0x63 gives "Num 3". Any other code takes the first table row with that code; a code
// with no row gives "".
QString KeyNameOf(quint8 vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return QString(QChar(vk));
    if (vk >= 0x70 && vk <= 0x87)
        return QStringLiteral("F%1").arg(vk - 0x70 + 1);
    if (vk >= 0x60 && vk <= 0x69)
        return QStringLiteral("Num %1").arg(vk - 0x60);
    for (const KeyName& k : kKeyNames)
        if (k.vk == vk)
            return QString::fromLatin1(k.name);
    return {};
}

quint8 KeyOfName(const QString& name) {
    if (name.isEmpty())
        return 0;
    // Single characters are upper-cased first, so "a" gives the same code as "A".
    if (name.size() == 1) {
        const QChar c = name.at(0).toUpper();
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            return quint8(c.unicode());
    }
    // Example: "f12" gives 0x70 + 11, while "F01" and "F25" give nothing from this branch.
    if (name.size() >= 2 && (name.at(0) == u'F' || name.at(0) == u'f')) {
        bool ok = false;
        const int n = QStringView(name).mid(1).toInt(&ok);
        // "F01" is no key name; only the digits as they are formatted.
        if (ok && n >= 1 && n <= 24 && QString::number(n) == QStringView(name).mid(1))
            return quint8(0x70 + n - 1);
    }
    // Case is ignored here, so "num 5" gives 0x65.
    for (int d = 0; d <= 9; ++d)
        if (name.compare(QStringLiteral("Num %1").arg(d), Qt::CaseInsensitive) == 0)
            return quint8(0x60 + d);
    // Any spelling row matches, so ":" and ";" both give the same code as "Semicolon".
    for (const KeyName& k : kKeyNames)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.vk;
    return 0;
}

} // namespace

// Example: a code with shift and ctrl set and key 0x72 gives "Shift+Ctrl+F3". A key with no name
// makes the whole text "", whatever the modifiers.
QString ShortCutToText(quint16 code) {
    const platform::ShortcutParts p = platform::splitShortcut(code);
    const QString name = KeyNameOf(p.vk);
    if (name.isEmpty())
        return {};
    QString text;
    if (p.shift)
        text += QLatin1String("Shift+");
    if (p.ctrl)
        text += QLatin1String("Ctrl+");
    if (p.alt)
        text += QLatin1String("Alt+");
    return text + name;
}

quint16 TextToShortCut(const QString& text) {
    quint16 flags = 0;
    QStringView rest(text);
    // The key name itself may be "+", so a prefix is only taken while something
    // follows it.
    for (;;) {
        // Example: "Ctrl++" keeps "+" as the key. "Ctrl+" alone is not longer than five
        // characters, so it is looked up whole and gives 0.
        if (rest.size() > 6 && rest.startsWith(u"Shift+", Qt::CaseInsensitive)) {
            flags |= sc::kShift;
            rest = rest.mid(6);
        } else if (rest.size() > 5 && rest.startsWith(u"Ctrl+", Qt::CaseInsensitive)) {
            flags |= sc::kCtrl;
            rest = rest.mid(5);
        } else if (rest.size() > 4 && rest.startsWith(u"Alt+", Qt::CaseInsensitive)) {
            flags |= sc::kAlt;
            rest = rest.mid(4);
        } else if (rest.size() > 1 && rest.startsWith(u'^')) {
            flags |= sc::kCtrl;
            rest = rest.mid(1);
        } else {
            break;
        }
    }
    const quint8 vk = KeyOfName(rest.toString());
    return vk ? quint16(vk | flags) : 0;
}

// Current, default and default text are all copied, but only a change in the current list notifies
// the owner.
TCSTShortcuts& TCSTShortcuts::operator=(const TCSTShortcuts& other) {
    if (this == &other)
        return *this;
    const bool changed = m_current != other.m_current;
    m_default = other.m_default;
    m_current = other.m_current;
    m_defText = other.m_defText;
    if (changed)
        Changed();
    return *this;
}

// A code already present is ignored. A full list throws ECSTActionError; otherwise the code takes
// the first empty slot.
void TCSTShortcuts::AddShortcut(quint16 code) {
    if (HasShortcut(code))
        return;
    const int n = ShortcutCount();
    if (n >= MaxShortcuts)
        throw ECSTActionError(QStringLiteral("%1 shortcuts are allowed only").arg(MaxShortcuts));
    m_current[n] = code;
    Changed();
}

void TCSTShortcuts::RemoveShortcut(quint16 code) {
    const auto it = std::find(m_current.begin(), m_current.end(), code);
    if (it == m_current.end())
        return;
    // Later codes move one slot left and the last slot is cleared, keeping the list free of gaps.
    std::move(it + 1, m_current.end(), it);
    m_current.back() = 0;
    Changed();
}

int TCSTShortcuts::ShortcutCount() const {
    // The index of the first 0, or MaxShortcuts when every slot is used.
    return int(std::find(m_current.begin(), m_current.end(), quint16(0)) - m_current.begin());
}

// Bounds are checked against MaxShortcuts, not the count, so a slot past the end of the list
// yields 0.
quint16 TCSTShortcuts::ShortcutAt(int index) const {
    if (index < 0 || index >= MaxShortcuts)
        throw ECSTActionError(QStringLiteral("Shortcut index is out of bounds"));
    return m_current[index];
}

quint16 TCSTShortcuts::DefaultAt(int index) const {
    if (index < 0 || index >= MaxShortcuts)
        throw ECSTActionError(QStringLiteral("Shortcut index is out of bounds"));
    return m_default[index];
}

bool TCSTShortcuts::HasShortcut(quint16 code) const {
    // 0 marks an empty slot, so it is never reported as a shortcut.
    if (code == 0)
        return false;
    const int n = ShortcutCount();
    return std::find(m_current.begin(), m_current.begin() + n, code) != m_current.begin() + n;
}

bool TCSTShortcuts::DiffersFromDefault() const {
    return m_current != m_default;
}

void TCSTShortcuts::RestoreDefaults() {
    if (m_current == m_default)
        return;
    m_current = m_default;
    Changed();
}

void TCSTShortcuts::ClearShortcuts() {
    if (ShortcutCount() == 0 && m_current == List{})
        return;
    m_current.fill(0);
    Changed();
}

void TCSTShortcuts::SetDefAsText(const QString& text) {
    // The stored default text lets an unchanged text skip the parse. No notification follows, as
    // the current list is untouched.
    if (text == m_defText)
        return;
    m_default = ParseList(text);
    m_defText = text;
}

QString TCSTShortcuts::AsText() const {
    return FormatList(m_current);
}

void TCSTShortcuts::SetAsText(const QString& text) {
    const List list = ParseList(text);
    if (list == m_current)
        return;
    m_current = list;
    Changed();
}

// Empty pieces are skipped without using a slot, and parsing stops once MaxShortcuts slots are
// filled. Example: "Ctrl+A;;F2" fills two slots.
TCSTShortcuts::List TCSTShortcuts::ParseList(const QString& text) {
    List list{};
    int slot = 0;
    qsizetype pos = 0;
    while (pos < text.size() && slot < MaxShortcuts) {
        qsizetype end = text.indexOf(u';', pos);
        if (end < 0)
            end = text.size();
        const QString piece = text.mid(pos, end - pos);
        pos = end + 1;
        if (piece.isEmpty())
            continue;
        list[slot++] = TextToShortCut(piece);
    }
    return list;
}

// Stops at the first 0. The chop drops the trailing ';', and an empty list gives "".
QString TCSTShortcuts::FormatList(const List& list) {
    QString text;
    for (quint16 code : list) {
        if (code == 0)
            break;
        text += ShortCutToText(code) + u';';
    }
    text.chop(1);
    return text;
}

// Without an owner, a change notifies nobody.
void TCSTShortcuts::Changed() {
    if (m_owner)
        m_owner->ShortcutsChanged();
}

} // namespace tessaro
