// The language files that ship with the program: both load, both are complete,
// their format strings agree, and every number the sources use is documented
// and present.
#include "localization/localizator.h"
#include "settings/exinifile.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;

namespace {

// The files are read from the source tree named by the build definition; initTestCase copies the
// shipped language files into a temporary folder so that the service scans only them and writes
// any log there.
const QString kSource = QStringLiteral(TESSARO_SOURCE_DIR);
// initTestCase copies these files and installedBesideThePrograms looks for them;
// headersAndCompleteness expects exactly two languages, and formatsAgree compares English with
// German by name.
const QStringList kFiles{"English.NVLanguage", "Deutsch.NVLanguage"};

// The numbers of the table in docs/language-strings.md.
QList<int> documentedNumbers() {
    // If the table cannot be opened the list is empty, and initTestCase then fails on its size
    // check instead of letting every later loop pass with nothing to check.
    QFile f(kSource + "/docs/language-strings.md");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<int> out;
    // Only rows that begin with a pipe, one space, digits, one space and a pipe count, so "| 32 |
    // ..." yields 32 while header and separator rows are skipped; duplicate numbers are kept as
    // found.
    static const QRegularExpression row(QStringLiteral("^\\| (\\d+) \\|"));
    // Splitting on '\n' leaves a '\r' at the end of lines from a CRLF file; the pattern is
    // anchored only at the start, so those lines still match.
    for (const QByteArray& line : f.readAll().split('\n')) {
        const auto m = row.match(QString::fromUtf8(line));
        if (m.hasMatch())
            out << m.captured(1).toInt();
    }
    return out;
}

// The format directives of a text, in order ("%s", "%d", ...).
QStringList directives(const QString& text) {
    // A directive is "%%" or a percent sign, any run of digits, ':', '.', '*' or '-', and then one
    // letter; "%1:s of %.3d 100%%" gives ["%1:s", "%.3d", "%%"], so indexed and plain forms
    // compare as different text.
    static const QRegularExpression re(QStringLiteral("%(%|[0-9:.*-]*[a-zA-Z])"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

} // namespace

// initTestCase runs before the other slots and fills m_dir and m_documented, which they all read.
class TestLanguageFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void headersAndCompleteness();
    void documentedNumbersExist();
    void sourcesUseOnlyDocumentedNumbers();
    void formatsAgree();
    void fallbacksAreTheEnglishTexts();
    void switchAtRunTime();
    void plurals_data();
    void plurals();
    void installedBesideThePrograms();

private:
    // Holds the copied language files and is the folder each TLocalizator scans; QTemporaryDir
    // removes it when the test object is destroyed.
    QTemporaryDir m_dir;
    // The documented string numbers, filled once by initTestCase.
    QList<int> m_documented;
};

void TestLanguageFiles::initTestCase() {
    for (const QString& name : kFiles)
        QVERIFY(QFile::copy(kSource + "/resources/LANG/" + name, m_dir.filePath(name)));
    m_documented = documentedNumbers();
    // More than 100 numbers must be found, so a table whose row layout no longer fits the pattern
    // fails here.
    QVERIFY(m_documented.size() > 100);
}

void TestLanguageFiles::headersAndCompleteness() {
    QString setting;
    TLocalizator loc(m_dir.path(), &setting, QStringLiteral(TESSARO_VERSION));
    // An empty setting is passed, so the service starts on the default language.
    QCOMPARE(loc.LanguageCount(), 2);
    // The service writes Languages.log only when it rejects a file, as tst_localizator's scan
    // shows, so its absence means neither shipped file was rejected.
    QVERIFY(!QFile::exists(m_dir.filePath("Languages.log")));
    QVERIFY(loc.FindLanguage("Deutsch") >= 0);
    QCOMPARE(loc.LanguageName(loc.DefaultLanguage()), QStringLiteral("English"));
    // -1 selects the default (English) and the second value selects German, so both files are
    // checked in turn.
    for (int lang : {-1, loc.FindLanguage("Deutsch")}) {
        loc.SelectLanguage(lang);
        // As many strings as the file announces: a gap or a wrong count
        // would leave the last ones unread.
        const TExIniFile file(
            m_dir.filePath(lang < 0 ? "English.NVLanguage" : "Deutsch.NVLanguage"));
        // The loaded count must equal the file's own Count value.
        QCOMPARE(loc.StringCount(), file.ReadInteger("Resources", "Count"));
        for (int n = 0; n < loc.StringCount(); ++n)
            QVERIFY2(!loc.String(n).startsWith("Error:"), qPrintable(QString::number(n)));
        QVERIFY(loc.TipCount() >= 5);
        for (int i = 0; i < loc.TipCount(); ++i)
            QVERIFY(!loc.Tip(i).startsWith("Error:"));
    }
}

// Reads the raw Resources keys, so a documented number whose text is present only under an n_ key,
// which the service would still load, fails this check.
void TestLanguageFiles::documentedNumbersExist() {
    for (const QString& name : kFiles) {
        const TExIniFile ini(m_dir.filePath(name));
        const int count = ini.ReadInteger("Resources", "Count");
        for (int n : m_documented) {
            QVERIFY2(n < count && !ini.ReadString("Resources", QString::number(n)).isEmpty(),
                     qPrintable(QStringLiteral("%1 lacks string %2").arg(name).arg(n)));
        }
    }
}

// The numbers the program asks for: literal or named arguments of the string
// functions, and captions written as "%N" in the sources and in the default
// customization files.
namespace {

// One place where the sources or the customization files ask for a language string number.
struct NumberUse {
    QString where;
    // -1 when a LangText fallback names a constant that is defined in no scanned file.
    int number;
    QString kind;    // "literal", "named", "reference"
    QString english; // the English fallback written beside the use (LangText)
};

// Gathers every source text first, then builds the named-constant tables, then collects call, "%N"
// and LangText uses from the sources, and last the Caption=%N lines of the customization files.
QList<NumberUse> numberUses() {
    // The functions that take a language string number as their first argument.
    static const QRegularExpression call(QStringLiteral(
        "\\b(?:GetString|FormatStringV?|FormatPluralStringV?|LangString|LangText|DialogString|str|"
        "lang|stringOr|text|formatted|String)\\(\\s*([A-Za-z_]\\w*|\\d+)\\s*[,)]"));
    // LangText's English fallback: the first string literal after the number.
    static const QRegularExpression fallback(QStringLiteral(
        "\\bLangText\\(\\s*([A-Za-z_]\\w*|\\d+)\\s*,\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
    // A name that starts with k or ls and an upper-case letter, assigned a decimal number: "kTitle
    // = 57," records kTitle as 57. Every such constant is recorded, whether or not it names a
    // string.
    static const QRegularExpression constant(
        QStringLiteral("\\b((?:k|ls)[A-Z]\\w*)\\s*=\\s*(\\d+)\\s*[,;}/\\n]"));
    // Only a string literal that holds nothing but "%N", such as "%57".
    static const QRegularExpression reference(QStringLiteral("\"%(\\d+)\""));
    // The optional '\r' lets CRLF files match; the multiline option makes ^ and $ apply to each
    // line.
    static const QRegularExpression fileReference(QStringLiteral("^Caption=%(\\d+)\\r?$"),
                                                  QRegularExpression::MultilineOption);
    // A QMap keyed by path, so files are walked in sorted path order and the failure messages come
    // out in a stable order.
    QMap<QString, QString> texts;
    QDirIterator it(kSource + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            texts.insert(f.fileName(), QString::fromUtf8(f.readAll()));
    }
    // Named numbers (kName, lsName), looked up in the file of the use first,
    // then anywhere.
    QHash<QString, QHash<QString, int>> local;
    // A name defined in several files keeps the value from the last of them in path order; the
    // local table is tried first, so a use takes its own file's value when there is one.
    QHash<QString, int> global;
    for (auto t = texts.cbegin(); t != texts.cend(); ++t)
        for (auto m = constant.globalMatch(t.value()); m.hasNext();) {
            const auto c = m.next();
            local[t.key()].insert(c.captured(1), c.captured(2).toInt());
            global.insert(c.captured(1), c.captured(2).toInt());
        }
    QList<NumberUse> out;
    for (auto t = texts.cbegin(); t != texts.cend(); ++t) {
        // This test's own subject: the string service and its callers' plumbing.
        if (t.key().contains(QLatin1String("/src/localization/")))
            continue;
        for (auto m = call.globalMatch(t.value()); m.hasNext();) {
            // The call pattern accepts only a bare name or number followed by ',' or ')', so an
            // expression such as GetString(n + 1) is not recorded.
            const QString arg = m.next().captured(1);
            bool literal = false;
            // A name fails the conversion, so literal stays false and the name is looked up in the
            // constant tables.
            const int n = arg.toInt(&literal);
            if (literal) {
                out.append({t.key(), n, QStringLiteral("literal"), {}});
            } else if (local.value(t.key()).contains(arg)) {
                out.append(
                    {t.key() + ": " + arg, local[t.key()][arg], QStringLiteral("named"), {}});
            } else if (global.contains(arg)) {
                out.append({t.key() + ": " + arg, global[arg], QStringLiteral("named"), {}});
            } // else a variable: its numbers come from one of the other uses
        }
        for (auto m = reference.globalMatch(t.value()); m.hasNext();)
            out.append({t.key(), m.next().captured(1).toInt(), QStringLiteral("reference"), {}});
        // Every LangText call also matches the call pattern, so each one appears twice: once
        // without its English text and once with it.
        for (auto m = fallback.globalMatch(t.value()); m.hasNext();) {
            const auto f = m.next();
            const QString arg = f.captured(1);
            bool literal = false;
            int n = arg.toInt(&literal);
            if (!literal)
                n = local.value(t.key()).value(arg, global.value(arg, -1));
            QString english = f.captured(2);
            // Only \r, \n and \" are turned back into their characters; any other escape stays as
            // written in the source.
            english.replace(QLatin1String("\\r"), QLatin1String("\r"))
                .replace(QLatin1String("\\n"), QLatin1String("\n"))
                .replace(QLatin1String("\\\""), QLatin1String("\""));
            out.append({t.key() + ": " + arg, n,
                        literal ? QStringLiteral("literal") : QStringLiteral("named"), english});
        }
    }
    // Every file under Prefs is scanned, whatever its extension.
    QDirIterator prefs(kSource + "/resources/Prefs", QDir::Files, QDirIterator::Subdirectories);
    while (prefs.hasNext()) {
        QFile f(prefs.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = fileReference.globalMatch(text); m.hasNext();)
            out.append(
                {f.fileName(), m.next().captured(1).toInt(), QStringLiteral("reference"), {}});
    }
    return out;
}

} // namespace

void TestLanguageFiles::sourcesUseOnlyDocumentedNumbers() {
    const QSet<int> documented(m_documented.begin(), m_documented.end());
    const QList<NumberUse> uses = numberUses();
    // The scanner itself: each way of naming a number is found somewhere.
    QSet<QString> kinds;
    for (const NumberUse& u : uses)
        kinds.insert(u.kind);
    // All three kinds must occur, so a scanner pattern that stops matching fails here instead of
    // passing with fewer uses.
    QCOMPARE(kinds, (QSet<QString>{"literal", "named", "reference"}));
    QStringList undocumented;
    for (const NumberUse& u : uses)
        if (!documented.contains(u.number))
            undocumented << QStringLiteral("%1 uses string %2").arg(u.where).arg(u.number);
    // Several uses of one number from the same place are reported once.
    undocumented.removeDuplicates();
    QVERIFY2(undocumented.isEmpty(),
             qPrintable("not in docs/language-strings.md:\n" + undocumented.join('\n')));
}

// The English text written beside a use is what the English file says, so a
// run without the language service shows the same words.
void TestLanguageFiles::fallbacksAreTheEnglishTexts() {
    const TExIniFile english(m_dir.filePath("English.NVLanguage"));
    QStringList differ;
    bool any = false;
    for (const NumberUse& u : numberUses()) {
        // Only the LangText entries carry an English text.
        if (u.english.isEmpty())
            continue;
        any = true;
        QString file = english.ReadString("Resources", QString::number(u.number));
        // #13 stands for a line break in the language files, as it does in the service's own
        // reading.
        file.replace(QLatin1String("#13"), QLatin1String("\n"));
        if (file.trimmed() != u.english.trimmed())
            differ << QStringLiteral("%1: \"%2\" but string %3 is \"%4\"")
                          .arg(u.where, u.english)
                          .arg(u.number)
                          .arg(file);
    }
    // At least one fallback must have been found, or the comparison above tested nothing.
    QVERIFY(any);
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join('\n')));
}

void TestLanguageFiles::formatsAgree() {
    const TExIniFile english(m_dir.filePath("English.NVLanguage"));
    const TExIniFile german(m_dir.filePath("Deutsch.NVLanguage"));
    for (int n : m_documented) {
        const QString key = QString::number(n);
        // The German directive list must equal the English one in count, form and order, so a
        // translation that swaps two plain %s fails.
        QCOMPARE(directives(german.ReadString("Resources", key)),
                 directives(english.ReadString("Resources", key)));
    }
}

void TestLanguageFiles::switchAtRunTime() {
    QString setting;
    TLocalizator loc(m_dir.path(), &setting, QStringLiteral(TESSARO_VERSION));
    // GetString and FormatString use the service installed here; it is uninstalled before loc goes
    // out of scope.
    SetLocalizator(&loc);
    QStringList english, german;
    // The English texts are captured before any switch and serve as the reference for both later
    // comparisons.
    for (int n : m_documented)
        english << GetString(n);
    loc.SelectLanguage(loc.FindLanguage("Deutsch"));
    // Choosing German writes its name into the setting string passed to the constructor.
    QCOMPARE(setting, QStringLiteral("Deutsch"));
    int changed = 0;
    const TExIniFile file(m_dir.filePath("Deutsch.NVLanguage"));
    for (int i = 0; i < m_documented.size(); ++i) {
        const QString value = GetString(m_documented[i]);
        QCOMPARE(
            value,
            file.ReadString("Resources", QString::number(m_documented[i])).replace("#13", "\n"));
        // The bool adds 0 or 1, counting the strings whose German text differs.
        changed += value != english[i];
    }
    // Integer arithmetic: with 200 documented strings more than 180 must differ.
    QVERIFY(changed > m_documented.size() * 9 / 10);
    QCOMPARE(FormatString(32, 3, 12), QStringLiteral("Clip 3 von 12"));
    loc.SelectLanguage(loc.FindLanguage("English"));
    // Choosing English clears the setting instead of storing "English".
    QCOMPARE(setting, QString());
    for (int i = 0; i < m_documented.size(); ++i)
        QCOMPARE(GetString(m_documented[i]), english[i]);
    QCOMPARE(FormatString(32, 3, 12), QStringLiteral("Clip 3 of 12"));
    SetLocalizator(nullptr);
}

void TestLanguageFiles::plurals_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("count");
    // Each row checks a language at counts 0, 1, 2 and 21; only 1 takes the singular form in both
    // languages.
    QTest::addColumn<QString>("status"); // string 33 with the count
    QTest::addColumn<QString>("unit");   // string 137
    QTest::newRow("en 0") << "English" << 0 << "0 clips"
                          << "clips";
    QTest::newRow("en 1") << "English" << 1 << "1 clip"
                          << "clip";
    QTest::newRow("en 2") << "English" << 2 << "2 clips"
                          << "clips";
    QTest::newRow("en 21") << "English" << 21 << "21 clips"
                           << "clips";
    QTest::newRow("de 0") << "Deutsch" << 0 << "0 Clips"
                          << "Clips";
    QTest::newRow("de 1") << "Deutsch" << 1 << "1 Clip"
                          << "Clip";
    QTest::newRow("de 2") << "Deutsch" << 2 << "2 Clips"
                          << "Clips";
    QTest::newRow("de 21") << "Deutsch" << 21 << "21 Clips"
                           << "Clips";
}

void TestLanguageFiles::plurals() {
    QFETCH(QString, language);
    QFETCH(int, count);
    QFETCH(QString, status);
    QFETCH(QString, unit);
    QString setting;
    TLocalizator loc(m_dir.path(), &setting, QStringLiteral(TESSARO_VERSION));
    SetLocalizator(&loc);
    loc.SelectLanguage(loc.FindLanguage(language));
    QCOMPARE(FormatPluralString(33, count, count), status);
    // An empty argument list, so only the chosen form of string 137 is returned.
    QCOMPARE(FormatPluralStringV(137, count, {}), unit);
    SetLocalizator(nullptr);
}

void TestLanguageFiles::installedBesideThePrograms() {
    for (const QString& name : kFiles)
        QVERIFY2(QFile::exists(QStringLiteral(TESSARO_BIN_DIR "/../share/tessaro/LANG/") + name),
                 qPrintable(name));
}

// QtTest main without a GUI application object.
QTEST_GUILESS_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
