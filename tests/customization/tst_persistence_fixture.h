/*
 * Builds, for the persistence tests, a full customization setup whose parts all hang off one
 * QObject parent: the action list, its two context menus and two toolbars, an optional status
 * panel, and a TCSTPersistence that writes through TExRegistry into an in-memory
 * platform::Registry. The constructor registers everything with the list and gives each action its
 * default shortcuts. customize() then moves shortcuts, menus, toolbars and the status line away
 * from that state, so that saving and reloading exercises every stored feature. Tests construct a
 * window, customize it before saving, and build a fresh CstWindow to load into.
 */
#pragma once
// A small main window for the persistence tests: a form with docks, an action
// list with a handful of actions, two context menus, the menu bar and the
// main toolbar, a status line, and an in-memory registry.

#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/cstpersistence.h"
#include "platform/registry.h"
#include "settings/exregistry.h"

#include <QFile>

#include <memory>

namespace tessaro::test {

struct CstWindow {
    QObject form;
    TCSTActionList* list = new TCSTActionList(&form);
    // registry must stay declared before exreg, and store after both list and exreg, because
    // members are initialized in declaration order and each of these takes a reference to an
    // earlier one.
    platform::Registry registry;
    TExRegistry exreg{registry};
    TCSTContextMenu* cpmText = new TCSTContextMenu(QStringLiteral("cpmCLPText"), &form);
    TCSTContextMenu* cpmTray = new TCSTContextMenu(QStringLiteral("cpmTray"), &form);
    TCSTToolbar* ctbMenu = new TCSTToolbar(QStringLiteral("ctbMenu"), &form);
    TCSTToolbar* ctbMain = new TCSTToolbar(QStringLiteral("ctbMain"), &form);
    TCSTPanel* status = new TCSTPanel(QStringLiteral("cslMain"), &form);
    TCSTPersistence store{*list, exreg};

    explicit CstWindow(bool withStatusLine = true) {
        form.setObjectName(QStringLiteral("frMain"));
        // The docks are not kept in fields. They exist only as children of form, named CSTDock1
        // and CSTDock2, and customize() passes the second name to SetHost.
        new TCSTDock(QStringLiteral("CSTDock1"), &form);
        new TCSTDock(QStringLiteral("CSTDock2"), &form);
        // Each RegKey field is this root plus one suffix; for example, RegKeyStatusLine is the
        // root followed by StatusLine.
        const QString root = QStringLiteral("Software\\Norvane\\Tessaro\\1.x\\");
        list->RegKeyShortcuts = root + QStringLiteral("Shortcuts");
        list->RegKeyToolbars = root + QStringLiteral("Toolbars");
        list->RegKeyContextMenus = root + QStringLiteral("CtxMenus");
        list->RegKeyStatusLine = root + QStringLiteral("StatusLine");
        list->ShortcutsFileExt = QStringLiteral("NVShortcuts");
        list->ToolbarsFileExt = QStringLiteral("NVToolbars");
        list->CtxMenusFileExt = QStringLiteral("NVCtxMenus");

        add("acEDPaste", "Paste fragment", "");
        add("acEDCopy", "Copy", "Ctrl+Ins;Ctrl+C");
        add("acVWRefresh", "Refresh", "Ctrl+R;F5");
        add("acINSDate", "Insert date ...", "Ctrl+D");
        // The separator is an ordinary action turned into akSeparator and then registered with the
        // list as its separator action; it may go on toolbars and into context menus.
        TCSTAction* sep = add("_acSep", "----------", "");
        sep->SetKind(akSeparator);
        sep->SetOptions({aoCanBeOnToolbar, aoCanBeInContextMenu});
        list->SetSeparatorAction(sep);
        TCSTAction* wide = add("acCLList", "Active collection", "");
        // Only acCLList has aoCanResizeControl, and customize() relies on this when it gives the
        // acCLList toolbar item a width of 230.
        wide->SetOptions({aoCanBeOnToolbar, aoCanBeInContextMenu, aoCanResizeControl});
        TCSTAction* menuOnly = add("acHLPAbout", "About ...", "");
        // acHLPAbout lacks aoCanBeOnToolbar, so customize() places it only in a context menu and
        // on the status line.
        menuOnly->SetOptions({aoCanBeInContextMenu, aoCanAdjustShortcuts, aoCanBeOnStatusLine});

        ContextMenusOf(*list).Add(QStringLiteral("Text clips context menu"), cpmText);
        ContextMenusOf(*list).Add(QStringLiteral("System tray menu"), cpmTray);
        // The menu toolbar differs from the main toolbar only by ctoMainMenu. Both are permanent,
        // unlike the toolbar that customize() adds.
        ctbMenu->SetOptions(ctoBit(ctoCustomizeable) | ctoBit(ctoStoreInReg) |
                            ctoBit(ctoPermanent) | ctoBit(ctoCanChangeProps) | ctoBit(ctoMainMenu));
        ctbMenu->SetCaption(QStringLiteral("Main menu"));
        ctbMain->SetOptions(ctoBit(ctoCustomizeable) | ctoBit(ctoStoreInReg) |
                            ctoBit(ctoPermanent) | ctoBit(ctoCanChangeProps));
        ctbMain->SetCaption(QStringLiteral("Main toolbar"));
        ToolbarsOf(*list).Add(ctbMenu);
        ToolbarsOf(*list).Add(ctbMain);
        // Without the status line, the panel still exists as a child of form, but it is linked
        // with the list in neither direction.
        if (withStatusLine) {
            status->SetCSTActionList(list);
            list->SetStatusLine(status);
        }
    }

    // Each action is parented to the list. Calling RestoreDefaults after SetDefAsText makes the
    // starting shortcuts equal those defaults, which gives customize() a baseline to differ from.
    TCSTAction* add(const char* name, const char* caption, const char* shortcuts) {
        auto* a = new TCSTAction(list, QString::fromLatin1(name));
        a->setParent(list);
        a->SetCaption(QString::fromLatin1(caption));
        a->Shortcuts().SetDefAsText(QString::fromLatin1(shortcuts));
        a->Shortcuts().RestoreDefaults();
        return a;
    }
    TCSTAction* action(const char* name) const {
        return list->FindCSTAction(QString::fromLatin1(name));
    }
    TCSTItem* addEntry(TCSTItemList& l, const char* name, bool defaultStyle = true,
                       TCSTActionStyle style = asIcon) {
        TCSTItem* item = l.Add();
        item->SetCSTAction(action(name));
        item->SetDefaultStyle(defaultStyle);
        item->SetStyle(style);
        return item;
    }

    // A customization that touches every stored feature.
    void customize() {
        // The three shortcut changes cover a changed default (Ctrl+Ins;Ctrl+C becomes
        // Ctrl+C;Shift+F5), a cleared one (Ctrl+R;F5 removed) and one added where there was no
        // default.
        action("acEDCopy")->Shortcuts().SetAsText(QStringLiteral("Ctrl+C;Shift+F5"));
        action("acVWRefresh")->Shortcuts().ClearShortcuts();
        action("acEDPaste")->Shortcuts().SetAsText(QStringLiteral("Ctrl+Shift+V"));

        cpmText->SetLoaded(true);
        cpmText->SetDefStyle(asText);
        addEntry(*cpmText->ItemList(), "acEDPaste");
        addEntry(*cpmText->ItemList(), "_acSep");
        // This item carries a submenu holding acEDCopy and a further submenu holding acINSDate, so
        // nesting is stored two levels below the menu's own list.
        TCSTItem* sub = cpmText->ItemList()->Add();
        sub->SetHasSubItemList(true);
        sub->SetSubItemListCaption(QStringLiteral("%21"));
        sub->SetSubItemListImageIndex(4);
        addEntry(*sub->SubItemList(), "acEDCopy", false, asBoth);
        TCSTItem* inner = sub->SubItemList()->Add();
        inner->SetHasSubItemList(true);
        inner->SetSubItemListCaption(QStringLiteral("Deeper"));
        addEntry(*inner->SubItemList(), "acINSDate", false, asText);
        addEntry(*cpmText->ItemList(), "acHLPAbout", false, asIcon);
        // cpmTray is marked loaded but left empty, which covers a context menu with no items.
        cpmTray->SetLoaded(true);

        ctbMenu->SetDefStyle(asText);
        ctbMenu->RowSize = 18;
        ctbMenu->FullSize = true;
        ctbMenu->SetHost(QStringLiteral("CSTDock2"));
        TCSTItem* file = ctbMenu->ItemList()->Add();
        file->SetHasSubItemList(true);
        file->SetSubItemListCaption(QStringLiteral("&Clip"));
        addEntry(*file->SubItemList(), "acEDCopy");
        ctbMain->SetHost(QStringLiteral("CSTDock2"));
        ctbMain->DockRow = 1;
        ctbMain->DockPos = 12;
        ctbMain->dwParams = 0xDEADBEEF;
        addEntry(*ctbMain->ItemList(), "acEDPaste");
        addEntry(*ctbMain->ItemList(), "acCLList")->SetWidth(230);
        // ctbMain now holds three items: one with the default style, the resizable acCLList at
        // width 230, and one with its own asBoth style.
        addEntry(*ctbMain->ItemList(), "acVWRefresh", false, asBoth);

        // This toolbar is not ctoPermanent, exists only in the customized state and floats at
        // (100, 80), so its existence and floating position must survive saving.
        auto* user = new TCSTToolbar(QStringLiteral("Toolbar0"), &form);
        user->SetOptions(ctoBit(ctoCustomizeable) | ctoBit(ctoStoreInReg) |
                         ctoBit(ctoCanChangeProps));
        user->SetCaption(QStringLiteral("New toolbar"));
        user->FloatingPos = QPoint(100, 80);
        addEntry(*user->ItemList(), "acINSDate");
        ToolbarsOf(*list).Add(user);

        status->SetDefStyle(asBoth);
        addEntry(*status->ItemList(), "acHLPAbout");
    }

    QByteArray registryText() const { return registry.exportUserText(); }
};

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing or unreadable file yields an empty array, the same result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Returns true only if the file opened and every byte was written; Truncate drops any longer
    // earlier content.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace tessaro::test
