/*
 * Records injected key events instead of typing them, with test-set gaps for missing keys and
 * untypable characters.
 */
#include "platform/fake/fakekeyinjector.h"

namespace tessaro::platform {

bool FakeKeyInjector::sendVirtualKey(int vk, bool down) {
    // Only codes 1 to 0xfe are accepted.
    if (vk <= 0 || vk > 0xfe || m_missingVks.contains(vk))
        return false;
    m_events.append({Event::VirtualKey, char32_t(vk), down});
    afterEvent();
    return true;
}

bool FakeKeyInjector::sendCharacter(char32_t ch, int count) {
    // Code points above 0x10ffff and surrogates are refused; a count of zero or less records
    // nothing and still returns true.
    if (m_untypable.contains(ch) || ch > 0x10ffff || (ch >= 0xd800 && ch <= 0xdfff))
        return false;
    for (int i = 0; i < count; ++i) {
        m_events.append(charDown(ch));
        afterEvent();
        m_events.append(charUp(ch));
        afterEvent();
    }
    return true;
}

void FakeKeyInjector::toggleNumLock() {
    m_numLock = !m_numLock;
}

} // namespace tessaro::platform
