#include "customization/ui/cstactiondraglist.h"

#include "customization/cstaction.h"
#include "customization/ui/cstcustomize.h"

#include <QApplication>
#include <QMouseEvent>

namespace tessaro {

TCSTActionDragList::TCSTActionDragList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

TCSTAction* TCSTActionDragList::ActionOf(const QListWidgetItem* item) {
    return item ? qobject_cast<TCSTAction*>(item->data(ActionRole).value<QObject*>()) : nullptr;
}

void TCSTActionDragList::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    QListWidgetItem* pressed =
        event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    m_pressedRow = pressed ? row(pressed) : -1;
    m_pressPoint = event->position().toPoint();
}

void TCSTActionDragList::mouseMoveEvent(QMouseEvent* event) {
    // The drag starts on the first move past the platform's distance; the
    // item view's own drag would take two moves and remove the item after.
    // A row, not the item: a refill of the list between press and move
    // leaves no dangling item behind.
    QListWidgetItem* pressed = m_pressedRow >= 0 ? item(m_pressedRow) : nullptr;
    TCSTAction* action = ActionOf(pressed);
    if (action && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressPoint).manhattanLength() >
            QApplication::startDragDistance()) {
        const QIcon picture = pressed->icon();
        m_pressedRow = -1;
        StartActionDrag(action, this, picture);
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void TCSTActionDragList::mouseReleaseEvent(QMouseEvent* event) {
    m_pressedRow = -1;
    QListWidget::mouseReleaseEvent(event);
}

} // namespace tessaro
