#pragma once
// Where the user's customization lives: shortcut lists, context menus,
// toolbars and the status line in the registry while the program is not
// running, and in the three export files ".NVShortcuts", ".NVCtxMenus" and
// ".NVToolbars" (INI files) that the customization dialog saves and loads and
// that ship as the defaults of a first start.
//
// Every reader first reads the whole store into plain records and checks
// them; only a store that reads completely is applied. So an import of a
// damaged file throws ECSTFileError naming the file and the reason and leaves
// every menu, toolbar and shortcut list as it was, and a registry error (a
// missing "Count") likewise changes nothing. A readable file that holds
// nothing of the kind asked for changes nothing either, without an error, and
// entries naming what this program does not know are skipped.

#include "customization/cstbars.h"

#include <QList>
#include <QString>

#include <stdexcept>

namespace tessaro {

class TExIniFile;
class TExRegistry;

// An export file that cannot be imported, or could not be written.
class ECSTFileError : public std::runtime_error {
public:
    explicit ECSTFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// One stored entry: an action entry's text, or a nested list.
struct TStoredItem {
    bool IsSubList = false;
    QString Text; // action entries
    QString Caption;
    int Icon = -1;
    QList<TStoredItem> Items;
    bool operator==(const TStoredItem&) const = default;
};

// Entry texts: "name?code" in menus; on bars "name?width?code" for resizable
// actions and "name?code" for the rest. Codes: "d" default style, "i", "t", "b".
QString ItemEntryText(const TCSTItem& item, bool onBar);
// Applies the text's style (and width, on bars) to `item`; the name is the part
// before the first "?" (the whole text when there is none).
QString EntryActionName(const QString& text);
void ApplyEntryCode(TCSTItem& item, const QString& text, bool onBar);

class TCSTPersistence {
public:
    // `registry` is positioned freely; the stores use absolute paths below the
    // current user's root.
    TCSTPersistence(TCSTActionList& list, TExRegistry& registry);

    // Shortcuts.
    void SaveShortcutsToRegistry();
    void LoadShortcutsFromRegistry();
    void SaveShortcutsToFile(const QString& fileName);
    void LoadShortcutsFromFile(const QString& fileName);

    // Context menus. A menu loads itself from the registry once, before its first
    // popup (LoadContextMenu); saves go to every loaded menu.
    void LoadContextMenuFromRegistry(TCSTContextMenu& menu);
    void SaveContextMenuToRegistry(TCSTContextMenu& menu);
    void SaveContextMenusToRegistry();
    void SaveContextMenusToFile(const QString& fileName);
    // Also saves every context menu to the registry afterwards.
    void LoadContextMenusFromFile(const QString& fileName);

    // Toolbars and the status line.
    void SaveToolbarsToRegistry();
    void LoadToolbarsFromRegistry();
    void SaveToolbarsToFile(const QString& fileName);
    void LoadToolbarsFromFile(const QString& fileName);

    // The program's start and end: on the first start the three default files
    // of the preferences folders are loaded and written to the registry, later
    // the registry is read. A default file that cannot be read is reported in
    // `errors` and skipped.
    void LoadCustomization(bool firstStart, QStringList* errors = nullptr);
    void SaveCustomization();

    // The registry key path `setting` + "\" + `name`.
    static QString KeyPath(const QString& setting, const QString& name);

private:
    bool ownExtension(const QString& fileName, const QString& ext) const;
    QObject* form() const;

    TCSTActionList& m_list;
    TExRegistry& m_reg;
};

} // namespace tessaro
