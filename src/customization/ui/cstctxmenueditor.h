#pragma once
// The editor of a context menu's entries: a floating, menu-like column of
// buttons over every window, one per entry, in customization state. Actions
// dragged from the customization dialog drop into it, its buttons are moved
// and removed by dragging like a bar's, and the dialog's object menu works
// on it. Selecting a sub menu's button opens a child editor for its entries
// beside it. Edits stay in the editor's own copy until they are committed,
// which writes them into the menu (a child's into its parent's entry) and
// stores the menu.

#include "customization/cstitems.h"
#include "customization/ui/cstcustomize.h"

#include <QFrame>
#include <QPointer>

#include <memory>

namespace tessaro {

class TCSTContextMenu;
class TCSTPersistence;

class TCSTCtxMenuEditor : public QFrame, public TCSTItemListOwner, public TCSTEditableBar {
    Q_OBJECT
public:
    TCSTCtxMenuEditor(TCSTActionList& actions, TCSTPersistence& store, QWidget* parent = nullptr);
    ~TCSTCtxMenuEditor() override;

    // The editor of the sub menu whose button is selected; nullptr.
    TCSTCtxMenuEditor* ChildEditor() const { return m_child; }

    // Starts editing `menu` (loaded from the store first when it was not):
    // a copy of its entries and its styles, not modified.
    void EditMenu(TCSTContextMenu* menu);
    TCSTContextMenu* EditedMenu() const { return m_menu; }
    // A modified list goes into the menu, which is stored; an unchanged one
    // stores nothing. Answers whether something was written.
    bool CommitEdits();
    // Hides the editor and forgets the edit (commit first to keep it).
    void CloseEditor();
    bool Modified() const { return m_modified; }
    // The popup menu of the editor and its buttons (the dialog's object menu).
    void SetCustomizeMenu(QWidget* menu) { m_customizeMenu = menu; }
    // Stacks the buttons and sizes the editor; placed with its top left at
    // `anchor`, moved up or left when it would leave the screen's work area.
    void ArrangeEditor();
    void SetAnchor(const QPoint& anchor) { m_anchor = anchor; }
    void SetDefStyle(TCSTActionStyle style);
    TCSTItemList* ItemList() const { return m_items.get(); }
    QList<QWidget*> Controls() const;

    // The item list's owner.
    TCSTActionList* OwnerActionList() const override { return m_actions; }
    TCSTActionStyle DefStyle() const override { return m_defStyle; }
    TCSTAction* SubMenuAction() const override { return m_subMenuAction; }

    // As a bar the drag and drop and the object menu work on.
    TCSTItemList* EditedList() const override { return m_items.get(); }
    bool BarCustomizing() const override { return m_menu != nullptr || m_parentEditor; }
    bool AcceptsDrag(const TCSTDragData& data) const override;
    Qt::Orientation BarOrientation() const override { return Qt::Vertical; }
    TCSTItem* EntryOfControl(const QObject* control) const override;
    TCSTAction* BarSeparatorAction() const override;
    void EntriesChanged() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // A child editing `entry`'s nested list of `parent`.
    TCSTCtxMenuEditor(TCSTCtxMenuEditor& parent, TCSTItem& entry);
    void buildControls();
    void openChild(TCSTItem* entry, QWidget* button);
    // Commits the child's edit into its entry (when asked) and closes it.
    void closeChild(bool commit);
    // A child's edit goes into its entry of the parent.
    void commitChild();

    QPointer<TCSTActionList> m_actions;
    TCSTPersistence& m_store;
    QPointer<TCSTContextMenu> m_menu;
    QPointer<QWidget> m_customizeMenu;
    TCSTAction* m_subMenuAction;
    std::unique_ptr<TCSTItemList> m_items;
    TCSTActionStyle m_defStyle = asBoth;
    QPointer<TCSTAction> m_defaultAction;
    QList<QPointer<QWidget>> m_controls;
    QPoint m_anchor;
    bool m_modified = false;
    TCSTCtxMenuEditor* m_parentEditor = nullptr;
    // The entry of the parent's list a child edits, watched through its lifetime.
    TCSTItem* m_parentEntry = nullptr;
    QPointer<QObject> m_parentEntryAlive;
    QPointer<TCSTCtxMenuEditor> m_child;
};

} // namespace tessaro
