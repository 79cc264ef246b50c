#pragma once
// The customization dialog's lists of actions: each item stands for one
// action, and dragging an item carries that action onto a bar or into the
// context-menu editor, where it becomes a new entry. The list itself never
// loses the item: the action stays available for the next drag.

#include <QListWidget>

namespace tessaro {

class TCSTAction;

class TCSTActionDragList : public QListWidget {
    Q_OBJECT
public:
    // The item data role holding the action (a QObject*).
    static constexpr int ActionRole = Qt::UserRole + 1;

    explicit TCSTActionDragList(QWidget* parent = nullptr);
    static TCSTAction* ActionOf(const QListWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_pressedRow = -1;
    QPoint m_pressPoint;
};

} // namespace tessaro
