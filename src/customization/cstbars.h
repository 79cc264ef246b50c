#pragma once
// The customizable surfaces as far as they are stored: context menus, toolbars
// and the status line with their item lists and the records that persistence
// writes. Drawing and arranging them belongs to the widgets that later wrap
// these objects; here they are plain QObjects so that the whole store can be
// loaded, saved and compared without a screen.

#include "customization/cstitems.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace tessaro {

// Bits of a toolbar's Options, as stored in its record.
enum TCTBOption : quint8 {
    ctoCustomizeable = 0,
    ctoStoreInReg = 1,
    ctoAdjustMenuBarFont = 2,
    ctoPermanent = 3,
    ctoCanChangeProps = 4,
    ctoMainMenu = 5,
};
using TCTBOptions = quint8;
constexpr TCTBOptions ctoBit(TCTBOption o) {
    return TCTBOptions(1u << o);
}

class TCSTContextMenu : public QObject, public TCSTItemListOwner {
    Q_OBJECT
public:
    explicit TCSTContextMenu(const QString& name, QObject* parent = nullptr);
    ~TCSTContextMenu() override;

    TCSTActionList* CSTActionList() const { return m_actionList; }
    void SetCSTActionList(TCSTActionList* list) { m_actionList = list; }
    TCSTActionList* OwnerActionList() const override { return m_actionList; }

    TCSTActionStyle DefStyle() const override { return m_defStyle; }
    void SetDefStyle(TCSTActionStyle style);
    TCSTAction* DefaultAction() const { return m_defaultAction; }
    void SetDefaultAction(TCSTAction* action) { m_defaultAction = action; }
    TCSTAction* SubMenuAction() const override { return m_subMenuAction; }

    TCSTItemList* ItemList() const { return m_items.get(); }

    // The registry load has happened (or was tried): it runs once, before the
    // first build.
    bool Loaded() const { return m_loaded; }
    void SetLoaded(bool on) { m_loaded = on; }
    // Cleared whenever the entries change; the popup rebuilds its items then.
    bool Built() const { return m_built; }
    void SetBuilt(bool on) { m_built = on; }
    void EntryChanged(TCSTItem*) override { m_built = false; }
    void ListChanged() override { m_built = false; }

private:
    QPointer<TCSTActionList> m_actionList;
    QPointer<TCSTAction> m_defaultAction;
    TCSTAction* m_subMenuAction;
    TCSTActionStyle m_defStyle = asBoth;
    std::unique_ptr<TCSTItemList> m_items;
    bool m_loaded = false;
    bool m_built = false;
};

// The stored part of a toolbar's layout ("Params", 48 bytes).
struct TToolbarRecord {
    static constexpr int Size = 48;
    quint32 dwParams = 0;
    QSize FloatingExtent;
    QSize DockedExtent;
    bool Visible = true;
    QPoint FloatingPos;
    int DockPos = 0;
    int DockRow = 0;
    int RowSize = 0;
    bool FullSize = false;
    quint8 DefStyle = asBoth;
    TCTBOptions Options = 0;

    QByteArray pack() const;
    // Reserved bytes are ignored; a short block reads as if zero-padded.
    static TToolbarRecord unpack(const QByteArray& bytes);
};

class TCSTToolbar : public QObject, public TCSTItemListOwner {
    Q_OBJECT
public:
    explicit TCSTToolbar(const QString& name, QObject* parent = nullptr);
    ~TCSTToolbar() override;

    TCSTActionList* CSTActionList() const { return m_actionList; }
    void SetCSTActionList(TCSTActionList* list) { m_actionList = list; }
    TCSTActionList* OwnerActionList() const override { return m_actionList; }
    TCSTAction* SubMenuAction() const override { return m_subMenuAction; }

    TCSTActionStyle DefStyle() const override { return m_defStyle; }
    void SetDefStyle(TCSTActionStyle style) { m_defStyle = style; }
    TCTBOptions Options() const { return m_options; }
    void SetOptions(TCTBOptions options) { m_options = options; }
    bool HasOption(TCTBOption o) const { return (m_options & ctoBit(o)) != 0; }

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    // Component name of the dock it sits in; empty while floating.
    QString Host() const { return m_host; }
    void SetHost(const QString& dock) { m_host = dock; }

    quint32 dwParams = 0;
    QSize FloatingExtent{44, 22};
    QSize DockedExtent{44, 22};
    bool Visible = true;
    QPoint FloatingPos;
    int DockPos = -1;
    int DockRow = 0;
    int RowSize = 22;
    bool FullSize = false;

    // While customizing, saves store the layout from before customization began.
    bool Customizing() const { return m_saved.has_value(); }
    void BeginCustomization();
    // With `restoreLayout` the extents (and, docked, the position) go back to
    // what they were when customization began.
    void EndCustomization(bool restoreLayout = false);

    TToolbarRecord Record() const;
    void ApplyRecord(const TToolbarRecord& r, bool withOptions);

    TCSTItemList* ItemList() const { return m_items.get(); }
    // Counts the rebuilds the persistence asks for (the widget rebuilds its controls).
    int RebuildCount() const { return m_rebuilds; }
    void RebuildControls() {
        ++m_rebuilds;
        Q_EMIT rebuildRequested();
    }
    // An action's item count or relation changed: its controls are rebuilt.
    void EntryChanged(TCSTItem*) override { Q_EMIT rebuildRequested(); }

Q_SIGNALS:
    // The widgets showing the bar's entries make their controls again.
    void rebuildRequested();

private:
    struct Layout {
        QSize floating, docked;
        int dockPos;
    };
    QPointer<TCSTActionList> m_actionList;
    TCSTAction* m_subMenuAction;
    TCSTActionStyle m_defStyle = asIcon;
    TCTBOptions m_options = ctoBit(ctoCustomizeable) | ctoBit(ctoStoreInReg);
    QString m_caption;
    QString m_host;
    std::unique_ptr<TCSTItemList> m_items;
    std::optional<Layout> m_saved;
    int m_rebuilds = 0;
};

// The customizable status line.
class TCSTPanel : public QObject, public TCSTItemListOwner {
    Q_OBJECT
public:
    explicit TCSTPanel(const QString& name, QObject* parent = nullptr);
    ~TCSTPanel() override;

    TCSTActionList* CSTActionList() const { return m_actionList; }
    void SetCSTActionList(TCSTActionList* list) { m_actionList = list; }
    TCSTActionList* OwnerActionList() const override { return m_actionList; }

    TCSTActionStyle DefStyle() const override { return m_defStyle; }
    void SetDefStyle(TCSTActionStyle style) { m_defStyle = style; }
    bool Visible = true;
    // The window's status line takes only actions meant for it.
    bool StatusLine = true;
    bool Accepts(const TCSTAction* action) const;

    TCSTItemList* ItemList() const { return m_items.get(); }
    int RebuildCount() const { return m_rebuilds; }
    void RebuildControls() {
        ++m_rebuilds;
        Q_EMIT rebuildRequested();
    }
    void EntryChanged(TCSTItem*) override { Q_EMIT rebuildRequested(); }

Q_SIGNALS:
    // The widget showing the status line makes its controls again.
    void rebuildRequested();

private:
    QPointer<TCSTActionList> m_actionList;
    TCSTActionStyle m_defStyle = asIcon;
    std::unique_ptr<TCSTItemList> m_items;
    int m_rebuilds = 0;
};

// A dock a toolbar can sit in; found among the form's children by name.
class TCSTDock : public QObject {
    Q_OBJECT
public:
    explicit TCSTDock(const QString& name, QObject* parent = nullptr) : QObject(parent) {
        setObjectName(name);
    }
};

// The action list's collection of customizable context menus, each with the
// name the customization dialog shows. An entry whose menu is destroyed goes.
struct TCSTCtxMenuItem {
    QString MenuName;
    QPointer<TCSTContextMenu> Menu;
    QString DisplayName() const { return MenuName; }
};

class TCSTCtxMenuItemList : public QObject {
    Q_OBJECT
public:
    explicit TCSTCtxMenuItemList(TCSTActionList* list) : m_list(list) {}
    // Binds the menu to the action list.
    TCSTCtxMenuItem& Add(const QString& menuName, TCSTContextMenu* menu);
    int Count() const { return int(m_items.size()); }
    const TCSTCtxMenuItem& Items(int index) const { return m_items.at(index); }
    void Delete(int index);

private:
    void forget(QObject* menu);
    TCSTActionList* m_list;
    QList<TCSTCtxMenuItem> m_items;
};

struct TCSTToolbarItem {
    QPointer<TCSTToolbar> Toolbar;
    QString DisplayName() const { return Toolbar ? Toolbar->objectName() : QString(); }
};

class TCSTToolbarItemList : public QObject {
    Q_OBJECT
public:
    explicit TCSTToolbarItemList(TCSTActionList* list) : m_list(list) {}
    TCSTToolbarItem& Add(TCSTToolbar* toolbar);
    int Count() const { return int(m_items.size()); }
    const TCSTToolbarItem& Items(int index) const { return m_items.at(index); }
    void Delete(int index);
    // Exact comparison of the component name.
    TCSTToolbar* FindToolbar(const QString& name) const;
    int IndexOf(const TCSTToolbar* toolbar) const;

private:
    void forget(QObject* toolbar);
    TCSTActionList* m_list;
    QList<TCSTToolbarItem> m_items;
};

// The user's own toolbars. A new one is named "Toolbar%d" with the first
// number from 0 that no object of `form` carries yet, is owned by `form`,
// bound to `list`, customizable, stored and open to property changes, hidden
// and not yet in the list's Toolbars (the caller adds it once the user
// confirms it).
TCSTToolbar* NewUserToolbar(QObject* form, TCSTActionList& list, const QString& caption);
// Takes a toolbar out of Toolbars and destroys it; a permanent one stays
// (false).
bool DeleteUserToolbar(TCSTActionList& list, TCSTToolbar* toolbar);

// The collections of `list`, created on first use and owned by the list.
TCSTCtxMenuItemList& ContextMenusOf(TCSTActionList& list);
TCSTToolbarItemList& ToolbarsOf(TCSTActionList& list);
TCSTPanel* StatusLineOf(const TCSTActionList& list);

} // namespace tessaro
