#include "docking/ui/hpagecontrol.h"

#include "docking/ui/hform.h"
#include "docking/ui/hpanel.h"
#include "localization/localizator.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTabBar>

namespace tessaro {

namespace {
constexpr int kFrameTabsName = 160;
constexpr int kFramesName = 163;
} // namespace

void THPageControl::LocalizeNames() {
    setAccessibleName(LangText(kFramesName, "Frames"));
    tabBar()->setAccessibleName(LangText(kFrameTabsName, "Frame tabs"));
}

THPageControl::THPageControl(QWidget* parent) : QTabWidget(parent) {
    setDocumentMode(true);
    setAcceptDrops(true);
    LocalizeNames();
    tabBar()->installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* page = widget(index);
        setWindowTitle(page ? page->windowTitle() : QString());
        repaintHeader(false);
        if (auto* form = qobject_cast<THForm*>(page))
            form->ActivationNotify(false);
    });
}

THPageControl::~THPageControl() {
    if (m_band)
        m_band->deleteLater();
}

QString THPageControl::NewName(QWidget* owner) {
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("HostPC_%1").arg(i);
        if (!owner || !owner->findChild<QObject*>(name))
            return name;
    }
}

THPanel* THPageControl::HostPanel() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* panel = qobject_cast<THPanel*>(w))
            return panel->DockTree()->IsDocked(const_cast<THPageControl*>(this)) ? panel : nullptr;
    return nullptr;
}

QList<QWidget*> THPageControl::Pages() const {
    QList<QWidget*> pages;
    for (int i = 0; i < count(); ++i)
        pages << widget(i);
    return pages;
}

bool THPageControl::DockFrame(QWidget* frame) {
    if (m_locked || !frame || indexOf(frame) >= 0)
        return false;
    const int index = addTab(frame, frame->windowTitle());
    frame->installEventFilter(this);
    setCurrentIndex(index);
    frame->show();
    if (frame->focusPolicy() != Qt::NoFocus && isVisible())
        frame->setFocus(Qt::OtherFocusReason);
    return true;
}

bool THPageControl::UndockFrame(QWidget* frame) {
    const int index = indexOf(frame);
    if (index < 0)
        return false;
    frame->removeEventFilter(this);
    removeTab(index);
    frame->hide();
    frame->setParent(window());
    frame->hide();
    Q_EMIT pageRemoved(frame);
    repaintHeader(true);
    dissolveIfAlone();
    return true;
}

void THPageControl::tabRemoved(int index) {
    QTabWidget::tabRemoved(index);
}

void THPageControl::dissolveIfAlone() {
    if (m_dissolving || count() != 1)
        return;
    THPanel* panel = HostPanel();
    if (!panel)
        return;
    m_dissolving = true;
    QWidget* last = widget(0);
    last->removeEventFilter(this);
    removeTab(0);
    panel->DockTree()->ReplaceWithClient(this, last);
    last->show();
    deleteLater();
}

quint8 THPageControl::TabState() const {
    switch (tabPosition()) {
    case QTabWidget::North:
        return 0;
    case QTabWidget::South:
        return 1;
    case QTabWidget::West:
        return 2;
    case QTabWidget::East:
        return 3;
    }
    return 0;
}

void THPageControl::SetTabState(quint8 state) {
    static const QTabWidget::TabPosition positions[] = {QTabWidget::North, QTabWidget::South,
                                                        QTabWidget::West, QTabWidget::East};
    setTabPosition(positions[state < 4 ? state : 0]);
}

void THPageControl::titleChanged(QWidget* frame) {
    const int index = indexOf(frame);
    if (index < 0)
        return;
    setTabText(index, frame->windowTitle());
    if (index == currentIndex())
        setWindowTitle(frame->windowTitle());
    repaintHeader(true);
}

void THPageControl::repaintHeader(bool remember) {
    if (THPanel* panel = HostPanel())
        panel->DockTree()->RepaintHeader(this, remember);
}

void THPageControl::focusInEvent(QFocusEvent* event) {
    QTabWidget::focusInEvent(event);
    QWidget* page = currentWidget();
    if (page && page->isVisible() && page->focusPolicy() != Qt::NoFocus)
        page->setFocus(Qt::OtherFocusReason);
}

// ---- files dragged over a tab --------------------------------------------------------

void THPageControl::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void THPageControl::dragMoveEvent(QDragMoveEvent* event) {
    const int tab = tabBar()->tabAt(tabBar()->mapFrom(this, event->position().toPoint()));
    if (tab < 0) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    if (tab != currentIndex()) {
        setCurrentIndex(tab);
        if (auto* form = qobject_cast<THForm*>(widget(tab)))
            form->ActivationNotify(true);
        repaintHeader(false);
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    Qt::DropAction action = Qt::CopyAction;
    if ((mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier))
        action = Qt::LinkAction;
    else if (mods & Qt::ShiftModifier)
        action = Qt::MoveAction;
    event->setDropAction(action);
    event->accept(tabBar()->tabRect(tab).translated(tabBar()->pos()));
}

void THPageControl::dropEvent(QDropEvent* event) {
    // The user drops onto the frame of the page that opened, not onto the tabs.
    event->ignore();
}

// ---- tabs: menu, caption, dragging out -----------------------------------------------

bool THPageControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tabBar()) {
        if (event->type() == QEvent::WindowTitleChange)
            if (auto* w = qobject_cast<QWidget*>(watched))
                titleChanged(w);
        return QTabWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const int tab = tabBar()->tabAt(e->position().toPoint());
        if (e->button() == Qt::RightButton) {
            if (tab >= 0 && m_tabMenu) {
                setCurrentIndex(tab);
                m_popupPage = widget(tab);
                m_tabMenu->popup(e->globalPosition().toPoint());
            }
            return true;
        }
        if (e->button() == Qt::LeftButton) {
            m_pressedTab = tab;
            m_pressPos = e->globalPosition().toPoint();
            m_draggingTab = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_pressedTab < 0 || !(e->buttons() & Qt::LeftButton) || m_locked)
            break;
        const QPoint gp = e->globalPosition().toPoint();
        if (!m_draggingTab) {
            const QRect bar(tabBar()->mapToGlobal(QPoint(0, 0)), tabBar()->size());
            if (bar.contains(gp) ||
                (gp - m_pressPos).manhattanLength() < QApplication::startDragDistance())
                break;
            m_draggingTab = true;
        }
        tabDragMove(gp);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        const bool dragging = m_draggingTab;
        m_draggingTab = false;
        if (m_band)
            m_band->hide();
        if (dragging) {
            tabDragEnd(e->globalPosition().toPoint());
            m_pressedTab = -1;
            return true;
        }
        m_pressedTab = -1;
        break;
    }
    default:
        break;
    }
    return QTabWidget::eventFilter(watched, event);
}

void THPageControl::tabDragMove(const QPoint& globalPos) {
    m_dropTarget = nullptr;
    m_dropAlign = int(TDockAlign::None);
    THPanel* panel = HostPanel();
    if (!panel)
        return;
    QRect band;
    for (QWidget* c : panel->DockTree()->DockedControls()) {
        if (!c->isVisible())
            continue;
        const TDockTarget t = DockTargetAt(c->rect(), c->mapFromGlobal(globalPos));
        if (t.Rect.isEmpty())
            continue;
        // Onto the middle of its own page control a page stays where it is.
        if (c == this && t.Align == TDockAlign::Client)
            break;
        m_dropTarget = c;
        m_dropAlign = int(t.Align);
        band = QRect(c->mapTo(panel, t.Rect.topLeft()), t.Rect.size());
        break;
    }
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Rectangle, panel);
    if (m_dropTarget) {
        m_band->setGeometry(band);
        m_band->show();
        m_band->raise();
    } else {
        m_band->hide();
    }
}

void THPageControl::tabDragEnd(const QPoint& globalPos) {
    tabDragMove(globalPos);
    if (m_band)
        m_band->hide();
    THPanel* panel = HostPanel();
    QPointer<QWidget> target = m_dropTarget;
    const auto align = TDockAlign(m_dropAlign);
    QWidget* frame = widget(m_pressedTab);
    // Released over nothing a page stays where it is: a frame can't float.
    if (!panel || !target || !frame || align == TDockAlign::None || m_locked)
        return;
    if (auto* form = qobject_cast<THForm*>(frame)) {
        // The dropped-on page control may dissolve when the page leaves: the
        // frame that stays takes its place and is the target then.
        if (target == this && count() == 2)
            target = widget(m_pressedTab == 0 ? 1 : 0);
        form->DockTo(panel, target, align);
    }
}

} // namespace tessaro
