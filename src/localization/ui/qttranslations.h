#pragma once
// Qt's own texts (the buttons of standard dialogs, the file and print dialogs,
// the context menus of text fields) in the language in use: the translation
// catalogue of the Qt installation whose language is the one a language file
// is named after ("Deutsch" → qtbase_de.qm).

#include <QString>

namespace tessaro {

class TLocalizator;

// The Qt language code of a language file's name, matched against the native
// names of Qt's languages without regard to case ("Deutsch" → "de"); empty
// when none matches.
QString QtLanguageCode(const QString& languageName);

// Installs Qt's catalogue for the localizator's current language, replacing
// the one installed before; the default language (and a language Qt has no
// catalogue for) leaves Qt's built-in English. False when a catalogue was
// wanted but not found. Qt's default locale (dates, numbers) follows as well.
bool ApplyQtTranslations(const TLocalizator& localizator,
                         const QString& catalogueFolder = QString());

} // namespace tessaro
