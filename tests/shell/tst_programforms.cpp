// Every form of the program against the shipped language files: the update
// ("tessaro ul") writes a section for each, finds nothing missing in the files
// we ship, restores the sections of a file that lacks them without touching its
// translations, and each form shows the German texts when it is made while
// Deutsch is in use.
#include "localization/localizator.h"
#include "localization/ui/formtranslation.h"
#include "localization/ui/qttranslations.h"
#include "platform/registry.h"
#include "settings/config.h"
#include "settings/exinifile.h"
#include "settings/ui/dialogservices.h"
#include "shell/ui/programforms.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace tessaro;

namespace {

const QString kExe = QStringLiteral(TESSARO_BIN_DIR "/tessaro");
const QString kLang = QStringLiteral(TESSARO_SOURCE_DIR "/resources/LANG/");

// The section of every form the program has, in the update's order. The input
// dialog and the new-folder form have none: their callers give them every
// text they show (numbered strings).
const QStringList kSections{"TfrMain",
                            "TfrClp",
                            "TfrBrowser",
                            "TfrViewer",
                            "TfrCollProps",
                            "TfrConf",
                            "TfrParams",
                            "TFontDialog",
                            "TAboutBox",
                            "THelpWindow",
                            "TBrowserPropsDialog",
                            "TFileOpProgressDialog",
                            "TConflictDialog",
                            "TfrCSTSetup",
                            "TfrTBProp",
                            "TfrCSTSubmenuProps"};

QMap<QString, QString> sectionOf(const TExIniFile& ini, const QString& section) {
    QStringList keys;
    ini.ReadValueNames(section, keys);
    QMap<QString, QString> out;
    for (const QString& k : keys)
        out[k] = ini.ReadString(section, k);
    return out;
}

} // namespace

class TestProgramForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void shippedFilesCoverEveryForm_data();
    void shippedFilesCoverEveryForm();
    void updateRestoresMissingSections();
    void formsTranslateThemselves();
    void qtTextsFollowTheLanguage();

private:
    bool update(const QString& path, bool markNew, bool markObsolete);

    QTemporaryDir m_home;
    platform::Registry m_registry;
    std::unique_ptr<TConfig> m_config;
    std::unique_ptr<TLocalizator> m_lang;
};

void TestProgramForms::initTestCase() {
    TConfigEnvironment e;
    e.ExecutablePath = kExe;
    e.UserName = QStringLiteral("tester");
    e.Home = m_home.path();
    e.DataHome = m_home.path() + QLatin1String("/data");
    e.ConfigHome = m_home.path() + QLatin1String("/config");
    e.TempFolder = m_home.path();
    m_registry.openUserStore(m_home.path() + QLatin1String("/config/user.reg"),
                             TConfig::DefaultsFileFor(kExe));
    m_config = std::make_unique<TConfig>(m_registry, e);
    m_lang = std::make_unique<TLocalizator>(*m_config);
    SetLocalizator(m_lang.get());
    SetDialogConfig(m_config.get());
    SetFormTranslator([](QWidget* form) { TranslateForm(form); });
}

void TestProgramForms::cleanupTestCase() {
    SetFormTranslator({});
    SetDialogConfig(nullptr);
    SetLocalizator(nullptr);
}

bool TestProgramForms::update(const QString& path, bool markNew, bool markObsolete) {
    TProgramFormsDeps deps;
    deps.Registry = &m_registry;
    deps.Config = m_config.get();
    deps.Lang = m_lang.get();
    QString error;
    const bool ok = UpdateLanguageFile(path, markNew, markObsolete, ProgramForms(deps), &error);
    if (!ok)
        qWarning("%s", qPrintable(error));
    return ok;
}

// Nothing new, changed or obsolete in any form's section of the files we ship:
// every text a form shows is in both, and the English file says what the forms say.
void TestProgramForms::shippedFilesCoverEveryForm_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << "English.NVLanguage";
    QTest::newRow("Deutsch") << "Deutsch.NVLanguage";
}

void TestProgramForms::shippedFilesCoverEveryForm() {
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QVERIFY(QFile::copy(kLang + file, path));
    QVERIFY(update(path, true, true));
    const TExIniFile ini(path);
    QStringList marked; // all at once: a file is mended in one go
    for (const QString& section : kSections) {
        QVERIFY2(ini.SectionExists(section), qPrintable(section));
        const auto values = sectionOf(ini, section);
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key().startsWith(QLatin1Char('*')) || it.key().startsWith(QLatin1Char('-')))
                marked << section + QLatin1Char('/') + it.key() + QLatin1Char('=') + it.value();
    }
    // Every line, for mending the file: a failure message is cut short.
    for (const QString& line : std::as_const(marked))
        qInfo("%s", qPrintable(line));
    QVERIFY2(marked.isEmpty(), qPrintable(QStringLiteral("%1 marked keys").arg(marked.size())));
}

// A German file from before the forms had sections: the update adds each
// missing key, marked as new and in English, and keeps every translation.
void TestProgramForms::updateRestoresMissingSections() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Deutsch.NVLanguage");
    QVERIFY(QFile::copy(kLang + "Deutsch.NVLanguage", path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList dropped{"TfrMain", "TfrCollProps", "TAboutBox", "TConflictDialog"};
    QMap<QString, QMap<QString, QString>> kept;
    {
        TExIniFile ini(path);
        for (const QString& section : kSections)
            if (!dropped.contains(section))
                kept[section] = sectionOf(ini, section);
        for (const QString& section : dropped)
            ini.EraseSection(section);
        // One key of a section that stays: it comes back alone.
        ini.DeleteKey("TfrParams", "tsGeneral.Caption");
        kept["TfrParams"].remove("tsGeneral.Caption");
        ini.UpdateFile();
    }
    QVERIFY(update(path, true, false));
    const TExIniFile english(kLang + "English.NVLanguage");
    const TExIniFile german(path);
    for (auto s = kept.begin(); s != kept.end(); ++s)
        for (auto k = s->begin(); k != s->end(); ++k)
            QCOMPARE(german.ReadString(s.key(), k.key()), k.value());
    QCOMPARE(german.ReadString("TfrParams", "*tsGeneral.Caption"),
             english.ReadString("TfrParams", "tsGeneral.Caption"));
    QVERIFY(!german.ValueExists("TfrParams", "tsGeneral.Caption"));
    for (const QString& section : dropped) {
        const auto english_ = sectionOf(english, section);
        const auto restored = sectionOf(german, section);
        QVERIFY2(!english_.isEmpty(), qPrintable(section));
        QCOMPARE(restored.size(), english_.size());
        for (auto k = english_.begin(); k != english_.end(); ++k)
            QCOMPARE(restored.value(QLatin1Char('*') + k.key()), k.value());
    }
}

// Made while Deutsch is in use, no form shows an English text of its section
// that the German file translates otherwise.
void TestProgramForms::formsTranslateThemselves() {
    m_lang->SelectLanguage(m_lang->FindLanguage("Deutsch"));
    const TExIniFile english(kLang + "English.NVLanguage");
    const TExIniFile german(kLang + "Deutsch.NVLanguage");
    TProgramFormsDeps deps;
    deps.Registry = &m_registry;
    deps.Config = m_config.get();
    deps.Lang = m_lang.get();
    QStringList english_;
    const auto forms = ProgramForms(deps);
    // The main window is made by the program with its desktop; it is checked
    // in the GUI test. Here the frames and dialogs.
    for (qsizetype i = 1; i < forms.size(); ++i) {
        const std::unique_ptr<QWidget> form(forms[i]());
        const TFormTexts texts = FormTextsOf(form.get());
        QList<QPair<QString, QString>> shown = texts.Texts;
        shown.prepend({QStringLiteral("Caption"), texts.Caption});
        for (const auto& [key, text] : shown) {
            const QString en = english.ReadString(texts.Section, key);
            const QString de = german.ReadString(texts.Section, key);
            if (!text.isEmpty() && !en.isEmpty() && !de.isEmpty() && en != de &&
                text == QString(en).replace(QLatin1String("#13"), QLatin1String("\n")))
                english_ << texts.Section + QLatin1Char('/') + key + QLatin1Char('=') + text;
        }
    }
    m_lang->SelectLanguage(-1);
    QVERIFY2(english_.isEmpty(), qPrintable(english_.join(QLatin1Char('\n'))));
}

// Qt's own buttons and dialogs: its catalogue for the language of the file,
// found by the file's name, and none for the default language.
void TestProgramForms::qtTextsFollowTheLanguage() {
    QCOMPARE(QtLanguageCode("Deutsch"), QStringLiteral("de"));
    QCOMPARE(QtLanguageCode(" deutsch "), QStringLiteral("de"));
    QCOMPARE(QtLanguageCode("English"), QStringLiteral("en"));
    QCOMPARE(QtLanguageCode("Klingonisch"), QString());
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    m_lang->SelectLanguage(m_lang->FindLanguage("Deutsch"));
    QVERIFY(ApplyQtTranslations(*m_lang));
    QCOMPARE(cancel(), QStringLiteral("Abbrechen"));
    // A folder without Qt's catalogues: Qt stays English, and says so.
    QTemporaryDir empty;
    QVERIFY(!ApplyQtTranslations(*m_lang, empty.path()));
    QCOMPARE(cancel(), QStringLiteral("Cancel"));
    m_lang->SelectLanguage(m_lang->FindLanguage("English"));
    QVERIFY(ApplyQtTranslations(*m_lang));
    QCOMPARE(cancel(), QStringLiteral("Cancel"));
    m_lang->SelectLanguage(-1);
}

QTEST_MAIN(TestProgramForms)
#include "tst_programforms.moc"
