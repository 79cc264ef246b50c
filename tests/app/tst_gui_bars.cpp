// The program's menus and bars as a user reaches them, in the test's process on
// a private X server with a window manager: right clicks and key presses go
// through the X server (xdotool), the menus come from the customization store
// of the program's own registry. The test functions run in order and share one
// program.

#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "clips/clip.h"
#include "clips/collectionstree.h"
#include "clips/ui/frclp.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenus.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"
#include "shell/ui/tray.h"

#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QTreeView>
#include <QUrl>

using namespace tessaro;

namespace {

using test::saveScreenshot;
using test::screenshotFolder;

bool xdotool(const QStringList& args) {
    return test::xdotool(args);
}

bool clickAt(const QPoint& global, int button) {
    // The pointer arrives from elsewhere, as a user's would.
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x() + 40),
                    QString::number(global.y() + 40), QStringLiteral("mousemove"),
                    QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QString::number(button)});
}

QMenu* openPopup() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Right-clicks at `at` until the popup `name` is open. A click that reaches
// the server while it still ends the grab of the popup closed just before is
// dropped (no user clicks that fast), so a few clicks are allowed.
bool openByRightClick(const QPoint& at, const QString& name) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!clickAt(at, 3))
            return false;
        if (QTest::qWaitFor([&] { return openPopup() && openPopup()->objectName() == name; },
                            kGuiWaitMs / 3))
            return true;
    }
    return false;
}

QString popupName() {
    QWidget* w = QApplication::activePopupWidget();
    return w ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                   w->objectName()
             : QStringLiteral("no popup");
}

// The item of `menu` whose entry's action is `name`.
TCSTMenuItem* itemOf(QMenu* menu, const QString& name) {
    for (QAction* a : menu->actions())
        if (auto* item = qobject_cast<TCSTMenuItem*>(a))
            if (item->Entry() && item->Entry()->CSTAction() &&
                item->Entry()->CSTAction()->Name() == name && item->isVisible())
                return item;
    return nullptr;
}

QStringList captions(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

class TestGuiBars : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void contextMenusOfTheCollectionsFrame_data();
    void contextMenusOfTheCollectionsFrame();
    void actionFromContextMenu();
    void contextMenuFollowsItsList();
    void trayMenuComesFromTheStore();

private:
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    TfrClp* frame() const { return m_program->get()->ClipFrame(); }
    TClipGroup* history() const { return frame() ? frame()->HistoryGroup() : nullptr; }
    int newestKind() const { return history()->Count() ? int(history()->Clip(0)->Kind) : -1; }
    // The row of the newest clip of that kind in the history.
    int rowOf(TClipKind kind) const;
    QPoint listPoint(int row) const;
    bool closePopup();

    QTemporaryDir m_dir;
    std::unique_ptr<test::InProcessProgram> m_program;
};

int TestGuiBars::rowOf(TClipKind kind) const {
    for (int i = 0; i < history()->Count(); ++i)
        if (history()->Clip(i)->Kind == kind)
            return i;
    return -1;
}

QPoint TestGuiBars::listPoint(int row) const {
    QTreeView* list = frame()->ListView();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    return list->viewport()->mapToGlobal(list->visualRect(index).center());
}

bool TestGuiBars::closePopup() {
    // Closed directly: what closing does is not what these tests look at.
    if (QMenu* popup = openPopup())
        popup->close();
    return QTest::qWaitFor([] { return !openPopup(); }, kGuiWaitMs);
}

void TestGuiBars::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_program = std::make_unique<test::InProcessProgram>(m_dir.filePath(QStringLiteral("run")));
    QCOMPARE(m_program->start(), -1);
    QVERIFY(window() && frame() && history());
    QVERIFY(QTest::qWaitForWindowExposed(window(), kGuiWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(history()->Loaded(), kGuiWaitMs);

    // One clip of each kind the collections frame has a menu for.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
    }
    QVERIFY(test::foreignCopy(png, QStringLiteral("image/png")));
    QTRY_COMPARE_WITH_TIMEOUT(newestKind(), int(ctBitmap), kGuiWaitMs);
    QFile file(m_dir.filePath(QStringLiteral("report.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("content\n");
    file.close();
    QVERIFY(test::foreignCopy(QUrl::fromLocalFile(file.fileName()).toEncoded() + "\r\n",
                              QStringLiteral("text/uri-list")));
    QTRY_COMPARE_WITH_TIMEOUT(newestKind(), int(ctFiles), kGuiWaitMs);
    QVERIFY(test::foreignCopy(R"({\rtf1\ansi {\b bold} words\par})", QStringLiteral("text/rtf")));
    QTRY_COMPARE_WITH_TIMEOUT(newestKind(), int(ctRTF), kGuiWaitMs);
    QVERIFY(test::foreignCopy("the older text"));
    QTRY_COMPARE_WITH_TIMEOUT(newestKind(), int(ctText), kGuiWaitMs);
    QVERIFY(test::foreignCopy("the newest text"));
    QTRY_COMPARE_WITH_TIMEOUT(history()->Count(), 5, kGuiWaitMs);
    QVERIFY(m_program->bringForward());
}

void TestGuiBars::cleanupTestCase() {
    m_program.reset();
}

void TestGuiBars::contextMenusOfTheCollectionsFrame_data() {
    QTest::addColumn<int>("kind"); // -1: the collections tree
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("defaultAction");
    QTest::newRow("tree") << -1 << "cpmCLPGroups"
                          << "acGNProp";
    QTest::newRow("text") << int(ctText) << "cpmCLPText"
                          << "acEDPaste";
    QTest::newRow("rtf") << int(ctRTF) << "cpmCLPRTF"
                         << "acEDPaste";
    QTest::newRow("files") << int(ctFiles) << "cpmCLPFiles"
                           << "acEDPaste";
    QTest::newRow("picture") << int(ctBitmap) << "cpmCLPGr"
                             << "acEDPaste";
}

void TestGuiBars::contextMenusOfTheCollectionsFrame() {
    QFETCH(int, kind);
    QFETCH(QString, menu);
    QFETCH(QString, defaultAction);
    QVERIFY(m_program->bringForward());
    frame()->SelectClipboardHistory();
    QTRY_COMPARE_WITH_TIMEOUT(frame()->ShownGroup(), history(), kGuiWaitMs);
    QPoint at;
    if (kind < 0) {
        QTreeView* tree = frame()->TreeView();
        const QModelIndex node = frame()->Tree()->CollectionsIndex();
        tree->scrollTo(node);
        at = tree->viewport()->mapToGlobal(tree->visualRect(node).center());
    } else {
        const int row = rowOf(TClipKind(kind));
        QVERIFY(row >= 0);
        at = listPoint(row);
    }
    QVERIFY2(openByRightClick(at, menu), qPrintable(popupName()));
    auto* popup = qobject_cast<TCSTContextPopup*>(openPopup());
    QVERIFY(popup);
    // The items of the stored list, the default one in bold, each with a name
    // a screen reader reads.
    TCSTContextMenu* source = popup->Source();
    QVERIFY(source && source->Loaded() && source->Built());
    TCSTMenuItem* def = itemOf(popup, defaultAction);
    QVERIFY2(def, qPrintable(captions(popup).join('|')));
    QVERIFY(def->font().bold());
    for (QAction* a : popup->actions())
        if (a->isVisible() && !a->isSeparator())
            QVERIFY(!a->text().isEmpty());
    QVERIFY(!popup->accessibleName().isEmpty());
    if (kind == ctText)
        QVERIFY(saveScreenshot(popup, QStringLiteral("context-menu-text-clip.png")));
    const int built = popup->BuildCount();
    QVERIFY(closePopup());
    // Opening it again reuses the items.
    QVERIFY2(openByRightClick(at, menu), qPrintable(popupName()));
    QCOMPARE(openPopup(), popup);
    QCOMPARE(popup->BuildCount(), built);
    QVERIFY(closePopup());
}

void TestGuiBars::actionFromContextMenu() {
    // "Copy" from the older text clip's menu, clicked with the mouse, puts that
    // clip on the clipboard for a foreign reader.
    QVERIFY(m_program->bringForward());
    int row = -1;
    for (int i = 0; i < history()->Count(); ++i)
        if (history()->Clip(i)->Kind == ctText &&
            static_cast<TTextClip*>(history()->Clip(i))->GetText() == "the older text")
            row = i;
    QVERIFY(row > 0);
    QVERIFY2(openByRightClick(listPoint(row), QStringLiteral("cpmCLPText")),
             qPrintable(popupName()));
    QMenu* popup = openPopup();
    TCSTMenuItem* copy = itemOf(popup, QStringLiteral("acEDCopy"));
    QVERIFY2(copy, qPrintable(captions(popup).join('|')));
    QTRY_VERIFY_WITH_TIMEOUT(copy->isEnabled(), kGuiWaitMs);
    QVERIFY(clickAt(popup->mapToGlobal(popup->actionGeometry(copy).center()), 1));
    QTRY_VERIFY_WITH_TIMEOUT(!openPopup(), kGuiWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(test::clipboardText(), QByteArray("the older text"), kGuiWaitMs);
}

void TestGuiBars::contextMenuFollowsItsList() {
    // The user's change of the stored list shows at the next right click.
    QVERIFY(m_program->bringForward());
    TCSTContextMenu* cm = FindContextMenu(window()->Actions(), QStringLiteral("cpmCLPText"));
    QVERIFY(cm);
    const int before = cm->ItemList()->Count();
    QVERIFY(before > 1);
    const QString firstAction = cm->ItemList()->Items(0)->CSTAction()
                                    ? cm->ItemList()->Items(0)->CSTAction()->Name()
                                    : QString();
    cm->ItemList()->Delete(0);
    QVERIFY2(openByRightClick(listPoint(rowOf(ctText)), QStringLiteral("cpmCLPText")),
             qPrintable(popupName()));
    if (!firstAction.isEmpty())
        QVERIFY(!itemOf(openPopup(), firstAction));
    QVERIFY(closePopup());
}

void TestGuiBars::trayMenuComesFromTheStore() {
    TTrayIcon* tray = window()->TrayIcon();
    QVERIFY(tray);
    auto* popup = qobject_cast<TCSTContextPopup*>(tray->Menu());
    QVERIFY(popup);
    QCOMPARE(popup->Source(), FindContextMenu(window()->Actions(), QStringLiteral("cpmTray")));
    QVERIFY(itemOf(popup, QStringLiteral("acGNShowHide")));
    QVERIFY(itemOf(popup, QStringLiteral("acGNShowHide"))->font().bold());
}

TESSARO_GUI_TEST_MAIN(TestGuiBars)
#include "tst_gui_bars.moc"
