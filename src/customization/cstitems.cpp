/*
 * Keeps the entries of a bar's item list, the controls made for them and the link through which
 * their action reaches those controls. The link sends the action's caption, state and image to
 * each linked control and passes count or relation changes to the list's owner as EntryChanged.
 * Setters that change what is stored call the owner's ListChanged. Each control's destroyed()
 * notice reaches the entry through a watcher object, so stale controls drop out. The lists copy
 * and compare entries by what storage keeps, recursing into nested lists.
 */
#include "customization/cstitems.h"

#include "customization/cstactionlist.h"

#include <algorithm>
#include <utility>

namespace tessaro {

namespace {

// The entry's side of the action link: the action asks it how many controls
// exist and tells it when the entry must be rebuilt or lost its action.
class TCSTItemLink final : public TCSTActionLink {
public:
    // Holds a plain pointer back to its entry; the entry owns the link and releases it first when
    // it is destroyed.
    explicit TCSTItemLink(TCSTItem* item) : m_item(item) {}
    int ControlCount() const override { return m_item->ControlCount(); }

    // The whole-action setters go to every linked control of the entry.
    void SetCaption(const QString& v) override { all(&TCSTLinkedControl::LinkCaption, v); }
    void SetChecked(bool v) override { all(&TCSTLinkedControl::LinkChecked, v); }
    void SetEnabled(bool v) override { all(&TCSTLinkedControl::LinkEnabled, v); }
    void SetHint(const QString& v) override { all(&TCSTLinkedControl::LinkHint, v); }
    void SetImageIndex(int v) override { all(&TCSTLinkedControl::LinkImageIndex, v); }
    void SetShortCut(quint16 v) override { all(&TCSTLinkedControl::LinkShortCut, v); }
    void SetVisible(bool v) override { all(&TCSTLinkedControl::LinkVisible, v); }
    // The item variants reach only the control at position `n` in Controls.
    void SetItemCaption(int n, const QString& v) override {
        one(n, &TCSTLinkedControl::LinkCaption, v);
    }
    void SetItemChecked(int n, bool v) override { one(n, &TCSTLinkedControl::LinkChecked, v); }
    void SetItemHint(int n, const QString& v) override { one(n, &TCSTLinkedControl::LinkHint, v); }
    void SetItemImageIndex(int n, int v) override { one(n, &TCSTLinkedControl::LinkImageIndex, v); }

    void ItemCountChanged() override { rebuild(); }
    void RelationChanged() override { rebuild(); }
    // When the action itself goes, only the entry's pointer is cleared. Any other component is
    // taken as one of the controls and dropped without deleting it.
    void ComponentRemoved(QObject* component) override {
        if (component == Action())
            m_item->ActionRemoved();
        else
            m_item->RemoveControl(component, false);
    }

private:
    // A setter may make a control go away (a hidden menu item's menu being
    // closed, say); the controls are read afresh for each one.
    template <typename V, typename Arg>
    void all(void (TCSTLinkedControl::*set)(Arg), const V& value) {
        // The list is a copy, and each control is checked again before its setter runs, because an
        // earlier setter may have removed it. Null or unlinked controls are skipped.
        const QList<QObject*> controls = m_item->Controls();
        for (QObject* c : controls)
            if (m_item->IndexOfControl(c) >= 0)
                if (auto* linked = dynamic_cast<TCSTLinkedControl*>(c))
                    (linked->*set)(value);
    }
    template <typename V, typename Arg>
    void one(int n, void (TCSTLinkedControl::*set)(Arg), const V& value) {
        // An `n` outside the current controls is ignored.
        if (n < 0 || n >= m_item->ControlCount())
            return;
        if (auto* linked = dynamic_cast<TCSTLinkedControl*>(m_item->Controls().at(n)))
            (linked->*set)(value);
    }
    // An entry that is not in a list with an owner has nobody to tell.
    void rebuild() {
        if (TCSTItemListOwner* owner = m_item->Owner())
            owner->EntryChanged(m_item);
    }
    TCSTItem* m_item;
};

} // namespace

// ---- TCSTItem ----

TCSTItem::TCSTItem(TCSTItemList* list)
    : m_list(list), m_link(std::make_unique<TCSTItemLink>(this)),
      m_watcher(std::make_unique<QObject>()) {}

// The link is released before the controls are deleted. Deleting them here means they do not
// outlive their entry.
TCSTItem::~TCSTItem() {
    m_link.reset();
    ClearControls(true);
}

TCSTItemListOwner* TCSTItem::Owner() const {
    return m_list ? m_list->Owner() : nullptr;
}

// The owner hears of the change only when the action actually differs. The link is re-pointed only
// when it holds another action.
void TCSTItem::SetCSTAction(TCSTAction* action) {
    if (m_action != action)
        if (TCSTItemListOwner* owner = Owner())
            owner->ListChanged();
    m_action = action;
    if (m_link->Action() != action)
        m_link->SetAction(action);
}

void TCSTItem::SetStyle(TCSTActionStyle style) {
    if (m_style != style)
        if (TCSTItemListOwner* owner = Owner())
            owner->ListChanged();
    m_style = style;
}

void TCSTItem::SetDefaultStyle(bool on) {
    if (m_defaultStyle != on)
        if (TCSTItemListOwner* owner = Owner())
            owner->ListChanged();
    m_defaultStyle = on;
}

// An entry without an owner uses asIcon as its default.
TCSTActionStyle TCSTItem::EffectiveStyle() const {
    const TCSTItemListOwner* owner = Owner();
    return EffectiveStyle(owner ? owner->DefStyle() : asIcon);
}

TCSTActionStyle TCSTItem::EffectiveStyle(TCSTActionStyle ownerStyle) const {
    return m_defaultStyle ? ownerStyle : m_style;
}

// Turning the nested list on clears the action first, which notifies the owner. The new list gets
// this entry's owner, so the nested entries report to the same bar. Turning it off sends no notice
// of its own.
void TCSTItem::SetHasSubItemList(bool on) {
    if (on == HasSubItemList())
        return;
    if (on) {
        SetCSTAction(nullptr);
        m_subList = std::make_unique<TCSTItemList>(Owner());
    } else {
        m_subList.reset();
    }
}

// Copying is skipped when `list` is the nested list itself, since Assign on itself would do
// nothing anyway.
void TCSTItem::SetSubItemList(const TCSTItemList* list) {
    if (!list) {
        SetHasSubItemList(false);
        return;
    }
    SetHasSubItemList(true);
    if (list != m_subList.get())
        m_subList->Assign(*list);
}

QString TCSTItem::SubItemListCaption() const {
    // The caption resolves through the owner's action list. Without an owner it comes back as
    // stored.
    return ResolveCaption(Owner() ? Owner()->OwnerActionList() : nullptr, m_subCaption);
}

QString TCSTItem::DisplayName() const {
    if (HasSubItemList())
        return QStringLiteral("--> ") + SubItemListCaption();
    return m_action ? m_action->Caption() : QString();
}

// A control destroyed but not yet dropped shows up here as null.
QList<QObject*> TCSTItem::Controls() const {
    QList<QObject*> out;
    out.reserve(m_controls.size());
    for (const QPointer<QObject>& c : m_controls)
        out.append(c.data());
    return out;
}

void TCSTItem::watch(QObject* control) {
    // The watcher is the connection's context, so the lambda cannot run after the entry, and its
    // watcher, are gone.
    QObject::connect(control, &QObject::destroyed, m_watcher.get(),
                     [this](QObject* gone) { RemoveControl(gone, false); });
}

void TCSTItem::AddControl(QObject* control) {
    if (!control)
        return;
    m_controls.append(control);
    watch(control);
}

// The new control is watched before the old one's connections to the watcher are cut, so only the
// replaced control stops reporting.
void TCSTItem::ReplaceControl(int index, QObject* control, bool destroyOld) {
    if (index < 0 || index >= m_controls.size() || !control)
        return;
    QPointer<QObject> old = m_controls[index];
    if (old == control)
        return;
    m_controls[index] = control;
    watch(control);
    if (old) {
        QObject::disconnect(old, nullptr, m_watcher.get(), nullptr);
        if (destroyOld)
            delete old.data();
    }
}

// Removes one slot per call: the first that either holds `control` or has gone null.
void TCSTItem::RemoveControl(QObject* control, bool destroy) {
    for (qsizetype i = 0; i < m_controls.size(); ++i) {
        // A control being destroyed already reads as null through its QPointer.
        if (m_controls[i] == control || m_controls[i].isNull()) {
            QPointer<QObject> c = m_controls.takeAt(i);
            if (c) {
                QObject::disconnect(c, nullptr, m_watcher.get(), nullptr);
                if (destroy)
                    delete c.data();
            }
            return;
        }
    }
}

void TCSTItem::ClearControls(bool destroy) {
    // The member is emptied before anything is deleted, so destroyed() notices during the loop
    // find nothing left to remove. Without `destroy` the controls survive but no longer report
    // their end to this entry.
    const QList<QPointer<QObject>> controls = std::exchange(m_controls, {});
    for (const QPointer<QObject>& c : controls) {
        if (!c)
            continue;
        QObject::disconnect(c, nullptr, m_watcher.get(), nullptr);
        if (destroy)
            delete c.data();
    }
}

int TCSTItem::IndexOfControl(const QObject* control) const {
    for (qsizetype i = 0; i < m_controls.size(); ++i)
        if (m_controls[i] == control)
            return int(i);
    return -1;
}

// The item number is the control's place plus FirstItemNo; the third control (index 2) with
// FirstItemNo 5 runs item 7.
bool TCSTItem::ClickControl(QObject* control, QObject* form) {
    const int index = IndexOfControl(control);
    if (index < 0 || !m_action)
        return false;
    return m_action->ExecuteItem(index + m_firstItemNo, form, control);
}

// Style, default flag and width are set directly, so only the action and the nested list produce
// owner notices. FirstItemNo and the controls are not copied.
void TCSTItem::Assign(const TCSTItem& other) {
    if (&other == this)
        return;
    ClearControls(true);
    SetCSTAction(other.m_action);
    m_style = other.m_style;
    m_defaultStyle = other.m_defaultStyle;
    m_width = other.m_width;
    SetHasSubItemList(other.HasSubItemList());
    if (m_subList && other.m_subList)
        m_subList->Assign(*other.m_subList);
    m_subCaption = other.m_subCaption;
    m_subImage = other.m_subImage;
}

bool TCSTItem::SameAs(const TCSTItem& other) const {
    if (HasSubItemList() != other.HasSubItemList())
        return false;
    // A nested-list entry compares its raw caption, image and entries; its own style and width are
    // not looked at.
    if (HasSubItemList())
        return m_subCaption == other.m_subCaption && m_subImage == other.m_subImage &&
               m_subList->SameAs(*other.m_subList);
    // By name: lists of two windows (or before and after a reload) compare equal.
    const QString mine = m_action ? m_action->Name() : QString();
    const QString theirs = other.m_action ? other.m_action->Name() : QString();
    return mine == theirs && m_defaultStyle == other.m_defaultStyle &&
           (m_defaultStyle || m_style == other.m_style) && m_width == other.m_width;
}

QString TCSTItem::ResolveCaption(TCSTActionList* list, const QString& text) {
    // "%%21" and a lone "%" are literal text, not language strings.
    if (!list || !list->OnSubstituteMacros || text.size() < 2 || text[0] != QLatin1Char('%') ||
        text[1] == QLatin1Char('%'))
        return text;
    // The handler rewrites a copy; the stored text never changes.
    QString out = text;
    list->OnSubstituteMacros(list, out);
    return out;
}

// ---- TCSTItemList ----

TCSTItemList::~TCSTItemList() = default;

TCSTItem* TCSTItemList::Add() {
    if (m_owner)
        m_owner->ListChanged();
    m_items.push_back(std::make_unique<TCSTItem>(this));
    return m_items.back().get();
}

// The index is clamped: -3 inserts at the front, and anything past the end appends.
TCSTItem* TCSTItemList::Insert(int index) {
    index = std::clamp(index, 0, Count());
    if (m_owner)
        m_owner->ListChanged();
    auto it = m_items.insert(m_items.begin() + index, std::make_unique<TCSTItem>(this));
    return it->get();
}

// Erasing destroys the entry, and with it the controls it holds.
void TCSTItemList::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    if (m_owner)
        m_owner->ListChanged();
    m_items.erase(m_items.begin() + index);
}

void TCSTItemList::Move(int from, int to) {
    if (from < 0 || from >= Count())
        return;
    // `to` is clamped to the last index, so a target past the end moves the entry to the end.
    to = std::clamp(to, 0, Count() - 1);
    if (from == to)
        return;
    if (m_owner)
        m_owner->ListChanged();
    std::unique_ptr<TCSTItem> moved = std::move(m_items[from]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(moved));
}

int TCSTItemList::IndexOf(const TCSTItem* item) const {
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].get() == item)
            return i;
    return -1;
}

void TCSTItemList::Clear() {
    // Clearing an empty list sends no notice.
    if (m_owner && !m_items.empty())
        m_owner->ListChanged();
    m_items.clear();
}

void TCSTItemList::Assign(const TCSTItemList& other) {
    if (&other == this)
        return;
    // Each copied entry arrives through Add, so the owner hears one ListChanged per entry.
    Clear();
    for (const auto& item : other.m_items)
        Add()->Assign(*item);
}

bool TCSTItemList::SameAs(const TCSTItemList& other) const {
    if (Count() != other.Count())
        return false;
    // Order matters: the same entries in another order do not compare equal.
    for (int i = 0; i < Count(); ++i)
        if (!m_items[size_t(i)]->SameAs(*other.m_items[size_t(i)]))
            return false;
    return true;
}

TCSTItem* TCSTItemList::FindItemByControl(const QObject* control) const {
    if (!control)
        return nullptr;
    // Each entry's own controls are checked before its nested list, depth first.
    for (const auto& item : m_items) {
        if (item->IndexOfControl(control) >= 0)
            return item.get();
        if (item->SubItemList())
            if (TCSTItem* found = item->SubItemList()->FindItemByControl(control))
                return found;
    }
    return nullptr;
}

} // namespace tessaro
