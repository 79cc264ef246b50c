/*
 * Connects the clip list and the collections tree to keyboard, mouse and drag-and-drop, and
 * carries drags between them and other applications. Both views hold a reference to their TfrClp
 * and forward key, mouse and menu requests to it. They pass every drag event to its TClpDragDrop.
 * A drag started in the list records its source group and position with SetOwnDrag, so drops
 * inside move or copy that clip directly; data from elsewhere becomes new clips through
 * InsertDropped. During a drag the list draws an insertion line from MarkRow and MarkAfter, the
 * tree highlights DropNode, and resting on a node for kHoverMs opens or expands it.
 */
#include "clips/clipgroup.h"
#include "clips/imageio.h"
#include "clips/ui/cliplistdelegate.h"
#include "clips/ui/frclp.h"
#include "clips/ui/frclpviews.h"
#include "settings/localtimer.h"

#include <QApplication>
#include <QBuffer>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

namespace tessaro {

namespace {

// Formats InsertDropped reads besides text, images and URLs; the metafile types are tried in this
// order and the first non-empty one wins.
const QString kPngMime = QStringLiteral("image/png");
const QStringList kMetafileMimes{QStringLiteral("image/x-emf"), QStringLiteral("image/emf"),
                                 QStringLiteral("image/x-wmf"), QStringLiteral("image/wmf")};

// Accepts data only when it carries something InsertDropped can turn into a clip; null data is
// refused.
bool readable(const QMimeData* data) {
    if (!data)
        return false;
    if (data->hasText() || data->hasImage() || data->hasUrls() || data->hasFormat(kPngMime))
        return true;
    for (const QString& f : kMetafileMimes)
        if (data->hasFormat(f))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- list view

TClipListView::TClipListView(TfrClp& frame, QWidget* parent) : QTreeView(parent), m_frame(frame) {
    // A QTreeView used as a flat single-selection list. Editing, Qt's own drag start and
    // auto-scroll are off because the frame handles selection scrolling and dragging itself.
    setRootIsDecorated(false);
    setHeaderHidden(true);
    setItemsExpandable(false);
    setUniformRowHeights(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setAcceptDrops(true);
    setDragEnabled(false); // drags start in mouseMoveEvent with our own data
    setDropIndicatorShown(false);
    setAutoScroll(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TClipListView::keyPressEvent(QKeyEvent* e) {
    // Return, Enter and Escape go to the frame for paste, copy, filter or minimize.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        m_frame.listKeyPressed(e);
        return;
    }
    // Typing in the list starts a search (a space still selects, as in any list).
    const QString typed = e->text();
    // A printable, non-space first character with no Ctrl, Alt or Meta opens the filter seeded
    // with it. Everything else, including arrows and space, keeps QTreeView's handling.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !typed.at(0).isSpace() &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        m_frame.OpenFilter(typed);
        return;
    }
    QTreeView::keyPressEvent(e);
}

void TClipListView::keyReleaseEvent(QKeyEvent* e) {
    // The base class runs first, so the frame sees the selection after the key has moved it.
    QTreeView::keyReleaseEvent(e);
    m_frame.listKeyReleased(e);
}

void TClipListView::mousePressEvent(QMouseEvent* e) {
    QTreeView::mousePressEvent(e);
    // Only a left press arms a drag; its point is the drag origin.
    m_pressed = e->button() == Qt::LeftButton;
    m_pressPos = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        m_frame.listClicked();
}

void TClipListView::mouseMoveEvent(QMouseEvent* e) {
    if (m_pressed && (e->buttons() & Qt::LeftButton)) {
        const QPoint delta = e->position().toPoint() - m_pressPos;
        const int threshold = QApplication::startDragDistance();
        // Starts once the mouse leaves the platform start distance on either axis. With a
        // threshold of 10, a delta of (4, 12) starts a drag and (8, 8) does not. m_pressed is
        // cleared first so one press starts at most one drag. The row comes from the press point,
        // not the current one.
        if (qAbs(delta.x()) > threshold || qAbs(delta.y()) > threshold) {
            m_pressed = false;
            const QModelIndex at = indexAt(m_pressPos);
            // The row's clip in its own collection: a found clip's position
            // there is not its row.
            const TClipListModel& rows = *m_frame.m_model;
            if (at.isValid() && rows.ClipAt(at.row()))
                m_frame.m_dragDrop->StartDrag(*rows.GroupAt(at.row()), rows.PositionAt(at.row()));
            return;
        }
    }
    QTreeView::mouseMoveEvent(e);
}

void TClipListView::mouseReleaseEvent(QMouseEvent* e) {
    m_pressed = false;
    QTreeView::mouseReleaseEvent(e);
    // A double click only sets the pending flag. The action runs at the release that follows,
    // after the base class, with Ctrl read from that release.
    if (m_doubleClickPending) {
        m_doubleClickPending = false;
        m_frame.listDoubleClicked(e->modifiers() & Qt::ControlModifier);
    }
}

void TClipListView::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        m_doubleClickPending = true;
}

// Mouse requests arrive through the viewport (its coordinates), keyboard ones at the view.
static QPoint viewportPos(QAbstractScrollArea* view, QContextMenuEvent* e) {
    return e->reason() == QContextMenuEvent::Mouse ? e->pos()
                                                   : view->viewport()->mapFrom(view, e->pos());
}

void TClipListView::contextMenuEvent(QContextMenuEvent* e) {
    m_frame.listContextMenu(e->globalPos(), viewportPos(this, e));
}

void TClipListView::focusInEvent(QFocusEvent* e) {
    QTreeView::focusInEvent(e);
    m_frame.m_lastFocus = this;
    // With no current row, focus puts it on the first row so keyboard commands have a clip, and
    // the status is refreshed.
    if (!currentIndex().isValid() && model() && model()->rowCount() > 0) {
        setCurrentIndex(model()->index(0, 0));
        m_frame.UpdateClipStatus();
    }
}

void TClipListView::dragEnterEvent(QDragEnterEvent* e) {
    // Both views share one TClpDragDrop per frame.
    m_frame.m_dragDrop->Enter(this, e);
}
void TClipListView::dragMoveEvent(QDragMoveEvent* e) {
    m_frame.m_dragDrop->MoveOverList(*this, e);
}
void TClipListView::dragLeaveEvent(QDragLeaveEvent*) {
    m_frame.m_dragDrop->Leave();
}
void TClipListView::dropEvent(QDropEvent* e) {
    m_frame.m_dragDrop->DropOnList(*this, e);
}

void TClipListView::paintEvent(QPaintEvent* e) {
    QTreeView::paintEvent(e);
    // MarkRow -1 means no mark. Otherwise a 2-pixel line in the text colour runs at the top of the
    // marked row, or at its bottom when MarkAfter is set, across the viewport.
    if (MarkRow < 0 || !model())
        return;
    const QRect r = visualRect(model()->index(MarkRow, 0));
    if (!r.isValid())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Text), 2));
    const int y = MarkAfter ? r.bottom() : r.top();
    painter.drawLine(r.left(), y, viewport()->width(), y);
}

// ---------------------------------------------------------------- tree view

TCollectionsView::TCollectionsView(TfrClp& frame, QWidget* parent)
    : QTreeView(parent), m_frame(frame) {
    setHeaderHidden(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Inline editing starts only by the platform edit key or by RenameSelected. Indicator and
    // auto-scroll are off because MoveOverTree highlights and scrolls itself.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(true);
    setAutoScroll(false);
}

void TCollectionsView::keyPressEvent(QKeyEvent* e) {
    // While a rename editor is open, Escape stays with the editor.
    if (e->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState) {
        m_frame.escapePressed();
        return;
    }
    QTreeView::keyPressEvent(e);
}

void TCollectionsView::keyReleaseEvent(QKeyEvent* e) {
    QTreeView::keyReleaseEvent(e);
    // Delete removes the collection through acDelete, except during a rename, where it edits the
    // text.
    if (e->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState)
        m_frame.runAction("acDelete");
}

void TCollectionsView::mousePressEvent(QMouseEvent* e) {
    // The right button selects the node under the mouse before the menu opens.
    if (e->button() == Qt::RightButton) {
        const QModelIndex at = indexAt(e->position().toPoint());
        if (at.isValid())
            setCurrentIndex(at);
    }
    QTreeView::mousePressEvent(e);
}

void TCollectionsView::contextMenuEvent(QContextMenuEvent* e) {
    m_frame.treeContextMenu(e->globalPos(), viewportPos(this, e));
}

void TCollectionsView::focusInEvent(QFocusEvent* e) {
    QTreeView::focusInEvent(e);
    m_frame.m_lastFocus = this;
}

void TCollectionsView::dragEnterEvent(QDragEnterEvent* e) {
    m_frame.m_dragDrop->Enter(this, e);
}
void TCollectionsView::dragMoveEvent(QDragMoveEvent* e) {
    m_frame.m_dragDrop->MoveOverTree(*this, e);
}
void TCollectionsView::dragLeaveEvent(QDragLeaveEvent*) {
    m_frame.m_dragDrop->Leave();
}
void TCollectionsView::dropEvent(QDropEvent* e) {
    m_frame.m_dragDrop->DropOnTree(*this, e);
}

void TCollectionsView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The drop target is drawn as if selected, which highlights it without changing the real
    // selection.
    if (DropNode.isValid() && index == QModelIndex(DropNode)) {
        QStyleOptionViewItem highlighted = option;
        highlighted.state |= QStyle::State_Selected;
        QTreeView::drawRow(painter, highlighted, index);
        return;
    }
    QTreeView::drawRow(painter, option, index);
}

// ---------------------------------------------------------------- drag and drop

TClpDragDrop::TClpDragDrop(TfrClp& frame) : m_frame(frame) {
    // Prefers a timer from the frame's d.Timer service. When there is none, or AddTimer yields a
    // null handle, a private single-shot QTimer of kHoverMs is made. The hover methods below use
    // the private timer first when it exists.
    if (frame.d.Timer) {
        m_timerHandle = frame.d.Timer->AddTimer(
            kHoverMs, false, [this] { HoverElapsed(); }, &frame);
    }
    if (!m_timerHandle) {
        m_ownTimer = std::make_unique<QTimer>();
        m_ownTimer->setSingleShot(true);
        m_ownTimer->setInterval(kHoverMs);
        QObject::connect(m_ownTimer.get(), &QTimer::timeout, [this] { HoverElapsed(); });
    }
}

TClpDragDrop::~TClpDragDrop() {
    // Only a shared timer is unregistered; the private one is owned by m_ownTimer.
    if (m_timerHandle && m_frame.d.Timer)
        m_frame.d.Timer->RemoveTimer(m_timerHandle);
}

// Builds the data for a drag out of a clip. Text and RTF clips go as plain text decoded from UTF-8
// bytes. Bitmaps go as PNG bytes and as image data. File lists go as local file URLs. Metafiles,
// unknown kinds and empty pictures yield null, and StartDrag then starts no drag. Otherwise the
// caller takes ownership.
QMimeData* TClpDragDrop::CreateMimeData(TClip& clip) {
    auto data = std::make_unique<QMimeData>();
    switch (clip.Kind) {
    case ctText:
    case ctRTF:
        data->setText(QString::fromUtf8(static_cast<TTextClip&>(clip).GetText()));
        break;
    case ctBitmap: {
        auto& picture = static_cast<TGrClip&>(clip);
        // The graphic is loaded only for this read and released again before encoding.
        picture.LoadGraphic();
        const QImage image = picture.Graphic;
        picture.ReleaseGraphic();
        if (image.isNull())
            return nullptr;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        data->setData(kPngMime, png);
        data->setImageData(image);
        break;
    }
    case ctFiles: {
        QStringList paths;
        static_cast<TFilesClip&>(clip).GetFileNames(paths);
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls.append(QUrl::fromLocalFile(p));
        data->setUrls(urls);
        break;
    }
    default:
        return nullptr; // metafiles and unknown kinds stay inside
    }
    return data.release();
}

void TClpDragDrop::SetOwnDrag(TClipGroup* group, int index) {
    // Marks the dragged clip so inside drops can act on it by group and position. m_landedInside
    // is reset for each drag.
    m_ownGroup = group;
    m_ownIndex = index;
    m_landedInside = false;
}

void TClpDragDrop::EndOwnDrag() {
    m_ownGroup = nullptr;
    m_ownIndex = -1;
}

void TClpDragDrop::StartDrag(TClipGroup& group, int index) {
    TClip* clip = group.Clip(index);
    if (!clip)
        return;
    QMimeData* data = CreateMimeData(*clip);
    if (!data)
        return;
    SetOwnDrag(&group, index);
    QDrag* drag = new QDrag(m_frame.m_lst);
    drag->setMimeData(data);
    // exec blocks until the drop ends, with copy as the default. A move that landed elsewhere
    // deletes the source clip here. A drop inside has already moved or copied it itself, so
    // m_landedInside skips deletion. Deletion also needs the position to still hold a clip.
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (result == Qt::MoveAction && !m_landedInside && m_ownGroup && m_ownGroup->Clip(m_ownIndex))
        m_ownGroup->DeleteClip(m_ownIndex);
    EndOwnDrag();
}

Qt::DropAction TClpDragDrop::ownEffect(const TClipGroup* target) const {
    // Over the list, an own clip above its own group moves by default, which is a reorder; every
    // other case copies.
    return OwnDrag() && target == m_ownGroup ? Qt::MoveAction : Qt::CopyAction;
}

Qt::DropAction TClpDragDrop::ownTreeEffect() const {
    // Moved while the list still shows the dragged clip (the hover may have
    // opened another collection meanwhile), copied otherwise.
    return OwnDrag() && m_frame.m_model->RowOf(m_ownGroup, m_ownIndex) >= 0 ? Qt::MoveAction
                                                                            : Qt::CopyAction;
}

Qt::DropAction TClpDragDrop::keyboardRule(Qt::KeyboardModifiers mods, Qt::DropAction computed) {
    // Ctrl forces copy, Shift forces move, and both together refuse the drop; with neither, the
    // computed action stays. Shift over another collection therefore moves.
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    if (ctrl && shift)
        return Qt::IgnoreAction;
    if (ctrl)
        return Qt::CopyAction;
    if (shift)
        return Qt::MoveAction;
    return computed;
}

static void acceptWith(QDropEvent* e, Qt::DropAction action) {
    // IgnoreAction refuses the event; any other action is set and accepted.
    if (action == Qt::IgnoreAction) {
        e->ignore();
        return;
    }
    e->setDropAction(action);
    e->accept();
}

void TClpDragDrop::Enter(QWidget* control, QDragEnterEvent* e) {
    m_control = control;
    // Entering the list clears its selection, so the insertion line is the only mark shown.
    if (control == m_frame.m_lst)
        m_frame.m_lst->clearSelection();
    // The first move event after entering only accepts as copy, without marks or scrolling.
    m_firstCall = true;
    if (OwnDrag() || readable(e->mimeData()))
        acceptWith(e, Qt::CopyAction);
    else
        e->ignore();
}

void TClpDragDrop::MoveOverTree(TCollectionsView& tree, QDragMoveEvent* e) {
    if (!OwnDrag() && !readable(e->mimeData())) {
        e->ignore();
        return;
    }
    if (m_firstCall) {
        m_firstCall = false;
        acceptWith(e, Qt::CopyAction);
        return;
    }
    QModelIndex node = tree.indexAt(e->position().toPoint());
    // Top-level nodes are not drop targets.
    if (node.isValid() && m_frame.m_tree->Level(node) == 0)
        node = {};
    // When the target node changes, the hover timer restarts and the old and new rows are
    // repainted. If the node is the top visible row, the row above is scrolled in, so dragging
    // upward keeps revealing nodes.
    if (node != QModelIndex(tree.DropNode)) {
        StopHover();
        const QModelIndex old = tree.DropNode;
        tree.DropNode = node;
        if (old.isValid())
            tree.update(old);
        if (node.isValid()) {
            tree.update(node);
            const QModelIndex top = tree.indexAt(QPoint(1, 1));
            const QModelIndex above = tree.indexAbove(node);
            if (node == top && above.isValid())
                tree.scrollTo(above);
            else
                tree.scrollTo(node);
            m_hoverNode = node;
            restartHover();
        }
    }
    if (!node.isValid()) {
        e->ignore();
        return;
    }
    acceptWith(e, keyboardRule(e->modifiers(), ownTreeEffect()));
}

// Chooses the insertion line from the pointer's position against the row's centre. The lower half
// of row 3 gives MarkRow 3 with MarkAfter set. Empty space below the rows of a non-empty list is
// refused. An empty list accepts, and dropPlace then targets position 0.
void TClpDragDrop::MoveOverList(TClipListView& list, QDragMoveEvent* e) {
    if (!OwnDrag() && !readable(e->mimeData())) {
        e->ignore();
        return;
    }
    if (m_firstCall) {
        m_firstCall = false;
        acceptWith(e, Qt::CopyAction);
        return;
    }
    TClipGroup* shown = m_frame.m_shown;
    if (!shown) {
        e->ignore();
        return;
    }
    const QPoint pos = e->position().toPoint();
    const QModelIndex item = list.indexAt(pos);
    int row = -1;
    bool after = false;
    if (item.isValid()) {
        const QRect r = list.visualRect(item);
        row = item.row();
        after = pos.y() > r.center().y();
    }
    // Repaints only when the mark changes.
    if (row != list.MarkRow || after != list.MarkAfter) {
        list.MarkRow = row;
        list.MarkAfter = after;
        list.viewport()->update();
    }
    if (row < 0 && list.model()->rowCount() > 0) {
        e->ignore();
        return;
    }
    const auto [target, position] = dropPlace(list);
    acceptWith(e, keyboardRule(e->modifiers(), ownEffect(target)));
}

// Returns the group and position a list drop goes to. With no marked row it is position 0 of the
// shown group. A row showing position 7 of group G gives G and 7, or G and 8 after it.
std::pair<TClipGroup*, int> TClpDragDrop::dropPlace(const TClipListView& list) const {
    const TClipListModel& rows = *m_frame.m_model;
    if (list.MarkRow < 0)
        return {m_frame.m_shown, 0};
    // Before or after a found clip is before or after it in its own
    // collection; the list of the whole collection shows every position.
    TClipGroup* group = rows.GroupAt(list.MarkRow);
    const int position = rows.PositionAt(list.MarkRow);
    if (!group || position < 0)
        return {m_frame.m_shown, 0};
    return {group, position + (list.MarkAfter ? 1 : 0)};
}

void TClpDragDrop::Leave() {
    StopHover();
    if (m_frame.m_lst->MarkRow >= 0) {
        m_frame.m_lst->MarkRow = -1;
        m_frame.m_lst->viewport()->update();
    }
    if (m_frame.m_tv->DropNode.isValid()) {
        const QModelIndex old = m_frame.m_tv->DropNode;
        m_frame.m_tv->DropNode = QPersistentModelIndex();
        m_frame.m_tv->update(old);
    }
}

void TClpDragDrop::DropOnList(TClipListView& list, QDropEvent* e) {
    // Set before anything else, so StartDrag does not delete the source after exec returns.
    m_landedInside = true;
    StopHover();
    const auto [shown, position] = dropPlace(list);
    bool done = false;
    const Qt::DropAction action = keyboardRule(e->modifiers(), ownEffect(shown));
    if (shown && action != Qt::IgnoreAction) {
        if (OwnDrag()) {
            if (action == Qt::MoveAction) {
                if (m_ownGroup == shown) {
                    // A reorder: the position counts the rows before the clip is taken out.
                    const int to = position > m_ownIndex ? position - 1 : position;
                    m_ownGroup->MoveClip(m_ownIndex, to);
                } else {
                    m_ownGroup->MoveClipTo(m_ownIndex, *shown, position);
                }
            } else {
                m_ownGroup->CopyClipTo(m_ownIndex, *shown, position);
            }
            done = true;
        } else if (e->mimeData()) {
            done = InsertDropped(*e->mimeData(), *shown, position);
        }
    }
    // Marks are cleared whether or not the drop worked. A failed drop reports IgnoreAction, so the
    // source does not see a move.
    Leave();
    if (done)
        acceptWith(e, action);
    else {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
    }
}

void TClpDragDrop::DropOnTree(TCollectionsView& tree, QDropEvent* e) {
    m_landedInside = true;
    StopHover();
    // A tree drop always inserts at position 0 of the node's group.
    TClipGroup* target = tree.DropNode.isValid() ? m_frame.m_tree->GroupAt(tree.DropNode) : nullptr;
    bool done = false;
    const Qt::DropAction action = keyboardRule(e->modifiers(), ownTreeEffect());
    if (target && action != Qt::IgnoreAction) {
        if (OwnDrag()) {
            if (action == Qt::MoveAction)
                m_ownGroup->MoveClipTo(m_ownIndex, *target, 0);
            else
                m_ownGroup->CopyClipTo(m_ownIndex, *target, 0);
            done = true;
        } else if (e->mimeData()) {
            // Foreign data calls EnsureLoaded(true) on the target before inserting. Own clips go
            // through MoveClipTo or CopyClipTo without it.
            target->EnsureLoaded(true);
            done = InsertDropped(*e->mimeData(), *target, 0);
        }
    }
    Leave();
    if (done)
        acceptWith(e, action);
    else {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
    }
}

bool TClpDragDrop::InsertDropped(const QMimeData& data, TClipGroup& group, int position) {
    // Text comes first, then pictures, files, metafiles and a web address;
    // but file managers on this desktop offer every file list with its paths
    // as text too, so a file list is taken before the text, or a dragged file
    // would never become a file-list clip.
    QStringList files;
    QString webAddress;
    // Local files are collected, and only the first valid non-local URL is kept. That address
    // becomes a text clip only when no other format matched.
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
        else if (webAddress.isEmpty() && url.isValid())
            webAddress = url.toString();
    }
    if (!files.isEmpty())
        return group.AddFiles(position, files) != nullptr;
    if (data.hasText() && !data.text().isEmpty())
        return group.AddText(position, data.text().toUtf8()) != nullptr;
    QImage image;
    // Image data from the drag is used first; PNG bytes are decoded only when it is absent or
    // null.
    if (data.hasImage())
        image = qvariant_cast<QImage>(data.imageData());
    if (image.isNull() && data.hasFormat(kPngMime))
        image = decodePicture(data.data(kPngMime));
    if (!image.isNull())
        return group.AddBitmap(position, image) != nullptr;
    for (const QString& f : kMetafileMimes) {
        const QByteArray bytes = data.data(f);
        if (!bytes.isEmpty())
            return group.AddMetafile(position, bytes) != nullptr;
    }
    if (!webAddress.isEmpty())
        return group.AddText(position, webAddress.toUtf8()) != nullptr;
    // Returns true only when an Add call returned a clip.
    return false;
}

void TClpDragDrop::restartHover() {
    // The private timer is used when it exists, otherwise the shared handle.
    if (m_ownTimer)
        m_ownTimer->start();
    else if (m_frame.d.Timer)
        m_frame.d.Timer->Restart(m_timerHandle);
}

void TClpDragDrop::StopHover() {
    if (m_ownTimer)
        m_ownTimer->stop();
    else if (m_frame.d.Timer)
        m_frame.d.Timer->Stop(m_timerHandle);
}

bool TClpDragDrop::HoverActive() const {
    if (m_ownTimer)
        return m_ownTimer->isActive();
    return m_frame.d.Timer && m_frame.d.Timer->IsActive(m_timerHandle);
}

// Runs once per hover, since the timer restarts only when the target node changes. A node whose
// group is not shown is selected without focus and expanded if it has children. The node already
// shown toggles its expansion instead.
void TClpDragDrop::HoverElapsed() {
    StopHover();
    const QModelIndex node = m_hoverNode;
    if (!node.isValid())
        return;
    TCollectionsView& tree = *m_frame.m_tv;
    TClipGroup* group = m_frame.m_tree->GroupAt(node);
    const bool hasChildren = m_frame.m_tree->rowCount(node) > 0;
    if (group != m_frame.m_shown) {
        m_frame.selectGroupNode(node, false);
        if (hasChildren && !tree.isExpanded(node))
            tree.expand(node);
    } else if (hasChildren) {
        tree.setExpanded(node, !tree.isExpanded(node));
    }
}

} // namespace tessaro
