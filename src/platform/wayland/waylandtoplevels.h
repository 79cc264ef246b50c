#pragma once
// The windows of a Wayland desktop through the compositor's window list
// (zwlr_foreign_toplevel_manager_v1, offered by sway and other wlroots-based
// compositors): which one is activated, the others in the order they last
// had the focus (the nearest a client gets to a stacking order), and
// activating one for the seat. A window is ours when its application id is
// this program's: only one Tessaro runs per user.

#include "platform/windowtracker.h"

#include <QString>
#include <memory>
#include <vector>

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace tessaro::platform {

namespace wayland {
class Connection;
}

class WaylandToplevelTracker final : public WindowTracker {
    Q_OBJECT
public:
    explicit WaylandToplevelTracker(std::shared_ptr<wayland::Connection> connection,
                                    QObject* parent = nullptr);
    ~WaylandToplevelTracker() override;

    // The compositor gave us its window list.
    bool isConnected() const { return m_manager != nullptr; }

    WindowId foregroundWindow() override;
    WindowId windowBelow(WindowId from) override;
    bool isOwnWindow(WindowId window) override;
    bool activate(WindowId window) override;

    // The title and application id the compositor gives; empty when unknown.
    QString title(WindowId window) const;
    QString appId(WindowId window) const;

    // listener entry points (internal)
    struct Window;
    void windowDone(Window* w);
    void windowClosed(Window* w);
    void addWindow(zwlr_foreign_toplevel_handle_v1* handle);

private:
    Window* find(WindowId id) const;

    std::shared_ptr<wayland::Connection> m_connection;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    // Most recently activated first.
    std::vector<std::unique_ptr<Window>> m_windows;
    WindowId m_nextId = 1;
    QString m_ownAppId;
};

} // namespace tessaro::platform
