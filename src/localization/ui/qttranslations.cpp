/*
 * Maps a language file's name to a Qt language code and installs the matching qtbase catalogue as
 * the application's single Qt translator. The translator lives in a function-local static, so each
 * ApplyQtTranslations call first uninstalls and frees the one before. QtLanguageCode supplies the
 * code by scanning every language Qt knows.
 */
#include "localization/ui/qttranslations.h"

#include "localization/localizator.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace tessaro {

namespace {

// Owns the installed translator until it is replaced; null while Qt's built-in English is in use.
std::unique_ptr<QTranslator>& installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString QtLanguageCode(const QString& languageName) {
    const QString name = languageName.trimmed();
    if (name.isEmpty())
        return {};
    for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
        const QLocale locale(static_cast<QLocale::Language>(l));
        // A language without locale data yields a locale of another language; skipping it keeps
        // the loop from returning that other language's code under this number.
        if (locale.language() != l)
            continue;
        // Both the native and the English name match, and the code is the part before '_', so
        // "de_DE" gives "de".
        if (locale.nativeLanguageName().compare(name, Qt::CaseInsensitive) == 0 ||
            QLocale::languageToString(locale.language()).compare(name, Qt::CaseInsensitive) == 0)
            return locale.name().section(QLatin1Char('_'), 0, 0);
    }
    return {};
}

bool ApplyQtTranslations(const TLocalizator& localizator, const QString& catalogueFolder) {
    auto& current = installed();
    if (current) {
        // The translator is uninstalled before it is freed, so Qt never holds a deleted
        // translator.
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    const int index = localizator.CurrentLanguage();
    // A negative index or the default language gives an empty code: system locale, and no
    // catalogue.
    const QString code = index < 0 || index == localizator.DefaultLanguage()
                             ? QString()
                             : QtLanguageCode(localizator.LanguageName(index));
    // Dates and numbers the program formats through Qt follow the language
    // too; the default language keeps the user's own locale.
    QLocale::setDefault(code.isEmpty() ? QLocale::system() : QLocale(code));
    // Qt's own texts are English, so "en" needs no catalogue.
    if (code.isEmpty() || code == QLatin1String("en"))
        return true;
    const QString folder = catalogueFolder.isEmpty()
                               ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                               : catalogueFolder;
    auto translator = std::make_unique<QTranslator>();
    // load() adds the ".qm" suffix itself. On failure the old catalogue is already gone, so Qt
    // shows English and the caller gets false.
    if (!translator->load(QStringLiteral("qtbase_") + code, folder))
        return false;
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
    return true;
}

} // namespace tessaro
