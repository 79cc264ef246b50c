#pragma once
// The toolbars of the main window as the user sees them: each stored toolbar
// (TCSTToolbar) shown by a TCSTToolbarWindow that sits in one of four
// TCSTDockSite docks at the window's edges, in rows, or floats as a tool
// window of its own. The window writes every move, float, resize and hide back
// into its TCSTToolbar, so the toolbar record saved at the end carries the
// layout into the next start.
//
// The user moves a bar by its grip (the dotted strip at its start): dropped
// over a dock it joins the row under the pointer, or a new row before or after
// the others; dropped elsewhere it floats there. A floating bar is resized by
// its frame; its height snaps to whole rows. A docked bar sharing a row is
// resized by dragging its far end against the neighbour.
//
// In customization mode a customizable bar shows one button per entry (a
// multi-item entry as one placeholder), wraps them into as many rows as the
// dock's length needs instead of hiding any, and takes drops of entries; a
// bar that may not be customized is disabled until the mode ends.

#include "customization/cstbars.h"
#include "customization/ui/cstcustomize.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

class QMenu;
class QToolButton;

namespace tessaro {

class TCSTButton;
class TCSTToolbarWindow;

enum class TDockEdge { Top, Bottom, Left, Right };

// One edge of the main window. Its component name is the stored "Host" of the
// bars docked in it.
class TCSTDockSite : public QWidget {
    Q_OBJECT
public:
    TCSTDockSite(const QString& name, TDockEdge edge, QWidget* parent);

    TDockEdge Edge() const { return m_edge; }
    bool Vertical() const { return m_edge == TDockEdge::Left || m_edge == TDockEdge::Right; }
    // The bars docked here, visible or not, in child order.
    QList<TCSTToolbarWindow*> Bars() const;
    // The rows in the order of their stored numbers, the bars of each row
    // given their lengths (DistributeRows) and placed end to end from the
    // start in the order of their stored positions.
    void Realign();
    // Where a bar dropped at `local` goes: into the row numbered `row`, or,
    // with `newRow`, into a new row numbered `row` before the rows numbered
    // so far from `row` on; and the position along the dock.
    // A full-size bar, and any bar dropped on a full-size bar's row, gets a
    // new row on the side of the row's middle the point is on.
    void DropTarget(const QPoint& local, bool fullSize, int& row, bool& newRow, int& pos) const;
    // The docks' edge zone: a point within this many pixels of an empty dock's
    // edge of the client area still counts as over the dock.
    static constexpr int EdgeZone = 16;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        int number;
        int thickness;
        QList<TCSTToolbarWindow*> bars;
    };
    QList<Row> rows() const;

    TDockEdge m_edge;
    bool m_aligning = false;
};

class TCSTToolbarWindow : public QFrame, public TCSTEditableBar {
    Q_OBJECT
public:
    // `form` is the main window: the parent of floating bars and the owner of
    // the docks.
    TCSTToolbarWindow(TCSTToolbar& model, TCSTActionList& actions, QWidget* form);
    ~TCSTToolbarWindow() override;

    TCSTToolbar* Model() const { return m_model; }
    // Makes the controls of all entries (again) and lays them out.
    void BuildControls();
    // Docks, floats and shows the bar as its model says ("Host" naming no dock
    // of the form: floating).
    void ApplyModel();

    TCSTDockSite* Dock() const { return m_dock; }
    bool Floating() const { return !m_dock; }
    // With `newRow` the bars from row `row` on move one row further.
    void DockTo(TCSTDockSite* dock, int row, int pos, bool newRow = false);
    void Float(const QPoint& pos);
    void SetBarVisible(bool on);
    bool BarVisible() const { return m_model && m_model->Visible; }

    // Length along the dock, docked: the grip and the visible controls, or
    // the dock's length for a full-size bar.
    int NaturalLength() const { return m_natural; }
    int MinLength() const;
    int MaxLength() const;
    // Across the dock: the row size and the frame.
    int Thickness() const;
    // The length the row gave the bar; the bar lays out its controls in it.
    void SetDockedGeometry(const QRect& rect);

    // The buttons with menu-button behaviour (the main menu's titles), in order.
    QList<TCSTButton*> MenuButtons() const;
    // The drop-down of a menu button (nullptr for other buttons).
    QMenu* ButtonMenu(TCSTButton* button) const;
    // The chevron shown when the controls do not fit, and its menu.
    QToolButton* MoreButton() const { return m_more; }
    QMenu* OverflowMenu() const { return m_overflow; }
    // The entries that did not fit at the last layout, from the first hidden one.
    int FirstHiddenEntry() const { return m_firstHidden; }

    // Customization mode (the action list's BeginCustomization and
    // EndCustomization reach every bar through these).
    void EnterCustomization();
    void LeaveCustomization();
    bool Customizing() const { return m_customizing; }
    // The controls in bar order, as laid out.
    QList<QWidget*> Controls() const;

    TCSTItemList* EditedList() const override;
    bool BarCustomizing() const override { return m_customizing; }
    bool AcceptsDrag(const TCSTDragData& data) const override;
    Qt::Orientation BarOrientation() const override { return orientation(); }
    TCSTItem* EntryOfControl(const QObject* control) const override;
    TCSTAction* BarSeparatorAction() const override;
    void EntriesChanged() override;

    static constexpr int GripSize = 9;
    static constexpr int ChevronSize = 18;

Q_SIGNALS:
    // The bar moved, floated, resized or was shown or hidden by the user.
    void layoutChanged();
    // Pressed on a menu button of the main menu (the menu-bar behaviour opens it).
    void menuButtonPressed(TCSTButton* button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Control {
        TCSTItem* entry;
        int itemNo;
        QPointer<QWidget> widget;
        QAction* visibility; // the button's bar action: visibility of the action
    };
    void destroyControls();
    void layoutControls();
    // Every wanted control placed, in rows of the available length.
    void layoutCustomizing();
    // A placeholder button for an entry that shows as one while customizing.
    TCSTButton* makePlaceholder(TCSTItem& entry);
    // Customization state for a button of `entry`: selectable, draggable and,
    // for an action of settable width, resizable.
    void enterCustomizationState(TCSTButton* b, TCSTItem& entry);
    // A button whose length is the entry's Width.
    static bool resizableButton(const Control& c);
    void fillOverflowMenu();
    Qt::Orientation orientation() const;
    bool wanted(const Control& c) const;
    QSize controlSize(const Control& c) const;
    // The dock under `global` (the edge zone included) and the target there.
    TCSTDockSite* dockAt(const QPoint& global) const;
    bool inResizeZone(const QPoint& local) const;
    void relayoutDock();

    QPointer<TCSTToolbar> m_model;
    QPointer<TCSTActionList> m_actions;
    QPointer<QWidget> m_form;
    QPointer<TCSTDockSite> m_dock;
    QList<Control> m_controls;
    QList<QPointer<QMenu>> m_menus;
    QToolButton* m_more = nullptr;
    QMenu* m_overflow = nullptr;
    int m_natural = 0;
    int m_firstHidden = -1;
    bool m_applying = false;
    bool m_customizing = false;
    int m_customRows = 1;
    QRect m_dropMark;
    enum class Drag { None, Move, Resize } m_drag = Drag::None;
    QPoint m_pressGlobal;
    QPoint m_pressOffset;
    int m_pressLength = 0;
};

// The form's docks and bars by name.
TCSTDockSite* FindDockSite(QWidget* form, const QString& name);

} // namespace tessaro
