// The tray icon: shown exactly while minimizing to the tray is on and a tray
// exists, the "System tray menu" of the shipped customization with its bold
// default, and show/hide on a double-click.
#include "customization/actiontable.h"
#include "customization/cstactionlist.h"
#include "customization/cstpersistence.h"
#include "customization/ui/cstcontrols.h"
#include "platform/registry.h"
#include "settings/config.h"
#include "settings/exregistry.h"
#include "shell/startup/log.h"
#include "shell/ui/programicon.h"
#include "shell/ui/tray.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaro;

namespace {

// The main window's action list with the tray's context menu registered, its
// items from the default file as the first start loads them.
struct Window {
    // Declared first, so it exists before the members that take it as parent; being destroyed
    // last, it deletes the action list and the tray menu after the store and registry are gone.
    QWidget form;
    TCSTActionList* list = new TCSTActionList(&form);
    platform::Registry registry;
    // The store below takes both the list and this wrapper, so these members must stay declared
    // above it to be built first.
    TExRegistry exreg{registry};
    TCSTPersistence store{*list, exreg};
    // The tray's context menu, which the test later finds again through the registered name
    // "System tray menu".
    TCSTContextMenu* tray = new TCSTContextMenu(QStringLiteral("cpmTray"), &form);

    // Actions are created first and the menu is registered before the file is read, so the file's
    // items can refer to actions already in the list.
    Window() {
        CreateActions(*list);
        list->RegKeyContextMenus = QStringLiteral("Software\\Norvane\\Tessaro\\1.x\\CtxMenus");
        ContextMenusOf(*list).Add(QStringLiteral("System tray menu"), tray);
        // The build tree mirrors the installed layout, so the shipped default file sits in share
        // next to the bin folder.
        store.LoadContextMenusFromFile(
            QStringLiteral(TESSARO_BIN_DIR "/../share/tessaro/Prefs/CtxMenus/default.NVCtxMenus"));
    }
};

// "name" per item, "-" per visible separator, "*" after the bold one.
QStringList describe(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        // Hidden entries are skipped, so only what a user would see is compared.
        if (!a->isVisible())
            continue;
        if (a->isSeparator()) {
            out << QStringLiteral("-");
            continue;
        }
        // qobject_cast gives null for a plain QAction, and then its text is used; customized items
        // give their action's identifier, such as "acGNExit", which stays the same in any
        // language.
        auto* item = qobject_cast<TCSTMenuItem*>(a);
        QString name = item && item->Entry() && item->Entry()->CSTAction()
                           ? item->Entry()->CSTAction()->Name()
                           : a->text();
        // A bold font marks the default item, so the first entry reads "acGNShowHide*".
        if (a->font().bold())
            name += QLatin1Char('*');
        out << name;
    }
    return out;
}

} // namespace

class TestTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void activityFollowsSetting_data();
    void activityFollowsSetting();
    void noTrayKeepsTheTaskbarAndSaysSo();
    void trayFoundLater();
    void menuFromTheItemList();
    void clicksThatShowAndHide_data();
    void clicksThatShowAndHide();
    void programIconFromThemeOrInstallation();
};

// All four combinations: the icon is active only when the option is on and a tray exists.
void TestTray::activityFollowsSetting_data() {
    QTest::addColumn<bool>("minimizeToTray");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("active");
    QTest::newRow("on with tray") << true << true << true;
    QTest::newRow("off with tray") << false << true << false;
    QTest::newRow("on without tray") << true << false << false;
    QTest::newRow("off without tray") << false << false << false;
}

void TestTray::activityFollowsSetting() {
    QFETCH(bool, minimizeToTray);
    QFETCH(bool, available);
    QFETCH(bool, active);
    Window w;
    TTrayIcon tray(*w.list, &w.store);
    // The probe replaces the real tray check, so each row can choose availability.
    tray.SetAvailabilityProbe([available] { return available; });
    // Inactive until the main window applies the configuration.
    QVERIFY(!tray.Active());
    // The tooltip is set on construction, before the icon is ever shown.
    QCOMPARE(tray.Icon()->toolTip(), QStringLiteral("Tessaro"));

    // The spy is made after construction, so it counts only the changes that SetActive causes.
    QSignalSpy changed(&tray, &TTrayIcon::activeChanged);
    TParams params;
    params.MinimizeToTray = minimizeToTray;
    // The warning is expected only when the option is on but there is no tray; an ignoreMessage
    // whose message never comes fails the test.
    if (minimizeToTray && !available)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No system tray")));
    tray.SetActive(params.MinimizeToTray);
    // The request is kept even when it cannot be met: in "on without tray" Wanted is true while
    // Active is false.
    QCOMPARE(tray.Wanted(), minimizeToTray);
    QCOMPARE(tray.Active(), active);
    QCOMPARE(tray.CanHideToTray(), active);
    // activeChanged fires only on a real change, so only "on with tray" counts one.
    QCOMPARE(changed.count(), active ? 1 : 0);

    // Switching the option off always takes the icon away.
    tray.SetActive(false);
    QVERIFY(!tray.Active());
    // A second signal comes only where the first SetActive made the icon active.
    QCOMPARE(changed.count(), active ? 2 : 0);
}

void TestTray::noTrayKeepsTheTaskbarAndSaysSo() {
    QTemporaryDir dir;
    TLog log(dir.filePath(QStringLiteral("Quorrin.log")), [] { return qint64(1500); });
    // The global log catches the line the icon writes when it finds no tray.
    SetLog(&log);
    Window w;
    TTrayIcon tray(*w.list, &w.store);
    tray.SetAvailabilityProbe([] { return false; });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No system tray")));
    tray.SetActive(true);
    tray.SetActive(true); // applied again: said once only
    SetLog(nullptr);
    QVERIFY(!tray.Active());
    QVERIFY(!tray.CanHideToTray());
    // Two failed attempts leave a single log line.
    QCOMPARE(log.Lines().size(), 1);
    QVERIFY(log.Lines().first().contains(QLatin1String("keeps its taskbar entry")));

    // The offscreen desktop has no tray either: the real probe says so.
    TTrayIcon real(*w.list, &w.store);
    // Checked only where the platform really lacks a tray, so the test still passes on a desktop
    // that has one.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No system tray")));
        real.SetActive(true);
        QVERIFY(!real.Active());
    }
}

void TestTray::trayFoundLater() {
    Window w;
    TTrayIcon tray(*w.list, &w.store);
    bool available = false;
    tray.SetAvailabilityProbe([&available] { return available; });
    // A 20 ms retry interval keeps the wait for the late tray short.
    tray.SetRetryInterval(20);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No system tray")));
    tray.SetActive(true);
    QVERIFY(!tray.Active());
    // Made after the failed first attempt, so it sees only the change the retry brings.
    QSignalSpy changed(&tray, &TTrayIcon::activeChanged);
    available = true; // the panel started after the program
    // Two seconds allows about a hundred 20 ms retries.
    QVERIFY(changed.wait(2000));
    QVERIFY(tray.Active());
    QCOMPARE(changed.first().at(0).toBool(), true);
}

void TestTray::menuFromTheItemList() {
    Window w;
    // Loading the default file leaves the registered menu without a default action.
    QVERIFY(!w.tray->DefaultAction());
    TTrayIcon tray(*w.list, &w.store);
    // The icon's context menu is the very QMenu this object builds.
    QCOMPARE(tray.Icon()->contextMenu(), tray.Menu());
    // Twelve visible entries, three of them separators.
    QCOMPARE(describe(tray.Menu()), QStringList({"acGNShowHide*", "acGNPause", "-", "acINSDate",
                                                 "acINSTime", "-", "acGNParams", "acGNShortcuts",
                                                 "acVWToolbars", "-", "acHLPAbout", "acGNExit"}));

    // Customization shows the next time the menu opens.
    w.tray->ItemList()->Delete(0);
    // Three deletions at index 0 remove acGNShowHide, acGNPause and the separator after them, so
    // acINSDate leads.
    w.tray->ItemList()->Delete(0);
    w.tray->ItemList()->Delete(0);
    // Emitting the signal stands for opening the menu, without showing anything on screen.
    Q_EMIT tray.Menu()->aboutToShow();
    QCOMPARE(describe(tray.Menu()).first(), QStringLiteral("acINSDate"));
    tray.RebuildMenu();
    // Twelve entries less the three deleted leave nine.
    QCOMPARE(describe(tray.Menu()).size(), 9);

    // An item runs its action.
    Window fresh;
    // A fresh window, so the deletions above do not change this menu.
    TTrayIcon other(*fresh.list, &fresh.store);
    QSignalSpy ran(fresh.list->FindCSTAction(QStringLiteral("acHLPAbout")), &QAction::triggered);
    for (QAction* a : other.Menu()->actions())
        if (auto* item = qobject_cast<TCSTMenuItem*>(a))
            if (item->Entry() && item->Entry()->CSTAction()->Name() == QLatin1String("acHLPAbout"))
                a->trigger();
    // Exactly one item maps to acHLPAbout, and triggering it triggers the action once.
    QCOMPARE(ran.count(), 1);
}

void TestTray::clicksThatShowAndHide_data() {
    QTest::addColumn<bool>("statusNotifier");
    QTest::addColumn<int>("afterClick"); // requests after one click
    // An XEmbed tray reacts to the double-click only; a StatusNotifier host also reacts to its
    // single click.
    QTest::newRow("XEmbed tray: the double-click") << false << 0;
    QTest::newRow("StatusNotifier host: its click") << true << 1;
}

void TestTray::clicksThatShowAndHide() {
    QFETCH(bool, statusNotifier);
    QFETCH(int, afterClick);
    Window w;
    TTrayIcon tray(*w.list, &w.store);
    tray.SetClickShowsHides(statusNotifier);
    QSignalSpy asked(&tray, &TTrayIcon::showHideRequested);
    // The icon's signal is emitted directly, so no real mouse or tray is needed.
    Q_EMIT tray.Icon()->activated(QSystemTrayIcon::Trigger);
    QCOMPARE(asked.count(), afterClick);
    // A context click never asks to show or hide.
    Q_EMIT tray.Icon()->activated(QSystemTrayIcon::Context);
    QCOMPARE(asked.count(), afterClick);
    Q_EMIT tray.Icon()->activated(QSystemTrayIcon::DoubleClick);
    // A double-click always adds one request, whatever the mode.
    QCOMPARE(asked.count(), afterClick + 1);
}

void TestTray::programIconFromThemeOrInstallation() {
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    // The theme name and search paths are global to the process; the guard puts them back even
    // when a check returns early.
    auto restore = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(themeName);
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QIcon::setThemeName(QStringLiteral("hicolor"));
    // A folder that does not exist, so no theme lookup can succeed until the search path changes
    // below.
    QIcon::setThemeSearchPaths({dir.filePath(QStringLiteral("no-theme"))});

    // The build tree holds the installed layout; the 256-pixel picture is not
    // sent to the window manager with every window.
    const QIcon built = ProgramIcon(QStringLiteral(TESSARO_BIN_DIR "/tessaro"));
    // The build tree holds seven sizes, the 256-pixel one left out.
    QCOMPARE(built.availableSizes().size(), 7);
    QVERIFY(!built.availableSizes().contains(QSize(256, 256)));
    // An empty name shows the pictures came from files, not from a theme.
    QVERIFY(built.name().isEmpty());
    // With no pictures beside elsewhere/bin and no usable theme, the icon is null.
    QVERIFY(ProgramIcon(dir.filePath(QStringLiteral("elsewhere/bin/tessaro"))).isNull());

    // An installation outside the theme's folders: its own pictures.
    const QString hicolor = dir.filePath(QStringLiteral("prefix/share/icons/hicolor/"));
    for (int size : {16, 48}) {
        // For example, the 16 row gives prefix/share/icons/hicolor/16x16/apps.
        const QString folder = hicolor + QStringLiteral("%1x%1/apps").arg(size);
        QVERIFY(QDir().mkpath(folder));
        QImage picture(size, size, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(folder + QStringLiteral("/tessaro.png")));
    }
    // A program in prefix/bin finds the pictures written above under the prefix's share/icons
    // folder.
    const QString program = dir.filePath(QStringLiteral("prefix/bin/tessaro"));
    const QIcon own = ProgramIcon(program);
    // Exactly the two sizes written, in ascending order.
    QCOMPARE(own.availableSizes(), QList<QSize>({QSize(16, 16), QSize(48, 48)}));
    QVERIFY(own.name().isEmpty());

    // Found in the theme it keeps its name, which a StatusNotifier host looks up.
    QFile index(hicolor + QStringLiteral("index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    // An index.theme makes the folder a theme with the two fixed-size folders.
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,48x48/apps\n\n"
                "[16x16/apps]\nSize=16\nType=Fixed\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    index.close();
    QIcon::setThemeSearchPaths({dir.filePath(QStringLiteral("prefix/share/icons"))});
    // A program with no pictures beside it, so only the theme lookup can find the icon.
    const QIcon themed = ProgramIcon(dir.filePath(QStringLiteral("elsewhere/bin/tessaro")));
    QCOMPARE(themed.name(), QStringLiteral("tessaro"));
    QVERIFY(!themed.pixmap(48, 48).isNull());
}

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
