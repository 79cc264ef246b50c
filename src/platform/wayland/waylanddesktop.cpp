#include "platform/wayland/waylanddesktop.h"

#include "platform/wayland/waylandclipboard.h"
#include "platform/wayland/waylandconnection.h"

namespace tessaro::platform {

namespace {

class WaylandDesktop final : public Desktop {
public:
    WaylandDesktop() {
        const std::shared_ptr<wayland::Connection> c = wayland::Connection::open();
        clipboard = std::make_unique<WaylandClipboard>(WaylandClipboard::Selection::Clipboard, c);
        primary = std::make_unique<WaylandClipboard>(WaylandClipboard::Selection::Primary, c);
        m_connection = c;
    }
    bool clipboardConnected() const override {
        return static_cast<WaylandClipboard*>(clipboard.get())->isConnected();
    }
    bool keyboardConnected() const override { return false; }

private:
    std::shared_ptr<wayland::Connection> m_connection;
};

} // namespace

std::unique_ptr<Desktop> makeWaylandDesktop() {
    return std::make_unique<WaylandDesktop>();
}

} // namespace tessaro::platform
