// The collection commands tessaro-cli hands to the running program, checked
// on real collection folders: every request is untrusted, so malformed,
// hostile and oversized ones change nothing and get the tool's exit codes.

#include "browser/shfileoperator.h"
#include "clips/collectionstree.h"
#include "localization/localizator.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/registry.h"
#include "settings/reginistorage.h"
#include "shell/startup/collectioncommands.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;

namespace {

// Checks that TCollectionCommands::Handle, given the fields of one request, adds clips, puts a
// clip on the clipboard and creates or deletes collections in a collections tree kept in a
// temporary folder, and that refused requests come back with a nonzero code and a message while
// leaving no clip or folder behind. Fixture wires a registry-backed storage, a fake clipboard and
// clip services into a fresh tree, then builds the handler around a getter that returns that tree.
// Each test function, and each data row, builds its own Fixture, so nothing carries over between
// them. The last test also gives the handler a loader, which it calls when the getter yields no
// tree.
struct Fixture {
    QTemporaryDir dir;
    platform::Registry registry;
    // Reads and writes through the registry member, so a second TRegIniStorage on the same
    // registry sees what the tree stored; treeCommands relies on this.
    TRegIniStorage storage{registry, TRegIniStorage::skRegistry};
    platform::FakeClipboard clipboard;
    TClipServices services;
    // Declared after the folder, storage and services it is built from, so it is constructed after
    // them and destroyed before them.
    std::unique_ptr<TCollectionsTree> tree;
    // Declared last so it is destroyed first: its getter captures this and dereferences the tree.
    std::unique_ptr<TCollectionCommands> commands;

    Fixture() {
        // The services hold the fake clipboard by pointer; it lives as long as the Fixture.
        services.Clipboard = &clipboard;
        services.LanguageString = [](int n) { return GetString(n); };
        services.DeleteFolder = [](const QString& folder) {
            TShFileOperator::DeleteInBackground({folder});
        };
        // The tree's only data folder lies inside the temporary directory, so every collection
        // folder it makes is removed with it.
        tree = std::make_unique<TCollectionsTree>(services, TDataFolders{DataFolder()}, storage);
        tree->LoadParams();
        // An installation stores the history's size; this store starts empty.
        tree->HistoryGroup()->MaxClips = 200;
        // The getter is asked for the tree on each request; nullptr as the second argument gives
        // the handler no loader to fall back on.
        commands = std::make_unique<TCollectionCommands>([this] { return tree.get(); }, nullptr);
    }
    // Ends in a slash, so Folders and the tree can append names to it directly.
    QString DataFolder() const { return dir.path() + QStringLiteral("/data/"); }
    TInstanceReply Send(const QStringList& message) { return commands->Handle(message); }
    int Clips(const QString& name) {
        TClipGroup* group = TCollectionCommands::FindCollection(*tree, name);
        if (!group)
            return -1;
        // Loads the clips from disk first, so the count covers what the handler wrote there.
        group->EnsureLoaded(true);
        return group->Count();
    }
    // Every collection folder on disk, so that a refused request is seen to leave none behind.
    QStringList Folders() const {
        // Only direct subfolders of Collections whose names start with "coll" are listed;
        // refusedRequests expects exactly the one made for "Keep".
        return QDir(DataFolder() + QStringLiteral("Collections"))
            .entryList({QStringLiteral("coll*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

QString base64(const QByteArray& text) {
    // Add requests carry their text in base64; the encoded form is plain ASCII, so Latin-1
    // decoding loses nothing.
    return QString::fromLatin1(text.toBase64());
}

} // namespace

class TestCliRouting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addReachesCollectionAndDisk();
    void treeCommands();
    void refusedRequests_data();
    void refusedRequests();
    void closedFrameReadsStoredTree();
};

void TestCliRouting::addReachesCollectionAndDisk() {
    Fixture f;
    QCOMPARE(f.Send({cli::AddCommand, QStringLiteral("Clipboard"), base64("first")}).Code, 0);
    // "clipboard" in lower case reaches the same history as "Clipboard", so the count below is 2.
    QCOMPARE(f.Send({cli::AddCommand, QStringLiteral("clipboard"), base64("second")}).Code, 0);
    TClipGroup* history = f.tree->HistoryGroup();
    QCOMPARE(history->Count(), 2);
    // The newest is at the top, in memory and in the index another process reads.
    QFile clip(history->Clip(0)->ClipPath());
    QVERIFY(clip.open(QIODevice::ReadOnly));
    QCOMPARE(clip.readAll(), QByteArray("second"));
    QFile index(history->IndexPath());
    QVERIFY(index.open(QIODevice::ReadOnly));
    // The older clip's file name must appear in the index file on disk, not just in memory.
    QVERIFY(index.readAll().contains(history->Clip(1)->FileName.toUtf8()));
    // A user collection by its path and by its folder name.
    const TInstanceReply made = f.Send({cli::NewCollectionCommand, QStringLiteral("Work")});
    QCOMPARE(made.Code, 0);
    // The reply's text is the new collection's folder path; its last component is the folder name,
    // the second way the add below addresses the collection.
    const QString folderName = QDir(made.Text).dirName();
    QCOMPARE(f.Send({cli::AddCommand, QStringLiteral("Work"), base64("a")}).Code, 0);
    QCOMPARE(f.Send({cli::AddCommand, folderName, base64("b")}).Code, 0);
    QCOMPARE(f.Clips(QStringLiteral("Work")), 2);
    // put: the clip goes on the clipboard.
    QCOMPARE(f.Send({cli::PutCommand, QStringLiteral("Work"), QStringLiteral("1")}).Code, 0);
    f.clipboard.open();
    // Reads the first format offered, up to 1 MiB; value_or turns missing data into an empty
    // array, which then fails the comparison.
    QCOMPARE(f.clipboard.data(f.clipboard.formats().value(0), 1 << 20).value_or(QByteArray()),
             QByteArray("a"));
    f.clipboard.close();
}

void TestCliRouting::treeCommands() {
    Fixture f;
    QCOMPARE(f.Send({cli::NewCollectionCommand, QStringLiteral("Work")}).Code, 0);
    // The parent made by the previous request must already exist; a missing parent is refused with
    // 2 in refusedRequests.
    QCOMPARE(f.Send({cli::NewCollectionCommand, QStringLiteral("Work/Snippets")}).Code, 0);
    QVERIFY(f.tree->FindPath(QStringLiteral("Work/Snippets")).isValid());
    // Folders lists only Collections' direct children, so 2 means the nested collection's folder
    // sits there too.
    QCOMPARE(f.Folders().size(), 2);
    // The tree is stored for the next start (and for the tool when the program is gone).
    TRegIniStorage reader(f.registry, TRegIniStorage::skRegistry);
    TCollectionsTree reread(f.services, TDataFolders{f.DataFolder()}, reader);
    reread.LoadParams();
    QVERIFY(reread.FindPath(QStringLiteral("Work/Snippets")).isValid());
    QCOMPARE(f.Send({cli::DeleteCollectionCommand, QStringLiteral("Work")}).Code, 0);
    QVERIFY(!f.tree->FindPath(QStringLiteral("Work")).isValid());
    // Deleting the parent removes the nested collection with it.
    QVERIFY(!f.tree->FindPath(QStringLiteral("Work/Snippets")).isValid());
}

void TestCliRouting::refusedRequests_data() {
    QTest::addColumn<QStringList>("message");
    QTest::addColumn<int>("code");
    const QString add = cli::AddCommand;
    const QString text = base64("x");
    // A command the handler does not know gets TInstance::ReplyUnknownCommand rather than 1 or 2.
    QTest::newRow("unknown command") << QStringList{QStringLiteral("rm"), QStringLiteral("-rf")}
                                     << int(TInstance::ReplyUnknownCommand);
    // In these rows, 1 marks a malformed request and 2 one whose target does not resolve.
    QTest::newRow("add without text") << QStringList{add, QStringLiteral("Clipboard")} << 1;
    QTest::newRow("add with an extra field")
        << QStringList{add, QStringLiteral("Clipboard"), text, text} << 1;
    QTest::newRow("add text not base64")
        << QStringList{add, QStringLiteral("Clipboard"), QStringLiteral("**not base64**")} << 1;
    // One byte over the limit before encoding; the base64 text is longer still.
    QTest::newRow("add text over the limit")
        << QStringList{add, QStringLiteral("Clipboard"),
                       base64(QByteArray(cli::MaxRoutedText + 1, 'x'))}
        << 1;
    QTest::newRow("add to a folder outside the store")
        << QStringList{add, QStringLiteral("../../etc"), text} << 2;
    QTest::newRow("add to an absolute path") << QStringList{add, QStringLiteral("/tmp"), text} << 2;
    QTest::newRow("add to the collections root")
        << QStringList{add, QStringLiteral("Collections"), text} << 2;
    QTest::newRow("add to a missing collection")
        << QStringList{add, QStringLiteral("Nope"), text} << 2;
    QTest::newRow("add to a name with a control character")
        << QStringList{add, QStringLiteral("Clip\nboard"), text} << 2;
    const QString many = cli::AddManyCommand;
    QTest::newRow("add-many without texts") << QStringList{many, QStringLiteral("Clipboard")} << 1;
    // One bad text among good ones: none of them is written.
    QTest::newRow("add-many with one text not base64")
        << QStringList{many, QStringLiteral("Clipboard"), text, QStringLiteral("**"), text} << 1;
    QTest::newRow("add-many with one text over the limit")
        << QStringList{many, QStringLiteral("Keep"), text,
                       base64(QByteArray(cli::MaxRoutedText + 1, 'x'))}
        << 1;
    QTest::newRow("add-many to the collections root")
        << QStringList{many, QStringLiteral("Collections"), text} << 2;
    QTest::newRow("add-many outside the store")
        << QStringList{many, QStringLiteral("../../etc"), text} << 2;
    QTest::newRow("put index not a number")
        << QStringList{cli::PutCommand, QStringLiteral("Clipboard"), QStringLiteral("1e9")} << 1;
    QTest::newRow("put negative index")
        << QStringList{cli::PutCommand, QStringLiteral("Clipboard"), QStringLiteral("-1")} << 1;
    QTest::newRow("put beyond the list")
        << QStringList{cli::PutCommand, QStringLiteral("Clipboard"), QStringLiteral("7")} << 2;
    QTest::newRow("new collection under a missing parent")
        << QStringList{cli::NewCollectionCommand, QStringLiteral("Nope/Sub")} << 2;
    QTest::newRow("new collection below the history")
        << QStringList{cli::NewCollectionCommand, QStringLiteral("Clipboard/Sub")} << 2;
    QTest::newRow("new collection with an empty name")
        << QStringList{cli::NewCollectionCommand, QStringLiteral(" / ")} << 1;
    QTest::newRow("new collection with a control character")
        << QStringList{cli::NewCollectionCommand, QStringLiteral("a\x01")} << 1;
    QTest::newRow("new collection with a huge name")
        << QStringList{cli::NewCollectionCommand, QString(cli::MaxPathLength + 1, QLatin1Char('n'))}
        << 1;
    QTest::newRow("delete the trash")
        << QStringList{cli::DeleteCollectionCommand, QStringLiteral("Trash")} << 1;
    QTest::newRow("delete the collections root")
        << QStringList{cli::DeleteCollectionCommand, QStringLiteral("Collections")} << 1;
    QTest::newRow("delete a missing collection")
        << QStringList{cli::DeleteCollectionCommand, QStringLiteral("Nope")} << 2;
    QTest::newRow("delete by a relative path")
        << QStringList{cli::DeleteCollectionCommand, QStringLiteral("../Clipboard")} << 2;
}

void TestCliRouting::refusedRequests() {
    QFETCH(QStringList, message);
    QFETCH(int, code);
    Fixture f;
    // Made before the row's request, so rows can aim at an existing user collection and Folders
    // starts at 1.
    QCOMPARE(f.Send({cli::NewCollectionCommand, QStringLiteral("Keep")}).Code, 0);
    const TInstanceReply reply = f.Send(message);
    QCOMPARE(reply.Code, code);
    // Every refusal explains itself in the reply text.
    QVERIFY(!reply.Text.isEmpty());
    QCOMPARE(f.Clips(QStringLiteral("Clipboard")), 0);
    QCOMPARE(f.Clips(QStringLiteral("Keep")), 0);
    QCOMPARE(f.Folders().size(), 1);
    // Nothing escaped the data folder into the temporary directory itself.
    QVERIFY(!QFileInfo::exists(f.dir.path() + QStringLiteral("/etc")));
}

void TestCliRouting::closedFrameReadsStoredTree() {
    Fixture f;
    QCOMPARE(f.Send({cli::NewCollectionCommand, QStringLiteral("Work")}).Code, 0);
    // Stores the tree with Work in it, so the loader below reads a tree that already knows Work.
    f.tree->SaveTree();
    // With no tree of its own the program reads the stored one for the request.
    int reads = 0;
    // The getter yields no tree, so the handler must call the loader to serve the request.
    TCollectionCommands commands([] { return nullptr; },
                                 [&]() -> std::unique_ptr<TCollectionsTree> {
                                     ++reads;
                                     auto tree = std::make_unique<TCollectionsTree>(
                                         f.services, TDataFolders{f.DataFolder()}, f.storage);
                                     // Cleared before LoadParams, on a copy that shares its
                                     // folders with f.tree.
                                     tree->SweepOrphans = false;
                                     tree->LoadParams();
                                     return tree;
                                 });
    QCOMPARE(commands.Handle({cli::AddCommand, QStringLiteral("Work"), base64("kept")}).Code, 0);
    // One request makes exactly one load.
    QCOMPARE(reads, 1);
    TClipGroup* work = TCollectionCommands::FindCollection(*f.tree, QStringLiteral("Work"));
    // Unloading f.tree's copy of Work makes Clips reread the folder, so the count of 1 shows the
    // loaded tree wrote the clip to disk.
    work->Unload();
    QCOMPARE(f.Clips(QStringLiteral("Work")), 1);
}

QTEST_MAIN(TestCliRouting)
#include "tst_cli_routing.moc"
