// The whole program switched to Deutsch through its own languages menu, on a
// private X server with a window manager: every menu, context menu, frame and
// dialog it has is opened and every text it shows is read. None may be an
// English text that the German file translates otherwise. Screenshots of the
// German window and dialogs go to the build folder's screenshots/.

#include "tst_gui_support.h"
#include "tst_inprocess.h"

#include "clips/collectionstree.h"
#include "clips/ui/frclp.h"
#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/ui/cstmenus.h"
#include "customization/ui/csttoolbarwindow.h"
#include "localization/localizator.h"
#include "settings/config.h"
#include "settings/exinifile.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"
#include "shell/ui/programforms.h"

#include <QAbstractButton>
#include <QComboBox>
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

// The texts a person sees in a menu, its submenus included; each is shown
// first, as a click would, so that menus filled on showing are full.
void menuTexts(QMenu* menu, const QString& where, QStringList& out, int depth = 0) {
    if (!menu || depth > 4)
        return;
    Q_EMIT menu->aboutToShow();
    if (!menu->title().isEmpty())
        out << where + QStringLiteral(" | ") + menu->title();
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        out << where + QStringLiteral(" | ") + a->text().section(QLatin1Char('\t'), 0, 0);
        if (!a->statusTip().isEmpty())
            out << where + QStringLiteral(" | ") + a->statusTip();
        if (a->menu())
            menuTexts(a->menu(), where + QStringLiteral(" > ") + a->text(), out, depth + 1);
    }
    Q_EMIT menu->aboutToHide();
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

// The menu bar's drop-downs, in title order.
QList<QMenu*> menuBarMenus(TfrMain* main) {
    QList<QMenu*> out;
    if (TCSTToolbarWindow* bar = main->MenuBarWindow())
        for (TCSTButton* title : bar->MenuButtons())
            if (QMenu* menu = bar->ButtonMenu(title))
                out << menu;
    return out;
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
    // Runs the main window's command, reads the modal dialog it opens and
    // closes it as Escape would.
    bool readDialog(const char* action, const QString& shot, QStringList& out);

    QTemporaryDir m_dir;
    std::unique_ptr<test::InProcessProgram> m_program;
};

void TestGuiLanguage::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_program = std::make_unique<test::InProcessProgram>(m_dir.filePath(QStringLiteral("run")));
    QCOMPARE(m_program->start(), -1);
    QVERIFY(window());
    QVERIFY(m_program->bringForward());
}

void TestGuiLanguage::cleanupTestCase() {
    m_program.reset();
}

// The language is chosen as a person chooses it: View, then the language's
// name in the menu bar's menu.
void TestGuiLanguage::switchThroughTheLanguagesMenu() {
    QAction* choice = nullptr;
    for (QMenu* top : menuBarMenus(window())) {
        Q_EMIT top->aboutToShow();
        for (QAction* a : top->actions())
            if (a->text().remove(QLatin1Char('&')) == QLatin1String("Deutsch"))
                choice = a;
    }
    QVERIFY2(choice, "no item Deutsch in the menu bar's menus");
    choice->trigger();
    TLocalizator* lang = Localizator();
    QTRY_COMPARE_WITH_TIMEOUT(lang->LanguageName(lang->CurrentLanguage()),
                              QStringLiteral("Deutsch"), kGuiWaitMs);
    QCOMPARE(m_program->get()->Config()->Language, QStringLiteral("Deutsch"));
}

bool TestGuiLanguage::readDialog(const char* action, const QString& shot, QStringList& out) {
    TCSTAction* a = window()->Action(QLatin1String(action));
    if (!a)
        return false;
    a->Update();
    if (!a->isEnabled())
        return false;
    bool seen = false;
    // The command may open its dialog with exec(): read it from inside.
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen || !modal->isVisible())
            return;
        seen = true;
        QCoreApplication::processEvents();
        widgetTexts(modal, QLatin1String(action), out);
        test::saveScreenshot(modal, shot);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start();
    a->Execute();
    const bool ok =
        QTest::qWaitFor([&] { return seen && !QApplication::activeModalWidget(); }, kGuiWaitMs);
    poll.stop();
    return ok;
}

void TestGuiLanguage::everyTextIsGerman() {
    TfrMain* main = window();
    QVERIFY(m_program->bringForward());
    // Every frame the program has, the bar and the tips panel.
    TConfig* config = m_program->get()->Config();
    config->Params.ShowBar = true;
    config->Params.ShowTips = true;
    main->ApplyConfiguration(ccAll);
    QVERIFY(main->ShowFrame(TFrameKind::Browser));
    QVERIFY(main->ShowFrame(TFrameKind::Viewer));
    QVERIFY(main->ShowFrame(TFrameKind::Clipboard));
    main->resize(1000, 700);
    QTest::qWait(0);
    main->UpdateActions();

    QStringList shown;
    widgetTexts(main, QStringLiteral("window"), shown);
    QVERIFY(test::saveScreenshot(main, QStringLiteral("language-de-window.png")));
    for (QMenu* top : menuBarMenus(main))
        menuTexts(top, QStringLiteral("menu ") + top->title(), shown);
    // The customizable context menus, the frames' own, the toolbars' menu.
    for (const char* name :
         {"cpmCLPGroups", "cpmCLPText", "cpmCLPBinary", "cpmCLPFiles", "cpmCLPGr", "cpmCLPRTF",
          "cpmPRRtf", "cpmPRASCII", "cpmPRGr", "cpmTray", "cpmToolbars"}) {
        std::unique_ptr<QMenu> menu(BuildContextMenu(main->Actions(), QLatin1String(name), main));
        QVERIFY2(menu, name);
        menuTexts(menu.get(), QLatin1String(name), shown);
    }
    for (QMenu* own : main->findChildren<QMenu*>())
        if (own->objectName().startsWith(QLatin1String("pm")))
            menuTexts(own, own->objectName(), shown);

    // The dialogs the commands open.
    QVERIFY(readDialog("acGNParams", QStringLiteral("language-de-preferences.png"), shown));
    QVERIFY(readDialog("acHLPAbout", QStringLiteral("language-de-about.png"), shown));
    QVERIFY(readDialog("acBRGoTo", QStringLiteral("language-de-browse-folder.png"), shown));
    TfrClp* clp = m_program->get()->ClipFrame();
    QVERIFY(clp);
    main->SetActiveFrame(clp);
    clp->TreeView()->setCurrentIndex(clp->Tree()->HistoryIndex());
    // The window manager may still be busy with the dialog just closed: the
    // window is brought forward again once more before giving up.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kGuiWaitMs);
    QVERIFY(m_program->bringForward() || m_program->bringForward());
    clp->TreeView()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(clp->TreeView()->hasFocus(), kGuiWaitMs);
    QVERIFY(readDialog("acGNProp", QStringLiteral("language-de-collection.png"), shown));
    // The confirmation, font, help and files browser's dialogs, as the program
    // makes them.
    TProgramFormsDeps deps;
    deps.Registry = m_program->get()->Registry();
    deps.Config = config;
    deps.Lang = Localizator();
    const auto forms = ProgramForms(deps);
    for (const qsizetype i : {5, 7, 10, 11, 12, 13, 14}) {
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
    // The reading saw the menus and the dialogs at all.
    for (const QString& german : {QStringLiteral("&Bearbeiten"), QStringLiteral("Einstellungen"),
                                  QStringLiteral("Eigenschaften der Clip-Sammlung")})
        QVERIFY2(std::any_of(shown.cbegin(), shown.cend(),
                             [&](const QString& line) { return line.endsWith(" | " + german); }),
                 qPrintable(german));
}

TESSARO_GUI_TEST_MAIN(TestGuiLanguage)
#include "tst_gui_language.moc"
