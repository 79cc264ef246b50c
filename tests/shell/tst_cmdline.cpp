// The command line and the start-up failures: every switch form, the language
// update's questions, messages and exit codes, and the missing X display.

#include "localization/langupdate.h"
#include "shell/startup/commandline.h"
#include "shell/startup/startupfailure.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;

// Data columns and QFETCH need a metatype for each column type, so both structs are registered
// here.
Q_DECLARE_METATYPE(TCommandAction)
Q_DECLARE_METATYPE(TStartupFailure)

namespace {

// Records every box and answers questions with `answer`.
struct TBoxes {
    // Returned only for yes/no questions; every other box answers IDOK.
    int Answer = IDYES;
    // Boxes are kept in call order, with the flags written in hexadecimal, which is why the
    // expected strings end in hex digits.
    QStringList Shown; // "caption|text|flags"
    // The returned function captures this, so the TBoxes must outlive every call of it. A box
    // counts as a question when the low four bits of flags equal MB_YESNO.
    TMessageBoxFunction Function() {
        return [this](const QString& text, const QString& caption, unsigned flags) {
            Shown << caption + QLatin1Char('|') + text + QLatin1Char('|') +
                         QString::number(flags, 16);
            return (flags & 0xF) == MB_YESNO ? Answer : int(IDOK);
        };
    }
};

} // namespace

class TestCmdLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void languageUpdate_data();
    void languageUpdate();
    void failedUpdate();
    void startupFailures_data();
    void startupFailures();
    void x11Platform_data();
    void x11Platform();
};

// Only the first parameter decides minimizing. It minimizes when it is the letter m alone, or two
// characters ending in m in either case. "-ul" starts an update only when the second parameter,
// minus its first character, starts with "path:" in any case. Only the third and fourth parameters
// are read as -mn and -mo.
void TestCmdLine::parse_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<TCommandAction>("action");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("markNew");
    QTest::addColumn<bool>("markObsolete");

    const QString none;
    QTest::newRow("no parameters") << QStringList() << caRun << false << none << false << false;
    QTest::newRow("/M") << QStringList{"/M"} << caRun << true << none << false << false;
    QTest::newRow("-m") << QStringList{"-m"} << caRun << true << none << false << false;
    // The first character isn't checked, so "xm" minimizes just like "-m".
    QTest::newRow("xm") << QStringList{"xm"} << caRun << true << none << false << false;
    QTest::newRow("m alone") << QStringList{"m"} << caRun << true << none << false << false;
    QTest::newRow("M alone") << QStringList{"M"} << caRun << true << none << false << false;
    // The switch must be exactly two characters, so "--m" and "-min" start normally.
    QTest::newRow("--m") << QStringList{"--m"} << caRun << false << none << false << false;
    QTest::newRow("-min") << QStringList{"-min"} << caRun << false << none << false << false;
    // A minimize switch in second place is ignored.
    QTest::newRow("m second") << QStringList{"-x", "-m"} << caRun << false << none << false
                              << false;
    QTest::newRow("empty") << QStringList{""} << caRun << false << none << false << false;
    // "-ul" with nothing after it isn't an error; the program runs as usual.
    QTest::newRow("ul alone") << QStringList{"-ul"} << caRun << false << none << false << false;
    QTest::newRow("ul path") << QStringList{"-ul", "-path:/tmp/German.NVLanguage"}
                             << caUpdateLanguage << false << "/tmp/German.NVLanguage" << false
                             << false;
    // The switch names match in any case, and the path after the colon keeps its own case and
    // blanks.
    QTest::newRow("UL PATH case") << QStringList{"/UL", "/PATH:/a b/x.NVLanguage"}
                                  << caUpdateLanguage << false << "/a b/x.NVLanguage" << false
                                  << false;
    QTest::newRow("mo") << QStringList{"-ul", "-path:f", "-mo"} << caUpdateLanguage << false << "f"
                        << false << true;
    QTest::newRow("mn mo") << QStringList{"-ul", "-path:f", "-mn", "-mo"} << caUpdateLanguage
                           << false << "f" << true << true;
    QTest::newRow("MO MN") << QStringList{"-ul", "-path:f", "/MO", "/MN"} << caUpdateLanguage
                           << false << "f" << true << true;
    // -mn in fifth place is never read.
    QTest::newRow("fifth ignored") << QStringList{"-ul", "-path:f", "-x", "-y", "-mn"}
                                   << caUpdateLanguage << false << "f" << false << false;
    // An empty path is still an update, with an empty file name.
    QTest::newRow("empty path") << QStringList{"-ul", "-path:"} << caUpdateLanguage << false << ""
                                << false << false;
    QTest::newRow("file: instead")
        << QStringList{"-ul", "-file:x"} << caPathAbsent << false << none << false << false;
    // The second parameter loses its first character too.
    QTest::newRow("path without switch")
        << QStringList{"-ul", "path:x"} << caPathAbsent << false << none << false << false;
}

void TestCmdLine::parse() {
    QFETCH(QStringList, parameters);
    QFETCH(TCommandAction, action);
    QFETCH(bool, minimized);
    QFETCH(QString, file);
    QFETCH(bool, markNew);
    QFETCH(bool, markObsolete);
    const TCommandLine line = TCommandLine::Parse(parameters);
    QCOMPARE(line.Action, action);
    QCOMPARE(line.StartMinimized, minimized);
    QCOMPARE(line.LanguageFile, file);
    QCOMPARE(line.MarkNew, markNew);
    QCOMPARE(line.MarkObsolete, markObsolete);
}

// The test replaces %1 in both parameters and expected boxes with a temporary file path. Exit code
// 0 follows an update whether the answer was yes or no, and 1 follows a missing path. -1 is what
// the plain-run rows expect, and they show no box.
void TestCmdLine::languageUpdate_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("written");

    // The trailing number on each expected box is the flags as the recorder writes them in
    // hexadecimal.
    const QString ask = QStringLiteral("Confirmation|Do you wish update language file %1?|24");
    const QString done =
        QStringLiteral("Tessaro|Language table was succesfully updated\nFile name: %1|40");
    QTest::newRow("yes") << QStringList{"-ul", "-path:%1", "-mo"} << int(IDYES)
                         << QStringList{ask, done} << 0 << true;
    // Answering no still exits with 0, writes nothing and shows no success box.
    QTest::newRow("no") << QStringList{"-ul", "-path:%1", "-mo"} << int(IDNO) << QStringList{ask}
                        << 0 << false;
    QTest::newRow("mn mo yes") << QStringList{"/ul", "/Path:%1", "/mn", "/mo"} << int(IDYES)
                               << QStringList{ask, done} << 0 << true;
    QTest::newRow("path absent") << QStringList{"-ul", "-file:x"} << int(IDYES)
                                 << QStringList{"Error|-path:<path_to_file> parameter is absent|10"}
                                 << 1 << false;
    QTest::newRow("run") << QStringList{"-m"} << int(IDYES) << QStringList() << -1 << false;
    QTest::newRow("ul alone runs")
        << QStringList{"-ul"} << int(IDYES) << QStringList() << -1 << false;
}

void TestCmdLine::languageUpdate() {
    QFETCH(QStringList, parameters);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(int, exitCode);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("German.NVLanguage"));
    // Arguments are patched before parsing, so the parsed LanguageFile is the temporary path.
    for (QString& p : parameters)
        p = p.arg(file);
    for (QString& b : boxes)
        b = b.arg(file);

    TBoxes ui;
    ui.Answer = answer;
    QList<bool> options;
    // The wrapper records the two mark flags the runner passes on; options stays empty unless the
    // updater is called.
    const TLanguageUpdater update = [&](const QString& path, bool mn, bool mo, QString* error) {
        options = {mn, mo};
        return UpdateLanguageFile(path, mn, mo, {}, QStringLiteral("1.0"), error);
    };
    const TCommandLine line = TCommandLine::Parse(parameters);
    QCOMPARE(RunCommandLineAction(line, ui.Function(), update), exitCode);
    QCOMPARE(ui.Shown, boxes);
    QCOMPARE(QFile::exists(file), written);
    // Checked only when a file was written, since options is empty when no update ran.
    if (written)
        QCOMPARE(options, (QList<bool>{line.MarkNew, line.MarkObsolete}));
}

// Pointing -path: at an existing directory makes UpdateLanguageFile fail. The default answer IDYES
// lets the update go ahead, so the question comes first, then an error box naming the path, and
// the exit code is 1.
void TestCmdLine::failedUpdate() {
    QTemporaryDir dir;
    // A folder where the language file should be: it cannot be written.
    const QString path = dir.path();
    TBoxes ui;
    const TCommandLine line =
        TCommandLine::Parse({QStringLiteral("-ul"), QStringLiteral("-path:") + path});
    const int code = RunCommandLineAction(
        line, ui.Function(), [](const QString& p, bool mn, bool mo, QString* error) {
            return UpdateLanguageFile(p, mn, mo, {}, QStringLiteral("1.0"), error);
        });
    QCOMPARE(code, 1);
    QCOMPARE(ui.Shown.size(), 2);
    QVERIFY(ui.Shown[1].startsWith(QStringLiteral("Error|")));
    QVERIFY(ui.Shown[1].contains(path));
}

// Each failure carries its own text, caption and exit code, and the texts use a carriage return as
// their line break. A second instance is the only failure here that exits with 0.
void TestCmdLine::startupFailures_data() {
    QTest::addColumn<TStartupFailure>("failure");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("second instance")
        << TStartupFailure::AlreadyStarted()
        << "Tessaro is already started.\rTo activate double click over Tessaro icon in system tray"
        << "Information" << 0;
    QTest::newRow("configuration") << TStartupFailure::ConfigurationUnusable()
                                   << "Error in system registry. \rPlease reinstall the Tessaro."
                                   << "Fatal Error" << 1;
    QTest::newRow("language file")
        << TStartupFailure::LanguageFileMissing()
        << "Default language file English.NVLanguage is not found. \rPlease reinstall Tessaro."
        << "Fatal Error" << 3;
    QTest::newRow("ul without path")
        << TStartupFailure::LanguagePathAbsent() << "-path:<path_to_file> parameter is absent"
        << "Error" << 1;
}

void TestCmdLine::startupFailures() {
    QFETCH(TStartupFailure, failure);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(int, exitCode);
    TBoxes ui;
    QCOMPARE(ReportStartupFailure(failure, ui.Function()), exitCode);
    QCOMPARE(ui.Shown.size(), 1);
    // Caption and text are matched as a prefix, so the flags aren't fixed by this test.
    QVERIFY(ui.Shown[0].startsWith(caption + QLatin1Char('|') + text + QLatin1Char('|')));
}

// PrepareX11Platform chooses xcb whenever DISPLAY is set, even over wayland. Without DISPLAY it
// fails and leaves the platform as it was, except offscreen, which is kept and accepted.
void TestCmdLine::x11Platform_data() {
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("X11 session") << QByteArray(":0") << QByteArray() << true << QByteArray("xcb");
    QTest::newRow("Wayland with XWayland")
        << QByteArray(":1") << QByteArray("wayland") << true << QByteArray("xcb");
    QTest::newRow("no display") << QByteArray() << QByteArray() << false << QByteArray();
    QTest::newRow("Wayland only") << QByteArray() << QByteArray("wayland") << false
                                  << QByteArray("wayland");
    QTest::newRow("offscreen tests")
        << QByteArray() << QByteArray("offscreen") << true << QByteArray("offscreen");
}

void TestCmdLine::x11Platform() {
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, platform);
    QFETCH(bool, ok);
    QFETCH(QByteArray, chosen);
    // The environment is saved first and restored before any QCOMPARE. A failing compare returns
    // from the function, and without the restore it would leave the process environment changed
    // for later rows.
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    display.isEmpty() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", display);
    platform.isEmpty() ? qunsetenv("QT_QPA_PLATFORM") : qputenv("QT_QPA_PLATFORM", platform);
    const bool result = PrepareX11Platform();
    const QByteArray after = qgetenv("QT_QPA_PLATFORM");
    auto restore = [](const char* name, const QByteArray& value) {
        // qgetenv gives a null array for an unset variable, so a null saved value means the
        // variable is unset again rather than set to empty.
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    };
    restore("DISPLAY", savedDisplay);
    restore("QT_QPA_PLATFORM", savedPlatform);
    QCOMPARE(result, ok);
    QCOMPARE(after, chosen);
    // NoXDisplay is checked only in rows where no platform could be prepared.
    if (!ok) {
        const TStartupFailure failure = TStartupFailure::NoXDisplay();
        QVERIFY(failure.Text.contains(QStringLiteral("X11")));
        QVERIFY(failure.Text.contains(QStringLiteral("Wayland")));
        QCOMPARE(failure.ExitCode, 1);
    }
}

QTEST_GUILESS_MAIN(TestCmdLine)
#include "tst_cmdline.moc"
