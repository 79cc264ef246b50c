// The folder listing on real files in a temporary folder: names, masks,
// attribute rules, sort keys and their tie-breaks, the ".." entry, merging on
// refresh, archives and the trash.
#include "browser/filelisting.h"
#include "browser/trash.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;

namespace {

// Creates missing parent folders, writes size bytes of 'x', then sets the modification time to now
// minus ageDays; with secsOfDay ≥ 0 the time of day is replaced, so 3000 gives 00:50:00. QVERIFY
// here returns only from the helper, not from the test.
void touch(const QString& path, int size = 0, int ageDays = 0, int secsOfDay = -1) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    f.close();
    QDateTime t = QDateTime::currentDateTime().addDays(-ageDays);
    // The file is reopened because setFileTime works on an open file.
    if (secsOfDay >= 0)
        t.setTime(QTime(0, 0).addSecs(secsOfDay));
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.setFileTime(t, QFileDevice::FileModificationTime);
}

// File names in the listing's current order, ".." included when the listing shows it.
QStringList entryNames(const TFileListing& l) {
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << l.ItemFileName(i);
    return out;
}

} // namespace

class TestFileListing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The data home points into m_home before any test runs, so the trash the tests use lies
    // inside the temporary folder.
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + "/data")); }

    // DriveOf gives the mount point holding a path: either the path itself or a prefix followed by
    // "/". The "/" case is tested apart so the prefix never becomes "//".
    void driveOfAPath() {
        // The real mount table: the root holds everything, and a temporary
        // folder lies on a volume that is ready and holds it.
        QCOMPARE(TFileListing::DriveOf("/"), QString("/"));
        const QString drive = TFileListing::DriveOf(m_home.path());
        QVERIFY(m_home.path() == drive ||
                m_home.path().startsWith(drive == "/" ? drive : drive + "/"));
        // Ready for the real volume, not ready for a path that does not exist.
        QVERIFY(TFileListing::DriveReady(drive));
        QVERIFY(!TFileListing::DriveReady(m_home.filePath("no-such-volume")));
    }

    // readyAfter is how many probes of the target's drive fail before one passes; answers are the
    // asker's replies in order; asker says whether AskDriveNotReady is set; listed and errorText
    // are the expected outcome.
    void driveNotReadyAsked_data() {
        QTest::addColumn<int>("readyAfter"); // checks that fail before one passes
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("asker");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("errorText");
        QTest::newRow("ready: nothing asked") << 0 << QList<bool>{} << true << true << false;
        // The probe fails twice, the asker says yes both times, and the third probe (checks = 2)
        // passes, so the folder is listed.
        QTest::newRow("yes until ready") << 2 << QList<bool>{true, true} << true << true << false;
        // First failure: yes. Second failure: no. The listing gives up without an error text, and
        // the later probes are never reached.
        QTest::newRow("no gives up silently")
            << 5 << QList<bool>{true, false} << true << false << false;
        // With no one to ask, a single failed probe ends the attempt with an error text.
        QTest::newRow("nobody to ask") << 1 << QList<bool>{} << false << false << true;
    }
    void driveNotReadyAsked() {
        QFETCH(int, readyAfter);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, asker);
        QFETCH(bool, listed);
        QFETCH(bool, errorText);
        const QString before = m_home.filePath("drive-before");
        const QString target = m_home.filePath("drive-target");
        touch(before + "/old.txt");
        touch(target + "/new.txt");
        TFileListing l;
        // Hidden so each one-file listing compares without "..".
        l.ShowUpEntry = false;
        // Listed before the probe is installed, so this location is reached with the real drive
        // check.
        QVERIFY(l.SetLocation(before));
        int checks = 0;
        QStringList asked;
        // Only the target's drive can fail; with post-increment, the probe numbered readyAfter
        // (counting from 0) is the first that passes.
        l.DriveReadyProbe = [&](const QString& drive) {
            if (drive != TFileListing::DriveOf(target))
                return true;
            return checks++ >= readyAfter;
        };
        if (asker)
            l.AskDriveNotReady = [&](const QString& drive) {
                asked << drive;
                // Gives the reply for the nth question, and no once questions outrun the answers,
                // so an unexpected extra question stops the retries.
                return asked.size() <= answers.size() && answers[asked.size() - 1];
            };
        QString error;
        QCOMPARE(l.SetLocation(target, &error), listed);
        // The asker is called exactly once per prepared answer, always about the target's drive.
        QCOMPARE(asked.size(), asker ? answers.size() : 0);
        for (const QString& d : asked)
            QCOMPARE(d, TFileListing::DriveOf(target));
        QCOMPARE(!error.isEmpty(), errorText);
        // Given up, the listing is what it was.
        QCOMPARE(l.Location(), listed ? target : before);
        QCOMPARE(entryNames(l), QStringList{listed ? "new.txt" : "old.txt"});
    }

    // Only the rows below fix the matching rules: a list separated by ';' passes if any mask
    // matches, case is ignored, and "?" needs exactly one character.
    void mask_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("masks");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star dot star") << "abc"
                                       << "*.*" << true;
        QTest::newRow("star") << "a.b"
                              << "*" << true;
        QTest::newRow("list second") << "r.doc"
                                     << "*.txt;*.doc" << true;
        QTest::newRow("list none") << "r.pdf"
                                   << "*.txt;*.doc" << false;
        QTest::newRow("case") << "README.TXT"
                              << "*.txt" << true;
        // a.b.txt is expected not to match *.txt, so a star does not match the way a shell glob
        // does.
        QTest::newRow("no backtracking") << "a.b.txt"
                                         << "*.txt" << false;
        QTest::newRow("question") << "ab"
                                  << "a?" << true;
        QTest::newRow("question short") << "a"
                                        << "a?" << false;
        // A path is not split into parts: a middle part ending in .txt does not make the path
        // match.
        QTest::newRow("path part ignored") << "/x.txt/readme"
                                           << "*.txt" << false;
        // An empty name matches nothing, not even "*".
        QTest::newRow("empty name") << ""
                                    << "*" << false;
        QTest::newRow("literal longer") << "abc"
                                        << "ab" << false;
    }
    void mask() {
        QFETCH(QString, name);
        QFETCH(QString, masks);
        QFETCH(bool, matches);
        QCOMPARE(MatchesFileMask(name, masks), matches);
    }

    // Each of the four attribute places takes two characters, a letter or a middle dot (U+00B7),
    // then a space; archive comes first and hidden third.
    void attributesText() {
        const QString dot = QString(QChar(0xB7)) + ' ';
        QCOMPARE(AttributesText(0), dot + dot + dot + dot);
        QCOMPARE(AttributesText(faArchive | faHidden), "A" + dot + "H" + dot);
    }

    // Each entry is written "Name|Extension"; ".." has no extension. Plain listing splits the
    // folder my.dir like a file. With Normalize both files are named Readme, with extensions TXT
    // and txt. With UpperFolders and UnsplitFolders the folder is MY.DIR with no extension.
    void names_data() {
        QTest::addColumn<bool>("normalize");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<bool>("unsplit");
        QTest::addColumn<QStringList>("expected"); // Name|Extension of each entry, sorted
        QTest::newRow("plain") << false << false << false
                               << QStringList{"..|", "README|TXT", "Readme|TXT", "my|dir"};
        QTest::newRow("normalize")
            << true << false << false << QStringList{"..|", "Readme|TXT", "Readme|txt", "my|dir"};
        QTest::newRow("upper folders unsplit")
            << false << true << true << QStringList{"..|", "MY.DIR|", "README|TXT", "Readme|TXT"};
    }
    void names() {
        QFETCH(bool, normalize);
        QFETCH(bool, upper);
        QFETCH(bool, unsplit);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        touch(dir.filePath("README.TXT"));
        touch(dir.filePath("Readme.TXT"));
        QDir(dir.path()).mkdir("my.dir");
        TFileListing l;
        l.Options.Normalize = normalize;
        l.Options.UpperFolders = upper;
        l.Options.UnsplitFolders = unsplit;
        l.SetSortCode(1);
        QVERIFY(l.SetLocation(dir.path()));
        QStringList got;
        for (int i = 0; i < l.Count(); ++i)
            got << l.Item(i)->Name + "|" + l.Item(i)->Extension;
        // Entries after ".." are sorted so the check does not depend on how the two names that
        // differ only in case are ordered.
        std::sort(got.begin() + 1, got.end());
        std::sort(expected.begin() + 1, expected.end());
        QCOMPARE(got, expected);
    }

    void filters_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QStringList>("expected");
        // Folders come before files, and an empty mask lists the same entries as "*.*".
        QTest::newRow("all") << "*.*" << false
                             << QStringList{"..", "sub", "a.doc", "b.txt", "c.pdf"};
        QTest::newRow("empty mask")
            << "" << false << QStringList{"..", "sub", "a.doc", "b.txt", "c.pdf"};
        // Masks filter files only: sub stays listed though it matches neither mask.
        QTest::newRow("masks keep folders")
            << "*.txt;*.doc" << false << QStringList{"..", "sub", "a.doc", "b.txt"};
        // Names starting with a dot, files and folders alike, appear only with ShowHidden.
        QTest::newRow("hidden shown")
            << "*" << true << QStringList{"..", ".hid", "sub", ".h.txt", "a.doc", "b.txt", "c.pdf"};
    }
    void filters() {
        QFETCH(QString, mask);
        QFETCH(bool, hidden);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        for (const char* n : {"a.doc", "b.txt", "c.pdf", ".h.txt"})
            touch(dir.filePath(n));
        QDir(dir.path()).mkdir("sub");
        QDir(dir.path()).mkdir(".hid");
        TFileListing l;
        l.Options.ShowHidden = hidden;
        l.SetSortCode(1);
        QVERIFY(l.SetLocation(dir.path()));
        l.SetMask(mask);
        QCOMPARE(entryNames(l), expected);
        // Empty, "*" and "*.*" count as no mask.
        QCOMPARE(l.MaskActive(), !(mask.isEmpty() || mask == "*" || mask == "*.*"));
    }

    // Codes: 1 name, 2 extension, 4 size, 8 date, 9 time of day. ".." and folders lead in every
    // row, descending too.
    void sort_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        // b.txt 30 bytes, a.txt 10, c.doc 20, A.doc 20; date: a oldest; time of day: c earliest.
        QTest::newRow("name") << 1 << true
                              << QStringList{"..", "zdir", "A.doc", "a.txt", "b.txt", "c.doc"};
        // Names compare without case: A.doc and a.txt tie on name and keep the same order in both
        // directions.
        QTest::newRow("name desc")
            << 1 << false << QStringList{"..", "zdir", "c.doc", "b.txt", "A.doc", "a.txt"};
        QTest::newRow("extension then name")
            << 2 << true << QStringList{"..", "zdir", "A.doc", "c.doc", "a.txt", "b.txt"};
        QTest::newRow("size, ties by name")
            << 4 << true << QStringList{"..", "zdir", "a.txt", "A.doc", "c.doc", "b.txt"};
        // Ties stay in ascending name order even when the sort is descending: A.doc before c.doc
        // at 20 bytes each.
        QTest::newRow("size desc, folders first")
            << 4 << false << QStringList{"..", "zdir", "b.txt", "A.doc", "c.doc", "a.txt"};
        // Date ignores the time: A.doc, b.txt and c.doc are all one day old and fall back to name
        // order, although c.doc has the earliest time.
        QTest::newRow("date") << 8 << true
                              << QStringList{"..", "zdir", "a.txt", "A.doc", "b.txt", "c.doc"};
        // Time of day ignores the date: 100, 1000, 2000 and 3000 seconds give c.doc, A.doc, a.txt,
        // b.txt; a.txt is four days older yet third.
        QTest::newRow("time of day")
            << 9 << true << QStringList{"..", "zdir", "c.doc", "A.doc", "a.txt", "b.txt"};
    }
    void sort() {
        QFETCH(int, code);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        touch(dir.filePath("b.txt"), 30, 1, 3000);
        touch(dir.filePath("a.txt"), 10, 5, 2000);
        touch(dir.filePath("c.doc"), 20, 1, 100);
        touch(dir.filePath("A.doc"), 20, 1, 1000);
        QDir(dir.path()).mkdir("zdir");
        TFileListing l;
        QVERIFY(l.SetLocation(dir.path()));
        l.SetSort(quint8(code), ascending);
        QCOMPARE(entryNames(l), expected);
        // After sorting, the ".." entry is still row 0.
        QVERIFY(l.UpEntry() == l.Item(0));
    }

    // A refresh with few changes merges into the list in place: one OnChange, no OnListed, removed
    // files dropped, new files added in sort order, and existing objects kept.
    void refreshMerges() {
        QTemporaryDir dir;
        for (int i = 0; i < 5; ++i)
            touch(dir.filePath(QString("f%1.txt").arg(i)));
        TFileListing l;
        l.SetSortCode(1);
        QVERIFY(l.SetLocation(dir.path()));
        TFileObject* kept = l.Item(l.IndexOfFileName("f4.txt"));
        QSignalSpy listed(&l, &TFileListing::OnListed);
        QSignalSpy changed(&l, &TFileListing::OnChange);
        QFile::remove(dir.filePath("f0.txt"));
        QFile::remove(dir.filePath("f1.txt"));
        touch(dir.filePath("n1.txt"));
        touch(dir.filePath("n2.txt"));
        // f4.txt is rewritten with 77 bytes, so the kept object must show the new size.
        touch(dir.filePath("f4.txt"), 77);
        l.Refresh();
        QCOMPARE(listed.count(), 0); // merged, not listed again
        QCOMPARE(changed.count(), 1);
        QCOMPARE(entryNames(l),
                 (QStringList{"..", "f2.txt", "f3.txt", "f4.txt", "n1.txt", "n2.txt"}));
        QCOMPARE(l.Item(l.IndexOfFileName("f4.txt")), kept); // the same object, updated
        QCOMPARE(kept->Size, 77);
    }

    // With 60 new files the refresh lists the folder again, raising OnListed; 61 is the 60 files
    // plus "..".
    void refreshManyNewListsAgain() {
        QTemporaryDir dir;
        TFileListing l;
        QVERIFY(l.SetLocation(dir.path()));
        for (int i = 0; i < 60; ++i)
            touch(dir.filePath(QString("n%1").arg(i)));
        QSignalSpy listed(&l, &TFileListing::OnListed);
        l.Refresh();
        QCOMPARE(listed.count(), 1);
        QCOMPARE(l.Count(), 61);
    }

    // Details are filled only for the rows asked for: ComputeDetails(0, 1) covers rows 0 and 1,
    // not row 2, and an end past the last row (99) is accepted.
    void highlightOnlyForComputedRows() {
        QTemporaryDir dir;
        touch(dir.filePath("a.txt"));
        touch(dir.filePath("b.bin"));
        TFileListing l;
        l.Options.UseHighlight = true;
        l.Options.DefaultColor = 0x111111;
        l.Options.Rules.AddRule("txt", 0x0000FF, 0);
        // The matcher checks whether the extension is in the rule's ';'-separated list, ignoring
        // case.
        l.Options.Matcher = [](const QString& ext, const QString& list) {
            return list.split(';').contains(ext, Qt::CaseInsensitive);
        };
        l.SetSortCode(1);
        QVERIFY(l.SetLocation(dir.path()));
        QVERIFY(!(l.Item(1)->StateFlags & TFileObject::DetailsReady));
        l.ComputeDetails(0, 1);
        QVERIFY(l.Item(1)->StateFlags & TFileObject::DetailsReady);
        QVERIFY(!(l.Item(2)->StateFlags & TFileObject::DetailsReady));
        // a.txt matches the "txt" rule and takes its color; b.bin, matching no rule, gets
        // DefaultColor.
        QCOMPARE(l.Item(1)->HighlightColor, 0x0000FFu);
        l.ComputeDetails(2, 99);
        QCOMPARE(l.Item(2)->HighlightColor, 0x111111u);
        QVERIFY(!l.Item(1)->DateText.isEmpty());
    }

    void archiveMembers() {
        if (QStandardPaths::findExecutable("zip").isEmpty() &&
            QStandardPaths::findExecutable("python3").isEmpty())
            QSKIP("no zip tool");
        QTemporaryDir dir;
        touch(dir.filePath("src/doc/readme.txt"), 500);
        touch(dir.filePath("src/empty.txt"), 0);
        const QString zip = dir.filePath("pack.zip");
        QProcess p;
        p.setWorkingDirectory(dir.filePath("src"));
        // The archive is built with Python's zipfile from inside src, so the members are named
        // doc/readme.txt and empty.txt.
        p.start("python3",
                {"-c",
                 "import zipfile,sys;z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED);"
                 "z.write('doc/readme.txt');z.write('empty.txt');z.close()",
                 zip});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
        TFileListing l;
        l.SetSortCode(1);
        QVERIFY(l.SetLocation(zip));
        QCOMPARE(l.LocationKind(), lkArchive);
        QCOMPARE(entryNames(l), (QStringList{"..", "readme.txt"})); // the empty member is left out
        // Folder holds the member's folder inside the archive, with a trailing slash; the full
        // path joins the archive path and the member path, and the parent of an archive is the
        // folder that holds it.
        QCOMPARE(l.Item(1)->Folder, QString("doc/"));
        QCOMPARE(l.Item(1)->Size, 500);
        QCOMPARE(l.ItemFullPath(1), zip + "/doc/readme.txt");
        QCOMPARE(l.ParentLocation(), dir.path());
        // A file that is no archive lists nothing.
        QCOMPARE(TFileListing::KindOf(dir.filePath("src/doc/readme.txt")), lkUnknown);
    }

    // TTrash::Move puts the file into the trash under the data home; the trash listing shows it
    // under its original name, with Folder set to where it came from.
    void trashListsOriginalNames() {
        QTemporaryDir dir;
        touch(m_home.path() + "/data/x", 0); // the data home exists
        const QString victim = m_home.path() + "/data/victim.txt";
        touch(victim, 3);
        TTrashRecord record;
        QString error;
        QVERIFY2(TTrash::Move(QFile::encodeName(victim), &record, &error), qPrintable(error));
        TFileListing l;
        QVERIFY(l.SetLocation(TFileListing::TrashLocation()));
        QCOMPARE(l.LocationKind(), lkRecycleBin);
        const int row = l.IndexOfFileName("victim.txt");
        QVERIFY(row > 0);
        QCOMPARE(l.Item(row)->Folder, m_home.path() + "/data");
        // The trash sits below the desktop.
        QCOMPARE(l.ParentLocation(), TFileListing::DesktopLocation());
    }

    // The parent chain runs /usr/share, /usr, /, computer, desktop; the desktop has no parent and
    // gives an empty string.
    void locations_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("parent");
        QTest::newRow("desktop") << TFileListing::DesktopLocation() << QString();
        QTest::newRow("computer") << TFileListing::ComputerLocation()
                                  << TFileListing::DesktopLocation();
        QTest::newRow("root") << "/" << TFileListing::ComputerLocation();
        QTest::newRow("folder") << "/usr/share"
                                << "/usr";
        QTest::newRow("top folder") << "/usr"
                                    << "/";
    }
    void locations() {
        QFETCH(QString, location);
        QFETCH(QString, parent);
        QCOMPARE(TFileListing::ParentOf(location), parent);
    }

    // The computer location lists volumes; the root is found by its ItemID "/".
    void computerListsRoot() {
        TFileListing l;
        QVERIFY(l.SetLocation(TFileListing::ComputerLocation()));
        QCOMPARE(l.LocationKind(), lkComputer);
        bool root = false;
        for (int i = 0; i < l.Count(); ++i)
            root = root || l.Item(i)->ItemID == "/";
        QVERIFY(root);
    }

    // A failed SetLocation names the missing path in its error and leaves the old location in
    // place.
    void missingLocationRefused() {
        TFileListing l;
        QVERIFY(l.SetLocation(m_home.path()));
        QString error;
        QVERIFY(!l.SetLocation(m_home.path() + "/nope", &error));
        QVERIFY(error.contains("nope"));
        QCOMPARE(l.LocationPath(), m_home.path());
    }

    // A file is added after the first listing; EnumerateAsync lists again in the background and
    // raises OnListed when it is done, so 22 is 21 files plus "..".
    void asyncListing() {
        QTemporaryDir dir;
        for (int i = 0; i < 20; ++i)
            touch(dir.filePath(QString("f%1").arg(i)));
        TFileListing l;
        QVERIFY(l.SetLocation(dir.path()));
        touch(dir.filePath("late"));
        QSignalSpy listed(&l, &TFileListing::OnListed);
        l.EnumerateAsync();
        QVERIFY(listed.wait(5000));
        QCOMPARE(l.Count(), 22);
    }

    // mfoRefresh reads the file from disk: size and the name without its extension.
    void makeFileObject() {
        QTemporaryDir dir;
        touch(dir.filePath("big.bin"), 1234);
        TListingOptions o;
        bool found = false;
        std::unique_ptr<TFileObject> f(
            MakeFileObject(dir.filePath("big.bin"), mfoRefresh, o, &found));
        QVERIFY(found);
        QCOMPARE(f->Size, 1234);
        QCOMPARE(f->Name, QString("big"));
        QVERIFY(f->Folder.isEmpty()); // option 128
        std::unique_ptr<TFileObject> m(
            MakeFileObject(dir.filePath("gone.txt"), mfoRefresh, o, &found));
        QVERIFY(!found);
        QVERIFY(m->isMissing());
        QCOMPARE(m->Extension, QString("txt"));
        // mfoClip fills Folder with the file's folder.
        std::unique_ptr<TFileObject> c(MakeFileObject(dir.filePath("big.bin"), mfoClip, o, &found));
        QCOMPARE(c->Folder, dir.path());
        QCOMPARE(c->Size, 0); // a clip's entry reads nothing from disk
    }

private:
    // Holds the data home and the drive test folders for the whole run.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestFileListing)
#include "tst_filelisting.moc"
