/*
 * Writes the texts of the program's forms into one language INI file. UpdateLanguageFile fills in
 * the Header and decides from Header/Name whether the file is the English one. It then calls each
 * collector with LanguageUpdateMode set and hands the form it yields to WriteFormSection.
 * WriteFormSection sends every text through writeText and may then rename the keys of vanished
 * components. Nothing reaches the disk before the final UpdateFile.
 */
#include "localization/langupdate.h"

#include "localization/localizator.h"
#include "settings/exinifile.h"

namespace tessaro {

namespace {

const QString kHeader = QStringLiteral("Header");

// A text worth translating per form: not empty, not the universal "Ok", not a
// placeholder ("_…") and not a numbered reference ("%…").
bool translatable(const QString& value) {
    // Example: "_Name" and "%12" are skipped, as is "OK" in any case.
    return !value.isEmpty() && value.compare(QLatin1String("Ok"), Qt::CaseInsensitive) != 0 &&
           !value.startsWith(QLatin1Char('_')) && !value.startsWith(QLatin1Char('%'));
}

// Line breaks are kept in the files' own notation so that they survive the INI file.
QString fileText(const QString& value) {
    // The reading side turns "#13" back into "\n", so a two-line label survives the round trip.
    return QString(value).replace(QLatin1Char('\n'), QLatin1String("#13"));
}

void writeText(TExIniFile& file, const QString& section, const QString& key, const QString& text,
               bool isEnglish, bool markNew) {
    // Trimming comes first, so a text of only blanks counts as empty and is skipped.
    const QString value = fileText(text.trimmed());
    if (!translatable(value))
        return;
    if (!file.ValueExists(section, key)) {
        // With markNew, a missing "Open.Caption" is written as "*Open.Caption".
        file.WriteString(section, markNew ? QLatin1Char('*') + key : key, value);
        return;
    }
    // Other languages keep their translation even when the English source text changed.
    if (!isEnglish)
        return;
    const QString stored = file.ReadString(section, key).trimmed();
    if (stored.compare(value, Qt::CaseInsensitive) != 0) {
        // Example: stored "Open", form "Open file". The key goes away, and "*Old_key=Open" plus
        // "*New_key=Open file" take its place. A change only in letter case is not flagged.
        file.DeleteKey(section, key);
        file.WriteString(section, QLatin1String("*Old_") + key, stored);
        file.WriteString(section, QLatin1String("*New_") + key, value);
    }
}

} // namespace

void WriteFormSection(TExIniFile& file, const TFormTexts& form, bool isEnglish, bool markNew,
                      bool markObsolete) {
    writeText(file, form.Section, QStringLiteral("Caption"), form.Caption, isEnglish, markNew);
    for (const auto& [key, text] : form.Texts)
        writeText(file, form.Section, key, text, isEnglish, markNew);
    if (!markObsolete)
        return;

    QStringList keys;
    file.ReadValueNames(form.Section, keys);
    for (const QString& key : keys) {
        // Marked keys are left alone, and so is every key whose first seven letters are "Caption".
        // The component is the text before the first dot, so "btnGo.Hint" belongs to "btnGo".
        if (key.startsWith(QLatin1Char('*')) || key.startsWith(QLatin1Char('-')) ||
            key.left(7).compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
            continue;
        const QString component = key.section(QLatin1Char('.'), 0, 0);
        if (form.ComponentNames.contains(component, Qt::CaseInsensitive))
            continue;
        const QString value = file.ReadString(form.Section, key);
        if (value.isEmpty())
            continue;
        // Keys of components the form no longer has, with a non-empty value, become "-key", e.g.
        // "-btnGo.Hint".
        file.DeleteKey(form.Section, key);
        file.WriteString(form.Section, QLatin1Char('-') + key, value);
    }
}

bool IsEnglishLanguageFile(const TExIniFile& file) {
    return file.ReadString(kHeader, QStringLiteral("Name"))
               .trimmed()
               .compare(QLatin1String("English"), Qt::CaseInsensitive) == 0;
}

bool UpdateLanguageFile(const QString& path, bool markNew, bool markObsolete,
                        const QList<std::function<TFormTexts()>>& forms, const QString& appVersion,
                        QString* error) {
    TExIniFile file(path);
    if (!file.ValueExists(kHeader, QStringLiteral("Name")))
        file.WriteString(kHeader, QStringLiteral("Name"), QStringLiteral("English"));
    // Read after the default Name is written, so a new file counts as English.
    const bool isEnglish = IsEnglishLanguageFile(file);
    file.WriteString(kHeader, QStringLiteral("AppVersion"), appVersion);
    if (!file.ValueExists(kHeader, QStringLiteral("LangVersion"))) {
        file.WriteString(kHeader, QStringLiteral("LangVersion"), QStringLiteral("1"));
        file.WriteString(kHeader, QStringLiteral("Copyright"), QString());
        file.WriteString(kHeader, QStringLiteral("Comments"), QString());
    }

    // The guard clears the mode even when a collector throws.
    struct ModeGuard {
        ModeGuard() { SetLanguageUpdateMode(true); }
        ~ModeGuard() { SetLanguageUpdateMode(false); }
    } guard;
    for (const auto& collect : forms) {
        if (!collect)
            continue;
        const TFormTexts form = collect();
        if (!form.Section.isEmpty())
            WriteFormSection(file, form, isEnglish, markNew, markObsolete);
    }
    return file.UpdateFile(error);
}

} // namespace tessaro
