/*
 * Draws the dock tree's caption headers and turns mouse input on them into button clicks, the
 * caption menu, maximizing and redocking by drag and drop. Each header widget passes its paint and
 * mouse events to the tree together with its leaf. The tree therefore keeps the state that spans
 * several events: the pressed button and control from press to release, and, from press through
 * moves to release, the dragged control, its start point, the drop target, its alignment and the
 * rubber band. The header height, button size and hatch tiles that the hit tests and painting use
 * all come from UpdateMetrics.
 */
#include "docking/ui/hdocktree.h"

#include "docking/ui/hdockleaf.h"
#include "docking/ui/hpagecontrol.h"
#include "docking/ui/hpanel.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStyle>
#include <QStyleOptionButton>

// Header metrics, painting, and the mouse in the headers: buttons, the caption
// menu and dragging a control to another place in the tree.

namespace tessaro {

// A leaf without a control paints nothing.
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

void THDockTree::UpdateMetrics() {
    // The caption height is the larger of the bold font height plus 4 and three quarters of the
    // style's title bar height, at least 16. A title bar of 24 and a font height of 15 give
    // max(19, 18) = 19, so the header is 19 (always 25 when owner-drawn) and the buttons are 17
    // high and min(18, 20) = 18 wide.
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
    // An 8 by 8 tile of the base colour with dots on every other pixel of each row, alternating
    // light and dark and starting one pixel further left each row, repeating every four rows: row
    // 0 has x = 7, 5, 3, 1, row 1 has x = 6, 4, 2, 0. The alternation carries on across tile
    // edges, so a filled area shows no seam.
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

QRect THDockTree::ButtonRect(QWidget* control, int button) const {
    THDockLeaf* leaf = leafOf(control);
    if (!leaf)
        return {};
    // Rectangles are in the leaf's own coordinates, measured from its right edge: with a width of
    // 200 and buttons 18 wide, close spans x 180 to 197 and maximize 162 to 179, right beside it.
    const QRect r = leaf->rect();
    int w = m_buttonWidth, h = m_buttonHeight, top = r.top() + 1;
    // Owner-drawn buttons take the size of the panel's first button image and are centred in the
    // header; without a panel or images there are no buttons, so they can be neither hit nor
    // drawn.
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
    // Only the header strip at the top of the leaf is hit; close is tested before maximize.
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
    // A header is active while keyboard focus is on its control or anywhere inside it.
    return focus && control && (focus == control || control->isAncestorOf(focus));
}

void THDockTree::PaintHeader(QPainter& p, QWidget* control, const QRect& zone) {
    const QRect r(zone.left(), zone.top(), zone.width(), m_headerHeight);
    const bool active = IsActiveHeader(control);
    auto* frame = qobject_cast<THForm*>(control);
    // A page control's header belongs to the frame on its active page.
    if (auto* pc = qobject_cast<THPageControl*>(control))
        frame = qobject_cast<THForm*>(pc->currentWidget());
    THPanel* pnl = panel();
    const QPalette pal = m_site->palette();
    bool drawCaption = true;
    // An owner-drawing frame may prepare the header and clear drawCaption, leaving the caption
    // text to itself.
    if (m_style == hsOwnerDraw && frame)
        frame->PrepareHeader(p, r, drawCaption, active);

    switch (m_style) {
    case hsHatch:
        p.fillRect(r, QBrush(HatchTile(active)));
        break;
    case hsGradient: {
        const QColor a = active ? QColor(0, 0, 0) : QColor(128, 128, 128);
        const QColor b = active ? QColor(0, 128, 128) : QColor(192, 192, 192);
        // 64 vertical bands whose edges come from integer division, so together they cover the
        // width exactly. Band i lies i/64 of the way from a to b, so the last band stops one step
        // short of b. When active with a width of 128, each band is 2 pixels and band 32 is (0,
        // 64, 64).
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
        // The caption box starts 20 pixels in and is the text width plus 20 wide, leaving 10
        // pixels on each side of centred text, but it stops two button widths plus 22 from the
        // right edge. For a width of 200, text 60 wide and buttons 18 wide: right = min(100, 142)
        // = 100, so the box spans x 20 to 99.
        const int right = qMin(r.left() + fm.horizontalAdvance(text) + 40,
                               r.right() + 1 - 2 * m_buttonWidth - 22);
        const QRect tr(r.left() + 20, r.top(), qMax(0, right - (r.left() + 20)), r.height());
        if (m_style == hsHatch && tr.width() > 0) {
            p.fillRect(tr, active ? pal.color(QPalette::Active, QPalette::Highlight)
                                  : pal.color(QPalette::Inactive, QPalette::Mid));
            // The solid caption box gets a dark one-pixel left edge and a light right edge.
            p.fillRect(QRect(tr.left(), tr.top(), 1, tr.height()), pal.color(QPalette::Dark));
            p.fillRect(QRect(tr.right(), tr.top(), 1, tr.height()), pal.color(QPalette::Light));
        }
        QColor textColor = active ? pal.color(QPalette::Active, QPalette::HighlightedText)
                                  : pal.color(QPalette::Inactive, QPalette::Light);
        if (m_style == hsGradient)
            textColor = active ? Qt::white : QColor(224, 224, 224);
        p.setPen(textColor);
        // Text too wide for the box is elided in the middle.
        p.drawText(tr, Qt::AlignCenter | Qt::TextSingleLine,
                   fm.elidedText(text, Qt::ElideMiddle, tr.width()));
    }
    if (m_style == hsOwnerDraw && frame)
        frame->PaintHeader(p, r, active);

    // Buttons: close first, then maximize/restore.
    const bool pushed = m_pressedDown && m_pressedControl == control;
    // Maximize is enabled while another control is visible, or while one is maximized and the
    // button shows restore.
    const bool canMax = VisibleDockCount() > 1 || m_maximized;
    for (int button : {int(htClose), int(htMaximize)}) {
        const QRect br = ButtonRect(control, button).translated(zone.topLeft());
        if (br.isEmpty())
            continue;
        const bool down = pushed && m_pressedButton == button;
        if (m_style == hsOwnerDraw) {
            const QList<QPixmap>& images = pnl->BtnsImages();
            // Owner-drawn images are 1 close, 3 maximize and 5 restore, each with its pressed look
            // one index lower; a missing image is skipped. pnl is non-null here, because in this
            // style ButtonRect gives no rectangle without a panel.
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
        // Sunken replaces Raised while the button is held.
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
        // The icon side is the button's shorter side less 4, at least 4: an 18 by 17 button gets a
        // 13-pixel icon, offset one pixel right and down.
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
    // Focuses the control itself when it can take focus, or else the next widget in the focus
    // chain if that widget lies inside the control; otherwise focus stays where it is.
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
    // A right press only focuses the control, and only on the caption; the menu opens on release.
    if (e->button() == Qt::RightButton) {
        if (hit == htCaption)
            focusControl(control);
        return;
    }
    if (e->button() != Qt::LeftButton || hit == htNowhere)
        return;
    focusControl(control);
    // Close can always be pressed, but maximize only while more than one control is visible; the
    // button acts on release.
    if (hit == htClose || (hit == htMaximize && VisibleDockCount() > 1)) {
        m_pressedButton = hit;
        m_pressedControl = control;
        m_pressedDown = true;
        leaf->Header->update();
        return;
    }
    // A caption press only arms a drag, and no drag starts while a control is maximized.
    if (hit == htCaption && !m_maximized) {
        m_dragControl = control;
        m_dragStart = e->globalPosition().toPoint();
        m_dragging = false;
    }
}

void THDockTree::headerMove(THDockLeaf* leaf, QMouseEvent* e) {
    // While a button is held, moving only switches its pressed look as the pointer leaves or
    // re-enters it, repainting just the strip with both buttons at the header's right.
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
    // Nothing moves until the pointer passes the start distance; BeforeDock then runs once per
    // drag, and headerRelease pairs it with AfterDock.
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
    // The first visible leaf that gives a non-empty target wins; its band rectangle is mapped from
    // that control into the site's coordinates.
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
    // The band is created once on demand as a child of the site, and is raised above the docked
    // controls each time it is shown.
    if (!m_dragBand)
        m_dragBand = new QRubberBand(QRubberBand::Rectangle, m_site);
    // The middle of a control makes a page control of the two (not of two
    // page controls, and not while the target's page control is locked).
    if (m_dragAlign == TDockAlign::Client) {
        auto* pc = qobject_cast<THPageControl*>(m_dragTarget.data());
        if (!qobject_cast<THForm*>(m_dragControl.data()) || (pc && pc->DockingLocked()))
            m_dragTarget = nullptr;
    }
    if (m_dragTarget) {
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
            // The panel records which control's caption was clicked before the caption menu opens.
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
        // The press state is cleared and the header repainted before the action runs; the control
        // is held by QPointer, so one destroyed meanwhile is not acted on.
        m_pressedButton = -1;
        m_pressedControl = nullptr;
        m_pressedDown = false;
        leaf->Header->update();
        if (over && control) {
            // Maximize acts while at least two controls count, the maximized one included.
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
    // A press and release within the start distance is a plain click and moves nothing.
    if (!wasDragging)
        return;
    // The target is recomputed at the release point instead of being taken from the last move.
    updateDragTarget(e->globalPosition().toPoint());
    if (m_dragBand)
        m_dragBand->hide();
    QPointer<QWidget> target = m_dragTarget;
    const TDockAlign align = m_dragAlign;
    m_dragTarget = nullptr;
    // Dropping a frame on a control's middle docks it with that control as a page through DockTo,
    // while a side alignment takes the control out and inserts it beside the target; any other
    // outcome moves nothing.
    if (auto* form = qobject_cast<THForm*>(dragged.data());
        form && target && align == TDockAlign::Client) {
        form->DockTo(panel(), target, align);
        focusControl(dragged);
    } else if (dragged && target && align != TDockAlign::Client && align != TDockAlign::None) {
        // Taking the control out may collapse its neighbour's zone; the
        // target keeps its identity, so the insert still finds it.
        RemoveControl(dragged);
        InsertControl(dragged, target, align);
        focusControl(dragged);
    }
    // AfterDock follows every completed drag of a frame, even one that moved nothing.
    if (auto* form = qobject_cast<THForm*>(dragged.data()))
        form->AfterDock();
}

void THDockTree::headerDoubleClick(THDockLeaf* leaf, QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !leaf->Control)
        return;
    if (HeaderHitTest(leaf->Control, e->position().toPoint()) != htCaption)
        return;
    // A double-click on the caption toggles maximize under the same condition that enables the
    // painted maximize button.
    if (VisibleDockCount() > 1 || m_maximized)
        ToggleMaximize(leaf->Control);
}

} // namespace tessaro
