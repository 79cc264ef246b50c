#pragma once
// The language service: the usable language files of the language folder, the
// numbered string table and the tips of the chosen language. Forms are
// translated from the open file by the widgets library (localization/ui).
//
// One instance is created at start-up right after the configuration and made
// the process's service with SetLocalizator(); GetString()/FormatString() ask
// that instance and give empty texts while there is none.

#include "localization/lang.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

namespace tessaro {

class TConfig;
class TExIniFile;

// The default language file is missing or unusable; the program cannot start.
class ELocalizatorError : public std::runtime_error {
public:
    ELocalizatorError(); // "Default language file not found"
};

class TLocalizator {
public:
    static const QString DefaultFileName; // "English.NVLanguage"
    static const QString LogFileName;     // "Languages.log"
    static const QString Extension;       // "NVLanguage"

    // Scans `languageFolder`, writes "Languages.log" there when a file had to be
    // skipped, and loads the language named by *languageSetting (empty = the
    // default). `languageSetting` stays owned by the caller (the configuration's
    // Language) and is rewritten by SelectLanguage. `appVersion` is the text
    // "%d.%d.%d" a file's Header/AppVersion must equal. Throws ELocalizatorError.
    TLocalizator(const QString& languageFolder, QString* languageSetting,
                 const QString& appVersion);
    // The same over the configuration's language folder, Language and version.
    explicit TLocalizator(TConfig& config);
    ~TLocalizator();
    TLocalizator(const TLocalizator&) = delete;
    TLocalizator& operator=(const TLocalizator&) = delete;

    QString LanguageFolder() const { return m_folder; }

    int LanguageCount() const { return int(m_languages.size()); }
    QString LanguageName(int i) const;  // empty when out of range
    const TLang* Language(int i) const; // nullptr when out of range
    int CurrentLanguage() const { return m_current; }
    int DefaultLanguage() const { return m_default; }
    // Index of the language whose name equals `name` without regard to case; -1.
    int FindLanguage(const QString& name) const;

    // Loads language `index` (-1 = the default file without an explicit choice).
    // Does nothing when `index` is already current, unless Starting() is set.
    // Afterwards calls OnLanguageLoaded (the main window translates itself there)
    // when a language was chosen explicitly.
    void SelectLanguage(int index);
    // While set, SelectLanguage always reloads; the start-up clears it.
    void SetStarting(bool starting) { m_starting = starting; }
    bool Starting() const { return m_starting; }
    std::function<void()> OnLanguageLoaded;

    int StringCount() const { return int(m_strings.size()); }
    QString String(int n) const; // empty when n is out of range
    int TipCount() const { return int(m_tips.size()); }
    QString Tip(int i) const;

    // The files browser's sort fields by sort code: 0 (unsorted) and 13 to 15
    // have no name; 1 to 12 are language strings 49, 50, 52, 51, 58, 60, 55,
    // 53, 54, 59, 56, 57. Filled whenever a language is loaded, so a switch
    // renames them too.
    static constexpr int SortFieldCount = 16;
    QString SortFieldName(int code) const; // empty when out of range

    // The open file of the current language (the default one when current is
    // -1); nullptr only if it could not be opened. Form translation reads it.
    const TExIniFile* File() const { return m_file.get(); }
    // Character-set number of the current language (1 when current is -1).
    int CharSet() const;

private:
    void Scan();
    void OpenAndLoad();
    void LoadStrings();

    QString m_folder;
    QString* m_setting;
    QString m_appVersion;
    QList<TLang> m_languages;
    int m_current = -1;
    int m_default = -1;
    bool m_starting = false;
    std::unique_ptr<TExIniFile> m_file;
    QStringList m_strings;
    QStringList m_tips;
    QString m_sortFields[SortFieldCount];
};

// The process's language service; nullptr before start-up created it.
TLocalizator* Localizator();
void SetLocalizator(TLocalizator* localizator);

// Language string n of the process's language service; empty when n is beyond
// the table or there is no service yet.
QString GetString(int n);
// The sort field name of `code` from the process's language service (see
// TLocalizator::SortFieldName); empty without a service.
QString SortFieldName(int code);

// Delphi-style formatting: %s %d %u %x %f %g %e %n %m %p with optional index
// ("%1:s"), "-" flag, width and precision (also "*"); "%%" is a percent sign. A
// directive without a matching argument, or a broken directive, is copied as
// it stands: bad language files never crash the program.
QString FormatText(const QString& format, const QVariantList& args);

// Language string n used as the format of FormatText; empty when GetString is.
QString FormatStringV(int n, const QVariantList& args);
template <typename... Args> QString FormatString(int n, const Args&... args) {
    return FormatStringV(n, QVariantList{QVariant(args)...});
}

// Language string n formatted with `args`; the English text given (a format
// of the same kind) when there is no language service or no such string, as
// for the parts that also run without one (the command line, tests of a part).
QString LangText(int n, const char* english, const QVariantList& args = {});

// Counted texts. A language string shown with a count may hold its plural
// forms separated by "|", singular first ("%d clip|%d clips"); a string
// without "|" is its only form. Both languages we ship (English, German) take
// the singular for exactly one and the plural for every other count,
// 0 included ("0 clips", "0 Clips"); a file giving more forms than that uses
// the last one for the plural.
QString PluralForm(const QString& forms, qlonglong count);
// Language string n in the form for `count`, as the format of FormatText.
QString FormatPluralStringV(int n, qlonglong count, const QVariantList& args);
template <typename... Args>
QString FormatPluralString(int n, qlonglong count, const Args&... args) {
    return FormatPluralStringV(n, count, QVariantList{QVariant(args)...});
}

// Process-wide flag of the language-file update run: forms created while it is
// set skip their creation and destruction handlers (no loading, no timers, no
// translation).
bool LanguageUpdateMode();
void SetLanguageUpdateMode(bool on);

} // namespace tessaro
