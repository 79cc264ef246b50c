// Form translation from language files and the language-file update, over a
// small test form built from Qt widgets.
#include "localization/localizator.h"
#include "localization/ui/formtranslation.h"
#include "settings/exinifile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace tessaro;

namespace {

// TfrSample is a test dialog whose named children carry every kind of text the translation
// handles. These are captions, hints, combo items, radio buttons, tree columns, actions and menu
// items. The withRemoved flag adds btRemoved, for the test where a language file still holds that
// key.
class TfrSample : public QDialog {
    Q_OBJECT
public:
    explicit TfrSample(bool withRemoved = false) {
        // This records whether the dialog was built while language update mode was on.
        // updateNewFile uses it to see that the update run builds forms in that mode.
        CreatedInUpdateMode = LanguageUpdateMode();
        setWindowTitle("Sample");
        auto* tabs = new QTabWidget(this);
        auto* page = new QWidget;
        page->setObjectName("tsGeneral");
        tabs->addTab(page, "General");
        lbName = new QLabel("&Name", page);
        lbName->setObjectName("lbName");
        lbName->setToolTip("The name");
        lbNote = new QLabel("Note", page);
        lbNote->setObjectName("lbNote");
        // "%21" is a numbered reference. Translation replaces it with resource string 21, "Cancel"
        // in English and "Abbrechen" in German here.
        btCancel = new QPushButton("%21", page);
        btCancel->setObjectName("btCancel");
        btOk = new QPushButton("Ok", page);
        btOk->setObjectName("btOk");
        lbYesNo = new QLabel("_lbYesNo", page);
        lbYesNo->setObjectName("lbYesNo");
        cbKind = new QComboBox(page);
        cbKind->setObjectName("cbKind");
        cbKind->addItems({"Text", "Picture"});
        rgMode = new QGroupBox("Mode", page);
        rgMode->setObjectName("rgMode");
        // The radio buttons have no object name. The language files address them by position, as
        // rgMode.RadioButton.0 and .1.
        for (const char* text : {"Fast", "Safe"})
            new QRadioButton(text, rgMode);
        lvFiles = new QTreeWidget(page);
        lvFiles->setObjectName("lvFiles");
        lvFiles->setHeaderLabels({"Name", "Size"});
        acOpen = new QAction("&Open", this);
        acOpen->setObjectName("acOpen");
        acOpen->setStatusTip("Open a file");
        pmList = new QMenu("View", this);
        pmList->setObjectName("pmList");
        miIcons = pmList->addAction("Icons");
        miIcons->setObjectName("miIcons");
        pmList->addSeparator();
        if (withRemoved) {
            btRemoved = new QPushButton("Gone soon", page);
            btRemoved->setObjectName("btRemoved");
        }
    }
    bool CreatedInUpdateMode = false;
    QLabel *lbName, *lbNote, *lbYesNo;
    QPushButton *btCancel, *btOk, *btRemoved = nullptr;
    QComboBox* cbKind;
    QGroupBox* rgMode;
    QTreeWidget* lvFiles;
    QAction *acOpen, *miIcons;
    QMenu* pmList;

    // texts lists 17 texts in a fixed order, the same order as the expected German list in
    // translateAndSwitchBack. btOk and lbYesNo are not in it. The radio buttons appear in the
    // order findChildren returns them.
    QStringList texts() const {
        auto* tabs = findChild<QTabWidget*>();
        QStringList out{windowTitle(),       tabs->tabText(0),    lbName->text(),
                        lbName->toolTip(),   lbNote->text(),      btCancel->text(),
                        cbKind->itemText(0), cbKind->itemText(1), rgMode->title()};
        for (auto* b : rgMode->findChildren<QRadioButton*>())
            out << b->text();
        out << lvFiles->headerItem()->text(0) << lvFiles->headerItem()->text(1) << acOpen->text()
            << acOpen->statusTip() << pmList->title() << miIcons->text();
        return out;
    }
};

// This is a header section with the language name left as %1 and the build's version as
// AppVersion. The lines end in CRLF like the other file contents here.
const char* kHeaderFmt = "[Header]\r\nName=%1\r\nAppVersion=" TESSARO_VERSION "\r\n";

// On failure, QVERIFY returns from this helper, and nothing is written. The text is written as
// UTF-8.
void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// sectionOf reads every value of one INI section into a map keyed by value name. The tests then
// use missing keys and key prefixes such as "*" or "-" as facts to check.
QMap<QString, QString> sectionOf(const QString& path, const QString& section) {
    const TExIniFile ini(path);
    QStringList keys;
    ini.ReadValueNames(section, keys);
    QMap<QString, QString> out;
    for (const QString& k : keys)
        out[k] = ini.ReadString(section, k);
    return out;
}

const QString kGermanSection = QStringLiteral(
    "[TfrSample]\r\nCaption=Beispiel\r\ntsGeneral.Caption=Allgemein\r\nlbName.Caption=&Name "
    "(de)\r\nlbName.Hint=Der Name\r\nlbNote.Caption=\r\ncbKind.Item.0=\r\ncbKind.Item.1=Bild\r\n"
    "rgMode.Caption=Modus\r\nrgMode.RadioButton.0=Schnell\r\nlvFiles.Column.1=Größe\r\n"
    "acOpen.Caption=Ö&ffnen\r\nacOpen.Hint=Datei öffnen\r\npmList.Caption=Ansicht\r\n"
    "miIcons.Caption=Symbole\r\nbtGhost.Caption=nobody\r\n");

} // namespace

class TestFormTranslation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test gets a fresh temporary directory. The language setting string is cleared, and the
    // localizator keeps a pointer to it.
    void init();
    void cleanup();
    void numberedReferencesInEnglish();
    void brokenReferenceStops();
    void translateAndSwitchBack();
    void updateNewFile();
    void updateSkipsResolvedReferences();
    void updateOtherLanguageKeepsTranslations();
    void updateEnglishMarksChanges();
    void updateMarksObsolete();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TLocalizator> m_loc;
    QString m_setting;
    QString path(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    void makeLocalizator(const QString& englishExtra, const QString& germanExtra);
};

void TestFormTranslation::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_setting.clear();
}

void TestFormTranslation::cleanup() {
    // The global localizator is cleared before the object it points to is destroyed.
    SetLocalizator(nullptr);
    m_loc.reset();
}

// The English file holds resource strings 0 to 20 as E0, E1 and so on, plus 21=Cancel. The German
// file holds only 21=Abbrechen. Each extra text is appended after the Resources section, and the
// localizator is then built over the directory.
void TestFormTranslation::makeLocalizator(const QString& englishExtra, const QString& germanExtra) {
    QString strings;
    for (int i = 0; i < 21; ++i)
        strings += QStringLiteral("%1=E%1\r\n").arg(i);
    writeFile(path("English.NVLanguage"), QString(kHeaderFmt).arg("English") +
                                              "[Resources]\r\nCount=22\r\n" + strings +
                                              "21=Cancel\r\n" + englishExtra);
    writeFile(path("Deutsch.NVLanguage"), QString(kHeaderFmt).arg("Deutsch") +
                                              "[Resources]\r\nCount=22\r\n21=Abbrechen\r\n" +
                                              germanExtra);
    m_loc = std::make_unique<TLocalizator>(m_dir->path(), &m_setting, TESSARO_VERSION);
    SetLocalizator(m_loc.get());
}

void TestFormTranslation::numberedReferencesInEnglish() {
    makeLocalizator(QString(), kGermanSection);
    TfrSample form;
    TranslateForm(&form);
    QCOMPARE(form.btCancel->text(), QStringLiteral("Cancel"));
    // With the default language nothing else is looked up.
    QCOMPARE(form.windowTitle(), QStringLiteral("Sample"));
    QCOMPARE(form.lbName->text(), QStringLiteral("&Name"));
}

void TestFormTranslation::brokenReferenceStops() {
    makeLocalizator(QString(), QString());
    TfrSample form;
    form.lbNote->setText("%abc");
    // "%" not followed by a number cannot be resolved, and TranslateForm throws EConvertError.
    QVERIFY_THROWS_EXCEPTION(EConvertError, TranslateForm(&form));
}

void TestFormTranslation::translateAndSwitchBack() {
    makeLocalizator(QString(), kGermanSection);
    // The English file gets the form's texts the way the update run writes them.
    QVERIFY(UpdateLanguageFile(path("English.NVLanguage"), false, false,
                               {[] { return new TfrSample; }}));
    // The localizator is created again so that it reads the English file as updated above.
    m_loc = std::make_unique<TLocalizator>(m_dir->path(), &m_setting, TESSARO_VERSION);
    SetLocalizator(m_loc.get());

    TfrSample form;
    TranslateForm(&form);
    const QStringList english = form.texts();
    // Each SelectLanguage retranslates the form through OnLanguageLoaded. Switching back to
    // English restores every original text from the updated English file.
    m_loc->OnLanguageLoaded = [&] { TranslateForm(&form); };

    m_loc->SelectLanguage(m_loc->FindLanguage("Deutsch"));
    const QStringList german{"Beispiel",  "Allgemein", "&Name (de)", "Der Name",
                             "Note", // empty value: an ordinary control keeps its text
                             "Abbrechen",
                             "", // empty value: a combo item becomes empty
                             "Bild",      "Modus",     "Schnell",
                             "Safe", // missing key: the current text stays
                             "Name",      "Größe",     "Ö&ffnen",    "Datei öffnen",
                             "Ansicht",   "Symbole"};
    QCOMPARE(form.texts(), german);
    QCOMPARE(GetString(21), QStringLiteral("Abbrechen"));

    m_loc->SelectLanguage(m_loc->FindLanguage("English"));
    QCOMPARE(form.texts(), english);
    QCOMPARE(GetString(21), QStringLiteral("Cancel"));
}

void TestFormTranslation::updateNewFile() {
    bool inUpdateMode = false;
    // For a file that does not exist yet, the update writes a header with Name English, the app
    // version and LangVersion 1. It writes one "*"-prefixed key per text, holding the form's
    // current text. Update mode is on while the factory runs and off afterwards.
    QVERIFY(UpdateLanguageFile(path("New.NVLanguage"), true, false, {[&] {
                                   auto* f = new TfrSample;
                                   inUpdateMode = f->CreatedInUpdateMode;
                                   return f;
                               }}));
    QVERIFY(inUpdateMode);
    QVERIFY(!LanguageUpdateMode());
    const auto header = sectionOf(path("New.NVLanguage"), "Header");
    QCOMPARE(header.value("Name"), QStringLiteral("English"));
    QCOMPARE(header.value("AppVersion"), QStringLiteral(TESSARO_VERSION));
    QCOMPARE(header.value("LangVersion"), QStringLiteral("1"));
    const auto section = sectionOf(path("New.NVLanguage"), "TfrSample");
    QCOMPARE(section.value("*Caption"), QStringLiteral("Sample"));
    QCOMPARE(section.value("*lbName.Caption"), QStringLiteral("&Name"));
    QCOMPARE(section.value("*lbName.Hint"), QStringLiteral("The name"));
    QCOMPARE(section.value("*tsGeneral.Caption"), QStringLiteral("General"));
    QCOMPARE(section.value("*cbKind.Item.1"), QStringLiteral("Picture"));
    QCOMPARE(section.value("*rgMode.RadioButton.1"), QStringLiteral("Safe"));
    QCOMPARE(section.value("*lvFiles.Column.1"), QStringLiteral("Size"));
    QCOMPARE(section.value("*acOpen.Hint"), QStringLiteral("Open a file"));
    QCOMPARE(section.value("*miIcons.Caption"), QStringLiteral("Icons"));
    // "Ok", placeholders and numbered references are never written.
    for (const QString& key : section.keys())
        QVERIFY2(!key.startsWith("*btOk") && !key.startsWith("*lbYesNo") &&
                     !key.startsWith("*btCancel"),
                 qPrintable(key));
}

// A form whose numbered caption already shows its string still counts as the
// number: its section never gets the text of whatever language is in use.
void TestFormTranslation::updateSkipsResolvedReferences() {
    makeLocalizator(QString(), kGermanSection);
    QString shown;
    // ReplaceStringRefs turns "%21" into "Cancel" before the update reads the form. btCancel still
    // gets no key, while other controls such as lbName do.
    QVERIFY(UpdateLanguageFile(path("New.NVLanguage"), true, false, {[&] {
                                   auto* f = new TfrSample;
                                   ReplaceStringRefs(f);
                                   shown = f->btCancel->text();
                                   return f;
                               }}));
    QCOMPARE(shown, QStringLiteral("Cancel"));
    const auto section = sectionOf(path("New.NVLanguage"), "TfrSample");
    QVERIFY(section.contains("*lbName.Caption"));
    for (const QString& key : section.keys())
        QVERIFY2(!key.contains("btCancel"), qPrintable(key));
}

void TestFormTranslation::updateOtherLanguageKeepsTranslations() {
    // Translations in another language are kept without "*". Keys missing from the file are added
    // with "*" and the form's English text. The file's LangVersion of 4 is kept.
    writeFile(path("Deutsch.NVLanguage"),
              QString(kHeaderFmt).arg("Deutsch") +
                  "LangVersion=4\r\n[Resources]\r\nCount=0\r\n[TfrSample]\r\n"
                  "lbName.Caption=&Name (de)\r\nlbNote.Caption=Notiz\r\n");
    QVERIFY(UpdateLanguageFile(path("Deutsch.NVLanguage"), true, false,
                               {[] { return new TfrSample; }}));
    const auto section = sectionOf(path("Deutsch.NVLanguage"), "TfrSample");
    QCOMPARE(section.value("lbName.Caption"), QStringLiteral("&Name (de)"));
    QCOMPARE(section.value("lbNote.Caption"), QStringLiteral("Notiz"));
    QVERIFY(!section.contains("*lbName.Caption"));
    QCOMPARE(section.value("*cbKind.Item.0"), QStringLiteral("Text"));
    QCOMPARE(sectionOf(path("Deutsch.NVLanguage"), "Header").value("LangVersion"),
             QStringLiteral("4"));
}

void TestFormTranslation::updateEnglishMarksChanges() {
    // The English file differs from the form for lbName: "&Title" against "&Name". The plain key
    // is replaced by *Old_ and *New_ keys holding both texts.
    writeFile(path("English.NVLanguage"),
              QString(kHeaderFmt).arg(" english ") +
                  "[Resources]\r\nCount=0\r\n[TfrSample]\r\nlbName.Caption=&Title\r\n"
                  "lbNote.Caption=NOTE\r\n");
    QVERIFY(UpdateLanguageFile(path("English.NVLanguage"), false, false,
                               {[] { return new TfrSample; }}));
    const auto section = sectionOf(path("English.NVLanguage"), "TfrSample");
    QVERIFY(!section.contains("lbName.Caption"));
    QCOMPARE(section.value("*Old_lbName.Caption"), QStringLiteral("&Title"));
    QCOMPARE(section.value("*New_lbName.Caption"), QStringLiteral("&Name"));
    // Only letter case differs: not a change.
    QCOMPARE(section.value("lbNote.Caption"), QStringLiteral("NOTE"));
    // In the English file, a newly added key gets no "*" prefix.
    QCOMPARE(section.value("cbKind.Item.0"), QStringLiteral("Text")); // new, unmarked
}

// With the third argument true, a key for a control the form does not have is renamed with a "-"
// prefix. Empty values, "*" keys, the form's own Caption and LBNAME.Caption are kept. The second
// pass shows that the prefix is not doubled on later runs.
void TestFormTranslation::updateMarksObsolete() {
    writeFile(path("Deutsch.NVLanguage"),
              QString(kHeaderFmt).arg("Deutsch") +
                  "[Resources]\r\nCount=0\r\n[TfrSample]\r\nCaption=Beispiel\r\n"
                  "btRemoved.Caption=Bald weg\r\nbtEmpty.Caption=\r\n*acOld.Caption=x\r\n"
                  "LBNAME.Caption=Name\r\n");
    for (int run = 0; run < 2; ++run) {
        QVERIFY(UpdateLanguageFile(path("Deutsch.NVLanguage"), false, true,
                                   {[] { return new TfrSample; }}));
        const auto section = sectionOf(path("Deutsch.NVLanguage"), "TfrSample");
        QVERIFY(!section.contains("btRemoved.Caption"));
        QCOMPARE(section.value("-btRemoved.Caption"), QStringLiteral("Bald weg"));
        QVERIFY(!section.contains("--btRemoved.Caption"));
        QVERIFY(section.contains("btEmpty.Caption")); // empty values stay
        QCOMPARE(section.value("*acOld.Caption"), QStringLiteral("x"));
        QCOMPARE(section.value("LBNAME.Caption"), QStringLiteral("Name"));
        QCOMPARE(section.value("Caption"), QStringLiteral("Beispiel"));
    }
    // A form that still has the component keeps its key.
    writeFile(path("Keep.NVLanguage"),
              QString(kHeaderFmt).arg("Keep") + "[TfrSample]\r\nbtRemoved.Caption=Bald weg\r\n");
    // Here the form has btRemoved, so its key stays under its plain name.
    QVERIFY(UpdateLanguageFile(path("Keep.NVLanguage"), false, true,
                               {[] { return new TfrSample(true); }}));
    QCOMPARE(sectionOf(path("Keep.NVLanguage"), "TfrSample").value("btRemoved.Caption"),
             QStringLiteral("Bald weg"));
}

QTEST_MAIN(TestFormTranslation)
#include "tst_formtranslation.moc"
