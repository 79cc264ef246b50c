// The start-up's ends that need no X server, in the test's process with the
// message boxes answered by the test: the command line's language-file update
// (asked, written or not, exit 0; over a copy of the German file), a second
// start, and a display that gives no clipboard change notices (the offscreen
// platform has none).

#include "platform/x11/x11desktop.h"
#include "settings/exinifile.h"
#include "settings/ui/messagebox.h"
#include "shell/startup/instance.h"
#include "shell/ui/program.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;

namespace {

// Runs TProgram's start-up in this process, with every message box recorded as "caption: text" and
// answered with a code the test picks, then checks the exit code, the messages and which files
// exist afterwards. Run gives each test its own temporary home, and Options points every folder
// the program uses into it. startEnds walks a table of command lines. updateKeepsTranslations
// edits a copy of the German language file, runs the update over it and compares every value it
// had. secondStart takes the instance first, so the program finds one already running.
struct Run {
    QTemporaryDir home;
    QStringList messages;
    // Every message box returns this value, so the test stores the row's answer here before Start;
    // IDYES is the default that updateKeepsTranslations relies on.
    int answer = IDYES;

    // RuntimeDir is the home folder itself, the same folder secondStart gives its TInstance, so
    // the program and that instance meet each other there.
    TProgramOptions Options(const QStringList& args) {
        TProgramOptions o;
        // The X11 desktop on the offscreen platform gives no clipboard change notices, which is
        // why a normal start ends with ExitClipboardUnavailable.
        o.MakeDesktop = platform::makeX11Desktop;
        o.Arguments = args;
        o.ExecutablePath = QStringLiteral(TESSARO_BIN_DIR "/tessaro");
        o.DataHome = home.path() + QStringLiteral("/data");
        o.ConfigHome = home.path() + QStringLiteral("/config");
        o.StateHome = home.path() + QStringLiteral("/state");
        o.RuntimeDir = home.path();
        o.ShowSplash = false;
        // The flags argument is ignored; the "caption: text" form is the form in which the
        // expected messages below are written.
        o.MessageBox = [this](const QString& text, const QString& caption, unsigned) {
            messages.append(caption + QStringLiteral(": ") + text);
            return answer;
        };
        return o;
    }
};

} // namespace

class TestProgramOffscreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startEnds_data();
    void startEnds();
    void updateKeepsTranslations();
    void secondStart();
};

void TestProgramOffscreen::startEnds_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages"); // "%1": the language file's path
    QTest::addColumn<bool>("fileWritten");
    // The %1 in these texts is filled with the language file's path only when messages are
    // compared.
    const QString asked = QStringLiteral("Confirmation: Do you wish update language file %1?");
    const QString done =
        QStringLiteral("Tessaro: Language table was succesfully updated\nFile name: %1");
    // The rows use both switch spellings, "-ul -path:" and "/UL /PATH:", and both must lead to the
    // same question.
    QTest::newRow("update, answered yes")
        << QStringList{QStringLiteral("-ul"), QStringLiteral("-path:%1"), QStringLiteral("-mo")}
        << int(IDYES) << 0 << QStringList{asked, done} << true;
    QTest::newRow("update, answered no")
        << QStringList{QStringLiteral("/UL"), QStringLiteral("/PATH:%1")} << int(IDNO) << 0
        << QStringList{asked} << false;
    // "ul" alone is ignored: the start goes on and meets the missing notices.
    QTest::newRow("ul alone starts normally")
        << QStringList{QStringLiteral("-ul")} << int(IDOK)
        << int(TProgram::ExitClipboardUnavailable)
        << QStringList{QStringLiteral("Error: ") + TProgram::ClipboardJoinFailure(QString())}
        << false;
}

void TestProgramOffscreen::startEnds() {
    QFETCH(QStringList, args);
    QFETCH(int, answer);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);
    QFETCH(bool, fileWritten);
    Run run;
    run.answer = answer;
    // Each "%1" in the arguments becomes this path, so "-path:%1" turns into
    // "-path:<home>/Mine.NVLanguage".
    const QString file = run.home.path() + QStringLiteral("/Mine.NVLanguage");
    for (QString& a : args)
        a.replace(QLatin1String("%1"), file);
    {
        TProgram program(run.Options(args));
        // Start returns only once the start-up has ended, so the program is no longer running and
        // holds no instance.
        QCOMPARE(program.Start(), exitCode);
        QVERIFY(!program.Running());
        // Nothing is left behind: the next start may run.
        QVERIFY(program.Instance() == nullptr);
    }
    // The counts are compared first, so indexing run.messages in the loop stays in range.
    QCOMPARE(run.messages.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        // A message with %1 must match exactly once the file path is filled in, e.g. the asked and
        // done texts of the update rows.
        if (messages[i].contains(QLatin1String("%1")))
            QCOMPARE(run.messages[i], messages[i].arg(file));
        else // the reason the display gives is its own
            QVERIFY2(run.messages[i].startsWith(messages[i].left(messages[i].size() - 3)),
                     qPrintable(run.messages[i]));
    }
    // Only the "answered yes" row writes the file; answering no, or giving "ul" without a path,
    // leaves it absent.
    QCOMPARE(QFile::exists(file), fileWritten);
    if (fileWritten) {
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        // The text is printed on failure, so a wrong file can be seen in the test log.
        QVERIFY2(text.contains("[TfrMain]"), text.constData());
    }
}

// "ul" over a copy of the shipped German file that lost a form's section and a
// key of another: both come back, and every translation the file had stays.
void TestProgramOffscreen::updateKeepsTranslations() {
    Run run;
    // The program updates a copy in the temporary home, so the shipped file is never changed.
    const QString file = run.home.path() + QStringLiteral("/Deutsch.NVLanguage");
    QVERIFY(QFile::copy(QStringLiteral(TESSARO_FIXTURES "/../../resources/LANG/Deutsch.NVLanguage"),
                        file));
    // A copy can carry over the source's read-only mode, and TExIniFile must be able to write the
    // file below.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    // Holds every value the file had before the edit, so it can be compared after the update.
    QMap<QString, QString> kept; // "section/key" -> value
    {
        TExIniFile german(file);
        QStringList sections;
        german.ReadSections(sections);
        // The section about to be erased must exist, or restoring it would prove nothing.
        QVERIFY(sections.contains(QStringLiteral("TfrCollProps")));
        for (const QString& section : std::as_const(sections)) {
            QStringList keys;
            german.ReadValueNames(section, keys);
            for (const QString& key : std::as_const(keys))
                kept.insert(section + QLatin1Char('/') + key, german.ReadString(section, key));
        }
        // One whole section and one key of another section are removed, and UpdateFile writes the
        // change to disk before the program reads the file.
        german.EraseSection(QStringLiteral("TfrCollProps"));
        german.DeleteKey(QStringLiteral("TfrMain"), QStringLiteral("acGNParams.Caption"));
        QVERIFY(german.UpdateFile());
    }
    // The removed entries leave kept, because after the update they hold restored values, not the
    // file's own; erase returns the next iterator, so the loop moves on in both branches.
    for (auto it = kept.begin(); it != kept.end();)
        it = it.key().startsWith(QLatin1String("TfrCollProps/")) ||
                     it.key() == QLatin1String("TfrMain/acGNParams.Caption")
                 ? kept.erase(it)
                 : std::next(it);

    {
        TProgram program(run.Options({QStringLiteral("-ul"), QStringLiteral("-path:") + file}));
        // With Run's default answer IDYES, the update is both asked and confirmed, which gives the
        // two messages checked next.
        QCOMPARE(program.Start(), 0);
    }
    QCOMPARE(run.messages.size(), 2);
    // The header still names the file's language, so the update kept the header rather than
    // replacing the file.
    const TExIniFile updated(file);
    QCOMPARE(updated.ReadString(QStringLiteral("Header"), QStringLiteral("Name")),
             QStringLiteral("Deutsch"));
    QVERIFY(
        !updated.ReadString(QStringLiteral("TfrCollProps"), QStringLiteral("Caption")).isEmpty());
    QVERIFY(!updated.ReadString(QStringLiteral("TfrCollProps"), QStringLiteral("tsSize.Caption"))
                 .isEmpty());
    QVERIFY(!updated.ReadString(QStringLiteral("TfrMain"), QStringLiteral("acGNParams.Caption"))
                 .isEmpty());
    QStringList changed;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        // section(…, 0, 0) takes the part before the first slash and section(…, 1) all the rest,
        // so "TfrMain/a/b" reads key "a/b" in TfrMain.
        const QString section = it.key().section(QLatin1Char('/'), 0, 0);
        const QString key = it.key().section(QLatin1Char('/'), 1);
        if (updated.ReadString(section, key) != it.value())
            changed << it.key();
    }
    // The failure message lists each key whose value differs, one per line.
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestProgramOffscreen::secondStart() {
    Run run;
    // Held as primary under the program's instance name in the same folder for the rest of the
    // test, so the program starts as a second instance.
    TInstance running(QString::fromLatin1(InstanceName), run.home.path());
    QCOMPARE(running.Start(), TInstance::irPrimary);
    TProgram program(run.Options({}));
    QCOMPARE(program.Start(), 0);
    QCOMPARE(run.messages,
             QStringList{QStringLiteral("Information: Tessaro is already started.\rTo activate "
                                        "double click over Tessaro icon in system tray")});
    // The second start wrote nothing: no log, no settings.
    QVERIFY(!QFile::exists(program.LogFilePath()));
    // Neither the log file nor the settings file exists afterwards, so the second start wrote
    // nothing.
    QVERIFY(!QFile::exists(program.RegistryFilePath()));
}

QTEST_MAIN(TestProgramOffscreen)
#include "tst_program_offscreen.moc"
