/*
 * Edits a context menu's entries in a floating frame. EditMenu copies the menu's item list and
 * styles into the editor's own list. buildControls makes one button or separator per entry and
 * puts the buttons in customization state, and ArrangeEditor stacks them and places the frame at
 * its anchor. Drags and drops go through the shared bar functions, which change the copied list
 * and call EntriesChanged; that marks the edit modified and rebuilds. Selecting a sub menu's
 * button opens a child editor on that entry's nested list. CommitEdits first folds each child's
 * edit into its parent entry, then writes the copy into the menu and saves it.
 */
#include "customization/ui/cstctxmenueditor.h"

#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/cstediting.h"
#include "customization/cstpersistence.h"
#include "customization/ui/cstcontrols.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QScreen>

namespace tessaro {

namespace {
constexpr int kMargin = 4;      // around the column of buttons
constexpr int kExtraWidth = 15; // beyond the widest button's own width
// Height each separator takes in the column.
constexpr int kSeparatorHeight = 6;
} // namespace

// The outermost editor: a frameless tool window kept above other windows that does not take
// activation when shown. The Button background role and the menu font make the column look like a
// menu.
TCSTCtxMenuEditor::TCSTCtxMenuEditor(TCSTActionList& actions, TCSTPersistence& store,
                                     QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint),
      m_actions(&actions), m_store(store),
      m_subMenuAction(new TCSTAction(nullptr, QStringLiteral("SubMenuAction"))),
      m_items(std::make_unique<TCSTItemList>(this)) {
    // The sub menu action is made without a parent and then owned by the frame, so it goes when
    // the editor does.
    m_subMenuAction->setParent(this);
    setObjectName(QStringLiteral("CSTCtxMenuEditor"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setFont(QApplication::font("QMenu"));
    setAcceptDrops(true);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

// Shares the parent's action list, store, object menu and default style. It keeps a guard on the
// entry's lifetime so commitChild can tell that the entry is gone before writing into it. It
// starts from a copy of the entry's nested list, or from an empty list when the entry has none.
TCSTCtxMenuEditor::TCSTCtxMenuEditor(TCSTCtxMenuEditor& parent, TCSTItem& entry)
    : TCSTCtxMenuEditor(*parent.m_actions, parent.m_store, &parent) {
    m_parentEditor = &parent;
    m_parentEntry = &entry;
    m_parentEntryAlive = entry.Lifetime();
    m_customizeMenu = parent.m_customizeMenu;
    m_defStyle = parent.m_defStyle;
    setWindowTitle(entry.SubItemListCaption());
    setAccessibleName(QString(entry.SubItemListCaption()).remove(QLatin1Char('&')));
    if (entry.SubItemList())
        m_items->Assign(*entry.SubItemList());
    buildControls();
}

TCSTCtxMenuEditor::~TCSTCtxMenuEditor() {
    // The entries unlink from the actions before the sub menu action goes.
    qDeleteAll(Controls());
    m_items.reset();
}

// Only controls still alive: a control deleted elsewhere drops out because its QPointer turns
// null.
QList<QWidget*> TCSTCtxMenuEditor::Controls() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : m_controls)
        if (w)
            out << w;
    return out;
}

// Any open child is closed without committing, so its uncommitted edit is dropped. A null menu
// empties the editor. Otherwise the editor takes a copy of the menu's entries, its default style
// and its default action, and starts unmodified.
void TCSTCtxMenuEditor::EditMenu(TCSTContextMenu* menu) {
    closeChild(false);
    m_menu = menu;
    m_modified = false;
    if (!menu) {
        m_items->Clear();
        buildControls();
        return;
    }
    if (!menu->Loaded()) {
        try {
            m_store.LoadContextMenuFromRegistry(*menu);
        } catch (const std::exception& e) {
            // A damaged store: the menu as declared is what is edited.
            qWarning("Exception: %s", e.what());
            menu->SetLoaded(true);
        }
    }
    // From here on the menu itself changes only in CommitEdits.
    m_items->Assign(*menu->ItemList());
    m_defStyle = menu->DefStyle();
    m_defaultAction = menu->DefaultAction();
    buildControls();
}

// Child edits are folded in first, so a modified child marks this editor modified even when its
// own list was untouched. Nothing is written when nothing changed or no menu is being edited.
bool TCSTCtxMenuEditor::CommitEdits() {
    commitChild();
    if (!m_modified || !m_menu)
        return false;
    m_menu->ItemList()->Assign(*m_items);
    m_menu->SetDefStyle(m_defStyle);
    m_menu->SetBuilt(false);
    m_modified = false;
    m_store.SaveContextMenuToRegistry(*m_menu);
    return true;
}

// Drops the edit without committing and hides any drop mark left by a drag that was over the
// editor.
void TCSTCtxMenuEditor::CloseEditor() {
    closeChild(false);
    hide();
    m_modified = false;
    m_menu = nullptr;
    ShowDropMark(this, QRect());
}

void TCSTCtxMenuEditor::SetDefStyle(TCSTActionStyle style) {
    // The menu has one default style: a child passes it to the outermost editor.
    if (m_parentEditor) {
        m_parentEditor->SetDefStyle(style);
        return;
    }
    // The same style needs no rebuild and leaves the edit unmodified.
    if (style == m_defStyle)
        return;
    m_defStyle = style;
    EntriesChanged();
}

// Closing and committing any open child first keeps at most one child per editor. Only an entry of
// this editor's own list that has a nested list gets a child. The child's top left goes to the
// button's top right corner in global coordinates; ArrangeEditor then moves it if it would leave
// the screen.
void TCSTCtxMenuEditor::openChild(TCSTItem* entry, QWidget* button) {
    closeChild(true);
    if (!entry || !entry->HasSubItemList() || m_items->IndexOf(entry) < 0)
        return;
    m_child = new TCSTCtxMenuEditor(*this, *entry);
    m_child->SetAnchor(button->mapToGlobal(QPoint(button->width(), 0)));
    m_child->ArrangeEditor();
    m_child->show();
    m_child->raise();
}

// Depth first: a grandchild's edit reaches the child's list before that list is copied. Nothing is
// written when the child is unmodified or its entry has been destroyed. An entry with no nested
// list object is given one before the copy.
void TCSTCtxMenuEditor::commitChild() {
    if (!m_child)
        return;
    m_child->commitChild();
    if (!m_child->m_modified || !m_child->m_parentEntryAlive)
        return;
    TCSTItem* entry = m_child->m_parentEntry;
    if (!entry->SubItemList())
        entry->SetHasSubItemList(true);
    entry->SubItemList()->Assign(*m_child->m_items);
    m_child->m_modified = false;
    m_modified = true;
}

void TCSTCtxMenuEditor::closeChild(bool commit) {
    if (!m_child)
        return;
    // Without commit, the child's edit is discarded.
    if (commit)
        commitChild();
    // Gone from the event loop: the close may come from one of its signals.
    m_child->hide();
    m_child->deleteLater();
    m_child = nullptr;
}

bool TCSTCtxMenuEditor::AcceptsDrag(const TCSTDragData& data) const {
    // A nested-list entry's drag carries no action and is refused here.
    return BarCustomizing() && data.Action && data.Action->Options().Has(aoCanBeInContextMenu);
}

// Searches each entry's controls in turn. It answers null for null or for a control that belongs
// to no entry, such as the drop mark.
TCSTItem* TCSTCtxMenuEditor::EntryOfControl(const QObject* control) const {
    if (!control)
        return nullptr;
    for (int i = 0; i < m_items->Count(); ++i)
        if (m_items->Items(i)->IndexOfControl(control) >= 0)
            return m_items->Items(i);
    return nullptr;
}

TCSTAction* TCSTCtxMenuEditor::BarSeparatorAction() const {
    return m_actions ? m_actions->SeparatorAction() : nullptr;
}

void TCSTCtxMenuEditor::EntriesChanged() {
    // The rebuild deletes the button a child was opened from, so the child is committed and closed
    // first.
    closeChild(true);
    m_modified = true;
    buildControls();
}

// Each entry is detached from its old controls, and the old controls are deleted, before new ones
// are made, so each entry's Controls holds only the new control. Entries whose action may not be
// in menus get no control.
void TCSTCtxMenuEditor::buildControls() {
    for (int i = 0; i < m_items->Count(); ++i)
        m_items->Items(i)->ClearControls(false);
    qDeleteAll(Controls());
    m_controls.clear();
    QPointer<TCSTCtxMenuEditor> self(this);
    for (int i = 0; i < m_items->Count(); ++i) {
        TCSTItem& entry = *m_items->Items(i);
        if (entry.HasSubItemList()) {
            auto* b = new TCSTButton(this);
            b->SetEntry(&entry);
            if (m_actions) {
                b->SetImages(m_actions->Images(), m_actions->ImagesDisabled());
            }
            b->SetImageIndex(entry.SubItemListImageIndex());
            b->SetCaption(entry.SubItemListCaption());
            b->SetDropDown(true, true);
            // A sub menu button without a picture shows its caption alone.
            b->SetFace(false, !b->HasImage());
            entry.AddControl(b);
            m_controls << b;
            // Selected, its entries are edited beside it; unselected, kept.
            TCSTItem* e = &entry;
            connect(b, &TCSTButton::buttonSelected, this, [this, e, b] { openChild(e, b); });
            connect(b, &TCSTButton::buttonUnselected, this, [this] { closeChild(true); });
            continue;
        }
        TCSTAction* a = entry.CSTAction();
        // Entries for actions that may not be in menus stay, without a control.
        if (!a || !a->Options().Has(aoCanBeInContextMenu))
            continue;
        if (a->Kind() == akSeparator) {
            auto* bevel = new TCSTBevel(this);
            bevel->SetBar(kSeparatorHeight, Qt::Horizontal);
            bevel->setFixedHeight(kSeparatorHeight);
            entry.AddControl(bevel);
            m_controls << bevel;
            continue;
        }
        auto* b = new TCSTButton(this);
        b->SetEntry(&entry);
        b->SetImages(a->GetImageList(false, false), a->GetImageList(false, true));
        b->SetImageIndex(a->ImageIndex());
        b->SetCaption(ShownCaption(a, a->Caption()));
        // Text only hides the picture of an entry that has a caption.
        b->SetFace(false, entry.EffectiveStyle(m_defStyle) == asText && !a->Caption().isEmpty());
        // The menu's default action is shown in bold, as in the menu itself.
        if (a == m_defaultAction) {
            QFont bold = b->font();
            bold.setBold(true);
            b->setFont(bold);
        }
        entry.AddControl(b);
        m_controls << b;
    }
    // Each button goes into customization state, and a resize request rebuilds the whole column.
    // The self guard makes a rebuild that arrives after the editor is gone do nothing.
    for (QWidget* w : Controls()) {
        if (auto* b = qobject_cast<TCSTButton*>(w)) {
            TCSTItem* entry = b->Entry();
            CustomizeButton(b, *entry, [self] {
                if (self)
                    self->buildControls();
            });
            // Accessible names drop the & mnemonic markers.
            b->setAccessibleName(QString(b->Caption()).remove(QLatin1Char('&')));
        }
        w->show();
    }
    ArrangeEditor();
}

// Works in two passes. The first finds the widest button's size hint; the second stacks every
// control at that width plus kExtraWidth, and separators keep their fixed height. For example,
// buttons hinting 80 and 120 wide each get width 135 at x 4, and the frame gets width max(120 +
// 23, 100) + 2 = 145.
void TCSTCtxMenuEditor::ArrangeEditor() {
    int widest = 0;
    for (QWidget* w : Controls())
        if (qobject_cast<TCSTButton*>(w))
            widest = qMax(widest, w->sizeHint().width());
    int top = kMargin;
    for (QWidget* w : Controls()) {
        const int height = qobject_cast<TCSTButton*>(w) ? w->sizeHint().height() : w->height();
        w->setGeometry(kMargin, top, widest + kExtraWidth, height);
        top += height;
    }
    const QSize size(qMax(widest + 23, 100) + 2, qMax(top + kMargin, 15) + 2);
    resize(size);
    QPoint at = m_anchor;
    QScreen* screen = QApplication::screenAt(m_anchor);
    if (!screen)
        screen = QApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // When it would pass the work area's bottom, the frame opens upwards from the anchor
        // instead, clamped at 0; the same happens leftwards at the right edge.
        if (at.y() + size.height() > area.bottom())
            at.ry() = qMax(0, at.y() - size.height());
        if (at.x() + size.width() > area.right())
            at.rx() = qMax(0, at.x() - size.width());
    }
    move(at);
}

void TCSTCtxMenuEditor::dragEnterEvent(QDragEnterEvent* event) {
    // Enter is handled as a move so the drop mark shows at once.
    dragMoveEvent(event);
}

void TCSTCtxMenuEditor::dragMoveEvent(QDragMoveEvent* event) {
    ShowDropMark(this, BarDragMoveEvent(this, *this, event));
}

void TCSTCtxMenuEditor::dragLeaveEvent(QDragLeaveEvent*) {
    ShowDropMark(this, QRect());
}

void TCSTCtxMenuEditor::dropEvent(QDropEvent* event) {
    BarDropEvent(this, *this, event);
}

void TCSTCtxMenuEditor::contextMenuEvent(QContextMenuEvent* event) {
    // Shown only when the object menu is set and is a QMenu. The event is accepted either way, so
    // it never reaches the parent.
    if (auto* menu = qobject_cast<QMenu*>(m_customizeMenu.data()))
        menu->popup(event->globalPos());
    event->accept();
}

} // namespace tessaro
