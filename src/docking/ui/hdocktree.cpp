#include "docking/ui/hdocktree.h"

#include "docking/docklayout.h"
#include "docking/ui/hdockleaf.h"
#include "docking/ui/hpanel.h"

#include <QApplication>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaro {

struct THDockTree::Zone {
    quint8 Orientation = doNone;
    qint32 Limit = 0;
    QPointer<QWidget> Control;
    Zone* Parent = nullptr;
    std::vector<std::unique_ptr<Zone>> Children;
    QSplitter* Splitter = nullptr; // inner zones, while built

    qsizetype indexIn() const {
        for (size_t i = 0; i < Parent->Children.size(); ++i)
            if (Parent->Children[i].get() == this)
                return qsizetype(i);
        return -1;
    }
};

THDockTree::THDockTree(QWidget* site) : QObject(site), m_site(site) {
    if (!m_site->layout()) {
        auto* box = new QVBoxLayout(m_site);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
    }
    UpdateMetrics();
    connect(qApp, &QApplication::focusChanged, this, &THDockTree::onFocusChanged);
}

THDockTree::~THDockTree() = default;

THPanel* THDockTree::panel() const {
    return qobject_cast<THPanel*>(m_site);
}

void THDockTree::SetHeaderStyle(THDockTreeHeaderStyle style) {
    m_style = style;
    UpdateMetrics();
    for (THDockLeaf* leaf : m_leaves) {
        leaf->place();
        leaf->updateGeometry();
    }
    ResetBounds();
    m_site->update();
}

THDockLeaf* THDockTree::leafOf(QWidget* control) const {
    for (THDockLeaf* leaf : m_leaves)
        if (leaf->Control == control)
            return leaf;
    return nullptr;
}

THDockTree::Zone* THDockTree::findZone(QWidget* control) const {
    if (!control || !m_top)
        return nullptr;
    std::vector<Zone*> stack{m_top.get()};
    while (!stack.empty()) {
        Zone* z = stack.back();
        stack.pop_back();
        if (z->Control == control)
            return z;
        for (auto& c : z->Children)
            stack.push_back(c.get());
    }
    return nullptr;
}

QWidget* THDockTree::widgetOf(Zone* zone) const {
    if (zone->Orientation == doNone)
        return leafOf(zone->Control);
    return zone->Splitter;
}

QRect THDockTree::zoneRect(Zone* zone) const {
    QWidget* w = widgetOf(zone);
    if (!w || !w->isVisibleTo(m_site))
        return {};
    return QRect(w->mapTo(m_site, QPoint(0, 0)), w->size());
}

QRect THDockTree::ZoneRect(QWidget* control) const {
    THDockLeaf* leaf = leafOf(control);
    if (!leaf || !leaf->isVisibleTo(m_site))
        return {};
    return QRect(leaf->mapTo(m_site, QPoint(0, 0)), leaf->size());
}

QList<QWidget*> THDockTree::DockedControls() const {
    QList<QWidget*> out;
    for (THDockLeaf* leaf : m_leaves)
        if (leaf->Control)
            out.append(leaf->Control);
    for (const auto& c : m_hiddenControls)
        if (c)
            out.append(c);
    return out;
}

int THDockTree::VisibleDockCount() const {
    return int(m_leaves.size());
}

bool THDockTree::IsDocked(QWidget* control) const {
    return DockedControls().contains(control);
}

// The limits come from the widgets as laid out now: a zone ends where its next
// sibling begins (the splitter handle belongs to the zone before it), the last
// child where its parent ends.
void THDockTree::captureLimits() {
    if (!m_top || m_maximized || !m_rootWidget)
        return;
    std::vector<Zone*> stack{m_top.get()};
    const QRect site = m_site->contentsRect();
    m_top->Limit = m_top->Orientation == doVertical ? site.right() + 1 : site.bottom() + 1;
    while (!stack.empty()) {
        Zone* z = stack.back();
        stack.pop_back();
        const QRect pr = zoneRect(z);
        if (pr.isEmpty())
            continue;
        const bool alongX = z->Orientation == doVertical;
        for (size_t i = 0; i < z->Children.size(); ++i) {
            Zone* c = z->Children[i].get();
            if (i + 1 < z->Children.size()) {
                const QRect next = zoneRect(z->Children[i + 1].get());
                c->Limit = alongX ? next.left() : next.top();
            } else {
                c->Limit = alongX ? pr.right() + 1 : pr.bottom() + 1;
            }
            stack.push_back(c);
        }
    }
}

void THDockTree::detachLeaves() {
    for (THDockLeaf* leaf : m_leaves) {
        leaf->hide();
        leaf->setParent(m_site);
    }
    if (m_rootWidget && !dynamic_cast<THDockLeaf*>(m_rootWidget))
        delete m_rootWidget;
    m_rootWidget = nullptr;
}

QWidget* THDockTree::buildWidget(Zone* zone) {
    if (zone->Orientation == doNone) {
        zone->Splitter = nullptr;
        return leafOf(zone->Control);
    }
    auto* splitter =
        new QSplitter(zone->Orientation == doVertical ? Qt::Horizontal : Qt::Vertical, m_site);
    splitter->setChildrenCollapsible(false);
    splitter->setObjectName(QStringLiteral("docksplitter"));
    zone->Splitter = splitter;
    for (auto& child : zone->Children) {
        QWidget* w = buildWidget(child.get());
        if (!w)
            continue;
        splitter->addWidget(w);
        w->show();
    }
    return splitter;
}

void THDockTree::applyLimits(Zone* zone) {
    if (zone->Orientation == doNone || !zone->Splitter)
        return;
    QSplitter* s = zone->Splitter;
    const QRect r = zoneRect(zone);
    const bool alongX = zone->Orientation == doVertical;
    int begin = alongX ? r.left() : r.top();
    const int end = alongX ? r.right() + 1 : r.bottom() + 1;
    QList<int> sizes;
    for (size_t i = 0; i < zone->Children.size(); ++i) {
        const bool last = i + 1 == zone->Children.size();
        const int limit = last ? end : zone->Children[i]->Limit;
        sizes.append(qMax(1, limit - begin - (last ? 0 : s->handleWidth())));
        begin = limit;
    }
    s->setSizes(sizes);
    for (auto& child : zone->Children)
        applyLimits(child.get());
}

void THDockTree::rebuild() {
    detachLeaves();
    if (m_maximized) {
        m_rootWidget = leafOf(m_maximized);
    } else if (m_top) {
        m_rootWidget = buildWidget(m_top.get());
    }
    if (!m_rootWidget)
        return;
    m_site->layout()->addWidget(m_rootWidget);
    m_rootWidget->show();
    m_site->layout()->activate();
    if (!m_maximized && m_top)
        applyLimits(m_top.get());
}

void THDockTree::ResetBounds() {
    if (!m_maximized && m_top) {
        m_site->layout()->activate();
        applyLimits(m_top.get());
    }
}

bool THDockTree::InsertControl(QWidget* control, QWidget* dropControl, TDockAlign align) {
    if (!control || align == TDockAlign::Client)
        return false;
    if (leafOf(control))
        return false;
    if (m_maximized)
        Maximize(nullptr);
    captureLimits();
    m_hiddenControls.removeAll(control);

    auto leafZone = std::make_unique<Zone>();
    leafZone->Control = control;
    Zone* target = findZone(dropControl);
    if (!target)
        target = m_top.get();
    if (align == TDockAlign::None)
        align = TDockAlign::Right;
    const quint8 orient =
        (align == TDockAlign::Left || align == TDockAlign::Right) ? doVertical : doHorizontal;
    const bool before = align == TDockAlign::Left || align == TDockAlign::Top;

    m_leaves.push_back(new THDockLeaf(this, control));
    adopt(control);

    if (!target) {
        leafZone->Limit = orient == doVertical ? m_site->width() : m_site->height();
        m_top = std::move(leafZone);
        rebuild();
        return true;
    }
    const QRect tr = zoneRect(target);
    const bool alongX = orient == doVertical;
    const int tb = alongX ? tr.left() : tr.top();
    const int te = alongX ? tr.right() + 1 : tr.bottom() + 1;
    const int mid = tb + (te - tb) / 2;
    Zone* parent = target->Parent;
    if (!parent || parent->Orientation != orient) {
        // Wrap the target into a new inner zone of the wanted orientation that
        // takes the target's place and limit.
        auto wrap = std::make_unique<Zone>();
        wrap->Orientation = orient;
        wrap->Limit = target->Limit;
        wrap->Parent = parent;
        std::unique_ptr<Zone> owned;
        if (parent) {
            const qsizetype i = target->indexIn();
            owned = std::move(parent->Children[i]);
            parent->Children[i] = std::move(wrap);
            parent = parent->Children[i].get();
        } else {
            owned = std::move(m_top);
            m_top = std::move(wrap);
            parent = m_top.get();
        }
        owned->Parent = parent;
        owned->Limit = te;
        parent->Children.push_back(std::move(owned));
    }
    const qsizetype i = target->indexIn();
    leafZone->Parent = parent;
    if (before) {
        leafZone->Limit = mid;
        parent->Children.insert(parent->Children.begin() + i, std::move(leafZone));
    } else {
        leafZone->Limit = target->Limit;
        target->Limit = mid;
        parent->Children.insert(parent->Children.begin() + i + 1, std::move(leafZone));
    }
    rebuild();
    return true;
}

void THDockTree::removeZone(Zone* zone) {
    Zone* parent = zone->Parent;
    if (!parent) {
        m_top.reset();
        return;
    }
    const qsizetype i = zone->indexIn();
    // The space of the zone goes to the one before it (or, as the first, to
    // the one after it, which then begins at the parent's edge).
    if (i > 0)
        parent->Children[i - 1]->Limit = zone->Limit;
    parent->Children.erase(parent->Children.begin() + i);
    if (parent->Children.size() != 1)
        return;
    // An inner zone with one child gives its place to that child.
    std::unique_ptr<Zone> only = std::move(parent->Children.front());
    only->Limit = parent->Limit;
    Zone* grand = parent->Parent;
    only->Parent = grand;
    if (!grand) {
        m_top = std::move(only);
        return;
    }
    const qsizetype pi = parent->indexIn();
    if (only->Orientation != grand->Orientation) {
        grand->Children[pi] = std::move(only);
        return;
    }
    // Same direction as the grandparent: its children join the grandparent.
    std::vector<std::unique_ptr<Zone>> moved = std::move(only->Children);
    for (auto& c : moved)
        c->Parent = grand;
    grand->Children.erase(grand->Children.begin() + pi);
    grand->Children.insert(grand->Children.begin() + pi, std::make_move_iterator(moved.begin()),
                           std::make_move_iterator(moved.end()));
}

void THDockTree::RemoveControl(QWidget* control) {
    if (!control)
        return;
    m_hiddenControls.removeAll(control);
    control->removeEventFilter(this);
    disconnect(control, &QObject::destroyed, this, &THDockTree::controlDestroyed);
    THDockLeaf* leaf = leafOf(control);
    if (!leaf)
        return;
    if (m_maximized == control)
        Maximize(nullptr);
    captureLimits();
    if (Zone* z = findZone(control))
        removeZone(z);
    m_leaves.erase(std::find(m_leaves.begin(), m_leaves.end(), leaf));
    control->hide();
    control->setParent(m_site);
    // A lone frame's holder is the root widget itself; forget it before it goes.
    if (m_rootWidget == leaf)
        m_rootWidget = nullptr;
    delete leaf;
    detachLeaves();
    rebuild();
}

void THDockTree::replaceInZone(QWidget* old, QWidget* replacement) {
    THDockLeaf* leaf = leafOf(old);
    Zone* zone = findZone(old);
    if (!leaf || !zone || !replacement || leafOf(replacement))
        return;
    if (m_maximized)
        Maximize(nullptr);
    captureLimits();
    m_hiddenControls.removeAll(replacement);
    zone->Control = replacement;
    auto it = std::find(m_leaves.begin(), m_leaves.end(), leaf);
    *it = new THDockLeaf(this, replacement);
    adopt(replacement);
    old->removeEventFilter(this);
    disconnect(old, &QObject::destroyed, this, &THDockTree::controlDestroyed);
    old->hide();
    old->setParent(m_site);
    if (m_rootWidget == leaf)
        m_rootWidget = nullptr;
    delete leaf;
    detachLeaves();
    rebuild();
}

void THDockTree::ReplaceControl(QWidget* control, QWidget* pageControl) {
    replaceInZone(control, pageControl);
}

void THDockTree::ReplaceWithClient(QWidget* pageControl, QWidget* client) {
    replaceInZone(pageControl, client);
}

void THDockTree::adopt(QWidget* control) {
    connect(control, &QObject::destroyed, this, &THDockTree::controlDestroyed,
            Qt::UniqueConnection);
    control->installEventFilter(this);
}

// The host hides and shows docked controls directly; a hidden one gives its
// zone away and is kept as a hidden docked control, and comes back on the
// right when shown again.
bool THDockTree::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::HideToParent || event->type() == QEvent::ShowToParent) {
        // Not while the control is in the middle of being hidden or shown, and
        // not for the hides and shows of moving it between leaves: the state
        // is looked at once things are settled.
        QPointer<QWidget> control = qobject_cast<QWidget*>(watched);
        QTimer::singleShot(0, this, [this, control] {
            if (control)
                syncVisibility(control);
        });
    }
    return QObject::eventFilter(watched, event);
}

void THDockTree::syncVisibility(QWidget* control) {
    if (control->isHidden() && leafOf(control)) {
        if (m_maximized)
            Maximize(nullptr);
        captureLimits();
        if (Zone* z = findZone(control))
            removeZone(z);
        THDockLeaf* leaf = leafOf(control);
        m_leaves.erase(std::find(m_leaves.begin(), m_leaves.end(), leaf));
        control->setParent(m_site);
        delete leaf;
        m_hiddenControls.append(control);
        detachLeaves();
        rebuild();
    } else if (!control->isHidden() && m_hiddenControls.contains(control)) {
        InsertControl(control, nullptr, TDockAlign::Right);
    }
}

void THDockTree::controlDestroyed(QObject*) {
    // The signal comes while the widget is half destroyed and still a child of
    // its leaf; the tree is rearranged once it is gone.
    QTimer::singleShot(0, this, &THDockTree::purgeDestroyed);
}

void THDockTree::purgeDestroyed() {
    auto it = std::find_if(m_leaves.begin(), m_leaves.end(),
                           [](THDockLeaf* l) { return l->Control.isNull(); });
    m_hiddenControls.removeAll(nullptr);
    if (it == m_leaves.end())
        return;
    THDockLeaf* leaf = *it;
    m_leaves.erase(it);
    Zone* dead = nullptr;
    std::vector<Zone*> stack;
    if (m_top)
        stack.push_back(m_top.get());
    while (!stack.empty()) {
        Zone* z = stack.back();
        stack.pop_back();
        if (z->Orientation == doNone && !z->Control)
            dead = z;
        for (auto& c : z->Children)
            stack.push_back(c.get());
    }
    if (m_hasSavedLayout && !m_maximized) {
        // The maximized control went away: back to the split layout, which the
        // zones still hold.
        m_hasSavedLayout = false;
        m_savedLayout.clear();
    } else {
        captureLimits();
    }
    if (dead)
        removeZone(dead);
    leaf->hide();
    leaf->setParent(m_site);
    leaf->deleteLater();
    detachLeaves();
    rebuild();
}

void THDockTree::Maximize(QWidget* control) {
    if (control == m_maximized)
        return;
    if (control && !leafOf(control))
        return;
    QWidget* previous = m_maximized;
    const bool wasUpdating = m_updating;
    m_updating = true;
    m_site->setUpdatesEnabled(false);
    if (control) {
        const bool entering = !m_maximized;
        if (entering) {
            m_savedLayout = SaveToStream();
            m_hasSavedLayout = true;
        }
        m_maximized = control;
        rebuild();
        if (entering)
            if (THPanel* p = panel(); p && p->OnHSwitchToMaxState)
                p->OnHSwitchToMaxState(p);
    } else {
        m_maximized = nullptr;
        rebuild();
        if (m_hasSavedLayout) {
            LoadFromStream(m_savedLayout);
            m_hasSavedLayout = false;
            m_savedLayout.clear();
        }
        ResetBounds();
        if (THPanel* p = panel(); p && p->OnHSwitchFromMaxState)
            p->OnHSwitchFromMaxState(p);
        if (previous) {
            if (auto* form = qobject_cast<THForm*>(previous))
                form->ActivateFrame();
            else if (previous->focusPolicy() != Qt::NoFocus)
                previous->setFocus();
        }
    }
    m_site->setUpdatesEnabled(true);
    m_updating = wasUpdating;
}

void THDockTree::ToggleMaximize(QWidget* client) {
    THPanel* p = panel();
    if (client == m_maximized) {
        Maximize(nullptr);
        if (client->isVisible() && client->focusPolicy() != Qt::NoFocus)
            client->setFocus();
        if (p && p->OnHRestoreClient)
            p->OnHRestoreClient(p, client);
        return;
    }
    if (m_maximized && p && p->OnHRestoreClient)
        p->OnHRestoreClient(p, m_maximized);
    Maximize(client);
    if (p && p->OnHMaximizeClient)
        p->OnHMaximizeClient(p, client);
}

void THDockTree::CloseClient(QWidget* client) {
    Maximize(nullptr);
    if (THPanel* p = panel(); p && p->OnHCloseClient) {
        p->OnHCloseClient(p, client);
        return;
    }
    QPointer<QWidget> guard(client);
    if (client->isWindow() || qobject_cast<TApplicationForm*>(client)) {
        // A form that agrees to close leaves the tree (and is gone when it
        // deletes itself on close).
        const bool closed = client->close();
        if (guard && closed)
            RemoveControl(client);
    } else {
        RemoveControl(client);
    }
}

void THDockTree::RepaintHeader(QWidget* control, bool remember) {
    if (!control)
        return;
    if (remember) {
        if (m_lastActiveHeader)
            if (THDockLeaf* old = leafOf(m_lastActiveHeader))
                old->Header->update();
        m_lastActiveHeader = control;
    }
    if (THDockLeaf* leaf = leafOf(control))
        leaf->Header->update();
}

void THDockTree::onFocusChanged(QWidget* old, QWidget* now) {
    for (THDockLeaf* leaf : m_leaves) {
        if (!leaf->Control)
            continue;
        const bool hadIt = old && (old == leaf->Control || leaf->Control->isAncestorOf(old));
        const bool hasIt = now && (now == leaf->Control || leaf->Control->isAncestorOf(now));
        if (hadIt || hasIt)
            RepaintHeader(leaf->Control, hasIt);
    }
}

QByteArray THDockTree::SaveToStream() const {
    if (m_hasSavedLayout)
        return m_savedLayout;
    const_cast<THDockTree*>(this)->captureLimits();
    TDockLayout layout;
    for (const auto& c : m_hiddenControls)
        if (c && !c->objectName().isEmpty())
            layout.HiddenNames.append(c->objectName().toLatin1());
    const QRect site = m_site->contentsRect();
    layout.TopLimit = m_top && m_top->Orientation == doVertical ? site.width() : site.height();
    if (m_top) {
        std::vector<std::pair<const Zone*, int>> stack{{m_top.get(), 0}};
        while (!stack.empty()) {
            auto [z, level] = stack.back();
            stack.pop_back();
            layout.Zones.append({level, z->Orientation, z->Limit,
                                 z->Control ? z->Control->objectName().toLatin1() : QByteArray()});
            for (auto it = z->Children.rbegin(); it != z->Children.rend(); ++it)
                stack.push_back({it->get(), level + 1});
        }
    }
    return WriteDockLayout(layout);
}

QWidget* THDockTree::findNamed(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    for (QWidget* c : DockedControls())
        if (c->objectName() == name)
            return c;
    QWidget* owner = m_site->window();
    for (QWidget* w : owner->findChildren<QWidget*>(name))
        if (w != m_site && !dynamic_cast<THDockLeaf*>(w))
            return w;
    return nullptr;
}

bool THDockTree::LoadFromStream(const QByteArray& stream) {
    const std::optional<TDockLayout> layout = ReadDockLayout(stream);
    if (!layout)
        return false;
    std::unique_ptr<TDockZone> top = BuildDockZoneTree(layout->Zones);
    if (!top && !layout->Zones.isEmpty())
        return false;

    if (m_maximized) {
        m_maximized = nullptr;
        m_hasSavedLayout = false;
        m_savedLayout.clear();
    }
    // Every control docked now keeps being docked: those the stream names go
    // where it says, hidden ones are set aside, the rest are appended after.
    QList<QWidget*> before = DockedControls();
    QList<QWidget*> placed;
    std::function<std::unique_ptr<Zone>(const TDockZone*, Zone*)> convert =
        [&](const TDockZone* src, Zone* parent) -> std::unique_ptr<Zone> {
        auto z = std::make_unique<Zone>();
        z->Orientation = src->Orientation;
        z->Limit = src->Limit;
        z->Parent = parent;
        if (src->IsLeaf()) {
            QWidget* c = findNamed(QString::fromLatin1(src->Name));
            if (!c || placed.contains(c))
                return nullptr;
            placed.append(c);
            z->Control = c;
            return z;
        }
        for (const auto& child : src->Children)
            if (auto made = convert(child.get(), z.get()))
                z->Children.push_back(std::move(made));
        if (z->Children.empty())
            return nullptr;
        if (z->Children.size() == 1) {
            auto only = std::move(z->Children.front());
            only->Limit = z->Limit;
            only->Parent = parent;
            return only;
        }
        return z;
    };
    std::unique_ptr<Zone> newTop = top ? convert(top.get(), nullptr) : nullptr;

    QList<QPointer<QWidget>> hidden;
    for (const QByteArray& name : layout->HiddenNames) {
        QWidget* c = findNamed(QString::fromLatin1(name));
        if (!c || placed.contains(c))
            continue;
        placed.append(c);
        hidden.append(c);
    }

    detachLeaves();
    // Leaves of controls that are now hidden go; new ones come for controls
    // placed in zones that were not docked before.
    for (auto it = m_leaves.begin(); it != m_leaves.end();) {
        THDockLeaf* leaf = *it;
        if (leaf->Control && hidden.contains(leaf->Control)) {
            leaf->Control->hide();
            leaf->Control->setParent(m_site);
            delete leaf;
            it = m_leaves.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& h : hidden) {
        h->hide();
        if (h->parentWidget() != m_site)
            h->setParent(m_site);
        adopt(h.data());
    }
    m_hiddenControls = hidden;
    for (QWidget* c : placed) {
        if (hidden.contains(c) || leafOf(c))
            continue;
        m_leaves.push_back(new THDockLeaf(this, c));
        adopt(c);
    }
    m_top = std::move(newTop);
    rebuild();
    // Docked controls the stream does not mention stay docked, to the right.
    for (QWidget* c : before) {
        if (placed.contains(c) || !leafOf(c))
            continue;
        if (findZone(c))
            continue;
        THDockLeaf* leaf = leafOf(c);
        m_leaves.erase(std::find(m_leaves.begin(), m_leaves.end(), leaf));
        c->setParent(m_site);
        delete leaf;
        InsertControl(c, nullptr, TDockAlign::Right);
    }
    return true;
}

} // namespace tessaro
