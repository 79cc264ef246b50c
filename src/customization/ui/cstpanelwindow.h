#pragma once
// The customizable part of the window's status line: the entries of the
// action list's status line (TCSTPanel) as controls in one row, from the
// left; entries that do not fit go behind a chevron whose menu offers them.
// Only actions meant for the status line are shown there. In customization
// mode it shows one button per entry, none behind the chevron, and takes
// drops of actions meant for it.

#include "customization/cstbars.h"
#include "customization/ui/cstcustomize.h"

#include <QPointer>
#include <QWidget>

class QMenu;
class QToolButton;

namespace tessaro {

class TCSTPanelWindow : public QWidget, public TCSTEditableBar {
    Q_OBJECT
public:
    TCSTPanelWindow(TCSTPanel& model, QWidget* parent);
    ~TCSTPanelWindow() override;

    TCSTPanel* Model() const { return m_model; }
    // Makes the controls of the accepted entries again and lays them out.
    void BuildControls();
    // The controls shown or hidden behind the chevron, in entry order.
    QList<QWidget*> Controls() const;
    QToolButton* MoreButton() const { return m_more; }
    QMenu* OverflowMenu() const { return m_overflow; }

    void EnterCustomization();
    void LeaveCustomization();

    TCSTItemList* EditedList() const override;
    bool BarCustomizing() const override { return m_customizing; }
    bool AcceptsDrag(const TCSTDragData& data) const override;
    Qt::Orientation BarOrientation() const override { return Qt::Horizontal; }
    TCSTItem* EntryOfControl(const QObject* control) const override;
    TCSTAction* BarSeparatorAction() const override;
    void EntriesChanged() override { BuildControls(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int RowSize = 20;
    static constexpr int ChevronSize = 18;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Control {
        TCSTItem* entry;
        int itemNo;
        QPointer<QWidget> widget;
    };
    void destroyControls();
    void layoutControls();
    int controlWidth(const Control& c) const;
    int naturalLength() const;

    QPointer<TCSTPanel> m_model;
    QList<Control> m_controls;
    QToolButton* m_more = nullptr;
    QMenu* m_overflow = nullptr;
    bool m_customizing = false;
};

} // namespace tessaro
