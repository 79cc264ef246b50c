#pragma once
// GlobalHotKeys without a desktop: tests refuse registrations and press keys.

#include "platform/hotkeys.h"

#include <QMap>

namespace tessaro::platform {

class FakeHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    using GlobalHotKeys::GlobalHotKeys;

    // Also refuses a combination already held under another id, as the desktop would.
    bool registerHotKey(int id, quint16 shortcut) override;
    void unregisterHotKey(int id) override;

    // test controls
    void refuseNext();            // the next registration fails
    void press(quint16 shortcut); // emits pressed() for whoever holds it
    QMap<int, quint16> registered() const { return m_keys; }

private:
    QMap<int, quint16> m_keys;
    bool m_refuseNext = false;
};

} // namespace tessaro::platform
