// The registry side of the customization store, the first start from the
// shipped default files, and the later start from the registry.
#include "customization/actiontable.h"
#include "tst_persistence_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaro;
using namespace tessaro::test;
using platform::RegRoot;
using platform::RegValue;

namespace {

const QString kRoot = QStringLiteral("Software\\Norvane\\Tessaro\\1.x\\");

QString prefsDir() {
    return QStringLiteral(TESSARO_SOURCE_DIR "/resources/Prefs/");
}

// The main window's real action list, context menus and bars.
struct RealWindow {
    QObject form;
    TCSTActionList* list = new TCSTActionList(&form);
    platform::Registry registry;
    TExRegistry exreg{registry};
    TCSTPersistence store{*list, exreg};
    RealWindow() {
        CreateActions(*list);
        CreateMainCustomization(*list, form);
        list->ShortcutsFileDir = prefsDir() + QStringLiteral("Shortcuts/");
        list->ToolbarsFileDir = prefsDir() + QStringLiteral("Toolbars/");
        list->CtxMenusFileDir = prefsDir() + QStringLiteral("CtxMenus/");
    }
    TCSTContextMenu* menu(const char* name) const {
        return form.findChild<TCSTContextMenu*>(QString::fromLatin1(name));
    }
};

} // namespace

class TestPersistence : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortcutsInRegistry();
    void shortcutsFromRegistry();
    void registryErrorChangesNothing_data();
    void registryErrorChangesNothing();
    void contextMenuWithoutKey();
    void toolbarsFromRegistry();
    void toolbarRecord();
    void savedDuringCustomization();
    void defaultFiles_data();
    void defaultFiles();
    void firstStartThenRestart();
};

void TestPersistence::shortcutsInRegistry() {
    CstWindow w;
    w.customize();
    w.store.SaveShortcutsToRegistry();
    const QByteArray once = w.registryText();
    w.store.SaveShortcutsToRegistry();
    QCOMPARE(w.registryText(), once);
    const QString key = w.list->RegKeyShortcuts;
    QCOMPARE(w.registry.valueNames(RegRoot::CurrentUser, key),
             QStringList({"acEDPaste", "acEDCopy", "acVWRefresh"}));
    QCOMPARE(w.registry.value(RegRoot::CurrentUser, key, "acVWRefresh")->string, QString());
    // Back to its defaults: gone from the store.
    w.action("acEDCopy")->Shortcuts().RestoreDefaults();
    w.store.SaveShortcutsToRegistry();
    QVERIFY(!w.registry.value(RegRoot::CurrentUser, key, "acEDCopy"));
}

void TestPersistence::shortcutsFromRegistry() {
    CstWindow w;
    // No key: nothing changes (an empty current list stays empty).
    w.action("acINSDate")->Shortcuts().ClearShortcuts();
    w.store.LoadShortcutsFromRegistry();
    QCOMPARE(w.action("acINSDate")->Shortcuts().AsText(), QString());
    const QString key = w.list->RegKeyShortcuts;
    w.registry.createKey(RegRoot::CurrentUser, key);
    w.registry.setValue(RegRoot::CurrentUser, key, "acEDCopy", RegValue::fromString("F9"));
    w.registry.setValue(RegRoot::CurrentUser, key, "acVWRefresh", RegValue::fromString(""));
    w.store.LoadShortcutsFromRegistry();
    QCOMPARE(w.action("acEDCopy")->Shortcuts().AsText(), QStringLiteral("F9"));
    QCOMPARE(w.action("acVWRefresh")->Shortcuts().ShortcutCount(), 0);
    QCOMPARE(w.action("acINSDate")->Shortcuts().AsText(), QStringLiteral("Ctrl+D")); // default
}

void TestPersistence::registryErrorChangesNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("menu without Count") << "CtxMenus\\cpmCLPText"
                                        << "Count"
                                        << "Failed to get data for 'Count'";
    QTest::newRow("menu without Params") << "CtxMenus\\cpmCLPText"
                                         << "Params"
                                         << "Failed to get data for 'Params'";
    QTest::newRow("nested without Icon") << "CtxMenus\\cpmCLPText\\-SubMenu0"
                                         << "Icon"
                                         << "Failed to get data for 'Icon'";
    QTest::newRow("toolbar buttons without Count") << "Toolbars\\ctbMain\\Buttons"
                                                   << "Count"
                                                   << "Failed to get data for 'Count'";
    QTest::newRow("status line without BtnCount") << "StatusLine"
                                                  << "BtnCount"
                                                  << "Failed to get data for 'BtnCount'";
}

void TestPersistence::registryErrorChangesNothing() {
    QFETCH(QString, path);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QByteArray stored;
    {
        CstWindow w;
        w.customize();
        w.store.SaveCustomization();
        stored = w.registryText();
    }
    CstWindow w;
    QVERIFY(w.registry.importText(stored));
    QVERIFY(w.registry.deleteValue(RegRoot::CurrentUser, kRoot + path, value));
    try {
        if (path.startsWith("CtxMenus"))
            w.store.LoadContextMenuFromRegistry(*w.cpmText);
        else
            w.store.LoadToolbarsFromRegistry();
        QFAIL("no registry error");
    } catch (const ERegistryException& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    QCOMPARE(w.cpmText->ItemList()->Count(), 0);
    QCOMPARE(w.ctbMain->ItemList()->Count(), 0);
    QCOMPARE(ToolbarsOf(*w.list).Count(), 2);
}

void TestPersistence::contextMenuWithoutKey() {
    CstWindow w;
    w.addEntry(*w.cpmTray->ItemList(), "acEDCopy"); // as declared
    w.store.LoadContextMenuFromRegistry(*w.cpmTray);
    QVERIFY(w.cpmTray->Loaded());
    QCOMPARE(w.cpmTray->ItemList()->Count(), 1);
    w.store.SaveContextMenusToRegistry(); // cpmCLPText was never loaded: not written
    QVERIFY(w.registry.keyExists(RegRoot::CurrentUser, kRoot + "CtxMenus\\cpmTray"));
    QVERIFY(!w.registry.keyExists(RegRoot::CurrentUser, kRoot + "CtxMenus\\cpmCLPText"));
}

void TestPersistence::toolbarsFromRegistry() {
    QByteArray stored;
    {
        CstWindow w;
        w.customize();
        w.ctbMain->SetOptions(w.ctbMain->Options() | ctoBit(ctoAdjustMenuBarFont));
        w.store.SaveToolbarsToRegistry();
        stored = w.registryText();
    }
    CstWindow w;
    QVERIFY(w.registry.importText(stored));
    auto* stale = new TCSTToolbar(QStringLiteral("Toolbar5"), &w.form);
    stale->SetOptions(ctoBit(ctoCustomizeable) | ctoBit(ctoStoreInReg));
    ToolbarsOf(*w.list).Add(stale);
    QPointer<TCSTToolbar> watch(stale);
    w.store.LoadToolbarsFromRegistry();
    QVERIFY(watch.isNull());
    TCSTToolbar* user = ToolbarsOf(*w.list).FindToolbar("Toolbar0");
    QVERIFY(user);
    QCOMPARE(user->parent(), &w.form);
    QCOMPARE(user->FloatingPos, QPoint(100, 80));
    QCOMPARE(user->ItemList()->Count(), 1);
    QVERIFY(w.ctbMain->HasOption(ctoAdjustMenuBarFont)); // options from the record
    QCOMPARE(w.ctbMain->Host(), QStringLiteral("CSTDock2"));
    QCOMPARE(w.ctbMain->ItemList()->Items(1)->Width(), 230);
    QCOMPARE(w.ctbMain->RebuildCount(), 1);
    QCOMPARE(w.status->DefStyle(), asBoth);
    QCOMPARE(w.status->ItemList()->Count(), 1);
}

void TestPersistence::toolbarRecord() {
    TToolbarRecord r;
    r.dwParams = 0x01020304;
    r.FloatingExtent = QSize(300, 44);
    r.DockedExtent = QSize(-1, 22);
    r.Visible = true;
    r.FloatingPos = QPoint(-20, 7);
    r.DockPos = 9;
    r.DockRow = 3;
    r.RowSize = 22;
    r.FullSize = true;
    r.DefStyle = asText;
    r.Options = 0x3B;
    const QByteArray b = r.pack();
    QCOMPARE(b.size(), 48);
    QCOMPARE(b.mid(0, 4), QByteArray("\x04\x03\x02\x01", 4));
    QCOMPARE(quint8(b[20]), quint8(0xFF));
    QCOMPARE(b.mid(21, 4), QByteArray("\xEC\xFF\xFF\xFF", 4));
    QCOMPARE(quint8(b[36]), quint8(3));
    QCOMPARE(quint8(b[44]), quint8(0xFF));
    QCOMPARE(quint8(b[45]), quint8(asText));
    QCOMPARE(quint8(b[46]), quint8(0x3B));
    QByteArray noisy = b;
    noisy[29] = noisy[37] = noisy[47] = char(0x55); // reserved bytes are ignored
    noisy[20] = 1;                                  // any non-zero is true
    const TToolbarRecord back = TToolbarRecord::unpack(noisy);
    QCOMPARE(back.pack(), b);
    QCOMPARE(TToolbarRecord::unpack(QByteArray(3, '\x7F')).RowSize, 0); // short: zero-padded
}

void TestPersistence::savedDuringCustomization() {
    CstWindow w;
    w.customize();
    w.ctbMain->DockedExtent = QSize(300, 22);
    w.ctbMain->BeginCustomization();
    w.ctbMain->DockedExtent = QSize(900, 66); // the customization layout
    w.ctbMain->DockPos = 500;
    w.store.SaveToolbarsToRegistry();
    const auto v = w.registry.value(RegRoot::CurrentUser, kRoot + "Toolbars\\ctbMain", "Params");
    const TToolbarRecord r = TToolbarRecord::unpack(v->bytes);
    QCOMPARE(r.DockedExtent, QSize(300, 22));
    QCOMPARE(r.DockPos, 12);
}

void TestPersistence::defaultFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("shortcuts") << "Shortcuts/default.NVShortcuts";
    QTest::newRow("context menus") << "CtxMenus/default.NVCtxMenus";
    QTest::newRow("toolbars") << "Toolbars/default.NVToolbars";
}

void TestPersistence::defaultFiles() {
    QFETCH(QString, file);
    const QString path = prefsDir() + file;
    RealWindow w;
    QTemporaryDir dir;
    const QString again = dir.filePath(QFileInfo(path).fileName());
    if (file.startsWith("Shortcuts")) {
        w.store.LoadShortcutsFromFile(path);
        w.store.SaveShortcutsToFile(again);
    } else if (file.startsWith("CtxMenus")) {
        w.store.LoadContextMenusFromFile(path);
        // Every entry named an action of the program: none was dropped.
        QCOMPARE(w.menu("cpmTray")->ItemList()->Items(0)->CSTAction()->Name(),
                 QStringLiteral("acGNShowHide"));
        w.store.SaveContextMenusToFile(again);
    } else {
        w.store.LoadToolbarsFromFile(path);
        w.store.SaveToolbarsToFile(again);
    }
    // What we ship is exactly what the program writes: nothing was dropped or reordered.
    QCOMPARE(QString::fromUtf8(readAll(again)), QString::fromUtf8(readAll(path)));
}

void TestPersistence::firstStartThenRestart() {
    QByteArray stored;
    {
        RealWindow w;
        QStringList errors;
        w.store.LoadCustomization(true, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(w.list->FindCSTAction("acZoomIn")->Shortcuts().AsText(), QStringLiteral("Ctrl++"));
        QCOMPARE(w.list->FindCSTAction("acVWToolbars")->StoredMAItemCount(), 2);
        TCSTToolbar* menuBar = ToolbarsOf(*w.list).FindToolbar("ctbMenu");
        QCOMPARE(menuBar->ItemList()->Count(), 5);
        QCOMPARE(menuBar->DefStyle(), asText);
        QCOMPARE(menuBar->Host(), QStringLiteral("CSTDock2"));
        QVERIFY(w.registry.keyExists(RegRoot::CurrentUser, kRoot + "CtxMenus\\cpmCLPGroups"));
        w.list->FindCSTAction("acEDCopy")->Shortcuts().SetAsText(QStringLiteral("F11"));
        menuBar->ItemList()->Delete(4);
        w.store.SaveCustomization();
        stored = w.registry.exportUserText();
    }
    RealWindow w;
    QVERIFY(w.registry.importText(stored));
    w.store.LoadCustomization(false);
    QCOMPARE(w.list->FindCSTAction("acEDCopy")->Shortcuts().AsText(), QStringLiteral("F11"));
    QCOMPARE(ToolbarsOf(*w.list).FindToolbar("ctbMenu")->ItemList()->Count(), 4);
    // Context menus wait for their first popup.
    QVERIFY(!w.menu("cpmTray")->Loaded());
    w.store.LoadContextMenuFromRegistry(*w.menu("cpmTray"));
    QCOMPARE(w.menu("cpmTray")->ItemList()->Count(), 12);
}

QTEST_MAIN(TestPersistence)
#include "tst_persistence.moc"
