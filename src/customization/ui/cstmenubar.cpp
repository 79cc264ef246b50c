/*
 * Gives the main-menu toolbar the keyboard, mouse and screen-reader behaviour of a standard menu
 * bar. An accessibility factory makes such a bar read as a menu bar, its titles as menu items and
 * its chevron as a menu button. TCSTMenuBarBehaviour filters every application event and routes
 * each one by state: menuEvent while a title's menu is open, modeKey while the titles are
 * highlighted by keyboard with no menu open, and idleKey otherwise for Alt, F10 and Alt+mnemonic.
 * m_index and m_menu name the open title and its menu, m_hot the highlighted title, and all of
 * these index the list from buttons().
 */
#include "customization/ui/cstmenubar.h"

#include "customization/cstbars.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/csttoolbarwindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace tessaro {

namespace {

// Lets menuEvent react only to events that reach a menu widget, whether the open top menu or one
// of its sub menus.
bool isMenu(QObject* o) {
    return qobject_cast<QMenu*>(o) != nullptr;
}

// The first item a keyboard user lands on.
QAction* firstItem(QMenu* menu) {
    // Skips hidden, separator and disabled entries. With none left the result is nullptr, and
    // openMenu then leaves no item active.
    for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator() && a->isEnabled())
            return a;
    return nullptr;
}

} // namespace

namespace {

// A screen reader meets the drawn menu bar as it meets any menu bar: the bar
// reads as one, its titles as menu items whose action drops their menu.
class TMenuTitleAccessible : public QAccessibleWidget {
public:
    // The bar is a QPointer, so once the bar is deleted menu() yields nullptr and doAction falls
    // back to clicking the title.
    TMenuTitleAccessible(TCSTButton* title, TCSTToolbarWindow* bar)
        : QAccessibleWidget(title, QAccessible::MenuItem), m_bar(bar) {}
    QStringList actionNames() const override { return {showMenuAction()}; }
    // A title carrying the "tessaroMenuButton" property is opened through the bar's
    // menuButtonPressed signal, and any other title is clicked. Action names other than show-menu
    // and press go to the base class.
    void doAction(const QString& name) override {
        auto* title = static_cast<TCSTButton*>(widget());
        if (name == showMenuAction() || name == pressAction()) {
            if (!title->isEnabled())
                return;
            if (m_bar && title->property("tessaroMenuButton").toBool())
                Q_EMIT m_bar->menuButtonPressed(title);
            else
                title->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    // A reader says whether the title's menu is open and which title the
    // keyboard mode stands on.
    QAccessible::State state() const override {
        // selected and focused both follow the title's Selected(), which setHot sets, so a reader
        // follows the keyboard highlight.
        QAccessible::State s = QAccessibleWidget::state();
        auto* title = static_cast<TCSTButton*>(widget());
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = menu() && menu()->isVisible();
        s.collapsed = !s.expanded;
        s.selectable = true;
        s.selected = title->Selected();
        s.focused = title->Selected();
        return s;
    }
    // The title's menu is its child, as under any menu bar's item: popups are
    // not among the application's windows, so this is how a reader finds it.
    int childCount() const override { return menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && menu() ? QAccessible::queryAccessibleInterface(menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && menu() && child->object() == menu() ? 0 : -1;
    }

private:
    // The bar's ButtonMenu for this title, or nullptr once the bar is gone.
    QMenu* menu() const {
        return m_bar ? m_bar->ButtonMenu(static_cast<TCSTButton*>(widget())) : nullptr;
    }

    QPointer<TCSTToolbarWindow> m_bar;
};

// A bar's chevron: its menu opens from the event loop, so a reader's request
// is answered at once instead of waiting for the menu to close.
class TChevronAccessible : public QAccessibleWidget {
public:
    explicit TChevronAccessible(QToolButton* more)
        : QAccessibleWidget(more, QAccessible::ButtonMenu) {}
    QStringList actionNames() const override {
        return widget()->isEnabled() ? QStringList{showMenuAction(), pressAction()} : QStringList();
    }
    void doAction(const QString& name) override {
        // Unlike a title, unknown action names are dropped here rather than passed to the base
        // class.
        if (!widget()->isEnabled() || (name != showMenuAction() && name != pressAction()))
            return;
        QMetaObject::invokeMethod(widget(), "showMenu", Qt::QueuedConnection);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = menu() && menu()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    // Its menu is its child, as a menu title's is.
    int childCount() const override { return menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && menu() ? QAccessible::queryAccessibleInterface(menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && menu() && child->object() == menu() ? 0 : -1;
    }

private:
    QMenu* menu() const { return static_cast<QToolButton*>(widget())->menu(); }
};

// Returning nullptr leaves the object to Qt's other factories. The chevron is recognised by class
// QToolButton plus the object name "MoreButton", and bars and titles by their namespaced class
// names.
QAccessibleInterface* menuBarAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QToolButton") &&
        object->objectName() == QLatin1String("MoreButton"))
        return new TChevronAccessible(static_cast<QToolButton*>(object));
    if (className == QLatin1String("tessaro::TCSTButton")) {
        auto* title = static_cast<TCSTButton*>(object);
        // Only the nearest TCSTToolbarWindow ancestor decides. A title on a bar without
        // ctoMainMenu, or with no bar above it, gets the default interface.
        for (QWidget* up = title->parentWidget(); up; up = up->parentWidget())
            if (auto* bar = qobject_cast<TCSTToolbarWindow*>(up))
                return bar->Model() && bar->Model()->HasOption(ctoMainMenu)
                           ? new TMenuTitleAccessible(title, bar)
                           : nullptr;
        return nullptr;
    }
    if (className == QLatin1String("tessaro::TCSTToolbarWindow")) {
        auto* bar = static_cast<TCSTToolbarWindow*>(object);
        if (bar->Model() && bar->Model()->HasOption(ctoMainMenu))
            return new QAccessibleWidget(bar, QAccessible::MenuBar);
        // Any other bar reads as a tool bar of that caption, its buttons below it.
        return new QAccessibleWidget(bar, QAccessible::ToolBar);
    }
    return nullptr;
}

} // namespace

// The function-local static runs installFactory on the first call only, so later calls do nothing.
void InstallMenuBarAccessibility() {
    // Before the first bar exists: an object's interface is made once.
    static const bool installed = [] {
        QAccessible::installFactory(menuBarAccessible);
        return true;
    }();
    (void)installed;
}

// The filter is application-wide, not on the form, because keys arrive at whatever widget has
// focus and menus are separate popup windows.
TCSTMenuBarBehaviour::TCSTMenuBarBehaviour(QWidget* form) : QObject(form), m_form(form) {
    qApp->installEventFilter(this);
}

// qApp is checked first because this object may be destroyed after the application object.
TCSTMenuBarBehaviour::~TCSTMenuBarBehaviour() {
    if (qApp)
        qApp->removeEventFilter(this);
}

// Tracking ends while m_bar is still the old bar, so it is the old bar's title that is released
// and unhighlighted.
void TCSTMenuBarBehaviour::SetBar(TCSTToolbarWindow* bar) {
    if (bar != m_bar)
        EndMenuTracking();
    m_bar = bar;
}

QList<TCSTButton*> TCSTMenuBarBehaviour::buttons() const {
    return m_bar ? m_bar->MenuButtons() : QList<TCSTButton*>();
}

QMenu* TCSTMenuBarBehaviour::OpenMenu() const {
    return m_menu && m_menu->isVisible() ? m_menu.data() : nullptr;
}

// Every condition must hold before Alt, F10 or a mnemonic takes the bar.
bool TCSTMenuBarBehaviour::usable() const {
    // While customizing, titles are edited, not opened.
    return m_bar && m_form && !m_bar->Customizing() && m_bar->Model() &&
           m_bar->Model()->HasOption(ctoMainMenu) && m_bar->isVisible() && m_bar->isEnabled() &&
           !buttons().isEmpty() && m_form->isActiveWindow();
}

// A missing bar or a bar without a dock counts as horizontal.
bool TCSTMenuBarBehaviour::horizontal() const {
    return !m_bar || !m_bar->Dock() || !m_bar->Dock()->Vertical();
}

// Hidden, disabled and captionless titles are skipped, but the answer is an index into the full
// list. For caption "&File" the mnemonic is Alt+F; masking off the modifiers leaves Qt::Key_F,
// which matches key Qt::Key_F. The first match wins, and no match gives -1.
int TCSTMenuBarBehaviour::mnemonicIndex(int key) const {
    const QList<TCSTButton*> all = buttons();
    for (int i = 0; i < all.size(); ++i) {
        TCSTButton* b = all[i];
        if (b->NoCaption() || !b->isVisible() || !b->isEnabled())
            continue;
        const QKeySequence mnemonic = QKeySequence::mnemonic(b->Caption());
        if (!mnemonic.isEmpty() &&
            (mnemonic[0].toCombined() & ~int(Qt::KeyboardModifierMask)) == key)
            return i;
    }
    return -1;
}

// Works in global coordinates because the mouse events it serves are delivered to the menu popup,
// not the bar. Hidden titles are skipped, and a point on no title gives -1.
int TCSTMenuBarBehaviour::indexAt(const QPoint& global) const {
    const QList<TCSTButton*> all = buttons();
    for (int i = 0; i < all.size(); ++i)
        if (all[i]->isVisible() &&
            QRect(all[i]->mapToGlobal(QPoint(0, 0)), all[i]->size()).contains(global))
            return i;
    return -1;
}

namespace {

// Flags both expanded and collapsed as changed; a reader then asks state(), which reports the
// current value.
void tellExpanded(TCSTButton* title) {
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(title, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

// An out-of-range index, -1 included, becomes -1, which clears the selection of every title.
void TCSTMenuBarBehaviour::setHot(int index) {
    const QList<TCSTButton*> all = buttons();
    m_hot = index >= 0 && index < all.size() ? index : -1;
    for (int i = 0; i < all.size(); ++i)
        all[i]->SelectButton(i == m_hot);
}

// An invalid index, or a title whose ButtonMenu is null, leaves everything as it was.
void TCSTMenuBarBehaviour::openMenu(int index, bool byKeyboard) {
    const QList<TCSTButton*> all = buttons();
    if (index < 0 || index >= all.size())
        return;
    TCSTButton* b = all[index];
    QMenu* menu = m_bar->ButtonMenu(b);
    if (!menu)
        return;
    m_menu = menu;
    m_index = index;
    m_escapePending = false;
    setHot(index);
    b->setDown(true);
    // UniqueConnection stops repeated opens of the same menu from connecting aboutToHide more than
    // once.
    connect(menu, &QMenu::aboutToHide, this, &TCSTMenuBarBehaviour::menuHidden,
            Qt::UniqueConnection);
    // Recording the cursor here makes menuEvent ignore a move reported at the unchanged position,
    // so a menu opened by keyboard is not switched to the title under a resting cursor.
    m_lastMouse = QCursor::pos();
    // The menu opens away from the dock's edge.
    const TDockEdge edge = m_bar->Dock() ? m_bar->Dock()->Edge() : TDockEdge::Top;
    const QSize size = menu->sizeHint();
    QPoint at;
    switch (edge) {
    case TDockEdge::Top:
        at = b->mapToGlobal(QPoint(0, b->height()));
        break;
    case TDockEdge::Bottom:
        // Example: a title at global (100, 700) with a menu 250 high pops up at (100, 450), its
        // bottom on the title's top.
        at = b->mapToGlobal(QPoint(0, 0)) - QPoint(0, size.height());
        break;
    case TDockEdge::Left:
        at = b->mapToGlobal(QPoint(b->width(), 0));
        break;
    case TDockEdge::Right:
        at = b->mapToGlobal(QPoint(0, 0)) - QPoint(size.width(), 0);
        break;
    }
    menu->popup(at);
    tellExpanded(b);
    // Opening by keyboard activates the first usable item so arrows and Enter act at once; a mouse
    // opening activates none.
    if (byKeyboard)
        if (QAction* first = firstItem(menu))
            menu->setActiveAction(first);
}

// Leaves m_menu and m_index set; switchTo overwrites them through openMenu and EndMenuTracking
// clears them.
void TCSTMenuBarBehaviour::closeMenuQuietly() {
    // Hidden by us, not by the user: menuHidden() must not end the tracking.
    if (QMenu* open = OpenMenu()) {
        m_switching = true;
        open->hide();
        m_switching = false;
    }
    const QList<TCSTButton*> all = buttons();
    if (m_index >= 0 && m_index < all.size()) {
        all[m_index]->setDown(false);
        tellExpanded(all[m_index]);
    }
}

// Wraps one step past either end. With 4 titles, index -1 becomes 3 and index 4 becomes 0. An
// empty bar does nothing.
void TCSTMenuBarBehaviour::switchTo(int index, bool byKeyboard) {
    const int count = int(buttons().size());
    if (count == 0)
        return;
    index = (index + count) % count;
    if (OpenMenu())
        closeMenuQuietly();
    openMenu(index, byKeyboard);
}

void TCSTMenuBarBehaviour::menuHidden() {
    // Connections stay on earlier menus, so a hide from any menu other than the current one is
    // ignored.
    if (m_switching || sender() != m_menu.data())
        return;
    const QList<TCSTButton*> all = buttons();
    if (m_index >= 0 && m_index < all.size()) {
        all[m_index]->setDown(false);
        tellExpanded(all[m_index]);
    }
    // Copied before the state is cleared below. menuEvent sets m_escapePending for Escape in the
    // top menu or an arrow out toward the dock edge.
    const bool stay = m_escapePending;
    const int index = m_index;
    m_menu = nullptr;
    m_index = -1;
    m_escapePending = false;
    if (stay) {
        // Escape out of a menu returns to the bar with its title highlighted.
        m_keyboard = true;
        setHot(index);
    } else {
        EndMenuTracking();
    }
}

// A title not in the list is ignored. A press on the open title closes its menu and leaves
// keyboard mode; any other title opens with no active item.
void TCSTMenuBarBehaviour::DropDown(TCSTButton* button) {
    const int index = int(buttons().indexOf(button));
    if (index < 0)
        return;
    if (OpenMenu() && index == m_index) {
        EndMenuTracking();
        return;
    }
    switchTo(index, false);
}

// Also allowed while keyboard mode already runs, even if the bar is no longer usable. An index of
// -1 highlights title 0 without opening it.
void TCSTMenuBarBehaviour::EnterMenuMode(int index) {
    if (!usable() && !m_keyboard)
        return;
    m_keyboard = true;
    m_altArmed = false;
    if (index >= 0)
        switchTo(index, true);
    else
        setHot(0);
}

// closeMenuQuietly must run before m_index is cleared, since it uses m_index to release the
// pressed title.
void TCSTMenuBarBehaviour::EndMenuTracking() {
    m_keyboard = false;
    m_altArmed = false;
    m_escapePending = false;
    closeMenuQuietly();
    m_menu = nullptr;
    m_index = -1;
    setHot(-1);
}

// Returning true swallows the event for its target.
bool TCSTMenuBarBehaviour::eventFilter(QObject* watched, QEvent* event) {
    if (!m_bar)
        return false;
    if (OpenMenu())
        return menuEvent(watched, event);
    if (m_keyboard) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            return modeKey(event);
        // A press outside the bar leaves keyboard mode but is still delivered; a press on the bar
        // goes through to the title.
        case QEvent::MouseButtonPress:
            if (watched->isWidgetType() && !m_bar->isAncestorOf(static_cast<QWidget*>(watched)))
                EndMenuTracking();
            return false;
        case QEvent::WindowDeactivate:
            if (watched == m_form)
                EndMenuTracking();
            return false;
        default:
            return false;
        }
    }
    return idleKey(watched, event);
}

bool TCSTMenuBarBehaviour::idleKey(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
        return false;
    // Only keys meant for a widget in the form's window, and none while another popup or a mouse
    // grab is active.
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != m_form)
        return false;
    if (QApplication::activePopupWidget() || QWidget::mouseGrabber() || !usable())
        return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // The keypad modifier is dropped so keypad keys compare as plain keys.
    const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
    const int key = ke->key();
    if (t == QEvent::KeyRelease) {
        // An auto-repeated release does not count, and any other key press in between has disarmed
        // Alt at the disarm step further down.
        if (key == Qt::Key_Alt && m_altArmed && !ke->isAutoRepeat()) {
            // Alt pressed and let go with nothing in between.
            m_altArmed = false;
            EnterMenuMode(-1);
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Alt) {
        // Armed only when Alt is the sole modifier, so Ctrl+Alt does not arm. The press still goes
        // on to its target.
        if (t == QEvent::KeyPress && !ke->isAutoRepeat())
            m_altArmed = mods == Qt::AltModifier;
        return false;
    }
    if (t == QEvent::KeyPress)
        m_altArmed = false;
    // -2 means not ours, -1 means F10 (highlight the first title), and 0 or more is the title of
    // an Alt+mnemonic. Alt+Space and Alt+Minus are left to the default handling.
    int index = -2;
    if (key == Qt::Key_F10 && mods == Qt::NoModifier)
        index = -1;
    else if (mods == Qt::AltModifier && key != Qt::Key_Space && key != Qt::Key_Minus)
        index = mnemonicIndex(key);
    // Example: Alt+F with "&File" first gives 0 and opens that menu; Alt+Q matching no title gives
    // -1, and since the key is not F10 the event is left alone.
    if (index < -1 || (index == -1 && key != Qt::Key_F10))
        return false; // not ours: the platform's default handling
    // Accepting the shortcut override makes Qt deliver the key as a KeyPress instead of firing a
    // shortcut, and that KeyPress then enters menu mode.
    if (t == QEvent::ShortcutOverride) {
        ke->accept();
        return true;
    }
    EnterMenuMode(index);
    return true;
}

bool TCSTMenuBarBehaviour::modeKey(QEvent* event) {
    auto* ke = static_cast<QKeyEvent*>(event);
    const int key = ke->key();
    const bool across = horizontal();
    const TDockEdge edge = m_bar->Dock() ? m_bar->Dock()->Edge() : TDockEdge::Top;
    // The key pointing away from the dock edge opens the highlighted title: Down on a top dock, Up
    // on a bottom dock, Right on a left dock and Left on a right dock.
    const int into = edge == TDockEdge::Bottom  ? Qt::Key_Up
                     : edge == TDockEdge::Left  ? Qt::Key_Right
                     : edge == TDockEdge::Right ? Qt::Key_Left
                                                : Qt::Key_Down;
    const int prev = across ? Qt::Key_Left : Qt::Key_Up;
    const int next = across ? Qt::Key_Right : Qt::Key_Down;
    int mnemonic = -1;
    // In this mode a plain letter picks a title by its mnemonic; only Ctrl or Meta stop that.
    if (key != Qt::Key_Alt && !(ke->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        mnemonic = mnemonicIndex(key);
    const bool ours = key == Qt::Key_Escape || key == Qt::Key_Alt || key == prev || key == next ||
                      key == into || key == Qt::Key_Return || key == Qt::Key_Enter || mnemonic >= 0;
    if (!ours)
        return false; // other keys go their normal way
    if (event->type() == QEvent::ShortcutOverride) {
        ke->accept();
        return true;
    }
    const int count = int(buttons().size());
    if (key == Qt::Key_Escape || key == Qt::Key_Alt)
        EndMenuTracking();
    else if (key == prev)
        setHot((qMax(m_hot, 0) - 1 + count) % count);
    else if (key == next)
        setHot((m_hot + 1) % count);
    else if (mnemonic >= 0)
        switchTo(mnemonic, true);
    else
        switchTo(qMax(m_hot, 0), true);
    return true;
}

// Runs while a title's menu is open and reacts only to events on menu widgets. Returning false
// lets the menu handle the event itself.
bool TCSTMenuBarBehaviour::menuEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!isMenu(watched))
            return false;
        auto* menu = static_cast<QMenu*>(watched);
        auto* ke = static_cast<QKeyEvent*>(event);
        const bool top = menu == m_menu.data();
        const TDockEdge edge = m_bar->Dock() ? m_bar->Dock()->Edge() : TDockEdge::Top;
        switch (ke->key()) {
        case Qt::Key_Alt:
            EndMenuTracking();
            return true;
        case Qt::Key_Escape:
            // The event still reaches the menu, which closes itself; menuHidden then sees the flag
            // and returns to the bar. In a sub menu Escape only closes that sub menu.
            if (top)
                m_escapePending = true;
            return false;
        case Qt::Key_Left:
            if (!top)
                return false; // a sub menu closes
            if (horizontal()) {
                switchTo(m_index - 1, true);
                return true;
            }
            // On a vertical bar docked left, Left from the top menu goes back to the bar with its
            // title highlighted.
            if (edge == TDockEdge::Left) {
                m_escapePending = true;
                menu->hide();
                return true;
            }
            return false;
        case Qt::Key_Right: {
            QAction* active = menu->activeAction();
            if (active && active->menu())
                return false; // the sub menu opens
            // Unlike Left, this also switches titles from inside a sub menu whose active item has
            // no menu of its own.
            if (horizontal()) {
                switchTo(m_index + 1, true);
                return true;
            }
            if (edge == TDockEdge::Right && top) {
                m_escapePending = true;
                menu->hide();
                return true;
            }
            return false;
        }
        default:
            return false;
        }
    }
    case QEvent::MouseMove: {
        if (!isMenu(watched))
            return false;
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // Moves reported at the position recorded in openMenu or by the last move are ignored.
        if (global == m_lastMouse)
            return false;
        m_lastMouse = global;
        const int index = indexAt(global);
        // Hovering a different title switches menus with no item active, as in a standard menu
        // bar.
        if (index >= 0 && index != m_index) {
            switchTo(index, false);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        if (!isMenu(watched))
            return false;
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const int index = indexAt(global);
        // A press on no title is left to the menu, to handle as it does any press outside it.
        if (index < 0)
            return false;
        // A press on the open menu's title closes it; on another title opens that one.
        if (index == m_index)
            EndMenuTracking();
        else
            switchTo(index, false);
        return true;
    }
    default:
        return false;
    }
}

} // namespace tessaro
