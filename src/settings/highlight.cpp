/*
 * Keeps an ordered list of highlight rules and picks a file's colour from the first rule that
 * matches. It converts each rule to and from its "masks#colour#attributes" text. Load and Save
 * open their key from the root and close it on every path, exceptions included. Load replaces the
 * list only after every value has been read.
 */
#include "settings/highlight.h"

#include <algorithm>
#include <functional>

namespace tessaro {

namespace {

const QString kCount = QStringLiteral("Count");
const QChar kHash = QLatin1Char('#');

// A decimal integer of the stored value's width; false when the text is not one.
bool toStoredInt(const QString& text, quint32& out) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > UINT32_MAX)
        return false;
    out = quint32(v);
    return true;
}

} // namespace

void THighlightRules::AddRule(const QString& masks, quint32 color, quint32 attributes) {
    // Prepending gives the newest rule the first chance to match.
    m_rules.prepend(THLItem{masks, attributes, color});
}

void THighlightRules::DeleteRule(int index) {
    if (index >= 0 && index < m_rules.size())
        m_rules.removeAt(index);
}

void THighlightRules::MoveRule(int from, int to) {
    if (from < 0 || from >= m_rules.size() || to < 0 || to >= m_rules.size())
        return;
    m_rules.move(from, to);
}

quint32 THighlightRules::HighlightColour(const QString& extension, quint32 attributes,
                                         bool useHighlight, quint32 defaultColor,
                                         const TExtensionMatcher& matches) const {
    if (!useHighlight)
        return defaultColor;
    for (const THLItem& rule : m_rules) {
        // A rule with attributes needs a bit in common with the file's. For example, a rule of 2
        // (hidden) skips a file whose attributes are 1.
        if (rule.Attributes != 0 && (rule.Attributes & attributes) == 0)
            continue;
        if (matches(extension, rule.Masks))
            return rule.Color;
    }
    return defaultColor;
}

THLItem THighlightRules::ParseValue(const QString& value, quint32 fallbackColor) {
    THLItem rule;
    const qsizetype first = value.indexOf(kHash);
    rule.Masks = first < 0 ? value : value.left(first);
    const QString rest = first < 0 ? QString() : value.mid(first + 1);
    const qsizetype second = rest.indexOf(kHash);
    // Without a second "#" the rest stands for both numbers.
    const QString colorText = second < 0 ? rest : rest.left(second);
    const QString attributeText = second < 0 ? rest : rest.mid(second + 1);
    if (!toStoredInt(colorText, rule.Color))
        rule.Color = fallbackColor;
    if (!toStoredInt(attributeText, rule.Attributes))
        rule.Attributes = 0;
    return rule;
}

QString THighlightRules::FormatValue(const THLItem& rule) {
    return QStringLiteral("%1#%2#%3")
        .arg(rule.Masks)
        .arg(qint32(rule.Color))
        .arg(qint32(rule.Attributes));
}

bool THighlightRules::Load(TExRegistry& reg, const QString& key, quint32 fallbackColor) {
    // Closing first makes `key` resolve from the root instead of from whatever key was open.
    reg.CloseKey();
    if (!reg.OpenKeyReadOnly(key))
        return false;
    QList<THLItem> rules;
    try {
        const int count = reg.ReadInteger(kCount);
        // Only the values that exist can hold a rule: going through their names
        // keeps a huge stored count from costing a lookup per number.
        QStringList names;
        reg.GetValueNames(names);
        QList<int> numbers;
        for (const QString& name : std::as_const(names)) {
            bool ok = false;
            const int i = name.toInt(&ok);
            // The round-trip check rejects names such as "01" or "+1". The i < count test drops
            // values numbered at or above Count, which Save never removes.
            if (ok && i >= 0 && i < count && name == QString::number(i))
                numbers.append(i);
        }
        // Read from highest to lowest and prepended, so `rules` ends in ascending number order. A
        // missing number leaves no gap.
        std::sort(numbers.begin(), numbers.end(), std::greater<int>());
        for (int i : std::as_const(numbers)) {
            const QString value = reg.ReadString(QString::number(i));
            // An empty value is skipped, while a value that is not a string throws from
            // ReadString.
            if (value.isEmpty())
                continue;
            rules.prepend(ParseValue(value, fallbackColor));
        }
    } catch (...) {
        reg.CloseKey();
        throw;
    }
    reg.CloseKey();
    m_rules = rules;
    return true;
}

void THighlightRules::Save(TExRegistry& reg, const QString& key) const {
    reg.CloseKey();
    if (!reg.OpenKey(key, true))
        throw ERegistryException(
            QStringLiteral("Failed to set data for '%1'").arg(kCount).toStdString());
    try {
        reg.WriteInteger(kCount, int(m_rules.size()));
        for (int i = 0; i < m_rules.size(); ++i)
            reg.WriteString(QString::number(i), FormatValue(m_rules.at(i)));
    } catch (...) {
        reg.CloseKey();
        throw;
    }
    reg.CloseKey();
}

} // namespace tessaro
