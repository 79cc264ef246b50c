#include "shell/startup/commandline.h"

namespace tessaro {

namespace {

bool Is(const QString& parameter, QLatin1String name) {
    return parameter.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

QString TCommandLine::StripSwitch(const QString& parameter) {
    return parameter.size() > 1 ? parameter.mid(1) : parameter;
}

TCommandLine TCommandLine::Parse(const QStringList& parameters) {
    TCommandLine result;
    if (parameters.isEmpty())
        return result;
    const QString first = StripSwitch(parameters[0]);
    if (Is(first, QLatin1String("m"))) {
        result.StartMinimized = true;
        return result;
    }
    // "ul" alone is ignored: the program starts normally.
    if (!Is(first, QLatin1String("ul")) || parameters.size() < 2)
        return result;
    const QString path = StripSwitch(parameters[1]);
    static const QLatin1String prefix("path:");
    if (!path.startsWith(prefix, Qt::CaseInsensitive)) {
        result.Action = caPathAbsent;
        return result;
    }
    result.Action = caUpdateLanguage;
    result.LanguageFile = path.mid(prefix.size());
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
        return -1;
    case caPathAbsent:
        return ReportStartupFailure(TStartupFailure::LanguagePathAbsent(), messageBox);
    case caUpdateLanguage:
        break;
    }
    const QString& path = commandLine.LanguageFile;
    const int answer = messageBox(QStringLiteral("Do you wish update language file %1?").arg(path),
                                  QStringLiteral("Confirmation"), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES)
        return 0;
    QString error;
    if (!update(path, commandLine.MarkNew, commandLine.MarkObsolete, &error)) {
        // A file that could not be written is not a success; scripts see it.
        messageBox(error, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return 1;
    }
    messageBox(QStringLiteral("Language table was succesfully updated\rFile name: %1").arg(path),
               QStringLiteral("Tessaro"), MB_OK | MB_ICONINFORMATION);
    return 0;
}

} // namespace tessaro
