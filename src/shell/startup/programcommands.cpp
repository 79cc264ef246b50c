/*
 * Answers one request from the command-line tool to the running program. Handle rejects unknown
 * names first, then checks the arguments, then calls the matching hook from THooks and turns its
 * result into a reply code and message. An empty hook gives the "cannot do this now" reply, not a
 * failure of the channel.
 */
#include "shell/startup/programcommands.h"

#include "shell/startup/collectioncommands.h"

namespace tessaro {

namespace cli {
bool IsProgramCommand(const QString& command) {
    return command == ShowCommand || command == HideCommand || command == ToggleCommand ||
           command == PasteCommand || command == ExchangeCommand || command == PauseCommand ||
           command == ResumeCommand;
}

bool ProgramCommandChangesHistory(const QString& command) {
    return command == PasteCommand || command == ExchangeCommand;
}
} // namespace cli

namespace {

// This reply is shared by every command whose hook is empty, and it carries the store-error code.
TInstanceReply unavailable(const QString& command) {
    return {cli::ecStoreError, QStringLiteral("%1: the program cannot do this now").arg(command)};
}

// Runs a hook that takes no argument and answers nothing.
TInstanceReply run(const std::function<void()>& hook, const QString& command) {
    if (!hook)
        return unavailable(command);
    hook();
    return {};
}

} // namespace

TInstanceReply TProgramCommands::Handle(const QStringList& message) const {
    // An empty message gives an empty command, which gets the unknown-command reply.
    const QString command = message.value(0);
    if (!cli::IsProgramCommand(command))
        return {TInstance::ReplyUnknownCommand, QStringLiteral("unknown command")};
    const QStringList args = message.mid(1);
    if (command == cli::PasteCommand) {
        bool ok = false;
        // Exactly one argument is read. "paste", "paste 1 2" and "paste x" all leave ok false, and
        // "paste -1" fails the sign check, so each gets the usage reply before the hook is
        // touched.
        const int position = args.size() == 1 ? args[0].toInt(&ok) : -1;
        if (!ok || position < 0)
            return {cli::ecUsage, QStringLiteral("usage: paste N (N >= 0, as list counts)")};
        if (!m_hooks.Paste)
            return unavailable(command);
        if (!m_hooks.Paste(position))
            return {cli::ecNotFound, QStringLiteral("no clip %1 in Clipboard").arg(position)};
        return {};
    }
    // Every command but paste takes no arguments, so "show now" is refused here before any hook
    // runs.
    if (!args.isEmpty())
        return {cli::ecUsage, QStringLiteral("%1 takes no arguments").arg(command)};
    if (command == cli::ExchangeCommand) {
        if (!m_hooks.Exchange)
            return unavailable(command);
        if (!m_hooks.Exchange())
            return {cli::ecNotFound, QStringLiteral("the history holds fewer than two clips")};
        return {};
    }
    if (command == cli::PauseCommand || command == cli::ResumeCommand) {
        if (!m_hooks.SetPaused)
            return unavailable(command);
        m_hooks.SetPaused(command == cli::PauseCommand);
        return {};
    }
    if (command == cli::ShowCommand)
        return run(m_hooks.Show, command);
    if (command == cli::HideCommand)
        return run(m_hooks.Hide, command);
    // Only toggle can reach this point, since IsProgramCommand passed and every other name
    // returned above.
    return run(m_hooks.Toggle, command);
}

} // namespace tessaro
