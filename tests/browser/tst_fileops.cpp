// Copy, move, trash, undo, shortcuts, direct delete and new folders on real
// temporary folders.
#include "browser/fileopengine.h"
#include "browser/newfolder.h"
#include "browser/shelllink.h"
#include "browser/shfileoperator.h"
#include "browser/trash.h"
#include "platform/fsops.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace tessaro;

namespace {

void write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(data);
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every entry below `root` as "relative path -> content or link text".
QMap<QByteArray, QByteArray> tree(const QString& root) {
    QMap<QByteArray, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        const QByteArray rel = QFile::encodeName(QDir(root).relativeFilePath(p));
        if (fi.isSymLink()) {
            // Links inside the tree compare by where they lead within it.
            const QString target = fi.symLinkTarget();
            out[rel] =
                "link:" + QFile::encodeName(target.startsWith(root + '/') || target == root
                                                ? "<tree>/" + QDir(root).relativeFilePath(target)
                                                : target);
        } else if (fi.isDir())
            out[rel] = "dir";
        else
            out[rel] = read(p);
    }
    return out;
}

} // namespace

class TestFileOps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void copyTreeKeepsEverything();
    void badSources_data();
    void badSources();
    void conflicts_data();
    void conflicts();
    void applyToAllAsksOnce();
    void copyOntoItsOwnFolderMakesASecond();
    void moveAndUndo();
    void trashAndRestore();
    void threadFreesItselfAndUndoes();
    void shortcutNames_data();
    void shortcutNames();
    void shortcutsTwiceAndThreeTimes();
    void loadLink();
    void directDeleteStaysInside();
    void newFolders_data();
    void newFolders();

private:
    QTemporaryDir m_data;
};

void TestFileOps::initTestCase() {
    // The trash of these tests lives in a temporary data folder on /tmp's file system.
    QVERIFY(m_data.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
}

void TestFileOps::copyTreeKeepsEverything() {
    QTemporaryDir src, dst;
    const QString root = src.path() + "/tree";
    write(root + "/a.txt", "alpha");
    write(root + "/sub/deep/b.bin", QByteArray(300000, 'x'));
    write(root + "/line\nbreak.txt", "newline name");
    write(root + "/.hidden", "hidden");
    QDir().mkpath(root + "/empty");
    // A name that is not UTF-8 and a link loop back to the tree's own top.
    const QByteArray bad = QFile::encodeName(root) + "/caf\xe9.txt";
    FILE* f = fopen(bad.constData(), "w");
    QVERIFY(f);
    fputs("latin1 name", f);
    fclose(f);
    QVERIFY(QFile::link("..", root + "/sub/loop"));
    QVERIFY(QFile::link("/nonexistent/target", root + "/dangling"));
    QFile::setPermissions(root + "/a.txt", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TFileOpEngine engine;
    QVERIFY2(engine.Copy({root}, dst.path()), qPrintable(engine.Errors().join('\n')));
    const auto copied = tree(dst.path() + "/tree");
    const auto original = tree(root);
    QCOMPARE(copied.keys(), original.keys());
    for (const QByteArray& k : original.keys())
        QVERIFY2(copied[k] == original[k], k.constData());
    // QFile cannot name it; the bytes must have survived as they were.
    const QByteArray copiedBad = QFile::encodeName(dst.path()) + "/tree/caf\xe9.txt";
    char got[32] = {};
    FILE* in = fopen(copiedBad.constData(), "r");
    QVERIFY(in);
    QVERIFY(fgets(got, sizeof got, in));
    fclose(in);
    QCOMPARE(QByteArray(got), QByteArray("latin1 name"));
    platform::removeTree(bad);
    platform::removeTree(copiedBad);
    QVERIFY(QFileInfo(dst.path() + "/tree/a.txt").permissions() & QFile::ExeOwner);
    QCOMPARE(engine.Progress().DoneBytes, qint64(5 + 300000 + 12 + 6 + 11));
    QCOMPARE(engine.UndoRecord().Created.size(), 1);
}

void TestFileOps::badSources_data() {
    QTest::addColumn<QString>("source"); // relative to the source folder
    QTest::addColumn<QString>("target"); // relative to the source folder; "" = elsewhere
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << "nothing.txt"
                                  << ""
                                  << "No such file";
    QTest::newRow("folder into itself") << "dir"
                                        << "dir"
                                        << "into itself";
    QTest::newRow("folder into its child") << "dir"
                                           << "dir/inner"
                                           << "into itself";
    QTest::newRow("missing target") << "dir"
                                    << "no/such/folder"
                                    << "target folder does not exist";
    QTest::newRow("unreadable file") << "locked.txt"
                                     << ""
                                     << "Permission denied";
}

void TestFileOps::badSources() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, message);
    if (source == "locked.txt" && ::geteuid() == 0)
        QSKIP("root reads files without read permission");
    QTemporaryDir src, dst;
    write(src.path() + "/dir/inner/f.txt", "f");
    write(src.path() + "/locked.txt", "secret");
    QFile::setPermissions(src.path() + "/locked.txt", QFileDevice::Permissions());
    const QString to = target.isEmpty() ? dst.path() : src.path() + '/' + target;
    const auto before = tree(src.path());
    for (bool move : {false, true}) {
        if (move && source == "locked.txt")
            break; // renaming needs no read permission
        TFileOpEngine engine;
        const bool ok =
            move ? engine.Move({src.path() + '/' + source, src.path() + "/dir/inner/f.txt"}, to)
                 : engine.Copy({src.path() + '/' + source}, to);
        QVERIFY(!ok);
        QCOMPARE(engine.Errors().size(), 1);
        QVERIFY2(engine.Errors().first().contains(message), qPrintable(engine.Errors().first()));
        if (move)
            break;
        // The source tree is untouched and nothing half-made is left behind.
        QCOMPARE(tree(src.path()), before);
        if (target.isEmpty())
            QVERIFY(QDir(dst.path()).isEmpty());
    }
}

void TestFileOps::conflicts_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("kept");   // content under the old name afterwards
    QTest::addColumn<QByteArray>("second"); // content of "Copy 1 of f.txt", or empty
    QTest::addColumn<bool>("otherCopied");  // the entry after the conflict
    QTest::newRow("replace") << int(TConflictAnswer::Replace) << QByteArray("new") << QByteArray()
                             << true;
    QTest::newRow("skip") << int(TConflictAnswer::Skip) << QByteArray("old") << QByteArray()
                          << true;
    QTest::newRow("keep both") << int(TConflictAnswer::KeepBoth) << QByteArray("old")
                               << QByteArray("new") << true;
    QTest::newRow("cancel") << int(TConflictAnswer::Cancel) << QByteArray("old") << QByteArray()
                            << false;
}

void TestFileOps::conflicts() {
    QFETCH(int, answer);
    QFETCH(QByteArray, kept);
    QFETCH(QByteArray, second);
    QFETCH(bool, otherCopied);
    for (bool move : {false, true}) {
        QTemporaryDir src, dst;
        write(src.path() + "/f.txt", "new");
        write(src.path() + "/z.txt", "z");
        write(dst.path() + "/f.txt", "old");
        TFileOpEngine engine;
        int asked = 0;
        engine.OnConflict = [&](const TConflict& c) {
            ++asked;
            [&] { QCOMPARE(c.Target, dst.path() + "/f.txt"); }();
            return TConflictReply{TConflictAnswer(answer), false};
        };
        const QStringList sources{src.path() + "/f.txt", src.path() + "/z.txt"};
        move ? engine.Move(sources, dst.path()) : engine.Copy(sources, dst.path());
        QCOMPARE(asked, 1);
        QCOMPARE(read(dst.path() + "/f.txt"), kept);
        QCOMPARE(QFile::exists(dst.path() + "/Copy 1 of f.txt"), !second.isEmpty());
        if (!second.isEmpty())
            QCOMPARE(read(dst.path() + "/Copy 1 of f.txt"), second);
        QCOMPARE(QFile::exists(dst.path() + "/z.txt"), otherCopied);
        // A move takes away only what it placed; a skipped source stays.
        const bool placed =
            answer == int(TConflictAnswer::Replace) || answer == int(TConflictAnswer::KeepBoth);
        if (move)
            QCOMPARE(QFile::exists(src.path() + "/f.txt"), !placed);
        QCOMPARE(QDir(dst.path()).entryList(QDir::Hidden | QDir::Files).filter(".part").size(), 0);
    }
}

void TestFileOps::applyToAllAsksOnce() {
    QTemporaryDir src, dst;
    for (const char* n : {"a", "b", "c"}) {
        write(src.path() + "/d/" + n, "new");
        write(dst.path() + "/d/" + n, "old");
    }
    write(src.path() + "/d/fresh", "fresh");
    TFileOpEngine engine;
    int asked = 0;
    engine.OnConflict = [&](const TConflict&) {
        ++asked;
        return TConflictReply{TConflictAnswer::Replace, true};
    };
    QVERIFY(engine.Copy({src.path() + "/d"}, dst.path()));
    // The folder merges, and the one answer covers the three files inside.
    QCOMPARE(asked, 1);
    for (const char* n : {"a", "b", "c"})
        QCOMPARE(read(dst.path() + "/d/" + n), QByteArray("new"));
    QCOMPARE(read(dst.path() + "/d/fresh"), QByteArray("fresh"));
}

void TestFileOps::copyOntoItsOwnFolderMakesASecond() {
    QTemporaryDir dir;
    write(dir.path() + "/r.txt", "r");
    TFileOpEngine engine;
    QVERIFY(engine.Copy({dir.path() + "/r.txt"}, dir.path()));
    QVERIFY(engine.Copy({dir.path() + "/r.txt"}, dir.path()));
    QCOMPARE(read(dir.path() + "/Copy 1 of r.txt"), QByteArray("r"));
    QCOMPARE(read(dir.path() + "/Copy 2 of r.txt"), QByteArray("r"));
    TFileOpEngine mover;
    QVERIFY(mover.Move({dir.path() + "/r.txt"}, dir.path()));
    QCOMPARE(read(dir.path() + "/r.txt"), QByteArray("r"));
}

void TestFileOps::moveAndUndo() {
    QTemporaryDir src, dst;
    write(src.path() + "/m/one.txt", "1");
    write(src.path() + "/two.txt", "2");
    const auto before = tree(src.path());
    TFileOpEngine engine;
    QVERIFY(engine.Move({src.path() + "/m", src.path() + "/two.txt"}, dst.path()));
    QCOMPARE(read(dst.path() + "/m/one.txt"), QByteArray("1"));
    QVERIFY(QDir(src.path()).isEmpty());
    TFileOpEngine undo;
    QVERIFY(undo.Undo(engine.UndoRecord()));
    QCOMPARE(tree(src.path()), before);
    QVERIFY(QDir(dst.path()).isEmpty());
}

void TestFileOps::trashAndRestore() {
    QTemporaryDir dir;
    const QString name = "to trash\nwith newline %.txt";
    write(dir.path() + '/' + name, "keep me");
    write(dir.path() + "/folder/inside.txt", "inside");
    TFileOpEngine engine;
    QVERIFY2(engine.MoveToTrash({dir.path() + '/' + name, dir.path() + "/folder"}),
             qPrintable(engine.Errors().join('\n')));
    QVERIFY(QDir(dir.path()).isEmpty());
    const QString trash = QFile::decodeName(TTrash::HomeTrash());
    QCOMPARE(trash, m_data.path() + "/Trash");
    QCOMPARE(read(trash + "/files/" + name), QByteArray("keep me"));
    const QByteArray info = read(trash + "/info/" + name + ".trashinfo");
    QVERIFY2(info.startsWith(
                 "[Trash Info]\nPath=" + QFile::encodeName(dir.path()).toPercentEncoding("/") +
                 "/to%20trash%0Awith%20newline%20%25.txt\nDeletionDate="),
             info.constData());

    // Other programs see it: GLib's trash listing, where it can list at all.
    if (!QStandardPaths::findExecutable("gio").isEmpty()) {
        QProcess gio;
        gio.start("gio", {"trash", "--list"});
        QVERIFY(gio.waitForFinished(20000));
        if (gio.exitCode() == 0)
            QVERIFY2(gio.readAllStandardOutput().contains("folder"), "not in gio's list");
        else
            qWarning("gio cannot list the trash here (%s)",
                     gio.readAllStandardError().trimmed().constData());
    }

    TFileOpEngine undo;
    QVERIFY(undo.Undo(engine.UndoRecord()));
    QCOMPARE(read(dir.path() + '/' + name), QByteArray("keep me"));
    QCOMPARE(read(dir.path() + "/folder/inside.txt"), QByteArray("inside"));
    QVERIFY(QDir(trash + "/info").isEmpty());

    // A missing entry is an error that names it, not a silent success.
    TFileOpEngine missing;
    QVERIFY(!missing.MoveToTrash({dir.path() + "/gone"}));
    QVERIFY(missing.Errors().value(0).contains(dir.path() + "/gone"));
}

void TestFileOps::threadFreesItselfAndUndoes() {
    QTemporaryDir src, dst;
    write(src.path() + "/t.txt", "t");
    auto* op = new TShFileOperator;
    QPointer<TShFileOperator> alive(op);
    QSignalSpy done(op, &TShFileOperator::Done);
    op->AddNames(src.path(), {"t.txt"});
    op->TargetFolder = dst.path();
    op->StartCopy();
    QVERIFY(done.wait(30000));
    QCOMPARE(done.first().at(1).toStringList(), QStringList());
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(read(dst.path() + "/t.txt"), QByteArray("t"));
    QVERIFY(TShFileOperator::CanUndo());
    QCOMPARE(TShFileOperator::UndoOperation(), int(TShFileOperator::opCopy));

    auto* undo = new TShFileOperator;
    QSignalSpy undone(undo, &TShFileOperator::Done);
    QVERIFY(undo->StartUndo());
    QVERIFY(undone.wait(30000));
    QVERIFY(!QFile::exists(dst.path() + "/t.txt"));
    QVERIFY(!TShFileOperator::CanUndo());
    QVERIFY(!(new TShFileOperator)->StartUndo());
    TShFileOperator::WaitForAll();
}

void TestFileOps::shortcutNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("file") << "/data/report.txt"
                          << "Shortcut to report";
    QTest::newRow("two extensions") << "/data/a.tar.gz"
                                    << "Shortcut to a.tar";
    QTest::newRow("folder") << "/home/user/Documents/"
                            << "Shortcut to Documents";
    QTest::newRow("hidden name") << "/home/user/.bashrc"
                                 << "Shortcut to .bashrc";
    QTest::newRow("odd characters") << "/data/a|b.txt"
                                    << "Shortcut to dataa|b.txt";
    QString root = QStorageInfo("/").name();
    QTest::newRow("root") << "/"
                          << "Shortcut to " + (root.isEmpty() ? QString("Root") : root);
}

void TestFileOps::shortcutNames() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(ShortcutName(path), name);
}

void TestFileOps::shortcutsTwiceAndThreeTimes() {
    QTemporaryDir dir;
    write(dir.path() + "/data/report.txt", "r");
    const QString links = dir.path() + "/links/made/now";
    for (int i = 0; i < 3; ++i) {
        QString error;
        QVERIFY2(TShFileOperator::CreateLinks({dir.path() + "/data/report.txt"}, links, &error),
                 qPrintable(error));
    }
    QCOMPARE(QDir(links).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList({"Copy 1 of Shortcut to report", "Copy 2 of Shortcut to report",
                          "Shortcut to report"}));
    for (const QString& n : QDir(links).entryList(QDir::Files))
        QCOMPARE(QFileInfo(links + '/' + n).symLinkTarget(), dir.path() + "/data/report.txt");
    // A blank in the target is quoted in TargetPath but not in the link.
    write(dir.path() + "/with blank.txt", "b");
    QVERIFY(TShFileOperator::CreateLinks({dir.path() + "/with blank.txt"}, links));
    QCOMPARE(QFileInfo(links + "/Shortcut to with blank").symLinkTarget(),
             dir.path() + "/with blank.txt");
    // The first failure ends the operation.
    QFile::setPermissions(links, QFile::ReadOwner | QFile::ExeOwner);
    if (::geteuid() != 0)
        QVERIFY(!TShFileOperator::CreateLinks({dir.path() + "/data/report.txt"}, links));
    QFile::setPermissions(links, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestFileOps::loadLink() {
    QTemporaryDir dir;
    write(dir.path() + "/plain.txt", "p");
    QVERIFY(QFile::link(dir.path() + "/plain.txt", dir.path() + "/link"));
    TShellLink link(dir.path() + "/link");
    QCOMPARE(link.TargetPath, dir.path() + "/plain.txt");
    QCOMPARE(link.WorkingFolder, dir.path());
    try {
        TShellLink notALink(dir.path() + "/plain.txt");
        QFAIL("a plain file loaded as a link");
    } catch (const EAbort& e) {
        QCOMPARE(QString(e.what()), QString("Incorrect format of the link"));
    }
}

void TestFileOps::directDeleteStaysInside() {
    QTemporaryDir dir, outside;
    const QString coll = dir.path() + "/coll3";
    write(coll + "/fat.ini", "[Clips]");
    write(coll + "/_thumbnails/x.jpg", "jpg");
    write(coll + "/sub/deeper/.hidden", "h");
    write(outside.path() + "/precious.txt", "precious");
    QVERIFY(QFile::link(outside.path(), coll + "/link-to-outside"));
    QVERIFY(QFile::link(outside.path() + "/precious.txt", coll + "/sub/file-link"));
    write(dir.path() + "/loose.txt", "loose");

    auto* op = new TShFileOperator;
    QSignalSpy done(op, &TShFileOperator::Done);
    op->Sources = {coll, dir.path() + "/loose.txt", dir.path() + "/missing"};
    op->StartDirectDelete();
    QVERIFY(done.wait(30000));
    QVERIFY(!QFileInfo::exists(coll));
    QVERIFY(!QFileInfo::exists(dir.path() + "/loose.txt"));
    QCOMPARE(read(outside.path() + "/precious.txt"), QByteArray("precious"));

    // A source that is itself a link: the link goes, its folder stays.
    QVERIFY(QFile::link(outside.path(), dir.path() + "/coll4"));
    QCOMPARE(TShFileOperator::DirectDelete({dir.path() + "/coll4"}), 0);
    QVERIFY(!QFileInfo(dir.path() + "/coll4").isSymLink());
    QCOMPARE(read(outside.path() + "/precious.txt"), QByteArray("precious"));
}

void TestFileOps::newFolders_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("folders"); // every folder below the parent afterwards
    QTest::addColumn<QString>("created");
    QTest::addColumn<bool>("error");
    QTest::newRow("a;b/c") << "a;b/c" << QStringList() << QStringList{"a", "b", "b/c"} << "a"
                           << false;
    QTest::newRow("comma") << "x, y" << QStringList() << QStringList{"x", "y"} << "x" << false;
    QTest::newRow("first exists") << "a;b" << QStringList{"a"} << QStringList{"a", "b"} << "b"
                                  << false;
    QTest::newRow("nested below existing")
        << "a/n" << QStringList{"a"} << QStringList{"a", "a/n"} << "a/n" << false;
    QTest::newRow("all exist") << "a" << QStringList{"a"} << QStringList{"a"} << "" << false;
    QTest::newRow("leaving parent")
        << "../up;ok" << QStringList() << QStringList{"ok"} << "ok" << true;
    QTest::newRow("only separators") << " ; , ;" << QStringList() << QStringList() << "" << false;
}

void TestFileOps::newFolders() {
    QFETCH(QString, typed);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, folders);
    QFETCH(QString, created);
    QFETCH(bool, error);
    QTemporaryDir top;
    const QString parent = top.path() + "/p";
    QDir().mkpath(parent);
    for (const QString& e : existing)
        QDir().mkpath(parent + '/' + e);
    const TNewFolderResult r = CreateNewFolders(parent, typed);
    QStringList found;
    QDirIterator it(parent, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(parent).relativeFilePath(it.next()));
    found.sort();
    QCOMPARE(found, folders);
    QCOMPARE(r.Created, created.isEmpty() ? QString() : parent + '/' + created);
    QCOMPARE(!r.Error.isEmpty(), error);
    QVERIFY(!QFileInfo::exists(top.path() + "/up"));
}

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
