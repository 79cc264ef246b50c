// The main window's own behaviour in the whole program, on a private X server
// with a window manager: what the user sets keeps exactly across restarts, the
// main menu comes back from the bars' and the tray's menus, the collections
// tree shows pictures of what its nodes are, and a clip deleted into the trash
// goes back where it came from. The functions run in order on one program.

#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "clips/clip.h"
#include "clips/collectionstree.h"
#include "clips/indexfile.h"
#include "clips/ui/frclp.h"
#include "customization/actionicons.h"
#include "customization/cstbars.h"
#include "docking/ui/hpanel.h"
#include "settings/config.h"
#include "shell/ui/frmain.h"
#include "shell/ui/helpsystem.h"
#include "shell/ui/helpwindow.h"
#include "shell/ui/program.h"
#include "shell/ui/statusline.h"
#include "shell/ui/tray.h"

#include "customization/ui/csttoolbarwindow.h"
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>

using namespace tessaro;

namespace {

QByteArray clipText(TClip* clip) {
    if (!clip || (clip->Kind != ctText && clip->Kind != ctRTF))
        return {};
    return static_cast<TTextClip*>(clip)->GetText();
}

QList<QByteArray> texts(TClipGroup* group) {
    QList<QByteArray> out;
    for (int i = 0; group && i < group->Count(); ++i)
        out << clipText(group->Clip(i));
    return out;
}

QStringList xy(const QPoint& p) {
    return {QString::number(p.x()), QString::number(p.y())};
}

// A click of `button` at a point of the screen, as the user's pointer makes it.
bool click(const QPoint& global, int button = 1) {
    return test::xdotool(QStringList{QStringLiteral("mousemove")} + xy(global) +
                         QStringList{QStringLiteral("click"), QString::number(button)});
}

// The pop-up menu the program opened last, once it is on the screen.
QMenu* openMenu() {
    QMenu* menu = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        kGuiWaitMs);
    return shown ? menu : nullptr;
}

QAction* findItem(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text().remove(QLatin1Char('&')) == text)
            return a;
    return nullptr;
}

// The names of the index's clip files, top first.
QStringList indexedFiles(const QString& folder) {
    QFile f(folder + QStringLiteral("fat.ini"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const TIndexEntry& e : parseIndex(f.readAll()).Entries)
        out << e.FileName;
    return out;
}

QImage picture(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestGuiWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void treeWidthKeepsOverRestarts();
    void mainMenuComesBackFromTheBarsMenu();
    void trayMenuOffersTheMainMenu();
    void treeIconsShowWhatTheNodesAre_data();
    void treeIconsShowWhatTheNodesAre();
    void restoreMovesAClipBackFromTheTrash();
    void restoreWithoutItsCollectionGoesToTheHistory();
    void contextHelpNamesTheClickedControl();
    void largeTexturedHeadersHaveButtonsAndAMenu();

private:
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    TfrClp* frame() const { return m_program->get()->ClipFrame(); }
    bool restart();
    // Deletes the selected clip of the shown collection as the user does (Delete, Yes).
    void deleteSelectedClip();
    // Right-clicks the trash's top clip and chooses Restore.
    void restoreTopClipOfTrash();

    QTemporaryDir m_dir;
    std::unique_ptr<test::InProcessProgram> m_program;
};

bool TestGuiWindow::restart() {
    m_program->stop();
    const int code = m_program->start();
    if (code != -1) {
        qWarning() << "start ended with" << code << m_program->messages();
        return false;
    }
    return window() && frame() && m_program->bringForward();
}

void TestGuiWindow::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_program = std::make_unique<test::InProcessProgram>(m_dir.filePath(QStringLiteral("run")));
    QCOMPARE(m_program->start(), -1);
    QVERIFY(m_program->bringForward());
    QVERIFY(frame());
}

void TestGuiWindow::cleanupTestCase() {
    m_program.reset();
}

void TestGuiWindow::treeWidthKeepsOverRestarts() {
    // The user drags the splitter between the tree and the list by an odd
    // number of pixels: no whole per cent of the frame.
    auto* split = frame()->findChild<QSplitter*>();
    QVERIFY(split);
    QCOMPARE(split->orientation(), Qt::Horizontal);
    const int before = split->sizes().value(0);
    const QPoint handle = split->handle(1)->mapToGlobal(split->handle(1)->rect().center());
    QVERIFY(test::xdotool(QStringList{"mousemove"} + xy(handle) +
                          QStringList{"mousedown", "1", "sleep", "0.2", "mousemove"} +
                          xy(handle + QPoint(23, 0)) + QStringList{"sleep", "0.2", "mousemove"} +
                          xy(handle + QPoint(47, 0)) +
                          QStringList{"sleep", "0.2", "mouseup", "1"}));
    QTRY_VERIFY_WITH_TIMEOUT(split->sizes().value(0) != before, kGuiWaitMs);
    const int width = split->sizes().value(0);
    const int total = split->width();

    // Five restarts give the tree back exactly that width (it used to lose a
    // per cent of the frame at each one).
    for (int run = 1; run <= 5; ++run) {
        QVERIFY(restart());
        split = frame()->findChild<QSplitter*>();
        QVERIFY(split);
        QTRY_COMPARE_WITH_TIMEOUT(split->width(), total, kGuiWaitMs);
        QVERIFY2(split->sizes().value(0) == width,
                 qPrintable(QStringLiteral("restart %1: tree %2 px, was %3 px")
                                .arg(run)
                                .arg(split->sizes().value(0))
                                .arg(width)));
    }
}

void TestGuiWindow::mainMenuComesBackFromTheBarsMenu() {
    QWidget* menuBar = window()->MenuBarWindow();
    QWidget* toolbar = window()->MainToolBar();
    QVERIFY(toolbar);
    QTRY_VERIFY_WITH_TIMEOUT(menuBar->isVisible() && toolbar->isVisible(), kGuiWaitMs);
    const QPoint onBar = toolbar->mapToGlobal(QPoint(toolbar->width() - 6, toolbar->height() / 2));

    // Right button on the toolbar: the bars' menu lists the main menu, checked.
    QVERIFY(click(onBar, 3));
    QMenu* menu = openMenu();
    QVERIFY(menu);
    QAction* item = findItem(menu, QStringLiteral("Main menu"));
    QVERIFY2(item, qPrintable(menu->actions().isEmpty() ? QString() : menu->actions()[0]->text()));
    QVERIFY(item->isCheckable() && item->isChecked());
    QVERIFY(click(menu->mapToGlobal(menu->actionGeometry(item).center())));
    QTRY_VERIFY_WITH_TIMEOUT(!menuBar->isVisible(), kGuiWaitMs);

    // Hidden, it stays so over a restart, and the same menu brings it back.
    QVERIFY(restart());
    menuBar = window()->MenuBarWindow();
    toolbar = window()->MainToolBar();
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->isVisible(), kGuiWaitMs);
    QVERIFY(!menuBar->isVisible());
    QVERIFY(click(toolbar->mapToGlobal(QPoint(toolbar->width() - 6, toolbar->height() / 2)), 3));
    menu = openMenu();
    QVERIFY(menu);
    item = findItem(menu, QStringLiteral("Main menu"));
    QVERIFY(item);
    QVERIFY(!item->isChecked());
    QVERIFY(click(menu->mapToGlobal(menu->actionGeometry(item).center())));
    QTRY_VERIFY_WITH_TIMEOUT(menuBar->isVisible(), kGuiWaitMs);
}

void TestGuiWindow::trayMenuOffersTheMainMenu() {
    // With the window's own bars hidden the tray is left: its menu holds the
    // same item (Xvfb has no tray; the menu is shown where the tray puts it).
    TTrayIcon* tray = window()->TrayIcon();
    QMenu* menu = tray ? tray->Menu() : nullptr;
    QVERIFY(menu);
    QVERIFY(window()->MenuBarWindow()->isVisible());
    Q_EMIT menu->aboutToShow();
    QAction* item = findItem(menu, QStringLiteral("Main menu"));
    QVERIFY(item);
    QVERIFY(item->isChecked());
    item->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!window()->MenuBarWindow()->isVisible(), kGuiWaitMs);
    Q_EMIT menu->aboutToShow();
    item = findItem(menu, QStringLiteral("Main menu"));
    QVERIFY(item && !item->isChecked());
    item->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window()->MenuBarWindow()->isVisible(), kGuiWaitMs);
}

void TestGuiWindow::treeIconsShowWhatTheNodesAre_data() {
    QTest::addColumn<QString>("path"); // FindPath; "" for a new user collection
    QTest::addColumn<QString>("iconName");
    QTest::newRow("clipboard history") << "Clipboard"
                                       << "document-open-recent";
    QTest::newRow("collections") << "Collections"
                                 << "folder";
    QTest::newRow("user collection") << ""
                                     << "folder-documents";
    QTest::newRow("trash") << "Trash"
                           << "user-trash";
}

void TestGuiWindow::treeIconsShowWhatTheNodesAre() {
    QFETCH(QString, path);
    QFETCH(QString, iconName);
    TCollectionsTree* tree = frame()->Tree();
    QModelIndex node = path.isEmpty() ? QModelIndex() : tree->FindPath(path);
    if (path.isEmpty()) {
        node = tree->FindPath(QStringLiteral("Pictures of kept clips"));
        if (!node.isValid()) {
            node = tree->AddCollection(tree->CollectionsIndex());
            QVERIFY(tree->RenameCollection(node, QStringLiteral("Pictures of kept clips")));
        }
    }
    QVERIFY(node.isValid());
    // The image index names the freedesktop icon that means what the node is.
    int image = -1;
    for (int i = 0; i < ActionImageCount(); ++i)
        if (ActionIconName(i) == iconName)
            image = i;
    QVERIFY(image >= 0);
    for (bool selected : {false, true}) {
        const QIcon icon = TfrClp::NodeIcon(node, selected);
        QVERIFY(!icon.isNull());
        // Without an icon theme the program's own picture of that meaning...
        const QString theme = QIcon::themeName();
        QIcon::setThemeName(QStringLiteral("no-such-theme"));
        const QImage own = picture(TfrClp::NodeIcon(node, selected));
        QIcon::setThemeName(theme);
        QVERIFY(!own.isNull());
        QCOMPARE(own, picture(ActionFallbackIcon(image)));
        // ...and with the desktop's theme its icon of that name, when it has one.
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        const QIcon themed = TfrClp::NodeIcon(node, selected);
        if (QIcon::hasThemeIcon(iconName))
            QCOMPARE(themed.name(), iconName);
        QIcon::setThemeName(theme);
    }
    // No two kinds share a picture (checked once, on the user collection's row).
    if (!path.isEmpty())
        return;
    QList<QImage> kinds;
    for (const QModelIndex& kind :
         {tree->HistoryIndex(), tree->CollectionsIndex(), tree->TrashIndex(), node})
        kinds << picture(TfrClp::NodeIcon(kind, false));
    for (int i = 0; i < kinds.size(); ++i)
        for (int j = i + 1; j < kinds.size(); ++j)
            QVERIFY2(kinds[i] != kinds[j], qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
}

void TestGuiWindow::deleteSelectedClip() {
    test::ModalAnswerer yes(IDYES);
    frame()->SetSelectedIndex(0);
    frame()->ListView()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(frame()->ListView()->hasFocus(), kGuiWaitMs);
    QTest::keyClick(frame()->ListView(), Qt::Key_Delete);
}

void TestGuiWindow::restoreTopClipOfTrash() {
    TCollectionsTree* tree = frame()->Tree();
    frame()->TreeView()->setCurrentIndex(tree->TrashIndex());
    QTRY_COMPARE_WITH_TIMEOUT(frame()->ShownGroup(), frame()->TrashGroup(), kGuiWaitMs);
    QTreeView* list = frame()->ListView();
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() > 0, kGuiWaitMs);
    const QModelIndex top = list->model()->index(0, 0);
    list->scrollTo(top);
    QVERIFY(click(list->viewport()->mapToGlobal(list->visualRect(top).center()), 3));
    QMenu* menu = openMenu();
    QVERIFY(menu);
    QAction* restore = findItem(menu, QStringLiteral("Restore"));
    QVERIFY(restore);
    QVERIFY(restore->isEnabled());
    QVERIFY(click(menu->mapToGlobal(menu->actionGeometry(restore).center())));
}

void TestGuiWindow::restoreMovesAClipBackFromTheTrash() {
    TCollectionsTree* tree = frame()->Tree();
    const QModelIndex node = tree->AddCollection(tree->CollectionsIndex());
    QVERIFY(tree->RenameCollection(node, QStringLiteral("Recipes")));
    TClipGroup* recipes = tree->GroupAt(node);
    recipes->EnsureLoaded(true);
    recipes->AddText(0, "older recipe");
    recipes->AddText(0, "pancakes");
    frame()->TreeView()->setCurrentIndex(node);
    QTRY_COMPARE_WITH_TIMEOUT(frame()->ShownGroup(), recipes, kGuiWaitMs);
    deleteSelectedClip();
    TClipGroup* trash = frame()->TrashGroup();
    QTRY_COMPARE_WITH_TIMEOUT(texts(recipes), QList<QByteArray>{"older recipe"}, kGuiWaitMs);
    QCOMPARE(clipText(trash->Clip(0)), QByteArray("pancakes"));

    // The trash knows where its clip came from after a restart too.
    QVERIFY(restart());
    restoreTopClipOfTrash();
    tree = frame()->Tree();
    recipes = tree->GroupAt(tree->FindPath(QStringLiteral("Recipes")));
    QVERIFY(recipes);
    recipes->EnsureLoaded(true);
    trash = frame()->TrashGroup();
    QTRY_COMPARE_WITH_TIMEOUT(texts(recipes), (QList<QByteArray>{"pancakes", "older recipe"}),
                              kGuiWaitMs);
    QVERIFY(!texts(trash).contains("pancakes"));
    QVERIFY(!texts(frame()->HistoryGroup()).contains("pancakes"));

    // On disk: the collection's index lists the clip and its file is there;
    // the trash's index lists it no more and its copy there is gone.
    const QString restored = recipes->Clip(0)->FileName;
    QCOMPARE(indexedFiles(recipes->Folder()).value(0), restored);
    QVERIFY(QFile::exists(recipes->Folder() + restored));
    QCOMPARE(indexedFiles(trash->Folder()).size(), trash->Count());
    for (const QString& name : QDir(trash->Folder()).entryList(QDir::Files))
        QVERIFY2(name == QLatin1String("fat.ini") || indexedFiles(trash->Folder()).contains(name),
                 qPrintable(name));
}

void TestGuiWindow::restoreWithoutItsCollectionGoesToTheHistory() {
    test::ModalAnswerer yes(IDYES);
    TCollectionsTree* tree = frame()->Tree();
    const QModelIndex node = tree->AddCollection(tree->CollectionsIndex());
    QVERIFY(tree->RenameCollection(node, QStringLiteral("Short-lived")));
    TClipGroup* group = tree->GroupAt(node);
    group->EnsureLoaded(true);
    group->AddText(0, "kept beyond its collection");
    frame()->TreeView()->setCurrentIndex(node);
    QTRY_COMPARE_WITH_TIMEOUT(frame()->ShownGroup(), group, kGuiWaitMs);
    deleteSelectedClip();
    QTRY_COMPARE_WITH_TIMEOUT(clipText(frame()->TrashGroup()->Clip(0)),
                              QByteArray("kept beyond its collection"), kGuiWaitMs);
    QVERIFY(tree->DeleteCollection(tree->FindPath(QStringLiteral("Short-lived"))));

    restoreTopClipOfTrash();
    TClipGroup* history = frame()->HistoryGroup();
    QTRY_COMPARE_WITH_TIMEOUT(clipText(history->Clip(0)), QByteArray("kept beyond its collection"),
                              kGuiWaitMs);
    QVERIFY(!texts(frame()->TrashGroup()).contains("kept beyond its collection"));
}

// Shift+F1, or "What's this?" in the Help menu, and the next click shows the
// help of the control under the mouse instead of acting on it.
void TestGuiWindow::contextHelpNamesTheClickedControl() {
    QVERIFY(m_program->bringForward());
    THelpSystem* help = window()->HelpSystem();
    QVERIFY(help);
    QSignalSpy shown(help, &THelpSystem::helpShown);
    const auto clickAt = [](QWidget* w, QPoint local = {-1, -1}) {
        const QPoint at = w->mapToGlobal(local.x() < 0 ? w->rect().center() : local);
        return test::xdotool({"mousemove", "--sync", QString::number(at.x()),
                              QString::number(at.y()), "click", "1"});
    };

    frame()->SelectClipboardHistory();
    QVERIFY(test::foreignCopy("what is this"));
    QTreeView* list = frame()->ListView();
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() > 0, kGuiWaitMs);
    QVERIFY(m_program->bringForward());
    QVERIFY(test::xdotool({"key", "shift+F1"}));
    QTRY_VERIFY_WITH_TIMEOUT(help->InContextHelp(), kGuiWaitMs);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    // A click on the clip list: the collections frame's help; the list
    // never sees the click.
    list->clearSelection();
    const QModelIndex first = list->model()->index(0, 0);
    QVERIFY(clickAt(list->viewport(), list->visualRect(first).center()));
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, kGuiWaitMs);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("collections.html"));
    QVERIFY(!help->InContextHelp());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());

    // From the Help menu, then a click on the status line.
    help->Window()->close();
    QVERIFY(m_program->bringForward());
    TCSTAction* whatsThis = window()->Action(QStringLiteral("acHLPContext"));
    QVERIFY(whatsThis);
    QCOMPARE(whatsThis->Shortcuts().AsText(), QStringLiteral("Shift+F1"));
    whatsThis->Update();
    QVERIFY(whatsThis->Execute());
    QVERIFY(help->InContextHelp());
    QStatusBar* status = window()->StatusLine();
    QVERIFY(clickAt(status, QPoint(10, status->height() / 2)));
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, kGuiWaitMs);
    QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("window.html#statusline"));
    QVERIFY(!help->InContextHelp());
    help->Window()->close();
}

// The "Large, textured" header style: the header above a frame shows the
// background tile and the close and maximize buttons, and a right click on it
// opens the frame menu for that frame.
void TestGuiWindow::largeTexturedHeadersHaveButtonsAndAMenu() {
    QVERIFY(m_program->bringForward());
    TConfig* config = m_program->get()->Config();
    QVERIFY(config);
    auto* panel = window()->findChild<THPanel*>(QStringLiteral("hpMain"));
    QVERIFY(panel);
    const int styleBefore = config->Params.HeaderStyle;
    config->Params.HeaderStyle = 2;
    window()->ApplyConfiguration(1);
    QCOMPARE(panel->HeaderStyle(), hsOwnerDraw);
    QCOMPARE(panel->BtnsImages().size(), 6);

    QWidget* clp = frame();
    QTRY_VERIFY_WITH_TIMEOUT(clp->isVisible(), kGuiWaitMs);
    const QPoint topLeft = clp->mapTo(panel, QPoint(0, 0));
    const QRect header(topLeft.x(), topLeft.y() - 25, clp->width(), 25);
    QVERIFY(header.top() >= 0);
    // Where in the header `picture` appears pixel for pixel; null when nowhere.
    const auto find = [&](const QImage& band, const QImage& picture) {
        for (int y = 0; y + picture.height() <= band.height(); ++y)
            for (int x = band.width() - 1 - picture.width(); x >= 0; --x)
                if (band.copy(x, y, picture.width(), picture.height()) == picture)
                    return QPoint(x, y);
        return QPoint();
    };
    const auto band = [&] {
        return panel->grab(header).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto image = [](const QPixmap& pm) {
        return pm.toImage().convertToFormat(QImage::Format_RGB32);
    };
    QTRY_VERIFY_WITH_TIMEOUT(!find(band(), image(panel->BtnsImages().at(1))).isNull(), kGuiWaitMs);
    QVERIFY(!find(band(), image(panel->BtnsImages().at(3))).isNull());
    // The header's left end is the tile, active or not.
    const QImage left = band().copy(0, 0, 8, 25);
    const QImage active = image(panel->HeaderBG()).copy(0, 0, 8, 25);
    const QImage inactive = image(panel->HeaderBGGray()).copy(0, 0, 8, 25);
    QVERIFY(left == active || left == inactive);

    QMenu* menu = panel->CaptionPopupMenu();
    QVERIFY(menu);
    QVERIFY(!menu->isVisible());
    const QPoint at = panel->mapToGlobal(QPoint(header.left() + 60, header.center().y()));
    QVERIFY(test::xdotool(
        {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "3"}));
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kGuiWaitMs);
    QCOMPARE(panel->PopupClient(), clp);
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("acVWMax")));
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << a->text();
    QVERIFY2(captions.contains(QStringLiteral("Maximize frame")), qPrintable(captions.join(", ")));
    menu->hide();

    // A new desktop colour scheme: the tile and the buttons are drawn again
    // from it, and the header on the screen shows them.
    const QPalette before = QApplication::palette();
    const QImage oldTile = image(panel->HeaderBG());
    const QImage oldButton = image(panel->BtnsImages().at(1));
    QPalette scheme = before;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        scheme.setColor(group, QPalette::Highlight, QColor(0x20, 0xa0, 0x30));
        scheme.setColor(group, QPalette::Mid, QColor(0x90, 0x40, 0x40));
    }
    scheme.setColor(QPalette::Button, QColor(0xe0, 0xd0, 0x40));
    QApplication::setPalette(scheme);
    QTRY_VERIFY_WITH_TIMEOUT(image(panel->HeaderBG()) != oldTile, kGuiWaitMs);
    QVERIFY(image(panel->BtnsImages().at(1)) != oldButton);
    // Drawn from the new highlight (green), not the old one.
    const QColor middle = image(panel->HeaderBG()).pixelColor(0, 12);
    QVERIFY2(middle.green() > middle.red() + 40 && middle.green() > middle.blue() + 40,
             qPrintable(middle.name()));
    QTRY_VERIFY_WITH_TIMEOUT(!find(band(), image(panel->BtnsImages().at(1))).isNull(), kGuiWaitMs);
    QVERIFY(find(band(), oldButton).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(
        band().copy(0, 0, 8, 25) == image(panel->HeaderBG()).copy(0, 0, 8, 25) ||
            band().copy(0, 0, 8, 25) == image(panel->HeaderBGGray()).copy(0, 0, 8, 25),
        kGuiWaitMs);
    QApplication::setPalette(before);
    QTRY_VERIFY_WITH_TIMEOUT(image(panel->HeaderBG()) == oldTile, kGuiWaitMs);

    config->Params.HeaderStyle = styleBefore;
    window()->ApplyConfiguration(1);
}

TESSARO_GUI_TEST_MAIN(TestGuiWindow)
#include "tst_gui_window.moc"
