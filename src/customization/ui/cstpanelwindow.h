#pragma once
// The customizable part of the window's status line: the entries of the
// action list's status line (TCSTPanel) as controls in one row, from the
// left; entries that do not fit go behind a chevron whose menu offers them.
// Only actions meant for the status line are shown there.

#include "customization/cstbars.h"

#include <QPointer>
#include <QWidget>

class QMenu;
class QToolButton;

namespace tessaro {

class TCSTPanelWindow : public QWidget {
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int RowSize = 20;
    static constexpr int ChevronSize = 18;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Control {
        TCSTItem* entry;
        int itemNo;
        QPointer<QWidget> widget;
    };
    void destroyControls();
    void layoutControls();
    int naturalLength() const;

    QPointer<TCSTPanel> m_model;
    QList<Control> m_controls;
    QToolButton* m_more = nullptr;
    QMenu* m_overflow = nullptr;
};

} // namespace tessaro
