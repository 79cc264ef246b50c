#pragma once
// Menus made from item lists: the main window's menu bar, its toolbars, the
// customizable context menus and the tray menu.
//
// For the main window, the entry points are:
//   BuildMenuBar(menuBar(), actions, "ctbMenu")  — the "Main menu" bar's lists;
//                                                   call again to rebuild it
//   BuildToolBar(toolBar, actions, "ctbMain")    — one QToolBar per toolbar
//   PopupContextMenu(actions, "cpmCLPText", QCursor::pos(), &store)
//   BuildContextMenu(actions, "cpmCLPText", parent, &store) — the caller shows it
//   FillTrayMenu(trayMenu, actions, &store)      — "System tray menu" (cpmTray)
// Context menus are named by component name ("cpmTray") or by the name they
// were registered under in ContextMenusOf(actions) ("System tray menu");
// toolbars by component name ("ctbMenu") or caption ("Main menu"). The item
// lists must have been loaded (TCSTPersistence::LoadCustomization) and the
// context menus and toolbars registered with the action list. Clicks run the
// actions' handlers (OnExecute, or triggered() when there is none).

#include "customization/cstbars.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QMenuBar;
class QToolBar;
class QPoint;
class QWidget;
class QAction;

namespace tessaro {

class TCSTPersistence;

// The menu M that BuildMenuItems fills: what it takes from the list's owner
// and the records of the sub menus that are filled only when they open. It is
// a child of the widget menu it serves and dies with it.
class TCSTMenuContext : public QObject {
    Q_OBJECT
public:
    TCSTMenuContext(TCSTActionList* list, TCSTActionStyle defStyle, QObject* parent);

    TCSTActionList* ActionList() const { return m_list; }
    TCSTActionStyle DefStyle() const { return m_defStyle; }
    // Shown as the default (bold) item.
    TCSTAction* DefaultAction() const { return m_defaultAction; }
    void SetDefaultAction(TCSTAction* action) { m_defaultAction = action; }
    // Given to sub list entries so that they are linked and clicked like others.
    TCSTAction* SubMenuAction() const { return m_subMenuAction; }
    void SetSubMenuAction(TCSTAction* action) { m_subMenuAction = action; }

    // A record goes when its menu item is destroyed.
    void AddSubMenuItem(const TSubMenuItem& record);
    const std::vector<TSubMenuItem>& SubMenuItems() const { return m_subMenus; }
    TSubMenuItem* FindSubMenuItem(const QObject* menuItem);

    // Sub menus are emptied and filled again each time they open (menus that
    // stay around, like the menu bar's, show the actions as they are now).
    bool RefillOnOpen() const { return m_refill; }
    void SetRefillOnOpen(bool on) { m_refill = on; }
    // The window clicks report as the executing form.
    QObject* Form() const { return m_form; }
    void SetForm(QObject* form) { m_form = form; }

private:
    QPointer<TCSTActionList> m_list;
    TCSTActionStyle m_defStyle;
    QPointer<TCSTAction> m_defaultAction;
    QPointer<TCSTAction> m_subMenuAction;
    QPointer<QObject> m_form;
    std::vector<TSubMenuItem> m_subMenus;
    bool m_refill = false;
};

// Adds the menu items of `list` to `parent`: sub lists and action menus as
// items whose sub menu shows "<empty>" until it opens (FillSubMenu), one item
// per item number of a multi-item action, separators kept off the edges and
// never two in a row. The entries forget their previous controls first (the
// caller destroys the old items).
void BuildMenuItems(TCSTMenuContext& menu, TCSTItemList& list, QWidget* parent);
// Fills the sub menu of `menuItem` once: the nested list, or a copy of the
// action's menu for its item number.
void FillSubMenu(TCSTMenuContext& menu, QAction* menuItem);
// Hides separators at either edge of `menu` and all but the first of a run,
// counting only visible items; shows the rest.
void CollapseSeparators(QMenu* menu);

// The menu bar from the item list of toolbar `itemListName`: each sub list a
// menu, filled afresh whenever it opens; other entries as items of the bar.
// Empties the bar first. False when there is no such toolbar.
bool BuildMenuBar(QMenuBar* bar, TCSTActionList& actions,
                  const QString& itemListName = QStringLiteral("ctbMenu"));
// The buttons, separators and client controls of toolbar `toolbarName` in
// `bar` (emptied first). False when there is no such toolbar.
bool BuildToolBar(QToolBar* bar, TCSTActionList& actions, const QString& toolbarName);

// The drop-down menu of a sub list entry's button, owned by `owner`: filled
// afresh from the nested list each time it opens.
QMenu* MakeSubListMenu(TCSTItem& entry, TCSTActionList& actions, TCSTAction* subMenuAction,
                       QWidget* owner, QObject* form);

// The registered context menu of that name; nullptr.
TCSTContextMenu* FindContextMenu(TCSTActionList& actions, const QString& name);
// A new menu with the context menu's items, owned by `parent`. A menu not yet
// loaded is loaded from the registry first when `store` is given. nullptr when
// there is no such menu.
QMenu* BuildContextMenu(TCSTActionList& actions, const QString& contextMenuName, QWidget* parent,
                        TCSTPersistence* store = nullptr);
// Shows it at `globalPos` without waiting; it deletes itself when it closes.
// False when there is no such menu.
bool PopupContextMenu(TCSTActionList& actions, const QString& name, const QPoint& globalPos,
                      TCSTPersistence* store = nullptr);
// Fills `menu` (emptied first) with the tray's context menu, and again each
// time it opens, so customization shows at once.
bool FillTrayMenu(QMenu* menu, TCSTActionList& actions, TCSTPersistence* store = nullptr,
                  const QString& name = QStringLiteral("cpmTray"));

// The popup that shows a context menu for as long as the menu lives. Its items
// are built from the menu's list the first time it opens (after the list was
// loaded from the registry) and again only when the list changed since; each
// time it opens, action menus are refilled, the check marks follow the
// actions and nested lists not yet opened show "<empty>" until they open.
// Opening it some other way than Popup (a tray showing it) prepares it too.
class TCSTContextPopup : public QMenu {
    Q_OBJECT
public:
    TCSTContextPopup(TCSTContextMenu& source, TCSTActionList& actions, TCSTPersistence* store,
                     QWidget* parent = nullptr);

    TCSTContextMenu* Source() const { return m_source; }
    // Shows the popup at `globalPos`; its items report `form` as the executing
    // form. Ignored while a rebuild runs.
    void Popup(const QPoint& globalPos, QObject* form = nullptr);
    // Loads and rebuilds as needed, then refreshes the items as described above.
    void PreparePopup();
    void Rebuild();
    // How often the items were built; a test sees an unchanged menu kept.
    int BuildCount() const { return m_buildCount; }
    // Asked first at every PreparePopup; setting the flag forces a rebuild.
    std::function<void(TCSTContextPopup*, bool& needRebuild)> OnPreparePopup;

private:
    void refreshChecks(TCSTItemList& list);

    QPointer<TCSTContextMenu> m_source;
    QPointer<TCSTActionList> m_actions;
    TCSTPersistence* m_store;
    QPointer<TCSTMenuContext> m_ctx;
    QPointer<QObject> m_form;
    int m_buildCount = 0;
    bool m_building = false;
};

// The one popup of the context menu `name` (component or display name), made
// on first use with `parent` and destroyed with the menu; nullptr when there is
// no such menu.
TCSTContextPopup* ContextPopupOf(TCSTActionList& actions, const QString& name,
                                 TCSTPersistence* store, QWidget* parent = nullptr);

} // namespace tessaro
