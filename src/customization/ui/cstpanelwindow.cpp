/*
 * Shows the status line's item list as one row of controls, placed by hand from the left.
 * BuildControls destroys the old controls and makes new ones for each accepted entry, recording
 * entry, item number and widget in m_controls. layoutControls then places them at the widths
 * controlWidth gives, hides those that do not fit and copies them into the chevron's menu. While
 * customizing, an entry that does not span exactly one item number, or is custom, becomes a single
 * placeholder button, and buttons get customize behaviour. The row is also unbounded then, and
 * drags go through the shared bar drag and drop helpers.
 */
#include "customization/ui/cstpanelwindow.h"

#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/customizationtexts.h"
#include "customization/ui/cstcontrols.h"

#include <QDragEnterEvent>
#include <QMenu>
#include <QToolButton>

namespace tessaro {

TCSTPanelWindow::TCSTPanelWindow(TCSTPanel& model, QWidget* parent)
    : QWidget(parent), m_model(&model) {
    setObjectName(model.objectName() + QStringLiteral("Bar"));
    FollowLanguage(this, [this] { setAccessibleName(LangText(kStatusLineName, "Status line")); });
    // The chevron is made before any controls; BuildControls raises it so later controls never
    // cover it.
    m_more = MakeChevron(this, m_overflow);
    RebuildWhenAsked(model, this);
}

TCSTPanelWindow::~TCSTPanelWindow() {
    destroyControls();
}

// Deleting through the QPointer is harmless for widgets already gone, since it then yields null;
// the entries are then told to forget their controls so none still refers to a deleted widget.
void TCSTPanelWindow::destroyControls() {
    for (Control& c : m_controls)
        delete c.widget.data();
    m_controls.clear();
    // The model is a QPointer and may already be gone when the window is destroyed.
    if (m_model)
        for (int i = 0; i < m_model->ItemList()->Count(); ++i)
            m_model->ItemList()->Items(i)->ClearControls(false);
}

void TCSTPanelWindow::BuildControls() {
    if (!m_model)
        return;
    destroyControls();
    TCSTItemList& list = *m_model->ItemList();
    for (int i = 0; i < list.Count(); ++i) {
        TCSTItem& entry = *list.Items(i);
        TCSTAction* a = entry.CSTAction();
        // Nested lists and actions the status line does not accept get no control at all, not even
        // while customizing.
        if (entry.HasSubItemList() || !m_model->Accepts(a))
            continue;
        // The callback holds a guarded pointer, so a click after the window is gone does nothing,
        // and it rebuilds only while customization is still on.
        const QPointer<TCSTPanelWindow> self(this);
        auto rebuild = [self] {
            if (self && self->m_customizing)
                self->BuildControls();
        };
        // Example: FirstItemNo 0 and MAItemCount 3 give 3, so while customizing the entry is one
        // placeholder instead of three controls; an entry with exactly one item left gets its real
        // control unless it is custom.
        if (m_customizing &&
            (a->MAItemCount() - entry.FirstItemNo() != 1 || a->Kind() == akCustom)) {
            TCSTButton* b = MakePlaceholderButton(entry, this, Qt::Horizontal, RowSize);
            CustomizeButton(b, entry, rebuild);
            b->show();
            m_controls << Control{&entry, entry.FirstItemNo(), b};
            continue;
        }
        // Outside customization there is one control per item number from FirstItemNo; a number
        // whose control cannot be made is skipped.
        for (int n = entry.FirstItemNo(); n < a->MAItemCount(); ++n) {
            if (!CreateItemControl(entry, m_model, this, RowSize, n))
                continue;
            ApplyItemStyle(entry, m_model, this, entry.EffectiveStyle(), n);
            // An entry's controls are indexed from its first item number, so item n sits at n -
            // FirstItemNo.
            auto* w = qobject_cast<QWidget*>(entry.Controls().value(n - entry.FirstItemNo()));
            if (!w)
                continue;
            if (auto* b = qobject_cast<TCSTButton*>(w); b && m_customizing)
                CustomizeButton(b, entry, rebuild);
            w->show();
            m_controls << Control{&entry, n, w};
        }
    }
    // The new controls are later siblings and would otherwise cover the chevron.
    m_more->raise();
    updateGeometry();
    layoutControls();
}

QList<QWidget*> TCSTPanelWindow::Controls() const {
    QList<QWidget*> out;
    for (const Control& c : m_controls)
        if (c.widget)
            out << c.widget;
    return out;
}

void TCSTPanelWindow::EnterCustomization() {
    if (!m_model || m_customizing)
        return;
    m_customizing = true;
    setAcceptDrops(true);
    BuildControls();
    updateGeometry();
}

void TCSTPanelWindow::LeaveCustomization() {
    if (!m_customizing)
        return;
    m_customizing = false;
    setAcceptDrops(false);
    ShowDropMark(this, QRect());
    BuildControls();
    updateGeometry();
}

TCSTItemList* TCSTPanelWindow::EditedList() const {
    return m_model ? m_model->ItemList() : nullptr;
}

bool TCSTPanelWindow::AcceptsDrag(const TCSTDragData& data) const {
    return m_customizing && m_model && data.Action && m_model->Accepts(data.Action);
}

TCSTItem* TCSTPanelWindow::EntryOfControl(const QObject* control) const {
    for (const Control& c : m_controls)
        if (control && c.widget == control)
            return c.entry;
    return nullptr;
}

TCSTAction* TCSTPanelWindow::BarSeparatorAction() const {
    TCSTActionList* list = m_model ? m_model->CSTActionList() : nullptr;
    TCSTAction* separator = list ? list->SeparatorAction() : nullptr;
    // A group start needs a separator the status line shows.
    return separator && m_model->Accepts(separator) ? separator : nullptr;
}

void TCSTPanelWindow::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void TCSTPanelWindow::dragMoveEvent(QDragMoveEvent* event) {
    ShowDropMark(this, BarDragMoveEvent(this, *this, event));
}

void TCSTPanelWindow::dragLeaveEvent(QDragLeaveEvent*) {
    ShowDropMark(this, QRect());
}

void TCSTPanelWindow::dropEvent(QDropEvent* event) {
    BarDropEvent(this, *this, event);
}

int TCSTPanelWindow::controlWidth(const Control& c) const {
    // The width the user gave a resizable entry holds in and out of
    // customization, as on the toolbars.
    TCSTAction* a = c.entry->CSTAction();
    // Only a button of a resizable action takes the stored width, clamped to at least 1; every
    // other control is measured for its item number in a horizontal row of RowSize.
    if (a && !c.entry->HasSubItemList() && a->Options().Has(aoCanResizeControl) &&
        qobject_cast<TCSTButton*>(c.widget.data()))
        return qMax(1, c.entry->Width());
    return GetItemControlSize(*c.entry, const_cast<TCSTPanelWindow*>(this), c.itemNo, RowSize,
                              Qt::Horizontal, Qt::Horizontal)
        .width();
}

// The sum ignores the chevron; layoutControls compares it with the width to decide whether
// anything overflows.
int TCSTPanelWindow::naturalLength() const {
    int total = 0;
    for (const Control& c : m_controls)
        if (c.widget && IsItemControlVisible(*c.entry, c.itemNo, false))
            total += controlWidth(c);
    return total;
}

// The height is always RowSize; an empty row while customizing is 4 * 20 = 80 wide.
QSize TCSTPanelWindow::sizeHint() const {
    // While customizing an empty status line still offers room for a drop.
    return QSize(qMax(naturalLength(), m_customizing ? 4 * RowSize : 0), RowSize);
}

// Outside customization the row can shrink to just the chevron (18), since entries that do not fit
// move into its menu; an empty row needs no width.
QSize TCSTPanelWindow::minimumSizeHint() const {
    if (m_customizing)
        return sizeHint();
    return QSize(m_controls.isEmpty() ? 0 : ChevronSize, RowSize);
}

void TCSTPanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void TCSTPanelWindow::layoutControls() {
    // While customizing every entry shows, however far the row reaches.
    int available = m_customizing ? QWIDGETSIZE_MAX : width();
    // Example: a width of 200 and controls totalling 230 overflow, so 182 are left for controls
    // and the chevron takes the rightmost 18.
    const bool overflow = naturalLength() > available;
    if (overflow)
        available -= ChevronSize;
    // The overflow menu is built afresh on every layout.
    m_overflow->clear();
    int x = 0;
    bool hiding = false;
    for (const Control& c : m_controls) {
        if (!c.widget)
            continue;
        if (!IsItemControlVisible(*c.entry, c.itemNo, false)) {
            c.widget->hide();
            continue;
        }
        const int w = controlWidth(c);
        // Once one control does not fit, every later one hides too, even a narrower one, so the
        // shown entries stay a leading run in entry order.
        hiding = hiding || x + w > available;
        if (!hiding) {
            // Centred vertically in the window's height.
            c.widget->setGeometry(x, (height() - RowSize) / 2, w, RowSize);
            c.widget->show();
            x += w;
            continue;
        }
        c.widget->hide();
        // The hidden entries, in order, without a leading separator.
        if (qobject_cast<TCSTBevel*>(c.widget)) {
            // A separator is added only after some item, so the menu never starts with one.
            if (!m_overflow->isEmpty())
                m_overflow->addSeparator();
        } else if (auto* b = qobject_cast<TCSTButton*>(c.widget.data())) {
            // Each hidden button becomes a menu item with its icon, caption and enabled state;
            // choosing it clicks the hidden button, and the button as connection context ends the
            // link when the button is destroyed.
            QAction* item = m_overflow->addAction(b->icon(), b->Caption());
            item->setEnabled(b->isEnabled());
            connect(item, &QAction::triggered, b, [b] { b->click(); });
        }
    }
    if (overflow) {
        // The chevron sits at the right edge, in the space kept free by subtracting ChevronSize.
        m_more->setGeometry(width() - ChevronSize, (height() - RowSize) / 2, ChevronSize, RowSize);
        m_more->show();
    } else {
        m_more->hide();
    }
}

} // namespace tessaro
