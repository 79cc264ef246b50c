#pragma once
// Putting a stored clip into the program the user was working in: the clip goes
// on the clipboard, we step out of the way, and Shift+Insert is typed into the
// window that comes back to the front.
//
// X programs differ in what Shift+Insert pastes (terminals take the PRIMARY
// selection, Qt and GTK programs the CLIPBOARD), so the text of the clip is
// offered as PRIMARY as well before the keystroke.

#include "platform/windowtracker.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace tessaro {

class TClipGroup;
namespace platform {
class Clipboard;
class KeyInjector;
} // namespace platform

// Prompts of the date and time choices (language strings).
inline constexpr int kInsertDatePrompt = 95;
inline constexpr int kInsertTimePrompt = 96;

// The current date (or time) in the forms the user picks from.
QStringList DateChoices(const QDateTime& now, const QLocale& locale);
QStringList TimeChoices(const QDateTime& now, const QLocale& locale);

class TPasteService {
public:
    struct TDependencies {
        platform::Clipboard* Clipboard = nullptr; // the CLIPBOARD selection
        platform::Clipboard* Primary = nullptr;   // the PRIMARY selection; may be null
        platform::KeyInjector* Keys = nullptr;
        platform::WindowTracker* Windows = nullptr;
        TClipGroup* History = nullptr;
        // Minimizes or hides our own windows.
        std::function<void()> Hide;
        std::function<bool()> IsMinimized;
        // Our main window; 0 when there is none.
        std::function<platform::WindowId()> OwnWindow;
        // A message box of the keystroke interpreter.
        std::function<void(const QString& caption, const QString& text)> ShowMessage;
        // The choice of date or time forms: prompt (a language string number) and
        // items, the first one preselected; nullopt when cancelled.
        std::function<std::optional<QString>(int prompt, const QStringList& items)> Choose;
        // Makes our own window visible again before a choice is offered.
        std::function<void()> Restore;
    };

    // Language strings of the notice that nothing can be typed here.
    static constexpr int kNoTypingCaption = 260;
    static constexpr int kNoTypingText = 261;

    explicit TPasteService(TDependencies deps);
    TPasteService(const TPasteService&) = delete;
    TPasteService& operator=(const TPasteService&) = delete;

    // The window of another program below ours (or below the foreground window
    // while we are minimized); 0 when there is none.
    void TrackTargetWindow();
    // A system-wide shortcut pastes where the user is: the window that has the
    // focus when the key is pressed becomes the target (none when no window has
    // it). When that is one of ours, the window the user came to us from stays
    // the target.
    void TargetFocusedWindow();
    platform::WindowId TargetWindow() const { return m_target; }
    void SetTargetWindow(platform::WindowId window) { m_target = window; }

    // Hides us and types Shift+Insert into the target window once it is in front
    // and the user has let go of the modifiers of the hot key that asked for it
    // (up to kUserKeysWaitMs; then they are released for the user). Returns at
    // once: the waits run on a timer, never in a loop of their own, so the
    // program goes on handling events and nothing it frees meanwhile is touched
    // later. False when nothing will be typed: no target, or it is gone. A new
    // paste replaces one still waiting.
    bool SendPaste();
    // A paste is waiting for its target or for the user's keys.
    bool PastePending() const { return m_pending.has_value(); }

    // The clip at `n` of the history becomes the top clip, goes on the clipboard
    // and is pasted; needs more than n clips. We are hidden in any case.
    bool PasteFromHistory(int n);
    // The two top clips of the history change places; the new top clip is on the
    // clipboard. No keystroke.
    bool Exchange();
    // The selected clip goes on the clipboard and becomes the newest history entry:
    // moved there from within the history, copied from any other collection.
    void CopySelected(TClipGroup& group, int index);
    void PasteSelected(TClipGroup& group, int index) { CopySelected(group, index); }
    // Paste fragment: PasteSelected, then SendPaste.
    bool PasteFragment(TClipGroup& group, int index);

    // Offers the date (time) forms, puts the chosen one on the clipboard as a
    // foreign copy would (so it is captured into the history) and pastes it.
    bool InsertDate(const QDateTime& now = QDateTime::currentDateTime(),
                    const QLocale& locale = QLocale::system());
    bool InsertTime(const QDateTime& now = QDateTime::currentDateTime(),
                    const QLocale& locale = QLocale::system());

    // The history the paste commands work on; null while no one shows it.
    void SetHistory(TClipGroup* history) { d.History = history; }

    // How long SendPaste waits for the target window to come to the front, for
    // the user to let go of the modifiers, and how often it looks.
    static constexpr int kForegroundWaitMs = 1500;
    static constexpr int kUserKeysWaitMs = 1000;
    static constexpr int kStepMs = 2;

private:
    struct Pending {
        platform::WindowId Target = 0;
        bool TargetInFront = false;
        QDeadlineTimer TargetDeadline;
        QDeadlineTimer KeysDeadline;
    };

    bool insertChoice(int prompt, const QStringList& items);
    void step();
    void offerPrimary();

    TDependencies d;
    // The desktop offers no way to type into other programs (a Wayland
    // compositor without a virtual keyboard): said once, then the clip just
    // stays on the clipboard.
    bool m_toldNoTyping = false;
    platform::WindowId m_target = 0;
    std::optional<Pending> m_pending;
    // Owned here: freeing the service stops a paste that still waits.
    QTimer m_stepTimer;
};

} // namespace tessaro
