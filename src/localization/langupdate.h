#pragma once
// Keeping language files complete: the English texts of the program's forms are
// written into a language file, with marks for what is new, what changed (in
// the English file only) and what no longer exists. The forms themselves are
// walked by the widgets library; this part only knows keys and texts.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessaro {

class TExIniFile;

// One form's texts as the update writes them.
struct TFormTexts {
    QString Section;                      // the form's class name
    QString Caption;                      // the form's own caption, key "Caption"
    QList<QPair<QString, QString>> Texts; // key → English text, in component order
    QStringList ComponentNames;           // every named component of the form
};

// Writes one form's section by the update rules. `isEnglish`: existing keys
// whose text changed get the "*Old_"/"*New_" pair; otherwise they stay as they are.
void WriteFormSection(TExIniFile& file, const TFormTexts& form, bool isEnglish, bool markNew,
                      bool markObsolete);

// True for the file whose Header/Name, trimmed, is "English" in any case.
bool IsEnglishLanguageFile(const TExIniFile& file);

// Opens (or creates) `path`, completes its Header for `appVersion`, and writes
// the section of every form that `forms` yields; each collector runs while
// LanguageUpdateMode() is set. False, with `error` set, when the file could not
// be written.
bool UpdateLanguageFile(const QString& path, bool markNew, bool markObsolete,
                        const QList<std::function<TFormTexts()>>& forms,
                        const QString& appVersion = QStringLiteral(TESSARO_VERSION),
                        QString* error = nullptr);

} // namespace tessaro
