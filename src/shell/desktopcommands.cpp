/*
 * Wires the clipboard capture, the paste service and the shortcuts list together for the desktop
 * roles the platform provides. The constructor gives the paste service lambdas that forward to
 * m_hooks at call time, so SetWindowHooks may replace the hooks at any point. It also binds each
 * named shortcut to its command and listens to the global hot keys. History changes made by the
 * commands pass through guarded, which hands them to the caller's guard. Capture and the paste
 * commands act only after SetHistory supplies a history.
 */
#include "shell/desktopcommands.h"

#include <cstdio>

namespace tessaro {

TDesktopCommands::TDesktopCommands(const platform::DesktopRoles& roles, TLanguageStrings strings,
                                   TGuard guard, QObject* parent)
    : QObject(parent), m_roles(roles), m_guard(std::move(guard)) {
    if (m_roles.clipboard) {
        // The capture starts without a history; SetHistory gives it one.
        m_capture = std::make_unique<TCaptureHook>(*m_roles.clipboard, nullptr);
        m_capture->setGuard(m_guard);
    }
    // The window's hooks are looked up when they are needed: a window comes and
    // goes while the commands stay.
    TPasteService::TDependencies pd;
    pd.Clipboard = m_roles.clipboard;
    pd.Primary = m_roles.primary;
    pd.Keys = m_roles.keys;
    pd.Windows = m_roles.windows;
    pd.Hide = [this] {
        if (m_hooks.Hide)
            m_hooks.Hide();
    };
    // Without a hook, the window counts as not minimized.
    pd.IsMinimized = [this] { return m_hooks.IsMinimized && m_hooks.IsMinimized(); };
    // A result of 0 means there is no own window, so TrackTargetWindow finds no target.
    pd.OwnWindow = [this] { return m_hooks.OwnWindow ? m_hooks.OwnWindow() : 0; };
    pd.ShowMessage = [this](const QString& caption, const QString& text) {
        if (m_hooks.ShowMessage)
            m_hooks.ShowMessage(caption, text);
        else
            std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    };
    pd.Choose = [this](int prompt, const QStringList& items) -> std::optional<QString> {
        if (m_hooks.Choose)
            return m_hooks.Choose(prompt, items);
        // Without a window, the first item is taken without asking. An empty list yields an empty
        // string, not nullopt.
        return items.value(0);
    };
    pd.Restore = [this] {
        if (m_hooks.Restore)
            m_hooks.Restore();
    };
    m_paste = std::make_unique<TPasteService>(std::move(pd));
    m_shortcuts = std::make_unique<TShortcutsList>(m_roles.hotKeys, std::move(strings));
    // Bound after m_shortcuts exists, because bind looks each command up in it.
    bindCommands();
    if (m_roles.hotKeys)
        connect(m_roles.hotKeys, &platform::GlobalHotKeys::pressed, this,
                &TDesktopCommands::hotKeyPressed);
}

TDesktopCommands::~TDesktopCommands() {
    // The hot keys go first: nothing may reach the commands while they are freed.
    m_shortcuts.reset();
    m_paste.reset();
    m_capture.reset();
}

void TDesktopCommands::SetHistory(TClipGroup* history) {
    m_history = history;
    // The capture exists only when the platform offers a clipboard role.
    if (m_capture)
        m_capture->setHistory(history);
    m_paste->SetHistory(history);
}

bool TDesktopCommands::PasteFromHistory(int position) {
    if (!m_history)
        return false;
    // Loaded before the bounds check, so Count includes the stored clips.
    m_history->EnsureLoaded(true);
    if (position < 0 || position >= m_history->Count())
        return false;
    // The target is fixed before the guard runs, from the window focused at this call.
    m_paste->TargetFocusedWindow();
    bool pasted = false;
    guarded([this, position, &pasted] { pasted = m_paste->PasteFromHistory(position); });
    return pasted;
}

bool TDesktopCommands::Exchange() {
    bool done = false;
    // Without a history nothing runs and false is returned.
    if (m_history)
        guarded([this, &done] { done = m_paste->Exchange(); });
    return done;
}

void TDesktopCommands::SetCapturePaused(bool paused) {
    // Setting the same state again emits no signal.
    if (m_paused == paused)
        return;
    m_paused = paused;
    if (m_capture)
        m_capture->setEnabled(!paused);
    Q_EMIT capturePausedChanged(paused);
}

void TDesktopCommands::guarded(const std::function<void()>& change) {
    // The guard is handed the change and decides when it runs; nothing happens unless it calls it.
    if (m_guard)
        m_guard(change);
    else
        change();
}

void TDesktopCommands::bindCommands() {
    const auto bind = [this](const char* name, std::function<void()> command) {
        // A name missing from the list leaves that command unbound, without an error.
        if (TTSOShortCut* s = m_shortcuts->Find(QString::fromLatin1(name)))
            s->Handler = [command = std::move(command)](TTSOShortCut&) { command(); };
    };
    // The commands on the history act only while someone shows it.
    const auto withHistory = [this](std::function<void()> command) {
        return [this, command = std::move(command)] {
            if (m_history)
                command();
        };
    };
    const auto hook = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    bind("ShowRest", [this, hook] { hook(m_hooks.ShowHide); });
    bind("Exchange", [this] { Exchange(); });
    const char* pasteNames[] = {"PasteLast", "Paste3", "Paste4", "Paste5", "Paste6"};
    // "PasteLast" gets position 1, "Paste3" position 2, and so on up to "Paste6" at 5.
    for (int i = 0; i < 5; ++i)
        bind(pasteNames[i], withHistory([this, n = i + 1] {
                 m_paste->TargetFocusedWindow();
                 guarded([this, n] { m_paste->PasteFromHistory(n); });
             }));
    bind("ActivateBr", [this, hook] { hook(m_hooks.ActivateBrowser); });
    bind("ActivateClp", [this, hook] { hook(m_hooks.ActivateClips); });
    // Both names run the same hook.
    bind("ActivateClpAlt", [this, hook] { hook(m_hooks.ActivateClips); });
    // The clipboard write is captured like any copy, under the capture's guard.
    bind("InsDate", withHistory([this] {
             m_paste->TargetFocusedWindow();
             if (m_hooks.InsertDate)
                 m_hooks.InsertDate();
             else
                 m_paste->InsertDate();
         }));
    bind("InsTime", withHistory([this] {
             m_paste->TargetFocusedWindow();
             if (m_hooks.InsertTime)
                 m_hooks.InsertTime();
             else
                 m_paste->InsertTime();
         }));
}

void TDesktopCommands::hotKeyPressed(int id) {
    // An id that a command owns stops here; any other id goes to OtherHotKey.
    if (m_shortcuts->FindById(id))
        return;
    if (m_hooks.OtherHotKey)
        m_hooks.OtherHotKey(id);
}

} // namespace tessaro
