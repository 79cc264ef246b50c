#pragma once
// A KeyInjector that records what it was asked to send.

#include "platform/keyinjector.h"

#include <QList>
#include <QSet>

namespace tessaro::platform {

class FakeKeyInjector final : public KeyInjector {
    Q_OBJECT
public:
    struct Event {
        enum Kind { VirtualKey, Character };
        Kind kind = VirtualKey;
        char32_t code = 0; // the virtual-key code or the character
        bool down = true;
        friend bool operator==(const Event&, const Event&) = default;
    };

    using KeyInjector::KeyInjector;

    bool sendVirtualKey(int vk, bool down) override;
    bool sendCharacter(char32_t ch, int count = 1) override;
    void toggleNumLock() override;
    bool numLockOn() override { return m_numLock; }
    bool capsLockOn() override { return m_capsLock; }
    void setCapsLock(bool on) { m_capsLock = on; }
    bool userModifiersHeld() override { return m_userHeld; }
    void releaseUserKeys() override {
        m_userHeld = false;
        ++m_userReleases;
    }

    // test controls
    QList<Event> events() const { return m_events; }
    void clear() { m_events.clear(); }
    // Characters (and virtual keys) the pretended layout has no key for.
    void setUntypable(const QSet<char32_t>& characters) { m_untypable = characters; }
    void setMissingVirtualKeys(const QSet<int>& vks) { m_missingVks = vks; }
    // The user's hand on a modifier key, and how often we let go for them.
    void setUserModifiersHeld(bool held) { m_userHeld = held; }
    int userReleases() const { return m_userReleases; }

    static Event vkDown(int vk) { return {Event::VirtualKey, char32_t(vk), true}; }
    static Event vkUp(int vk) { return {Event::VirtualKey, char32_t(vk), false}; }
    static Event charDown(char32_t ch) { return {Event::Character, ch, true}; }
    static Event charUp(char32_t ch) { return {Event::Character, ch, false}; }

private:
    QList<Event> m_events;
    QSet<char32_t> m_untypable;
    QSet<int> m_missingVks;
    bool m_numLock = false;
    bool m_capsLock = false;
    bool m_userHeld = false;
    int m_userReleases = 0;
};

} // namespace tessaro::platform
