#pragma once
// While set, clipboard change notices are passed on but not captured: the
// program is writing the clipboard itself. Main thread only.

namespace tessaro {

extern bool IgnoreClipboardChange;

// Sets the flag for a scope and restores the previous value, also on errors.
class TIgnoreClipboardScope {
public:
    TIgnoreClipboardScope() : m_previous(IgnoreClipboardChange) { IgnoreClipboardChange = true; }
    ~TIgnoreClipboardScope() { IgnoreClipboardChange = m_previous; }
    TIgnoreClipboardScope(const TIgnoreClipboardScope&) = delete;
    TIgnoreClipboardScope& operator=(const TIgnoreClipboardScope&) = delete;

private:
    bool m_previous;
};

} // namespace tessaro
