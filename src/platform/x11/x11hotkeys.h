#pragma once
// GlobalHotKeys as passive key grabs on the root window of the display named by
// DISPLAY, through the desktop's shared connection or one of its own. Presses
// are reported on the thread that made the object (the main thread).
//
// A press ends the keyboard grab that the server starts with it, before
// pressed() goes out: whatever a receiver types reaches the focused window even
// while the user still holds the combination. The modifiers held then are the
// user's; an injector waits for them to come up (see x11keyinjector.h).
//
// Each combination is grabbed four times: as it is, and with Num Lock, Caps
// Lock and both, so that the toggles do not disable it. The key is found on the
// layout that is current at registration.

#include "platform/hotkeys.h"

#include <memory>

namespace tessaro::platform {

namespace x11 {
class Connection;
}

class X11HotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    explicit X11HotKeys(QObject* parent = nullptr);
    explicit X11HotKeys(std::shared_ptr<x11::Connection> connection, QObject* parent = nullptr);
    ~X11HotKeys() override; // releases every grab

    bool isConnected() const;

    bool registerHotKey(int id, quint16 shortcut) override;
    void unregisterHotKey(int id) override;

private:
    // Hands out the presses among the events that arrived.
    void handleEvents();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessaro::platform
