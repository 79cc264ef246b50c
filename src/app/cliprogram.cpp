/*
 * Checks the usage of a command only the running program can perform, then routes it through
 * RouteToProgram and prints the reply's text on success. A wrong call is refused even when no
 * program runs; when none listens, the result is ecNotFound.
 */
#include "cliprogram.h"

#include "clirouting.h"

#include "shell/startup/collectioncommands.h"
#include "shell/startup/programcommands.h"

#include <cstdio>

namespace tessaro::cli {

int RunProgramCommand(const QString& command, const QStringList& args) {
    // The usage is checked here too: a wrong call says so whether or not the
    // program runs.
    if (command == PasteCommand) {
        bool ok = false;
        // toInt clears ok for text that is not a number; "-1" parses but is refused, and "0"
        // passes.
        if (args.size() != 1 || args[0].toInt(&ok) < 0 || !ok) {
            std::fprintf(stderr, "tessaro-cli: usage: paste N (N >= 0, as list counts)\n");
            return ecUsage;
        }
    } else if (!args.isEmpty()) {
        std::fprintf(stderr, "tessaro-cli: %s takes no arguments\n", qPrintable(command));
        return ecUsage;
    }
    QString output;
    // The command name leads the message, so "paste 3" travels as {"paste", "3"}; an empty
    // optional means no program was listening.
    if (const std::optional<int> routed = RouteToProgram(QStringList{command} + args, &output)) {
        if (*routed == ecOk && !output.isEmpty())
            std::printf("%s\n", output.toUtf8().constData());
        return *routed;
    }
    std::fprintf(stderr, "tessaro-cli: %s: tessaro does not run\n", qPrintable(command));
    return ecNotFound;
}

} // namespace tessaro::cli
