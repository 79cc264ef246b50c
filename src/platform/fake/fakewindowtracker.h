#pragma once
// A WindowTracker over a scripted stack of windows.

#include "platform/windowtracker.h"

#include <QList>

namespace tessaro::platform {

class FakeWindowTracker final : public WindowTracker {
    Q_OBJECT
public:
    struct Window {
        WindowId id = 0;
        bool visible = true;
        qint64 pid = 0;
    };

    explicit FakeWindowTracker(qint64 ownPid = 1, QObject* parent = nullptr)
        : WindowTracker(parent), m_ownPid(ownPid) {}

    WindowId foregroundWindow() override { return m_foreground; }
    WindowId windowBelow(WindowId from) override;
    bool isOwnWindow(WindowId window) override;
    // Moves the window to the top of the stack, shows it when it was hidden
    // and makes it the foreground.
    bool activate(WindowId window) override;

    // test controls
    // The stack from the top down.
    void setStack(const QList<Window>& topDown) { m_stack = topDown; }
    QList<Window> stack() const { return m_stack; }
    void setForeground(WindowId window) { m_foreground = window; }
    qint64 ownPid() const { return m_ownPid; }
    QList<WindowId> activations() const { return m_activations; }
    // Off: activation requests are noted but change nothing, as with a window
    // manager that is slow to honour them or refuses.
    void setActivationHonoured(bool on) { m_honourActivation = on; }

private:
    QList<Window> m_stack;
    QList<WindowId> m_activations;
    WindowId m_foreground = 0;
    bool m_honourActivation = true;
    qint64 m_ownPid;
};

} // namespace tessaro::platform
