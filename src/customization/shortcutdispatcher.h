#pragma once
// Offers key presses to an action list before the focused control and Qt's own
// shortcuts see them.
//
// Installed as an application event filter. Qt asks the focus object with a
// ShortcutOverride event before it tries its shortcut map and before the key
// press goes out; the dispatcher answers that event itself: when the list takes
// the key, the override is accepted (no Qt shortcut fires) and the key press
// that follows is swallowed, so the focused control never sees it.

#include <QObject>
#include <QPointer>
#include <QWindow>

class QKeyEvent;

namespace tessaro {

class TCSTActionList;

class TShortcutDispatcher : public QObject {
    Q_OBJECT
public:
    // Keys are dispatched only while `window` (when given) has the focus, so
    // that dialogs over it keep their keys.
    explicit TShortcutDispatcher(TCSTActionList* list, QWindow* window = nullptr,
                                 QObject* parent = nullptr);
    ~TShortcutDispatcher() override;

    void SetWindow(QWindow* window) { m_window = window; }

    // The stored shortcut of a key event; 0 for modifier keys alone and keys
    // without a code.
    static quint16 ShortcutOfKeyEvent(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ForUs() const;

    QPointer<TCSTActionList> m_list;
    QPointer<QWindow> m_window;
    bool Dispatch(QKeyEvent& event);

    // The key whose override we answered; its press is swallowed when taken.
    bool m_hasPending = false;
    int m_pendingKey = 0;
    int m_pendingModifiers = 0;
    bool m_pendingTaken = false;
};

} // namespace tessaro
