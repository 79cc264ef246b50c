// The three export files: byte-identical round trips through the registry,
// the header and section rules, and refusal of damaged or foreign files.
#include "tst_persistence_fixture.h"

#include "settings/exinifile.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// The values double as indexes into the extension table in fileFor, so they must stay 0 to 2 in
// this order.
enum Kind { Shortcuts, CtxMenus, Toolbars };

// Builds "export." plus the extension of the kind inside the temporary folder. The kind must be 0
// to 2, or the table read goes out of range.
QString fileFor(const QTemporaryDir& dir, Kind kind) {
    static const char* ext[] = {"NVShortcuts", "NVCtxMenus", "NVToolbars"};
    return dir.filePath(QStringLiteral("export.") + QLatin1String(ext[kind]));
}

void saveFile(CstWindow& w, Kind kind, const QString& file) {
    switch (kind) {
    case Shortcuts:
        w.store.SaveShortcutsToFile(file);
        break;
    case CtxMenus:
        w.store.SaveContextMenusToFile(file);
        break;
    case Toolbars:
        w.store.SaveToolbarsToFile(file);
        break;
    }
}

void loadFile(CstWindow& w, Kind kind, const QString& file) {
    switch (kind) {
    case Shortcuts:
        w.store.LoadShortcutsFromFile(file);
        break;
    case CtxMenus:
        w.store.LoadContextMenusFromFile(file);
        break;
    case Toolbars:
        w.store.LoadToolbarsFromFile(file);
        break;
    }
}

void saveRegistry(CstWindow& w, Kind kind) {
    switch (kind) {
    case Shortcuts:
        w.store.SaveShortcutsToRegistry();
        break;
    case CtxMenus:
        w.store.SaveContextMenusToRegistry();
        break;
    case Toolbars:
        w.store.SaveToolbarsToRegistry();
        break;
    }
}

// Context menus are read back from the registry one menu at a time, for each menu in the window's
// list.
void loadRegistry(CstWindow& w, Kind kind) {
    switch (kind) {
    case Shortcuts:
        w.store.LoadShortcutsFromRegistry();
        break;
    case CtxMenus:
        for (int i = 0; i < ContextMenusOf(*w.list).Count(); ++i)
            w.store.LoadContextMenuFromRegistry(*ContextMenusOf(*w.list).Items(i).Menu);
        break;
    case Toolbars:
        w.store.LoadToolbarsFromRegistry();
        break;
    }
}

// Everything a load could change, as text, to prove a refused load changed nothing.
QString modelState(CstWindow& w) {
    QString s;
    for (const QPointer<QAction>& a : w.list->Actions())
        if (auto* cst = qobject_cast<TCSTAction*>(a.data()))
            s += cst->Name() + QLatin1Char('=') + cst->Shortcuts().AsText() + QLatin1Char('\n');
    w.store.SaveContextMenusToRegistry();
    w.store.SaveToolbarsToRegistry();
    return s + QString::fromUtf8(w.registryText());
}

} // namespace

class TestExportFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registryFileRegistry_data();
    void registryFileRegistry();
    // Uses the same three rows as the registry-to-file test.
    void fileRegistryFile_data() { registryFileRegistry_data(); }
    void fileRegistryFile();
    void shortcutsHeaderAndRoot();
    void foreignExtensionKeepsOtherSections();
    void nestedSubMenuSections();
    void toolbarFileRules();
    void toolbarsSectionStopsAtGap();
    void refused_data();
    void refused();
    void foreignContentChangesNothing_data();
    void foreignContentChangesNothing();
    void shortcutImportSkipsWhatIsUnknown_data();
    void shortcutImportSkipsWhatIsUnknown();
    void toolbarNamedWithoutSectionIsLeftAlone();
    void menusLeftOutOfAFileKeepTheirEntries();
};

void TestExportFiles::registryFileRegistry_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("shortcuts") << int(Shortcuts);
    QTest::newRow("context menus") << int(CtxMenus);
    QTest::newRow("toolbars") << int(Toolbars);
}

// The first window is destroyed at the end of its scope. The window that loads the file starts
// from its own defaults and shares nothing but the file.
void TestExportFiles::registryFileRegistry() {
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString file = fileFor(dir, Kind(kind));
    QByteArray before;
    {
        CstWindow w;
        w.customize();
        saveRegistry(w, Kind(kind));
        before = w.registryText();
        saveFile(w, Kind(kind), file);
    }
    CstWindow fresh;
    loadFile(fresh, Kind(kind), file);
    saveRegistry(fresh, Kind(kind));
    QCOMPARE(QString::fromUtf8(fresh.registryText()), QString::fromUtf8(before));
}

// File to registry, registry only, then file again: the two files must match byte for byte.
void TestExportFiles::fileRegistryFile() {
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString first = fileFor(dir, Kind(kind));
    {
        CstWindow w;
        w.customize();
        saveFile(w, Kind(kind), first);
    }
    CstWindow loaded;
    loadFile(loaded, Kind(kind), first);
    saveRegistry(loaded, Kind(kind));
    // A second program start reads the registry only.
    CstWindow restarted;
    // Copies the loaded window's registry into the new window, as a later run would find it.
    restarted.registry.importText(loaded.registryText());
    loadRegistry(restarted, Kind(kind));
    const QString second = dir.filePath(QStringLiteral("again.") + QFileInfo(first).suffix());
    saveFile(restarted, Kind(kind), second);
    QCOMPARE(QString::fromUtf8(readAll(second)), QString::fromUtf8(readAll(first)));
    // Guards against a pass in which both files are empty or hold only a header.
    QVERIFY(readAll(first).size() > 100);
}

// A file already exists with other content, and its extension is in lower case. The save still
// writes the shortcut header and replaces the old content.
void TestExportFiles::shortcutsHeaderAndRoot() {
    QTemporaryDir dir;
    CstWindow w;
    w.customize();
    const QString file = dir.filePath(QStringLiteral("Mine.nvshortcuts")); // any case
    QVERIFY(writeAll(file, "[Old]\r\nx=1\r\n"));
    w.store.SaveShortcutsToFile(file);
    // Splitting on '\n' leaves the '\r' of each CRLF on every line.
    const QList<QByteArray> lines = readAll(file).split('\n');
    QCOMPARE(lines.value(0), QByteArray(";Quorrin keyboard shortcuts file\r"));
    QCOMPARE(lines.value(1), QByteArray(";Machine generated file. Please do not modify.\r"));
    // A semicolon followed by 62 dashes.
    QCOMPARE(lines.value(2), ";" + QByteArray(62, '-') + "\r");
    QCOMPARE(lines.value(3), QByteArray("   \r"));
    QVERIFY(!readAll(file).contains("[Old]")); // the file is started afresh
    const QByteArray body = readAll(file);
    const qsizetype section = body.indexOf("[Shortcuts]\r\n");
    QVERIFY(section > 0);
    // Root=0 is the first entry after the section name.
    QVERIFY(body.mid(section).startsWith("[Shortcuts]\r\nRoot=0\r\n"));
    QVERIFY(body.contains("acEDCopy=Ctrl+C;Shift+F5\r\n"));
    // An empty value records that the user removed every shortcut. Actions still at their defaults
    // are not written at all.
    QVERIFY(body.contains("acVWRefresh=\r\n")); // every shortcut removed
    QVERIFY(!body.contains("acINSDate"));       // still its default
}

// With a foreign extension no header is written, and sections already in the file are kept. All
// three kinds then share the one file and each loads back from it.
void TestExportFiles::foreignExtensionKeepsOtherSections() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("all.ini"));
    QVERIFY(writeAll(file, "[Mine]\r\nkeep=yes\r\n"));
    CstWindow w;
    w.customize();
    w.store.SaveShortcutsToFile(file);
    w.store.SaveContextMenusToFile(file);
    w.store.SaveToolbarsToFile(file);
    const QByteArray text = readAll(file);
    QVERIFY(text.startsWith("[Mine]\r\nkeep=yes\r\n"));
    QVERIFY(!text.contains(";Quorrin"));
    // One file holds all three kinds and each reads back.
    CstWindow back;
    back.store.LoadShortcutsFromFile(file);
    back.store.LoadContextMenusFromFile(file);
    back.store.LoadToolbarsFromFile(file);
    QCOMPARE(back.action("acEDCopy")->Shortcuts().AsText(), QStringLiteral("Ctrl+C;Shift+F5"));
    QVERIFY(back.cpmText->ItemList()->SameAs(*w.cpmText->ItemList()));
    QVERIFY(back.ctbMain->ItemList()->SameAs(*w.ctbMain->ItemList()));
}

// Each submenu becomes a section named after its parent with "-SubMenuN" appended. The parent
// entry names that section, and leaf entries are an action name, '?' and a flag letter.
void TestExportFiles::nestedSubMenuSections() {
    QTemporaryDir dir;
    const QString file = fileFor(dir, CtxMenus);
    CstWindow w;
    w.customize();
    w.store.SaveContextMenusToFile(file);
    TExIniFile ini(file);
    QCOMPARE(ini.ReadString("cpmCLPText", "2"), QStringLiteral("cpmCLPText-SubMenu0"));
    QCOMPARE(ini.ReadString("cpmCLPText-SubMenu0", "Caption"), QStringLiteral("%21"));
    QCOMPARE(ini.ReadString("cpmCLPText-SubMenu0", "Icon"), QStringLiteral("4"));
    QCOMPARE(ini.ReadString("cpmCLPText-SubMenu0", "0"), QStringLiteral("acEDCopy?b"));
    QCOMPARE(ini.ReadString("cpmCLPText-SubMenu0", "1"), QStringLiteral("cpmCLPText-SubMenu1"));
    QCOMPARE(ini.ReadString("cpmCLPText-SubMenu1", "0"), QStringLiteral("acINSDate?t"));
    QCOMPARE(ini.ReadString("cpmCLPText", "Params"), QStringLiteral("01"));
    QCOMPARE(ini.ReadString("cpmCLPText", "0"), QStringLiteral("acEDPaste?d"));
    CstWindow back;
    back.store.LoadContextMenusFromFile(file);
    QVERIFY(back.cpmText->ItemList()->SameAs(*w.cpmText->ItemList()));
    QCOMPARE(back.cpmText->DefStyle(), asText);
    QVERIFY(back.cpmText->Loaded() && back.cpmTray->Loaded());
    // Loading a file also stores every menu in the registry.
    QVERIFY(back.registry.keyExists(platform::RegRoot::CurrentUser,
                                    "Software\\Norvane\\Tessaro\\1.x\\CtxMenus\\cpmCLPText\\"
                                    "-SubMenu0\\-SubMenu1"));
}

// Saves a customized toolbar file, checks some entries, then edits the file and loads it into a
// fresh window. The edits drop ctbMain's BtnCount, point ctbMenu at a dock that does not exist and
// rewrite the toolbar list without Toolbar0.
void TestExportFiles::toolbarFileRules() {
    QTemporaryDir dir;
    const QString file = fileFor(dir, Toolbars);
    {
        CstWindow w;
        w.customize();
        w.store.SaveToolbarsToFile(file);
    }
    TExIniFile ini(file);
    QCOMPARE(ini.ReadString("ctbMain", "Host"), QStringLiteral("CSTDock2"));
    QCOMPARE(ini.ReadString("ctbMain", "1"), QStringLiteral("acCLList?230?d"));
    QCOMPARE(ini.ReadString("ctbMenu", "0"), QStringLiteral("ctbMenu-SubMenu0"));
    QCOMPARE(ini.ReadString("ctbMenu-SubMenu0", "BtnCount"), QStringLiteral("1"));
    QCOMPARE(ini.ReadString("Toolbars", "2"), QStringLiteral("Toolbar0"));
    // ctbMain without "BtnCount" and a Host that names no dock; Toolbar0 gone.
    ini.DeleteKey("ctbMain", "BtnCount");
    ini.WriteString("ctbMenu", "Host", "NoSuchDock");
    ini.EraseSection("Toolbars");
    ini.WriteString("Toolbars", "0", "ctbMenu");
    ini.WriteString("Toolbars", "1", "ctbMain");
    QVERIFY(ini.UpdateFile());

    CstWindow w;
    // A customizable toolbar saved to the registry that the file does not list: loading must
    // remove it.
    auto* stale = new TCSTToolbar(QStringLiteral("Toolbar7"), &w.form);
    stale->SetOptions(ctoBit(ctoCustomizeable) | ctoBit(ctoStoreInReg));
    ToolbarsOf(*w.list).Add(stale);
    QPointer<TCSTToolbar> watch(stale);
    w.store.LoadToolbarsFromFile(file);
    // The QPointer turning null shows the load deleted the toolbar object. Only the two toolbars
    // named in the file remain.
    QVERIFY(watch.isNull());
    QCOMPARE(ToolbarsOf(*w.list).Count(), 2);
    QVERIFY(!w.ctbMain->HasOption(ctoCustomizeable));
    QCOMPARE(w.ctbMain->Host(), QStringLiteral("CSTDock2"));
    QCOMPARE(w.ctbMain->DockRow, 1);
    QCOMPARE(w.ctbMain->dwParams, 0xDEADBEEFu);
    // A Host that names no existing dock loads as an empty host.
    QCOMPARE(w.ctbMenu->Host(), QString());
    QCOMPARE(w.ctbMenu->RowSize, 18);
    QVERIFY(w.ctbMenu->FullSize);
    QVERIFY(w.ctbMenu->HasOption(ctoMainMenu)); // options never come from a file
    QCOMPARE(w.ctbMenu->ItemList()->Items(0)->SubItemList()->Count(), 1);
}

// The list is read as 0, 1, 2 and so on, and stops at the first missing number. Entry 3 is
// therefore never reached, and T3 is not created even though its section exists.
void TestExportFiles::toolbarsSectionStopsAtGap() {
    QTemporaryDir dir;
    const QString file = fileFor(dir, Toolbars);
    QVERIFY(writeAll(file, "[T0]\r\nCaption=a\r\nBtnCount=0\r\n[T1]\r\nCaption=b\r\nBtnCount=0\r\n"
                           "[T3]\r\nCaption=c\r\nBtnCount=0\r\n"
                           "[Toolbars]\r\n0=T0\r\n1=T1\r\n3=T3\r\n"));
    CstWindow w;
    w.store.LoadToolbarsFromFile(file);
    TCSTToolbarItemList& bars = ToolbarsOf(*w.list);
    QVERIFY(bars.FindToolbar("T0") && bars.FindToolbar("T1"));
    QVERIFY(!bars.FindToolbar("T3"));
    // New toolbars from a file get the options of user toolbars.
    QCOMPARE(
        bars.FindToolbar("T1")->Options(),
        TCTBOptions(ctoBit(ctoCustomizeable) | ctoBit(ctoStoreInReg) | ctoBit(ctoCanChangeProps)));
    QCOMPARE(bars.FindToolbar("T1")->Caption(), QStringLiteral("b"));
}

// Each row pairs a broken file with a piece of text that the error message must contain.
void TestExportFiles::refused_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const QByteArray menus = "[cpmCLPText]\r\nParams=\"02\"\r\nCount=1\r\n0=acEDCopy?d\r\n";
    QTest::newRow("shortcuts: toolbars file")
        << int(Shortcuts)
        << QByteArray(";Quorrin toolbars and status line file\r\n[Toolbars]\r\n0=x\r\n")
        << "not a keyboard shortcuts file";
    // The explicit length keeps the bytes after the zero, which the C-string constructor would
    // drop. The 15 bytes are the 13-byte section line plus the bytes \0 and \1.
    QTest::newRow("binary") << int(Shortcuts) << QByteArray("[Shortcuts]\r\n\0\1\2", 15)
                            << "not a text file";
    QTest::newRow("menus: shortcuts file")
        << int(CtxMenus) << QByteArray(";Quorrin keyboard shortcuts file\r\n") + menus
        << "not a context menus";
    QTest::newRow("menus: count not a number")
        << int(CtxMenus) << QByteArray("[cpmCLPText]\r\nParams=\"02\"\r\nCount=many\r\n")
        << "not a number";
    QTest::newRow("menus: huge count")
        << int(CtxMenus) << QByteArray("[cpmCLPText]\r\nParams=\"02\"\r\nCount=2000000000\r\n")
        << "claims";
    QTest::newRow("menus: missing entry")
        << int(CtxMenus)
        << QByteArray("[cpmCLPText]\r\nParams=\"02\"\r\nCount=2\r\n0=acEDCopy?d\r\n") << "entry 1";
    QTest::newRow("menus: bad params")
        << int(CtxMenus) << QByteArray("[cpmCLPText]\r\nParams=\"0Z\"\r\nCount=0\r\n") << "Params";
    QTest::newRow("menus: missing sub section")
        << int(CtxMenus)
        << QByteArray("[cpmCLPText]\r\nParams=\"02\"\r\nCount=1\r\n0=cpmCLPText-SubMenu0\r\n")
        << "is missing";
    // The submenu entry names its own section in other case. So section names compare without
    // regard to case, and the load reports the loop.
    QTest::newRow("menus: cycle")
        << int(CtxMenus)
        << QByteArray("[cpmCLPText]\r\nParams=\"02\"\r\nCount=1\r\n0=x-SubMenu0\r\n"
                      "[x-SubMenu0]\r\nCount=1\r\n0=X-SUBMENU0\r\n")
        << "contains itself";
    // The Params record holds two bytes where 48 are required.
    QTest::newRow("toolbars: short record")
        << int(Toolbars)
        << QByteArray("[ctbMain]\r\nParams=\"01 02\"\r\n[Toolbars]\r\n0=ctbMain\r\n") << "48 bytes";
    QTest::newRow("missing file") << int(Toolbars) << QByteArray() << "does not exist";
}

// A refused load raises ECSTFileError, naming the file and the reason, and leaves the model
// exactly as modelState saw it before.
void TestExportFiles::refused() {
    QFETCH(int, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = fileFor(dir, Kind(kind));
    // An empty content means the file is never written, which gives the missing-file case.
    if (!content.isEmpty())
        QVERIFY(writeAll(file, content));
    CstWindow w;
    w.customize();
    const QString before = modelState(w);
    try {
        loadFile(w, Kind(kind), file);
        QFAIL("the file was accepted");
    } catch (const ECSTFileError& e) {
        QVERIFY2(e.Message().contains(file), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
    QCOMPARE(modelState(w), before);
}

// Files that hold nothing of the kind asked for (another program's menus, an
// INI file without shortcuts, a file with only a status line's neighbours)
// are not errors: they simply change nothing.
void TestExportFiles::foreignContentChangesNothing_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("shortcuts: no section") << int(Shortcuts) << QByteArray("[Other]\r\na=b\r\n");
    QTest::newRow("menus: none of ours") << int(CtxMenus) << QByteArray("[pmOther]\r\nCount=0\r\n");
    QTest::newRow("toolbars: no list")
        << int(Toolbars) << QByteArray("[ctbMain]\r\nBtnCount=0\r\n[Other]\r\n0=x\r\n");
}

void TestExportFiles::foreignContentChangesNothing() {
    QFETCH(int, kind);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString file = fileFor(dir, Kind(kind));
    QVERIFY(writeAll(file, content));
    CstWindow w;
    w.customize();
    const QString before = modelState(w);
    loadFile(w, Kind(kind), file);
    QCOMPARE(modelState(w), before);
    // The user toolbar that customize() created survives even a toolbar load.
    QVERIFY(ToolbarsOf(*w.list).FindToolbar(QStringLiteral("Toolbar0")));
}

// Unknown key names are dropped and their neighbours kept. Past seven keys only the first seven
// are kept, the same limit as AddShortcut.
void TestExportFiles::shortcutImportSkipsWhatIsUnknown_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown key first") << "Ctrl+Banana;F2"
                                       << "F2";
    QTest::newRow("unknown key between") << "F1;Shift+Nothing;F3"
                                         << "F1;F3";
    QTest::newRow("only unknown") << "Ctrl+Banana"
                                  << "";
    QTest::newRow("eight: the first seven") << "F1;F2;F3;F4;F5;F6;F7;F8"
                                            << "F1;F2;F3;F4;F5;F6;F7";
}

void TestExportFiles::shortcutImportSkipsWhatIsUnknown() {
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString file = fileFor(dir, Shortcuts);
    // acEDPaste is on its own line, to show that a bad value on one line does not spoil the
    // others.
    QVERIFY(writeAll(file, "[Shortcuts]\r\nRoot=0\r\nacEDPaste=F9\r\nacEDCopy=" + stored.toUtf8() +
                               "\r\n"));
    CstWindow w;
    w.customize();
    w.store.LoadShortcutsFromFile(file);
    QCOMPARE(w.action("acEDCopy")->Shortcuts().AsText(), expected);
    // The rest of the file still counts, and actions it leaves out get their defaults.
    QCOMPARE(w.action("acEDPaste")->Shortcuts().AsText(), QStringLiteral("F9"));
    // customize() leaves acVWRefresh without shortcuts, as the saved file in
    // shortcutsHeaderAndRoot shows. Seeing Ctrl+R;F5 here therefore proves the load restored the
    // default.
    QCOMPARE(w.action("acVWRefresh")->Shortcuts().AsText(), QStringLiteral("Ctrl+R;F5"));
}

// A toolbar list naming a section the file lacks loads the others and leaves
// that toolbar as it is: applied, the missing record would be all zeros.
void TestExportFiles::toolbarNamedWithoutSectionIsLeftAlone() {
    // Toolbar0 and ctbMenu are listed without sections. Only ctbMain has a section, and only it
    // changes.
    QTemporaryDir dir;
    const QString file = fileFor(dir, Toolbars);
    QVERIFY(writeAll(file, "[ctbMain]\r\nCaption=Loaded\r\nBtnCount=0\r\n"
                           "[Toolbars]\r\n0=Toolbar0\r\n1=ctbMain\r\n2=ctbMenu\r\n"));
    CstWindow w;
    w.customize();
    // ctbMenu's packed record and entry count, taken before the load, to prove the load left them
    // as they were.
    const TToolbarRecord menuBefore = w.ctbMenu->Record();
    const int menuEntries = w.ctbMenu->ItemList()->Count();
    w.store.LoadToolbarsFromFile(file);
    TCSTToolbar* user = ToolbarsOf(*w.list).FindToolbar(QStringLiteral("Toolbar0"));
    QVERIFY(user);
    QCOMPARE(user->Caption(), QStringLiteral("New toolbar"));
    QCOMPARE(user->ItemList()->Count(), 1);
    QCOMPARE(w.ctbMain->Caption(), QStringLiteral("Loaded"));
    QCOMPARE(w.ctbMenu->Record().pack(), menuBefore.pack());
    QCOMPARE(w.ctbMenu->ItemList()->Count(), menuEntries);
}

// Importing a file with one menu must not empty the menus the user has not
// opened yet in this run: they are saved along with the imported one.
void TestExportFiles::menusLeftOutOfAFileKeepTheirEntries() {
    // The tray menu gets an entry and is saved, then cleared and marked unloaded, as after a
    // restart.
    QTemporaryDir dir;
    const QString file = fileFor(dir, CtxMenus);
    QVERIFY(writeAll(file, "[cpmCLPText]\r\nParams=\"02\"\r\nCount=1\r\n0=acEDCopy?d\r\n"));
    CstWindow w;
    w.customize();
    w.addEntry(*w.cpmTray->ItemList(), "acHLPAbout");
    w.store.SaveContextMenusToRegistry();
    // As after a restart: the tray menu has not been built, so not loaded.
    w.cpmTray->ItemList()->Clear();
    w.cpmTray->SetLoaded(false);

    // The file holds only cpmCLPText. The tray menu is not loaded, so the import reads its saved
    // entries before saving every menu, and the tray menu keeps its one entry.
    w.store.LoadContextMenusFromFile(file);
    QCOMPARE(w.cpmText->ItemList()->Count(), 1);
    QCOMPARE(w.cpmTray->ItemList()->Count(), 1);
    QCOMPARE(w.cpmTray->ItemList()->Items(0)->CSTAction(), w.action("acHLPAbout"));
    // And what the import saved still holds it.
    w.cpmTray->ItemList()->Clear();
    w.store.LoadContextMenuFromRegistry(*w.cpmTray);
    QCOMPARE(w.cpmTray->ItemList()->Count(), 1);
}

QTEST_MAIN(TestExportFiles)
#include "tst_exportfiles.moc"
