// The file-operation dialogs and the new-folder dialog, offscreen, driven by
// clicking their buttons.
#include "browser/shfileoperator.h"
#include "browser/ui/fileopdialogs.h"
#include "browser/ui/newfolderdialog.h"
#include "platform/registry.h"
#include "settings/mru.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace tessaro;

namespace {

// Opens the browser's file-operation dialogs, the progress dialog and the new-folder dialog
// offscreen, and answers each modal dialog from a timer while the code under test waits in it.
// whenShown polls every 20 ms for an active modal widget of a given type and runs its action once;
// an answer that must be given again re-arms it before clicking. The copy tests attach a
// TShFileOperator over temporary folders to TFileOpDialogs and wait for Finished. The recent-names
// tests check what the memory-backed and registry-backed lists keep. write creates parent folders
// first and does nothing if the file cannot be opened.
void write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// "<missing>" makes a failed comparison show that the file is absent, not empty.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs `act` on the next modal dialog of type T as soon as it is shown.
template <typename T> void whenShown(std::function<void(T*)> act) {
    // The timer has no parent and deletes itself once it finds a dialog; stopping it before act
    // lets act arm a new timer without this one firing again.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // A modal dialog of another type gives a null cast, and the timer waits on.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

} // namespace

class TestBrowserDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conflictQuestion_data();
    void conflictQuestion();
    void errorReportAndQuietProgress();
    void progressCancel();
    void newFolder_data();
    void newFolder();
    void storedRecentNames();
};

void TestBrowserDialogs::conflictQuestion_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("applyToAll");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<bool>("copyOfA");
    // Replace without "apply to all" asks once for each of the two files. With "apply to all", the
    // first answer covers b as well. Cancel stops at the first question, so both files stay old.
    QTest::newRow("replace each") << int(TConflictAnswer::Replace) << false << 2
                                  << QByteArray("new") << false;
    QTest::newRow("skip all") << int(TConflictAnswer::Skip) << true << 1 << QByteArray("old")
                              << false;
    QTest::newRow("keep both for all")
        << int(TConflictAnswer::KeepBoth) << true << 1 << QByteArray("old") << true;
    QTest::newRow("cancel") << int(TConflictAnswer::Cancel) << false << 1 << QByteArray("old")
                            << false;
}

void TestBrowserDialogs::conflictQuestion() {
    QFETCH(int, button);
    QFETCH(bool, applyToAll);
    QFETCH(int, questions);
    QFETCH(QByteArray, a);
    QFETCH(bool, copyOfA);
    QTemporaryDir src, dst;
    // Both names exist in both folders, so each copied file meets a conflict.
    for (const char* n : {"a", "b"}) {
        write(src.path() + '/' + n, "new");
        write(dst.path() + '/' + n, "old");
    }
    TFileOpDialogs dialogs;
    dialogs.ShowReport = false;
    auto* op = new TShFileOperator;
    op->AddNames(src.path(), {"a", "b"});
    op->TargetFolder = dst.path();
    dialogs.Attach(op);
    QSignalSpy finished(&dialogs, &TFileOpDialogs::Finished);
    int asked = 0;
    // Re-arms before clicking, because the click can bring up the next question at once. In
    // "replace each" (2 questions), the first call sees asked 1 < 2 and re-arms; the second sees 2
    // and does not.
    std::function<void(TConflictDialog*)> answer = [&](TConflictDialog* d) {
        ++asked;
        d->ApplyToAll()->setChecked(applyToAll);
        if (asked < questions)
            whenShown<TConflictDialog>(answer);
        d->Button(TConflictAnswer(button))->click();
    };
    whenShown<TConflictDialog>(answer);
    op->StartCopy();
    QVERIFY(finished.wait(10000));
    QCOMPARE(asked, questions);
    QCOMPARE(read(dst.path() + "/a"), a);
    // KeepBoth writes the new files as "Copy 1 of a" and "Copy 1 of b" and leaves the old a and b
    // in place, which the check on a's "old" content confirms.
    QCOMPARE(QFile::exists(dst.path() + "/Copy 1 of a"), copyOfA);
    QCOMPARE(QFile::exists(dst.path() + "/Copy 1 of b"), copyOfA);
}

void TestBrowserDialogs::errorReportAndQuietProgress() {
    QTemporaryDir src, dst;
    write(src.path() + "/there.txt", "t");
    TFileOpDialogs dialogs;
    dialogs.ShowReport = false;
    QSignalSpy reported(&dialogs, &TFileOpDialogs::Reported);
    QSignalSpy finished(&dialogs, &TFileOpDialogs::Finished);
    auto* op = new TShFileOperator;
    // The missing source gives one Reported signal naming its path, and the copy still goes on to
    // there.txt.
    op->Sources = {src.path() + "/missing.txt", src.path() + "/there.txt"};
    op->TargetFolder = dst.path();
    dialogs.Attach(op);
    op->StartCopy();
    QVERIFY(finished.wait(10000));
    QCOMPARE(reported.size(), 1);
    QVERIFY(reported.first().first().toString().contains(src.path() + "/missing.txt"));
    QCOMPARE(read(dst.path() + "/there.txt"), QByteArray("t"));
    // Quick operations never show the progress dialog.
    QTest::qWait(TFileOpDialogs::kProgressDelayMs + 100);
    QVERIFY(!dialogs.ProgressDialog()->isVisible());
}

void TestBrowserDialogs::progressCancel() {
    TFileOpProgressDialog dialog;
    QSignalSpy cancel(&dialog, &TFileOpProgressDialog::CancelRequested);
    TFileOpProgress p;
    p.TotalBytes = 100;
    p.DoneBytes = 50;
    p.Current = "/some/file";
    // Half of TotalBytes is done, and a current file is set before the dialog is shown.
    dialog.SetProgress(p);
    dialog.show();
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    QCOMPARE(cancel.size(), 1);
    // The button is disabled after the first click, so CancelRequested comes once.
    QVERIFY(!dialog.CancelButton()->isEnabled());
}

void TestBrowserDialogs::newFolder_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("created");
    // ';' separates names and '/' nests them, so "a;b/c" makes a, b and b/c, and the returned path
    // is the first name, "a"; a comma separates names as well.
    QTest::newRow("a;b/c") << "a;b/c" << true << QStringList{"a", "b", "b/c"} << "a";
    QTest::newRow("comma") << "one,two" << true << QStringList{"one", "two"} << "one";
    // Cancel creates nothing, leaves the path empty and adds nothing to the recent list.
    QTest::newRow("cancel") << "x" << false << QStringList() << "";
}

void TestBrowserDialogs::newFolder() {
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QStringList, made);
    QFETCH(QString, created);
    QTemporaryDir dir;
    TMemoryRecentEntries recent;
    recent.Add("older");
    QStringList shownItems;
    QString caption;
    whenShown<TNewFolderInputForm>([&](TNewFolderInputForm* form) {
        caption = form->windowTitle();
        // Items are read before anything is typed, so they show only what the recent list offered.
        for (int i = 0; i < form->Input()->count(); ++i)
            shownItems << form->Input()->itemText(i);
        form->Input()->setEditText(typed);
        (ok ? form->OkButton() : form->CancelButton())->click();
    });
    QString path;
    // NewFolderDialog stays in its modal form until the whenShown action clicks, then returns
    // whether OK was chosen.
    QCOMPARE(NewFolderDialog(dir.path(), &path, &recent), ok);
    QCOMPARE(shownItems, QStringList{"older"});
    QVERIFY(caption.contains(dir.path()));
    for (const QString& m : made)
        QVERIFY2(QFileInfo(dir.path() + '/' + m).isDir(), qPrintable(m));
    QCOMPARE(path, created.isEmpty() ? QString() : dir.path() + '/' + created);
    // On OK the whole typed text goes to the front of the list, e.g. "a;b/c" before "older", not
    // each folder made from it.
    const QStringList expected = ok ? QStringList{typed, "older"} : QStringList{"older"};
    QCOMPARE(recent.Entries(), expected);
}

void TestBrowserDialogs::storedRecentNames() {
    // The installation sets the lists up; a new folder name is kept at once and is
    // there again for the next dialog.
    platform::Registry registry;
    // The imported defaults create the MRUs\NewFolder list, which is what lets it open below.
    QVERIFY(registry.importFile(
        QStringLiteral(TESSARO_BIN_DIR "/../share/tessaro/defaults/user-defaults.reg")));
    TMruLists lists(registry, QStringLiteral("Software\\Norvane\\Tessaro\\1.x"));
    {
        TStoredRecentEntries recent(lists, QStringLiteral("MRUs\\NewFolder"));
        QVERIFY(recent.IsOpen());
        QVERIFY(recent.Entries().isEmpty());
        // Going by the result, the newest entry comes first: alpha then beta gives beta, alpha;
        // ALPHA matches alpha without regard to case and brings it back to the front in its stored
        // spelling, giving alpha, beta.
        for (const char* name : {"alpha", "beta", "ALPHA"})
            recent.Add(QString::fromLatin1(name));
        QCOMPARE(recent.Entries(), (QStringList{"alpha", "beta"}));
    }
    // A new object over the same lists reads the same entries, so each Add was stored at once.
    TStoredRecentEntries again(lists, QStringLiteral("MRUs\\NewFolder"));
    QCOMPARE(again.Entries(), (QStringList{"alpha", "beta"}));
    // A list that was never set up shows nothing and keeps nothing.
    TStoredRecentEntries missing(lists, QStringLiteral("MRUs\\Nothing"));
    QVERIFY(!missing.IsOpen());
    missing.Add(QStringLiteral("x"));
    QVERIFY(missing.Entries().isEmpty());
    // Adding to the unopened list created no registry key for it.
    QVERIFY(!registry.keyExists(platform::RegRoot::CurrentUser,
                                QStringLiteral("Software\\Norvane\\Tessaro\\1.x\\MRUs\\Nothing")));
}

QTEST_MAIN(TestBrowserDialogs)
#include "tst_browserdialogs.moc"
