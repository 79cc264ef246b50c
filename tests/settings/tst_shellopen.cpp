/*
 * Tests the shellopen functions against a private freedesktop setup in a temporary home. XDG
 * variables point into that home, where a MIME package maps "*.tsrtest" to a test type, and
 * desktop entries plus two mimeapps.list files choose its handler. DefaultApplication and
 * ApplicationsFor turn a MIME type into desktop entries, StartApplication and ShellOpen launch an
 * entry or a program, and ExecArguments expands an Exec line into an argument list. The opener
 * script leaves files beside the document recording its arguments and working folder, so tests
 * read results from disk. Every test depends on the setup made in initTestCase.
 */
#include "settings/shellopen.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tessaro;

namespace {

// The MIME name declared in the package XML and chosen in both mimeapps.list files.
const char kTestType[] = "application/x-tessaro-test";

void writeFile(const QString& path, const QByteArray& text, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed QVERIFY here records a failure and returns from this helper only, not from the
    // calling test.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// A desktop of its own: a MIME type for "*.tsrtest", a desktop entry whose program
// is a script of ours, and the user's mimeapps.list choosing it.
class TestShellOpen : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QString m_work;

    // The document's content is the exit code the opener script will return.
    QString doc(const QString& name, const QByteArray& exitCode) {
        const QString path = m_work + QLatin1Char('/') + name;
        writeFile(path, exitCode);
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        const QString root = m_home.path();
        const QString data = root + QLatin1String("/data");
        // Redirects user data, user config and system config lookups into the temporary tree
        // before anything reads them.
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + QLatin1String("/config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", (root + QLatin1String("/etc")).toUtf8());

        writeFile(data + QLatin1String("/mime/packages/tessaro-test.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                  "  <mime-type type=\"application/x-tessaro-test\">\n"
                  "    <comment>Tessaro test document</comment>\n"
                  "    <glob pattern=\"*.tsrtest\"/>\n"
                  "  </mime-type>\n"
                  "</mime-info>\n");
        // The opener records where and with what it ran, takes a moment, and ends
        // with the code the document holds.
        const QString opener = root + QLatin1String("/bin dir/opener.sh");
        // The opener's folder name contains a space, so the Exec line below quotes its path. The
        // 0.3 s sleep keeps the program running long enough for the waiting tests to see events,
        // and "$@" is written one argument per line.
        writeFile(opener,
                  "#!/bin/sh\n"
                  "pwd > \"$1.cwd\"\n"
                  "sleep 0.3\n"
                  "printf '%s\\n' \"$@\" > \"$1.args\"\n"
                  "exit $(cat \"$1\")\n",
                  true);
        writeFile(data + QLatin1String("/applications/tessaro-test.desktop"),
                  "[Desktop Entry]\n"
                  "Type=Application\n"
                  "Name=Test Opener\n"
                  "Exec=\"" +
                      opener.toUtf8() +
                      "\" %f\n"
                      "MimeType=application/x-tessaro-test;\n");
        // A system-wide default that the user's list overrides.
        writeFile(data + QLatin1String("/applications/other.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/false %f\n");
        // The system-level list names other.desktop as the default.
        writeFile(root + QLatin1String("/etc/mimeapps.list"),
                  "[Default Applications]\napplication/x-tessaro-test=other.desktop\n");
        // Entries that list the type themselves: one the user took off the list.
        writeFile(data + QLatin1String("/applications/lister.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Lister\nExec=/bin/true %U\n"
                  "MimeType=text/plain;application/x-tessaro-test;\n");
        // Like lister, this entry lists the type itself, but the user's list removes it.
        writeFile(data + QLatin1String("/applications/unwanted.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Unwanted\nExec=/bin/true %f\n"
                  "MimeType=application/x-tessaro-test;\n");
        // missing.desktop has no entry file, so tessaro-test.desktop becomes the usable user
        // default, and unwanted.desktop is dropped by Removed Associations.
        writeFile(root + QLatin1String("/config/mimeapps.list"),
                  "[Default Applications]\n"
                  "application/x-tessaro-test=missing.desktop;tessaro-test.desktop\n"
                  "[Removed Associations]\n"
                  "application/x-tessaro-test=unwanted.desktop\n");
        m_work = root + QLatin1String("/work");
        QDir().mkpath(m_work);

        QMimeDatabase db;
        QCOMPARE(
            db.mimeTypeForFile(m_work + QLatin1String("/x.tsrtest"), QMimeDatabase::MatchExtension)
                .name(),
            QLatin1String(kTestType));
    }

    void defaultApplicationFollowsTheUsersList() {
        // With missing.desktop skipped, the user's choice beats the system's other.desktop; an
        // unknown type gives no application.
        const auto app = DefaultApplication(QLatin1String(kTestType));
        QVERIFY(app);
        QCOMPARE(app->Name, QStringLiteral("Test Opener"));
        QVERIFY(!DefaultApplication(QStringLiteral("application/x-tessaro-unknown")));
    }

    void applicationsForAType() {
        // Defaults first (the user's, then the system's), then the entries that
        // list the type; removed ones and unusable ones never, each once.
        QStringList names;
        for (const TDesktopApplication& app : ApplicationsFor(QLatin1String(kTestType)))
            names << app.Name;
        // Other has no MimeType line and appears only as the system default, Lister appears
        // because it lists the type, and Unwanted is left out.
        QCOMPARE(names, (QStringList{"Test Opener", "Other", "Lister"}));
        QVERIFY(ApplicationsFor(QStringLiteral("application/x-tessaro-unknown")).isEmpty());
    }

    void startedApplicationGetsTheNameAsOneArgument() {
        // A name full of what a shell would act on reaches the program unchanged.
        const QString file = doc(QStringLiteral("it's $(touch pwned); `id` & x.tsrtest"), "0");
        const auto apps = ApplicationsFor(QLatin1String(kTestType));
        QVERIFY(!apps.isEmpty());
        QVERIFY(StartApplication(apps.first(), file));
        QFile args(file + QLatin1String(".args"));
        QTRY_VERIFY_WITH_TIMEOUT(args.size() > 0, 10000);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The args file holds exactly one line, the full path, so the name was neither split nor
        // expanded; no "pwned" file may exist in the work folder or the current one.
        QCOMPARE(QString::fromUtf8(args.readAll()), file + QLatin1Char('\n'));
        QVERIFY(!QFile::exists(m_work + QLatin1String("/pwned")));
        QVERIFY(!QFile::exists(QStringLiteral("pwned")));
    }

    void waitReturnsTheExitCode_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::newRow("three") << QByteArray("3") << 3;
        QTest::newRow("zero") << QByteArray("0") << 0;
    }
    void waitReturnsTheExitCode() {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        const QString path = doc(QStringLiteral("report %1.tsrtest").arg(code), content);
        // The arguments are target, verb, parameters, working folder and wait. With wait set, the
        // program's exit code is returned.
        QCOMPARE(ShellOpen(path, QStringLiteral("open"), QString(), m_home.path(), true), code);
        // The document reached the program as one argument, in the asked folder.
        QCOMPARE(readFile(path + QLatin1String(".args")), path + QLatin1Char('\n'));
        // The script's pwd output is compared with the canonical form of the requested folder.
        QCOMPARE(readFile(path + QLatin1String(".cwd")).trimmed(),
                 QDir(m_home.path()).canonicalPath());
    }

    // While waiting, the program's own timers keep running.
    void waitingKeepsEventsFlowing() {
        const QString path = doc(QStringLiteral("events.tsrtest"), "7");
        bool fired = false;
        // The 20 ms timer falls inside the script's 0.3 s sleep, so it can only fire if ShellOpen
        // keeps processing events while it waits.
        QTimer::singleShot(20, this, [&] { fired = true; });
        QCOMPARE(ShellOpen(path, QString(), QString(), QString(), true), 7);
        QVERIFY(fired);
        QVERIFY(QFile::exists(path + QLatin1String(".args")));
    }

    void programGetsItsParameters() {
        const QString prog = m_work + QLatin1String("/prog.sh");
        // The script writes args.txt relative to its working folder, which m_work sets below.
        writeFile(prog, "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\nexit 5\n", true);
        // Double quotes group "two words" into one argument, single quotes stay as plain
        // characters, and nothing is expanded.
        const QString parameters = QStringLiteral("one \"two words\" 'three;$(x)'");
        QCOMPARE(ShellOpen(prog, QString(), parameters, m_work, true), 5);
        QCOMPARE(readFile(m_work + QLatin1String("/args.txt")),
                 QStringLiteral("one\ntwo words\n'three;$(x)'\n"));
    }

    void withoutWaitTheProgramStillRuns() {
        const QString path = doc(QStringLiteral("detached.tsrtest"), "0");
        // Without wait, kShellStarted comes back at once, and the program still writes its args
        // file later.
        QCOMPARE(ShellOpen(path, QStringLiteral("open"), QString(), QString(), false),
                 kShellStarted);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path + QLatin1String(".args")), 5000);
    }

    void failures_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<bool>("wait");
        // Every row must give -1: a missing file with or without wait, an empty target, the verb
        // "edit" on /bin/sh, and a file no application claims.
        QTest::newRow("missing file")
            << QStringLiteral("/nonexistent/x.tsrtest") << QString() << true;
        QTest::newRow("missing, no wait")
            << QStringLiteral("/nonexistent/x.txt") << QString() << false;
        QTest::newRow("empty") << QString() << QString() << true;
        QTest::newRow("unknown verb")
            << QStringLiteral("/bin/sh") << QStringLiteral("edit") << true;
        QTest::newRow("no application")
            << QStringLiteral("%1/nothing.tsrunknown") << QString() << true;
    }
    void failures() {
        QFETCH(QString, target);
        QFETCH(QString, verb);
        QFETCH(bool, wait);
        if (target.contains(QLatin1String("%1"))) {
            // The placeholder row becomes a real file in the work folder.
            target = target.arg(m_work);
            // Binary bytes: a text would be text/plain, which an editor
            // installed on the machine (vim, say) opens.
            writeFile(target, QByteArray("\x00\x01\x02\xff\xfe", 5));
        }
        QCOMPARE(ShellOpen(target, verb, QString(), QString(), wait), -1);
    }

    void execArguments_data() {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("args");
        // The file path contains a space, which must survive every expansion.
        const QString f = QStringLiteral("/d/a b.txt");
        QTest::newRow("file code") << "viewer --new %f" << QStringList{"viewer", "--new", f};
        // %U yields a file URL of the path, and the quoted program row shows %F passing the path
        // as is.
        QTest::newRow("url code") << "viewer %U" << QStringList{"viewer", "file:///d/a b.txt"};
        QTest::newRow("quoted program") << "\"/opt/my app/run\" \"a \\\"q\\\"\" %F"
                                        << QStringList{"/opt/my app/run", "a \"q\"", f};
        // %c expands to Name, %k to the entry path, %i to "--icon" plus the Icon value, and %% to
        // a literal percent sign.
        QTest::newRow("name, entry, icon, percent")
            << "run %c %k %i 100%%"
            << QStringList{"run", "Viewer", "/apps/v.desktop", "--icon", "v-icon", "100%", f};
        // With no file code, the path is appended; %d and %m are dropped, and an unterminated
        // quote or an empty Exec gives an empty list.
        QTest::newRow("no file code appends") << "run" << QStringList{"run", f};
        QTest::newRow("deprecated codes dropped") << "run %d %m %f" << QStringList{"run", f};
        QTest::newRow("unterminated quote") << "run \"oops %f" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void execArguments() {
        QFETCH(QString, exec);
        QFETCH(QStringList, args);
        // Fields in order: entry path, name, icon, Exec line.
        TDesktopApplication app{QStringLiteral("/apps/v.desktop"), QStringLiteral("Viewer"),
                                QStringLiteral("v-icon"), exec};
        QCOMPARE(ExecArguments(app, QStringLiteral("/d/a b.txt")), args);
    }
};

QTEST_GUILESS_MAIN(TestShellOpen)
#include "tst_shellopen.moc"
