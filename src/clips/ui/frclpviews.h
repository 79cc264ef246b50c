#pragma once
// The two views of the collections frame and the drag-and-drop logic that
// serves both: dragging clips out, dropping clips, text, pictures, files and
// web addresses in, and the hover that opens a collection.

#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QTreeView>

#include <memory>
#include <utility>

class QMimeData;
class QTimer;

namespace tessaro {

class TClip;
class TClipGroup;
class TfrClp;

// The clip list: a flat tree view (rows of varying height, scrolled by item so
// that a long collection never measures all its rows).
class TClipListView : public QTreeView {
    Q_OBJECT
public:
    TClipListView(TfrClp& frame, QWidget* parent);

    // The insert mark of a drop: before or after `row`; -1 for none.
    int MarkRow = -1;
    bool MarkAfter = false;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    TfrClp& m_frame;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_doubleClickPending = false;
};

// The collections tree.
class TCollectionsView : public QTreeView {
    Q_OBJECT
public:
    TCollectionsView(TfrClp& frame, QWidget* parent);

    // The node highlighted as the drop target.
    QPersistentModelIndex DropNode;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    TfrClp& m_frame;
};

class TClpDragDrop {
public:
    // How long a drag rests on a node before its collection opens.
    static constexpr int kHoverMs = 1500;

    explicit TClpDragDrop(TfrClp& frame);
    ~TClpDragDrop();

    // The drag data of a clip: text for text and rich text, the picture of a
    // bitmap clip (also as PNG), the files of a file list. Null for a clip that
    // cannot be dragged out (metafiles).
    static QMimeData* CreateMimeData(TClip& clip);
    // Drags clip `index` of `group` out of the list; a move that landed
    // outside this frame deletes the source clip.
    void StartDrag(TClipGroup& group, int index);
    // The frame's own clip being dragged (StartDrag sets and clears it; tests
    // drive drops with it).
    void SetOwnDrag(TClipGroup* group, int index);
    void EndOwnDrag();
    bool OwnDrag() const { return m_ownGroup && m_ownIndex >= 0; }
    bool LandedInside() const { return m_landedInside; }

    // Stores the first readable kind of `data` at `position` of `group`:
    // files, text, picture, metafile, web address. False when none was read.
    static bool InsertDropped(const QMimeData& data, TClipGroup& group, int position);

    // --- the views' drag events
    void Enter(QWidget* control, QDragEnterEvent* e);
    void MoveOverTree(TCollectionsView& tree, QDragMoveEvent* e);
    void MoveOverList(TClipListView& list, QDragMoveEvent* e);
    void Leave();
    void DropOnTree(TCollectionsView& tree, QDropEvent* e);
    void DropOnList(TClipListView& list, QDropEvent* e);

    // The hover timer's work (public for tests that do not wait 1.5 seconds).
    void HoverElapsed();
    bool HoverActive() const;
    void StopHover();

private:
    // A drag of our own moves within its collection and copies elsewhere.
    Qt::DropAction ownEffect(const TClipGroup* target) const;
    // The same for a drop on a node of the tree.
    Qt::DropAction ownTreeEffect() const;
    // The collection and position a drop on the list at its mark goes to.
    std::pair<TClipGroup*, int> dropPlace(const TClipListView& list) const;
    static Qt::DropAction keyboardRule(Qt::KeyboardModifiers mods, Qt::DropAction computed);
    void restartHover();

    TfrClp& m_frame;
    QPointer<QWidget> m_control;
    TClipGroup* m_ownGroup = nullptr;
    int m_ownIndex = -1;
    bool m_landedInside = false;
    bool m_firstCall = true;
    QPersistentModelIndex m_hoverNode;
    int m_timerHandle = 0;
    std::unique_ptr<QTimer> m_ownTimer;
};

} // namespace tessaro
