/*
 * Finds the usable language files of a folder and serves the strings, tips and sort-field names of
 * the chosen one. The constructor runs Scan, which reads each file's Header into a TLang list and
 * locates the default file. It then resolves the stored setting and opens the file through
 * OpenAndLoad and LoadStrings. SelectLanguage repeats the last two steps on a switch. Scan must
 * succeed first: it throws when there is no default file, and OpenAndLoad relies on that index.
 * The free functions reach the instance registered with SetLocalizator.
 */
#include "localization/localizator.h"

#include "settings/config.h"
#include "settings/exinifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaro {

namespace {

TLocalizator* g_localizator = nullptr;
bool g_updateMode = false;

const QString kHeader = QStringLiteral("Header");
const QString kResources = QStringLiteral("Resources");
const QString kTips = QStringLiteral("Tips");

// A Count far beyond anything a real file holds would fill memory with error
// texts; no language has more strings or tips than this.
constexpr int kMaxEntries = 65536;

QString lineBreaks(const QString& value) {
    // The files mark a line break as "#13"; on this platform a line break is "\n".
    return QString(value).replace(QLatin1String("#13"), QLatin1String("\n"));
}

// Example: Major 2, Minor 5, Release 0 gives "2.5.0", which a file's AppVersion must equal
// exactly.
QString versionText(const TVersion& v) {
    return QStringLiteral("%1.%2.%3").arg(v.Major).arg(v.Minor).arg(v.Release);
}

} // namespace

ELocalizatorError::ELocalizatorError() : std::runtime_error("Default language file not found") {}

const QString TLocalizator::DefaultFileName = QStringLiteral("English.NVLanguage");
const QString TLocalizator::LogFileName = QStringLiteral("Languages.log");
const QString TLocalizator::Extension = QStringLiteral("NVLanguage");

TLocalizator::TLocalizator(const QString& languageFolder, QString* languageSetting,
                           const QString& appVersion)
    : m_folder(languageFolder), m_setting(languageSetting), m_appVersion(appVersion) {
    // Appending "/" lets every path be built as folder plus file name. An empty folder stays
    // empty, so QDir reads the current directory.
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    Scan();
    // A setting that names no scanned language, or no setting at all, gives -1: the default file
    // without an explicit choice.
    m_current = FindLanguage(m_setting ? *m_setting : QString());
    OpenAndLoad();
}

TLocalizator::TLocalizator(TConfig& config)
    : TLocalizator(config.LanguageFolder(), &config.Language, versionText(config.Version())) {}

TLocalizator::~TLocalizator() {
    // Only the registered instance clears the registration, so destroying another one leaves the
    // service in place.
    if (g_localizator == this)
        g_localizator = nullptr;
}

void TLocalizator::Scan() {
    m_default = -1;
    m_languages.clear();
    // The old log is removed first, so after a clean scan no log is left.
    QFile::remove(m_folder + LogFileName);
    QStringList log;

    const QDir dir(m_folder);
    // Sorted by name, so language indices follow file-name order. Hidden entries are listed, but
    // names starting with "." are skipped below.
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        // Only the last suffix counts, in any case: "German.nvlanguage" is taken,
        // "German.NVLanguage.bak" is not.
        if (QFileInfo(name).suffix().compare(Extension, Qt::CaseInsensitive) != 0)
            continue;
        const QString path = m_folder + name;
        const TExIniFile ini(path);
        if (!ini.SectionExists(kHeader) || !ini.ValueExists(kHeader, QStringLiteral("Name"))) {
            log << QStringLiteral("%1: incompatible format (Header section not found)").arg(name);
            continue;
        }
        const QString fileVersion = ini.ReadString(kHeader, QStringLiteral("AppVersion"));
        // An exact text match: "2.5" does not equal "2.5.0".
        if (fileVersion != m_appVersion) {
            log << QStringLiteral("%1: incompatible application ersion. Lang version: %2. "
                                  "Application version: %3")
                       .arg(name, fileVersion, m_appVersion);
            continue;
        }
        if (!ini.SectionExists(kResources)) {
            log << QStringLiteral("%1: incompatible format (Resources section not found)")
                       .arg(name);
            continue;
        }
        TLang lang;
        lang.Name = ini.ReadString(kHeader, QStringLiteral("Name"));
        lang.Path = path;
        lang.LangVersion = ini.ReadInteger(kHeader, QStringLiteral("LangVersion"), 1);
        lang.Copyright = ini.ReadString(kHeader, QStringLiteral("Copyright"));
        lang.Comments = ini.ReadString(kHeader, QStringLiteral("Comments"));
        lang.CharSet = TLang::CharSetFromName(ini.ReadString(kHeader, QStringLiteral("CharSet")));
        m_languages.append(lang);
        // The default is found by file name, not by Header/Name, and only among files that passed
        // every check above.
        if (name.compare(DefaultFileName, Qt::CaseInsensitive) == 0)
            m_default = int(m_languages.size()) - 1;
    }

    if (m_default == -1) {
        // The log is written before the throw below, so the reason for a failed start is on disk.
        log << QStringLiteral("[Fatal error] Default language file %1 not found at %2 or incorrect")
                   .arg(DefaultFileName, m_folder);
    }
    if (!log.isEmpty()) {
        QFile file(m_folder + LogFileName);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write((log.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    if (m_default == -1)
        throw ELocalizatorError();
}

QString TLocalizator::LanguageName(int i) const {
    const TLang* lang = Language(i);
    return lang ? lang->Name : QString();
}

const TLang* TLocalizator::Language(int i) const {
    return i >= 0 && i < m_languages.size() ? &m_languages[i] : nullptr;
}

int TLocalizator::FindLanguage(const QString& name) const {
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < m_languages.size(); ++i) {
        if (m_languages[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TLocalizator::SelectLanguage(int index) {
    // The allowed range is -1 to LanguageCount()-1; anything else is ignored.
    if (index < -1 || index >= m_languages.size())
        return;
    if (index == m_current && !m_starting)
        return;
    m_current = index;
    m_file.reset();
    if (m_setting) {
        // English in any case is stored as an empty setting, so the next start loads it as -1.
        const QString name = index == -1 ? QString() : m_languages[index].Name;
        *m_setting =
            name.compare(QLatin1String("english"), Qt::CaseInsensitive) == 0 ? QString() : name;
    }
    OpenAndLoad();
    // Not called for -1.
    if (m_current != -1 && OnLanguageLoaded)
        OnLanguageLoaded();
}

void TLocalizator::OpenAndLoad() {
    // m_default is valid here, because Scan would have thrown otherwise.
    const int index = m_current == -1 ? m_default : m_current;
    m_file = std::make_unique<TExIniFile>(m_languages[index].Path);
    LoadStrings();
}

void TLocalizator::LoadStrings() {
    const TExIniFile& ini = *m_file;
    // Clamped to 0..kMaxEntries, so a negative Count loads nothing.
    const int count =
        qBound(0, ini.ReadInteger(kResources, QStringLiteral("Count"), 0), kMaxEntries);
    for (int n = 0; n < count; ++n) {
        const QString key = QString::number(n);
        // Lookup order for n = 7: key "7", then "n_7", then an error text. So every index below
        // Count gets a non-empty string.
        QString value = ini.ReadString(kResources, key);
        if (value.isEmpty())
            value = ini.ReadString(kResources, QLatin1String("n_") + key);
        if (value.isEmpty())
            value = QStringLiteral("Error: string %1 does not exists.").arg(n);
        value = lineBreaks(value);
        // m_strings is never cleared. Entries beyond this file's Count keep the text of an earlier
        // load, and StringCount gives the largest Count loaded so far.
        if (n < m_strings.size())
            m_strings[n] = value;
        else
            m_strings.append(value);
    }

    // Indexed by sort code; -1 gives an empty name through String's range check. Example: code 1
    // gives string 49.
    static const int sortStrings[SortFieldCount] = {-1, 49, 50, 52, 51, 58, 60, 55,
                                                    53, 54, 59, 56, 57, -1, -1, -1};
    for (int code = 0; code < SortFieldCount; ++code)
        m_sortFields[code] = String(sortStrings[code]);

    // Tips, unlike strings, are rebuilt from scratch, read from the keys "Tip0", "Tip1" and so on.
    m_tips.clear();
    const int tipCount =
        qBound(0, ini.ReadInteger(kTips, QStringLiteral("TipCount"), 0), kMaxEntries);
    for (int n = 0; n < tipCount; ++n) {
        QString tip = ini.ReadString(kTips, QStringLiteral("Tip%1").arg(n));
        if (tip.isEmpty())
            tip = QStringLiteral("Error: tip %1 does not exists.").arg(n);
        m_tips.append(lineBreaks(tip));
    }
}

QString TLocalizator::String(int n) const {
    return n >= 0 && n < m_strings.size() ? m_strings[n] : QString();
}

QString TLocalizator::SortFieldName(int code) const {
    return code >= 0 && code < SortFieldCount ? m_sortFields[code] : QString();
}

QString TLocalizator::Tip(int i) const {
    return i >= 0 && i < m_tips.size() ? m_tips[i] : QString();
}

// Follows m_current, not the open file, so the default file loaded for -1 still reports 1.
int TLocalizator::CharSet() const {
    const TLang* lang = Language(m_current);
    return lang ? lang->CharSet : 1;
}

TLocalizator* Localizator() {
    return g_localizator;
}

void SetLocalizator(TLocalizator* localizator) {
    g_localizator = localizator;
}

QString GetString(int n) {
    return g_localizator ? g_localizator->String(n) : QString();
}

// String fills missing entries with an error text. So the English text is used only when n is
// beyond the table or there is no service.
QString LangText(int n, const char* english, const QVariantList& args) {
    const QString text = FormatStringV(n, args);
    return text.isEmpty() ? FormatText(QString::fromUtf8(english), args) : text;
}

QString SortFieldName(int code) {
    return g_localizator ? g_localizator->SortFieldName(code) : QString();
}

QString FormatStringV(int n, const QVariantList& args) {
    const QString format = GetString(n);
    return format.isEmpty() ? QString() : FormatText(format, args);
}

// Example: "%d clip|%d clips" gives "%d clip" for 1 and "%d clips" for 0 or 5. A text without "|"
// is one part, used for both.
QString PluralForm(const QString& forms, qlonglong count) {
    const QStringList parts = forms.split(QLatin1Char('|'));
    return count == 1 ? parts.first() : parts.last();
}

// The count only picks the form; to appear in the text it must also be among args.
QString FormatPluralStringV(int n, qlonglong count, const QVariantList& args) {
    const QString forms = GetString(n);
    return forms.isEmpty() ? QString() : FormatText(PluralForm(forms, count), args);
}

bool LanguageUpdateMode() {
    return g_updateMode;
}

void SetLanguageUpdateMode(bool on) {
    g_updateMode = on;
}

} // namespace tessaro
