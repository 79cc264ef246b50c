#pragma once
// Customization mode on the bars: what a drag of a bar entry carries, the
// side a toolbar or the status line shows while being customized, and the
// drop that moves, inserts or removes entries. A drag that ends on nothing
// that takes it removes the entry from its bar; Escape leaves it where it was.

#include "customization/cstitems.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QRect>

#include <functional>

class QIcon;
class QWidget;

namespace tessaro {

class TCSTButton;

// What is dragged: an action (from a bar button, or from a list of actions)
// or, for the button of a nested list, its caption; with the style data of
// the entry it came from.
class TCSTDragData : public QMimeData {
    Q_OBJECT
public:
    static QString MimeType();
    TCSTDragData();

    QPointer<TCSTAction> Action;
    QString Text;
    // The bar button the drag started on and where it was pressed (none for
    // a drag from a list).
    QPointer<TCSTButton> Source;
    QPoint PressPoint;
    bool DefaultStyle = true;
    TCSTActionStyle Style = asIcon;
    int Width = 50;
};

// A toolbar or the status line, as the drop and the drag see it.
class TCSTEditableBar {
public:
    virtual ~TCSTEditableBar() = default;
    virtual TCSTItemList* EditedList() const = 0;
    virtual bool BarCustomizing() const = 0;
    // Whether a drag from elsewhere may leave an entry here.
    virtual bool AcceptsDrag(const TCSTDragData& data) const = 0;
    virtual Qt::Orientation BarOrientation() const = 0;
    // The entry the control stands for (nullptr for none of ours).
    virtual TCSTItem* EntryOfControl(const QObject* control) const = 0;
    virtual TCSTAction* BarSeparatorAction() const = 0;
    // The entries changed: the controls are made again and laid out at once.
    virtual void EntriesChanged() = 0;
};

// The control under `pos` on `bar` and the side of it a drop goes to; the
// mark is a 3-pixel line at that edge. No control: the bar's free area.
struct TDropPlace {
    QWidget* target = nullptr;
    bool after = false;
    QRect mark;
};
TDropPlace DropPlaceAt(QWidget* bar, Qt::Orientation orientation, const QPoint& pos);
// Shows the insertion mark over the bar's controls (an empty rect hides it).
void ShowDropMark(QWidget* bar, const QRect& mark);

// The drag and drop events of a customizing bar. Answers whether the event
// was accepted; `mark` is where the bar draws its insertion mark (empty: none).
bool BarDragMove(QWidget* bar, TCSTEditableBar& edit, const QMimeData* data, const QPoint& pos,
                 QRect& mark);
bool BarDrop(QWidget* bar, TCSTEditableBar& edit, const QMimeData* data, const QPoint& pos);
// The same for the events themselves: accepted as a move or ignored. The
// drag-move answers the insertion mark to show; the drop hides the mark.
QRect BarDragMoveEvent(QWidget* bar, TCSTEditableBar& edit, QDragMoveEvent* event);
void BarDropEvent(QWidget* bar, TCSTEditableBar& edit, QDropEvent* event);

// While customizing, an entry that stands for several controls (or builds
// its own) shows as one button: the action's picture and caption ("<< %s >>"
// for a control that fills the bar), in customization state.
TCSTButton* MakePlaceholderButton(TCSTItem& entry, QWidget* bar, Qt::Orientation orientation,
                                  int rowSize);
// Puts a bar button of `entry` into customization state. For an action whose
// control width the user sets, a resize writes the entry's Width and calls
// `rebuild` from the event loop; the remade button of the entry is selected.
void CustomizeButton(TCSTButton* button, TCSTItem& entry, std::function<void()> rebuild);

// Starts dragging the entry of `button` (in customization state on an
// editable bar) from the event loop; the button may be gone when it ends.
void StartEntryDrag(TCSTButton* button, const QPoint& pressPoint);

// Drags `action` from a list of actions (`owner` holds the drag): a bar or
// editor it is dropped on takes a new entry with the default style data.
// Runs until the drag ends; nothing happens where it is not taken.
void StartActionDrag(TCSTAction* action, QWidget* owner, const QIcon& picture);

} // namespace tessaro
