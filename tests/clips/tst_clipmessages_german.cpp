// The collections' own messages and the Save As choices read in the user's
// language: the shipped German file loaded through the language service, the
// messages made by real damage on disk, a real refused write and a real save.

#include "clipkinds_fixture.h"

#include "clips/clipexport.h"
#include "clips/clipgroup.h"
#include "localization/localizator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace tessaro;

namespace {

// Fails the running test if the file cannot be opened or fewer bytes are written than given;
// Truncate replaces an existing file, the index included, in full.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

} // namespace

// Every case reads through the one language service that initTestCase sets up;
// englishAgainAfterSwitchingBack selects German again before it ends, so the cases see German
// whatever order they run in.
class TestClipMessagesGerman : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void recoveryToldInGerman_data();
    void recoveryToldInGerman();
    void indexWriteFailureInGerman();
    void saveChoicesInGerman();
    void englishAgainAfterSwitchingBack();

private:
    // The shipped language files are copied here, so the service reads from a folder that is
    // removed with the test object.
    QTemporaryDir m_langDir;
    // Its address goes to the language service when that is made, so it must live as long as
    // m_lang.
    QString m_language = QStringLiteral("Deutsch");
    // Made in initTestCase and set as the global service; cleanupTestCase unsets it before this
    // pointer frees it.
    std::unique_ptr<TLocalizator> m_lang;
};

void TestClipMessagesGerman::initTestCase() {
    QVERIFY(m_langDir.isValid());
    // QFile::copy refuses to overwrite, so a file that fails to copy fails the whole test case set
    // up.
    for (const QString& name : QDir(QStringLiteral(TESSARO_LANG_DIR)).entryList(QDir::Files))
        QVERIFY(QFile::copy(QStringLiteral(TESSARO_LANG_DIR "/") + name, m_langDir.filePath(name)));
    m_lang = std::make_unique<TLocalizator>(m_langDir.path(), &m_language, QStringLiteral("1.0.0"));
    m_lang->SelectLanguage(m_lang->FindLanguage(QStringLiteral("Deutsch")));
    // From here GetString and the save filters read their texts from this service.
    SetLocalizator(m_lang.get());
    // Checks that the German file was found and selected, not left on the default language.
    QCOMPARE(m_lang->LanguageName(m_lang->CurrentLanguage()), QStringLiteral("Deutsch"));
}

void TestClipMessagesGerman::cleanupTestCase() {
    SetLocalizator(nullptr);
}

// Each row names one damage, the number of text clips added before it, and a regular expression
// for the message in which literal dots are escaped.
void TestClipMessagesGerman::recoveryToldInGerman_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("clips");
    // The whole message, up to the folder named at its end.
    QTest::addColumn<QString>("told");
    QTest::newRow("index missing, one clip back")
        << "missing" << 1
        << "Der Index von Verlauf fehlte\\. 1 Clip wurde aus dem Ordner wieder aufgenommen, "
           "hinter den aufgeführten\\.";
    QTest::newRow("index damaged, clips back, copy kept")
        << "garbage" << 3
        << "Der Index von Verlauf war beschädigt\\. 3 Clips wurden aus dem Ordner wieder "
           "aufgenommen, hinter den aufgeführten\\. Der beschädigte Index wurde als "
           "fat\\.ini\\.damaged-\\S+ aufbewahrt\\.";
    // The one .txt file that is not in the index comes back as 1 clip; the .bmp and .emf files
    // hold only text, so they are the 2 unreadable files left in the folder.
    QTest::newRow("unlisted clip beside unreadable files")
        << "unlisted" << 1
        << "Der Index von Verlauf führte nicht jeden Clip seines Ordners auf\\. 1 Clip wurde aus "
           "dem Ordner wieder aufgenommen, hinter den aufgeführten\\. 2 Dateien enthalten nichts "
           "Lesbares und blieben im Ordner\\.";
}

void TestClipMessagesGerman::recoveryToldInGerman() {
    QFETCH(QString, damage);
    QFETCH(int, clips);
    QFETCH(QString, told);
    test::ClipKindsFixture f;
    QStringList messages;
    f.services.IndexRecovered = [&](TClipGroup*, const QString& m) { messages << m; };
    f.group->Name = QStringLiteral("Verlauf");
    for (int i = 0; i < clips; ++i)
        QVERIFY(f.add(ctText, "Zeile " + QByteArray::number(i)));
    const QString folder = f.group->Folder();
    const QString index = folder + QLatin1String("fat.ini");
    if (damage == QLatin1String("missing"))
        QVERIFY(QFile::remove(index));
    else if (damage == QLatin1String("garbage"))
        writeFile(index, QByteArray(300, '\x7f'));
    else {
        writeFile(folder + QLatin1String("9997.txt"), "nicht im Index");
        for (const char* name : {"9998.bmp", "9999.emf"})
            writeFile(folder + QLatin1String(name), "kein Bild");
    }

    // A fresh collection on the same folder, so the load reads the damaged index from disk rather
    // than what the fixture holds in memory.
    auto reopened = TClipGroup::CreateNoFolder(gtUser, f.services);
    reopened->Name = QStringLiteral("Verlauf");
    reopened->SetFolder(folder);
    reopened->EnsureLoaded(true);
    // Waits in case the message comes through the event loop; exactly one message is expected.
    QTRY_COMPARE(messages.size(), 1);
    // The folder is escaped and shown with native separators, and the anchored pattern makes the
    // whole message match, nothing before or after.
    const QString folderPart =
        QStringLiteral(" Ordner: ") + QRegularExpression::escape(QDir::toNativeSeparators(folder));
    const QRegularExpression expected(QRegularExpression::anchoredPattern(told + folderPart));
    QVERIFY2(expected.match(messages.first()).hasMatch(), qPrintable(messages.first()));
}

// A rewrite of the index that the disk refuses: the warning in German, naming
// the collection.
void TestClipMessagesGerman::indexWriteFailureInGerman() {
    test::ClipKindsFixture f;
    QStringList warnings;
    f.services.ShowWarning = [&](int caption, const QString& m) {
        warnings << GetString(caption) + QStringLiteral(": ") + m;
    };
    f.group->Name = QStringLiteral("Notizen");
    QVERIFY(f.add(ctText, "bleibt"));
    // A file-size limit below the index size fails the rewrite like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit tiny = old;
    // A limit of 100 bytes lets the first clip stay but fails the index rewrite that the second
    // add needs.
    tiny.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &tiny);
    f.group->AddText(0, "geht verloren");
    // Restored at once, so the checks and the removal of the temporary folder can write again.
    setrlimit(RLIMIT_FSIZE, &old);
    // The caption goes through GetString as well, so both parts are compared in German.
    QCOMPARE(warnings, QStringList{GetString(kIndexErrorCaption) +
                                   ": Fehler in der FAT-Datei von Notizen. Bitte starten Sie "
                                   "Tessaro neu."});
}

// The file dialog's filters, and a save the clip's kind does not allow.
void TestClipMessagesGerman::saveChoicesInGerman() {
    test::ClipKindsFixture f;
    TClip* picture = f.add(ctBitmap);
    TClip* metafile = f.add(ctMetafile);
    TClip* files = f.add(ctFiles);
    QVERIFY(picture && metafile && files);
    QCOMPARE(ClipSaveFilters(*picture),
             (QStringList{"PNG-Bild (*.png)", "JPEG-Bild (*.jpg *.jpeg)", "BMP-Bild (*.bmp)"}));
    QCOMPARE(ClipSaveFilters(*metafile).value(0), QStringLiteral("Erweiterte Metadatei (*.emf)"));
    QCOMPARE(ClipSaveFilters(*files), QStringList{"Dateiliste (*.txt)"});

    QString error;
    // A picture saved under .txt is refused; the check at the end shows no file was left behind.
    QVERIFY(!SaveClipToFile(*picture, f.group->RichText(), f.dir.filePath("bild.txt"), &error));
    QCOMPARE(error, QStringLiteral("Ein Bild kann nur als PNG, JPEG oder BMP gespeichert werden."));
    QVERIFY(!SaveClipToFile(*metafile, f.group->RichText(), f.dir.filePath("m.wmf"), &error));
    QCOMPARE(error, QStringLiteral(
                        "Diese Metadatei kann als EMF, PNG, JPEG oder BMP gespeichert werden."));
    QVERIFY(!QFile::exists(f.dir.filePath("bild.txt")));
}

// The texts are read at each use: a switch back shows English at once.
void TestClipMessagesGerman::englishAgainAfterSwitchingBack() {
    test::ClipKindsFixture f;
    TClip* text = f.add(ctText);
    // Selecting German again afterwards keeps the shared service as the other cases expect it.
    m_lang->SelectLanguage(m_lang->FindLanguage(QStringLiteral("English")));
    QCOMPARE(ClipSaveFilters(*text), QStringList{"Text file (*.txt)"});
    m_lang->SelectLanguage(m_lang->FindLanguage(QStringLiteral("Deutsch")));
    QCOMPARE(ClipSaveFilters(*text), QStringList{"Textdatei (*.txt)"});
}

QTEST_MAIN(TestClipMessagesGerman)
#include "tst_clipmessages_german.moc"
