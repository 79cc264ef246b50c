#include "platform/wayland/waylanddesktop.h"

#include "platform/wayland/waylandclipboard.h"
#include "platform/wayland/waylandconnection.h"
#include "platform/wayland/waylandkeyinjector.h"
#include "platform/wayland/waylandtoplevels.h"
#include "platform/wayland/waylandwindowtracker.h"

namespace tessaro::platform {

namespace {

class WaylandDesktop final : public Desktop {
public:
    WaylandDesktop() {
        const std::shared_ptr<wayland::Connection> c = wayland::Connection::open();
        clipboard = std::make_unique<WaylandClipboard>(WaylandClipboard::Selection::Clipboard, c);
        primary = std::make_unique<WaylandClipboard>(WaylandClipboard::Selection::Primary, c);
        // The compositor's window list where it offers one, else the focus alone.
        if (c->hasToplevelList())
            windows = std::make_unique<WaylandToplevelTracker>(c);
        else
            windows = std::make_unique<WaylandFocusTracker>();
        auto injector = std::make_unique<WaylandKeyInjector>(c);
        // Without a virtual keyboard there is no typing: the roles say so by
        // their absence, and pasting leaves the clip on the clipboard.
        if (injector->isConnected())
            keys = std::move(injector);
        m_connection = c;
    }
    bool clipboardConnected() const override {
        return static_cast<WaylandClipboard*>(clipboard.get())->isConnected();
    }
    // Typing works where the compositor gave us a keyboard; system-wide hot
    // keys are never offered to clients, so this stays false for them.
    bool keyboardConnected() const override { return false; }

private:
    std::shared_ptr<wayland::Connection> m_connection;
};

} // namespace

std::unique_ptr<Desktop> makeWaylandDesktop() {
    return std::make_unique<WaylandDesktop>();
}

} // namespace tessaro::platform
