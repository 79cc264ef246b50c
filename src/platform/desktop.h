#pragma once
// The desktop as both programs use it: the platform roles made together by one
// factory (platform/x11 for an X session, platform/fake for tests) in the
// program's entry point, and handed down from there.

#include "platform/clipboard.h"
#include "platform/hotkeys.h"
#include "platform/keyinjector.h"
#include "platform/windowtracker.h"

#include <QString>

#include <memory>

namespace tessaro::platform {

// The roles, borrowed; any of them may be null where a part does without.
struct DesktopRoles {
    Clipboard* clipboard = nullptr; // the CLIPBOARD selection
    Clipboard* primary = nullptr;   // the PRIMARY selection
    KeyInjector* keys = nullptr;
    WindowTracker* windows = nullptr;
    GlobalHotKeys* hotKeys = nullptr;
};

// The roles, owned. Freed in the reverse order of the members: the hot keys
// are released before the connection they were grabbed on goes.
class Desktop {
public:
    virtual ~Desktop() = default;

    DesktopRoles roles() const {
        return {clipboard.get(), primary.get(), keys.get(), windows.get(), hotKeys.get()};
    }
    // The clipboard reports its changes (capture can run).
    virtual bool clipboardConnected() const = 0;
    // Keys can be typed into other programs and hot keys grabbed (paste can run).
    virtual bool keyboardConnected() const = 0;

    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<Clipboard> primary;
    std::unique_ptr<WindowTracker> windows;
    std::unique_ptr<KeyInjector> keys;
    std::unique_ptr<GlobalHotKeys> hotKeys;
};

} // namespace tessaro::platform
