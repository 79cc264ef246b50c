/*
 * Lays out the toolbars of a form: each dock edge stacks its bars in rows, and each bar builds,
 * places and overflows its own controls, docks or floats, and records every user change in its
 * TCSTToolbar model. TCSTDockSite::rows groups the visible bars by stored DockRow and orders them
 * by DockPos. Realign gives each bar a length and calls SetDockedGeometry, which triggers the
 * bar's own layout of its controls. User drags end in DockTo or Float, which rewrite the model and
 * call ApplyModel to reparent the bar and realign the docks involved. The m_applying flag marks
 * geometry changes the code makes itself, so resize and move handlers don't treat them as user
 * actions; m_aligning stops a dock from realigning while it is already doing so.
 */
#include "customization/ui/csttoolbarwindow.h"

#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/cstitems.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenubar.h"
#include "customization/ui/cstmenus.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace tessaro {

namespace {

// Also added twice to a bar's thickness, once on each side of the controls.
constexpr int kMargin = 2; // around the controls, across the bar
// Reserved after the last control both in the natural length and in the docked available length;
// the chevron also sits this far from the bar's end.
constexpr int kEndGap = 3; // after the last control
// Pixels at the far end of a docked bar where a left press starts a resize instead of a move.
constexpr int kResizeZone = 5;

// The upper limit is raised to the lower first, so the lower limit wins when the two cross:
// clampLength(50, 104, 80) gives 104.
int clampLength(int v, int lo, int hi) {
    return qMax(lo, qMin(v, qMax(lo, hi)));
}

} // namespace

// findChild searches the whole tree by object name. A Host naming no dock, or an empty one, yields
// nullptr, which ApplyModel treats as floating.
TCSTDockSite* FindDockSite(QWidget* form, const QString& name) {
    if (!form || name.isEmpty())
        return nullptr;
    return form->findChild<TCSTDockSite*>(name);
}

// ---- TCSTDockSite ----

TCSTDockSite::TCSTDockSite(const QString& name, TDockEdge edge, QWidget* parent)
    : QWidget(parent), m_edge(edge) {
    // The object name is the dock's identity: bars store it as their Host, and FindDockSite looks
    // it up.
    setObjectName(name);
    setAccessibleName(name);
    // Fixed across the edge, so the dock's thickness comes from sizeHint. Preferred along the
    // edge, so the parent layout decides the length that Realign distributes.
    setSizePolicy(Vertical() ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                  Vertical() ? QSizePolicy::Preferred : QSizePolicy::Fixed);
}

// Only direct children count. A floating bar is parented to the form, so it is never in this list.
QList<TCSTToolbarWindow*> TCSTDockSite::Bars() const {
    return findChildren<TCSTToolbarWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

// Bars that are hidden or have lost their model are left out. Row numbers need not be contiguous:
// rows numbered 0 and 5 are shown next to each other. A row's thickness is that of its thickest
// bar. The stable sort keeps child order among bars with equal DockPos.
QList<TCSTDockSite::Row> TCSTDockSite::rows() const {
    QList<Row> out;
    for (TCSTToolbarWindow* bar : Bars()) {
        if (!bar->BarVisible() || !bar->Model())
            continue;
        const int number = bar->Model()->DockRow;
        auto it = std::find_if(out.begin(), out.end(),
                               [number](const Row& r) { return r.number == number; });
        if (it == out.end()) {
            out.append(Row{number, 0, {}});
            it = out.end() - 1;
        }
        it->bars.append(bar);
        it->thickness = qMax(it->thickness, bar->Thickness());
    }
    std::sort(out.begin(), out.end(),
              [](const Row& a, const Row& b) { return a.number < b.number; });
    for (Row& r : out)
        std::stable_sort(r.bars.begin(), r.bars.end(),
                         [](TCSTToolbarWindow* a, TCSTToolbarWindow* b) {
                             return a->Model()->DockPos < b->Model()->DockPos;
                         });
    return out;
}

// An empty dock reports zero thickness. The length is left at zero so the layout decides it.
QSize TCSTDockSite::sizeHint() const {
    int total = 0;
    for (const Row& r : rows())
        total += r.thickness;
    return Vertical() ? QSize(total, 0) : QSize(0, total);
}

// Row lengths depend on the dock's length, so every resize realigns the bars.
void TCSTDockSite::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Realign();
}

// Re-entrant calls made while aligning return at once. Examples are calls caused by a bar's
// geometry change or by updateGeometry.
void TCSTDockSite::Realign() {
    if (m_aligning)
        return;
    m_aligning = true;
    const int dockLength = Vertical() ? height() : width();
    const QList<Row> all = rows();
    int offset = 0;
    for (const Row& row : all) {
        QList<int> lengths;
        const bool fullRow = std::any_of(row.bars.begin(), row.bars.end(),
                                         [](auto* b) { return b->Model()->FullSize; });
        if (fullRow) {
            // A full-size bar spans the row; anything else in it follows behind.
            for (TCSTToolbarWindow* bar : row.bars)
                lengths << (bar->Model()->FullSize ? dockLength : bar->MaxLength());
        } else {
            int sum = 0;
            for (TCSTToolbarWindow* bar : row.bars) {
                const int wantedLength = bar->Model()->DockedExtent.width();
                // The stored DockedExtent width is the bar's wanted length, kept between
                // MinLength()+16 and MaxLength().
                lengths << clampLength(wantedLength, bar->MinLength() + 16, bar->MaxLength());
                sum += lengths.last();
            }
            // The free length (or the shortage) goes to the bars from the last
            // one towards the first, each within its limits.
            int free = dockLength - sum;
            // Example with RowSize 22, so the lower limit is 88+16=104: a dock of 300 and two bars
            // wanting 200 each leave free = -100. The last bar shrinks to 104, so free becomes -4,
            // and the first bar becomes 196. Whatever free is left after the first bar stays
            // unused or uncovered.
            for (int i = int(row.bars.size()) - 1; i >= 0 && free != 0; --i) {
                TCSTToolbarWindow* bar = row.bars[i];
                const int grown =
                    clampLength(lengths[i] + free, bar->MinLength() + 16, bar->MaxLength());
                free -= grown - lengths[i];
                lengths[i] = grown;
            }
        }
        int pos = 0;
        for (int i = 0; i < row.bars.size(); ++i) {
            TCSTToolbarWindow* bar = row.bars[i];
            // The stored row and position keep the order the user gave; the
            // bars are packed from the start of the row in that order.
            TCSTToolbar* m = bar->Model();
            // The length a bar received becomes its stored wish, so the next Realign starts from
            // it. A full-size bar's stored extent is left alone.
            if (!m->FullSize)
                m->DockedExtent = QSize(lengths[i], m->RowSize);
            // Every bar in a row gets the row's thickness, not its own. The offset across the dock
            // grows by one row's thickness per row.
            const QRect r = Vertical() ? QRect(offset, pos, row.thickness, lengths[i])
                                       : QRect(pos, offset, lengths[i], row.thickness);
            bar->SetDockedGeometry(r);
            pos += lengths[i];
        }
        offset += row.thickness;
    }
    // Lets the parent layout pick up the new sizeHint when rows appear or vanish.
    updateGeometry();
    m_aligning = false;
}

void TCSTDockSite::DropTarget(const QPoint& local, bool fullSize, int& row, bool& newRow,
                              int& pos) const {
    const int across = Vertical() ? local.x() : local.y();
    // The position along the dock is only clamped at 0; overlaps are settled by the sort on
    // DockPos in rows().
    pos = qMax(0, Vertical() ? local.y() : local.x());
    const QList<Row> all = rows();
    // The index among the shown rows, then the stored row number for it.
    int index = int(all.size());
    newRow = true;
    int offset = 0;
    // A point before the first row always starts a new row in front of all the others.
    if (across < 0)
        index = 0;
    else
        for (int i = 0; i < all.size(); ++i) {
            if (across < offset + all[i].thickness) {
                const bool full =
                    fullSize || std::any_of(all[i].bars.begin(), all[i].bars.end(),
                                            [](auto* b) { return b->Model()->FullSize; });
                newRow = full;
                // Example: two rows of thickness 26 and a full-size drop at across 40. The point
                // is in row 1 (26..51), and 40 >= 26+13, so index is 2 and the new row follows the
                // last one.
                index = full && across >= offset + all[i].thickness / 2 ? i + 1 : i;
                break;
            }
            offset += all[i].thickness;
        }
    // Index equal to the row count means past every row: the new row number is one above the last
    // one, or 0 in an empty dock. For a new row before row i, the number of row i is returned, and
    // DockTo shifts that row and the ones after it.
    if (index < all.size())
        row = all[index].number;
    else
        row = all.isEmpty() ? 0 : all.last().number + 1;
}

// ---- TCSTToolbarWindow ----

TCSTToolbarWindow::TCSTToolbarWindow(TCSTToolbar& model, TCSTActionList& actions, QWidget* form)
    : QFrame(form), m_model(&model), m_actions(&actions), m_form(form) {
    // Before the first name is set: that already makes the bar's interface.
    InstallMenuBarAccessibility();
    // The window's name is derived from the model's name plus "Bar".
    setObjectName(model.objectName() + QStringLiteral("Bar"));
    // A stored caption may be a string number ("%216"): people see the text.
    const QString caption = TCSTItem::ResolveCaption(&actions, model.Caption());
    setAccessibleName(caption);
    setWindowTitle(caption);
    setMouseTracking(true);
    // Closing only hides the window; closeEvent turns this into hiding the bar.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The chevron and its overflow menu are made once. destroyControls never deletes them, so they
    // survive every BuildControls.
    m_more = MakeChevron(this, m_overflow);
    RebuildWhenAsked(model, this);
    // A toolbar deleted by the user or by loading other toolbars takes its
    // window along; the dock closes the gap at once.
    connect(&model, &QObject::destroyed, this, [this] {
        hide();
        if (m_dock)
            m_dock->Realign();
        deleteLater();
    });
}

// m_model may already be null here, in which case the entries' control lists are not touched.
TCSTToolbarWindow::~TCSTToolbarWindow() {
    destroyControls();
}

Qt::Orientation TCSTToolbarWindow::orientation() const {
    // A floating bar is always horizontal.
    return m_dock && m_dock->Vertical() ? Qt::Vertical : Qt::Horizontal;
}

int TCSTToolbarWindow::Thickness() const {
    // Example: RowSize 22 with three customizing rows gives 3*22+2*2 = 70. Outside customization
    // it is always one row. 22 is used when the model is gone.
    const int rows = m_customizing ? qMax(1, m_customRows) : 1;
    return rows * (m_model ? m_model->RowSize : 22) + 2 * kMargin;
}

int TCSTToolbarWindow::MinLength() const {
    // Four row sizes, which is 88 for RowSize 22.
    return 4 * (m_model ? m_model->RowSize : 22);
}

int TCSTToolbarWindow::MaxLength() const {
    // While customizing nothing may hide: the bar is as long as its longest row.
    return m_customizing ? qMax(MinLength(), m_natural) : m_natural + 16;
}

// Buttons are deleted before the visibility actions they were given through SetBarAction. The
// QPointer yields null for widgets already gone, so deleting again is harmless.
void TCSTToolbarWindow::destroyControls() {
    for (Control& c : m_controls)
        delete c.widget.data();
    for (Control& c : m_controls)
        delete c.visibility;
    m_controls.clear();
    for (auto& menu : m_menus)
        delete menu.data();
    m_menus.clear();
    // Afterwards the entries' records of their controls are cleared, because those widgets no
    // longer exist.
    if (m_model)
        for (int i = 0; i < m_model->ItemList()->Count(); ++i)
            m_model->ItemList()->Items(i)->ClearControls(false);
}

void TCSTToolbarWindow::BuildControls() {
    if (!m_model || !m_actions)
        return;
    destroyControls();
    TCSTToolbar& source = *m_model;
    TCSTItemList& list = *source.ItemList();
    const bool mainMenu = source.HasOption(ctoMainMenu);
    const Qt::Orientation o = orientation();
    const int barSize = source.RowSize;
    for (int i = 0; i < list.Count(); ++i) {
        TCSTItem& entry = *list.Items(i);
        // Submenu entries and toolbar-capable actions continue; entries of any other kind get no
        // control.
        int count = 1;
        if (entry.HasSubItemList())
            entry.SetCSTAction(source.SubMenuAction());
        else if (entry.CSTAction() && entry.CSTAction()->Options().Has(aoCanBeOnToolbar))
            count = entry.CSTAction()->MAItemCount();
        else
            continue;
        // While customizing, an entry whose item count minus FirstItemNo is not 1 is shown as a
        // single placeholder, and so is a custom action. For example, FirstItemNo 0 and
        // MAItemCount 3 gives 3, which is not 1.
        if (m_customizing && !entry.HasSubItemList() &&
            (count - entry.FirstItemNo() != 1 || entry.CSTAction()->Kind() == akCustom)) {
            TCSTButton* b = makePlaceholder(entry);
            b->show();
            m_controls << Control{&entry, entry.FirstItemNo(), b, nullptr};
            continue;
        }
        for (int n = entry.FirstItemNo(); n < count; ++n) {
            if (!CreateItemControl(entry, &source, this, barSize, n))
                continue;
            ApplyItemOrientation(entry, &source, this, barSize, o, n);
            ApplyItemStyle(entry, &source, this, entry.EffectiveStyle(), n);
            // The entry's controls are indexed from its FirstItemNo, not from 0.
            auto* w = qobject_cast<QWidget*>(entry.Controls().value(n - entry.FirstItemNo()));
            if (!w)
                continue;
            Control c{&entry, n, w, nullptr};
            if (auto* b = qobject_cast<TCSTButton*>(w)) {
                // Each button gets its own QAction, parented to the bar, whose visibility decides
                // whether the layout wants the button.
                c.visibility = new QAction(this);
                c.visibility->setVisible(IsItemControlVisible(entry, n, o == Qt::Vertical));
                b->SetBarAction(c.visibility);
                // Any change of the action re-lays out the bar and then its dock, since the bar's
                // natural length may have changed.
                connect(c.visibility, &QAction::changed, this, [this] {
                    layoutControls();
                    relayoutDock();
                });
                if (entry.HasSubItemList()) {
                    QMenu* menu = MakeSubListMenu(entry, *m_actions, source.SubMenuAction(), this,
                                                  m_form ? m_form.data() : window());
                    menu->setObjectName(entry.RawSubItemListCaption());
                    // Links the menu back to its button; ButtonMenu finds it by this property.
                    menu->setProperty("tessaroButton", QVariant::fromValue<QObject*>(b));
                    m_menus << menu;
                    if (mainMenu) {
                        // The bar opens these itself (menu-bar behaviour).
                        b->SetDropDown(false, false);
                        b->SetBarHandlesMnemonic(true);
                        b->setProperty("tessaroMenuButton", true);
                        // The bar's eventFilter catches left presses on these buttons and emits
                        // menuButtonPressed instead of opening a menu.
                        b->installEventFilter(this);
                    } else {
                        b->setMenu(menu);
                    }
                }
            }
            if (auto* b = qobject_cast<TCSTButton*>(w); b && m_customizing)
                enterCustomizationState(b, entry);
            w->show();
            m_controls << c;
        }
    }
    // Keeps the chevron above the new controls, which are created after it.
    m_more->raise();
    layoutControls();
    relayoutDock();
}

QList<TCSTButton*> TCSTToolbarWindow::MenuButtons() const {
    QList<TCSTButton*> out;
    // Collected in m_controls order, which is bar order.
    for (const Control& c : m_controls)
        if (auto* b = qobject_cast<TCSTButton*>(c.widget.data()))
            if (b->property("tessaroMenuButton").toBool())
                out << b;
    return out;
}

QMenu* TCSTToolbarWindow::ButtonMenu(TCSTButton* button) const {
    for (const auto& m : m_menus)
        if (m && qvariant_cast<QObject*>(m->property("tessaroButton")) == button)
            return m;
    return nullptr;
}

bool TCSTToolbarWindow::wanted(const Control& c) const {
    // A control whose widget has been deleted is never laid out.
    if (!c.widget)
        return false;
    if (c.visibility)
        return c.visibility->isVisible();
    return IsItemControlVisible(*c.entry, c.itemNo, orientation() == Qt::Vertical);
}

QSize TCSTToolbarWindow::controlSize(const Control& c) const {
    const int row = m_model ? m_model->RowSize : 22;
    // Buttons that can be resized take the entry's Width along the bar.
    if (resizableButton(c))
        return orientation() == Qt::Vertical ? QSize(row, c.entry->Width())
                                             : QSize(c.entry->Width(), row);
    // Measured horizontally and turned for vertical bars. Vertically, a bevel needs at least 4
    // pixels and anything else a full row size.
    const QSize hint = GetItemControlSize(*c.entry, const_cast<TCSTToolbarWindow*>(this), c.itemNo,
                                          row, Qt::Horizontal, Qt::Horizontal);
    if (orientation() == Qt::Vertical)
        return QSize(row, qMax(hint.height(), qobject_cast<TCSTBevel*>(c.widget) ? 4 : row));
    return QSize(qMax(1, hint.width()), row);
}

void TCSTToolbarWindow::layoutControls() {
    if (!m_model)
        return;
    if (m_customizing) {
        layoutCustomizing();
        return;
    }
    const Qt::Orientation o = orientation();
    const bool vertical = o == Qt::Vertical;
    const int row = m_model->RowSize;
    auto along = [vertical](const QSize& s) { return vertical ? s.height() : s.width(); };

    int total = 0;
    // Only wanted controls count, so hidden actions shorten the bar.
    for (const Control& c : m_controls)
        if (wanted(c))
            total += along(controlSize(c));
    // Example: GripSize 9 and three 22-pixel controls give 9+66+3 = 78.
    m_natural = GripSize + total + kEndGap;
    m_firstHidden = -1;

    if (Floating()) {
        // Rows as wide as the bar: a control that would cross the edge starts
        // the next one.
        const int available = qMax(MinLength(), width()) - GripSize - kMargin;
        int x = 0, y = 0;
        for (const Control& c : m_controls) {
            if (!wanted(c)) {
                if (c.widget)
                    c.widget->hide();
                continue;
            }
            const QSize s = controlSize(c);
            if (x > 0 && x + s.width() > available) {
                x = 0;
                y += row + 4;
            }
            c.widget->setGeometry(GripSize + x, kMargin + y, s.width(), s.height());
            c.widget->show();
            x += s.width();
        }
        m_more->hide();
        // Example: RowSize 22 and two rows give y = 26, so the height needed is 26+22+4 = 52.
        // m_applying keeps the resulting resizeEvent from starting another layout.
        const int needed = y + row + 2 * kMargin;
        if (height() != needed && !m_applying) {
            m_applying = true;
            resize(width(), needed);
            m_applying = false;
        }
        // The floating size is recorded so that a later ApplyModel restores it.
        m_model->FloatingExtent = QSize(width(), needed);
        return;
    }

    int available = (vertical ? height() : width()) - GripSize - kEndGap;
    const bool overflow = total > available;
    // Room for the chevron is taken only when the controls don't all fit.
    if (overflow)
        available -= ChevronSize;
    int pos = 0;
    bool hiding = false;
    for (int i = 0; i < m_controls.size(); ++i) {
        const Control& c = m_controls[i];
        if (!wanted(c)) {
            if (c.widget)
                c.widget->hide();
            continue;
        }
        const QSize s = controlSize(c);
        // Once one control doesn't fit, every later one hides too, even a smaller one, so what
        // shows is always a leading run of the bar. m_firstHidden is an index into m_controls.
        if (!hiding && pos + along(s) > available) {
            hiding = true;
            m_firstHidden = i;
        }
        if (hiding) {
            c.widget->hide();
            continue;
        }
        if (vertical)
            c.widget->setGeometry(kMargin, GripSize + pos, s.width(), s.height());
        else
            c.widget->setGeometry(GripSize + pos, kMargin, s.width(), s.height());
        c.widget->show();
        pos += along(s);
    }
    if (overflow) {
        if (vertical)
            m_more->setGeometry(kMargin, height() - kEndGap - ChevronSize, row, ChevronSize);
        else
            m_more->setGeometry(width() - kEndGap - ChevronSize, kMargin, ChevronSize, row);
        m_more->show();
        // The overflow menu is rebuilt at each layout, so it copies the buttons' state as it was
        // at that moment.
        fillOverflowMenu();
    } else {
        m_more->hide();
    }
}

void TCSTToolbarWindow::fillOverflowMenu() {
    m_overflow->clear();
    // Without hidden controls the menu stays empty.
    if (m_firstHidden < 0)
        return;
    for (int i = m_firstHidden; i < m_controls.size(); ++i) {
        const Control& c = m_controls[i];
        if (!wanted(c))
            continue;
        TCSTAction* a = c.entry->CSTAction();
        if (qobject_cast<TCSTBevel*>(c.widget)) {
            // A separator is added only after some item, so the menu never begins with one.
            if (!m_overflow->isEmpty())
                m_overflow->addSeparator();
            continue;
        }
        auto* b = qobject_cast<TCSTButton*>(c.widget);
        if (!b)
            continue;
        QAction* item = m_overflow->addAction(
            b->icon(), b->Caption().isEmpty() && a ? a->Caption() : b->Caption());
        item->setEnabled(b->isEnabled());
        item->setCheckable(b->isCheckable());
        item->setChecked(b->isChecked());
        // A button with a drop-down lends that menu to the item. Any other item clicks the hidden
        // button.
        if (QMenu* sub = ButtonMenu(b) ? ButtonMenu(b) : b->menu())
            item->setMenu(sub);
        else
            connect(item, &QAction::triggered, b, [b] { b->click(); });
    }
    // The customize command is appended only below real items.
    if (!m_overflow->isEmpty() && m_actions && m_actions->CustomizeAction()) {
        TCSTAction* customize = m_actions->CustomizeAction();
        m_overflow->addSeparator();
        QAction* item = m_overflow->addAction(ShownCaption(customize, customize->Caption()));
        item->setEnabled(customize->Enabled());
        // The QPointer makes a later trigger do nothing if the action has been deleted in the
        // meantime.
        QPointer<TCSTAction> target(customize);
        connect(item, &QAction::triggered, this, [target] {
            if (target)
                target->Execute();
        });
    }
}

void TCSTToolbarWindow::SetDockedGeometry(const QRect& rect) {
    // m_applying makes the resizeEvent ignore this change, and the one layout below follows
    // instead.
    m_applying = true;
    setGeometry(rect);
    m_applying = false;
    layoutControls();
}

void TCSTToolbarWindow::relayoutDock() {
    if (m_dock)
        m_dock->Realign();
}

// ApplyModel is the only place that reparents the bar. Callers change the model first and call
// this afterwards.
void TCSTToolbarWindow::ApplyModel() {
    if (!m_model)
        return;
    const QString caption = TCSTItem::ResolveCaption(m_actions, m_model->Caption());
    setAccessibleName(caption);
    setWindowTitle(caption);
    TCSTDockSite* dock = FindDockSite(m_form, m_model->Host());
    m_applying = true;
    if (dock) {
        TCSTDockSite* old = m_dock;
        m_dock = dock;
        // Controls are rebuilt only when the bar changes parent, because their orientation depends
        // on the dock.
        if (parentWidget() != dock || isWindow()) {
            setParent(dock, Qt::Widget);
            BuildControls();
        }
        setVisible(m_model->Visible);
        // The dock the bar left is realigned first to close its gap, then the new dock.
        if (old && old != dock)
            old->Realign();
        dock->Realign();
    } else {
        const QSize extent = m_model->FloatingExtent;
        const QPoint at = m_model->FloatingPos;
        TCSTDockSite* old = m_dock;
        m_dock = nullptr;
        if (!isWindow()) {
            setParent(m_form, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowCloseButtonHint);
            BuildControls();
        }
        // A window paints on its own: made one while the form held its
        // painting (at start), it took the form's stop along, and the form's
        // release never reaches windows, so the bar stayed blank.
        setUpdatesEnabled(true);
        // The client area's place, not the frame's: the frame is the window
        // manager's and not known before the window shows.
        setGeometry(QRect(
            at, QSize(qMax(MinLength(), extent.width()), qMax(Thickness(), extent.height()))));
        setVisible(m_model->Visible);
        if (old)
            old->Realign();
    }
    m_applying = false;
    // Laid out after m_applying is cleared, so the layout sees a settled geometry.
    layoutControls();
}

void TCSTToolbarWindow::DockTo(TCSTDockSite* dock, int row, int pos, bool newRow) {
    if (!m_model || !dock)
        return;
    // Example: with rows 0, 1 and 2 and a new row at 1, the old rows 1 and 2 become 2 and 3, and
    // this bar takes 1. Hidden bars of the dock shift as well.
    if (newRow)
        for (TCSTToolbarWindow* other : dock->Bars())
            if (other != this && other->Model() && other->Model()->DockRow >= row)
                ++other->Model()->DockRow;
    m_model->SetHost(dock->objectName());
    m_model->DockRow = row;
    m_model->DockPos = pos;
    ApplyModel();
    Q_EMIT layoutChanged();
}

void TCSTToolbarWindow::Float(const QPoint& pos) {
    if (!m_model)
        return;
    // Leaving a dock, the bar keeps its shape: one row of all its controls.
    if (m_dock)
        m_model->FloatingExtent = QSize(qMax(m_natural, MinLength()), Thickness());
    // An empty Host names no dock, so ApplyModel floats the bar.
    m_model->SetHost(QString());
    m_model->FloatingPos = pos;
    ApplyModel();
    Q_EMIT layoutChanged();
}

void TCSTToolbarWindow::SetBarVisible(bool on) {
    if (!m_model)
        return;
    m_model->Visible = on;
    m_applying = true;
    setVisible(on);
    m_applying = false;
    // rows() skips hidden bars, so the dock must realign to close or open the gap.
    relayoutDock();
    Q_EMIT layoutChanged();
}

void TCSTToolbarWindow::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const bool vertical = orientation() == Qt::Vertical;
    // The grip takes the first GripSize-2 pixels along the bar, which is the region where presses
    // start a move.
    option.rect =
        vertical ? QRect(0, 0, width(), GripSize - 2) : QRect(0, 0, GripSize - 2, height());
    if (!vertical)
        option.state |= QStyle::State_Horizontal;
    style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
    // A thin line along the bar's far side sets it off from the next row.
    painter.setPen(palette().color(QPalette::Mid));
    if (vertical)
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    else
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

bool TCSTToolbarWindow::inResizeZone(const QPoint& local) const {
    // Only a docked bar that is not full-size can be resized from its end.
    if (!m_dock || !m_model || m_model->FullSize)
        return false;
    const int length = orientation() == Qt::Vertical ? height() : width();
    const int at = orientation() == Qt::Vertical ? local.y() : local.x();
    return at >= length - kResizeZone;
}

void TCSTToolbarWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    const QPoint local = event->position().toPoint();
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressOffset = local;
    const bool vertical = orientation() == Qt::Vertical;
    // The resize zone is checked first. The starting length is kept so the release can add the
    // pointer's travel to it.
    if (inResizeZone(local)) {
        m_drag = Drag::Resize;
        m_pressLength = vertical ? height() : width();
    } else if ((vertical ? local.y() : local.x()) < GripSize) {
        m_drag = Drag::Move;
        setCursor(Qt::SizeAllCursor);
    }
    event->accept();
}

void TCSTToolbarWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint local = event->position().toPoint();
    // While dragging, the cursor is left as set at the press. The bar doesn't move until the
    // release places it.
    if (m_drag == Drag::None) {
        const bool vertical = orientation() == Qt::Vertical;
        if (inResizeZone(local))
            setCursor(vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        else if ((vertical ? local.y() : local.x()) < GripSize)
            setCursor(Qt::SizeAllCursor);
        else
            unsetCursor();
    }
    QFrame::mouseMoveEvent(event);
}

TCSTDockSite* TCSTToolbarWindow::dockAt(const QPoint& global) const {
    if (!m_form)
        return nullptr;
    // The first dock whose widened rectangle holds the point wins.
    for (TCSTDockSite* dock : m_form->findChildren<TCSTDockSite*>()) {
        QRect r(dock->mapToGlobal(QPoint(0, 0)), dock->size());
        // The dock and a strip beyond it towards the client area.
        switch (dock->Edge()) {
        case TDockEdge::Top:
            // The strip lets a dock of zero thickness still catch drops.
            r.setHeight(r.height() + TCSTDockSite::EdgeZone);
            break;
        case TDockEdge::Bottom:
            r.setTop(r.top() - TCSTDockSite::EdgeZone);
            break;
        case TDockEdge::Left:
            r.setWidth(r.width() + TCSTDockSite::EdgeZone);
            break;
        case TDockEdge::Right:
            r.setLeft(r.left() - TCSTDockSite::EdgeZone);
            break;
        }
        if (r.contains(global))
            return dock;
    }
    return nullptr;
}

void TCSTToolbarWindow::mouseReleaseEvent(QMouseEvent* event) {
    const Drag drag = m_drag;
    // The drag state is cleared before any return, so no path leaves a drag pending.
    m_drag = Drag::None;
    unsetCursor();
    if (event->button() != Qt::LeftButton || drag == Drag::None || !m_model) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    const QPoint moved = global - m_pressGlobal;
    if (drag == Drag::Resize) {
        const int delta = orientation() == Qt::Vertical ? moved.y() : moved.x();
        // Example: a bar 200 long dragged 30 further gets 230, but never less than 44.
        m_model->DockedExtent = QSize(qMax(44, m_pressLength + delta), m_model->RowSize);
        // The neighbour after it gives up what this one takes.
        if (m_dock) {
            // The neighbour is the first visible bar in child order that is in the same row with a
            // larger DockPos. It loses the same delta, down to MinLength()+16; Realign then
            // settles both lengths.
            for (TCSTToolbarWindow* other : m_dock->Bars())
                if (other != this && other->Model() &&
                    other->Model()->DockRow == m_model->DockRow &&
                    other->Model()->DockPos > m_model->DockPos && other->BarVisible()) {
                    TCSTToolbar* n = other->Model();
                    n->DockedExtent = QSize(
                        qMax(other->MinLength() + 16, n->DockedExtent.width() - delta), n->RowSize);
                    break;
                }
        }
        relayoutDock();
        Q_EMIT layoutChanged();
        return;
    }
    // A grip movement shorter than the start-drag distance does nothing.
    if ((moved.manhattanLength() < QApplication::startDragDistance()))
        return;
    if (TCSTDockSite* dock = dockAt(global)) {
        int row = 0, pos = 0;
        bool newRow = false;
        dock->DropTarget(dock->mapFromGlobal(global), m_model->FullSize, row, newRow, pos);
        // The press offset is subtracted so the bar's start lands where it was relative to the
        // pointer.
        pos = qMax(0, pos - (dock->Vertical() ? m_pressOffset.y() : m_pressOffset.x()));
        DockTo(dock, row, pos, newRow);
    } else {
        // The grip stays under the pointer: the window's corner goes where the press offset puts
        // it.
        Float(global - m_pressOffset);
    }
}

void TCSTToolbarWindow::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Geometry changes made by the code itself are ignored here.
    if (m_applying)
        return;
    if (Floating() && m_model) {
        // The user's new width; the height follows the rows the controls need.
        layoutControls();
        // A user resize of a floating bar re-wraps the controls and fixes the height, then the
        // change is reported for saving.
        Q_EMIT layoutChanged();
    } else {
        layoutControls();
    }
}

void TCSTToolbarWindow::moveEvent(QMoveEvent* event) {
    QFrame::moveEvent(event);
    // Only user moves of a visible floating bar are recorded.
    if (Floating() && m_model && isVisible() && !m_applying)
        m_model->FloatingPos = geometry().topLeft();
}

void TCSTToolbarWindow::closeEvent(QCloseEvent* event) {
    // The close button of a floating bar hides it; the window's end does not.
    if (event->spontaneous() && m_model)
        SetBarVisible(false);
    event->accept();
}

bool TCSTToolbarWindow::eventFilter(QObject* watched, QEvent* event) {
    // A customized menu title is selected and dragged, not opened.
    if (m_customizing)
        return QFrame::eventFilter(watched, event);
    // The filter is installed only on main-menu buttons. A left press or double-click on an
    // enabled one is consumed, so the button's own handling never runs, and the menu-bar handling
    // opens its menu instead.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* me = static_cast<QMouseEvent*>(event);
        auto* b = qobject_cast<TCSTButton*>(watched);
        if (b && me->button() == Qt::LeftButton && b->isEnabled()) {
            Q_EMIT menuButtonPressed(b);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tessaro
