#pragma once
// The files-highlight rules: the colour in which the files browser draws a file,
// chosen by extension masks and file attributes; the first matching rule wins.
// Kept under "HighLight" as "Count" and values "0", "1", … of "masks#colour#attributes".

#include "settings/exregistry.h"

#include <QList>
#include <QString>

#include <functional>

namespace tessaro {

// File attribute bits as the rules store them.
enum TFileAttribute : quint32 {
    faReadOnly = 1,
    faHidden = 2,
    faSystem = 4,
    faDirectory = 16,
    faArchive = 32,
};

class THLItem {
public:
    QString Masks;          // extension masks with * and ?, separated by ";"
    quint32 Attributes = 0; // TFileAttribute bits that select the rule; 0 = any file
    quint32 Color = 0;      // text colour of matching files

    bool operator==(const THLItem&) const = default;
};

// Does `extension` (without dot) match the rule's extension list? The files
// browser passes the listing's matcher.
using TExtensionMatcher = std::function<bool(const QString& extension, const QString& masks)>;

class THighlightRules {
public:
    int RuleCount() const { return int(m_rules.size()); }
    const THLItem& Rule(int index) const { return m_rules.at(index); }
    THLItem& Rule(int index) { return m_rules[index]; }
    // Always at position 0.
    void AddRule(const QString& masks, quint32 color, quint32 attributes);
    void DeleteRule(int index);
    void MoveRule(int from, int to);
    void ClearRules() { m_rules.clear(); }

    // A rule applies when its attributes are 0 or share a bit with the file's and
    // the extension matches its masks. Off, or no rule applies: `defaultColor`.
    quint32 HighlightColour(const QString& extension, quint32 attributes, bool useHighlight,
                            quint32 defaultColor, const TExtensionMatcher& matches) const;

    // Reads the rules from the open-able absolute key; false (nothing changed)
    // when the key is missing. A key without "Count" throws ERegistryException.
    // Colours that are not numbers become `fallbackColor`.
    bool Load(TExRegistry& reg, const QString& key, quint32 fallbackColor);
    void Save(TExRegistry& reg, const QString& key) const;

    // One stored value split into a rule, with the fallbacks of a damaged value.
    static THLItem ParseValue(const QString& value, quint32 fallbackColor);
    static QString FormatValue(const THLItem& rule);

private:
    QList<THLItem> m_rules;
};

} // namespace tessaro
