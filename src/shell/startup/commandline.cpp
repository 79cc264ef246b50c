/*
 * Turns the program's parameters into a TCommandLine and carries out the language-file update it
 * may ask for. InformationText answers "--help" and "--version" with exact, case-sensitive
 * matching. Parse instead compares switches case-insensitively after StripSwitch drops their first
 * character, and only the first parameter picks the action. RunCommandLineAction maps the parsed
 * Action to an exit code. For an update it asks through messageBox before calling the updater, and
 * reports either the updater's error or the success.
 */
#include "shell/startup/commandline.h"

#include "localization/localizator.h"

namespace tessaro {

namespace {

// The language-file update's questions and reports (docs/language-strings.md).
constexpr int kUpdateLanguageQuestion = 187;
constexpr int kConfirmationCaption = 188;
constexpr int kErrorCaption = 189;
constexpr int kLanguageUpdated = 190;

// Whole-string match ignoring case: "M" matches "m", but "min" does not.
bool Is(const QString& parameter, QLatin1String name) {
    return parameter.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

QString TCommandLine::StripSwitch(const QString& parameter) {
    // For example, "-ul" and "/ul" both give "ul", while a bare "m" stays "m" and still counts as
    // the minimize switch.
    return parameter.size() > 1 ? parameter.mid(1) : parameter;
}

QString TCommandLine::InformationText(const QStringList& parameters) {
    // value(0) gives an empty string for an empty list, so no size check is needed; "-m --help"
    // gets no text because only the first parameter is looked at.
    const QString first = parameters.value(0);
    if (first == QLatin1String("--version"))
        return QStringLiteral("tessaro %1\n").arg(QStringLiteral(TESSARO_VERSION));
    if (first != QLatin1String("--help") && first != QLatin1String("-h"))
        return {};
    return QStringLiteral(
        "Usage: tessaro [-m]\n"
        "       tessaro -ul -path:FILE [-mn] [-mo]\n"
        "\n"
        "The clipboard extender: keeps every copy in a history and in collections.\n"
        "A second start brings the running window forward.\n"
        "\n"
        "  -m                   start minimized (to the tray)\n"
        "  -ul -path:FILE       update the language file FILE with the texts of the\n"
        "                       program's windows and end; -mn marks new texts,\n"
        "                       -mo marks texts no longer used\n"
        "  --platform-wayland   work on the Wayland compositor (WAYLAND_DISPLAY): the\n"
        "                       default when WAYLAND_DISPLAY is set and DISPLAY is not\n"
        "  --platform-x11       work on the X11 display (DISPLAY), also through XWayland\n"
        "  --help               this text\n"
        "  --version            the program's version\n"
        "\n"
        "The clip store from the command line: tessaro-cli --help.\n");
}

TCommandLine TCommandLine::Parse(const QStringList& parameters) {
    TCommandLine result;
    if (parameters.isEmpty())
        return result;
    // Only this first parameter selects the action; an "-m" in second place is never seen.
    const QString first = StripSwitch(parameters[0]);
    // Minimizing ends parsing here: any later parameters are ignored.
    if (Is(first, QLatin1String("m"))) {
        result.StartMinimized = true;
        return result;
    }
    // "ul" alone is ignored: the program starts normally.
    if (!Is(first, QLatin1String("ul")) || parameters.size() < 2)
        return result;
    // For example, "-path:/tmp/de.lng" strips to "path:/tmp/de.lng", and LanguageFile becomes
    // "/tmp/de.lng"; the prefix test ignores case, so "PATH:" works too.
    const QString path = StripSwitch(parameters[1]);
    static const QLatin1String prefix("path:");
    if (!path.startsWith(prefix, Qt::CaseInsensitive)) {
        // For example, "-ul -file.lng" lands here and is reported as a startup failure by
        // RunCommandLineAction.
        result.Action = caPathAbsent;
        return result;
    }
    result.Action = caUpdateLanguage;
    result.LanguageFile = path.mid(prefix.size());
    // Only the third and fourth parameters are checked. Unknown options are skipped, repeats are
    // harmless, and the order of "-mo -mn" does not matter.
    for (int i = 2; i < qMin(parameters.size(), 4); ++i) {
        const QString option = StripSwitch(parameters[i]);
        if (Is(option, QLatin1String("mn")))
            result.MarkNew = true;
        else if (Is(option, QLatin1String("mo")))
            result.MarkObsolete = true;
    }
    return result;
}

int RunCommandLineAction(const TCommandLine& commandLine, const TMessageBoxFunction& messageBox,
                         const TLanguageUpdater& update) {
    switch (commandLine.Action) {
    case caRun:
        // -1 is not an exit code; it tells the caller to go on starting the program.
        return -1;
    case caPathAbsent:
        return ReportStartupFailure(TStartupFailure::LanguagePathAbsent(), messageBox);
    case caUpdateLanguage:
        break;
    }
    const QString& path = commandLine.LanguageFile;
    const int answer = messageBox(
        LangText(kUpdateLanguageQuestion, "Do you wish update language file %s?", {path}),
        LangText(kConfirmationCaption, "Confirmation"), MB_YESNO | MB_ICONQUESTION);
    // Any answer other than Yes ends with 0 and leaves the file untouched.
    if (answer != IDYES)
        return 0;
    QString error;
    if (!update(path, commandLine.MarkNew, commandLine.MarkObsolete, &error)) {
        // A file that could not be written is not a success; scripts see it.
        messageBox(error, LangText(kErrorCaption, "Error"), MB_OK | MB_ICONERROR);
        return 1;
    }
    // The success box uses a fixed caption rather than a translated one.
    messageBox(
        LangText(kLanguageUpdated, "Language table was succesfully updated\nFile name: %s", {path}),
        QStringLiteral("Tessaro"), MB_OK | MB_ICONINFORMATION);
    return 0;
}

} // namespace tessaro
