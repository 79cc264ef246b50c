#include "docking/ui/hdocktree.h"

#include "docking/docklayout.h"
#include "docking/ui/hpanel.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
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

// The header band above a docked control; it paints through the tree and hands
// its mouse to the tree.
class THDockHeader : public QWidget {
public:
    THDockHeader(THDockTree* tree, THDockLeaf* leaf, QWidget* parent)
        : QWidget(parent), m_tree(tree), m_leaf(leaf) {
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    THDockTree* m_tree;
    THDockLeaf* m_leaf;
};

// One docked control with its header; the zone rectangle of the control is
// this widget's rectangle.
class THDockLeaf : public QWidget {
public:
    THDockLeaf(THDockTree* tree, QWidget* control)
        : QWidget(tree->Site()), Control(control), m_tree(tree) {
        setObjectName(QStringLiteral("dockleaf"));
        Header = new THDockHeader(tree, this, this);
        control->setParent(this);
        control->show();
        place();
    }
    // The header band on top, the control below it; done by hand so that a
    // new header height applies at once.
    void place() {
        const int hh = m_tree->HeaderHeight();
        Header->setGeometry(0, 0, width(), hh);
        if (Control)
            Control->setGeometry(0, hh, width(), qMax(0, height() - hh));
    }
    QSize sizeHint() const override {
        const QSize c = Control ? Control->sizeHint() : QSize();
        return QSize(c.width(), c.height() + m_tree->HeaderHeight());
    }
    QSize minimumSizeHint() const override { return QSize(40, m_tree->HeaderHeight() + 8); }
    QPointer<QWidget> Control;
    THDockHeader* Header;

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    THDockTree* m_tree;
};

void THDockHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_leaf->Control)
        m_tree->PaintHeader(p, m_leaf->Control, m_leaf->rect());
}
void THDockHeader::mousePressEvent(QMouseEvent* e) {
    m_tree->headerPress(m_leaf, e);
}
void THDockHeader::mouseMoveEvent(QMouseEvent* e) {
    m_tree->headerMove(m_leaf, e);
}
void THDockHeader::mouseReleaseEvent(QMouseEvent* e) {
    m_tree->headerRelease(m_leaf, e);
}
void THDockHeader::mouseDoubleClickEvent(QMouseEvent* e) {
    m_tree->headerDoubleClick(m_leaf, e);
}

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

void THDockTree::UpdateMetrics() {
    m_captionFont = QApplication::font("QMdiSubWindowTitleBar");
    m_captionFont.setBold(true);
    const QStyle* style = m_site->style();
    const int titleHeight = style->pixelMetric(QStyle::PM_TitleBarHeight) * 3 / 4;
    const int smallCaption = qMax(QFontMetrics(m_captionFont).height() + 4, qMax(titleHeight, 16));
    m_headerHeight = m_style == hsOwnerDraw ? 25 : smallCaption;
    const int systemButton = smallCaption - 2;
    m_buttonHeight = qMin(systemButton, m_headerHeight - 2);
    m_buttonWidth = qMin(systemButton + 1, m_buttonHeight + 3);

    const QPalette pal = m_site->palette();
    auto tile = [&](const QColor& base) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(base);
        const QRgb light = pal.color(QPalette::Light).rgb();
        const QRgb shadow = pal.color(QPalette::Dark).rgb();
        for (int y = 0; y < 8; ++y) {
            bool highlight = true;
            for (int x = 7 - (y % 4); x >= 0; x -= 2) {
                img.setPixel(x, y, highlight ? light : shadow);
                highlight = !highlight;
            }
        }
        return QPixmap::fromImage(img);
    };
    m_hatchActive = tile(pal.color(QPalette::Active, QPalette::Highlight));
    m_hatchInactive = tile(pal.color(QPalette::Inactive, QPalette::Mid));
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
    connect(control, &QObject::destroyed, this, &THDockTree::controlDestroyed,
            Qt::UniqueConnection);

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
    m_hiddenControls.removeAll(control);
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
    delete leaf;
    detachLeaves();
    rebuild();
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
        connect(h.data(), &QObject::destroyed, this, &THDockTree::controlDestroyed,
                Qt::UniqueConnection);
    }
    m_hiddenControls = hidden;
    for (QWidget* c : placed) {
        if (hidden.contains(c) || leafOf(c))
            continue;
        m_leaves.push_back(new THDockLeaf(this, c));
        connect(c, &QObject::destroyed, this, &THDockTree::controlDestroyed, Qt::UniqueConnection);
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

QRect THDockTree::ButtonRect(QWidget* control, int button) const {
    THDockLeaf* leaf = leafOf(control);
    if (!leaf)
        return {};
    const QRect r = leaf->rect();
    int w = m_buttonWidth, h = m_buttonHeight, top = r.top() + 1;
    if (m_style == hsOwnerDraw) {
        THPanel* p = panel();
        if (!p || p->BtnsImages().isEmpty())
            return {};
        const QSize is = p->BtnsImages().first().deviceIndependentSize().toSize();
        w = is.width();
        h = is.height();
        top = r.top() + (m_headerHeight - h) / 2;
    }
    const int left = button == htClose ? r.right() + 1 - w - 2 : r.right() + 1 - 2 * w - 2;
    return QRect(left, top, w, h);
}

int THDockTree::HeaderHitTest(QWidget* control, const QPoint& pos) const {
    THDockLeaf* leaf = leafOf(control);
    if (!leaf)
        return htNowhere;
    const QRect header(0, 0, leaf->width(), m_headerHeight);
    if (!header.contains(pos))
        return htNowhere;
    if (ButtonRect(control, htClose).contains(pos))
        return htClose;
    if (ButtonRect(control, htMaximize).contains(pos))
        return htMaximize;
    return htCaption;
}

bool THDockTree::IsActiveHeader(QWidget* control) const {
    QWidget* focus = QApplication::focusWidget();
    return focus && control && (focus == control || control->isAncestorOf(focus));
}

void THDockTree::PaintHeader(QPainter& p, QWidget* control, const QRect& zone) {
    const QRect r(zone.left(), zone.top(), zone.width(), m_headerHeight);
    const bool active = IsActiveHeader(control);
    auto* frame = qobject_cast<THForm*>(control);
    THPanel* pnl = panel();
    const QPalette pal = m_site->palette();
    bool drawCaption = true;
    if (m_style == hsOwnerDraw && frame)
        frame->PrepareHeader(p, r, drawCaption, active);

    switch (m_style) {
    case hsHatch:
        p.fillRect(r, QBrush(HatchTile(active)));
        break;
    case hsGradient: {
        const QColor a = active ? QColor(0, 0, 0) : QColor(128, 128, 128);
        const QColor b = active ? QColor(0, 128, 128) : QColor(192, 192, 192);
        for (int i = 0; i < 64; ++i) {
            const int x0 = r.left() + i * r.width() / 64;
            const int x1 = r.left() + (i + 1) * r.width() / 64;
            const QColor c(a.red() + (b.red() - a.red()) * i / 64,
                           a.green() + (b.green() - a.green()) * i / 64,
                           a.blue() + (b.blue() - a.blue()) * i / 64);
            p.fillRect(QRect(x0, r.top(), x1 - x0, r.height()), c);
        }
        break;
    }
    case hsOwnerDraw:
        if (pnl) {
            const QPixmap& tile = active ? pnl->HeaderBG() : pnl->HeaderBGGray();
            if (!tile.isNull())
                p.fillRect(r, QBrush(tile));
        }
        break;
    }

    if (drawCaption) {
        const QString text = control->windowTitle();
        p.setFont(m_captionFont);
        const QFontMetrics fm(m_captionFont);
        const int right = qMin(r.left() + fm.horizontalAdvance(text) + 40,
                               r.right() + 1 - 2 * m_buttonWidth - 22);
        const QRect tr(r.left() + 20, r.top(), qMax(0, right - (r.left() + 20)), r.height());
        if (m_style == hsHatch && tr.width() > 0) {
            p.fillRect(tr, active ? pal.color(QPalette::Active, QPalette::Highlight)
                                  : pal.color(QPalette::Inactive, QPalette::Mid));
            p.fillRect(QRect(tr.left(), tr.top(), 1, tr.height()), pal.color(QPalette::Dark));
            p.fillRect(QRect(tr.right(), tr.top(), 1, tr.height()), pal.color(QPalette::Light));
        }
        QColor textColor = active ? pal.color(QPalette::Active, QPalette::HighlightedText)
                                  : pal.color(QPalette::Inactive, QPalette::Light);
        if (m_style == hsGradient)
            textColor = active ? Qt::white : QColor(224, 224, 224);
        p.setPen(textColor);
        p.drawText(tr, Qt::AlignCenter | Qt::TextSingleLine,
                   fm.elidedText(text, Qt::ElideMiddle, tr.width()));
    }
    if (m_style == hsOwnerDraw && frame)
        frame->PaintHeader(p, r, active);

    // Buttons: close first, then maximize/restore.
    const bool pushed = m_pressedDown && m_pressedControl == control;
    const bool canMax = VisibleDockCount() > 1 || m_maximized;
    for (int button : {int(htClose), int(htMaximize)}) {
        const QRect br = ButtonRect(control, button).translated(zone.topLeft());
        if (br.isEmpty())
            continue;
        const bool down = pushed && m_pressedButton == button;
        if (m_style == hsOwnerDraw) {
            const QList<QPixmap>& images = pnl->BtnsImages();
            int index = button == htClose ? 1 : (m_maximized ? 5 : 3);
            if (down)
                --index;
            if (index < images.size())
                p.drawPixmap(br.topLeft(), images.at(index));
            continue;
        }
        QStyleOptionButton opt;
        opt.rect = br;
        opt.palette = pal;
        opt.state = QStyle::State_Raised;
        if (down)
            opt.state = QStyle::State_Sunken;
        const bool enabled = button == htClose || canMax;
        if (enabled)
            opt.state |= QStyle::State_Enabled;
        m_site->style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, m_site);
        const QStyle::StandardPixmap sp = button == htClose ? QStyle::SP_TitleBarCloseButton
                                          : m_maximized     ? QStyle::SP_TitleBarNormalButton
                                                            : QStyle::SP_TitleBarMaxButton;
        const QIcon icon = m_site->style()->standardIcon(sp, &opt, m_site);
        const int side = qMax(4, qMin(br.width(), br.height()) - 4);
        const QRect ir(br.center().x() - side / 2 + 1, br.center().y() - side / 2 + 1, side, side);
        icon.paint(&p, ir, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        if (!enabled) {
            // Styles that draw the same pixmap for both modes still look off.
            p.fillRect(br, QColor(192, 192, 192, 96));
        }
    }
}

static void focusControl(QWidget* control) {
    if (control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::MouseFocusReason);
    else if (QWidget* child = control->nextInFocusChain();
             child && control->isAncestorOf(child) && child->focusPolicy() != Qt::NoFocus)
        child->setFocus(Qt::MouseFocusReason);
}

void THDockTree::headerPress(THDockLeaf* leaf, QMouseEvent* e) {
    QWidget* control = leaf->Control;
    if (!control)
        return;
    const QPoint pos = e->position().toPoint();
    const int hit = HeaderHitTest(control, pos);
    if (e->button() == Qt::RightButton) {
        if (hit == htCaption)
            focusControl(control);
        return;
    }
    if (e->button() != Qt::LeftButton || hit == htNowhere)
        return;
    focusControl(control);
    if (hit == htClose || (hit == htMaximize && VisibleDockCount() > 1)) {
        m_pressedButton = hit;
        m_pressedControl = control;
        m_pressedDown = true;
        leaf->Header->update();
        return;
    }
    if (hit == htCaption && !m_maximized) {
        m_dragControl = control;
        m_dragStart = e->globalPosition().toPoint();
        m_dragging = false;
    }
}

void THDockTree::headerMove(THDockLeaf* leaf, QMouseEvent* e) {
    if (m_pressedButton >= 0) {
        const bool over = m_pressedControl == leaf->Control &&
                          HeaderHitTest(leaf->Control, e->position().toPoint()) == m_pressedButton;
        if (over != m_pressedDown) {
            m_pressedDown = over;
            leaf->Header->update(QRect(leaf->width() - 2 * m_buttonWidth - 6, 0,
                                       2 * m_buttonWidth + 6, m_headerHeight));
        }
        return;
    }
    if (!m_dragControl || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint gp = e->globalPosition().toPoint();
    if (!m_dragging) {
        if ((gp - m_dragStart).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        if (auto* form = qobject_cast<THForm*>(m_dragControl.data()))
            form->BeforeDock();
    }
    updateDragTarget(gp);
}

// The control under the pointer (not the dragged one) and the part of it the
// pointer selects; the band shows where the dragged control would go.
void THDockTree::updateDragTarget(const QPoint& globalPos) {
    m_dragTarget = nullptr;
    m_dragAlign = TDockAlign::None;
    QRect band;
    for (THDockLeaf* leaf : m_leaves) {
        if (!leaf->Control || leaf->Control == m_dragControl || !leaf->isVisible())
            continue;
        const QRect r = leaf->Control->rect();
        const TDockTarget t = DockTargetAt(r, leaf->Control->mapFromGlobal(globalPos));
        if (t.Rect.isEmpty())
            continue;
        m_dragTarget = leaf->Control;
        m_dragAlign = t.Align;
        band = QRect(leaf->Control->mapTo(m_site, t.Rect.topLeft()), t.Rect.size());
        break;
    }
    if (!m_dragBand)
        m_dragBand = new QRubberBand(QRubberBand::Rectangle, m_site);
    // The middle of a control would make a page control of the two; that is
    // not offered here, so no band shows there.
    if (m_dragTarget && m_dragAlign != TDockAlign::Client) {
        m_dragBand->setGeometry(band);
        m_dragBand->show();
        m_dragBand->raise();
    } else {
        m_dragBand->hide();
    }
}

void THDockTree::headerRelease(THDockLeaf* leaf, QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::RightButton) {
        THPanel* p = panel();
        if (p && p->CaptionPopupMenu() && leaf->Control &&
            HeaderHitTest(leaf->Control, pos) == htCaption) {
            p->m_popupClient = leaf->Control;
            p->CaptionPopupMenu()->popup(e->globalPosition().toPoint());
        }
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    if (m_pressedButton >= 0) {
        const int button = m_pressedButton;
        QPointer<QWidget> control = m_pressedControl;
        const bool over = control == leaf->Control && HeaderHitTest(control, pos) == button;
        m_pressedButton = -1;
        m_pressedControl = nullptr;
        m_pressedDown = false;
        leaf->Header->update();
        if (over && control) {
            if (button == htMaximize && VisibleDockCount() + (m_maximized ? 1 : 0) > 1)
                ToggleMaximize(control);
            else if (button == htClose)
                CloseClient(control);
        }
        return;
    }
    if (!m_dragControl)
        return;
    QPointer<QWidget> dragged = m_dragControl;
    const bool wasDragging = m_dragging;
    m_dragControl = nullptr;
    m_dragging = false;
    if (m_dragBand)
        m_dragBand->hide();
    if (!wasDragging)
        return;
    updateDragTarget(e->globalPosition().toPoint());
    if (m_dragBand)
        m_dragBand->hide();
    QPointer<QWidget> target = m_dragTarget;
    const TDockAlign align = m_dragAlign;
    m_dragTarget = nullptr;
    if (dragged && target && align != TDockAlign::Client && align != TDockAlign::None) {
        // Taking the control out may collapse its neighbour's zone; the
        // target keeps its identity, so the insert still finds it.
        RemoveControl(dragged);
        InsertControl(dragged, target, align);
        focusControl(dragged);
    }
    if (auto* form = qobject_cast<THForm*>(dragged.data()))
        form->AfterDock();
}

void THDockTree::headerDoubleClick(THDockLeaf* leaf, QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !leaf->Control)
        return;
    if (HeaderHitTest(leaf->Control, e->position().toPoint()) != htCaption)
        return;
    if (VisibleDockCount() > 1 || m_maximized)
        ToggleMaximize(leaf->Control);
}

} // namespace tessaro
