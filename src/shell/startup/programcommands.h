#pragma once
// The tessaro-cli commands that steer the running program itself, so that a
// user of any window manager or compositor can put them on keys of their own:
//   show | hide | toggle                the main window
//   paste N                             clip N of the history (as `list` counts)
//                                       is pasted into the window with the focus
//   exchange                            the two top clips change places
//   pause | resume                      capturing stops until resumed
// They come from another process over the instance channel; the argument of
// `paste` is checked before anything is touched. The reply code is the tool's
// exit code.

#include "shell/startup/instance.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tessaro {

namespace cli {
inline const QString ShowCommand = QStringLiteral("show");
inline const QString HideCommand = QStringLiteral("hide");
inline const QString ToggleCommand = QStringLiteral("toggle");
inline const QString PasteCommand = QStringLiteral("paste");
inline const QString ExchangeCommand = QStringLiteral("exchange");
inline const QString PauseCommand = QStringLiteral("pause");
inline const QString ResumeCommand = QStringLiteral("resume");

// Whether `command` is one of the commands above.
bool IsProgramCommand(const QString& command);
// Whether `command` changes the history (held off while a dialog waits).
bool ProgramCommandChangesHistory(const QString& command);
} // namespace cli

class TProgramCommands {
public:
    // What the program does for each command; an empty hook answers that
    // the program cannot do it now.
    struct THooks {
        std::function<void()> Show;
        std::function<void()> Hide;
        std::function<void()> Toggle;
        // False when the history has no clip at `position`.
        std::function<bool(int position)> Paste;
        // False when the history has fewer than two clips.
        std::function<bool()> Exchange;
        std::function<void(bool paused)> SetPaused;
    };

    explicit TProgramCommands(THooks hooks) : m_hooks(std::move(hooks)) {}

    // The reply to one request; other commands get TInstance::ReplyUnknownCommand.
    TInstanceReply Handle(const QStringList& message) const;

private:
    THooks m_hooks;
};

} // namespace tessaro
