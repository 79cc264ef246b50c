// TCSTToolbarWindow in customization mode: entering and leaving it, the
// controls shown as one button per entry, the wrapped layout and the drops.

#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/csttoolbarwindow.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QScreen>

namespace tessaro {

namespace {
constexpr int kMargin = 2; // as in the normal layout
// Space after the last control: added to the natural length and taken off the available length.
constexpr int kEndGap = 3;
} // namespace

// True for a button whose action allows resizing and whose entry is not a nested list.
bool TCSTToolbarWindow::resizableButton(const Control& c) {
    TCSTAction* a = c.entry ? c.entry->CSTAction() : nullptr;
    return a && !c.entry->HasSubItemList() && a->Options().Has(aoCanResizeControl) &&
           qobject_cast<TCSTButton*>(c.widget.data());
}

QList<QWidget*> TCSTToolbarWindow::Controls() const {
    QList<QWidget*> out;
    for (const Control& c : m_controls)
        if (c.widget)
            out << c.widget;
    return out;
}

TCSTItemList* TCSTToolbarWindow::EditedList() const {
    return m_model ? m_model->ItemList() : nullptr;
}

TCSTItem* TCSTToolbarWindow::EntryOfControl(const QObject* control) const {
    for (const Control& c : m_controls)
        if (control && c.widget == control)
            return c.entry;
    return nullptr;
}

TCSTAction* TCSTToolbarWindow::BarSeparatorAction() const {
    return m_actions ? m_actions->SeparatorAction() : nullptr;
}

// Drags count only while customizing a toolbar with ctoCustomizeable; an action qualifies when it
// may be on toolbars.
bool TCSTToolbarWindow::AcceptsDrag(const TCSTDragData& data) const {
    if (!m_customizing || !m_model || !m_model->HasOption(ctoCustomizeable))
        return false;
    if (data.Action)
        return data.Action->Options().Has(aoCanBeOnToolbar);
    // A nested list's button: from another toolbar it moves here whole.
    auto* from =
        data.Source ? qobject_cast<TCSTToolbarWindow*>(data.Source->parentWidget()) : nullptr;
    // The source must be a control of another toolbar window whose entry is a nested list; a
    // control from anything else is refused.
    TCSTItem* entry = from ? from->EntryOfControl(data.Source) : nullptr;
    return entry && entry->HasSubItemList();
}

void TCSTToolbarWindow::EntriesChanged() {
    BuildControls();
}

void TCSTToolbarWindow::EnterCustomization() {
    if (!m_model || m_customizing)
        return;
    // A toolbar that cannot be customized is disabled for the session instead; LeaveCustomization
    // enables it again.
    if (!m_model->HasOption(ctoCustomizeable)) {
        setEnabled(false);
        return;
    }
    // The model enters customization before the flag is set and the controls are rebuilt as
    // placeholders.
    m_model->BeginCustomization();
    m_customizing = true;
    setAcceptDrops(true);
    BuildControls();
}

void TCSTToolbarWindow::LeaveCustomization() {
    setEnabled(true);
    if (!m_customizing || !m_model)
        return;
    m_customizing = false;
    // The wrapped row count goes back to one for the normal layout.
    m_customRows = 1;
    setAcceptDrops(false);
    ShowDropMark(this, QRect());
    m_model->EndCustomization(true);
    if (Floating()) {
        // A floating toolbar returns to its stored extent, at least MinLength by Thickness;
        // m_applying is set during the resize so layoutCustomizing does not start a resize of its
        // own.
        m_applying = true;
        resize(qMax(MinLength(), m_model->FloatingExtent.width()),
               qMax(Thickness(), m_model->FloatingExtent.height()));
        m_applying = false;
    }
    BuildControls();
}

TCSTButton* TCSTToolbarWindow::makePlaceholder(TCSTItem& entry) {
    TCSTButton* b =
        MakePlaceholderButton(entry, this, orientation(), m_model ? m_model->RowSize : 22);
    enterCustomizationState(b, entry);
    return b;
}

void TCSTToolbarWindow::enterCustomizationState(TCSTButton* b, TCSTItem& entry) {
    // The callback holds a guarded pointer so it does nothing once the window is gone, and it
    // rebuilds only while still customizing.
    QPointer<TCSTToolbarWindow> self(this);
    CustomizeButton(b, entry, [self] {
        if (self && self->m_customizing)
            self->BuildControls();
    });
}

void TCSTToolbarWindow::layoutCustomizing() {
    const bool vertical = orientation() == Qt::Vertical;
    const int row = m_model->RowSize;
    // Rows as long as the dock (a fifth of the screen is left free when
    // floating); nothing hides behind the chevron.
    int available = 0;
    if (Floating()) {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        // Example: an available screen width of 1920 gives 1536; with no screen at all 640 is
        // used.
        available = s ? s->availableGeometry().width() * 4 / 5 : 640;
    } else {
        available = vertical ? m_dock->height() : m_dock->width();
    }
    // Leaves out the grip and the end gap, but never goes below one row's length.
    available = qMax(row, available - GripSize - kEndGap);
    int at = 0, rows = 1, longest = 0;
    for (const Control& c : m_controls) {
        if (!wanted(c)) {
            if (c.widget)
                c.widget->hide();
            continue;
        }
        const QSize s = controlSize(c);
        const int length = vertical ? s.height() : s.width();
        // A control starts a new row when it would overrun, unless it is first in its row, so an
        // overlong control still gets a row of its own.
        if (at > 0 && at + length > available) {
            ++rows;
            at = 0;
        }
        // Example: with RowSize 22 the third row starts 2 + 2 * 22 = 46 across.
        const int across = kMargin + (rows - 1) * row;
        if (vertical)
            c.widget->setGeometry(across, GripSize + at, s.width(), s.height());
        else
            c.widget->setGeometry(GripSize + at, across, s.width(), s.height());
        c.widget->show();
        at += length;
        longest = qMax(longest, at);
    }
    // Nothing is behind the chevron while customizing, so it hides and no control counts as first
    // hidden.
    m_more->hide();
    m_firstHidden = -1;
    // The natural length is the grip, plus the longest row, plus the end gap.
    m_natural = GripSize + longest + kEndGap;
    const bool rowsChanged = rows != m_customRows;
    m_customRows = rows;
    if (Floating()) {
        const QSize size(qMax(MinLength(), m_natural), Thickness());
        // A floating toolbar is sized to its longest row; the resize is skipped while another
        // resize by this window is in progress.
        if (size != this->size() && !m_applying) {
            m_applying = true;
            resize(size);
            m_applying = false;
        }
        m_model->FloatingExtent = size;
    } else if (rowsChanged && m_dock) {
        // The row's thickness follows; the dock is being arranged right now
        // when this runs from its arrangement.
        QMetaObject::invokeMethod(m_dock, &TCSTDockSite::Realign, Qt::QueuedConnection);
    }
}

void TCSTToolbarWindow::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void TCSTToolbarWindow::dragMoveEvent(QDragMoveEvent* event) {
    const QRect mark = BarDragMoveEvent(this, *this, event);
    // The drop mark is redrawn only when its rectangle changes.
    if (mark != m_dropMark) {
        m_dropMark = mark;
        ShowDropMark(this, mark);
    }
}

void TCSTToolbarWindow::dragLeaveEvent(QDragLeaveEvent*) {
    m_dropMark = QRect();
    ShowDropMark(this, QRect());
}

void TCSTToolbarWindow::dropEvent(QDropEvent* event) {
    // The remembered mark is cleared so the next drag redraws it.
    m_dropMark = QRect();
    BarDropEvent(this, *this, event);
}

} // namespace tessaro
