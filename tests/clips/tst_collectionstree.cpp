// The collections tree in the settings store: order and nesting of user
// collections, the frame's parameter record, deletion of whole branches, the
// fixed nodes and a store edited by hand.

#include "browser/shfileoperator.h"
#include "clips/collectionstree.h"
#include "localization/localizator.h"
#include "platform/fake/fakehotkeys.h"
#include "platform/registry.h"
#include "settings/reginistorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;
using platform::RegRoot;
using platform::RegValue;

namespace {

// Registry path of the frame's settings under the current user; every key the fixture writes or
// reads is taken relative to it.
const QString kFrame = QStringLiteral("Software\\Norvane\\Tessaro\\1.x\\Frames\\Clipboard");

// Members are built in declaration order, so the temporary folder exists before folders takes its
// path, and registry exists before storage is given it.
struct Fixture {
    QTemporaryDir dir;
    platform::Registry registry;
    TRegIniStorage storage{registry, TRegIniStorage::skRegistry};
    platform::FakeHotKeys hotKeys;
    TClipServices services;
    // Data folders live under "data/" inside the temporary folder; CollectionsFolder() ends with a
    // slash, which is why the tests append names such as "coll1" to it directly.
    TDataFolders folders{dir.path() + QLatin1String("/data/")};
    // Hot keys go to the fake, names come from GetString, and folder deletion is handed to the
    // background file operator, so deletion tests must poll or call WaitForAll before they look at
    // the disk.
    Fixture() {
        services.HotKeys = &hotKeys;
        services.LanguageString = [](int n) { return GetString(n); };
        services.DeleteFolder = [](const QString& folder) {
            TShFileOperator::DeleteInBackground({folder});
        };
    }

    // Each call builds a fresh tree over the same storage and loads it, so calling it again after
    // SaveTree reads back only what was saved, as a restart would.
    std::unique_ptr<TCollectionsTree> tree() {
        auto t = std::make_unique<TCollectionsTree>(services, folders, storage);
        t->LoadParams();
        return t;
    }
    // The key is created before the value is set, so a nested path such as "Groups\\SubGroup3" can
    // be written into an empty store; an empty relative path targets the frame key itself, which
    // is where Params and PanelShare live.
    void setKey(const QString& relative, const QString& name, const RegValue& value) {
        const QString path = relative.isEmpty() ? kFrame : kFrame + QLatin1Char('\\') + relative;
        registry.createKey(RegRoot::CurrentUser, path);
        registry.setValue(RegRoot::CurrentUser, path, name, value);
    }
    // Returns a value as text so that strings and DWORDs compare alike: a DWORD of 150 reads
    // "150", and an absent value reads "<missing>", which keeps a stored empty string apart from
    // no value at all.
    QString stored(const QString& relative, const QString& name) const {
        const auto v =
            registry.value(RegRoot::CurrentUser, kFrame + QLatin1Char('\\') + relative, name);
        return v ? (v->type == platform::RegType::String ? v->string : QString::number(v->dword))
                 : QStringLiteral("<missing>");
    }
    // Lists only the direct subkeys under the path, which is how deletion tests check that
    // positions were renumbered in the store.
    QStringList subKeys(const QString& relative) const {
        return registry.subKeyNames(RegRoot::CurrentUser, kFrame + QLatin1Char('\\') + relative);
    }
};

// Display texts of the direct children in row order, so a single comparison checks both the names
// and their order.
QStringList childTexts(const TCollectionsTree& t, const QModelIndex& parent) {
    QStringList out;
    for (int i = 0; i < t.rowCount(parent); ++i)
        out << t.index(i, 0, parent).data().toString();
    return out;
}

// Renames only when the add succeeded, so a refused add returns its invalid index for the caller
// to check.
QModelIndex addNamed(TCollectionsTree& t, const QModelIndex& parent, const QString& name) {
    const QModelIndex added = t.AddCollection(parent);
    if (added.isValid())
        t.RenameCollection(added, name);
    return added;
}

} // namespace

class TestCollectionsTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twelveSiblingsInNumericOrder();
    void nestedThreeDeep();
    void newCollectionFolders();
    void newCollectionReachesDisk();
    void deletingParentDeletesEverySubFolder();
    void params_data();
    void params();
    void fixedNodes();
    void handEditedStore();
    void freeTreeSweepsOnlyLoadedCollections();
};

// Subkeys SubGroup0 to SubGroup11 go in shuffled; the tree must order them by the number, so
// SubGroup10 comes after SubGroup9 and not after SubGroup1, as text order would put it.
void TestCollectionsTree::twelveSiblingsInNumericOrder() {
    Fixture f;
    // Written in an order that is neither numeric nor alphabetical.
    const int order[12] = {10, 2, 11, 0, 7, 1, 9, 3, 5, 4, 8, 6};
    for (int n : order)
        f.setKey(QStringLiteral("Groups\\SubGroup%1").arg(n), QStringLiteral("Name"),
                 RegValue::fromString(QStringLiteral("C%1").arg(n)));
    auto t = f.tree();
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << QStringLiteral("C%1").arg(i);
    QCOMPARE(childTexts(*t, t->CollectionsIndex()), expected);

    // Saving must write each collection back under the same SubGroup number, and a second load
    // must give the same order.
    t->SaveTree();
    for (int i = 0; i < 12; ++i)
        QCOMPARE(f.stored(QStringLiteral("Groups\\SubGroup%1").arg(i), QStringLiteral("Name")),
                 QStringLiteral("C%1").arg(i));
    auto again = f.tree();
    QCOMPARE(childTexts(*again, again->CollectionsIndex()), expected);
}

// Builds A and B at the top, B0 under B, and X, Y and Deep under B0; the inner scope destroys the
// first tree before the store is read and loaded again.
void TestCollectionsTree::nestedThreeDeep() {
    Fixture f;
    QString deepFolder;
    {
        auto t = f.tree();
        const QModelIndex root = t->CollectionsIndex();
        addNamed(*t, root, QStringLiteral("A"));
        const QModelIndex b = addNamed(*t, root, QStringLiteral("B"));
        const QModelIndex b0 = addNamed(*t, b, QStringLiteral("B0"));
        addNamed(*t, b0, QStringLiteral("X"));
        addNamed(*t, b0, QStringLiteral("Y"));
        const QModelIndex deep = addNamed(*t, b0, QStringLiteral("Deep"));
        // Deep is the third child of B0, hence row 2; the test expects Level to report 4 for it.
        QCOMPARE(deep.row(), 2);
        QCOMPARE(t->Level(deep), 4);
        deepFolder = t->GroupAt(deep)->Folder();
        t->GroupAt(deep)->Comments = QStringLiteral("three down");
        t->SaveTree();
    }
    // The key mirrors row positions: B is SubGroup1, B0 is its SubGroup0, and Deep is SubGroup2
    // below that.
    const QString key = QStringLiteral("Groups\\SubGroup1\\SubGroup0\\SubGroup2");
    QCOMPARE(f.stored(key, QStringLiteral("Name")), QStringLiteral("Deep"));
    QCOMPARE(f.stored(key, QStringLiteral("Comments")), QStringLiteral("three down"));
    // The folder is stored as a bare name; coll6 follows from creation order, A through Deep being
    // the first six collections made in an empty data folder.
    QCOMPARE(f.stored(key, QStringLiteral("Folder")), QStringLiteral("coll6"));
    QCOMPARE(f.stored(key, QStringLiteral("Shortcut")), QStringLiteral("0"));

    auto t = f.tree();
    // FindPath separates names with slashes and matches them regardless of case: "b" finds B and
    // "deep" finds Deep.
    const QModelIndex deep = t->FindPath(QStringLiteral("b/B0/deep"));
    QVERIFY(deep.isValid());
    QCOMPARE(deep.row(), 2);
    QCOMPARE(deep.parent().row(), 0);
    QCOMPARE(deep.parent().parent().row(), 1);
    QCOMPARE(deep.parent().parent().parent(), t->CollectionsIndex());
    QCOMPARE(t->GroupAt(deep)->Folder(), deepFolder);
    QCOMPARE(t->GroupAt(deep)->Comments, QStringLiteral("three down"));
    QCOMPARE(t->GroupAt(deep)->GroupType, gtUser);
}

void TestCollectionsTree::newCollectionFolders() {
    Fixture f;
    auto t = f.tree();
    // The fixed nodes, including the root, take no new collections and return an invalid index.
    QVERIFY(!t->AddCollection(t->HistoryIndex()).isValid());
    QVERIFY(!t->AddCollection(t->TrashIndex()).isValid());
    QVERIFY(!t->AddCollection(t->RootIndex()).isValid());
    // Folders coll1 and coll2 already on disk are skipped, so the first new collection gets coll3
    // and its child coll4; the thumbnail folder is created along with the collection.
    QDir().mkpath(f.folders.CollectionsFolder() + QLatin1String("coll1"));
    QDir().mkpath(f.folders.CollectionsFolder() + QLatin1String("coll2"));
    const QModelIndex a = t->AddCollection(t->CollectionsIndex());
    QVERIFY(a.isValid());
    QCOMPARE(t->GroupAt(a)->Folder(), f.folders.CollectionsFolder() + QLatin1String("coll3/"));
    QVERIFY(QFileInfo(t->GroupAt(a)->ThumbFolder()).isDir());
    const QModelIndex sub = t->AddCollection(a);
    QCOMPARE(t->GroupAt(sub)->Folder(), f.folders.CollectionsFolder() + QLatin1String("coll4/"));
    QCOMPARE(t->data(sub, TCollectionsTree::ImageIndexRole).toInt(), int(TCollectionsTree::imUser));
    QCOMPARE(t->data(sub, TCollectionsTree::SelectedImageIndexRole).toInt(),
             int(TCollectionsTree::imUserSelected));
    // Saved at once.
    QCOMPARE(f.stored(QStringLiteral("Groups\\SubGroup0\\SubGroup0"), QStringLiteral("Folder")),
             QStringLiteral("coll4"));
}

// The store is written lazily elsewhere; the tree must not wait for the
// program's exit, or a crash leaves a new collection's clips in a folder that
// no tree names.
void TestCollectionsTree::newCollectionReachesDisk() {
    // The registry is backed by a file, so a second Registry opened on the same file sees only
    // what has actually been written to it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("user.reg"));
    platform::Registry registry;
    registry.openUserStore(file);
    TRegIniStorage storage{registry, TRegIniStorage::skRegistry};
    platform::FakeHotKeys hotKeys;
    TClipServices services;
    services.HotKeys = &hotKeys;
    TCollectionsTree tree(services, TDataFolders{dir.path() + QLatin1String("/data/")}, storage);
    tree.LoadParams();
    QVERIFY(tree.AddCollection(tree.CollectionsIndex()).isValid());

    platform::Registry reader; // what a restart after a crash would read
    reader.openUserStore(file);
    const auto folder =
        reader.value(RegRoot::CurrentUser, kFrame + QLatin1String("\\Groups\\SubGroup0"),
                     QStringLiteral("Folder"));
    // In an empty store the first collection takes position 0 and folder coll1; the value must
    // already be in the file with no SaveTree call.
    QVERIFY(folder);
    QCOMPARE(folder->string, QStringLiteral("coll1"));
}

// Parent holds Child, which holds Grandchild, and also Second; Keep is a sibling of Parent and
// must survive the deletion.
void TestCollectionsTree::deletingParentDeletesEverySubFolder() {
    Fixture f;
    auto t = f.tree();
    const QModelIndex parent = addNamed(*t, t->CollectionsIndex(), QStringLiteral("Parent"));
    const QModelIndex keep = addNamed(*t, t->CollectionsIndex(), QStringLiteral("Keep"));
    const QModelIndex child = addNamed(*t, parent, QStringLiteral("Child"));
    const QModelIndex grandChild = addNamed(*t, child, QStringLiteral("Grandchild"));
    const QModelIndex second = addNamed(*t, parent, QStringLiteral("Second"));
    // Folder paths are recorded first, because the groups and their indexes go away with the
    // collection.
    QStringList gone;
    for (const QModelIndex& i : {parent, child, grandChild, second})
        gone << t->GroupAt(i)->Folder();
    // A clip in the deepest folder means a folder with content must be removed as well.
    QVERIFY(t->GroupAt(grandChild)->AddText(0, "a clip"));
    const QString kept = t->GroupAt(keep)->Folder();

    // The history node and the collections root refuse deletion.
    QVERIFY(!t->DeleteCollection(t->HistoryIndex()));
    QVERIFY(!t->DeleteCollection(t->CollectionsIndex()));
    QVERIFY(t->DeleteCollection(t->FindPath(QStringLiteral("Parent"))));
    // Deletion runs in the background, so each folder is polled for up to ten seconds; WaitForAll
    // then lets any remaining operation finish before the test checks what must stay.
    for (const QString& folder : gone)
        QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(folder), qPrintable(folder), 10000);
    TShFileOperator::WaitForAll();
    QVERIFY(QFileInfo(kept).isDir());
    QVERIFY(QFileInfo(f.folders.CollectionsFolder()).isDir());
    QCOMPARE(childTexts(*t, t->CollectionsIndex()), QStringList{QStringLiteral("Keep")});
    // The store follows at once: Keep moved up to position 0.
    QCOMPARE(f.subKeys(QStringLiteral("Groups")), QStringList{QStringLiteral("SubGroup0")});
    // Keep is renumbered to position 0 in the store, not left under its old position.
    QCOMPARE(f.stored(QStringLiteral("Groups\\SubGroup0"), QStringLiteral("Name")),
             QStringLiteral("Keep"));
}

// Each row gives the stored Params record and an optional PanelShare DWORD, then the per cent,
// finer share, shown flag and split mode expected after loading; the share is the per cent in
// hundredths, so 30 goes with 3000. A share is taken only when it agrees with the record: 3957
// goes with 40 and is kept, while 3149 does not and is replaced by 40 × 100 = 4000.
void TestCollectionsTree::params_data() {
    QTest::addColumn<QByteArray>("record"); // empty: no value
    QTest::addColumn<int>("storedShare");   // "PanelShare"; -1: no value
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("share");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("split");
    QTest::newRow("absent") << QByteArray() << -1 << 30 << 3000 << true << 0;
    QTest::newRow("5 read as 20") << QByteArray("\x05\x00\xff\x00", 4) << -1 << 20 << 2000 << true
                                  << 0;
    QTest::newRow("negative read as 20")
        << QByteArray("\xf0\xff\xff\x00", 4) << -1 << 20 << 2000 << true << 0;
    QTest::newRow("hidden, stacked")
        << QByteArray("\x2d\x00\x00\x01", 4) << -1 << 45 << 4500 << false << 1;
    QTest::newRow("any non-zero is shown")
        << QByteArray("\x28\x00\x01\x00", 4) << -1 << 40 << 4000 << true << 0;
    QTest::newRow("wrong size: defaults")
        << QByteArray("\x2d\x00\x00", 3) << -1 << 30 << 3000 << true << 0;
    // The finer share of the same per cent; one that disagrees with the
    // record (an older program wrote only the record) is not taken.
    QTest::newRow("share agrees") << QByteArray("\x28\x00\xff\x00", 4) << 3957 << 40 << 3957 << true
                                  << 0;
    QTest::newRow("share of another per cent")
        << QByteArray("\x28\x00\xff\x00", 4) << 3149 << 40 << 4000 << true << 0;
    QTest::newRow("share out of range")
        << QByteArray("\x64\x00\xff\x00", 4) << 10040 << 100 << 10000 << true << 0;
    QTest::newRow("share below the least per cent")
        << QByteArray("\x05\x00\xff\x00", 4) << 480 << 20 << 2000 << true << 0;
}

void TestCollectionsTree::params() {
    QFETCH(QByteArray, record);
    QFETCH(int, storedShare);
    QFETCH(int, percent);
    QFETCH(int, share);
    QFETCH(bool, shown);
    QFETCH(int, split);
    Fixture f;
    // An empty record means no Params value is written, and a storedShare of -1 means no
    // PanelShare value.
    if (!record.isEmpty())
        f.setKey(QString(), QStringLiteral("Params"), RegValue::fromBinary(record));
    if (storedShare >= 0)
        f.setKey(QString(), QStringLiteral("PanelShare"),
                 RegValue::fromDWord(quint32(storedShare)));
    auto t = f.tree();
    QCOMPARE(int(t->Params.PanelPercent), percent);
    QCOMPARE(int(t->Params.PanelShare), share);
    QCOMPARE(t->Params.PanelShown, shown);
    QCOMPARE(int(t->Params.SplitMode), split);
    // Saving writes the record back in a fixed four-byte form: per cent, a zero byte, 0xff when
    // shown or 0 when hidden, and the split mode; any non-zero shown byte therefore comes back as
    // 0xff. PanelShare is always written as a DWORD.
    t->SaveTree();
    const auto written = f.registry.value(RegRoot::CurrentUser, kFrame, QStringLiteral("Params"));
    QVERIFY(written);
    QCOMPARE(written->type, platform::RegType::Binary);
    const char bytes[4] = {char(percent), 0, char(shown ? 0xff : 0), char(split)};
    const QByteArray expected(bytes, 4);
    QCOMPARE(written->bytes, expected);
    const auto finer = f.registry.value(RegRoot::CurrentUser, kFrame, QStringLiteral("PanelShare"));
    QVERIFY(finer);
    QCOMPARE(finer->type, platform::RegType::DWord);
    QCOMPARE(int(finer->dword), share);
}

// The language files are copied into a temporary folder, so the localizator works on copies; it is
// installed globally and must be cleared at the end, because the fixture's LanguageString goes
// through GetString.
void TestCollectionsTree::fixedNodes() {
    QTemporaryDir langDir;
    for (const QString& name : QDir(QStringLiteral(TESSARO_LANG_DIR)).entryList(QDir::Files))
        QFile::copy(QStringLiteral(TESSARO_LANG_DIR "/") + name, langDir.filePath(name));
    QString language;
    TLocalizator localizator(langDir.path(), &language, QStringLiteral("1.0.0"));
    SetLocalizator(&localizator);
    Fixture f;
    // Comments, size limit and shortcut of the fixed nodes are stored under the Clipboard and
    // Trash keys; the shortcut must be read back unchanged.
    f.setKey(QStringLiteral("Clipboard"), QStringLiteral("Comments"),
             RegValue::fromString(QStringLiteral("history")));
    f.setKey(QStringLiteral("Clipboard"), QStringLiteral("MaxSize"), RegValue::fromDWord(150));
    f.setKey(QStringLiteral("Clipboard"), QStringLiteral("Shortcut"),
             RegValue::fromDWord(0x4000 | 'H'));
    f.setKey(QStringLiteral("Trash"), QStringLiteral("MaxSize"), RegValue::fromDWord(70));
    // The name stored for the user collections root is not read back.
    f.setKey(QStringLiteral("Groups"), QStringLiteral("Name"),
             RegValue::fromString(QStringLiteral("Old name")));
    auto t = f.tree();
    // The invisible root has one child, "All collections", which holds the three fixed nodes in
    // this order.
    QCOMPARE(t->rowCount(), 1);
    QCOMPARE(t->rowCount(t->RootIndex()), 3);
    QCOMPARE(t->RootIndex().data().toString(), QStringLiteral("All collections"));
    QCOMPARE(childTexts(*t, t->RootIndex()),
             QStringList({QStringLiteral("Clipboard"), QStringLiteral("Collections"),
                          QStringLiteral("Trash")}));
    QCOMPARE(t->HistoryGroup()->GroupType, gtClipboard);
    QCOMPARE(t->HistoryGroup()->Name, QStringLiteral("Clipboard"));
    QCOMPARE(t->HistoryGroup()->Folder(), f.folders.ClipboardFolder());
    QCOMPARE(t->HistoryGroup()->Comments, QStringLiteral("history"));
    QCOMPARE(int(t->HistoryGroup()->MaxClips), 150);
    QCOMPARE(t->HistoryGroup()->ShortCut, quint32(0x4000 | 'H'));
    QCOMPARE(int(t->TrashGroup()->MaxClips), 70);
    QCOMPARE(t->TrashGroup()->Folder(), f.folders.TrashFolder());
    QCOMPARE(t->CollectionsGroup()->Name, QStringLiteral("Collections"));
    // Pictures of what each node is (tests/app/tst_gui_window checks what they show).
    QCOMPARE(t->data(t->RootIndex(), TCollectionsTree::ImageIndexRole).toInt(),
             int(TCollectionsTree::imRoot));
    QCOMPARE(t->data(t->HistoryIndex(), TCollectionsTree::ImageIndexRole).toInt(),
             int(TCollectionsTree::imHistory));
    QCOMPARE(t->data(t->CollectionsIndex(), TCollectionsTree::ImageIndexRole).toInt(),
             int(TCollectionsTree::imCollections));
    QCOMPARE(t->data(t->TrashIndex(), TCollectionsTree::ImageIndexRole).toInt(),
             int(TCollectionsTree::imTrash));

    // Fixed names are not edited; they follow the language.
    for (const QModelIndex& i : {t->RootIndex(), t->HistoryIndex(), t->TrashIndex()}) {
        // Fixed nodes are not editable, and setData on them returns false.
        QVERIFY(!(t->flags(i) & Qt::ItemIsEditable));
        QVERIFY(!t->setData(i, QStringLiteral("Mine")));
    }
    // The top node cannot be collapsed, while the collections node can.
    QVERIFY(!t->CanCollapse(t->RootIndex()));
    QVERIFY(t->CanCollapse(t->CollectionsIndex()));
    // After the language changes, Retranslate renames the fixed nodes, and a new collection gets
    // its default name in the current language.
    localizator.SelectLanguage(localizator.FindLanguage(QStringLiteral("Deutsch")));
    t->Retranslate();
    QCOMPARE(t->HistoryGroup()->Name, QStringLiteral("Zwischenablage"));
    QCOMPARE(t->TrashIndex().data().toString(), QStringLiteral("Papierkorb"));

    const QModelIndex user = t->AddCollection(t->CollectionsIndex());
    QCOMPARE(user.data().toString(), QStringLiteral("Neue Sammlung"));
    QVERIFY(t->flags(user) & Qt::ItemIsEditable);
    // setData on a user collection renames its group and writes the new name to the store at once.
    QVERIFY(t->setData(user, QStringLiteral("Renamed")));
    QCOMPARE(t->GroupAt(user)->Name, QStringLiteral("Renamed"));
    QCOMPARE(f.stored(QStringLiteral("Groups\\SubGroup0"), QStringLiteral("Name")),
             QStringLiteral("Renamed"));
    // Fixed nodes write their values too: the Trash comments as an empty string rather than
    // nothing, and the Groups folder as "Collections"; user collections write no MaxSize at all.
    QCOMPARE(f.stored(QStringLiteral("Clipboard"), QStringLiteral("MaxSize")),
             QStringLiteral("150"));
    QCOMPARE(f.stored(QStringLiteral("Clipboard"), QStringLiteral("Shortcut")),
             QString::number(0x4000 | 'H'));
    QCOMPARE(f.stored(QStringLiteral("Trash"), QStringLiteral("Comments")), QString());
    QCOMPARE(f.stored(QStringLiteral("Groups"), QStringLiteral("Folder")),
             QStringLiteral("Collections"));
    QCOMPARE(f.stored(QStringLiteral("Groups\\SubGroup0"), QStringLiteral("MaxSize")),
             QStringLiteral("<missing>"));
    SetLocalizator(nullptr);
}

// The store holds a folder reaching outside with "..", a collection with only a name, a subkey
// that is not a position, a shortcut that is not a number, and nesting beyond kMaxDepth.
void TestCollectionsTree::handEditedStore() {
    Fixture f;
    const QString outside = f.dir.path() + QLatin1String("/outside/");
    QDir().mkpath(outside);
    f.setKey(QStringLiteral("Groups\\SubGroup0"), QStringLiteral("Folder"),
             RegValue::fromString(QStringLiteral("../../outside")));
    f.setKey(QStringLiteral("Groups\\SubGroup1"), QStringLiteral("Name"),
             RegValue::fromString(QStringLiteral("No folder")));
    f.setKey(QStringLiteral("Groups\\SubGroupX"), QStringLiteral("Name"),
             RegValue::fromString(QStringLiteral("not a position")));
    f.setKey(QStringLiteral("Groups\\SubGroup2"), QStringLiteral("Shortcut"),
             RegValue::fromString(QStringLiteral("not a number")));
    QString deep = QStringLiteral("Groups");
    for (int i = 0; i < TCollectionsTree::kMaxDepth + 10; ++i)
        deep += QStringLiteral("\\SubGroup0");
    f.setKey(deep, QStringLiteral("Name"), RegValue::fromString(QStringLiteral("too deep")));

    auto t = f.tree();
    // SubGroupX is ignored, leaving positions 0 to 2; positions 0 and 2 have no Name value, so
    // their text is empty.
    QCOMPARE(childTexts(*t, t->CollectionsIndex()),
             QStringList({QString(), QStringLiteral("No folder"), QString()}));
    const QModelIndex escaped = t->index(0, 0, t->CollectionsIndex());
    // The escaping folder is replaced by the collections folder itself, and a shortcut that is not
    // a number reads as 0.
    QCOMPARE(t->GroupAt(escaped)->Folder(), f.folders.CollectionsFolder());
    QCOMPARE(t->GroupAt(t->index(2, 0, t->CollectionsIndex()))->ShortCut, quint32(0));
    // Deleting a collection that has no folder of its own deletes no folder.
    QVERIFY(t->DeleteCollection(escaped));
    // After the first deletion, "No folder" has moved up to row 0, so it is the one deleted here.
    QVERIFY(t->DeleteCollection(t->index(0, 0, t->CollectionsIndex())));
    // Waits for the background operations plus a short pause; neither the collections folder nor
    // the outside folder may be gone.
    TShFileOperator::WaitForAll();
    QTest::qWait(100);
    QVERIFY(QFileInfo(f.folders.CollectionsFolder()).isDir());
    QVERIFY(QFileInfo(outside).isDir());
}

// Only Loaded gets a clip, which reads its group; Never read gets nothing but its folder. FreeTree
// must empty the model, drop the fixed groups, and remove stray files only from collections that
// were loaded, while clip files stay.
void TestCollectionsTree::freeTreeSweepsOnlyLoadedCollections() {
    Fixture f;
    auto t = f.tree();
    const QModelIndex a = addNamed(*t, t->CollectionsIndex(), QStringLiteral("Loaded"));
    const QModelIndex b = addNamed(*t, t->CollectionsIndex(), QStringLiteral("Never read"));
    TClipGroup* loaded = t->GroupAt(a);
    QVERIFY(loaded->AddText(0, "kept"));
    const QString strayA = loaded->Folder() + QLatin1String("stray.txt");
    const QString strayB = t->GroupAt(b)->Folder() + QLatin1String("stray.txt");
    for (const QString& path : {strayA, strayB}) {
        // Opening for writing creates an empty file; the QFile closes it when the loop body ends.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString clipFile = loaded->Clip(0)->ClipPath();
    t->FreeTree();
    QCOMPARE(t->rowCount(), 0);
    QVERIFY(!t->HistoryGroup());
    QVERIFY(!QFileInfo::exists(strayA));
    QVERIFY(QFileInfo::exists(clipFile));
    QVERIFY(QFileInfo::exists(strayB));
}

QTEST_GUILESS_MAIN(TestCollectionsTree)
#include "tst_collectionstree.moc"
