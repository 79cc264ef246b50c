// The whole program switched to Deutsch through its own languages menu, on a
// private X server with a window manager, driven as a person drives it: the
// pointer clicks menu titles, items and frames, right clicks open the context
// menus, keys (XTest) open and close the dialogs. Every text shown is read;
// none may be an English text that the German file translates otherwise.
// Screenshots of the German window and dialogs go to the build folder's
// screenshots/.

#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "browser/ui/frbrowser.h"
#include "clips/clipgroup.h"
#include "clips/collectionstree.h"
#include "clips/ui/frclp.h"
#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenubar.h"
#include "customization/ui/cstmenus.h"
#include "customization/ui/csttoolbarwindow.h"
#include "localization/localizator.h"
#include "settings/config.h"
#include "settings/exinifile.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"
#include "shell/ui/programforms.h"
#include "viewer/ui/frviewer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTreeView>
#include <QTreeWidget>

using namespace tessaro;

namespace {

const QString kLang = QStringLiteral(TESSARO_SOURCE_DIR "/resources/LANG/");

QString fromFile(QString value) {
    return value.replace(QLatin1String("#13"), QLatin1String("\n"));
}

// Every English text of the default file whose German counterpart differs,
// with where it comes from.
QHash<QString, QString> translatedEnglish() {
    const TExIniFile english(kLang + QStringLiteral("English.NVLanguage"));
    const TExIniFile german(kLang + QStringLiteral("Deutsch.NVLanguage"));
    QHash<QString, QString> out;
    QStringList sections;
    english.ReadSections(sections);
    for (const QString& section : std::as_const(sections)) {
        if (section == QLatin1String("Header"))
            continue;
        QStringList keys;
        english.ReadValueNames(section, keys);
        for (const QString& key : std::as_const(keys)) {
            const QString en = fromFile(english.ReadString(section, key)).trimmed();
            const QString de = fromFile(german.ReadString(section, key)).trimmed();
            if (!en.isEmpty() && !de.isEmpty() && en != de && key != QLatin1String("Count"))
                out.insert(en, section + QLatin1Char('/') + key);
        }
    }
    return out;
}

QString plain(const QAction* a) {
    return a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
}

// The pointer moves to `global` and clicks `button` there.
bool clickAt(QPoint global, int button = 1) {
    return test::xdotool({"mousemove", "--sync", QString::number(global.x()),
                          QString::number(global.y()), "click", QString::number(button)});
}

bool clickOn(QWidget* w, QPoint local = {-1, -1}, int button = 1) {
    return w && clickAt(w->mapToGlobal(local.x() < 0 ? w->rect().center() : local), button);
}

bool key(const QString& keys) {
    return test::xdotool({"key", "--clearmodifiers", keys});
}

// The menu the last click or key opened.
QMenu* openPopup() {
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        kGuiWaitMs);
    return menu;
}

QAction* itemOf(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible() && plain(a) == QString(text).remove('&'))
            return a;
    return nullptr;
}

bool clickItem(QMenu* menu, QAction* item) {
    return menu && item && clickAt(menu->mapToGlobal(menu->actionGeometry(item).center()));
}

// The texts of a menu that is open on the screen; each submenu is opened by
// resting the pointer on its item, as a person opens it.
void menuTexts(QMenu* menu, const QString& where, QStringList& out, int depth = 0) {
    if (!menu || depth > 4)
        return;
    if (!menu->title().isEmpty())
        out << where + QStringLiteral(" | ") + menu->title();
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        out << where + QStringLiteral(" | ") + a->text().section(QLatin1Char('\t'), 0, 0);
        if (!a->statusTip().isEmpty())
            out << where + QStringLiteral(" | ") + a->statusTip();
        QMenu* sub = a->menu();
        if (!sub)
            continue;
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(a).center());
        if (a->isEnabled() &&
            test::xdotool(
                {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) &&
            QTest::qWaitFor([&] { return sub->isVisible(); }, kGuiWaitMs)) {
            menuTexts(sub, where + QStringLiteral(" > ") + a->text(), out, depth + 1);
        } else {
            // A disabled submenu cannot be opened; its items are read as
            // they would show.
            Q_EMIT sub->aboutToShow();
            for (QAction* s : sub->actions())
                if (!s->isSeparator() && s->isVisible())
                    out << where + QStringLiteral(" > ") + a->text() + QStringLiteral(" | ") +
                               s->text().section(QLatin1Char('\t'), 0, 0);
        }
    }
}

// The texts of a window's visible controls: captions, hints, tabs, columns,
// list items of combo boxes, and the window's title.
void widgetTexts(QWidget* root, const QString& where, QStringList& out) {
    out << where + QStringLiteral(" | ") + root->windowTitle();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) && w != root)
            continue;
        // Where: the window, then the control, for mending what is found.
        const QString at = where + QLatin1Char(' ') + w->objectName() + QLatin1Char(':') +
                           QLatin1String(w->metaObject()->className());
        const auto add = [&](const QString& text) {
            if (!text.isEmpty())
                out << at + QStringLiteral(" | ") + text;
        };
        add(w->toolTip());
        add(w->accessibleName());
        if (auto* l = qobject_cast<QLabel*>(w))
            add(l->text());
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(b->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            add(g->title());
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i));
        else if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
            for (int i = 0; i < c->count(); ++i)
                add(c->itemText(i));
        else if (auto* tw = qobject_cast<QTreeWidget*>(w); tw && !tw->isHeaderHidden())
            for (int i = 0; i < tw->columnCount(); ++i)
                add(tw->headerItem()->text(i));
    }
}

// The menu bar's title buttons, in order.
QList<TCSTButton*> menuTitles(TfrMain* main) {
    TCSTToolbarWindow* bar = main->MenuBarWindow();
    return bar ? bar->MenuButtons() : QList<TCSTButton*>();
}

} // namespace

class TestGuiLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void switchThroughTheLanguagesMenu();
    void everyTextIsGerman();

private:
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    TfrClp* clips() const { return m_program->get()->ClipFrame(); }
    // Escape until no menu is open and the menu bar has left its keyboard mode
    // (a menu of the menu bar needs two: back to the bar, then out of it).
    bool closeMenus();
    // Opens menu-bar menu `i` with a click on its title.
    QMenu* openTitle(int i);
    // Clicks the menu-bar item that runs `action` (searching every title).
    bool clickMenuBarItem(const char* action);
    // A right click at `local` in `w`: reads the context menu that opens.
    bool readContextMenu(QWidget* w, QPoint local, const QString& where, QStringList& out);
    // Waits for the modal dialog that `open` makes appear, reads it and closes
    // it with Escape.
    bool readDialog(const std::function<bool()>& open, const QString& where, const QString& shot,
                    QStringList& out);
    // Selects `clip` in the clip list with a click.
    bool clickClip(TClip* clip);

    QTemporaryDir m_dir;
    std::unique_ptr<test::InProcessProgram> m_program;
};

void TestGuiLanguage::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_program = std::make_unique<test::InProcessProgram>(m_dir.filePath(QStringLiteral("run")));
    QCOMPARE(m_program->start(), -1);
    QVERIFY(window());
    QVERIFY(m_program->bringForward());
    QTRY_VERIFY_WITH_TIMEOUT(
        clips() && clips()->HistoryGroup() && clips()->HistoryGroup()->Loaded(), kGuiWaitMs);
}

void TestGuiLanguage::cleanupTestCase() {
    m_program.reset();
}

bool TestGuiLanguage::closeMenus() {
    TCSTMenuBarBehaviour* bar = window()->MenuBarBehaviour();
    const auto open = [bar] {
        return QApplication::activePopupWidget() || (bar && bar->KeyboardMode());
    };
    for (int i = 0; i < 4 && open(); ++i) {
        key(QStringLiteral("Escape"));
        (void)QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }, 1000);
    }
    return QTest::qWaitFor([&] { return !open(); }, kGuiWaitMs);
}

QMenu* TestGuiLanguage::openTitle(int i) {
    const QList<TCSTButton*> titles = menuTitles(window());
    if (i >= titles.size() || !closeMenus())
        return nullptr;
    if (!clickOn(titles[i]))
        return nullptr;
    QMenu* menu = openPopup();
    return menu == window()->MenuBarWindow()->ButtonMenu(titles[i]) ? menu : nullptr;
}

bool TestGuiLanguage::clickMenuBarItem(const char* action) {
    TCSTAction* a = window()->Action(QLatin1String(action));
    if (!a)
        return false;
    for (int i = 0; i < menuTitles(window()).size(); ++i) {
        QMenu* menu = openTitle(i);
        if (!menu)
            return false;
        if (QAction* item = itemOf(menu, plain(a))) {
            (void)QTest::qWaitFor([&] { return item->isEnabled(); }, kGuiWaitMs);
            return item->isEnabled() && clickItem(menu, item);
        }
    }
    closeMenus();
    return false;
}

bool TestGuiLanguage::readContextMenu(QWidget* w, QPoint local, const QString& where,
                                      QStringList& out) {
    if (!closeMenus() || !clickOn(w, local, 3))
        return false;
    QMenu* menu = openPopup();
    if (!menu)
        return false;
    menuTexts(menu, where, out);
    return closeMenus();
}

bool TestGuiLanguage::readDialog(const std::function<bool()>& open, const QString& where,
                                 const QString& shot, QStringList& out) {
    bool seen = false;
    // The command opens its dialog with exec(): it is read from inside.
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen || !modal->isVisible() || !modal->isActiveWindow())
            return;
        seen = true;
        QCoreApplication::processEvents();
        widgetTexts(modal, where, out);
        test::saveScreenshot(modal, shot);
        key(QStringLiteral("Escape"));
    });
    poll.start();
    const bool opened = open();
    const bool ok =
        opened &&
        QTest::qWaitFor([&] { return seen && !QApplication::activeModalWidget(); }, kGuiWaitMs);
    poll.stop();
    return ok;
}

bool TestGuiLanguage::clickClip(TClip* clip) {
    QTreeView* list = clips()->ListView();
    TClipGroup* history = clips()->HistoryGroup();
    int row = -1;
    for (int i = 0; i < history->Count(); ++i)
        if (history->Clip(i) == clip)
            row = i;
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    return row >= 0 && clickOn(list->viewport(), list->visualRect(index).center()) &&
           QTest::qWaitFor([&] { return list->currentIndex() == index; }, kGuiWaitMs);
}

// The language is chosen as a person chooses it: a click on a menu title,
// then on the language's name in its menu.
void TestGuiLanguage::switchThroughTheLanguagesMenu() {
    QVERIFY(m_program->bringForward());
    bool clicked = false;
    for (int i = 0; i < menuTitles(window()).size() && !clicked; ++i) {
        QMenu* menu = openTitle(i);
        QVERIFY2(menu, qPrintable(QString::number(i)));
        if (QAction* deutsch = itemOf(menu, QStringLiteral("Deutsch")))
            clicked = clickItem(menu, deutsch);
    }
    QVERIFY2(clicked, "no item Deutsch in the menu bar's menus");
    TLocalizator* lang = Localizator();
    QTRY_COMPARE_WITH_TIMEOUT(lang->LanguageName(lang->CurrentLanguage()),
                              QStringLiteral("Deutsch"), kGuiWaitMs);
    QCOMPARE(m_program->get()->Config()->Language, QStringLiteral("Deutsch"));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), kGuiWaitMs);
}

void TestGuiLanguage::everyTextIsGerman() {
    TfrMain* main = window();
    QVERIFY(m_program->bringForward());
    main->resize(1000, 700);
    // Clips of every kind, for their context menus and previews.
    TClipGroup* history = clips()->HistoryGroup();
    QMap<QString, TClip*> clip;
    clip["text"] = history->AddText(0, "ein Text\nzweite Zeile\n");
    clip["rtf"] = history->AddRTF(0, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Formatiert\\par}");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    clip["picture"] = history->AddBitmap(0, picture);
    clip["files"] = history->AddFiles(0, {m_dir.path()});
    for (auto it = clip.cbegin(); it != clip.cend(); ++it)
        QVERIFY2(it.value(), qPrintable(it.key()));
    QTRY_COMPARE_WITH_TIMEOUT(clips()->ListView()->model()->rowCount(), history->Count(),
                              kGuiWaitMs);

    // Every frame, the bar and the tips panel, from the View menu.
    for (const auto& [action, kind] : {std::pair{"acVWBrowser", TFrameKind::Browser},
                                       std::pair{"acVWPreview", TFrameKind::Viewer},
                                       std::pair{"acVWClp", TFrameKind::Clipboard}}) {
        THForm* frame = main->Frame(kind);
        if (frame && frame->isVisible())
            continue;
        QVERIFY2(clickMenuBarItem(action), action);
        QTRY_VERIFY_WITH_TIMEOUT(main->Frame(kind) && main->Frame(kind)->isVisible(), kGuiWaitMs);
    }
    TConfig* config = m_program->get()->Config();
    if (!config->Params.ShowBar) {
        QVERIFY(clickMenuBarItem("acVWBar"));
        QTRY_VERIFY_WITH_TIMEOUT(config->Params.ShowBar, kGuiWaitMs);
    }
    if (!config->Params.ShowTips) {
        QVERIFY(clickMenuBarItem("acVWDTip"));
        QTRY_VERIFY_WITH_TIMEOUT(config->Params.ShowTips, kGuiWaitMs);
    }
    QTest::qWait(0);

    QStringList shown;
    widgetTexts(main, QStringLiteral("window"), shown);
    QVERIFY(test::saveScreenshot(main, QStringLiteral("language-de-window.png")));
    for (int i = 0; i < menuTitles(main).size(); ++i) {
        QMenu* menu = openTitle(i);
        QVERIFY2(menu, qPrintable(QString::number(i)));
        menuTexts(menu, QStringLiteral("menu ") + menu->title(), shown);
        if (i == 0)
            test::saveScreenshot(main, QStringLiteral("language-de-menu.png"));
    }
    QVERIFY(closeMenus());

    // Context menus, each opened with a right click where a person opens it:
    // on a clip of each kind, on the collections tree, in the preview of
    // each kind, on the main toolbar, in the files browser.
    TfrClp* clp = clips();
    QTreeView* list = clp->ListView();
    for (auto it = clip.cbegin(); it != clip.cend(); ++it) {
        QVERIFY(clickClip(it.value()));
        const QModelIndex index = list->currentIndex();
        QVERIFY2(readContextMenu(list->viewport(), list->visualRect(index).center(),
                                 QStringLiteral("clip ") + it.key(), shown),
                 qPrintable(it.key()));
    }
    QTreeView* tree = clp->TreeView();
    const QModelIndex historyNode = clp->Tree()->HistoryIndex();
    tree->scrollTo(historyNode);
    QVERIFY(readContextMenu(tree->viewport(), tree->visualRect(historyNode).center(),
                            QStringLiteral("collections tree"), shown));
    auto* viewer = qobject_cast<TfrViewer*>(main->Frame(TFrameKind::Viewer));
    QVERIFY(viewer);
    for (const char* kind : {"text", "rtf", "picture"}) {
        QVERIFY(clickClip(clip[kind]));
        QVERIFY(key(QStringLiteral("F4")));
        const QString file = clip[kind]->ClipPath();
        QTRY_VERIFY_WITH_TIMEOUT(viewer->Loaded().FileName == file && !viewer->Loading(),
                                 kGuiWaitMs);
        QWidget* shownControl = viewer->ShownWidget();
        QVERIFY(shownControl);
        auto* scroll = qobject_cast<QAbstractScrollArea*>(shownControl);
        QWidget* target = scroll ? scroll->viewport() : shownControl;
        QVERIFY2(readContextMenu(target, QPoint(5, 5), QStringLiteral("preview ") + kind, shown),
                 kind);
    }
    TCSTToolbarWindow* toolbar = main->MainToolBar();
    QVERIFY(toolbar && toolbar->isVisible());
    QVERIFY(readContextMenu(toolbar, QPoint(toolbar->width() - 3, toolbar->height() / 2),
                            QStringLiteral("toolbar"), shown));
    auto* browser = qobject_cast<TfrBrowser*>(main->Frame(TFrameKind::Browser));
    QVERIFY(browser);
    QDir(m_dir.path()).mkpath(QStringLiteral("ordner"));
    QFile(m_dir.filePath(QStringLiteral("notiz.txt"))).open(QIODevice::WriteOnly);
    main->BrowseFolder(m_dir.path());
    QTreeView* report = browser->ReportView();
    QTRY_VERIFY_WITH_TIMEOUT(report->isVisible() && report->model()->rowCount() >= 3, kGuiWaitMs);
    const QRect firstFile = report->visualRect(report->model()->index(2, 0));
    QVERIFY(readContextMenu(report->viewport(), firstFile.center(), QStringLiteral("browser file"),
                            shown));
    const QPoint empty(report->viewport()->width() - 5, report->viewport()->height() - 5);
    QVERIFY(readContextMenu(report->viewport(), empty, QStringLiteral("browser list"), shown));
    // The tray is not reachable without a tray on this desktop: its menu is
    // read as built.
    std::unique_ptr<QMenu> tray(BuildContextMenu(main->Actions(), QStringLiteral("cpmTray"), main));
    QVERIFY(tray);
    Q_EMIT tray->aboutToShow();
    for (QAction* a : tray->actions())
        if (!a->isSeparator() && a->isVisible())
            shown << QStringLiteral("cpmTray | ") + a->text().section(QLatin1Char('\t'), 0, 0);

    // The dialogs, opened from the menus, by key and from the browser's menu.
    QVERIFY(readDialog([&] { return clickMenuBarItem("acGNParams"); },
                       QStringLiteral("Preferences"), QStringLiteral("language-de-preferences.png"),
                       shown));
    QVERIFY(readDialog([&] { return clickMenuBarItem("acHLPAbout"); }, QStringLiteral("About"),
                       QStringLiteral("language-de-about.png"), shown));
    QVERIFY(readDialog(
        [&] { return clickOn(report->viewport(), empty) && key(QStringLiteral("ctrl+g")); },
        QStringLiteral("Browse folder"), QStringLiteral("language-de-browse-folder.png"), shown));
    const auto fromBrowserMenu = [&](int string) {
        return [&, string] {
            if (!closeMenus() || !clickOn(report->viewport(), empty, 3))
                return false;
            QMenu* menu = openPopup();
            return menu && clickItem(menu, itemOf(menu, GetString(string)));
        };
    };
    QVERIFY(readDialog(fromBrowserMenu(76), QStringLiteral("New folder"),
                       QStringLiteral("language-de-new-folder.png"), shown));
    QVERIFY(readDialog(fromBrowserMenu(77), QStringLiteral("Folder properties"),
                       QStringLiteral("language-de-folder-properties.png"), shown));
    tree->scrollTo(historyNode);
    QVERIFY(readDialog(
        [&] {
            return clickOn(tree->viewport(), tree->visualRect(historyNode).center()) &&
                   key(QStringLiteral("alt+Return"));
        },
        QStringLiteral("Collection properties"), QStringLiteral("language-de-collection.png"),
        shown));
    // Help contents with F1: a window of its own.
    QVERIFY(clickOn(list->viewport(), QPoint(5, 5)));
    QVERIFY(key(QStringLiteral("F1")));
    QWidget* help = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((help =
                                  [] {
                                      for (QWidget* w : QApplication::topLevelWidgets())
                                          if (w->inherits("tessaro::THelpWindow") && w->isVisible())
                                              return w;
                                      return static_cast<QWidget*>(nullptr);
                                  }()),
                             kGuiWaitMs);
    widgetTexts(help, QStringLiteral("Help"), shown);
    test::saveScreenshot(help, QStringLiteral("language-de-help.png"));
    help->close();

    // What only a rare situation shows (a confirmation, the font choice, a
    // long file operation and its name conflict) is made as the program makes it.
    TProgramFormsDeps deps;
    deps.Registry = m_program->get()->Registry();
    deps.Config = config;
    deps.Lang = Localizator();
    const auto forms = ProgramForms(deps);
    for (const qsizetype i : {5, 7, 12, 13}) {
        std::unique_ptr<QWidget> form(forms[i]());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get(), kGuiWaitMs));
        widgetTexts(form.get(), QString::fromLatin1(form->metaObject()->className()), shown);
        test::saveScreenshot(form.get(), QStringLiteral("language-de-%1.png")
                                             .arg(QLatin1String(form->metaObject()->className())));
    }

    const QHash<QString, QString> english = translatedEnglish();
    QStringList left;
    for (const QString& line : std::as_const(shown)) {
        const QString text = line.section(QStringLiteral(" | "), 1).trimmed();
        if (english.contains(text))
            left << line + QStringLiteral("   (") + english.value(text) + QLatin1Char(')');
    }
    left.removeDuplicates();
    for (const QString& line : std::as_const(left))
        qInfo("%s", qPrintable(line));
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("%1 English texts").arg(left.size())));
    // The reading saw the menus, the context menus and the dialogs at all.
    for (const QString& german :
         {QStringLiteral("&Bearbeiten"), QStringLiteral("Einstellungen"),
          QStringLiteral("Eigenschaften der Clip-Sammlung"), GetString(76), GetString(77)})
        QVERIFY2(std::any_of(shown.cbegin(), shown.cend(),
                             [&](const QString& line) { return line.endsWith(" | " + german); }),
                 qPrintable(german));
}

TESSARO_GUI_TEST_MAIN(TestGuiLanguage)
#include "tst_gui_language.moc"
