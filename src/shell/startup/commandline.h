#pragma once
// The program's command line: "m" starts minimized; "ul" with "path:<file>" and
// optionally "mn" and "mo" updates a language file and ends the program. Every
// parameter longer than one character loses its first character, the switch
// character whichever it is, so "-m", "/M" and "xm" are the same switch.

#include "shell/startup/startupfailure.h"

#include <QString>
#include <QStringList>

namespace tessaro {

enum TCommandAction {
    caRun,            // start normally (perhaps minimized)
    caUpdateLanguage, // update LanguageFile and end
    caPathAbsent,     // "ul" whose second parameter is not "path:..."
};

struct TCommandLine {
    TCommandAction Action = caRun;
    bool StartMinimized = false;
    QString LanguageFile;
    bool MarkNew = false;      // "mn"
    bool MarkObsolete = false; // "mo"

    // `parameters` without the program's own name.
    static TCommandLine Parse(const QStringList& parameters);
    // The parameter without its switch character; one character stays as it is.
    static QString StripSwitch(const QString& parameter);
    // The answer to "--help" or "--version" as the first parameter, for standard
    // output; empty for any other command line. Answered before anything else
    // starts, with or without a running program or a display.
    static QString InformationText(const QStringList& parameters);
};

// Writes the language file; false with `error` set when it could not.
using TLanguageUpdater =
    std::function<bool(const QString& path, bool markNew, bool markObsolete, QString* error)>;

// Runs the language-file update that `commandLine` asks for: the absent path is
// reported, otherwise the user is asked and, on Yes, the file is updated and the
// success shown. Returns the exit code; caRun gives -1 (the program goes on).
int RunCommandLineAction(const TCommandLine& commandLine, const TMessageBoxFunction& messageBox,
                         const TLanguageUpdater& update);

} // namespace tessaro
