#include "platform/x11/x11desktop.h"

#include "platform/x11/x11clipboard.h"
#include "platform/x11/x11hotkeys.h"
#include "platform/x11/x11keyinjector.h"
#include "platform/x11/x11windowtracker.h"

namespace tessaro::platform {

namespace {

class X11Desktop final : public Desktop {
public:
    X11Desktop() {
        clipboard = std::make_unique<X11Clipboard>();
        primary = std::make_unique<X11Clipboard>(X11Clipboard::Selection::Primary);
        windows = std::make_unique<X11WindowTracker>();
        keys = std::make_unique<X11KeyInjector>();
        hotKeys = std::make_unique<X11HotKeys>();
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
