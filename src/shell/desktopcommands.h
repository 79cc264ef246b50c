#pragma once
// What both programs do on the desktop, wired once: the capture of every
// clipboard change into the history, the system-wide commands on their hot
// keys, and the paste service they use. tessaro-cli capture runs it without a
// window; the main window adds what only a window can do (show or hide
// itself, activate a frame, offer a choice) through SetWindowHooks.
//
//   TDesktopCommands commands(desktop.roles(), strings, guard);
//   commands.SetHistory(history);      // capture and paste commands work on it
//   commands.Shortcuts().Find("PasteLast")->SetShortCut(ctrlAltV);
//
// A paste command pastes into the window that has the focus when its key is
// pressed (the window the user came from, when that is one of ours). Changes
// to the history run inside the guard (tessaro-cli holds the writer's lock
// there and rereads the index another writer changed).

#include "clips/capturehook.h"
#include "platform/desktop.h"
#include "shell/paste.h"
#include "shell/sysshortcuts.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tessaro {

class TClipGroup;

class TDesktopCommands : public QObject {
    Q_OBJECT
public:
    // Runs a change of the history; empty: the change runs as it is.
    using TGuard = std::function<void(const std::function<void()>&)>;

    // The window's part; every hook may be empty (that step does nothing).
    struct TWindowHooks {
        // The paste service's window side (see TPasteService::TDependencies).
        std::function<void()> Hide;
        std::function<bool()> IsMinimized;
        std::function<platform::WindowId()> OwnWindow;
        std::function<void(const QString& caption, const QString& text)> ShowMessage;
        std::function<std::optional<QString>(int prompt, const QStringList& items)> Choose;
        std::function<void()> Restore;
        // "ShowRest", "ActivateBr", "ActivateClp" and "ActivateClpAlt".
        std::function<void()> ShowHide;
        std::function<void()> ActivateBrowser;
        std::function<void()> ActivateClips;
        // "InsDate" and "InsTime"; empty: the paste service offers the choice.
        std::function<void()> InsertDate;
        std::function<void()> InsertTime;
        // A hot key no command owns (a collection's).
        std::function<void(int id)> OtherHotKey;
    };

    TDesktopCommands(const platform::DesktopRoles& roles, TLanguageStrings strings = {},
                     TGuard guard = {}, QObject* parent = nullptr);
    ~TDesktopCommands() override;

    void SetWindowHooks(TWindowHooks hooks) { m_hooks = std::move(hooks); }
    // The history the capture fills and the paste commands take from; null while
    // no one shows it (nothing is captured, the paste commands do nothing).
    void SetHistory(TClipGroup* history);
    TClipGroup* History() const { return m_history; }

    // What the paste hot keys and "Exchange" do, for callers without a key
    // (tessaro-cli): the clip at `position` of the history is pasted into the
    // window that has the focus now; false when the history has no such clip.
    bool PasteFromHistory(int position);
    // The two top clips change places; false with fewer than two.
    bool Exchange();

    // Incognito: while paused nothing is captured, not even a copy whose read
    // is under way as the switch is made.
    void SetCapturePaused(bool paused);
    bool CapturePaused() const { return m_paused; }

    TShortcutsList& Shortcuts() { return *m_shortcuts; }
    TPasteService& Paste() { return *m_paste; }
    TCaptureHook* Capture() { return m_capture.get(); }

Q_SIGNALS:
    void capturePausedChanged(bool paused);

private:
    void bindCommands();
    void hotKeyPressed(int id);
    void guarded(const std::function<void()>& change);

    platform::DesktopRoles m_roles;
    TGuard m_guard;
    TWindowHooks m_hooks;
    TClipGroup* m_history = nullptr;
    bool m_paused = false;
    std::unique_ptr<TCaptureHook> m_capture;
    std::unique_ptr<TPasteService> m_paste;
    std::unique_ptr<TShortcutsList> m_shortcuts;
};

} // namespace tessaro
