/*
 * Saves and loads the user's shortcut lists and context menus, moving them between the action
 * list, the registry (through RegStore) and INI export files, and joins these with the toolbar
 * stores at program start and end. Each loader first gathers everything into plain texts or
 * stored-item records and only then applies them, so a read that throws partway leaves the actions
 * and menus as they were. The shortcut stores hold only adjustable actions whose lists differ from
 * their defaults. On load, an action the store does not name gets its defaults back, and every
 * action is then notified. Context menus are loaded one by one, and only menus marked loaded are
 * saved back, so the registry never receives a menu's declared entries in place of the user's.
 */
#include "customization/cstpersistence.h"

#include "customization/cstactionlist.h"
#include "customization/cststore_p.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace tessaro {

using namespace cststore;

namespace {

// Section of a shortcut file: one value per action name, plus a "Root" value.
const QString kShortcuts = QStringLiteral("Shortcuts");
// Value name of a context menu's one-byte default style, in the registry and in files.
const QString kParams = QStringLiteral("Params");
// Value name of a menu's entry count, passed on to the item readers and writers.
const QString kCount = QStringLiteral("Count");

// Keeps only the list's entries that are TCSTAction. A QPointer that has been cleared yields null,
// qobject_cast gives null for it, and so it is skipped too.
QList<TCSTAction*> cstActions(const TCSTActionList& list) {
    QList<TCSTAction*> out;
    for (const QPointer<QAction>& a : list.Actions())
        if (auto* cst = qobject_cast<TCSTAction*>(a.data()))
            out.append(cst);
    return out;
}

// A shortcut list text of an import, keeping what this program can use: a
// piece naming a key we do not know (a file written on another system or by a
// newer version) is left out instead of ending the list there, and the list
// stops at the seven slots an action has. Returns how many pieces were left out.
int usableShortcutText(const QString& text, QString& usable) {
    // Example: "Ctrl+A;Foo;F2" keeps "Ctrl+A;F2" and returns 1, if "Foo" names no key. Once
    // MaxShortcuts pieces are kept, every later piece is counted as skipped as well.
    QStringList kept;
    int skipped = 0;
    for (const QString& piece : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // TextToShortCut gives 0 for any text it cannot parse, so 0 here marks an unknown key
        // name.
        if (TextToShortCut(piece) == 0 || kept.size() == TCSTShortcuts::MaxShortcuts)
            ++skipped;
        else
            kept.append(piece);
    }
    usable = kept.join(QLatin1Char(';'));
    return skipped;
}

} // namespace

TCSTPersistence::TCSTPersistence(TCSTActionList& list, TExRegistry& registry)
    : m_list(list), m_reg(registry) {}

// Example: KeyPath("A", "B") gives "A\B". A setting of "A\" also gives "A\B", with no doubled
// backslash.
QString TCSTPersistence::KeyPath(const QString& setting, const QString& name) {
    QString path = setting;
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path + name;
}

// Compares only the file-name part, ignoring case, so a folder whose name ends in ".ext" does not
// count. An empty extension never matches.
bool TCSTPersistence::ownExtension(const QString& fileName, const QString& ext) const {
    return !ext.isEmpty() &&
           QFileInfo(fileName).fileName().endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive);
}

// The form is the action list's QObject parent. The toolbar loaders need it as the owner of the
// bars they create, and they return early without it.
QObject* TCSTPersistence::form() const {
    return m_list.parent();
}

// ---- Shortcuts ----

void TCSTPersistence::SaveShortcutsToRegistry() {
    // Only adjustable actions whose lists differ from their defaults are written. An action back
    // at its defaults therefore has no value here, and LoadShortcutsFromRegistry restores the
    // defaults for it.
    RegStore reg(m_reg.Registry());
    const QString key = m_list.RegKeyShortcuts;
    reg.recreate(key);
    for (TCSTAction* a : cstActions(m_list))
        if (a->Options().Has(aoCanAdjustShortcuts) && a->Shortcuts().DiffersFromDefault())
            reg.setStr(key, a->Name(), a->Shortcuts().AsText());
}

void TCSTPersistence::LoadShortcutsFromRegistry() {
    RegStore reg(m_reg.Registry());
    const QString key = m_list.RegKeyShortcuts;
    // An empty or absent key leaves every list as it is; no defaults are restored.
    if (key.isEmpty() || !reg.exists(key))
        return;
    // Read first: a value of the wrong type must not leave half the lists set.
    QHash<TCSTAction*, QString> texts;
    const QList<TCSTAction*> actions = cstActions(m_list);
    for (TCSTAction* a : actions)
        if (reg.has(key, a->Name()))
            texts.insert(a, reg.str(key, a->Name()));
    // Second pass, after every value has been read: actions with no stored text return to their
    // defaults, which mirrors the save writing only changed lists.
    for (TCSTAction* a : actions) {
        if (texts.contains(a))
            a->Shortcuts().SetAsText(texts.value(a));
        else
            a->Shortcuts().RestoreDefaults();
        // Called for every action, whether or not its list actually changed.
        a->ShortcutsChanged();
    }
}

void TCSTPersistence::SaveShortcutsToFile(const QString& fileName) {
    auto ini =
        StartExport(fileName, ownExtension(fileName, m_list.ShortcutsFileExt), FileKind::Shortcuts);
    // Erasing first stops names from an older export of the same file from surviving into this
    // one.
    ini->EraseSection(kShortcuts);
    // Written so the file has a known shape. The loader passes the "Root" value through
    // unfiltered.
    ini->WriteInteger(kShortcuts, QStringLiteral("Root"), 0);
    for (TCSTAction* a : cstActions(m_list))
        if (a->Options().Has(aoCanAdjustShortcuts) && a->Shortcuts().DiffersFromDefault())
            ini->WriteString(kShortcuts, a->Name(), a->Shortcuts().AsText());
    FinishExport(*ini, fileName);
}

void TCSTPersistence::LoadShortcutsFromFile(const QString& fileName) {
    auto ini = ReadExport(fileName, FileKind::Shortcuts);
    // A file of another kind (or an INI file holding other things) has no
    // shortcuts to give: every list stays as it is.
    if (!ini->SectionExists(kShortcuts))
        return;
    // Reads every value first and applies nothing until all are read, as the registry loader does.
    QStringList names;
    ini->ReadValueNames(kShortcuts, names);
    QHash<QString, QString> texts; // by lower-case name: INI names ignore case
    int skipped = 0;
    for (const QString& name : names) {
        QString text = ini->ReadString(kShortcuts, name);
        // Only real entries are filtered; "Root" is stored as read.
        if (name.compare(QLatin1String("Root"), Qt::CaseInsensitive) != 0)
            skipped += usableShortcutText(QString(text), text);
        texts.insert(name.toLower(), text);
    }
    // Unknown keys only produce a warning; the import goes on with what remains.
    if (skipped > 0)
        qWarning("%s: %d shortcut(s) naming no key of this program were skipped",
                 qPrintable(fileName), skipped);
    for (TCSTAction* a : cstActions(m_list)) {
        // The lookup uses lower case on both sides, so an action "acX" matches a file value named
        // "ACX".
        const auto it = texts.constFind(a->Name().toLower());
        if (it != texts.constEnd())
            a->Shortcuts().SetAsText(*it);
        else
            a->Shortcuts().RestoreDefaults();
        a->ShortcutsChanged();
    }
}

// ---- Context menus ----

void TCSTPersistence::LoadContextMenuFromRegistry(TCSTContextMenu& menu) {
    RegStore reg(m_reg.Registry());
    // Each menu has its own subkey under RegKeyContextMenus, named after the menu's objectName.
    const QString key = KeyPath(m_list.RegKeyContextMenus, menu.objectName());
    // With no stored key, the menu keeps its declared entries but is still marked loaded below.
    if (!m_list.RegKeyContextMenus.isEmpty() && reg.exists(key)) {
        const QByteArray params = reg.binary(key, kParams);
        const QList<TStoredItem> items = ReadRegItems(reg, key, kCount, 0);
        // The first byte is the default style. A value above asBoth, or no byte at all, keeps the
        // menu's current style.
        if (!params.isEmpty() && quint8(params[0]) <= asBoth)
            menu.SetDefStyle(TCSTActionStyle(quint8(params[0])));
        ApplyStored(*menu.ItemList(), items, m_list, Surface::ContextMenu);
    }
    // Marked loaded even when nothing was stored, so the next save includes this menu. It is
    // marked unbuilt whether or not its items changed.
    menu.SetLoaded(true);
    menu.SetBuilt(false);
}

void TCSTPersistence::SaveContextMenuToRegistry(TCSTContextMenu& menu) {
    // A menu that was never loaded would overwrite the user's stored entries with its declared
    // ones, so it is not saved.
    if (!menu.CSTActionList() || !menu.Loaded() || m_list.RegKeyContextMenus.isEmpty())
        return;
    RegStore reg(m_reg.Registry());
    const QString key = KeyPath(m_list.RegKeyContextMenus, menu.objectName());
    reg.recreate(key);
    // One byte, which is exactly what the loader reads back from index 0.
    reg.setBin(key, kParams, QByteArray(1, char(menu.DefStyle())));
    int n = 0;
    WriteRegItems(reg, key, StoredFrom(*menu.ItemList(), Surface::ContextMenu), kCount, n);
}

void TCSTPersistence::SaveContextMenusToRegistry() {
    // Unloaded and detached menus are skipped inside SaveContextMenuToRegistry.
    TCSTCtxMenuItemList& menus = ContextMenusOf(m_list);
    for (int i = 0; i < menus.Count(); ++i)
        if (TCSTContextMenu* menu = menus.Items(i).Menu)
            SaveContextMenuToRegistry(*menu);
}

void TCSTPersistence::SaveContextMenusToFile(const QString& fileName) {
    auto ini =
        StartExport(fileName, ownExtension(fileName, m_list.CtxMenusFileExt), FileKind::CtxMenus);
    TCSTCtxMenuItemList& menus = ContextMenusOf(m_list);
    for (int i = 0; i < menus.Count(); ++i) {
        TCSTContextMenu* menu = menus.Items(i).Menu;
        if (!menu || !menu->CSTActionList())
            continue;
        // A menu that has not yet been loaded reads the registry first, so the export holds the
        // user's entries rather than the declared ones.
        if (!menu->Loaded())
            LoadContextMenuFromRegistry(*menu);
        const QString section = menu->objectName();
        ini->EraseSection(section);
        const char style = char(menu->DefStyle());
        // The same one-byte style the registry holds.
        ini->WriteBinaryData(section, kParams, &style, 1);
        int n = 0;
        WriteIniItems(*ini, section, section, StoredFrom(*menu->ItemList(), Surface::ContextMenu),
                      kCount, n);
    }
    FinishExport(*ini, fileName);
}

// Phase one reads and checks every menu's section; phase two applies them, and only once the whole
// file has read.
void TCSTPersistence::LoadContextMenusFromFile(const QString& fileName) {
    auto ini = ReadExport(fileName, FileKind::CtxMenus);
    struct Loaded {
        TCSTContextMenu* menu;
        quint8 style;
        QList<TStoredItem> items;
    };
    QList<Loaded> loaded;
    QList<TCSTContextMenu*> all;
    // One budget is handed to every ReadIniItems call of this import, shared across all menus.
    int budget = MaxTotalEntries;
    TCSTCtxMenuItemList& menus = ContextMenusOf(m_list);
    for (int i = 0; i < menus.Count(); ++i) {
        TCSTContextMenu* menu = menus.Items(i).Menu;
        // An unnamed menu has no section to look for, and it is also left out of the loaded and
        // unbuilt marking below.
        if (!menu || !menu->CSTActionList() || menu->objectName().isEmpty())
            continue;
        all.append(menu);
        const QString section = menu->objectName();
        if (!ini->SectionExists(section))
            continue;
        const std::optional<QByteArray> params = IniBinary(*ini, fileName, section, kParams, 1);
        // A missing Params value, or a style above asBoth, is reported as damage to the file.
        if (!params || quint8(params->at(0)) > asBoth)
            Damaged(fileName, QStringLiteral("section [%1] has no valid \"Params\"").arg(section));
        // Seeded with this menu's own section name in lower case.
        QSet<QString> visiting{section.toLower()};
        loaded.append({menu, quint8(params->at(0)),
                       ReadIniItems(*ini, fileName, section, kCount, 0, visiting, budget)});
    }
    // A file holding none of our menus changes none of them.
    if (loaded.isEmpty())
        return;
    // A menu the file leaves out keeps the user's entries: it is marked loaded
    // below and saved, so it must hold what the registry has, not the empty
    // list it is declared with.
    for (TCSTContextMenu* menu : all)
        if (!menu->Loaded() && std::none_of(loaded.cbegin(), loaded.cend(),
                                            [menu](const Loaded& l) { return l.menu == menu; }))
            LoadContextMenuFromRegistry(*menu);
    // Applied only after every section has been read.
    for (const Loaded& l : loaded) {
        l.menu->SetDefStyle(TCSTActionStyle(l.style));
        ApplyStored(*l.menu->ItemList(), l.items, m_list, Surface::ContextMenu);
    }
    // Every menu with a name, whether read from the file or from the registry, ends up loaded. The
    // save below therefore writes each of them.
    for (TCSTContextMenu* menu : all) {
        menu->SetBuilt(false);
        menu->SetLoaded(true);
    }
    SaveContextMenusToRegistry();
}

// ---- Start and end ----

void TCSTPersistence::LoadCustomization(bool firstStart, QStringList* errors) {
    if (firstStart) {
        // An ECSTFileError is added to `errors` (when given) and the next default file is still
        // tried. Any other exception passes on to the caller.
        const auto attempt = [&](auto&& load) {
            try {
                load();
            } catch (const ECSTFileError& e) {
                if (errors)
                    errors->append(e.Message());
            }
        };
        attempt([&] {
            LoadShortcutsFromFile(m_list.ShortcutsFileDir + QStringLiteral("default.") +
                                  m_list.ShortcutsFileExt);
        });
        // Saved even if the file failed, so the registry matches the lists in memory.
        SaveShortcutsToRegistry();
        // LoadContextMenusFromFile saves the menus to the registry itself, so no separate save
        // follows it.
        attempt([&] {
            LoadContextMenusFromFile(m_list.CtxMenusFileDir + QStringLiteral("default.") +
                                     m_list.CtxMenusFileExt);
        });
        attempt([&] {
            LoadToolbarsFromFile(m_list.ToolbarsFileDir + QStringLiteral("default.") +
                                 m_list.ToolbarsFileExt);
        });
        SaveToolbarsToRegistry();
    } else {
        // Context menus are not read here; each one loads from the registry later, through
        // LoadContextMenuFromRegistry.
        LoadShortcutsFromRegistry();
        LoadToolbarsFromRegistry();
    }
    // On either path, the action named acVWToolbars, if present, is given the current number of
    // toolbars.
    if (TCSTAction* toolbars = m_list.FindCSTAction(QStringLiteral("acVWToolbars")))
        toolbars->SetMAItemCount(ToolbarsOf(m_list).Count());
}

// Context menus that were never loaded are skipped by SaveContextMenusToRegistry.
void TCSTPersistence::SaveCustomization() {
    SaveShortcutsToRegistry();
    SaveContextMenusToRegistry();
    SaveToolbarsToRegistry();
}

} // namespace tessaro
