/*
 * A fake hot-key registry mapping ids to shortcuts, which press() turns into pressed(id) signals.
 * Shortcuts are normalised through splitShortcut and joinShortcut, so equal combinations compare
 * equal.
 */
#include "platform/fake/fakehotkeys.h"

#include "platform/keyinjector.h"

#include <algorithm>

namespace tessaro::platform {

namespace {
quint16 normalized(quint16 value) {
    return joinShortcut(splitShortcut(value));
}
} // namespace

bool FakeHotKeys::registerHotKey(int id, quint16 shortcut) {
    // The id's old shortcut goes first, even when this registration is then refused. That leaves
    // the id unregistered, and re-registering the same combination under the same id succeeds.
    m_keys.remove(id);
    shortcut = normalized(shortcut);
    if (m_refuseNext) {
        m_refuseNext = false;
        return false;
    }
    // A shortcut with modifiers only, or one another id holds, is refused.
    if ((shortcut & shortcut::kKeyMask) == 0 ||
        std::find(m_keys.cbegin(), m_keys.cend(), shortcut) != m_keys.cend())
        return false;
    m_keys.insert(id, shortcut);
    return true;
}

void FakeHotKeys::unregisterHotKey(int id) {
    m_keys.remove(id);
}

void FakeHotKeys::refuseNext() {
    m_refuseNext = true;
}

void FakeHotKeys::press(quint16 shortcut) {
    shortcut = normalized(shortcut);
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        if (it.value() == shortcut) {
            Q_EMIT pressed(it.key());
            return;
        }
    }
}

} // namespace tessaro::platform
