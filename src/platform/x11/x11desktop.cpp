#include "platform/x11/x11desktop.h"

#include "platform/x11/x11clipboard.h"
#include "platform/x11/x11connection.h"
#include "platform/x11/x11hotkeys.h"
#include "platform/x11/x11keyinjector.h"
#include "platform/x11/x11windowtracker.h"

namespace tessaro::platform {

namespace {

class X11Desktop final : public Desktop {
public:
    // Every role on one connection of ours; each role holds it, so it goes with
    // the last of them.
    X11Desktop() {
        const std::shared_ptr<x11::Connection> c = x11::Connection::open();
        clipboard = std::make_unique<X11Clipboard>(X11Clipboard::Selection::Clipboard, c);
        primary = std::make_unique<X11Clipboard>(X11Clipboard::Selection::Primary, c);
        windows = std::make_unique<X11WindowTracker>(c);
        keys = std::make_unique<X11KeyInjector>(c);
        hotKeys = std::make_unique<X11HotKeys>(c);
    }
    bool clipboardConnected() const override {
        return static_cast<X11Clipboard*>(clipboard.get())->isConnected();
    }
    bool keyboardConnected() const override {
        return static_cast<X11KeyInjector*>(keys.get())->isConnected() &&
               static_cast<X11WindowTracker*>(windows.get())->isConnected() &&
               static_cast<X11HotKeys*>(hotKeys.get())->isConnected();
    }
};

} // namespace

std::unique_ptr<Desktop> makeX11Desktop() {
    return std::make_unique<X11Desktop>();
}

} // namespace tessaro::platform
