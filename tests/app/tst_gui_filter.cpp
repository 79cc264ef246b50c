// Finding clips in the whole program on a private X server with a window
// manager: typing in the clip list opens the filter box and leaves only the
// clips holding the text, in the collection's order; regular expressions;
// the switch to all collections; Esc; Enter pasting the first find into a
// foreign window; deleting, copying and dragging a found clip act on that
// clip in its own collection.

#include "../platform/tst_keys_probe.h"
#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "clips/clip.h"
#include "clips/collectionstree.h"
#include "clips/ui/cliplistdelegate.h"
#include "clips/ui/frclp.h"
#include "platform/x11/x11keyinjector.h"
#include "shell/paste.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTreeView>

using namespace tessaro;

namespace {

QByteArray clipText(const TClip* clip) {
    if (!clip || (clip->Kind != ctText && clip->Kind != ctRTF))
        return {};
    return static_cast<const TTextClip*>(clip)->GetText();
}

QList<QByteArray> texts(const TClipGroup* group) {
    QList<QByteArray> out;
    for (int i = 0; group && i < group->Count(); ++i)
        out << clipText(group->Clip(i));
    return out;
}

// What the list shows, row by row, as the clips' texts.
QList<QByteArray> rows(TfrClp* frame) {
    auto* model = static_cast<TClipListModel*>(frame->ListView()->model());
    QList<QByteArray> out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << clipText(model->ClipAt(row));
    return out;
}

int markedPixels(QWidget* viewport) {
    const QImage image = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb mark = TClipListDelegate::MarkColour().rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == mark;
    return n;
}

// The history from the newest down, and one clip in a collection of its own.
const QList<QByteArray> kHistory{
    "Alpha at the top",
    "beta only",
    "first line\r\nsecond line\r\nthird line\r\nthe word alpha on the fourth line",
    "ALPHABET soup",
    "gamma ray",
    "alpha 2024-12 report",
};
const QByteArray kWorkClip = "alpha kept at work";

} // namespace

class TestGuiFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void typingFiltersInOrder_data();
    void typingFiltersInOrder();
    void escClearsAndCtrlFReopens();
    void aCaptureWhileFilteringJoinsTheFinds();
    void enterPastesTheFirstFind();
    void deleteActsOnTheFoundClip_data();
    void deleteActsOnTheFoundClip();
    void dragOfAFoundClipMovesThatClip();

private:
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    TfrClp* frame() const { return m_program->get()->ClipFrame(); }
    TClipGroup* history() const { return frame() ? frame()->HistoryGroup() : nullptr; }
    // Types `text` into the list as a user would: the first key opens the box.
    void typeIntoList(const QString& text);
    void fillHistory();

    QTemporaryDir m_root;
    std::unique_ptr<test::InProcessProgram> m_program;
    platform::X11KeyInjector m_keys;
    TClipGroup* m_work = nullptr;
};

void TestGuiFilter::initTestCase() {
    QVERIFY(m_root.isValid());
    QVERIFY(m_keys.isConnected());
    m_program = std::make_unique<test::InProcessProgram>(m_root.path());
    QCOMPARE(m_program->start(), -1);
    QTRY_VERIFY_WITH_TIMEOUT(history() != nullptr, kGuiWaitMs);
    history()->EnsureLoaded(true);
    TCollectionsTree* tree = frame()->Tree();
    const QModelIndex node = tree->AddCollection(tree->CollectionsIndex());
    QVERIFY(node.isValid());
    m_work = tree->GroupAt(node);
    QVERIFY(m_work);
    m_work->Name = QStringLiteral("Work");
    QVERIFY(m_work->AddText(0, kWorkClip));
    fillHistory();
}

void TestGuiFilter::cleanupTestCase() {
    m_program->stop();
    QVERIFY2(m_program->messages().isEmpty(), qPrintable(m_program->messages().join('\n')));
}

void TestGuiFilter::init() {
    frame()->CloseFilter();
    frame()->FilterRegexBox()->setChecked(false);
    frame()->FilterAllBox()->setChecked(false);
    frame()->SelectClipboardHistory();
    QVERIFY(m_program->bringForward());
}

void TestGuiFilter::fillHistory() {
    history()->Clear();
    for (qsizetype i = kHistory.size() - 1; i >= 0; --i)
        QVERIFY(history()->AddText(0, kHistory[i]));
    QCOMPARE(texts(history()), kHistory);
}

void TestGuiFilter::typeIntoList(const QString& text) {
    QTreeView* list = frame()->ListView();
    list->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), kGuiWaitMs);
    QTest::keyClick(list, text.at(0).toLatin1());
    QCOMPARE(QApplication::focusWidget(), frame()->FilterEdit());
    QTest::keyClicks(frame()->FilterEdit(), text.mid(1));
    QCOMPARE(frame()->FilterEdit()->text(), text);
}

void TestGuiFilter::typingFiltersInOrder_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QList<QByteArray>>("shown");
    QTest::newRow("any case, past the thumbnail, in order")
        << QStringLiteral("aLPHa") << false << false
        << QList<QByteArray>{kHistory[0], kHistory[2], kHistory[3], kHistory[5]};
    QTest::newRow("regex characters are plain text without the switch")
        << QStringLiteral("20\\d\\d") << false << false << QList<QByteArray>{};
    QTest::newRow("regular expression") << QStringLiteral("^alpha\\s+(at|20\\d\\d)") << true
                                        << false << QList<QByteArray>{kHistory[0], kHistory[5]};
    QTest::newRow("regular expression, line by line")
        << QStringLiteral("^second line$") << true << false << QList<QByteArray>{kHistory[2]};
    QTest::newRow("all collections: the history, then the collection")
        << QStringLiteral("alpha") << false << true
        << QList<QByteArray>{kHistory[0], kHistory[2], kHistory[3], kHistory[5], kWorkClip};
    QTest::newRow("nothing found")
        << QStringLiteral("delta") << false << false << QList<QByteArray>{};
}

void TestGuiFilter::typingFiltersInOrder() {
    QFETCH(QString, typed);
    QFETCH(bool, regex);
    QFETCH(bool, all);
    QFETCH(QList<QByteArray>, shown);
    frame()->FilterRegexBox()->setChecked(regex);
    frame()->FilterAllBox()->setChecked(all);
    typeIntoList(typed);
    QTRY_COMPARE_WITH_TIMEOUT(rows(frame()), shown, kGuiWaitMs);
    // The user is told when nothing is found.
    QCOMPARE(frame()->findChild<QLabel*>(QStringLiteral("lbFilterNone"))->isVisible(),
             shown.isEmpty());
    // Filtering takes nothing from the collections.
    QCOMPARE(texts(history()), kHistory);
    auto* model = static_cast<TClipListModel*>(frame()->ListView()->model());
    if (all) {
        // A found clip names its collection, also on the accessibility bus.
        const QModelIndex last = model->index(model->rowCount() - 1, 0);
        QCOMPARE(model->GroupAt(last.row()), m_work);
        QVERIFY(last.data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("Work: ")));
        test::saveScreenshot(window(), QStringLiteral("filter-all-collections.png"));
    }
    // The thumbnail marks what was found where the thumbnail shows it.
    if (!shown.isEmpty() && !regex)
        QTRY_VERIFY_WITH_TIMEOUT(markedPixels(frame()->ListView()->viewport()) > 0, kGuiWaitMs);
}

void TestGuiFilter::escClearsAndCtrlFReopens() {
    typeIntoList(QStringLiteral("alpha"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(frame()).size(), 4, kGuiWaitMs);
    // The third find is selected: it stays selected in the whole list.
    QTest::keyClick(frame()->FilterEdit(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), frame()->ListView());
    QTest::keyClick(frame()->ListView(), Qt::Key_Down);
    QTest::keyClick(frame()->ListView(), Qt::Key_Down);
    QCOMPARE(clipText(frame()->SelectedClip()), kHistory[3]);
    QCOMPARE(frame()->SelectedIndex(), 3);
    // Esc in the list takes the filter back first; the program stays in front.
    QTest::keyClick(frame()->ListView(), Qt::Key_Escape);
    QCOMPARE(frame()->FilterEdit()->text(), QString());
    QVERIFY(!frame()->FilterEdit()->isVisible());
    QCOMPARE(rows(frame()), kHistory);
    QCOMPARE(clipText(frame()->SelectedClip()), kHistory[3]);
    QVERIFY(!window()->Minimized());
    QCOMPARE(markedPixels(frame()->ListView()->viewport()), 0);

    // Ctrl+F from the list opens the box again, empty; Esc there clears it.
    QTest::keyClick(frame()->ListView(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(frame()->FilterEdit()->hasFocus(), kGuiWaitMs);
    // Every control of the box is named for a screen reader.
    const QList<QWidget*> controls =
        frame()->FilterEdit()->parentWidget()->findChildren<QWidget*>();
    for (QWidget* control : controls)
        if (control->focusPolicy() != Qt::NoFocus)
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    QTest::keyClicks(frame()->FilterEdit(), QStringLiteral("gamma"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(frame()), QList<QByteArray>{kHistory[4]}, kGuiWaitMs);
    QTest::keyClick(frame()->FilterEdit(), Qt::Key_Escape);
    QCOMPARE(rows(frame()), kHistory);
    QCOMPARE(QApplication::focusWidget(), frame()->ListView());
    // A broken expression says so and keeps the last finds.
    frame()->FilterRegexBox()->setChecked(true);
    typeIntoList(QStringLiteral("beta"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(frame()), QList<QByteArray>{kHistory[1]}, kGuiWaitMs);
    QTest::keyClicks(frame()->FilterEdit(), QStringLiteral("(["));
    auto* error = frame()->findChild<QLabel*>(QStringLiteral("lbFilterError"));
    QVERIFY(error->isVisible());
    QCOMPARE(rows(frame()), QList<QByteArray>{kHistory[1]});
}

void TestGuiFilter::aCaptureWhileFilteringJoinsTheFinds() {
    typeIntoList(QStringLiteral("alpha"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(frame()).size(), 4, kGuiWaitMs);
    // A copy in a foreign program, while the user looks at the finds.
    QVERIFY(test::foreignCopy("fresh alpha copy"));
    QVERIFY(test::foreignCopy("fresh omega copy"));
    QTRY_COMPARE_WITH_TIMEOUT(clipText(history()->Clip(0)), QByteArray("fresh omega copy"),
                              kGuiWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        rows(frame()),
        (QList<QByteArray>{"fresh alpha copy", kHistory[0], kHistory[2], kHistory[3], kHistory[5]}),
        kGuiWaitMs);
    frame()->CloseFilter();
    fillHistory();
}

void TestGuiFilter::enterPastesTheFirstFind() {
    test::Probe probe;
    QVERIFY(probe.start(QStringLiteral("probe")));
    QVERIFY(test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                           QString::number(probe.window())}));
    // The user comes to us from the probe and types in the list.
    QVERIFY(m_program->bringForward());
    QTRY_COMPARE_WITH_TIMEOUT(window()->PasteService().TargetWindow(), probe.window(), kGuiWaitMs);
    typeIntoList(QStringLiteral("soup"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(frame()), QList<QByteArray>{kHistory[3]}, kGuiWaitMs);
    QTest::keyClick(frame()->FilterEdit(), Qt::Key_Return);
    QString received;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     received = probe.text(m_keys);
                     return received == QString::fromUtf8(kHistory[3]);
                 },
                 kGuiWaitMs),
             qPrintable(received));
    // As a double-click: the clip is the newest and on the clipboard.
    QCOMPARE(clipText(history()->Clip(0)), kHistory[3]);
    QCOMPARE(test::clipboardText(), kHistory[3]);
    frame()->CloseFilter();
    fillHistory();
}

void TestGuiFilter::deleteActsOnTheFoundClip_data() {
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("deleted");
    QTest::newRow("history, its position differs from the row") << false << 2 << kHistory[3];
    QTest::newRow("another collection's clip among the finds") << true << 4 << kWorkClip;
}

void TestGuiFilter::deleteActsOnTheFoundClip() {
    QFETCH(bool, all);
    QFETCH(int, row);
    QFETCH(QByteArray, deleted);
    test::ModalAnswerer yes(IDYES);
    TClipGroup* trash = frame()->TrashGroup();
    trash->EnsureLoaded(true);
    const QList<QByteArray> workBefore = texts(m_work);
    frame()->FilterAllBox()->setChecked(all);
    typeIntoList(QStringLiteral("alpha"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(frame()).size(), all ? 5 : 4, kGuiWaitMs);
    QTest::keyClick(frame()->FilterEdit(), Qt::Key_Down);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(frame()->ListView(), Qt::Key_Down);
    QCOMPARE(clipText(frame()->SelectedClip()), deleted);
    QTest::keyClick(frame()->ListView(), Qt::Key_Delete);

    // That clip, and no other, went to the trash; the finds follow.
    QTRY_COMPARE_WITH_TIMEOUT(clipText(trash->Clip(0)), deleted, kGuiWaitMs);
    QList<QByteArray> history = kHistory;
    QList<QByteArray> work = workBefore;
    (all ? work : history).removeOne(deleted);
    QCOMPARE(texts(this->history()), history);
    QCOMPARE(texts(m_work), work);
    // The finds follow: the clip leaves them, or, across all collections, is
    // found again where it went.
    auto* model = static_cast<TClipListModel*>(frame()->ListView()->model());
    QTRY_VERIFY_WITH_TIMEOUT(
        model->GroupAt(int(rows(frame()).indexOf(deleted))) == (all ? trash : nullptr), kGuiWaitMs);

    // Back where it came from, for the next row.
    frame()->CloseFilter();
    TClipGroup* origin = all ? m_work : this->history();
    trash->MoveClipTo(0, *origin, all ? 0 : int(kHistory.indexOf(deleted)));
    QCOMPARE(texts(this->history()), kHistory);
}

void TestGuiFilter::dragOfAFoundClipMovesThatClip() {
    // A real drag with the pointer: the second find onto the collection's node.
    typeIntoList(QStringLiteral("alpha"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(frame()).size(), 4, kGuiWaitMs);
    QTreeView* list = frame()->ListView();
    QTreeView* tree = frame()->TreeView();
    const QModelIndex node = frame()->Tree()->IndexOf(m_work);
    tree->scrollTo(node);
    list->scrollTo(list->model()->index(1, 0));
    const QPoint from =
        list->viewport()->mapToGlobal(list->visualRect(list->model()->index(1, 0)).center());
    const QPoint to = tree->viewport()->mapToGlobal(tree->visualRect(node).center());
    const QList<QByteArray> workBefore = texts(m_work);
    const auto xy = [](const QPoint& p) {
        return QStringList{QString::number(p.x()), QString::number(p.y())};
    };
    // The drag runs its own event loop: the pointer moves from another process
    // while this one goes on.
    QProcess pointer;
    pointer.start(QStringLiteral("xdotool"),
                  QStringList{"mousemove"} + xy(from) +
                      QStringList{"mousedown", "1", "sleep", "0.3", "mousemove"} +
                      xy(from + QPoint(12, 12)) + QStringList{"sleep", "0.3", "mousemove"} +
                      xy(to + QPoint(3, 0)) + QStringList{"sleep", "0.5", "mousemove"} + xy(to) +
                      QStringList{"sleep", "0.5", "mouseup", "1"});
    QVERIFY(pointer.waitForStarted(kGuiWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(m_work->Count(), int(workBefore.size()) + 1, kGuiWaitMs);
    QVERIFY(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, kGuiWaitMs));

    // The third clip of the history (the second find) moved; nothing else.
    QTRY_COMPARE_WITH_TIMEOUT(texts(m_work), QList<QByteArray>{kHistory[2]} + workBefore,
                              kGuiWaitMs);
    QList<QByteArray> rest = kHistory;
    rest.removeAt(2);
    QCOMPARE(texts(history()), rest);
    QTRY_COMPARE_WITH_TIMEOUT(
        rows(frame()), (QList<QByteArray>{kHistory[0], kHistory[3], kHistory[5]}), kGuiWaitMs);
}

TESSARO_GUI_TEST_MAIN(TestGuiFilter)

#include "tst_gui_filter.moc"
