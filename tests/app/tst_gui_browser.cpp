// The files browser in the whole program, on a private X server with a window
// manager: browsing a folder of 10,000 files, the filter, every sort key,
// renaming in place, copying by a real drag, cut and paste through the file
// manager clipboard format (read back by xclip), an archive's members, the
// trash and its restore, and the list following a change made by another
// process. The test functions run in order and share one program.
#include "tst_gui_support.h"

#include "browser/dirmon.h"
#include "browser/filelisting.h"
#include "browser/ui/browsermodel.h"
#include "browser/ui/fileopdialogs.h"
#include "browser/ui/frbrowser.h"
#include "customization/cstaction.h"
#include "platform/x11/x11desktop.h"
#include "settings/localtimer.h"
#include "shell/ui/barpanel.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QUrl>

using namespace tessaro;

namespace {

void writeFile(const QString& path, int size = 1) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(size, 'x'));
}

void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

} // namespace

class TestGuiBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void browserButtonOpensAFolderOf10000Files();
    void filterByMask();
    void sortByEachKey();
    void renameInPlace_data();
    void renameInPlace();
    void copyByDragOntoFolder();
    void dragHeldOverAFolderOpensIt_data();
    void dragHeldOverAFolderOpensIt();
    void dragHeldOverATreeNodeOpensIt();
    void cutAndPasteThroughTheFileClipboard();
    void pasteOverAnExistingFileAsks_data();
    void pasteOverAnExistingFileAsks();
    void archiveMembersListed();
    void trashAndRestore();
    void listFollowsAnotherProcess();
    void driveNotReadyAsked_data();
    void driveNotReadyAsked();
    void openWithAChosenApplication();
    void slowSecondClickRenames();
    void selectAllAndDeselect();
    void ctrlEnterActivatesThePreview();

private:
    TfrMain* window() const { return m_program ? m_program->MainWindow() : nullptr; }
    TfrBrowser* browser() const { return window() ? window()->BrowserFrame() : nullptr; }
    bool waitListed(const QString& location);
    // Brings the main window forward as a click on it would; the window
    // manager may need the request more than once.
    bool bringForward();
    struct DragStop {
        QPoint At;
        double Wait; // seconds
    };
    bool dragWithPointer(const QPoint& from, const QList<DragStop>& stops);
    QPoint globalCenter(QAbstractItemView* view, int row) const;
    int row(const QString& name) const { return browser()->Listing()->IndexOfFileName(name); }

    QTemporaryDir m_dir;
    std::unique_ptr<test::ProgramFolders> m_folders;
    std::unique_ptr<TProgram> m_program;
    QString m_big, m_work, m_dst;
};

void TestGuiBrowser::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_folders = std::make_unique<test::ProgramFolders>(m_dir.filePath("run"));
    // The trash lives below the data home; the program finds it there too.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folders->path("data")));
    m_big = m_dir.filePath("big");
    m_work = m_dir.filePath("work");
    m_dst = m_work + "/dst";
    QVERIFY(QDir().mkpath(m_big));
    QVERIFY(QDir().mkpath(m_dst));
    for (int i = 0; i < 10000; ++i)
        writeFile(QStringLiteral("%1/f%2.%3")
                      .arg(m_big)
                      .arg(i, 5, 10, QLatin1Char('0'))
                      .arg(i % 3 ? "dat" : "txt"));
    writeFile(m_work + "/alpha.txt", 300);
    writeFile(m_work + "/beta.doc", 20);
    writeFile(m_work + "/gamma.txt", 4000);
    writeFile(m_work + "/cutme.txt", 7);
    writeFile(m_work + "/trashme.txt", 9);
    writeFile(m_dst + "/delta.bin", 11);
    writeFile(m_dir.filePath("member.txt"), 1234);
    QByteArray out;
    QVERIFY(
        test::runTool("python3",
                      {"-c",
                       "import zipfile,sys;z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED);"
                       "z.write(sys.argv[2],'docs/member.txt');z.close()",
                       m_work + "/pack.zip", m_dir.filePath("member.txt")},
                      &out));

    TProgramOptions o;
    o.MakeDesktop = platform::makeX11Desktop;
    o.ExecutablePath = QStringLiteral(TESSARO_BIN_DIR "/tessaro");
    o.DataHome = m_folders->path("data");
    o.ConfigHome = m_folders->path("config");
    o.StateHome = m_folders->path("state");
    o.RuntimeDir = m_folders->path("runtime");
    o.MessageBox = [](const QString&, const QString&, unsigned) { return int(IDYES); };
    m_program = std::make_unique<TProgram>(std::move(o));
    QCOMPARE(m_program->Start(), -1);
    QVERIFY(QTest::qWaitForWindowExposed(window(), kGuiWaitMs));
}

void TestGuiBrowser::cleanupTestCase() {
    if (m_program) {
        if (m_program->Running())
            m_program->Quit(true);
        m_program->Shutdown();
        m_program.reset();
    }
}

bool TestGuiBrowser::waitListed(const QString& location) {
    return QTest::qWaitFor(
        [&] {
            return browser() && browser()->Listing()->Location() == location &&
                   !browser()->Listing()->Listing() &&
                   browser()->Model()->rowCount() == browser()->Listing()->Count();
        },
        kGuiWaitMs);
}

bool TestGuiBrowser::bringForward() {
    return QTest::qWaitFor(
        [&] {
            test::xdotool({"windowactivate", "--sync", QString::number(window()->winId())});
            return QTest::qWaitFor([&] { return window()->isActiveWindow(); }, 1000);
        },
        kGuiWaitMs);
}

QPoint TestGuiBrowser::globalCenter(QAbstractItemView* view, int r) const {
    const QModelIndex i = view->model()->index(r, 0);
    view->scrollTo(i);
    return view->viewport()->mapToGlobal(view->visualRect(i).center());
}

void TestGuiBrowser::browserButtonOpensAFolderOf10000Files() {
    // The bar's "Browser" button brings the frame up.
    auto* button = window()->BarPanel()->findChild<QAbstractButton*>("sbBrowser");
    QVERIFY(button);
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(browser() && browser()->isVisible(), kGuiWaitMs);
    QCOMPARE(window()->ActiveFrame(), static_cast<THForm*>(browser()));
    // "Browse files" of a file-list clip and "Browse folder" come here.
    window()->BrowseFolder(m_big);
    QVERIFY(waitListed(m_big));
    QCOMPARE(browser()->Listing()->Count(), 10001);
    QCOMPARE(browser()->Listing()->ItemFileName(0), QString(".."));
    QCOMPARE(browser()->Listing()->ItemFileName(1), QString("f00000.txt"));
    // The tree follows the location.
    QCOMPARE(browser()->FolderTree()->currentIndex().data(Qt::UserRole + 1).toString(), m_big);
    // Only the rows a view showed have their details.
    int ready = 0;
    for (int i = 0; i < browser()->Listing()->Count(); ++i)
        ready += (browser()->Listing()->Item(i)->StateFlags & TFileObject::DetailsReady) ? 1 : 0;
    QVERIFY2(ready < 500, qPrintable(QString::number(ready)));
}

void TestGuiBrowser::filterByMask() {
    QComboBox* filter = browser()->FilterBox();
    filter->lineEdit()->selectAll();
    QTest::keyClicks(filter->lineEdit(), "f0000?.txt;f9999*");
    QTest::keyClick(filter->lineEdit(), Qt::Key_Return);
    // f00000, f00003, f00006 and f00009 are .txt; no name begins with f9999.
    QTRY_COMPARE_WITH_TIMEOUT(browser()->Listing()->Count(), 1 + 4, kGuiWaitMs);
    QCOMPARE(browser()->Listing()->Mask(), QString("f0000?.txt;f9999*"));
    filter->lineEdit()->selectAll();
    QTest::keyClicks(filter->lineEdit(), "*.*");
    QTest::keyClick(filter->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(browser()->Listing()->Count(), 10001, kGuiWaitMs);
    // The recent filters keep what was applied.
    QVERIFY(filter->findText("f0000?.txt;f9999*") >= 0);
}

void TestGuiBrowser::sortByEachKey() {
    window()->BrowseFolder(m_work);
    QVERIFY(waitListed(m_work));
    QTreeView* report = browser()->ReportView();
    QHeaderView* header = report->header();
    const auto set = TBrowserListModel::ColumnSet(lkFolder);
    TFileListing* l = browser()->Listing();
    for (int c = 0; c < set.size(); ++c) {
        const quint8 code = set[c].SortCode;
        // A click on the column's header sorts by its key; a second click reverses it.
        for (bool ascending : {true, false}) {
            const QPoint at(header->sectionViewportPosition(c) + 5, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            if (l->SortCode() != code || l->SortAscending() != ascending)
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            QTRY_COMPARE_WITH_TIMEOUT(l->SortCode(), code, kGuiWaitMs);
            QCOMPARE(l->SortAscending(), ascending);
            QCOMPARE(l->Item(0), l->UpEntry());
            // Only the sorted column's header shows a picture: the arrow of its direction.
            for (int h = 0; h < set.size(); ++h) {
                const auto pic = qvariant_cast<QIcon>(
                    report->model()->headerData(h, Qt::Horizontal, Qt::DecorationRole));
                QCOMPARE(pic.cacheKey(), h == c ? TBrowserListModel::SortArrow(ascending).cacheKey()
                                                : QIcon().cacheKey());
            }
            // Groups first in any direction, then the key in the asked direction.
            for (int i = 2; i < l->Count(); ++i) {
                const TFileObject* a = l->Item(i - 1);
                const TFileObject* b = l->Item(i);
                QVERIFY(a->Group >= b->Group);
                if (a->Group != b->Group)
                    continue;
                auto key = [&](const TFileObject* o) -> QVariant {
                    switch (code) {
                    case 1:
                        return o->Name.toCaseFolded();
                    case 2:
                        return o->Extension.toCaseFolded();
                    case 3:
                        return o->TypeName.toCaseFolded();
                    case 4:
                        return o->Size;
                    case 7:
                        return qint32(o->Attributes);
                    case 8:
                        return o->Modified.date();
                    case 9:
                        return o->Modified.time().msecsSinceStartOfDay();
                    }
                    return {};
                };
                const auto order = QVariant::compare(key(a), key(b));
                QVERIFY2(ascending ? order != QPartialOrdering::Greater
                                   : order != QPartialOrdering::Less,
                         qPrintable(QStringLiteral("code %1: %2 before %3")
                                        .arg(code)
                                        .arg(a->FileName(), b->FileName())));
            }
        }
    }
    // Back to names, ascending, for what follows.
    l->SetSort(1, true);
}

void TestGuiBrowser::renameInPlace_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("file") << "alpha.txt"
                          << "renamed.txt";
    QTest::newRow("folder") << "olddir"
                            << "newdir";
}

void TestGuiBrowser::renameInPlace() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    if (!from.contains('.')) {
        QVERIFY(QDir(m_work).mkdir(from));
        QTRY_VERIFY_WITH_TIMEOUT(row(from) > 0, kGuiWaitMs);
    }
    const THForm* viewer = window()->Frame(TFrameKind::Viewer);
    QTreeView* report = browser()->ReportView();
    browser()->SelectRow(row(from));
    report->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(report->hasFocus(), kGuiWaitMs);
    QTest::keyClick(report, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] { return (editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())); },
        kGuiWaitMs));
    QCOMPARE(editor->text(), from);
    editor->selectAll();
    QTest::keyClicks(editor, to);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_work + "/" + to), kGuiWaitMs);
    QVERIFY(!QFileInfo::exists(m_work + "/" + from));
    QTRY_COMPARE_WITH_TIMEOUT(browser()->SelectedNames(), QStringList{to}, kGuiWaitMs);
    // The Return that ends the edit is the editor's: it neither opens the folder
    // nor views the file (which would open the preview frame beside the list).
    QCOMPARE(browser()->Listing()->Location(), m_work);
    QCOMPARE(window()->Frame(TFrameKind::Viewer), viewer);
    QVERIFY(report->hasFocus());
}

bool TestGuiBrowser::dragWithPointer(const QPoint& from, const QList<DragStop>& stops) {
    // A real pointer drag: press, move past the drag distance, then each stop in
    // turn with its wait, and release at the last one.
    auto xy = [](const QPoint& p) {
        return QStringList{QString::number(p.x()), QString::number(p.y())};
    };
    QStringList args = QStringList{"mousemove"} + xy(from) +
                       QStringList{"mousedown", "1", "sleep", "0.3", "mousemove"} +
                       xy(from + QPoint(12, 12));
    for (const DragStop& s : stops)
        args += QStringList{"sleep", "0.3", "mousemove"} + xy(s.At + QPoint(3, 0)) +
                QStringList{"sleep", QString::number(s.Wait), "mousemove"} + xy(s.At);
    args += QStringList{"sleep", "0.3", "mouseup", "1"};
    QProcess pointer;
    pointer.start("xdotool", args);
    if (!pointer.waitForStarted(kGuiWaitMs))
        return false;
    // The drag runs its own event loop in this process; keep events flowing.
    return QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; },
                           4 * kGuiWaitMs) &&
           pointer.exitCode() == 0;
}

void TestGuiBrowser::copyByDragOntoFolder() {
    QVERIFY(test::xdotool({"windowactivate", "--sync", QString::number(window()->winId())}));
    QTreeView* report = browser()->ReportView();
    const QPoint from = globalCenter(report, row("beta.doc"));
    const QPoint to = globalCenter(report, row("dst"));
    QVERIFY(dragWithPointer(from, {{to, 0.5}}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dst + "/beta.doc"), kGuiWaitMs);
    // Copied, not moved; the copy has the same content; the list stayed.
    QVERIFY(QFile::exists(m_work + "/beta.doc"));
    QCOMPARE(QFileInfo(m_dst + "/beta.doc").size(), 20);
    QCOMPARE(browser()->Listing()->Location(), m_work);
}

void TestGuiBrowser::dragHeldOverAFolderOpensIt_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("file");   // dragged from `start`
    QTest::addColumn<QString>("held");   // the row held under the drag
    QTest::addColumn<QString>("opened"); // then the drop onto empty space lands here
    QTest::newRow("folder row") << "work"
                                << "gamma.txt"
                                << "dst"
                                << "work/dst";
    QTest::newRow("up row") << "work/dst"
                            << "delta.bin"
                            << ".."
                            << "work";
}

void TestGuiBrowser::dragHeldOverAFolderOpensIt() {
    QFETCH(QString, start);
    QFETCH(QString, file);
    QFETCH(QString, held);
    QFETCH(QString, opened);
    start = m_dir.filePath(start);
    opened = m_dir.filePath(opened);
    window()->BrowseFolder(start);
    QVERIFY(waitListed(start));
    QTRY_VERIFY_WITH_TIMEOUT(row(file) > 0, kGuiWaitMs);
    QVERIFY(test::xdotool({"windowactivate", "--sync", QString::number(window()->winId())}));
    QTreeView* report = browser()->ReportView();
    const QPoint from = globalCenter(report, row(file));
    const QPoint over = globalCenter(report, row(held));
    const QPoint empty =
        report->viewport()->mapToGlobal(QPoint(40, report->viewport()->height() - 10));
    QVERIFY(report->indexAt(report->viewport()->mapFromGlobal(empty)).row() < 0);
    // Held well past the 1.5 s the row opens; the drop onto empty space of the
    // opened folder's list copies there. Without the opening the drop would be
    // back onto the file's own folder, which does nothing.
    QVERIFY(dragWithPointer(from, {{over, 2.5}, {empty, 0.5}}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(opened + "/" + file), kGuiWaitMs);
    QCOMPARE(browser()->Listing()->Location(), opened);
    QVERIFY(QFile::exists(start + "/" + file));
    QTRY_VERIFY_WITH_TIMEOUT(row(file) > 0, kGuiWaitMs);
    QCOMPARE(browser()->FolderTree()->currentIndex().data(Qt::UserRole + 1).toString(), opened);
}

void TestGuiBrowser::dragHeldOverATreeNodeOpensIt() {
    window()->BrowseFolder(m_work);
    QVERIFY(waitListed(m_work));
    QTreeView* tree = browser()->FolderTree();
    const QModelIndex node = tree->currentIndex();
    QCOMPARE(node.data(Qt::UserRole + 1).toString(), m_work);
    tree->collapse(node);
    QVERIFY(!tree->isExpanded(node));
    QVERIFY(test::xdotool({"windowactivate", "--sync", QString::number(window()->winId())}));
    QTreeView* report = browser()->ReportView();
    const QPoint from = globalCenter(report, row("gamma.txt"));
    tree->scrollTo(node);
    const QPoint over = tree->viewport()->mapToGlobal(tree->visualRect(node).center());
    const QPoint empty =
        report->viewport()->mapToGlobal(QPoint(40, report->viewport()->height() - 10));
    const QStringList before = QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Held over a closed node it opens; dropped back onto its own folder nothing happens.
    QVERIFY(dragWithPointer(from, {{over, 2.5}, {empty, 0.5}}));
    QTRY_VERIFY_WITH_TIMEOUT(tree->isExpanded(node), kGuiWaitMs);
    QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(browser()->Listing()->Location(), m_work);
}

void TestGuiBrowser::cutAndPasteThroughTheFileClipboard() {
    QTreeView* report = browser()->ReportView();
    report->setFocus();
    browser()->SelectRow(row("cutme.txt"));
    QTest::keyClick(report, Qt::Key_X, Qt::ControlModifier);
    // Another program reads what a file manager would paste.
    QByteArray gnome;
    QVERIFY(QTest::qWaitFor(
        [&] {
            test::runTool("xclip",
                          {"-o", "-selection", "clipboard", "-t", "x-special/gnome-copied-files"},
                          &gnome);
            return !gnome.isEmpty();
        },
        kGuiWaitMs));
    QCOMPARE(gnome, "cut\n" + QUrl::fromLocalFile(m_work + "/cutme.txt").toEncoded());
    // Into the folder, and paste.
    browser()->SelectRow(row("dst"));
    QTest::keyClick(report, Qt::Key_Return);
    QVERIFY(waitListed(m_dst));
    report->setFocus();
    QTest::keyClick(report, Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dst + "/cutme.txt"), kGuiWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_work + "/cutme.txt"), kGuiWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(row("cutme.txt") > 0, kGuiWaitMs);
    // Backspace goes up again, with the folder we came from selected.
    QTest::keyClick(report, Qt::Key_Backspace);
    QVERIFY(waitListed(m_work));
    QTRY_COMPARE_WITH_TIMEOUT(browser()->SelectedNames(), QStringList{"dst"}, kGuiWaitMs);
}

void TestGuiBrowser::pasteOverAnExistingFileAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<qint64>("size"); // of dst/beta.doc afterwards
    QTest::newRow("replace") << int(TConflictAnswer::Replace) << qint64(20);
    QTest::newRow("skip") << int(TConflictAnswer::Skip) << qint64(5);
}

void TestGuiBrowser::pasteOverAnExistingFileAsks() {
    QFETCH(int, answer);
    QFETCH(qint64, size);
    writeFile(m_dst + "/beta.doc", 5);
    QTreeView* report = browser()->ReportView();
    report->setFocus();
    browser()->SelectRow(row("beta.doc"));
    QTest::keyClick(report, Qt::Key_C, Qt::ControlModifier);
    browser()->SelectRow(row("dst"));
    QTest::keyClick(report, Qt::Key_Return);
    QVERIFY(waitListed(m_dst));
    report->setFocus();
    QSignalSpy done(browser(), &TfrBrowser::FileOperationDone);
    // The name conflict is asked, never decided silently. The question runs its
    // own event loop, so it is answered from a timer, as a user would.
    bool asked = false;
    QTimer answerer;
    answerer.setInterval(50);
    connect(&answerer, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<TConflictDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->Button(TConflictAnswer(answer))->click();
        }
    });
    answerer.start();
    QTest::keyClick(report, Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kGuiWaitMs);
    QVERIFY(asked);
    QCOMPARE(QFileInfo(m_dst + "/beta.doc").size(), size);
    QCOMPARE(QDir(m_dst).entryList({"beta*"}, QDir::Files).size(), 1);
    QTest::keyClick(report, Qt::Key_Backspace);
    QVERIFY(waitListed(m_work));
}

void TestGuiBrowser::archiveMembersListed() {
    QTreeView* report = browser()->ReportView();
    browser()->SelectRow(row("pack.zip"));
    QTest::keyClick(report, Qt::Key_Return);
    QVERIFY(waitListed(m_work + "/pack.zip"));
    TFileListing* l = browser()->Listing();
    QCOMPARE(l->LocationKind(), lkArchive);
    QCOMPARE(l->Count(), 2);
    QCOMPARE(l->ItemFileName(1), QString("member.txt"));
    QCOMPARE(l->Item(1)->Folder, QString("docs/"));
    QCOMPARE(l->Item(1)->Size, 1234);
    // The archive's own column set: ten columns, the folder last.
    QCOMPARE(browser()->Model()->columnCount(), 10);
    QCOMPARE(browser()->Model()->index(1, 9).data().toString(), QString("docs/"));
    QTest::keyClick(report, Qt::Key_Backspace);
    QVERIFY(waitListed(m_work));
}

void TestGuiBrowser::trashAndRestore() {
    QTreeView* report = browser()->ReportView();
    report->setFocus();
    browser()->SelectRow(row("trashme.txt"));
    QTest::keyClick(report, Qt::Key_Delete);
    const QString trash = m_folders->path("data") + "/Trash";
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(trash + "/info/trashme.txt.trashinfo"), kGuiWaitMs);
    QVERIFY(!QFile::exists(m_work + "/trashme.txt"));
    QFile info(trash + "/info/trashme.txt.trashinfo");
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QByteArray record = info.readAll();
    QVERIFY(record.contains("Path=") && record.contains("trashme.txt") &&
            record.contains("DeletionDate="));

    // The trash location lists it under its old name; Restore brings it back.
    browser()->GoToPath(TFileListing::TrashLocation());
    QVERIFY(waitListed(TFileListing::TrashLocation()));
    const int r = row("trashme.txt");
    QVERIFY(r > 0);
    browser()->SelectRow(r);
    QAction* restore = browser()->ItemMenu()->findChild<QAction*>("miRestore");
    QVERIFY(restore);
    restore->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_work + "/trashme.txt"), kGuiWaitMs);
    QVERIFY(!QFile::exists(trash + "/info/trashme.txt.trashinfo"));
    QTRY_COMPARE_WITH_TIMEOUT(row("trashme.txt"), -1, kGuiWaitMs);
}

void TestGuiBrowser::listFollowsAnotherProcess() {
    window()->BrowseFolder(m_work);
    QVERIFY(waitListed(m_work));
    QTest::qWait(200); // the monitor starts watching after the listing
    QVERIFY(browser()->DirMon()->Active());
    QElapsedTimer t;
    QVERIFY(test::runTool("touch", {m_work + "/from-outside.txt"}));
    t.start();
    QTRY_VERIFY_WITH_TIMEOUT(row("from-outside.txt") > 0, kGuiWaitMs);
    QVERIFY2(t.elapsed() <= 1000, qPrintable(QString::number(t.elapsed())));
}

void TestGuiBrowser::driveNotReadyAsked_data() {
    QTest::addColumn<int>("failingChecks"); // of the volume, before it answers
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("opened");
    QTest::newRow("yes: checked again") << 1 << QList<int>{QMessageBox::Yes} << true;
    QTest::newRow("no: stays") << 100 << QList<int>{QMessageBox::Yes, QMessageBox::No} << false;
}

void TestGuiBrowser::driveNotReadyAsked() {
    QFETCH(int, failingChecks);
    QFETCH(QList<int>, answers);
    QFETCH(bool, opened);
    window()->BrowseFolder(m_work);
    QVERIFY(waitListed(m_work));
    // The volume of the folder stops answering for a while (media taken out of
    // a mounted drive); the question and its answers are the program's own.
    TFileListing* l = browser()->Listing();
    int checks = 0;
    l->DriveReadyProbe = [&](const QString&) { return checks++ >= failingChecks; };
    QStringList asked;
    QTimer answerer;
    answerer.setInterval(50);
    connect(&answerer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || asked.size() >= answers.size())
            return;
        asked << box->windowTitle() + ": " + box->text();
        box->button(QMessageBox::StandardButton(answers[asked.size() - 1]))->click();
    });
    answerer.start();
    window()->BrowseFolder(m_dst);
    l->DriveReadyProbe = nullptr;
    QCOMPARE(asked.size(), answers.size());
    const QString drive = TFileListing::DriveOf(m_dst);
    for (const QString& q : asked)
        QCOMPARE(q, QString("Error: The drive %1 is not ready.\nTry again?").arg(drive));
    if (opened) {
        QVERIFY(waitListed(m_dst));
    } else {
        // No leaves the list where it was, without a further message.
        QCOMPARE(l->Location(), m_work);
        QVERIFY(waitListed(m_work));
        QVERIFY(!QApplication::activeModalWidget());
    }
}

void TestGuiBrowser::openWithAChosenApplication() {
    // An application of the user's that opens text files records its arguments.
    const QString data = m_folders->path("data");
    const QString recorder = m_dir.filePath("bin dir/recorder.sh");
    QVERIFY(QDir().mkpath(QFileInfo(recorder).absolutePath()));
    writeText(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$1.args\"\n");
    QVERIFY(
        QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(data + "/applications"));
    writeText(data + "/applications/tessaro-recorder.desktop",
              "[Desktop Entry]\nType=Application\nName=Tessaro Recorder\nExec=\"" +
                  recorder.toUtf8() + "\" %f\nMimeType=text/plain;\n");
    // A name a shell would act on reaches the program as one argument.
    const QString name = "it's $(touch pwned) & x.txt";
    writeFile(m_work + "/" + name, 3);
    window()->BrowseFolder(m_work);
    QVERIFY(waitListed(m_work));
    QTRY_VERIFY_WITH_TIMEOUT(row(name) > 0, kGuiWaitMs);
    browser()->SelectRow(row(name));
    auto* with = browser()->ItemMenu()->findChild<QMenu*>("pmOpenWith");
    QVERIFY(with);
    Q_EMIT with->aboutToShow();
    QAction* chosen = nullptr;
    for (QAction* a : with->actions())
        if (a->text() == "Tessaro Recorder")
            chosen = a;
    QVERIFY(chosen);
    chosen->trigger();
    QFile args(m_work + "/" + name + ".args");
    QTRY_VERIFY_WITH_TIMEOUT(args.size() > 0, kGuiWaitMs);
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(args.readAll()), m_work + "/" + name + "\n");
    QVERIFY(!QFile::exists(m_work + "/pwned"));
    // A folder offers nothing to choose.
    browser()->SelectRow(row("dst"));
    Q_EMIT with->aboutToShow();
    QCOMPARE(with->actions().size(), 1);
    QVERIFY(!with->actions().first()->isEnabled());
}

// A click on a row and, after a pause, a second one on it: RenameTimer in the
// program's timer service runs out and the name can be edited. A double click
// opens the row instead.
void TestGuiBrowser::slowSecondClickRenames() {
    QTreeView* report = nullptr;
    const auto editor = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
    const auto clicks = [&](const QString& name, const QStringList& between) {
        const QPoint at = globalCenter(report, row(name));
        QProcess hand;
        hand.start("xdotool", QStringList{"mousemove", "--sync", QString::number(at.x()),
                                          QString::number(at.y()), "click", "1"} +
                                  between + QStringList{"click", "1"});
        return hand.waitForStarted(kGuiWaitMs) &&
               QTest::qWaitFor([&] { return hand.state() == QProcess::NotRunning; }, kGuiWaitMs) &&
               hand.exitCode() == 0;
    };
    // The pause is the hand's: longer than a double click takes.
    const QStringList pause{"sleep", "0.8"};

    // The browser's timers (rename, drag hover, a change retried) are the
    // program's service's: they go with the frame and come back with it.
    TLocalTimer* timers = m_program->Timers();
    const int withBrowser = timers->Count();
    window()->ToggleFrame(TFrameKind::Browser);
    QTRY_COMPARE_WITH_TIMEOUT(timers->Count(), withBrowser - 3, kGuiWaitMs);
    window()->ToggleFrame(TFrameKind::Browser);
    QTRY_VERIFY_WITH_TIMEOUT(browser() && browser()->isVisible(), kGuiWaitMs);
    QCOMPARE(timers->Count(), withBrowser);
    window()->BrowseFolder(m_work);
    QVERIFY(waitListed(m_work));
    QVERIFY(bringForward());
    report = browser()->ReportView();

    QVERIFY(clicks("gamma.txt", pause));
    QTRY_VERIFY_WITH_TIMEOUT(editor(), kGuiWaitMs);
    QCOMPARE(editor()->text(), QStringLiteral("gamma.txt"));
    QTest::keyClick(editor(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!editor(), kGuiWaitMs);

    // A double click on a folder opens it and renames nothing.
    QVERIFY(clicks("dst", {}));
    QVERIFY(waitListed(m_dst));
    QVERIFY(!editor());
    window()->BrowseFolder(m_work);
    QVERIFY(waitListed(m_work));
}

// Ctrl+A typed by the user selects every row of the active browser; "Deselect"
// (no key by default: Ctrl+D inserts the date) drops the selection.
void TestGuiBrowser::selectAllAndDeselect() {
    window()->BrowseFolder(m_work);
    QVERIFY(waitListed(m_work));
    QTreeView* report = browser()->ReportView();
    const int rows = report->model()->rowCount();
    QVERIFY(rows > 3);
    browser()->SelectRow(row("gamma.txt"));
    window()->SetActiveFrame(browser());
    QVERIFY(bringForward());
    report->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(report->hasFocus(), kGuiWaitMs);
    QVERIFY(test::xdotool({"key", "ctrl+a"}));
    QTRY_COMPARE_WITH_TIMEOUT(browser()->SelectedRows().size(), rows, kGuiWaitMs);
    TCSTAction* deselect = window()->Action(QStringLiteral("acEDDeselect"));
    QVERIFY(deselect);
    deselect->Update();
    QVERIFY(deselect->isEnabled());
    QVERIFY(deselect->Execute());
    QTRY_VERIFY_WITH_TIMEOUT(browser()->SelectedRows().isEmpty(), kGuiWaitMs);
    // "Select All" from its menu entry does the same as the key.
    QVERIFY(window()->Action(QStringLiteral("acEDSelectAll"))->Execute());
    QTRY_COMPARE_WITH_TIMEOUT(browser()->SelectedRows().size(), rows, kGuiWaitMs);
    QVERIFY(deselect->Execute());
    QTRY_VERIFY_WITH_TIMEOUT(browser()->SelectedRows().isEmpty(), kGuiWaitMs);
}

void TestGuiBrowser::ctrlEnterActivatesThePreview() {
    // Last: the preview frame it opens takes room beside the list.
    QVERIFY(!window()->Frame(TFrameKind::Viewer));
    QTreeView* report = browser()->ReportView();
    browser()->SelectRow(row("gamma.txt"));
    report->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(report->hasFocus(), kGuiWaitMs);
    QTest::keyClick(report, Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(window()->Frame(TFrameKind::Viewer), kGuiWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(window()->Frame(TFrameKind::Viewer)->isVisible(), kGuiWaitMs);
    QCOMPARE(window()->ActiveFrame(), window()->Frame(TFrameKind::Viewer));
    // Only the frame comes forward: the list stays where it was.
    QCOMPARE(browser()->Listing()->Location(), m_work);
}

TESSARO_GUI_TEST_MAIN(TestGuiBrowser)
#include "tst_gui_browser.moc"
