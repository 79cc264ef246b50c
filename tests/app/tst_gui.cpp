// The whole program in the test's process, started as `main` starts it, on a
// private X server with a window manager: the real X clipboard, hot keys and
// key injection, foreign X clients (xclip, xdotool, the probe window) and
// QTest on the program's own widgets. The test functions run in order and
// share one program: each picks up the history the one before it left.

#include "../platform/tst_keys_probe.h"
#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "clips/clip.h"
#include "clips/collectionstree.h"
#include "clips/ui/cliplistdelegate.h"
#include "clips/ui/frclp.h"
#include "docking/ui/hdocktree.h"
#include "docking/ui/hpanel.h"
#include "platform/x11/x11desktop.h"
#include "platform/x11/x11keyinjector.h"
#include "settings/config.h"
#include "shell/paste.h"
#include "shell/sysshortcuts.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"
#include "shell/ui/tray.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QTreeView>
#include <QUrl>
#include <QWindow>

using namespace tessaro;
using test::foreignCopy;

namespace {

using test::saveScreenshot;
using test::screenshotFolder;

QByteArray clipText(TClip* clip) {
    if (!clip || (clip->Kind != ctText && clip->Kind != ctRTF))
        return {};
    return static_cast<TTextClip*>(clip)->GetText();
}

QList<QByteArray> texts(TClipGroup* group) {
    QList<QByteArray> out;
    if (!group)
        return out;
    for (int i = 0; i < group->Count(); ++i)
        out << clipText(group->Clip(i));
    return out;
}

platform::WindowId activeWindow() {
    QByteArray out;
    test::xdotool({QStringLiteral("getactivewindow")}, &out);
    return out.trimmed().toULongLong();
}

// Brings a foreign window forward as a click on it would.
bool activate(platform::WindowId window) {
    test::xdotool(
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    return QTest::qWaitFor([&] { return activeWindow() == window; }, kGuiWaitMs);
}

// The managed windows from the bottom up, as the window manager stacks them.
QList<platform::WindowId> stacking() {
    QByteArray out;
    test::runTool(QStringLiteral("xprop"),
                  {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}, &out);
    QList<platform::WindowId> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(QString::fromLatin1(out)); it.hasNext();)
        ids << it.next().captured().toULongLong(nullptr, 16);
    return ids;
}

QList<int> kinds(TClipGroup* group) {
    QList<int> out;
    for (int i = 0; group && i < group->Count(); ++i)
        out << group->Clip(i)->Kind;
    return out;
}

using test::InProcessProgram;

} // namespace

class TestGui : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void startCapturesWhatTheClipboardHolds();
    void foreignCopyComesOnTop();
    void doubleClickPastesIntoProbe();
    void deleteMovesToTrashAndNextGoesOnClipboard();
    void dragClipIntoCollection();
    void renameCollection();
    void picturesAndFilesAndScreenshots();
    void fileNamesInHighlightColour();
    void restartRestoresLayoutTreeAndClips();
    void exitConfirmation_data();
    void exitConfirmation();
    void commandLineStartsMinimized_data();
    void commandLineStartsMinimized();
    void pasteShortcutGoesToFocusedWindow_data();
    void pasteShortcutGoesToFocusedWindow();

private:
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    TfrClp* frame() const { return m_program->get()->ClipFrame(); }
    TClipGroup* history() const { return frame() ? frame()->HistoryGroup() : nullptr; }
    bool startProgram(const QStringList& arguments = {});
    QPoint globalCenter(QTreeView* view, const QModelIndex& index) const;

    QTemporaryDir m_dir;
    std::unique_ptr<test::InProcessProgram> m_program;
    platform::X11KeyInjector m_keys;
    QString m_collectionName;
    QByteArray m_draggedText;
};

bool TestGui::startProgram(const QStringList& arguments) {
    const int code = m_program->start(arguments);
    if (code != -1) {
        qWarning() << "start ended with" << code << m_program->messages();
        return false;
    }
    return window() && frame() && history();
}

// The window comes forward as a click on it would bring it (the window
// manager refuses an application's own request now and then).
QPoint TestGui::globalCenter(QTreeView* view, const QModelIndex& index) const {
    view->scrollTo(index);
    return view->viewport()->mapToGlobal(view->visualRect(index).center());
}

void TestGui::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(m_keys.isConnected());
    m_program = std::make_unique<test::InProcessProgram>(m_dir.filePath(QStringLiteral("run")));
}

void TestGui::cleanupTestCase() {
    m_program.reset();
}

void TestGui::startCapturesWhatTheClipboardHolds() {
    // Joining the clipboard captures nothing; the history takes what the
    // clipboard holds once it has been read, and only once.
    QVERIFY(foreignCopy("on the clipboard before the start"));
    QVERIFY(startProgram());
    QVERIFY(QTest::qWaitForWindowExposed(window(), kGuiWaitMs));
    QCOMPARE(frame()->ShownGroup(), history());
    QTRY_VERIFY_WITH_TIMEOUT(history()->Loaded(), kGuiWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(texts(history()),
                              QList<QByteArray>{"on the clipboard before the start"}, kGuiWaitMs);
    QTest::qWait(300);
    QCOMPARE(history()->Count(), 1);
    QVERIFY2(m_program->messages().isEmpty(), qPrintable(m_program->messages().join('\n')));
}

void TestGui::foreignCopyComesOnTop() {
    for (const char* text : {"first foreign copy", "second foreign copy", "third foreign copy"}) {
        QVERIFY(foreignCopy(text));
        QTRY_COMPARE_WITH_TIMEOUT(clipText(history()->Clip(0)), QByteArray(text), kGuiWaitMs);
    }
    QCOMPARE(texts(history()),
             (QList<QByteArray>{"third foreign copy", "second foreign copy", "first foreign copy",
                                "on the clipboard before the start"}));
    // The new clip is the first row the list shows.
    QTreeView* list = frame()->ListView();
    QCOMPARE(list->model()->rowCount(), 4);
    const QModelIndex top = list->model()->index(0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(list->viewport()->rect().intersects(list->visualRect(top)),
                             kGuiWaitMs);
}

void TestGui::doubleClickPastesIntoProbe() {
    test::Probe probe;
    QVERIFY(probe.start(QStringLiteral("probe")));
    QVERIFY(QTest::qWaitFor(
        [&] {
            QByteArray out;
            test::xdotool({QStringLiteral("getactivewindow")}, &out);
            return out.trimmed().toULongLong() == probe.window();
        },
        kGuiWaitMs));
    // The user comes to us from the probe's window and double-clicks the
    // second clip with the pointer.
    QVERIFY(m_program->bringForward());
    // The window the user came from becomes the target even when the window
    // manager restacks us only after the activation notice.
    QTRY_COMPARE_WITH_TIMEOUT(window()->PasteService().TargetWindow(), probe.window(), kGuiWaitMs);
    const QList<QByteArray> before = texts(history());
    QCOMPARE(before.size(), 4);
    QTreeView* list = frame()->ListView();
    const QPoint at = globalCenter(list, list->model()->index(1, 0));
    QVERIFY(test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                           QString::number(at.y()), QStringLiteral("click"),
                           QStringLiteral("--repeat"), QStringLiteral("2"),
                           QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));

    // We step aside, the probe is in front again and its field holds the clip.
    QString received;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     received = probe.text(m_keys);
                     return received == QString::fromUtf8(before[1]);
                 },
                 kGuiWaitMs),
             qPrintable(received));
    // We stepped aside for the paste.
    QVERIFY(window()->Minimized());
    // Pasted from the history, the clip became its newest and is on the clipboard.
    QCOMPARE(texts(history()), (QList<QByteArray>{before[1], before[0], before[2], before[3]}));
    QCOMPARE(test::clipboardText(), before[1]);
}

void TestGui::deleteMovesToTrashAndNextGoesOnClipboard() {
    test::ModalAnswerer yes(IDYES);
    QVERIFY(m_program->bringForward());
    TClipGroup* trash = frame()->TrashGroup();
    QVERIFY(trash);
    trash->EnsureLoaded(true);
    const int trashBefore = trash->Count();
    const QList<QByteArray> before = texts(history());
    QVERIFY(before.size() >= 2);

    frame()->SetSelectedIndex(0);
    frame()->ListView()->setFocus();
    QTest::keyClick(frame()->ListView(), Qt::Key_Delete);

    QTRY_COMPARE_WITH_TIMEOUT(texts(history()), before.mid(1), kGuiWaitMs);
    QCOMPARE(trash->Count(), trashBefore + 1);
    QCOMPARE(clipText(trash->Clip(0)), before[0]);
    // The next clip is what a foreign reader gets now...
    QTRY_COMPARE_WITH_TIMEOUT(test::clipboardText(), before[1], kGuiWaitMs);
    // ...and it is not captured back as a new clip.
    QTest::qWait(300);
    QCOMPARE(texts(history()), before.mid(1));
}

void TestGui::dragClipIntoCollection() {
    QVERIFY(m_program->bringForward());
    TCollectionsTree* tree = frame()->Tree();
    const QModelIndex node = tree->AddCollection(tree->CollectionsIndex());
    QVERIFY(node.isValid());
    TClipGroup* collection = tree->GroupAt(node);
    QVERIFY(collection);
    m_collectionName = tree->data(node).toString();
    QTreeView* treeView = frame()->TreeView();
    treeView->expand(tree->CollectionsIndex());
    frame()->SelectClipboardHistory();
    QTRY_COMPARE_WITH_TIMEOUT(frame()->ShownGroup(), history(), kGuiWaitMs);
    const QList<QByteArray> before = texts(history());
    QVERIFY(!before.isEmpty());
    m_draggedText = before[0];

    // A real drag with the pointer: pressed on the top clip, moved onto the
    // collection's node, released there.
    QTreeView* list = frame()->ListView();
    const QPoint from = globalCenter(list, list->model()->index(0, 0));
    const QPoint to = globalCenter(treeView, node);
    auto xy = [](const QPoint& p) {
        return QStringList{QString::number(p.x()), QString::number(p.y())};
    };
    QProcess pointer;
    pointer.start(QStringLiteral("xdotool"),
                  QStringList{"mousemove"} + xy(from) +
                      QStringList{"mousedown", "1", "sleep", "0.3", "mousemove"} +
                      xy(from + QPoint(12, 12)) + QStringList{"sleep", "0.3", "mousemove"} +
                      xy(to + QPoint(3, 0)) + QStringList{"sleep", "0.5", "mousemove"} + xy(to) +
                      QStringList{"sleep", "0.5", "mouseup", "1"});
    QVERIFY(pointer.waitForStarted(kGuiWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(collection->Count(), 1, kGuiWaitMs);
    QVERIFY(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, kGuiWaitMs));
    QCOMPARE(clipText(collection->Clip(0)), m_draggedText);
    // Dragged out of the collection it shows, the clip moved.
    QTRY_COMPARE_WITH_TIMEOUT(texts(history()), before.mid(1), kGuiWaitMs);
}

void TestGui::renameCollection() {
    QVERIFY(m_program->bringForward());
    TCollectionsTree* tree = frame()->Tree();
    const QModelIndex node = tree->FindPath(m_collectionName);
    QVERIFY(node.isValid());
    QTreeView* treeView = frame()->TreeView();
    treeView->setCurrentIndex(node);
    treeView->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(treeView->hasFocus(), kGuiWaitMs);
    // F2, as the user renames: the shortcut goes through the action list.
    QTest::keyClick(treeView, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] { return (editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())); },
        kGuiWaitMs));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Snippets"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(tree->data(node).toString(), QStringLiteral("Snippets"), kGuiWaitMs);
    QVERIFY(tree->FindPath(QStringLiteral("Snippets")).isValid());
    m_collectionName = QStringLiteral("Snippets");
}

void TestGui::picturesAndFilesAndScreenshots() {
    // A picture and a file list copied by foreign programs.
    QImage picture(160, 90, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 160, y * 255 / 90, 160));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
    }
    QVERIFY(foreignCopy(png, QStringLiteral("image/png")));
    QTRY_COMPARE_WITH_TIMEOUT(int(history()->Clip(0)->Kind), int(ctBitmap), kGuiWaitMs);

    const QString files = m_dir.filePath(QStringLiteral("files"));
    QVERIFY(QDir().mkpath(files));
    QByteArray uris;
    for (const char* name : {"report.txt", "notes.md"}) {
        QFile f(files + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("some content\n");
        uris += QUrl::fromLocalFile(f.fileName()).toEncoded() + "\r\n";
    }
    QVERIFY(foreignCopy(uris, QStringLiteral("text/uri-list")));
    QTRY_COMPARE_WITH_TIMEOUT(int(history()->Clip(0)->Kind), int(ctFiles), kGuiWaitMs);
    QVERIFY(foreignCopy("A text clip\nwith a second line\nand a third\nand a fourth"));
    QTRY_COMPARE_WITH_TIMEOUT(int(history()->Clip(0)->Kind), int(ctText), kGuiWaitMs);
    QCOMPARE(kinds(history()).mid(0, 3), (QList<int>{ctText, ctFiles, ctBitmap}));

    QVERIFY(m_program->bringForward());
    frame()->SelectClipboardHistory();
    QTRY_COMPARE_WITH_TIMEOUT(frame()->ShownGroup(), history(), kGuiWaitMs);
    frame()->SetSelectedIndex(0);
    QTest::qWait(200); // lets the thumbnails paint before the picture is taken; not a proof
    QVERIFY(saveScreenshot(window(), QStringLiteral("main-window-history.png")));

    // The collections tree with the user collection selected.
    TCollectionsTree* tree = frame()->Tree();
    frame()->TreeView()->expandAll();
    frame()->TreeView()->setCurrentIndex(tree->FindPath(m_collectionName));
    QTRY_VERIFY_WITH_TIMEOUT(frame()->ShownGroup() != history(), kGuiWaitMs);
    QVERIFY(saveScreenshot(window(), QStringLiteral("main-window-collection.png")));
    QVERIFY(saveScreenshot(frame()->TreePanel(), QStringLiteral("collections-tree.png")));

    // The tray menu: shown where the tray would show it (Xvfb has no tray).
    TTrayIcon* tray = window()->TrayIcon();
    QMenu* menu = tray ? tray->Menu() : nullptr;
    QVERIFY(menu);
    menu->popup(window()->geometry().center());
    QVERIFY(QTest::qWaitForWindowExposed(menu, kGuiWaitMs));
    QVERIFY(!menu->actions().isEmpty());
    QVERIFY(saveScreenshot(menu, QStringLiteral("tray-menu.png")));
    menu->hide();
    frame()->SelectClipboardHistory();
}

// The names of a file-list clip are drawn in the colour of the files-highlight
// rule their extension matches, as the files browser draws them.
void TestGui::fileNamesInHighlightColour() {
    QVERIFY(m_program->bringForward());
    TConfig* config = m_program->get()->Config();
    QVERIFY(config);
    const int row = kinds(history()).indexOf(ctFiles);
    QVERIFY(row >= 0);
    QCOMPARE(static_cast<TFilesClip*>(history()->Clip(row))->Files.size(), 2);
    frame()->SetSelectedIndex(row == 0 ? 1 : 0); // a selected row keeps the selection's colours
    QTreeView* list = frame()->ListView();
    // The first and last pixel rows with red text in the row's name column
    // (right of the folder icon and the files' icons); -1 when none.
    const auto redRows = [&]() -> QPair<int, int> {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const QImage image = list->viewport()->grab(rect).toImage();
        int top = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = TClipListDelegate::kMarginX + 32 + 16 + 21; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() - qMax(c.green(), c.blue()) > 120) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            }
        return {top, bottom};
    };
    const auto useRule = [&](const QString& masks, bool on) {
        config->HighlightRules.ClearRules();
        config->HighlightRules.AddRule(masks, 0x0000ff, 0); // red, stored as 0x00BBGGRR
        config->Params.UseHighlight = on;
        window()->ApplyConfiguration(8);
    };
    useRule(QStringLiteral("txt"), false);
    QTRY_COMPARE_WITH_TIMEOUT(redRows().first, -1, kGuiWaitMs);
    // report.txt, the first file, in red.
    useRule(QStringLiteral("txt"), true);
    QTRY_VERIFY_WITH_TIMEOUT(redRows().first >= 0, kGuiWaitMs);
    const QPair<int, int> report = redRows();
    // notes.md, the second one: below the first.
    useRule(QStringLiteral("md;doc"), true);
    QTRY_VERIFY_WITH_TIMEOUT(redRows().first > report.second, kGuiWaitMs);
    const QPair<int, int> notes = redRows();
    // Every file.
    useRule(QStringLiteral("*"), true);
    QTRY_COMPARE_WITH_TIMEOUT(redRows(), qMakePair(report.first, notes.second), kGuiWaitMs);
    config->HighlightRules.ClearRules();
    config->Params.UseHighlight = false;
    window()->ApplyConfiguration(8);
    QTRY_COMPARE_WITH_TIMEOUT(redRows().first, -1, kGuiWaitMs);
}

void TestGui::restartRestoresLayoutTreeAndClips() {
    QVERIFY(m_program->bringForward());
    // The user puts the tree above the list, gives it 45 % and maximizes the window.
    frame()->SetSplitMode(1);
    QSplitter* split = frame()->findChild<QSplitter*>();
    QVERIFY(split);
    QTRY_COMPARE_WITH_TIMEOUT(split->orientation(), Qt::Vertical, kGuiWaitMs);
    const int total = split->sizes().value(0) + split->sizes().value(1);
    split->setSizes({total * 45 / 100, total - total * 45 / 100});
    window()->showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(window()->isMaximized(), kGuiWaitMs);
    QTest::qWait(200); // the window manager's resize settles; not a proof
    const int treeShare =
        split->sizes().value(0) * 100 / qMax(1, split->sizes().value(0) + split->sizes().value(1));
    const QList<QByteArray> historyBefore = texts(history());
    const QList<int> kindsBefore = kinds(history());

    m_program->stop();
    QVERIFY(startProgram());
    QVERIFY(QTest::qWaitForWindowExposed(window(), kGuiWaitMs));

    QTRY_VERIFY_WITH_TIMEOUT(window()->isMaximized(), kGuiWaitMs);
    QCOMPARE(int(frame()->Params().SplitMode), 1);
    split = frame()->findChild<QSplitter*>();
    QVERIFY(split);
    QCOMPARE(split->orientation(), Qt::Vertical);
    QTest::qWait(200); // the window manager's resize settles; not a proof
    const int shareNow =
        split->sizes().value(0) * 100 / qMax(1, split->sizes().value(0) + split->sizes().value(1));
    QVERIFY2(qAbs(shareNow - treeShare) <= 2,
             qPrintable(QStringLiteral("tree share %1 %, was %2 %").arg(shareNow).arg(treeShare)));

    // The tree with the renamed collection and its clip, the history in order.
    TCollectionsTree* tree = frame()->Tree();
    const QModelIndex node = tree->FindPath(m_collectionName);
    QVERIFY(node.isValid());
    TClipGroup* collection = tree->GroupAt(node);
    collection->EnsureLoaded(true);
    QCOMPARE(texts(collection), QList<QByteArray>{m_draggedText});
    QTRY_VERIFY_WITH_TIMEOUT(history()->Loaded(), kGuiWaitMs);
    QCOMPARE(texts(history()), historyBefore);
    QCOMPARE(kinds(history()), kindsBefore);
    // Nobody held the clipboard after the quit: the top clip is on it again.
    QTRY_COMPARE_WITH_TIMEOUT(test::clipboardText(), historyBefore.value(0), kGuiWaitMs);
    // Back to a normal window for the tests after this one.
    window()->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isMaximized(), kGuiWaitMs);
}

void TestGui::exitConfirmation_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("no keeps the program") << int(IDNO) << false;
    QTest::newRow("yes ends it") << int(IDYES) << true;
}

void TestGui::exitConfirmation() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    if (!window())
        QVERIFY(startProgram());
    QVERIFY(m_program->bringForward());
    test::ModalAnswerer answerer(answer);
    QCOMPARE(m_program->get()->Quit(false), closes);
    QCOMPARE(answerer.titles().size(), 1);
    QCOMPARE(m_program->get()->Closed(), closes);
    if (!closes)
        QVERIFY(window()->isVisible());
    m_program->stop();
    QVERIFY(startProgram());
    QVERIFY(QTest::qWaitForWindowExposed(window(), kGuiWaitMs));
}

void TestGui::commandLineStartsMinimized_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("minimized");
    QTest::newRow("/M") << "/M" << true;
    QTest::newRow("xm") << "xm" << true;
    QTest::newRow("m alone") << "m" << true;
    QTest::newRow("-mx is another switch") << "-mx" << false;
}

void TestGui::commandLineStartsMinimized() {
    QFETCH(QString, argument);
    QFETCH(bool, minimized);
    m_program->stop();
    QVERIFY(startProgram({argument}));
    QCOMPARE(window()->Minimized(), minimized);
    if (!minimized)
        QVERIFY(QTest::qWaitForWindowExposed(window(), kGuiWaitMs));
    // Started minimized by the command line only: shown, the next start shows.
    if (minimized)
        QVERIFY(m_program->bringForward());
}

void TestGui::pasteShortcutGoesToFocusedWindow_data() {
    QTest::addColumn<bool>("minimized");
    QTest::newRow("Tessaro shown") << false;
    QTest::newRow("Tessaro minimized") << true;
}

void TestGui::pasteShortcutGoesToFocusedWindow() {
    // A system-wide paste goes to the window the user is in when the key is
    // pressed: not to the one below us the last time we were active, and that
    // one is not raised either.
    QFETCH(bool, minimized);
    if (!m_program->get() || !window())
        QVERIFY(startProgram());
    // The user gives PasteLast Ctrl+Alt+V, as in the preferences.
    namespace sc = platform::shortcut;
    constexpr quint16 ctrlAltV = sc::kCtrl | sc::kAlt | 'V';
    TTSOShortCut* pasteLast = window()->SysShortcuts().Find(QStringLiteral("PasteLast"));
    QVERIFY(pasteLast);
    QVERIFY(pasteLast->ShortCut() == ctrlAltV || pasteLast->SetShortCut(ctrlAltV));
    QTRY_VERIFY_WITH_TIMEOUT(history()->Loaded(), kGuiWaitMs);
    const QByteArray second = minimized ? "second, minimized" : "second, shown";
    for (const QByteArray& text : {second, QByteArray("on top")}) {
        QVERIFY(foreignCopy(text));
        QTRY_COMPARE_WITH_TIMEOUT(clipText(history()->Clip(0)), text, kGuiWaitMs);
    }

    test::Probe a;
    test::Probe b;
    QVERIFY(a.start(QStringLiteral("probe A")));
    QVERIFY(b.start(QStringLiteral("probe B")));
    // The user works in A, comes to us, and goes on to B.
    QVERIFY(activate(a.window()));
    QVERIFY(m_program->bringForward());
    QTRY_COMPARE_WITH_TIMEOUT(window()->PasteService().TargetWindow(), a.window(), kGuiWaitMs);
    if (minimized) {
        window()->MinimizeApplication();
        QTRY_VERIFY_WITH_TIMEOUT(!window()->isActiveWindow(), kGuiWaitMs);
    }
    QVERIFY(activate(b.window()));
    const QList<platform::WindowId> stackBefore = stacking();
    QVERIFY(stackBefore.indexOf(a.window()) < stackBefore.indexOf(b.window()));

    // Ctrl+Alt+V, typed and let go.
    for (int vk : {0x11, 0x12, int('V')})
        QVERIFY(m_keys.sendVirtualKey(vk, true));
    for (int vk : {int('V'), 0x12, 0x11})
        QVERIFY(m_keys.sendVirtualKey(vk, false));

    QTRY_COMPARE_WITH_TIMEOUT(clipText(history()->Clip(0)), second, kGuiWaitMs);
    QString received;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     received = b.text(m_keys);
                     return received == QString::fromUtf8(second);
                 },
                 kGuiWaitMs),
             qPrintable(received));
    QVERIFY(window()->Minimized());
    // A stayed where it was, below B, and B kept the focus.
    QCOMPARE(activeWindow(), b.window());
    const QList<platform::WindowId> stackAfter = stacking();
    QVERIFY(stackAfter.indexOf(a.window()) >= 0);
    QVERIFY(stackAfter.indexOf(a.window()) < stackAfter.indexOf(b.window()));
    // And A received nothing: what the user types there now is all it holds.
    QVERIFY(activate(a.window()));
    QVERIFY(m_keys.sendCharacter(U'x'));
    QTRY_COMPARE_WITH_TIMEOUT(a.text(m_keys), QStringLiteral("x"), kGuiWaitMs);
}

TESSARO_GUI_TEST_MAIN(TestGui)
#include "tst_gui.moc"
