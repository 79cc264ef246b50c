// The language service over small language folders built per test.
#include "localization/localizator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;

namespace {

using Files = QMap<QString, QString>; // file name → content

// Builds a language file with CRLF line ends: a Header section with Name and AppVersion, then
// Resources, then extra, which can carry a Tips section.
QString langFile(const QString& name, const QString& version, const QString& resources,
                 const QString& extra = QString()) {
    return QStringLiteral("[Header]\r\nName=%1\r\nAppVersion=%2\r\n\r\n[Resources]\r\n%3\r\n%4")
        .arg(name, version, resources, extra);
}

// Writes each entry as UTF-8 into the folder under its key as file name.
void writeFiles(const QString& folder, const Files& files) {
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(folder + QLatin1Char('/') + it.key());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value().toUtf8());
    }
}

// Returns an empty list when the service wrote no log; empty lines are dropped, so a trailing
// newline adds no entry.
QStringList logLines(const QString& folder) {
    QFile f(folder + QStringLiteral("/Languages.log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Three strings and one tip whose #13 must become a line break.
const QString kEnglish = langFile(QStringLiteral("English"), QStringLiteral("1.0.1"),
                                  QStringLiteral("Count=3\r\n0=Zero\r\n1=One\r\n2=Two"),
                                  QStringLiteral("[Tips]\r\nTipCount=1\r\nTip0=Hint#13more"));
// Only two strings, so index 2 keeps the English text after a switch; Tip1 is empty, so it yields
// the error text.
const QString kGerman = langFile(QStringLiteral("Deutsch"), QStringLiteral("1.0.1"),
                                 QStringLiteral("Count=2\r\n0=Null\r\n1=Eins"),
                                 QStringLiteral("[Tips]\r\nTipCount=2\r\nTip0=Tipp\r\nTip1="));

} // namespace

class TestLocalizator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pluralForm_data();
    void pluralForm();
    void scan_data();
    void scan();
    void missingDefaultFails();
    void strings_data();
    void strings();
    void tips();
    void switching();
    void sortFieldNames();
    void noServiceNoText();
    void formatText_data();
    void formatText();
    void charSets_data();
    void charSets();
};

// Columns: the files written, the stored setting, the expected names in index order, the expected
// current index (-1 for the default) and the expected log lines.
void TestLocalizator::scan_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("only English") << Files{{"English.NVLanguage", kEnglish}} << QString()
                                  << QStringList{"English"} << -1 << QStringList{};
    QTest::newRow("other program version")
        << Files{{"English.NVLanguage", kEnglish},
                 {"Old.NVLanguage", langFile("Old", "1.0.0", "Count=0")}}
        << QString() << QStringList{"English"} << -1
        << QStringList{"Old.NVLanguage: incompatible application ersion. Lang version: 1.0.0. "
                       "Application version: 1.0.1"};
    // A missing Name is reported as a missing Header section.
    QTest::newRow("no header name")
        << Files{{"English.NVLanguage", kEnglish},
                 {"Bad.NVLanguage", "[Header]\r\nAppVersion=1.0.1\r\n[Resources]\r\nCount=0\r\n"}}
        << QString() << QStringList{"English"} << -1
        << QStringList{"Bad.NVLanguage: incompatible format (Header section not found)"};
    QTest::newRow("no resources")
        << Files{{"English.NVLanguage", kEnglish},
                 {"Bad.NVLanguage", "[Header]\r\nName=Bad\r\nAppVersion=1.0.1\r\n"}}
        << QString() << QStringList{"English"} << -1
        << QStringList{"Bad.NVLanguage: incompatible format (Resources section not found)"};
    // The versions are compared as text, so 1.0.01 is refused against 1.0.1.
    QTest::newRow("version compared as text")
        << Files{{"English.NVLanguage", kEnglish},
                 {"Padded.NVLanguage", langFile("Padded", "1.0.01", "Count=0")}}
        << QString() << QStringList{"English"} << -1
        << QStringList{"Padded.NVLanguage: incompatible application ersion. Lang version: 1.0.01. "
                       "Application version: 1.0.1"};
    // The extension matches in any case, a hidden file and a foreign file are skipped, and the
    // stale log is gone because nothing was rejected.
    QTest::newRow("extension case, hidden and foreign files")
        << Files{{"English.NVLanguage", kEnglish},
                 {"deutsch.nvlanguage", kGerman},
                 {".Hidden.NVLanguage", langFile("Hidden", "1.0.1", "Count=0")},
                 {"notes.txt", "x"},
                 {"Languages.log", "stale line\n"}}
        << QString() << QStringList{"English", "Deutsch"} << -1 << QStringList{};
    // The setting matches the name in any case; German is at index 0 here, and a current index of
    // 0 shows it was loaded at start.
    QTest::newRow("configured name in other case")
        << Files{{"English.NVLanguage", kEnglish}, {"Deutsch.NVLanguage", kGerman}}
        << QString("DEUTSCH") << QStringList{"Deutsch", "English"} << 0 << QStringList{};
    // An unknown setting falls back to the default without writing a log.
    QTest::newRow("configured name unknown")
        << Files{{"English.NVLanguage", kEnglish}} << QString("Klingon") << QStringList{"English"}
        << -1 << QStringList{};
}

void TestLocalizator::scan() {
    QFETCH(Files, files);
    QFETCH(QString, configured);
    QFETCH(QStringList, languages);
    QFETCH(int, current);
    QFETCH(QStringList, log);

    QTemporaryDir dir;
    writeFiles(dir.path(), files);
    // The setting is passed by pointer because the service writes the chosen name back into it.
    TLocalizator loc(dir.path(), &configured, QStringLiteral("1.0.1"));
    QStringList names;
    for (int i = 0; i < loc.LanguageCount(); ++i)
        names << loc.LanguageName(i);
    QCOMPARE(names, languages);
    QCOMPARE(loc.CurrentLanguage(), current);
    QCOMPARE(loc.LanguageName(loc.DefaultLanguage()), QStringLiteral("English"));
    QCOMPARE(logLines(dir.path()), log);
    // The log exists exactly when a rejection is expected, so a stale log left in the folder is
    // removed.
    QCOMPARE(QFile::exists(dir.filePath("Languages.log")), !log.isEmpty());
    // The chosen language's strings are loaded.
    QCOMPARE(loc.String(0), current == -1 ? QStringLiteral("Zero") : QStringLiteral("Null"));
}

// The English file carries the wrong version, so the default is rejected and the constructor
// throws ELocalizatorError.
void TestLocalizator::missingDefaultFails() {
    QTemporaryDir dir;
    writeFiles(dir.path(), {{"English.NVLanguage", langFile("English", "1.0.0", "Count=0")},
                            {"Deutsch.NVLanguage", kGerman}});
    QString configured;
    QVERIFY_THROWS_EXCEPTION(ELocalizatorError,
                             TLocalizator(dir.path(), &configured, QStringLiteral("1.0.1")));
    const QStringList log = logLines(dir.path());
    // The log holds the rejection of English.NVLanguage followed by the fatal line, which names
    // the folder with a trailing slash.
    QCOMPARE(log.size(), 2);
    QVERIFY(log[0].startsWith("English.NVLanguage: incompatible application ersion."));
    QCOMPARE(log[1], QStringLiteral("[Fatal error] Default language file English.NVLanguage not "
                                    "found at %1/ or incorrect")
                         .arg(dir.path()));
    try {
        // Constructed a second time because QVERIFY_THROWS_EXCEPTION does not hand out the
        // exception object whose message is checked here.
        TLocalizator(dir.path(), &configured, QStringLiteral("1.0.1"));
    } catch (const ELocalizatorError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Default language file not found"));
    }
}

// Each row gives a Resources section and the table the service must load from it.
void TestLocalizator::strings_data() {
    QTest::addColumn<QString>("resources");
    QTest::addColumn<QStringList>("table");

    QTest::newRow("line break") << "Count=1\r\n0=first#13second" << QStringList{"first\nsecond"};
    // An empty key 1 falls back to n_1; when n_1 is empty too, the error text of the next row is
    // used.
    QTest::newRow("n_ fallback") << "Count=3\r\n0=a\r\n1=\r\nn_1=from n_1\r\n2=c"
                                 << QStringList{"a", "from n_1", "c"};
    QTest::newRow("missing key and fallback")
        << "Count=3\r\n0=a\r\n1=\r\nn_1=\r\n2=c"
        << QStringList{"a", "Error: string 1 does not exists.", "c"};
    QTest::newRow("quoted value keeps blanks") << "Count=1\r\n0=\" x \"" << QStringList{" x "};
    // Without Count, or with a negative Count, no strings are loaded.
    QTest::newRow("no count") << "0=a" << QStringList{};
    QTest::newRow("negative count") << "Count=-5\r\n0=a" << QStringList{};
    // Keys at or beyond Count are never read.
    QTest::newRow("keys beyond count ignored") << "Count=1\r\n0=a\r\n1=b" << QStringList{"a"};
}

void TestLocalizator::strings() {
    QFETCH(QString, resources);
    QFETCH(QStringList, table);
    QTemporaryDir dir;
    writeFiles(dir.path(), {{"English.NVLanguage", langFile("English", "1.0.1", resources)}});
    QString configured;
    TLocalizator loc(dir.path(), &configured, QStringLiteral("1.0.1"));
    QStringList got;
    for (int i = 0; i < loc.StringCount(); ++i)
        got << loc.String(i);
    QCOMPARE(got, table);
    // An index outside the table gives an empty string, not the error text.
    QCOMPARE(loc.String(table.size()), QString());
    QCOMPARE(loc.String(-1), QString());
}

void TestLocalizator::tips() {
    QTemporaryDir dir;
    // A huge count must not fill memory with error texts.
    writeFiles(dir.path(), {{"English.NVLanguage", kEnglish},
                            {"Deutsch.NVLanguage", kGerman},
                            {"Huge.NVLanguage", langFile("Huge", "1.0.1", "Count=2000000000",
                                                         "[Tips]\r\nTipCount=2000000000")}});
    QString configured;
    TLocalizator loc(dir.path(), &configured, QStringLiteral("1.0.1"));
    QCOMPARE(loc.TipCount(), 1);
    QCOMPARE(loc.Tip(0), QStringLiteral("Hint\nmore"));
    // Tips follow the selected language, so the count changes from 1 to 2.
    loc.SelectLanguage(loc.FindLanguage("Deutsch"));
    QCOMPARE(loc.TipCount(), 2);
    QCOMPARE(loc.Tip(0), QStringLiteral("Tipp"));
    QCOMPARE(loc.Tip(1), QStringLiteral("Error: tip 1 does not exists."));
    // A tip index beyond the count gives an empty string, while the empty tip inside the count
    // gives the error text.
    QCOMPARE(loc.Tip(2), QString());
    // The name is looked up in any case, as "huge" finds Huge.
    loc.SelectLanguage(loc.FindLanguage("huge"));
    QVERIFY(loc.StringCount() <= 65536);
    QVERIFY(loc.TipCount() <= 65536);
}

void TestLocalizator::switching() {
    QTemporaryDir dir;
    writeFiles(dir.path(), {{"English.NVLanguage", kEnglish}, {"Deutsch.NVLanguage", kGerman}});
    QString configured;
    TLocalizator loc(dir.path(), &configured, QStringLiteral("1.0.1"));
    SetLocalizator(&loc);
    int translations = 0;
    // Counts every time the service finishes loading a language, which is how the checks below
    // tell a reload from no action.
    loc.OnLanguageLoaded = [&] { ++translations; };

    const int german = loc.FindLanguage("deutsch");
    const int english = loc.FindLanguage("English");
    QVERIFY(german >= 0 && english >= 0);
    loc.SelectLanguage(german);
    QCOMPARE(configured, QStringLiteral("Deutsch"));
    QCOMPARE(GetString(0), QStringLiteral("Null"));
    QCOMPARE(GetString(1), QStringLiteral("Eins"));
    // German has fewer strings: the entry beyond its count keeps the English text.
    QCOMPARE(GetString(2), QStringLiteral("Two"));
    QCOMPARE(translations, 1);

    loc.SelectLanguage(german); // already current: nothing happens
    QCOMPARE(translations, 1);
    // SetStarting(true) makes a repeated selection of the current language reload it.
    loc.SetStarting(true);
    loc.SelectLanguage(german); // while starting it always reloads
    QCOMPARE(translations, 2);
    loc.SetStarting(false);

    // Choosing English empties the setting, so the next start uses the default.
    loc.SelectLanguage(english);
    QCOMPARE(configured, QString());
    QCOMPARE(GetString(0), QStringLiteral("Zero"));
    QCOMPARE(translations, 3);
    // -1 returns to the default; with English already loaded no load happens, so the counter stays
    // at 3.
    loc.SelectLanguage(-1);
    QCOMPARE(loc.CurrentLanguage(), -1);
    QCOMPARE(configured, QString());
    QCOMPARE(translations, 3); // the default without a choice translates nothing

    // An index with no language leaves the current language unchanged.
    loc.SelectLanguage(7); // no such language
    QCOMPARE(loc.CurrentLanguage(), -1);

    // A new service given the cleared setting starts on the default.
    TLocalizator next(dir.path(), &configured, QStringLiteral("1.0.1"));
    QCOMPARE(next.CurrentLanguage(), -1);
    SetLocalizator(nullptr);
}

// The browser's sort fields by code: the strings in the order of the codes
// (not of the numbers), no name for 0 and 13 to 15, and a switch renames them.
void TestLocalizator::sortFieldNames() {
    // Builds a file holding strings 49 to 60 whose texts are a prefix and the number, so each sort
    // field name shows which string it came from.
    const auto file = [](const QString& name, const QString& prefix) {
        QString resources = QStringLiteral("Count=61");
        for (int n = 49; n <= 60; ++n)
            resources += QStringLiteral("\r\n%1=%2").arg(n).arg(prefix + QString::number(n));
        return langFile(name, QStringLiteral("1.0.1"), resources);
    };
    QTemporaryDir dir;
    writeFiles(dir.path(), {{"English.NVLanguage", file("English", "E")},
                            {"Deutsch.NVLanguage", file("Deutsch", "D")}});
    // Before any service is installed every code has an empty name.
    QCOMPARE(SortFieldName(1), QString());
    QString configured;
    TLocalizator loc(dir.path(), &configured, QStringLiteral("1.0.1"));
    SetLocalizator(&loc);
    // Code 1 is string 49, 2 is 50, 3 is 52, 4 is 51, 5 is 58, 6 is 60, 7 is 55, 8 is 53, 9 is 54,
    // 10 is 59, 11 is 56, 12 is 57; codes 0 and 13 to 15 have none.
    const QStringList english{"",    "E49", "E50", "E52", "E51", "E58", "E60", "E55",
                              "E53", "E54", "E59", "E56", "E57", "",    "",    ""};
    for (int code = 0; code < TLocalizator::SortFieldCount; ++code)
        QCOMPARE(SortFieldName(code), english.at(code));
    QCOMPARE(SortFieldName(-1), QString());
    QCOMPARE(SortFieldName(16), QString());

    loc.SelectLanguage(loc.FindLanguage("Deutsch"));
    // After the switch the same codes return the German texts.
    QCOMPARE(SortFieldName(1), QStringLiteral("D49"));
    QCOMPARE(SortFieldName(4), QStringLiteral("D51"));
    QCOMPARE(SortFieldName(13), QString());
    SetLocalizator(nullptr);
}

void TestLocalizator::noServiceNoText() {
    // With no service installed every lookup and format gives an empty string.
    SetLocalizator(nullptr);
    QCOMPARE(GetString(0), QString());
    QCOMPARE(FormatString(0, 1, QStringLiteral("x")), QString());

    QTemporaryDir dir;
    writeFiles(dir.path(), {{"English.NVLanguage",
                             langFile("English", "1.0.1", "Count=2\r\n0=%d of %d\r\n1=Open %s")}});
    QString configured;
    TLocalizator loc(dir.path(), &configured, QStringLiteral("1.0.1"));
    SetLocalizator(&loc);
    QCOMPARE(FormatString(0, 3, 12), QStringLiteral("3 of 12"));
    QCOMPARE(FormatString(1, QStringLiteral("a.txt")), QStringLiteral("Open a.txt"));
    // A plain C string argument is formatted like a QString.
    QCOMPARE(FormatString(1, "b.txt"), QStringLiteral("Open b.txt"));
    // A number beyond the file's Count formats to an empty string.
    QCOMPARE(FormatString(2, 1), QString());
    SetLocalizator(nullptr);
}

// Rows of format text, arguments and the expected result of FormatText.
void TestLocalizator::formatText_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("result");

    QTest::newRow("plain") << "no directives" << QVariantList{} << "no directives";
    QTest::newRow("s and d") << "%s has %d" << QVariantList{"x", 5} << "x has 5";
    QTest::newRow("percent") << "100%% of %s" << QVariantList{"y"} << "100% of y";
    // %1:s takes argument 1 and %0:s argument 0, and the plain %s then takes the argument after
    // the last one used, 1, giving "b a b".
    QTest::newRow("index") << "%1:s %0:s %s" << QVariantList{"a", "b"} << "b a b";
    QTest::newRow("width") << "[%5s][%-5s]" << QVariantList{"ab", "cd"} << "[   ab][cd   ]";
    // For %d the precision is a minimum digit count padded with zeros (7 becomes 007); for %s it
    // cuts the text to that length.
    QTest::newRow("precision") << "%.3d %.2s" << QVariantList{7, "abcd"} << "007 ab";
    // The star takes the width from the next argument: 4 pads 9 to "   9".
    QTest::newRow("star") << "%*d" << QVariantList{4, 9} << "   9";
    // %u shows -1 as its unsigned 32-bit value.
    QTest::newRow("negative") << "%d %u" << QVariantList{-3, -1} << "-3 4294967295";
    QTest::newRow("hex upper") << "%x" << QVariantList{255} << "FF";
    // %f without a precision gives two decimals, so 1.5 becomes 1.50, and %.1f rounds 2.26 to 2.3.
    QTest::newRow("fixed") << "%.1f %f" << QVariantList{2.26, 1.5} << "2.3 1.50";
    // Directives that cannot be filled (no argument, text where a number is needed, unknown
    // letter, absurd width, index past the list) stay in the result as written.
    QTest::newRow("missing argument copied") << "%s and %d" << QVariantList{"a"} << "a and %d";
    QTest::newRow("text for number copied") << "%d" << QVariantList{"abc"} << "%d";
    QTest::newRow("unknown type copied") << "%q %s" << QVariantList{"a"} << "%q a";
    QTest::newRow("trailing percent") << "50%" << QVariantList{} << "50%";
    QTest::newRow("absurd width copied") << "%999999999s" << QVariantList{"a"} << "%999999999s";
    QTest::newRow("index out of range") << "%9:s" << QVariantList{"a"} << "%9:s";
}

void TestLocalizator::formatText() {
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, result);
    QCOMPARE(FormatText(format, args), result);
}

// Names are matched after trimming and in any case; unknown or empty names give 1.
void TestLocalizator::charSets_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("russian") << "RUSSIAN_CHARSET" << 204;
    QTest::newRow("case and blanks") << "  easteurope_charset " << 238;
    QTest::newRow("ansi") << "ANSI_CHARSET" << 0;
    QTest::newRow("oem") << "OEM_CHARSET" << 255;
    QTest::newRow("unknown") << "UTF8_CHARSET" << 1;
    QTest::newRow("none") << "" << 1;
}

void TestLocalizator::charSets() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(int(TLang::CharSetFromName(name)), number);
}

// Forms are separated by '|'; only a count of 1 takes the first form, while 0, 21 and negative
// counts take the second.
void TestLocalizator::pluralForm_data() {
    QTest::addColumn<QString>("forms");
    QTest::addColumn<qlonglong>("count");
    QTest::addColumn<QString>("form");
    QTest::newRow("one") << "%d clip|%d clips" << 1LL << "%d clip";
    QTest::newRow("zero is plural") << "%d clip|%d clips" << 0LL << "%d clips";
    QTest::newRow("many") << "%d clip|%d clips" << 21LL << "%d clips";
    QTest::newRow("negative") << "%d clip|%d clips" << -1LL << "%d clips";
    // A file without forms keeps working; one with more forms than the rule
    // knows gives the last for the plural.
    QTest::newRow("single form") << "%d clips" << 1LL << "%d clips";
    // More forms than the rule knows: a plural count takes the last one.
    QTest::newRow("three forms") << "a|b|c" << 5LL << "c";
    QTest::newRow("empty") << "" << 2LL << "";
}

void TestLocalizator::pluralForm() {
    QFETCH(QString, forms);
    QFETCH(qlonglong, count);
    QFETCH(QString, form);
    QCOMPARE(PluralForm(forms, count), form);
}

// QtTest main without a GUI application object.
QTEST_GUILESS_MAIN(TestLocalizator)
#include "tst_localizator.moc"
