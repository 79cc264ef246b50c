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
#include <QLocale>
#include <QString>
#include <QStringList>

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

    explicit TPasteService(TDependencies deps);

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

    // Hides us, waits for the target window to be in front and types Shift+Insert
    // there. Nothing without a target; false when no keystroke was sent. Asked for
    // by a hot key, the keys go out once the user has let go of its modifiers:
    // the key injector holds them back, as it knows the user's keys from its own.
    bool SendPaste();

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

    // How long SendPaste waits for the target window to come to the front.
    static constexpr int kForegroundWaitMs = 1500;

private:
    bool insertChoice(int prompt, const QStringList& items);
    bool waitForTarget();
    void offerPrimary();

    TDependencies d;
    platform::WindowId m_target = 0;
};

} // namespace tessaro
