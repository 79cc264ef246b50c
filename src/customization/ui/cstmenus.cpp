/*
 * Builds Qt menus, menu bars and toolbars from the customizable item lists of an action list,
 * linking each item made back to its entry. A TCSTMenuContext, owned by the surface it serves,
 * records which items carry sub menus. Those sub menus start with a disabled placeholder and are
 * filled by FillSubMenu when about to show, either from a nested item list or by copying a menu an
 * action supplies. Items made here carry a property, so rebuilds remove only them. Bars follow
 * later changes of their source through a queued rebuild, and TCSTContextPopup rebuilds and
 * refreshes its checks before it shows.
 */
#include "customization/ui/cstmenus.h"

#include "customization/cstactionlist.h"
#include "customization/cstpersistence.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenudrawing.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidgetAction>

#include <exception>

namespace tessaro {

namespace {

// kMade marks actions built here, so rebuilds delete only those; kEmpty marks the placeholder, so
// a real item with the same caption is not taken for it.
const char* const kMade = "tessaroMade";
const char* const kEmpty = "tessaroEmpty";

// Copies of an action menu nest no deeper than this: a menu that holds itself
// must not recurse without end.
constexpr int kMaxCopyDepth = 8;

QString emptyCaption() {
    return QStringLiteral("<empty>");
}

// The placeholder stands in while a sub menu has no real items; dropEmptyItem removes it once the
// menu is filled.
void addEmptyItem(QMenu* menu) {
    auto* empty = new QAction(emptyCaption(), menu);
    empty->setEnabled(false);
    empty->setProperty(kEmpty, true);
    menu->addAction(empty);
}

// Destroys the items of `w` together with their sub menus.
void destroyItems(QWidget* w, bool onlyOurs) {
    // Iterates a copy because removeAction changes the list. A sub menu is deleted only when w
    // owns it, and an action only when w owns it or it was made here; other actions are just
    // removed from w.
    const QList<QAction*> items = w->actions();
    for (QAction* a : items) {
        if (onlyOurs && !a->property(kMade).toBool())
            continue;
        w->removeAction(a);
        if (auto* sub = a->menu<QMenu*>(); sub && sub->parent() == w)
            delete sub;
        if (a->parent() == w || a->property(kMade).toBool())
            delete a;
    }
    // Groups emptied by the deletions go; groups that still hold actions stay.
    const QList<QActionGroup*> groups = w->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly);
    for (QActionGroup* g : groups)
        if (g->actions().isEmpty())
            delete g;
}

QMenu* newSubMenu(TCSTMenuContext& ctx, TCSTMenuItem* item, QWidget* parent) {
    auto* sub = new QMenu(parent);
    sub->setTitle(item->Caption());
    addEmptyItem(sub);
    item->setMenu(sub);
    // An item destroyed with its entry (a reloaded list) takes its sub menu along.
    QObject::connect(item, &QObject::destroyed, sub, &QObject::deleteLater);
    // The context or the item may be gone by the time the menu shows, hence the guards.
    QPointer<TCSTMenuContext> guard(&ctx);
    QPointer<TCSTMenuItem> owner(item);
    QObject::connect(sub, &QMenu::aboutToShow, sub, [guard, owner, sub] {
        if (!guard || !owner)
            return;
        // With RefillOnOpen, a filled sub menu goes back to the placeholder and is marked
        // unfilled, so FillSubMenu builds it anew. Without it, FillSubMenu returns at once for a
        // filled menu and the old items stay.
        if (guard->RefillOnOpen()) {
            if (TSubMenuItem* rec = guard->FindSubMenuItem(owner); rec && rec->Filled) {
                destroyItems(sub, false);
                addEmptyItem(sub);
                // Looked up again: deleting items runs destroyed handlers that erase records from
                // the context's vector, which can move or remove rec.
                if ((rec = guard->FindSubMenuItem(owner)))
                    rec->Filled = false;
            }
        }
        FillSubMenu(*guard, owner);
        CollapseSeparators(sub);
    });
    return sub;
}

// Runs the action for item `n` and shows the checked state the action has
// afterwards (Qt toggled the item on its own before the handler ran).
// The form is the menu's at the time of the click: a menu is built first and
// told which frame it pops up for afterwards.
void routeClick(TCSTMenuItem* item, TCSTAction* action, int n, TCSTMenuContext& menu) {
    QPointer<TCSTAction> a(action);
    QPointer<TCSTMenuItem> self(item);
    QPointer<TCSTMenuContext> ctx(&menu);
    QObject::connect(item, &QAction::triggered, item, [a, self, n, ctx] {
        if (!a)
            return;
        QPointer<QObject> f(ctx ? ctx->Form() : nullptr);
        const bool wasCheckable = self->isCheckable();
        // The item and its group peers are collected as QPointers before the action runs, since
        // the handler may delete them; afterwards each survivor takes the checked state the action
        // reports.
        QList<QPointer<QAction>> shown{self.data()};
        if (QActionGroup* g = self->actionGroup())
            for (QAction* other : g->actions())
                if (other != self)
                    shown << other;
        a->ExecuteItem(n, f, self);
        // ExecuteItem may destroy the action, so it is checked again before its state is read.
        if (!a || !wasCheckable)
            return;
        for (const QPointer<QAction>& item : shown) {
            if (!item)
                continue;
            TMultiItemParams p;
            // Each item's data holds its own item number (set in setUpActionItem), so every radio
            // peer asks for its own state.
            a->GetItemParams(item->data().toInt(), p, ioMenu);
            item->setChecked(p.Checked != 0);
        }
    });
}

void setUpActionItem(TCSTMenuContext& ctx, TCSTItem& entry, TCSTMenuItem* item, int n) {
    TCSTAction* a = entry.CSTAction();
    TMultiItemParams p;
    a->GetItemParams(n, p, ioMenu);
    item->SetCaption(ShownCaption(a, p.Caption));
    item->setStatusTip(p.Hint);
    item->SetImage(a->GetImageList(false, false), p.ImageIndex);
    // Checkable when the action relates its items (any relation but mirNone), reports this item
    // checked, or is checkable itself.
    const bool checkable = a->MARelation() != mirNone || p.Checked != 0 || a->isCheckable();
    item->setCheckable(checkable);
    item->setChecked(p.Checked != 0);
    item->setEnabled(a->Enabled());
    item->setVisible(a->Visible());
    // Bold default only when the context has a default action and it is this one.
    item->SetDefault(ctx.DefaultAction() && ctx.DefaultAction() == a);
    // The item number in data lets the click handler and refreshChecks ask the action about this
    // item.
    item->setData(n);
}

void buildActionItems(TCSTMenuContext& ctx, TCSTItem& entry, QWidget* parent,
                      TCSTActionStyle style) {
    TCSTAction* a = entry.CSTAction();
    const int count = a->MAItemCount();
    const TCSTActionKind kind = a->Kind();
    // Radio items of one entry draw as one group; which one is on stays the
    // action's business (the click restores what it reports).
    QActionGroup* radio = nullptr;
    // A group is made only when at least one item will be made. ExclusiveOptional lets it hold no
    // checked item, for an action that reports none.
    if (a->MARelation() == mirRadioItems && kind != akSeparator && count > entry.FirstItemNo()) {
        radio = new QActionGroup(parent);
        radio->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    // One item per action item, from the entry's first item number up to MAItemCount: FirstItemNo
    // 2 and a count of 5 make items 2, 3 and 4.
    for (int n = entry.FirstItemNo(); n < count; ++n) {
        auto* item = new TCSTMenuItem(parent);
        item->setProperty(kMade, true);
        item->SetEntry(&entry);
        item->SetItemNo(n);
        if (kind == akSeparator) {
            item->setSeparator(true);
        } else if (!a->AdjustContextMenu(n, item)) {
            setUpActionItem(ctx, entry, item, n);
            // Menu, drop-down and combo kinds get a sub menu filled on demand instead of a click
            // handler.
            if (kind == akMenu || kind == akDropDown || kind == akCombo) {
                newSubMenu(ctx, item, parent);
                ctx.AddSubMenuItem({&entry, item, false, n, false});
            } else {
                routeClick(item, a, n, ctx);
                if (n == entry.FirstItemNo())
                    item->SetShortCut(a->Shortcuts().ShortcutCount() > 0
                                          ? a->Shortcuts().ShortcutAt(0)
                                          : quint16(0));
            }
        }
        if (style == asText)
            item->SetShowImage(false);
        if (radio)
            item->setActionGroup(radio);
        parent->addAction(item);
        entry.AddControl(item);
    }
}

// Copies `source`'s items into `target`, reusing the items already there.
void copyMenu(QMenu* source, QWidget* target, int depth) {
    // Items are matched by position: target item i takes source item i's state, extra target items
    // are removed and missing ones created. A reused item first loses every triggered connection
    // and any sub menu it owns.
    const QList<QAction*> from = source->actions();
    QList<QAction*> to = target->actions();
    qsizetype i = 0;
    for (QAction* s : from) {
        QAction* t = nullptr;
        if (i < to.size()) {
            t = to[i];
            QObject::disconnect(t, &QAction::triggered, nullptr, nullptr);
            if (auto* old = t->menu<QMenu*>(); old && old->parent() == target) {
                t->setMenu(static_cast<QMenu*>(nullptr));
                delete old;
            }
        } else {
            t = new TCSTMenuItem(target);
            t->setProperty(kMade, true);
            target->addAction(t);
        }
        ++i;
        t->setProperty(kEmpty, false);
        t->setSeparator(s->isSeparator());
        t->setText(s->text());
        t->setCheckable(s->isCheckable());
        t->setChecked(s->isChecked());
        t->setFont(s->font());
        t->setEnabled(s->isEnabled());
        t->setStatusTip(s->statusTip());
        t->setWhatsThis(s->whatsThis());
        t->setIcon(s->icon());
        t->setData(s->data());
        t->setVisible(s->isVisible());
        // Copies join no action group; a source item from an exclusive group is marked only
        // through the tessaroRadioItem property.
        t->setActionGroup(nullptr);
        t->setProperty("tessaroRadioItem", s->actionGroup() && s->actionGroup()->isExclusive());
        QPointer<QAction> src(s);
        // Triggering a copy triggers its source action, which runs the source's handlers; once the
        // source is gone the click does nothing.
        QObject::connect(t, &QAction::triggered, t, [src] {
            if (src)
                src->trigger();
        });
        // aboutToShow is emitted on the source first, so a source filled on demand fills before it
        // is copied. Nesting stops at kMaxCopyDepth; deeper sub menus are not copied.
        if (auto* subSource = s->menu<QMenu*>(); subSource && depth < kMaxCopyDepth) {
            auto* sub = new QMenu(target);
            sub->setTitle(s->text());
            Q_EMIT subSource->aboutToShow();
            copyMenu(subSource, sub, depth + 1);
            t->setMenu(sub);
        }
    }
    // Old items beyond the source's count go, with any sub menu the target owns.
    for (; i < to.size(); ++i) {
        target->removeAction(to[i]);
        if (auto* old = to[i]->menu<QMenu*>(); old && old->parent() == target)
            delete old;
        delete to[i];
    }
}

// Drops the placeholder once real items are there.
void dropEmptyItem(QMenu* menu) {
    const QList<QAction*> items = menu->actions();
    // With fewer than two items the placeholder, if present, is alone and stays.
    if (items.size() < 2)
        return;
    for (QAction* a : items) {
        // Caption and property must both match, so a real item with that caption stays.
        if (a->text() == emptyCaption() && a->property(kEmpty).toBool()) {
            menu->removeAction(a);
            delete a;
            return;
        }
    }
}

} // namespace

// ---- TCSTMenuContext ----

TCSTMenuContext::TCSTMenuContext(TCSTActionList* list, TCSTActionStyle defStyle, QObject* parent)
    : QObject(parent), m_list(list), m_defStyle(defStyle) {}

void TCSTMenuContext::AddSubMenuItem(const TSubMenuItem& record) {
    m_subMenus.push_back(record);
    // A new item may come to live at a destroyed one's address; its record
    // must not be found for it.
    connect(record.MenuItem, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase_if(m_subMenus, [gone](const TSubMenuItem& r) { return r.MenuItem == gone; });
    });
    // An entry that forgot the item (another menu was built from its list
    // since) can go while the item stays; its record goes with it.
    TCSTItem* entry = record.Entry;
    if (!entry)
        return;
    connect(entry->Lifetime(), &QObject::destroyed, this, [this, entry] {
        std::erase_if(m_subMenus, [entry](const TSubMenuItem& r) { return r.Entry == entry; });
    });
}

// The pointer points into the vector; any record added or erased can invalidate it, so callers
// copy the record or look it up again.
TSubMenuItem* TCSTMenuContext::FindSubMenuItem(const QObject* menuItem) {
    for (TSubMenuItem& r : m_subMenus)
        if (r.MenuItem == menuItem)
            return &r;
    return nullptr;
}

// ---- Menus ----

void BuildMenuItems(TCSTMenuContext& menu, TCSTItemList& list, QWidget* parent) {
    // Every entry forgets its controls first, so it links only to the items about to be made.
    for (int i = 0; i < list.Count(); ++i)
        list.Items(i)->ClearControls(false);
    for (int i = 0; i < list.Count(); ++i) {
        TCSTItem& entry = *list.Items(i);
        const TCSTActionStyle style = entry.EffectiveStyle(menu.DefStyle());
        // A nested-list entry becomes one sub menu item driven by the context's sub-menu action;
        // text-only style passes image index -1.
        if (entry.HasSubItemList()) {
            entry.SetCSTAction(menu.SubMenuAction());
            auto* item = new TCSTMenuItem(parent);
            item->setProperty(kMade, true);
            item->SetEntry(&entry);
            item->SetFollowsAction(false);
            item->SetCaption(entry.SubItemListCaption());
            item->SetImage(menu.ActionList() ? menu.ActionList()->Images() : nullptr,
                           style == asText ? -1 : entry.SubItemListImageIndex());
            newSubMenu(menu, item, parent);
            menu.AddSubMenuItem({&entry, item, false, 0, true});
            parent->addAction(item);
            entry.AddControl(item);
            continue;
        }
        TCSTAction* a = entry.CSTAction();
        // Entries without an action, or whose action may not appear in context menus, make
        // nothing.
        if (!a || !a->Options().Has(aoCanBeInContextMenu))
            continue;
        buildActionItems(menu, entry, parent, style);
    }
    // Only a QMenu parent has its separators collapsed here; a menu bar keeps them as built.
    if (auto* m = qobject_cast<QMenu*>(parent))
        CollapseSeparators(m);
}

void FillSubMenu(TCSTMenuContext& menu, QAction* menuItem) {
    TSubMenuItem* rec = menu.FindSubMenuItem(menuItem);
    // Unknown items and filled ones return at once, so repeated shows do not build again.
    if (!rec || rec->Filled)
        return;
    QMenu* sub = menuItem->menu<QMenu*>();
    if (!sub)
        return;
    // Building adds records, which may move this one.
    const TSubMenuItem r = *rec;
    if (r.IsSubList) {
        if (!r.Entry->SubItemList())
            return;
        BuildMenuItems(menu, *r.Entry->SubItemList(), sub);
    } else {
        TCSTAction* a = r.Entry->CSTAction();
        QObject* source = a ? a->GetItemMenu(r.ItemNo) : nullptr;
        if (!source)
            return;
        // A customizable context menu is built into a temporary menu with a context of its own,
        // using the menu's list or else this context's, then copied into the sub menu.
        if (auto* cm = qobject_cast<TCSTContextMenu*>(source)) {
            TCSTActionList* list = cm->CSTActionList() ? cm->CSTActionList() : menu.ActionList();
            QMenu temp;
            TCSTMenuContext tempCtx(list, cm->DefStyle(), &temp);
            tempCtx.SetDefaultAction(cm->DefaultAction());
            tempCtx.SetSubMenuAction(cm->SubMenuAction());
            BuildMenuItems(tempCtx, *cm->ItemList(), &temp);
            copyMenu(&temp, sub, 0);
            // The copy took the entries' links from the menu's own popup.
            cm->SetBuilt(false);
        } else if (auto* qm = qobject_cast<QMenu*>(source)) {
            // A source that is this very sub menu is not copied into itself.
            if (qm == sub)
                return;
            Q_EMIT qm->aboutToShow();
            copyMenu(qm, sub, 0);
        } else {
            return;
        }
        // copyMenu reuses the placeholder as its first item, or deletes it when the source is
        // empty, so an empty result gets a new one.
        if (sub->actions().isEmpty())
            addEmptyItem(sub);
    }
    dropEmptyItem(sub);
    // The placeholder counted as an item while the new ones were sorted out.
    CollapseSeparators(sub);
    // Looked up again because building may have moved the record.
    if (TSubMenuItem* again = menu.FindSubMenuItem(menuItem))
        again->Filled = true;
}

void CollapseSeparators(QMenu* menu) {
    // Hides leading, trailing and repeated separators; hidden items count as absent. A separator
    // waits after a visible item and shows only when another visible item follows. Example: sep,
    // A, sep, sep, B, sep shows A, the first middle separator, then B.
    QAction* pending = nullptr;
    bool anyShown = false;
    const QList<QAction*> items = menu->actions();
    for (QAction* a : items) {
        if (a->isSeparator()) {
            if (anyShown && !pending)
                pending = a;
            else
                a->setVisible(false);
        } else if (a->isVisible()) {
            if (pending)
                pending->setVisible(true);
            pending = nullptr;
            anyShown = true;
        }
    }
    if (pending)
        pending->setVisible(false);
}

// ---- The main window's surfaces ----

namespace {

TCSTToolbar* findToolbar(TCSTActionList& actions, const QString& name) {
    // The list's own lookup by name comes first; after that, any toolbar whose caption, as stored
    // or resolved through the action list, equals the name.
    TCSTToolbarItemList& bars = ToolbarsOf(actions);
    if (TCSTToolbar* bar = bars.FindToolbar(name))
        return bar;
    for (int i = 0; i < bars.Count(); ++i)
        if (TCSTToolbar* bar = bars.Items(i).Toolbar;
            bar &&
            (bar->Caption() == name || TCSTItem::ResolveCaption(&actions, bar->Caption()) == name))
            return bar;
    return nullptr;
}

void loadIfNeeded(TCSTContextMenu& menu, TCSTPersistence* store) {
    // Loads at most once per menu and not at all without a store. Marking the menu loaded after a
    // failure keeps later shows from trying the store again.
    if (!store || menu.Loaded())
        return;
    try {
        store->LoadContextMenuFromRegistry(menu);
    } catch (const std::exception&) {
        // A damaged store leaves the menu as declared; it still shows.
        menu.SetLoaded(true);
    }
}

void fillContextMenu(QMenu* target, TCSTContextMenu& cm, TCSTActionList& actions) {
    // Only the items made here and the previous context go, so other actions in target stay. The
    // new context is target's child and dies with it; its form is the window of target's parent
    // widget.
    destroyItems(target, true);
    delete target->findChild<TCSTMenuContext*>(QString(), Qt::FindDirectChildrenOnly);
    auto* ctx = new TCSTMenuContext(cm.CSTActionList() ? cm.CSTActionList() : &actions,
                                    cm.DefStyle(), target);
    ctx->SetDefaultAction(cm.DefaultAction());
    ctx->SetSubMenuAction(cm.SubMenuAction());
    ctx->SetForm(target->parentWidget() ? target->parentWidget()->window() : nullptr);
    BuildMenuItems(*ctx, *cm.ItemList(), target);
    // Callers that are not the menu's own popup mark it unbuilt again right after.
    cm.SetBuilt(true);
}

// Builds `bar` again, once, after the source toolbar's entries changed: after
// the current event, so that a click handler that changed an action's item
// count does not lose its button under its feet.
template <typename Bar>
void followRebuilds(Bar* bar, TCSTToolbar* source, TCSTActionList& actions,
                    bool (*build)(Bar*, TCSTActionList&, const QString&)) {
    // The source is stored on the bar, so the connection is made once per source; rebuilding from
    // the same source adds no second one.
    if (qvariant_cast<QObject*>(bar->property("tessaroSource")) == source)
        return;
    bar->setProperty("tessaroSource", QVariant::fromValue<QObject*>(source));
    QPointer<TCSTActionList> list(&actions);
    QPointer<TCSTToolbar> from(source);
    QObject::connect(source, &TCSTToolbar::rebuildRequested, bar, [bar, list, from, build] {
        // Several requests before the queued call runs collapse into one rebuild through the
        // pending flag.
        if (bar->property("tessaroRebuildPending").toBool())
            return;
        bar->setProperty("tessaroRebuildPending", true);
        QMetaObject::invokeMethod(
            bar,
            [bar, list, from, build] {
                bar->setProperty("tessaroRebuildPending", false);
                // Builds only while the list and source still exist and the bar still follows that
                // source, by the source's object name.
                if (list && from &&
                    qvariant_cast<QObject*>(bar->property("tessaroSource")) == from.data())
                    build(bar, *list, from->objectName());
            },
            Qt::QueuedConnection);
    });
}

} // namespace

bool BuildMenuBar(QMenuBar* bar, TCSTActionList& actions, const QString& itemListName) {
    TCSTToolbar* source = findToolbar(actions, itemListName);
    // Returns false and leaves the bar as it is when the bar is null or no toolbar matches.
    if (!bar || !source)
        return false;
    destroyItems(bar, true);
    delete bar->findChild<TCSTMenuContext*>(QString(), Qt::FindDirectChildrenOnly);
    auto* ctx = new TCSTMenuContext(&actions, source->DefStyle(), bar);
    ctx->SetSubMenuAction(source->SubMenuAction());
    ctx->SetForm(bar->window());
    // With RefillOnOpen the bar's sub menus are rebuilt each time they open.
    ctx->SetRefillOnOpen(true);
    BuildMenuItems(*ctx, *source->ItemList(), bar);
    followRebuilds(bar, source, actions, &BuildMenuBar);
    return true;
}

QMenu* MakeSubListMenu(TCSTItem& entry, TCSTActionList& actions, TCSTAction* subMenuAction,
                       QWidget* owner, QObject* form) {
    auto* menu = new QMenu(owner);
    auto* ctx = new TCSTMenuContext(&actions, asBoth, menu);
    ctx->SetSubMenuAction(subMenuAction);
    ctx->SetForm(form);
    ctx->SetRefillOnOpen(true);
    // The entry's lifetime object tells whether the entry still exists when the menu shows.
    QPointer<QObject> alive(entry.Lifetime());
    TCSTItem* e = &entry;
    // Items made here are rebuilt from the entry's nested list on every show; if none remain a
    // placeholder is added.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, ctx, e, alive] {
        destroyItems(menu, true);
        if (alive && e->SubItemList())
            BuildMenuItems(*ctx, *e->SubItemList(), menu);
        if (menu->actions().isEmpty())
            addEmptyItem(menu);
    });
    return menu;
}

bool BuildToolBar(QToolBar* bar, TCSTActionList& actions, const QString& toolbarName) {
    TCSTToolbar* source = findToolbar(actions, toolbarName);
    if (!bar || !source)
        return false;
    // Our bar actions own their widgets: deleting them unlinks the controls.
    // Controls another widget made for the same entries are only forgotten.
    const QList<QAction*> old = bar->actions();
    for (QAction* a : old)
        if (a->property(kMade).toBool())
            delete a;
    TCSTItemList& list = *source->ItemList();
    for (int i = 0; i < list.Count(); ++i)
        list.Items(i)->ClearControls(false);

    const Qt::Orientation o = bar->orientation();
    // Icon height plus 6, at least 22: 24-pixel icons give 30.
    const int barSize = qMax(22, bar->iconSize().height() + 6);
    for (int i = 0; i < list.Count(); ++i) {
        TCSTItem& entry = *list.Items(i);
        // A nested-list entry makes one control; an action entry makes one per action item;
        // entries with neither are skipped.
        int count = 1;
        if (entry.HasSubItemList())
            entry.SetCSTAction(source->SubMenuAction());
        else if (entry.CSTAction())
            count = entry.CSTAction()->MAItemCount();
        else
            continue;
        for (int n = entry.FirstItemNo(); n < count; ++n) {
            QObject* control = nullptr;
            // Items whose control cannot be made or is not a widget are skipped.
            if (!CreateItemControl(entry, source, bar, barSize, n, &control) ||
                !control->isWidgetType())
                continue;
            ApplyItemOrientation(entry, source, bar, barSize, o, n);
            ApplyItemStyle(entry, source, bar, entry.EffectiveStyle(), n);
            // The widget placed is the one the entry holds at n - FirstItemNo once orientation and
            // style are applied.
            control = entry.Controls().value(n - entry.FirstItemNo());
            auto* w = qobject_cast<QWidget*>(control);
            if (!w)
                continue;
            QAction* wa = bar->addWidget(w);
            wa->setProperty(kMade, true);
            // Each bar action is shown or hidden by the item's rule for the bar's orientation.
            wa->setVisible(IsItemControlVisible(entry, n, o == Qt::Vertical));
            auto* b = qobject_cast<TCSTButton*>(w);
            if (b)
                b->SetBarAction(wa);
            // Buttons of nested-list entries get a drop menu that rebuilds on show, with the bar's
            // window as form.
            if (b && entry.HasSubItemList())
                b->setMenu(
                    MakeSubListMenu(entry, actions, source->SubMenuAction(), b, bar->window()));
        }
    }
    followRebuilds(bar, source, actions, &BuildToolBar);
    return true;
}

TCSTContextMenu* FindContextMenu(TCSTActionList& actions, const QString& name) {
    TCSTCtxMenuItemList& menus = ContextMenusOf(actions);
    // Every object name is checked before any list name, so an object name match wins.
    for (int i = 0; i < menus.Count(); ++i)
        if (TCSTContextMenu* m = menus.Items(i).Menu; m && m->objectName() == name)
            return m;
    for (int i = 0; i < menus.Count(); ++i)
        if (menus.Items(i).MenuName == name)
            return menus.Items(i).Menu;
    return nullptr;
}

QMenu* BuildContextMenu(TCSTActionList& actions, const QString& contextMenuName, QWidget* parent,
                        TCSTPersistence* store) {
    TCSTContextMenu* cm = FindContextMenu(actions, contextMenuName);
    if (!cm)
        return nullptr;
    loadIfNeeded(*cm, store);
    // The menu is parented to `parent`; with none, only a connection like PopupContextMenu's
    // deletes it.
    auto* menu = new QMenu(parent);
    fillContextMenu(menu, *cm, actions);
    // This menu took the entries' links: the menu's own popup builds again.
    cm->SetBuilt(false);
    // Separators are collapsed again on each show, against the visibility the items have then.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { CollapseSeparators(menu); });
    return menu;
}

bool PopupContextMenu(TCSTActionList& actions, const QString& name, const QPoint& globalPos,
                      TCSTPersistence* store) {
    QMenu* menu = BuildContextMenu(actions, name, nullptr, store);
    if (!menu)
        return false;
    // Deferred: a clicked item runs after the menu has hidden.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(globalPos);
    return true;
}

bool FillTrayMenu(QMenu* menu, TCSTActionList& actions, TCSTPersistence* store,
                  const QString& name) {
    TCSTContextMenu* cm = FindContextMenu(actions, name);
    if (!menu || !cm)
        return false;
    loadIfNeeded(*cm, store);
    fillContextMenu(menu, *cm, actions);
    cm->SetBuilt(false);
    // The refill-on-show connection is made once per menu, tracked by a property, so repeated
    // calls do not stack handlers.
    if (!menu->property("tessaroTrayMenu").toBool()) {
        menu->setProperty("tessaroTrayMenu", true);
        QPointer<TCSTContextMenu> source(cm);
        QPointer<TCSTActionList> list(&actions);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, source, list] {
            if (source && list) {
                fillContextMenu(menu, *source, *list);
                source->SetBuilt(false);
            }
        });
    }
    return true;
}

// ---- TCSTContextPopup ----

TCSTContextPopup::TCSTContextPopup(TCSTContextMenu& source, TCSTActionList& actions,
                                   TCSTPersistence* store, QWidget* parent)
    : QMenu(parent), m_source(&source), m_actions(&actions), m_store(store) {
    setObjectName(source.objectName());
    setAccessibleName(source.objectName());
    // The accessible name ends as the list name of the last list entry pointing at this menu, or
    // stays the object name when none does.
    for (int i = 0; i < ContextMenusOf(actions).Count(); ++i)
        if (ContextMenusOf(actions).Items(i).Menu == &source)
            setAccessibleName(ContextMenusOf(actions).Items(i).MenuName);
    // Whoever shows it (Popup, a tray), it is prepared first.
    connect(this, &QMenu::aboutToShow, this, &TCSTContextPopup::PreparePopup);
    // Its items draw themselves the same on every theme.
    setStyle(TCSTMenuItemStyle::Instance());
}

void TCSTContextPopup::Popup(const QPoint& globalPos, QObject* form) {
    // Ignored during a rebuild or once the source is gone. The form is kept for PreparePopup,
    // which runs on aboutToShow.
    if (m_building || !m_source)
        return;
    m_form = form;
    popup(globalPos);
}

void TCSTContextPopup::Rebuild() {
    if (!m_source || !m_actions || m_building)
        return;
    // m_building keeps Popup, PreparePopup and Rebuild from running while items are being made.
    m_building = true;
    loadIfNeeded(*m_source, m_store);
    destroyItems(this, true);
    // Deleting the old context drops its records before new items come.
    delete m_ctx.data();
    TCSTContextMenu& cm = *m_source;
    m_ctx = new TCSTMenuContext(cm.CSTActionList() ? cm.CSTActionList() : m_actions.data(),
                                cm.DefStyle(), this);
    m_ctx->SetDefaultAction(cm.DefaultAction());
    m_ctx->SetSubMenuAction(cm.SubMenuAction());
    BuildMenuItems(*m_ctx, *cm.ItemList(), this);
    cm.SetBuilt(true);
    ++m_buildCount;
    m_building = false;
}

void TCSTContextPopup::PreparePopup() {
    if (!m_source || !m_actions || m_building)
        return;
    bool needRebuild = false;
    // The handler may ask for a rebuild by setting needRebuild.
    if (OnPreparePopup)
        OnPreparePopup(this, needRebuild);
    loadIfNeeded(*m_source, m_store);
    // Rebuilds when the menu is marked unbuilt (another build took the entries' links), when no
    // context exists yet, or on request.
    if (!m_source->Built() || !m_ctx || needRebuild)
        Rebuild();
    if (!m_ctx)
        return;
    // The form passed to Popup comes first, else the window of the parent widget.
    m_ctx->SetForm(m_form ? m_form.data() : (parentWidget() ? parentWidget()->window() : nullptr));
    // Action menus show their source as it is now; a nested list stays filled
    // until the next rebuild.
    const std::vector<TSubMenuItem> records = m_ctx->SubMenuItems();
    for (const TSubMenuItem& r : records) {
        if (r.IsSubList && r.Filled)
            continue;
        auto* item = qobject_cast<QAction*>(r.MenuItem);
        QMenu* sub = item ? item->menu<QMenu*>() : nullptr;
        if (!sub)
            continue;
        destroyItems(sub, false);
        addEmptyItem(sub);
        if (TSubMenuItem* again = m_ctx->FindSubMenuItem(r.MenuItem))
            again->Filled = false;
    }
    refreshChecks(*m_source->ItemList());
    CollapseSeparators(this);
    // Its sub menus draw their items as it does.
    for (QMenu* sub : findChildren<QMenu*>())
        if (sub->style() != style())
            sub->setStyle(style());
}

void TCSTContextPopup::refreshChecks(TCSTItemList& list) {
    // Recurses into nested lists. For each action entry, Update runs first, then each linked item
    // that follows its action takes the enabled state and, if checkable, the checked state;
    // nested-list items do not follow an action.
    for (int i = 0; i < list.Count(); ++i) {
        TCSTItem& entry = *list.Items(i);
        if (entry.HasSubItemList()) {
            if (entry.SubItemList())
                refreshChecks(*entry.SubItemList());
            continue;
        }
        TCSTAction* a = entry.CSTAction();
        if (!a || !a->Options().Has(aoCanBeInContextMenu) || a->Kind() == akSeparator)
            continue;
        a->Update();
        for (QObject* control : entry.Controls()) {
            auto* item = qobject_cast<TCSTMenuItem*>(control);
            if (!item || !item->FollowsAction())
                continue;
            TMultiItemParams p;
            a->GetItemParams(item->ItemNo(), p, ioMenu);
            if (item->isCheckable())
                item->setChecked(p.Checked != 0);
            item->setEnabled(a->Enabled());
        }
    }
}

TCSTContextPopup* ContextPopupOf(TCSTActionList& actions, const QString& name,
                                 TCSTPersistence* store, QWidget* parent) {
    // One popup per context menu, kept in a property; later calls return it whatever store and
    // parent they pass.
    TCSTContextMenu* cm = FindContextMenu(actions, name);
    if (!cm)
        return nullptr;
    const char* const key = "tessaroPopup";
    if (auto* existing =
            qobject_cast<TCSTContextPopup*>(qvariant_cast<QObject*>(cm->property(key))))
        return existing;
    auto* popup = new TCSTContextPopup(*cm, actions, store, parent);
    cm->setProperty(key, QVariant::fromValue<QObject*>(popup));
    // Items die before the entries they are linked to.
    QObject::connect(cm, &QObject::destroyed, popup, [popup] { delete popup; });
    QPointer<TCSTContextMenu> source(cm);
    // The property is cleared when the popup goes, so the next call makes a new one.
    QObject::connect(popup, &QObject::destroyed, [source] {
        if (source)
            source->setProperty("tessaroPopup", QVariant());
    });
    // The popup's first build is its own: another menu built from the list
    // before must not count as this one's.
    cm->SetBuilt(false);
    return popup;
}

} // namespace tessaro
