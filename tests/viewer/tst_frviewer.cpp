// The preview frame's rules on the offscreen platform: which selections are
// previewed automatically, reloading only changed files, and a save that fails
// giving the overwritten file back.

#include "customization/cstactionlist.h"
#include "docking/ui/mainservices.h"
#include "platform/registry.h"
#include "settings/config.h"
#include "settings/localtimer.h"
#include "settings/ui/messagebox.h"
#include "support/nullmainservices.h"
#include "viewer/ui/frviewer.h"
#include "viewer/ui/viewcontrols.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tessaro;

namespace {

// Keeps the caret position the viewer reports.
class Services final : public test::NullMainServices {
public:
    // Keeps only the latest text the viewer passes, replacing any earlier one.
    void ShowClipPosition(const QString& text) override { Position = text; }
    QString Position;
};

// Members are destroyed in reverse order, so the viewer goes before the timer, services and config
// it holds pointers to, and the temporary directory, declared first, is removed last.
struct Fixture {
    QTemporaryDir dir;
    platform::Registry registry;
    std::unique_ptr<TConfig> config;
    Services services;
    TLocalTimer timer;
    std::unique_ptr<TfrViewer> viewer;
    // Paths that the viewer's IsRemovable callback reports as removable; a test adds to it after
    // the fixture is built.
    QStringList removable;

    Fixture() {
        TConfigEnvironment env;
        env.ExecutablePath = QStringLiteral(TESSARO_BIN_DIR "/tessaro");
        env.UserName = QStringLiteral("alice");
        // Every location points into the temporary directory, which is removed together with the
        // fixture.
        env.DataHome = dir.path() + QStringLiteral("/data");
        env.ConfigHome = dir.path() + QStringLiteral("/config");
        env.Home = dir.path();
        env.TempFolder = dir.path() + QLatin1Char('/');
        config = std::make_unique<TConfig>(registry, env);
        TfrViewerDeps d;
        d.Main = &services;
        d.Config = config.get();
        d.Timer = &timer;
        // The lambda captures this and reads removable at each call, so paths added after
        // construction still count.
        d.IsRemovable = [this](const QString& f) { return removable.contains(f); };
        viewer = std::make_unique<TfrViewer>(d);
        viewer->resize(400, 300);
        viewer->show();
    }
    // Writes size bytes of 'x' to name in the temporary directory and truncates any earlier file,
    // so writing again with another size changes it on disk; file("notes.txt", 7) leaves xxxxxxx
    // and returns the full path.
    QString file(const QString& name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
        return path;
    }
    // True while the viewer's timer handle is active in the local timer, that is, while a preview
    // is waiting to fire.
    bool scheduled() const { return timer.IsActive(viewer->TimerHandle()); }
};

} // namespace

class TestFrViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void automaticPreview_data();
    void automaticPreview();
    void onlyTheLastSelectionIsShown();
    void reloadsOnlyChangedFiles();
    void failedSaveKeepsTheOldFile();
    void backupName_data();
    void backupName();
};

// Every row uses a 100 KB limit. 200 KB of an unknown kind is refused, but a .bmp picture of the
// same size is still scheduled. Exactly 100 KB passes, so the bound is inclusive. A fixed viewer,
// or a removable volume without the floppy switch, schedules nothing.
void TestFrViewer::automaticPreview_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kbytes");
    QTest::addColumn<bool>("limitOn");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("floppyOn");
    QTest::addColumn<bool>("scheduled");
    QTest::newRow("unknown kind over the limit")
        << "data.xyz" << 200 << true << false << false << false << false;
    QTest::newRow("picture over the limit")
        << "picture.bmp" << 200 << true << false << false << false << true;
    QTest::newRow("limit off") << "data.xyz" << 200 << false << false << false << false << true;
    QTest::newRow("at the limit") << "data.xyz" << 100 << true << false << false << false << true;
    QTest::newRow("fixed") << "notes.txt" << 1 << false << true << false << false << false;
    QTest::newRow("removable volume")
        << "notes.txt" << 1 << false << false << true << false << false;
    QTest::newRow("removable volume, allowed")
        << "notes.txt" << 1 << false << false << true << true << true;
}

void TestFrViewer::automaticPreview() {
    QFETCH(QString, name);
    QFETCH(int, kbytes);
    QFETCH(bool, limitOn);
    QFETCH(bool, fixed);
    QFETCH(bool, removable);
    QFETCH(bool, floppyOn);
    QFETCH(bool, scheduled);
    Fixture f;
    f.config->Params.PreviewMaxOn = limitOn;
    f.config->Params.PreviewMaxKB = 100;
    f.config->Params.AutopreviewFloppy = floppyOn;
    // Ten seconds keeps the timer pending while scheduled() is checked, so it cannot fire first.
    f.config->Params.PreviewDelay = 10000;
    // The changed params are applied through ApplyConfig before any preview is requested.
    f.viewer->ApplyConfig(ccPreview);
    f.viewer->SetFixed(fixed);
    // The size is given in bytes: 200 KB is 204800.
    const QString path = f.file(name, qint64(kbytes) * 1024);
    if (removable)
        f.removable << path;
    f.viewer->PreviewFileLater(path, qint64(kbytes) * 1024);
    QCOMPARE(f.scheduled(), scheduled);
    // A file that is not there is never scheduled.
    f.viewer->PreviewFileLater(f.dir.filePath("missing.txt"), 0);
    QVERIFY(!f.scheduled());
}

void TestFrViewer::onlyTheLastSelectionIsShown() {
    Fixture f;
    f.config->Params.PreviewDelay = 30;
    f.viewer->ApplyConfig(ccPreview);
    QSignalSpy shown(f.viewer.get(), &TfrViewer::shown);
    const QString a = f.file("a.txt", 10), b = f.file("b.txt", 20), c = f.file("c.txt", 30);
    // Three selections made inside the 30 ms delay end in a single show, and that show is of c.
    for (const QString& p : {a, b, c})
        f.viewer->PreviewFileLater(p, 10);
    QTRY_COMPARE(shown.count(), 1);
    QTest::qWait(100);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), c);
    // Every call passed 10 as the size, yet the text is c's 30 bytes, so the content comes from
    // the file itself.
    QCOMPARE(f.viewer->TextViewer()->toPlainText(), QString(30, 'x'));
    // A cleared delay: nothing is previewed automatically any more.
    f.config->Params.PreviewDelay = -1;
    f.viewer->ApplyConfig(ccPreview);
    f.viewer->PreviewFileLater(a, 10);
    QVERIFY(!f.scheduled());
}

void TestFrViewer::reloadsOnlyChangedFiles() {
    Fixture f;
    QSignalSpy shown(f.viewer.get(), &TfrViewer::shown);
    const QString path = f.file("notes.txt", 5);
    f.viewer->ShowFile(path, false);
    QTRY_COMPARE(shown.count(), 1);
    // The same unchanged file gives no second shown signal within 100 ms.
    f.viewer->ShowFile(path, false);
    QTest::qWait(100);
    QCOMPARE(shown.count(), 1);
    // Changed on disk: read again.
    f.file("notes.txt", 7);
    f.viewer->ShowFile(path, false);
    QTRY_COMPARE(shown.count(), 2);
    QCOMPARE(f.viewer->TextViewer()->toPlainText(), QString(7, 'x'));
    // Forgotten: read again although unchanged.
    f.viewer->ForgetLoaded();
    f.viewer->ShowFile(path, false);
    QTRY_COMPARE(shown.count(), 3);
    // Copy with nothing selected takes the whole text and leaves the caret.
    QTextCursor c = f.viewer->TextViewer()->textCursor();
    // The caret sits at 3 with no selection, and after the copy it must still be at 3.
    c.setPosition(3);
    f.viewer->TextViewer()->setTextCursor(c);
    f.viewer->CopySelected();
    QCOMPARE(QApplication::clipboard()->text(), QString(7, 'x'));
    QCOMPARE(f.viewer->TextViewer()->textCursor().position(), 3);
    QVERIFY(!f.viewer->TextViewer()->textCursor().hasSelection());
}

void TestFrViewer::failedSaveKeepsTheOldFile() {
    Fixture f;
    QSignalSpy shown(f.viewer.get(), &TfrViewer::shown);
    const QString source = f.file("notes.txt", 5);
    f.viewer->ShowFile(source, false);
    QTRY_COMPARE(shown.count(), 1);
    // A writer that fails: report.txt is what it was, without a backup beside it.
    struct FailingFormat : TBasicFileFormat {
        bool SaveText(const QString&, TTextEditorView&) override { return false; }
    } failing;
    const QString target = f.dir.filePath("report.txt");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the old report");
    old.close();
    // WriteShownContent returns false when the format's SaveText fails.
    QVERIFY(!f.viewer->WriteShownContent(&failing, target));
    QFile back(target);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("the old report"));
    QVERIFY(!QFile::exists(BackupName(target)));
    // The format of the loaded notes.txt, used below as a writer that works.
    TBasicFileFormat* ascii = f.viewer->Loaded().Format;
    // Where writing works the new text replaces it and no backup stays.
    const QString writable = target;
    // The same path as before is overwritten with the five shown characters, and the writer adds a
    // trailing newline.
    QVERIFY(f.viewer->WriteShownContent(ascii, writable));
    QFile now(writable);
    QVERIFY(now.open(QIODevice::ReadOnly));
    QCOMPARE(now.readAll(), QByteArray("xxxxx\n"));
    QVERIFY(!QFile::exists(BackupName(writable)));
}

// '~' goes right after the last dot, before the extension; a name with no dot gets '.~' appended.
void TestFrViewer::backupName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("backup");
    QTest::newRow("extension") << "/d/report.rtf"
                               << "/d/report.~rtf";
    QTest::newRow("none") << "/d/readme"
                          << "/d/readme.~";
    QTest::newRow("two dots") << "/d/a.b.txt"
                              << "/d/a.b.~txt";
}

void TestFrViewer::backupName() {
    QFETCH(QString, name);
    QFETCH(QString, backup);
    QCOMPARE(BackupName(name), backup);
}

// QTEST_MAIN builds the QApplication that the widgets and the clipboard need.
QTEST_MAIN(TestFrViewer)
#include "tst_frviewer.moc"
