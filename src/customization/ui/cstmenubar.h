#pragma once
// What makes the main-menu toolbar behave like a window's menu bar: a title
// pressed drops its menu; while a menu is open, Left and Right or the pointer
// over another title switch to that title's menu; Alt alone or F10 enter the
// keyboard mode (the first title highlighted, Left and Right move the
// highlight, Down or Enter open, Escape and Alt leave); Alt+letter opens the
// title with that accelerator.
//
// One application event filter watches the keys and the pointer: keys of the
// form's widgets while the bar is idle or in keyboard mode, keys and pointer
// moves of the open menu while one is open. The menus are Qt popups shown
// without a nested loop, so switching is closing one and showing the next.

#include <QObject>
#include <QPoint>
#include <QPointer>

class QMenu;
class QWidget;

namespace tessaro {

class TCSTButton;
class TCSTToolbarWindow;

// Makes screen readers meet the main menu's bar as a menu bar and its titles
// as menu items (called by every bar window; only the first call counts).
void InstallMenuBarAccessibility();

class TCSTMenuBarBehaviour : public QObject {
    Q_OBJECT
public:
    // Watches the keys of `form` (the main window) from now on.
    explicit TCSTMenuBarBehaviour(QWidget* form);
    ~TCSTMenuBarBehaviour() override;

    void SetBar(TCSTToolbarWindow* bar);
    TCSTToolbarWindow* Bar() const { return m_bar; }

    // A title pressed with the mouse: its menu drops, or closes when it is
    // the one open.
    void DropDown(TCSTButton* button);
    // Keyboard mode with title `index` highlighted (-1: the first) and, for
    // 0 or more, its menu open.
    void EnterMenuMode(int index);
    // Closes an open menu and leaves keyboard mode.
    void EndMenuTracking();

    bool KeyboardMode() const { return m_keyboard; }
    // The highlighted title, -1 none.
    int HotIndex() const { return m_hot; }
    // The menu open from the bar, nullptr none.
    QMenu* OpenMenu() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<TCSTButton*> buttons() const;
    bool usable() const;
    bool horizontal() const;
    int mnemonicIndex(int key) const;
    int indexAt(const QPoint& global) const;
    void setHot(int index);
    void openMenu(int index, bool byKeyboard);
    void closeMenuQuietly();
    void switchTo(int index, bool byKeyboard);
    void menuHidden();
    bool idleKey(QObject* watched, QEvent* event);
    bool modeKey(QEvent* event);
    bool menuEvent(QObject* watched, QEvent* event);

    QPointer<QWidget> m_form;
    QPointer<TCSTToolbarWindow> m_bar;
    QPointer<QMenu> m_menu;
    int m_index = -1;
    int m_hot = -1;
    bool m_keyboard = false;
    bool m_altArmed = false;
    bool m_switching = false;
    bool m_escapePending = false;
    QPoint m_lastMouse;
};

} // namespace tessaro
