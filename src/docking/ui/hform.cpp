#include "docking/ui/hform.h"

#include "docking/ui/hpagecontrol.h"
#include "docking/ui/hpanel.h"
#include "settings/reginistorage.h"

#include <QEvent>

namespace tessaro {

TDockTarget DockTargetAt(const QRect& r, const QPoint& pos) {
    // Edges as in the old half-open rectangles: left and top inside, right and
    // bottom outside.
    const int l = r.left(), t = r.top(), rr = r.left() + r.width(), b = r.top() + r.height();
    auto inside = [&](int x0, int y0, int x1, int y1) {
        return pos.x() >= x0 && pos.x() < x1 && pos.y() >= y0 && pos.y() < y1;
    };
    if (!inside(l, t, rr, b))
        return {};
    const int il = l + r.width() / 4, ir = rr - r.width() / 4;
    const int it = t + r.height() / 4, ib = b - r.height() / 4;
    auto rect = [](int x0, int y0, int x1, int y1) { return QRect(x0, y0, x1 - x0, y1 - y0); };
    if (inside(il, it, ir, ib))
        return {rect(il, it, ir, ib), TDockAlign::Client};
    if (pos.y() < it)
        return {rect(l, t, rr, it), TDockAlign::Top};
    if (pos.y() >= ib)
        return {rect(l, ib, rr, b), TDockAlign::Bottom};
    if (pos.x() < il)
        return {rect(l, t, il, b), TDockAlign::Left};
    return {rect(ir, t, rr, b), TDockAlign::Right};
}

THForm::THForm(QWidget* parent) : TApplicationForm(parent) {}

void THForm::SetSplitMode(quint8 mode) {
    if (mode == m_splitMode)
        return;
    ApplySplitMode(mode);
    m_splitMode = mode;
}

bool THForm::DockTo(THPanel* site, QWidget* dropControl, TDockAlign align) {
    BeforeDock();
    bool docked = false;
    if (site && align == TDockAlign::Client)
        docked = dockAsPage(site, dropControl);
    else if (site) {
        THDockTree* tree = site->DockTree();
        leavePageControl();
        if (tree->IsDocked(this))
            tree->RemoveControl(this);
        docked = tree->InsertControl(this, dropControl, align);
    }
    AfterDock();
    return docked;
}

THPageControl* THForm::PageControl() const {
    return qobject_cast<THPageControl*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
}

void THForm::leavePageControl() {
    if (THPageControl* pc = PageControl())
        pc->UndockFrame(this);
}

bool THForm::dockAsPage(THPanel* site, QWidget* dropControl) {
    THDockTree* tree = site->DockTree();
    if (!dropControl || dropControl == this)
        return false;
    // Onto a frame that already is a page: into its page control.
    if (auto* form = qobject_cast<THForm*>(dropControl); form && form->PageControl())
        dropControl = form->PageControl();
    if (auto* pc = qobject_cast<THPageControl*>(dropControl)) {
        if (pc->DockingLocked() || pc == PageControl() || !tree->IsDocked(pc))
            return false;
        leavePageControl();
        if (tree->IsDocked(this))
            tree->RemoveControl(this);
        return pc->DockFrame(this);
    }
    if (!tree->IsDocked(dropControl) || tree->MaximizedControl())
        return false;
    leavePageControl();
    if (tree->IsDocked(this))
        tree->RemoveControl(this);
    // The two become pages of a new page control in the dropped-on frame's zone.
    QWidget* owner = site->window();
    auto* pc = new THPageControl(owner);
    pc->setObjectName(THPageControl::NewName(owner));
    if (site->OnHCreatePagesBedding)
        site->OnHCreatePagesBedding(site, pc);
    tree->ReplaceControl(dropControl, pc);
    pc->DockFrame(dropControl);
    pc->DockFrame(this);
    pc->show();
    return true;
}

void THForm::SetFrameCaption(const QString& text) {
    setWindowTitle(text);
    repaintOwnHeader();
}

THPanel* THForm::HostPanel() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* panel = qobject_cast<THPanel*>(w))
            return panel;
    return nullptr;
}

void THForm::PaintHeader(QPainter& canvas, const QRect& rect, bool active) {
    Q_UNUSED(canvas)
    Q_UNUSED(rect)
    Q_UNUSED(active)
}

void THForm::PrepareHeader(QPainter& canvas, const QRect& rect, bool& drawCaption, bool active) {
    Q_UNUSED(canvas)
    Q_UNUSED(rect)
    Q_UNUSED(drawCaption)
    Q_UNUSED(active)
}

bool THForm::ActivateFrame() {
    ActivationNotify(true);
    if (isVisible() && isEnabled()) {
        if (focusPolicy() != Qt::NoFocus)
            setFocus(Qt::OtherFocusReason);
        else if (QWidget* next = nextInFocusChain(); next && isAncestorOf(next))
            next->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

bool THForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowTitleChange)
        repaintOwnHeader();
    return TApplicationForm::event(e);
}

void THForm::repaintOwnHeader() {
    if (THPanel* panel = HostPanel())
        panel->RepaintHeader(this, hasFocus() || isAncestorOf(focusWidget()));
}

QString FrameParamsKey(const QString& frameKey) {
    return QStringLiteral("\\Software\\Norvane\\Tessaro\\1.x\\Frames\\") + frameKey;
}

bool LoadFrameParams(THForm& frame, platform::Registry& registry, const QString& frameKey) {
    TRegIniStorage storage(registry, TRegIniStorage::skRegistry);
    if (!storage.OpenKey(FrameParamsKey(frameKey), false))
        return false;
    frame.LoadParams(storage);
    return true;
}

void SaveFrameParams(THForm& frame, platform::Registry& registry, const QString& frameKey,
                     bool lazyWrite) {
    TRegIniStorage storage(registry, TRegIniStorage::skRegistry);
    storage.SetLazyWrite(lazyWrite);
    if (!storage.OpenKey(FrameParamsKey(frameKey), true))
        return;
    frame.SaveParams(storage);
    storage.CloseKey();
}

int RestoredSplitPercent(std::optional<int> stored) {
    if (!stored)
        return 30;
    return qMax(20, *stored);
}

} // namespace tessaro
