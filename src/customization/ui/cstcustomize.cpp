/*
 * Gives bar buttons their customization-state behaviour: selection, resizing by dragging an end,
 * and starting a drag. Free functions find a drop place, show the drop mark and apply drops to a
 * bar's edited item list through TCSTEditableBar. A press on a button in customization state
 * selects it and arms a drag; a move past the threshold calls StartEntryDrag, which runs a QDrag
 * from the event loop carrying a TCSTDragData with the entry's action and style. Bars route their
 * drag events to BarDragMoveEvent and BarDropEvent. A drop moves the entry within its own bar,
 * copies it into another bar and removes the original, or adds an action dragged from outside,
 * then calls EntriesChanged so the bar rebuilds.
 */
#include "customization/ui/cstcustomize.h"

#include "customization/cstaction.h"
#include "customization/cstediting.h"
#include "customization/ui/cstcontrols.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QStyleHints>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

namespace tessaro {

// ---- TCSTDragData ----

QString TCSTDragData::MimeType() {
    return QStringLiteral("application/x-tessaro-bar-entry");
}

TCSTDragData::TCSTDragData() {
    // Only this process understands the payload; the format keeps other
    // programs from taking the drop as text.
    setData(MimeType(), QByteArray());
}

// ---- TCSTButton in customization state ----

void TCSTButton::SelectButton(bool on) {
    // Without a change there are no signals, so a second press on a selected button emits nothing.
    if (m_selected == on)
        return;
    if (on && m_customizing && parentWidget()) {
        // One selected button per bar.
        for (TCSTButton* other :
             parentWidget()->findChildren<TCSTButton*>(Qt::FindDirectChildrenOnly))
            if (other != this && other->m_selected) {
                // The other button is cleared directly, not through SelectButton, but still emits
                // buttonUnselected so its listeners react.
                other->m_selected = false;
                other->update();
                Q_EMIT other->buttonUnselected();
            }
    }
    m_selected = on;
    update();
    if (on) {
        // Assistive tools are told that the selected button has focus.
        QAccessibleEvent focus(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        Q_EMIT buttonSelected();
    } else {
        Q_EMIT buttonUnselected();
    }
}

// Leaving or entering customization state resets any selection, armed drag, resize and outline,
// without emitting signals. Mouse tracking lets moves with no button pressed update the resize
// cursor.
void TCSTButton::SetCustomizationState(bool on) {
    m_customizing = on;
    m_selected = false;
    m_dragArmed = false;
    m_resizing = 0;
    delete m_outline;
    m_outline = nullptr;
    unsetCursor();
    setMouseTracking(on);
    // On, the button is enabled so it can be pressed and dragged even when its action is disabled.
    // Off, it takes the action's enabled state again.
    if (on)
        setEnabled(true);
    else if (m_entry && m_entry->CSTAction())
        setEnabled(TCSTActionLink::ButtonEnabled(*m_entry->CSTAction()));
    update();
}

int TCSTButton::along(const QPoint& p) const {
    return m_orientation == Qt::Vertical ? p.y() : p.x();
}

// Each zone is ResizeZone pixels at one end along the bar. For a 50-wide horizontal button, x 0 to
// 6 gives -1, x 43 to 49 gives 1, and anything else gives 0.
int TCSTButton::resizeZoneAt(const QPoint& local) const {
    if (!m_customizing || !m_selected || !m_canResize)
        return 0;
    const int length = m_orientation == Qt::Vertical ? height() : width();
    const int at = along(local);
    if (at < ResizeZone)
        return -1;
    if (at >= length - ResizeZone)
        return 1;
    return 0;
}

void TCSTButton::mousePressEvent(QMouseEvent* event) {
    if (!m_customizing && event->button() == Qt::LeftButton &&
        popupMode() == QToolButton::MenuButtonPopup) {
        // The arrow part drops the menu at once; the face is pressed as a
        // button, wherever the style would put its own arrow.
        if (ArrowPart().contains(event->position().toPoint())) {
            event->accept();
            m_arrowPressed = true;
            repaint();
            // A command chosen from the menu may remake the bar and this button.
            const QPointer<TCSTButton> self(this);
            showMenu();
            if (self) {
                m_arrowPressed = false;
                update();
            }
            return;
        }
        QAbstractButton::mousePressEvent(event);
        return;
    }
    if (!m_customizing) {
        QToolButton::mousePressEvent(event);
        return;
    }
    // In customization state a press never reaches QToolButton, so no click or menu runs. Presses
    // of other mouse buttons are consumed and do nothing.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint local = event->position().toPoint();
    m_pressPoint = local;
    // A press in a resize zone starts a resize and neither selects the button nor arms a drag.
    m_resizing = resizeZoneAt(local);
    if (m_resizing != 0) {
        // The outline follows the moving end; the button changes on release.
        if (!m_outline)
            m_outline = new QRubberBand(QRubberBand::Line, window());
        return;
    }
    // The press point is kept as the drag's hot spot and as the origin for the drag threshold.
    SelectButton(true);
    m_dragArmed = true;
}

// In customization state a double click counts as another press, so a quick second press can still
// start a drag or a resize.
void TCSTButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_customizing) {
        QToolButton::mouseDoubleClickEvent(event);
        return;
    }
    mousePressEvent(event);
}

void TCSTButton::mouseMoveEvent(QMouseEvent* event) {
    if (!m_customizing) {
        QToolButton::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint local = event->position().toPoint();
    if (m_resizing != 0) {
        const bool vertical = m_orientation == Qt::Vertical;
        // fixed is the end that stays: the start corner when the end zone is dragged (1), the far
        // corner when the start zone is. For a 50x22 horizontal button dragged at its end to x 70,
        // the outline covers x 0 to 70 and y 0 to 21, mapped into the window.
        const QPoint fixed = m_resizing > 0 ? QPoint(0, 0) : QPoint(width(), height());
        QRect r = vertical ? QRect(QPoint(0, qMin(fixed.y(), local.y())),
                                   QPoint(width() - 1, qMax(fixed.y(), local.y())))
                           : QRect(QPoint(qMin(fixed.x(), local.x()), 0),
                                   QPoint(qMax(fixed.x(), local.x()), height() - 1));
        if (m_outline) {
            m_outline->setGeometry(QRect(mapTo(window(), r.topLeft()), r.size()));
            m_outline->show();
        }
        return;
    }
    if (m_dragArmed && (event->buttons() & Qt::LeftButton)) {
        // Half the platform's distance, in either direction.
        const int threshold = qMax(1, QGuiApplication::styleHints()->startDragDistance() / 2);
        const QPoint moved = local - m_pressPoint;
        // With a drag distance of 10 the threshold is 5, so a move of 6 along either axis starts
        // the drag.
        if (qAbs(moved.x()) > threshold || qAbs(moved.y()) > threshold) {
            // Disarmed first, so one press starts at most one drag.
            m_dragArmed = false;
            StartEntryDrag(this, m_pressPoint);
        }
        return;
    }
    // Hovering with no drag shows the resize cursor over a zone.
    switch (resizeZoneAt(local)) {
    case 0:
        unsetCursor();
        break;
    default:
        setCursor(m_orientation == Qt::Vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        break;
    }
}

void TCSTButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_customizing) {
        QToolButton::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_dragArmed = false;
    // The side is taken before the reset, because the outline and the resize state must be cleared
    // on every release.
    const int side = m_resizing;
    m_resizing = 0;
    delete m_outline;
    m_outline = nullptr;
    if (side == 0 || event->button() != Qt::LeftButton)
        return;
    // Pulled away from the fixed end it grows, towards it it shrinks.
    const int moved = along(event->position().toPoint()) - along(m_pressPoint);
    const int length = m_orientation == Qt::Vertical ? height() : width();
    // Never smaller than 2 * ResizeZone + 4 = 18 pixels, so both zones still fit. For a 50-wide
    // button, an end-zone press at x 47 released at 67 gives 70; a start-zone press at 3 released
    // at 13 gives 40.
    const int wanted = qMax(2 * ResizeZone + 4, length + (side > 0 ? moved : -moved));
    // An unchanged length emits nothing.
    if (wanted != length)
        Q_EMIT resizedByUser(wanted);
}

// ---- Dropping on a bar ----

namespace {

int axis(Qt::Orientation o, const QPoint& p) {
    return o == Qt::Vertical ? p.y() : p.x();
}

const TCSTDragData* dragData(const QMimeData* data) {
    return qobject_cast<const TCSTDragData*>(data);
}

TCSTEditableBar* barOf(const TCSTButton* button) {
    // The bar is the button's parent widget, and only when that widget is a TCSTEditableBar.
    return button ? dynamic_cast<TCSTEditableBar*>(button->parentWidget()) : nullptr;
}

// Escape cancels a drag: the entry stays on its bar. Installed once the drag
// runs, so it hears the key before the drag's own handling swallows it.
class TEscapeWatch : public QObject {
public:
    bool escaped = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            escaped = true;
        // The key is never consumed, so the drag still sees it.
        return false;
    }
};

// The two drag cursors, drawn with the hot spot in the middle: an arrow with
// a box holding "+" over a bar that takes the entry, "x" elsewhere.
QPixmap dragCursor(bool add) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath arrow;
    arrow.moveTo(16, 16);
    arrow.lineTo(16, 29);
    arrow.lineTo(19, 26);
    arrow.lineTo(22, 31);
    arrow.lineTo(24, 30);
    arrow.lineTo(21, 25);
    arrow.lineTo(25, 25);
    arrow.closeSubpath();
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    const QRect box(22, 14, 9, 9);
    p.drawRect(box);
    // A black plus means the bar takes the entry; a red cross means it does not.
    p.setPen(QPen(add ? Qt::black : Qt::red, 1));
    if (add) {
        p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    } else {
        p.drawLine(box.left() + 2, box.top() + 2, box.right() - 2, box.bottom() - 2);
        p.drawLine(box.right() - 2, box.top() + 2, box.left() + 2, box.bottom() - 2);
    }
    return pm;
}

// Does nothing when the entry is not in the bar's list. Otherwise it deletes the entry, runs
// CleanSeparators on the list and rebuilds the bar.
void removeEntry(TCSTEditableBar& bar, TCSTItem* entry) {
    TCSTItemList* list = bar.EditedList();
    const int index = list ? list->IndexOf(entry) : -1;
    if (index < 0)
        return;
    list->Delete(index);
    CleanSeparators(*list);
    bar.EntriesChanged();
}

} // namespace

// Takes the first visible button or separator under pos; the drop goes after it when pos is in its
// second half. The mark is a 3-pixel line across the control at its edge. For a horizontal button
// at x 40 to 79, pos x 65 gives 25 >= 20, so the drop goes after it and the mark is at x 78 to 80;
// pos x 45 gives a mark at x 39 to 41. Over free space there is no target and no mark.
TDropPlace DropPlaceAt(QWidget* bar, Qt::Orientation orientation, const QPoint& pos) {
    TDropPlace place;
    for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || !w->geometry().contains(pos))
            continue;
        if (!qobject_cast<TCSTButton*>(w) && !qobject_cast<TCSTBevel*>(w))
            continue;
        const QRect g = w->geometry();
        const int start = axis(orientation, g.topLeft());
        const int length = orientation == Qt::Vertical ? g.height() : g.width();
        place.target = w;
        place.after = axis(orientation, pos) - start >= length / 2;
        const int edge = place.after ? start + length - 2 : start - 1;
        place.mark = orientation == Qt::Vertical ? QRect(g.left(), edge, g.width(), 3)
                                                 : QRect(edge, g.top(), 3, g.height());
        break;
    }
    return place;
}

void ShowDropMark(QWidget* bar, const QRect& mark) {
    // There is one mark widget per bar, found by its object name and made on first use. It ignores
    // the mouse, so it does not take events from the controls under it.
    auto* line =
        bar->findChild<QWidget*>(QStringLiteral("CSTDropMark"), Qt::FindDirectChildrenOnly);
    if (mark.isEmpty()) {
        if (line)
            line->hide();
        return;
    }
    if (!line) {
        line = new QWidget(bar);
        line->setObjectName(QStringLiteral("CSTDropMark"));
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setAutoFillBackground(true);
        // White: seen on any face.
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, Qt::white);
        line->setPalette(pal);
    }
    line->setGeometry(mark);
    // Raised each time so newly made controls do not cover it.
    line->raise();
    line->show();
}

bool BarDragMove(QWidget* bar, TCSTEditableBar& edit, const QMimeData* data, const QPoint& pos,
                 QRect& mark) {
    mark = QRect();
    const TCSTDragData* d = dragData(data);
    if (!d || !edit.BarCustomizing())
        return false;
    // A drag from one of this bar's own buttons is always taken; any other drag needs AcceptsDrag.
    if (barOf(d->Source) != &edit && !edit.AcceptsDrag(*d))
        return false;
    const TDropPlace place = DropPlaceAt(bar, edit.BarOrientation(), pos);
    // Over its own source no mark shows, because a drop there only changes grouping.
    if (place.target != d->Source)
        mark = place.mark;
    // Where the bar last took the drag: whoever waits for a move to arrive
    // (the GUI tests) reads it.
    bar->setProperty("tessaroDragOver", pos);
    return true;
}

QRect BarDragMoveEvent(QWidget* bar, TCSTEditableBar& edit, QDragMoveEvent* event) {
    QRect mark;
    if (BarDragMove(bar, edit, event->mimeData(), event->position().toPoint(), mark)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        // A refused drag is ignored, so the drag shows its cross cursor there.
        event->ignore();
    }
    return mark;
}

void BarDropEvent(QWidget* bar, TCSTEditableBar& edit, QDropEvent* event) {
    // The mark is cleared before the drop, which may rebuild the bar.
    ShowDropMark(bar, QRect());
    if (BarDrop(bar, edit, event->mimeData(), event->position().toPoint())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Within the same bar the entry moves: onto itself it changes grouping, onto another entry it goes
// before or after that entry, and on free space it goes to the end. From elsewhere the drop needs
// AcceptsDrag, and each success ends in EntriesChanged.
bool BarDrop(QWidget* bar, TCSTEditableBar& edit, const QMimeData* data, const QPoint& pos) {
    const TCSTDragData* d = dragData(data);
    if (!d || !edit.BarCustomizing() || !edit.EditedList())
        return false;
    TCSTItemList& list = *edit.EditedList();
    TCSTEditableBar* sourceBar = barOf(d->Source);
    TCSTItem* sourceEntry = sourceBar ? sourceBar->EntryOfControl(d->Source) : nullptr;
    const TDropPlace place = DropPlaceAt(bar, edit.BarOrientation(), pos);
    TCSTItem* targetEntry = place.target ? edit.EntryOfControl(place.target) : nullptr;
    // -1 when the drop is over no control, or over one that belongs to no entry.
    const int target = targetEntry ? list.IndexOf(targetEntry) : -1;

    if (sourceEntry && sourceBar == &edit) {
        const int index = list.IndexOf(sourceEntry);
        if (index < 0)
            return false;
        if (place.target == d->Source) {
            // A small move on itself: forwards starts a group before it,
            // backwards ends the one there.
            const int moved = axis(edit.BarOrientation(), d->Source->mapFrom(bar, pos)) -
                              axis(edit.BarOrientation(), d->PressPoint);
            if (moved != 0)
                SetGroupStart(list, index, moved > 0, edit.BarSeparatorAction());
        } else if (target >= 0) {
            MoveEntry(list, index, target, place.after);
            CleanSeparators(list);
        } else {
            // Dropped on the bar's free area: it goes to the end.
            list.Move(index, list.Count() - 1);
            CleanSeparators(list);
        }
        edit.EntriesChanged();
        return true;
    }

    if (!edit.AcceptsDrag(*d))
        return false;
    TCSTItem* made = nullptr;
    if (sourceEntry && sourceEntry->HasSubItemList()) {
        // A nested list moves with its entries.
        const int at = target < 0 ? list.Count() : (place.after ? target + 1 : target);
        made = list.Insert(at);
        made->Assign(*sourceEntry);
    } else if (d->Action) {
        // Style, default flag and width come from the source entry when it was dragged from a bar;
        // otherwise they come from the drag data itself.
        const bool defaultStyle = sourceEntry ? sourceEntry->DefaultStyle() : d->DefaultStyle;
        const TCSTActionStyle style = sourceEntry ? sourceEntry->Style() : d->Style;
        const int width = sourceEntry ? sourceEntry->Width() : d->Width;
        made = InsertEntry(list, target, place.after, d->Action, defaultStyle, style, width);
    }
    if (!made)
        return false;
    // The original leaves its own bar only after the copy is in place; that bar rebuilds first,
    // then this one.
    if (sourceEntry)
        removeEntry(*sourceBar, sourceEntry);
    edit.EntriesChanged();
    return true;
}

// Builds a bar button for an entry from the entry's action alone. It uses images for the bar's
// orientation, runs the caption and hint through ShownCaption, and shows a client-aligned
// control's caption as "<< caption >>" without mnemonic markers. The entry must have an action,
// because a is used unchecked. The button takes the row size across the bar: its width on a
// vertical bar, its height on a horizontal one.
TCSTButton* MakePlaceholderButton(TCSTItem& entry, QWidget* bar, Qt::Orientation o, int rowSize) {
    TCSTAction* a = entry.CSTAction();
    auto* b = new TCSTButton(bar);
    b->SetEntry(&entry);
    b->SetOrientation(o);
    b->SetImages(a->GetImageList(o == Qt::Vertical, false),
                 a->GetImageList(o == Qt::Vertical, true));
    b->SetImageIndex(a->ImageIndex());
    const QString caption = ShownCaption(a, a->Caption());
    b->SetCaption(a->Options().Has(aoClientAlignedCtrl)
                      ? QStringLiteral("<< %1 >>").arg(QString(caption).remove(QLatin1Char('&')))
                      : caption);
    b->setToolTip(ShownCaption(a, a->Hint()));
    // The picture when the style shows one and there is one; the caption always.
    b->SetFace(false, entry.EffectiveStyle() == asText || !b->HasImage());
    if (o == Qt::Vertical)
        b->setFixedWidth(rowSize);
    else
        b->setFixedHeight(rowSize);
    return b;
}

// Puts the button in customization state. Only a resizable action entry, not a nested list, gets
// resizedByUser routed to the entry's width. The connection's context is the entry's lifetime
// object, so it lasts as long as the entry. After the rebuild, the bar's new button for the same
// entry is selected again so resizing can go on.
void CustomizeButton(TCSTButton* button, TCSTItem& entry, std::function<void()> rebuild) {
    button->SetCustomizationState(true);
    TCSTAction* a = entry.CSTAction();
    const bool resizable = a && !entry.HasSubItemList() && a->Options().Has(aoCanResizeControl);
    button->SetCanResize(resizable);
    if (!resizable)
        return;
    TCSTItem* e = &entry;
    QPointer<QWidget> bar(button->parentWidget());
    // Queued: the button that reports the resize is remade by the rebuild.
    QObject::connect(
        button, &TCSTButton::resizedByUser, entry.Lifetime(),
        [e, bar, rebuild](int length) {
            e->SetWidth(length);
            rebuild();
            if (!bar)
                return;
            for (TCSTButton* b : bar->findChildren<TCSTButton*>(Qt::FindDirectChildrenOnly))
                if (b->Entry() == e && b->CustomizationState()) {
                    b->SelectButton(true);
                    break;
                }
        },
        Qt::QueuedConnection);
}

void StartEntryDrag(TCSTButton* button, const QPoint& pressPoint) {
    QPointer<TCSTButton> source(button);
    QPointer<QWidget> barWidget(button->parentWidget());
    // From the event loop: the drop may remake the bar's buttons, this one
    // included, and nothing of the button may be on the stack then.
    QTimer::singleShot(0, barWidget, [source, barWidget, pressPoint] {
        TCSTEditableBar* bar = barOf(source);
        TCSTItem* entry = bar ? bar->EntryOfControl(source) : nullptr;
        // The drag is dropped when the button or bar is gone by then, or when the left button was
        // already released, so a quick click never starts one.
        if (!entry || !barWidget || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
            return;
        auto* data = new TCSTDragData;
        data->Source = source;
        data->PressPoint = pressPoint;
        data->DefaultStyle = entry->DefaultStyle();
        data->Style = entry->Style();
        data->Width = entry->Width();
        // A nested-list entry carries its caption and no action.
        if (entry->HasSubItemList())
            data->Text = entry->SubItemListCaption();
        else
            data->Action = entry->CSTAction();
        auto* drag = new QDrag(barWidget);
        drag->setMimeData(data);
        drag->setPixmap(source->grab());
        // The hot spot at the press point keeps the picture under the cursor where it was grabbed.
        drag->setHotSpot(pressPoint);
        drag->setDragCursor(dragCursor(true), Qt::MoveAction);
        drag->setDragCursor(dragCursor(false), Qt::IgnoreAction);
        TEscapeWatch watch;
        QTimer::singleShot(0, &watch, [&watch] { qApp->installEventFilter(&watch); });
        // exec blocks in a nested event loop until the drop; the watch lives on this stack frame,
        // so it is removed right after.
        const Qt::DropAction done = drag->exec(Qt::MoveAction, Qt::MoveAction);
        qApp->removeEventFilter(&watch);
        // Taken nowhere: dragged off its bar, it leaves the bar.
        if (done == Qt::IgnoreAction && !watch.escaped && source && barWidget) {
            // Looked up again, because the drag may have rebuilt the bar.
            if (TCSTEditableBar* from = barOf(source))
                if (TCSTItem* e = from->EntryOfControl(source))
                    removeEntry(*from, e);
        }
        // The drag object deletes itself.
    });
}

// Drags an action that has no source button, so a drop on a bar only adds an entry and nothing is
// removed when it lands nowhere. The icon, when present, gives a 16-pixel picture. exec blocks
// until the drop ends.
void StartActionDrag(TCSTAction* action, QWidget* owner, const QIcon& picture) {
    if (!action || !owner)
        return;
    auto* data = new TCSTDragData;
    data->Action = action;
    auto* drag = new QDrag(owner);
    drag->setMimeData(data);
    if (!picture.isNull())
        drag->setPixmap(picture.pixmap(16, 16));
    drag->setDragCursor(dragCursor(true), Qt::MoveAction);
    drag->setDragCursor(dragCursor(false), Qt::IgnoreAction);
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

} // namespace tessaro
