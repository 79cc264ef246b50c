/*
 * A Desktop whose roles are all fakes, built in the constructor and reported as connected. The
 * typed accessors downcast the owned pointers; this holds only while each member still holds the
 * fake the constructor put there.
 */
#pragma once
// The desktop of the fakes, for unit tests: every role with its test controls.

#include "platform/desktop.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakehotkeys.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/fake/fakewindowtracker.h"

namespace tessaro::platform {

class FakeDesktop final : public Desktop {
public:
    // `ownPid` goes to the window tracker; 1 is used when none is given.
    explicit FakeDesktop(qint64 ownPid = 1) {
        clipboard = std::make_unique<FakeClipboard>();
        primary = std::make_unique<FakeClipboard>();
        windows = std::make_unique<FakeWindowTracker>(ownPid);
        keys = std::make_unique<FakeKeyInjector>();
        hotKeys = std::make_unique<FakeHotKeys>();
    }
    bool clipboardConnected() const override { return true; }
    bool keyboardConnected() const override { return true; }

    // static_cast is unchecked: replacing `clipboard` with another Clipboard type makes this
    // undefined.
    FakeClipboard& fakeClipboard() const { return static_cast<FakeClipboard&>(*clipboard); }
    FakeClipboard& fakePrimary() const { return static_cast<FakeClipboard&>(*primary); }
    FakeWindowTracker& fakeWindows() const { return static_cast<FakeWindowTracker&>(*windows); }
    FakeKeyInjector& fakeKeys() const { return static_cast<FakeKeyInjector&>(*keys); }
    FakeHotKeys& fakeHotKeys() const { return static_cast<FakeHotKeys&>(*hotKeys); }
};

} // namespace tessaro::platform
