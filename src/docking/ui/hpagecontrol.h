#pragma once
// A dock site of its own inside the dock panel: frames dropped onto the middle
// of another frame become its pages. It takes the dropped-on frame's zone in
// the panel's tree, gives a tab's frame back to the panel when the tab is
// dragged out onto another zone, and dissolves into its last frame when only
// one is left. Files dragged over a tab bring that tab forward.

#include <QPointer>
#include <QTabWidget>

class QMenu;
class QRubberBand;

namespace tessaro {

class THPanel;
class THForm;

class THPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit THPageControl(QWidget* parent = nullptr);
    ~THPageControl() override;

    // The names a screen reader reads, in the current language; again after
    // a language switch.
    void LocalizeNames();

    // Shown on a right click on a tab; forgotten when the menu is deleted.
    QMenu* TabCtxMenu() const { return m_tabMenu; }
    void SetTabCtxMenu(QMenu* menu) { m_tabMenu = menu; }
    // The page whose tab opened the menu last.
    QWidget* PopupPage() const { return m_popupPage; }

    // Set by the host while its panel is maximized: nothing docks into the
    // page control and no page leaves it.
    bool DockingLocked() const { return m_locked; }
    void SetDockingLocked(bool locked) { m_locked = locked; }

    // Makes `frame` a page (its tab follows the frame's caption) and shows it.
    // False while docking is locked.
    bool DockFrame(QWidget* frame);
    // Takes a page out: the frame is left hidden and without a parent inside
    // the page control's window. With one page left the page control hands
    // its zone to that frame and deletes itself later.
    bool UndockFrame(QWidget* frame);
    QList<QWidget*> Pages() const;

    // Tab positions as the layout stores them: 0 top, 1 bottom, 2 left, 3 right.
    quint8 TabState() const;
    void SetTabState(quint8 state);

    // The panel whose tree holds this page control, or null.
    THPanel* HostPanel() const;
    // The first name "HostPC_%d" from 0 upward that no child of `owner` has.
    static QString NewName(QWidget* owner);

Q_SIGNALS:
    // A page left (dragged out or closed); `frame` may be the last page.
    void pageRemoved(QWidget* frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void tabRemoved(int index) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void titleChanged(QWidget* frame);
    void repaintHeader(bool remember);
    void dissolveIfAlone();
    void tabDragMove(const QPoint& globalPos);
    void tabDragEnd(const QPoint& globalPos);

    QPointer<QMenu> m_tabMenu;
    QPointer<QWidget> m_popupPage;
    bool m_locked = false;
    bool m_dissolving = false;
    // Dragging a tab out.
    int m_pressedTab = -1;
    QPoint m_pressPos;
    bool m_draggingTab = false;
    QRubberBand* m_band = nullptr;
    QPointer<QWidget> m_dropTarget;
    int m_dropAlign = 0;
};

} // namespace tessaro
