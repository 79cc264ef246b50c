#pragma once
// The tree that arranges the controls docked in a site: a binary-ish tree of
// zones, each inner zone splitting its space horizontally or vertically with
// QSplitters, each leaf one control under a caption header. The header carries
// a maximize/restore and a close button; a maximized control fills the site
// while the split layout waits in memory. Dragging a header onto a side of
// another control docks it there.

#include "docking/ui/hform.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <memory>
#include <vector>

class QPainter;
class QRubberBand;
class QSplitter;

namespace tessaro {

enum THDockTreeHeaderStyle : quint8 { hsHatch = 0, hsGradient = 1, hsOwnerDraw = 2 };

class THDockLeaf;
class THPanel;

class THDockTree : public QObject {
    Q_OBJECT
public:
    // Header hit test answers.
    enum : int { htNowhere = 0, htCaption = 2, htMaximize = 9, htClose = 20 };

    explicit THDockTree(QWidget* site);
    ~THDockTree() override;

    QWidget* Site() const { return m_site; }
    THDockTreeHeaderStyle HeaderStyle() const { return m_style; }
    // Stores the style, recomputes the metrics and re-lays out the zones.
    void SetHeaderStyle(THDockTreeHeaderStyle style);
    int HeaderHeight() const { return m_headerHeight; }
    int ButtonWidth() const { return m_buttonWidth; }
    int ButtonHeight() const { return m_buttonHeight; }
    // Recomputes header height, caption font, button size and hatch tiles
    // from the current style and palette.
    void UpdateMetrics();

    // Docks `control` beside `dropControl` (beside the whole tree when null or
    // not docked here); None docks to the right. Client, a drop onto the middle
    // of a control, is refused: the tree stays as it is and the answer is false.
    bool InsertControl(QWidget* control, QWidget* dropControl, TDockAlign align);
    // Takes `control` out of the tree; its zone's space goes to its neighbours.
    // The control is left hidden without a parent inside the site.
    void RemoveControl(QWidget* control);
    // `pageControl` takes over the zone of `control`, which leaves the tree
    // (a frame becoming a page of a page control that takes its place).
    void ReplaceControl(QWidget* control, QWidget* pageControl);
    // `client` takes over the zone of `pageControl`, which is undocked (a page
    // control down to its last frame).
    void ReplaceWithClient(QWidget* pageControl, QWidget* client);
    // Docked controls in the order they were docked, shown or not.
    QList<QWidget*> DockedControls() const;
    int VisibleDockCount() const;
    bool IsDocked(QWidget* control) const;
    // The rectangle of the zone of `control` in site coordinates, header
    // included; empty when it is not shown.
    QRect ZoneRect(QWidget* control) const;

    QWidget* MaximizedControl() const { return m_maximized; }
    void Maximize(QWidget* control);
    void ToggleMaximize(QWidget* client);
    void CloseClient(QWidget* client);

    // Invalidates the header of control; with remember, the previously
    // remembered header first, then remembers control.
    void RepaintHeader(QWidget* control, bool remember);

    // The layout stream; while maximized it is the split layout set aside.
    QByteArray SaveToStream() const;
    // False, and nothing changed, when the stream can't be read. Names that
    // match no docked control or component of the site's window are skipped.
    bool LoadFromStream(const QByteArray& stream);
    // Lays the zones out again from their limits.
    void ResetBounds();

    // 0 outside the header of `control`, 20 close, 9 maximize/restore, 2 the
    // rest; `pos` in the coordinates of the control's zone rectangle.
    int HeaderHitTest(QWidget* control, const QPoint& pos) const;
    QRect ButtonRect(QWidget* control, int button) const;
    // Paints the header of `control` into `r` (the zone rectangle's header band).
    void PaintHeader(QPainter& p, QWidget* control, const QRect& zone);
    bool IsActiveHeader(QWidget* control) const;
    const QPixmap& HatchTile(bool active) const { return active ? m_hatchActive : m_hatchInactive; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Zone;
    friend class THDockLeaf;
    friend class THDockHeader;

    Zone* findZone(QWidget* control) const;
    THDockLeaf* leafOf(QWidget* control) const;
    QWidget* widgetOf(Zone* zone) const;
    QRect zoneRect(Zone* zone) const;
    void captureLimits();
    void rebuild();
    QWidget* buildWidget(Zone* zone);
    void applyLimits(Zone* zone);
    void detachLeaves();
    void removeZone(Zone* zone);
    void replaceInZone(QWidget* old, QWidget* replacement);
    THPanel* panel() const;
    QWidget* findNamed(const QString& name) const;
    void onFocusChanged(QWidget* old, QWidget* now);
    void adopt(QWidget* control);
    void syncVisibility(QWidget* control);
    void controlDestroyed(QObject* control);
    void purgeDestroyed();

    // Header drag and buttons, driven by the leaf headers.
    void headerPress(THDockLeaf* leaf, QMouseEvent* e);
    void headerMove(THDockLeaf* leaf, QMouseEvent* e);
    void headerRelease(THDockLeaf* leaf, QMouseEvent* e);
    void headerDoubleClick(THDockLeaf* leaf, QMouseEvent* e);
    void updateDragTarget(const QPoint& globalPos);

    QWidget* m_site;
    THDockTreeHeaderStyle m_style = hsGradient;
    int m_headerHeight = 0;
    int m_buttonWidth = 0;
    int m_buttonHeight = 0;
    QFont m_captionFont;
    QPixmap m_hatchActive;
    QPixmap m_hatchInactive;

    std::unique_ptr<Zone> m_top;
    QWidget* m_rootWidget = nullptr;
    std::vector<THDockLeaf*> m_leaves; // in docking order
    QList<QPointer<QWidget>> m_hiddenControls;

    QPointer<QWidget> m_maximized;
    QByteArray m_savedLayout;
    bool m_hasSavedLayout = false;
    bool m_updating = false;

    int m_pressedButton = -1;
    QPointer<QWidget> m_pressedControl;
    bool m_pressedDown = false;
    QPointer<QWidget> m_lastActiveHeader;

    // Drag-dock state.
    QPointer<QWidget> m_dragControl;
    QPoint m_dragStart;
    bool m_dragging = false;
    QPointer<QWidget> m_dragTarget;
    TDockAlign m_dragAlign = TDockAlign::None;
    QRubberBand* m_dragBand = nullptr;
};

} // namespace tessaro
