#pragma once
// Item lists: what a toolbar, a context menu, the status line or the
// context-menu editor shows, as an ordered list of entries. An entry names an
// action and how it is shown, or it is a nested list with a caption and an icon
// of its own. The entries keep the controls or menu items made for them (one
// per item number of a multi-item action) so that clicks find their way back;
// making those controls is in ui/cstcontrols.h, because it needs widgets.

#include "customization/cstactions.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

class TCSTItemList;
class TCSTItem;

// What holds an item list: a toolbar, a context menu, the status line or the
// context-menu editor. Nested lists have the same owner as their parent list.
class TCSTItemListOwner {
public:
    virtual ~TCSTItemListOwner() = default;
    virtual TCSTActionList* OwnerActionList() const = 0;
    // The style of entries that use the owner's default.
    virtual TCSTActionStyle DefStyle() const = 0;
    // The owner's own internal action given to nested-list entries, so that they
    // can be linked and clicked like any other (none on the status line).
    virtual TCSTAction* SubMenuAction() const { return nullptr; }
    // An action's item count or relation changed: the entry's controls are stale.
    virtual void EntryChanged(TCSTItem* /*item*/) {}
    // Entries came, went, or took another action or style: what was built
    // from the list no longer matches it.
    virtual void ListChanged() {}
};

// A control or menu item that follows the action of the entry it was made
// for. The widget side implements it; the entry's link hands every change of
// the action to each of the entry's controls that has it (client controls of
// custom actions usually do not, and are left to their events). The item
// variants act on the control of one item number of a multi-item action.
class TCSTLinkedControl {
public:
    virtual ~TCSTLinkedControl() = default;
    virtual void LinkCaption(const QString& caption) = 0;
    virtual void LinkChecked(bool checked) = 0;
    virtual void LinkEnabled(bool enabled) = 0;
    virtual void LinkHint(const QString& hint) = 0;
    virtual void LinkImageIndex(int index) = 0;
    // The first shortcut of the action's current list; 0 for none.
    virtual void LinkShortCut(quint16 code) = 0;
    virtual void LinkVisible(bool visible) = 0;
};

class TCSTItem {
public:
    static constexpr int DefaultWidth = 150;

    explicit TCSTItem(TCSTItemList* list);
    ~TCSTItem();
    TCSTItem(const TCSTItem&) = delete;
    TCSTItem& operator=(const TCSTItem&) = delete;

    TCSTItemList* List() const { return m_list; }
    TCSTItemListOwner* Owner() const;

    TCSTAction* CSTAction() const { return m_action; }
    void SetCSTAction(TCSTAction* action);

    int Width() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    TCSTActionStyle Style() const { return m_style; }
    void SetStyle(TCSTActionStyle style);
    bool DefaultStyle() const { return m_defaultStyle; }
    void SetDefaultStyle(bool on);
    // The owner's style when DefaultStyle is set, else Style; `ownerStyle`
    // stands in for the owner's (a menu built with another default style).
    TCSTActionStyle EffectiveStyle() const;
    TCSTActionStyle EffectiveStyle(TCSTActionStyle ownerStyle) const;

    bool HasSubItemList() const { return m_subList != nullptr; }
    // On: an empty nested list with the same owner, and no user action.
    // Off: the nested list is freed.
    void SetHasSubItemList(bool on);
    TCSTItemList* SubItemList() const { return m_subList.get(); }
    // A non-empty list turns the nested list on and copies `list` into it;
    // none turns it off.
    void SetSubItemList(const TCSTItemList* list);
    // Stored text, never resolved (what persistence writes).
    QString RawSubItemListCaption() const { return m_subCaption; }
    void SetSubItemListCaption(const QString& caption) { m_subCaption = caption; }
    // "%21" shows language string 21 through the action list's macro handler.
    QString SubItemListCaption() const;
    int SubItemListImageIndex() const { return m_subImage; }
    void SetSubItemListImageIndex(int index) { m_subImage = index; }

    // "--> " and the nested list's caption, or the action's caption.
    QString DisplayName() const;

    int FirstItemNo() const { return m_firstItemNo; }
    void SetFirstItemNo(int n) { m_firstItemNo = n; }

    // Controls or menu items made for the entry, in item-number order. A control
    // destroyed elsewhere drops out by itself.
    QList<QObject*> Controls() const;
    int ControlCount() const { return int(m_controls.size()); }
    void AddControl(QObject* control);
    void ReplaceControl(int index, QObject* control, bool destroyOld);
    void RemoveControl(QObject* control, bool destroy);
    void ClearControls(bool destroy);
    int IndexOfControl(const QObject* control) const;

    // Runs the action for the item a control stands for: its place in Controls
    // plus FirstItemNo.
    bool ClickControl(QObject* control, QObject* form = nullptr);

    TCSTActionLink* Link() const { return m_link.get(); }
    // An object that is destroyed with the entry: widgets that remember an
    // entry guard it with a QPointer or hear of its end.
    QObject* Lifetime() const { return m_watcher.get(); }
    // The action is going away: forget it without touching its link bookkeeping.
    void ActionRemoved() { m_action = nullptr; }

    // `text` as shown: through the list's OnSubstituteMacros when it is "%"
    // followed by something other than "%"; else as stored.
    static QString ResolveCaption(TCSTActionList* list, const QString& text);

    // Copies what is stored, not the controls (ours are destroyed first).
    void Assign(const TCSTItem& other);
    // The same entry as far as storage can tell (action, style, width, nested list).
    bool SameAs(const TCSTItem& other) const;

private:
    void watch(QObject* control);

    TCSTItemList* m_list;
    QPointer<TCSTAction> m_action;
    int m_width = DefaultWidth;
    TCSTActionStyle m_style = asIcon;
    bool m_defaultStyle = true;
    std::unique_ptr<TCSTItemList> m_subList;
    QString m_subCaption;
    int m_subImage = -1;
    int m_firstItemNo = 0;
    QList<QPointer<QObject>> m_controls;
    std::unique_ptr<TCSTActionLink> m_link;
    // Receives the destroyed() notices of the controls; dies with the entry.
    std::unique_ptr<QObject> m_watcher;
};

class TCSTItemList {
public:
    explicit TCSTItemList(TCSTItemListOwner* owner = nullptr) : m_owner(owner) {}
    ~TCSTItemList();
    TCSTItemList(const TCSTItemList&) = delete;
    TCSTItemList& operator=(const TCSTItemList&) = delete;

    TCSTItemListOwner* Owner() const { return m_owner; }

    int Count() const { return int(m_items.size()); }
    TCSTItem* Items(int index) const { return m_items.at(index).get(); }
    TCSTItem* Add();
    TCSTItem* Insert(int index);
    void Delete(int index);
    // Takes the entry at `from` out and puts it back so that it stands at `to`.
    void Move(int from, int to);
    int IndexOf(const TCSTItem* item) const; // -1 when not in this list
    void Clear();
    // Replaces the entries with copies of `other`'s (this list keeps its owner).
    void Assign(const TCSTItemList& other);
    bool SameAs(const TCSTItemList& other) const;

    // The first entry (nested lists included) whose Controls hold `control`.
    TCSTItem* FindItemByControl(const QObject* control) const;

private:
    TCSTItemListOwner* m_owner;
    std::vector<std::unique_ptr<TCSTItem>> m_items;
};

// One menu item whose sub menu is filled only when it opens.
struct TSubMenuItem {
    TCSTItem* Entry = nullptr;
    QObject* MenuItem = nullptr;
    bool Filled = false;
    int ItemNo = 0;
    bool IsSubList = false;
};

} // namespace tessaro
