// Collections on disk: the index file, list operations, crash-safe rewriting and
// the index treated as outside input.

#include "clips/clipgroup.h"
#include "clips/indexfile.h"
#include "platform/fake/fakeclipboard.h"
#include "settings/exinifile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tessaro;
using platform::FakeClipboard;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one; checks for absence use QFile::exists instead.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY in a void helper returns from the helper only, and the failure is still recorded for the
// running test. Truncate makes shorter content replace longer content completely, which the
// cut-index cases rely on.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Masks with 0777 so only the permission bits are left and the result compares directly with 0700
// or 0600.
int mode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The stat result is not checked: if the call fails, st stays zero-initialised and the
    // function returns 0.
    return int(st.st_mode & 0777);
}

// Each test builds its own Fixture, so every test runs in a fresh temporary directory that
// QTemporaryDir removes when the fixture is destroyed.
struct Fixture {
    QTemporaryDir dir;
    FakeClipboard clipboard;
    TClipServices services;
    // Each warning is stored as "caption:text", so a test can compare the exact list, as
    // failedIndexWriteKeepsPrevious does.
    QStringList warnings;
    // Counts GroupChanged callbacks; updateNesting resets it after loading so the load itself is
    // not counted.
    int changes = 0;
    Fixture() {
        services.Clipboard = &clipboard;
        // The lambdas capture this. Groups are declared after the Fixture in each test, so they
        // are destroyed first and never call back into a dead fixture.
        services.GroupChanged = [this](TClipGroup*) { ++changes; };
        services.ShowWarning = [this](int caption, const QString& text) {
            warnings << QString::number(caption) + QLatin1Char(':') + text;
        };
    }
    // The data path ends in a slash, and newUserCollectionFolder appends folder names directly to
    // it.
    TDataFolders folders() const { return {dir.path() + QLatin1String("/data/")}; }
    // Two calls with the same sub give two independent objects over one directory. This is how the
    // tests reload a collection from disk. Name is set before SetFolder, and the default "c" shows
    // up in the expected warning text.
    std::unique_ptr<TClipGroup> group(TGroupType type, const QString& sub = QStringLiteral("c")) {
        auto g = TClipGroup::CreateNoFolder(type, services);
        g->Name = sub;
        g->SetFolder(dir.path() + QLatin1Char('/') + sub);
        return g;
    }
};

// The static_cast assumes every clip is a text clip, so this helper is only used on groups that
// hold text alone.
QStringList texts(TClipGroup& g) {
    QStringList out;
    for (int i = 0; i < g.Count(); ++i)
        out << QString::fromUtf8(static_cast<TTextClip*>(g.Clip(i))->GetText());
    return out;
}

} // namespace

// QTest runs the private slots in declaration order. Each slot ending in _data supplies rows to
// the slot of the same name without the suffix.
class TestClipGroup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void indexValue_data();
    void indexValue();
    void indexBytes();
    void reloadKeepsOrderAndFlags();
    void trimHistory();
    void addManyAtOnce_data();
    void addManyAtOnce();
    void trimOnlyForHistoryAndTrash_data();
    void trimOnlyForHistoryAndTrash();
    void moveClip_data();
    void moveClip();
    void copyAndMoveBetweenCollections();
    void trashRemembersOrigins();
    void newUserCollectionFolder();
    void failedIndexWriteKeepsPrevious();
    void prefersCompleteIndex_data();
    void prefersCompleteIndex();
    void hostileNamesRejected_data();
    void hostileNamesRejected();
    void removeOrphans();
    void privateFiles();
    void staleTemporariesSwept();
    void indexFollowsEveryChange();
    void indexReaderFollowsIniRules();
    void updateNesting();
};

// Index values read as "kind, thumb, file, flag". A last number of 0 means complete and any other
// number (1, 7) means incomplete; blanks around fields are trimmed. An empty name, a kind or flag
// that is not a number, or fewer than four fields rejects the value.
void TestClipGroup::indexValue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("thumb");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("complete");
    QTest::newRow("plain") << "0, a[1].txt, a[1].txt, 0" << true << 0 << "a[1].txt"
                           << "a[1].txt" << true;
    QTest::newRow("incomplete, blanks")
        << " 1 ,t[1].jpeg,  b[1].bmp ,1 " << true << 1 << "t[1].jpeg"
        << "b[1].bmp" << false;
    QTest::newRow("other flag number") << "4, r, r, 7" << true << 4 << "r"
                                       << "r" << false;
    QTest::newRow("empty clip name") << "0, a[1].txt, , 0" << false << 0 << ""
                                     << "" << true;
    QTest::newRow("empty thumb name") << "0, , a[1].txt, 0" << false << 0 << ""
                                      << "" << true;
    QTest::newRow("last not a number") << "0, a, a, x" << false << 0 << ""
                                       << "" << true;
    QTest::newRow("kind not a number") << "text, a, a, 0" << false << 0 << ""
                                       << "" << true;
    QTest::newRow("missing comma") << "0, a, a" << false << 0 << ""
                                   << "" << true;
    QTest::newRow("nothing") << "" << false << 0 << ""
                             << "" << true;
}

// The remaining columns are fetched only for accepted rows, because a rejected value has no fields
// to check.
void TestClipGroup::indexValue() {
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    const auto e = parseIndexValue(value);
    QCOMPARE(e.has_value(), accepted);
    if (!accepted)
        return;
    QFETCH(int, kind);
    QFETCH(QString, thumb);
    QFETCH(QString, file);
    QFETCH(bool, complete);
    QCOMPARE(e->Kind, kind);
    QCOMPARE(e->ThumbName, thumb);
    QCOMPARE(e->FileName, file);
    QCOMPARE(e->Complete, complete);
}

// The count is given to the writer up front. Splitting on LF leaves each line with its trailing
// CR, which is why the expected lines end in "\r".
void TestClipGroup::indexBytes() {
    TIndexWriter w(2);
    w.add(0, QStringLiteral("abcdefgh[1].txt"), QStringLiteral("abcdefgh[1].txt"), true);
    w.add(1, QStringLiteral("thumb{{{[1].jpeg"), QStringLiteral("bitmapxx[1].bmp"), false);
    const QByteArray text = w.finish();
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines[0], QByteArray("; Tessaro 1.0\r"));
    QCOMPARE(lines[3], "; " + QByteArray(78, '-') + "\r");
    QCOMPARE(lines[3].size(), 81); // 80 characters and the CR
    QCOMPARE(lines[4], QByteArray("; Machine generated file, please do not modify !\r"));
    QCOMPARE(lines[5], lines[3]);
    QCOMPARE(lines[6], QByteArray("  \r"));
    QVERIFY(text.contains("[Root]\r\nClipCount=2\r\nVersion=1\r\n"));
    // A complete clip is written with flag 0 and an incomplete one with flag 1, matching the rules
    // checked in indexValue.
    QVERIFY(text.contains("[Clips]\r\nClip0=0, abcdefgh[1].txt, abcdefgh[1].txt, 0\r\n"
                          "Clip1=1, thumb{{{[1].jpeg, bitmapxx[1].bmp, 1\r\n"));
    QVERIFY(!text.contains("\n\n")); // every line ends CR LF
    // Reading the writer's own output back must give a complete index with both entries.
    const TIndexContents back = parseIndex(text);
    QVERIFY(back.Complete);
    QCOMPARE(back.Entries.size(), 2);
    QCOMPARE(back.Entries[1].FileName, QStringLiteral("bitmapxx[1].bmp"));
}

// AddText inserts at the given position, and a position past the end appends. Tracing the adds:
// "one" gives [one]; "two…" at 0 gives [two, one]; "three" at 5 gives [two, one, three]; the
// bitmap at 1 gives [two, bmp, one, three].
void TestClipGroup::reloadKeepsOrderAndFlags() {
    Fixture fx;
    auto g = fx.group(gtUser);
    g->AddText(0, "one");
    g->AddText(0, "two\nb\nc\nd");
    g->AddText(5, "three");
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::green);
    g->AddBitmap(1, img);
    auto again = fx.group(gtUser);
    again->EnsureLoaded();
    QCOMPARE(again->Count(), 4);
    QCOMPARE(again->Clip(1)->Kind, quint8(ctBitmap));
    QCOMPARE(static_cast<TGrClip*>(again->Clip(1))->Thumbnail.size(), QSize(20, 10));
    // The four-line text reloads with Complete false, while the one-line "one" keeps its whole
    // text as ThumbText.
    QCOMPARE(again->Clip(0)->Complete, false);
    QCOMPARE(static_cast<TTextClip*>(again->Clip(2))->ThumbText, QByteArray("one"));
    QCOMPARE(again->Clip(3)->FileName, g->Clip(3)->FileName);
}

// With MaxClips 3, adding "d" pushes out the bottom clip "a", and both its clip file and its
// thumbnail file must be gone.
void TestClipGroup::trimHistory() {
    Fixture fx;
    auto g = fx.group(gtClipboard);
    g->MaxClips = 3;
    g->AddText(0, "a");
    g->AddText(0, "b");
    g->AddText(0, "c");
    const QString oldest = g->Clip(2)->ClipPath();
    const QString oldestThumb = g->Clip(2)->ThumbPath();
    QVERIFY(QFile::exists(oldest) && QFile::exists(oldestThumb));
    g->AddText(0, "d");
    QCOMPARE(texts(*g), (QStringList{"d", "c", "b"}));
    QVERIFY(!QFile::exists(oldest));
    QVERIFY(!QFile::exists(oldestThumb));
    // Reloading proves the index was rewritten after the trim, not only the list in memory.
    auto again = fx.group(gtClipboard);
    again->EnsureLoaded();
    QCOMPARE(texts(*again), (QStringList{"d", "c", "b"}));
    // No maximum keeps only the clip being added.
    g->MaxClips = 0;
    g->AddText(0, "e");
    QCOMPARE(texts(*g), QStringList{"e"});
}

// After-lists are top first. AddTexts puts the last text of the list on top, so adding x, y to [b,
// a] gives [y, x, b, a]. With six adds and a limit of 4, only the newest four survive, and both
// old clips go too.
void TestClipGroup::addManyAtOnce_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("adds");
    QTest::addColumn<QStringList>("after");
    // Two clips there already; the history keeps 4.
    QTest::newRow("history, room for all")
        << int(gtClipboard) << QStringList{"x", "y"} << QStringList{"y", "x", "b", "a"};
    QTest::newRow("history, the oldest trimmed")
        << int(gtClipboard) << QStringList{"x", "y", "z"} << QStringList{"z", "y", "x", "b"};
    QTest::newRow("history, more than it keeps")
        << int(gtClipboard) << QStringList{"1", "2", "3", "4", "5", "6"}
        << QStringList{"6", "5", "4", "3"};
    QTest::newRow("user collection, never trimmed")
        << int(gtUser) << QStringList{"1", "2", "3"} << QStringList{"3", "2", "1", "b", "a"};
    QTest::newRow("nothing") << int(gtClipboard) << QStringList{} << QStringList{"b", "a"};
}

void TestClipGroup::addManyAtOnce() {
    QFETCH(int, type);
    QFETCH(QStringList, adds);
    QFETCH(QStringList, after);
    Fixture fx;
    auto g = fx.group(TGroupType(type));
    g->MaxClips = 4;
    g->AddText(0, "a");
    g->AddText(0, "b");
    // This local shadows the helper function, so the helper is called as ::texts below.
    QList<QByteArray> texts;
    for (const QString& t : adds)
        texts << t.toUtf8();
    QString error;
    // On success the error out-parameter must stay empty.
    QVERIFY(g->AddTexts(texts, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(::texts(*g), after);
    // The index names them all, and the folders hold nothing else: trimmed clips
    // and texts dropped at once leave no files behind.
    auto again = fx.group(TGroupType(type));
    again->EnsureLoaded();
    QCOMPARE(::texts(*again), after);
    const QStringList files = QDir(g->Folder()).entryList(QDir::Files);
    // The one extra file is the index. entryList with QDir::Files skips the thumbnail folder,
    // which is counted separately below.
    QCOMPARE(files.size(), after.size() + 1);
    QCOMPARE(QDir(g->ThumbFolder()).entryList(QDir::Files).size(), after.size());
    for (int i = 0; i < g->Count(); ++i)
        QCOMPARE(readAll(g->Clip(i)->ThumbPath()), after[i].toUtf8());
    QVERIFY(fx.warnings.isEmpty());
}

// Only the history and the trash trim to MaxClips 2. User collections and the collections root
// keep all five.
void TestClipGroup::trimOnlyForHistoryAndTrash_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::newRow("history") << int(gtClipboard) << 2;
    QTest::newRow("trash") << int(gtTrash) << 2;
    QTest::newRow("user") << int(gtUser) << 5;
    QTest::newRow("collections root") << int(gtCollections) << 5;
}

void TestClipGroup::trimOnlyForHistoryAndTrash() {
    QFETCH(int, type);
    QFETCH(int, count);
    Fixture fx;
    auto g = fx.group(TGroupType(type));
    g->MaxClips = 2;
    for (int i = 0; i < 5; ++i)
        g->AddText(0, QByteArray::number(i));
    QCOMPARE(g->Count(), count);
}

// Adding d, c, b, a at position 0 each time gives the start order a, b, c, d. A target of 50 moves
// the clip to the end. Only a move to the top of the history puts the clip on the clipboard.
void TestClipGroup::moveClip_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("onClipboard");
    const QStringList start{"a", "b", "c", "d"};
    QTest::newRow("past the end") << int(gtUser) << 0 << 50 << QStringList{"b", "c", "d", "a"}
                                  << false;
    QTest::newRow("same place") << int(gtUser) << 2 << 2 << start << false;
    QTest::newRow("to top of user")
        << int(gtUser) << 3 << 0 << QStringList{"d", "a", "b", "c"} << false;
    QTest::newRow("to top of history")
        << int(gtClipboard) << 3 << 0 << QStringList{"d", "a", "b", "c"} << true;
}

void TestClipGroup::moveClip() {
    QFETCH(int, type);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, order);
    QFETCH(bool, onClipboard);
    Fixture fx;
    auto g = fx.group(TGroupType(type));
    // A limit of 100 keeps the history from trimming any of the four clips.
    g->MaxClips = 100;
    for (const char* t : {"d", "c", "b", "a"})
        g->AddText(0, t);
    g->MoveClip(from, to);
    QCOMPARE(texts(*g), order);
    QCOMPARE(fx.clipboard.ownedByUs(), onClipboard);
    if (onClipboard)
        QCOMPARE(fx.clipboard.content().value(0).second, QByteArray("d"));
    auto again = fx.group(TGroupType(type));
    again->EnsureLoaded();
    QCOMPARE(texts(*again), order);
}

// The copy gets its own names ending in [1].bmp and [1].jpeg, with bytes equal to the source. The
// 300x200 image gets a 150x100 thumbnail, and the source file still exists after the copy.
void TestClipGroup::copyAndMoveBetweenCollections() {
    Fixture fx;
    auto a = fx.group(gtUser, QStringLiteral("a"));
    auto b = fx.group(gtUser, QStringLiteral("b"));
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::red);
    a->AddBitmap(0, img);
    a->AddText(1, "text");
    const TClip* src = a->Clip(0);
    a->CopyClipTo(0, *b, 0);
    QCOMPARE(b->Count(), 1);
    const TClip* copy = b->Clip(0);
    QCOMPARE(copy->Kind, quint8(ctBitmap));
    QVERIFY(copy->FileName.endsWith(QLatin1String("[1].bmp")));
    QVERIFY(copy->ThumbName.endsWith(QLatin1String("[1].jpeg")));
    QCOMPARE(readAll(copy->ClipPath()), readAll(src->ClipPath()));
    QCOMPARE(readAll(copy->ThumbPath()), readAll(src->ThumbPath()));
    QCOMPARE(static_cast<const TGrClip*>(copy)->Thumbnail.size(), QSize(150, 100));
    QVERIFY(QFile::exists(src->ClipPath()));

    // The path is taken before the move, because afterwards a->Clip(1) no longer exists.
    const QString movedFrom = a->Clip(1)->ClipPath();
    // A target of 5 is past the end of b, so the text lands at index 1 and its old file in a is
    // deleted.
    a->MoveClipTo(1, *b, 5);
    QCOMPARE(a->Count(), 1);
    QCOMPARE(b->Count(), 2);
    QVERIFY(!QFile::exists(movedFrom));
    QCOMPARE(static_cast<TTextClip*>(b->Clip(1))->GetText(), QByteArray("text"));
    // Reloading both collections shows that each index was rewritten.
    auto bAgain = fx.group(gtUser, QStringLiteral("b"));
    bAgain->EnsureLoaded();
    QCOMPARE(bAgain->Count(), 2);
    auto aAgain = fx.group(gtUser, QStringLiteral("a"));
    aAgain->EnsureLoaded();
    QCOMPARE(aAgain->Count(), 1);
}

void TestClipGroup::trashRemembersOrigins() {
    // The layout of the data folder: collections below "Collections", the
    // history and the trash beside it.
    Fixture fx;
    auto history = fx.group(gtClipboard, QStringLiteral("Clipboard"));
    auto user = fx.group(gtUser, QStringLiteral("Collections/coll3"));
    auto trash = fx.group(gtTrash, QStringLiteral("Trash"));
    // The chained assignment gives both groups room for ten clips, so nothing is trimmed during
    // the test.
    history->MaxClips = trash->MaxClips = 10;
    history->AddText(0, "from the history");
    user->AddText(0, "from coll3");
    // Each move puts the clip at position 0, so the clip from coll3, moved last, ends on top of
    // the trash.
    history->MoveClipTo(0, *trash, 0);
    user->MoveClipTo(0, *trash, 0);
    // The origin is the folder path below the data folder, as passed to Fixture::group.
    QCOMPARE(trash->Clip(0)->Origin, QStringLiteral("Collections/coll3"));
    QCOMPARE(trash->Clip(1)->Origin, QStringLiteral("Clipboard"));
    QVERIFY(user->IsOriginOf(*trash->Clip(0)));
    QVERIFY(!history->IsOriginOf(*trash->Clip(0)));
    QVERIFY(history->IsOriginOf(*trash->Clip(1)));

    // Kept in the trash's index, in a section older readers skip: the clip
    // lines stay as they were.
    const QByteArray index = readAll(trash->IndexPath());
    // Origins are keyed by the clip's file name in a section after the clip lines.
    QVERIFY(index.contains("\r\n[Origins]\r\n" + trash->Clip(0)->FileName.toUtf8() +
                           "=Collections/coll3\r\n"));
    const TIndexContents parsed = parseIndex(index);
    QVERIFY(parsed.Complete);
    QCOMPARE(parsed.Entries.size(), 2);
    QCOMPARE(parsed.Entries[1].Origin, QStringLiteral("Clipboard"));
    auto again = fx.group(gtTrash, QStringLiteral("Trash"));
    again->MaxClips = 10;
    again->EnsureLoaded();
    QCOMPARE(again->Clip(0)->Origin, QStringLiteral("Collections/coll3"));
    QCOMPARE(again->Clip(1)->Origin, QStringLiteral("Clipboard"));

    // Back out of the trash, the clip forgets where it was; a trash index
    // written before origins were kept loads with none.
    again->MoveClipTo(0, *user, 0);
    QVERIFY(user->Clip(0)->Origin.isEmpty());
    QVERIFY(!readAll(user->IndexPath()).contains("[Origins]"));
    QVERIFY(!readAll(again->IndexPath()).contains("coll3"));
    QByteArray old = readAll(again->IndexPath());
    old.truncate(old.indexOf("\r\n[Origins]"));
    // Guards the cut: if the section had not been found, the truncation would not give a valid
    // older index.
    QVERIFY(!old.isEmpty());
    QFile f(again->IndexPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(old + "\r\n");
    f.close();
    auto older = fx.group(gtTrash, QStringLiteral("Trash"));
    older->MaxClips = 10;
    older->EnsureLoaded();
    QCOMPARE(older->Count(), 1);
    QVERIFY(older->Clip(0)->Origin.isEmpty());
}

// A new user collection takes the first collN folder that does not exist yet. coll1 is taken by
// the first group and coll2 is made by hand, so the next one is coll3, and its thumbnail folder is
// created with it. The history goes to Data/Clipboard/.
void TestClipGroup::newUserCollectionFolder() {
    Fixture fx;
    const TDataFolders folders = fx.folders();
    auto first = TClipGroup::CreateWithFolder(gtUser, fx.services, folders);
    QVERIFY(first);
    QCOMPARE(first->Folder(), folders.CollectionsFolder() + QLatin1String("coll1/"));
    QVERIFY(QDir().mkpath(folders.CollectionsFolder() + QLatin1String("coll2")));
    auto third = TClipGroup::CreateWithFolder(gtUser, fx.services, folders);
    QCOMPARE(third->Folder(), folders.CollectionsFolder() + QLatin1String("coll3/"));
    QVERIFY(QFileInfo(third->ThumbFolder()).isDir());
    auto history = TClipGroup::CreateWithFolder(gtClipboard, fx.services, folders);
    QCOMPARE(history->Folder(), folders.Data + QLatin1String("Clipboard/"));
}

void TestClipGroup::failedIndexWriteKeepsPrevious() {
    Fixture fx;
    auto g = fx.group(gtUser);
    g->AddText(0, "kept");
    const QByteArray before = readAll(g->IndexPath());
    // A file-size limit below the index size makes the rewrite fail like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit tiny = old;
    // A 100-byte limit is below the size of the index, so only the index rewrite fails.
    tiny.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &tiny);
    g->AddText(0, "lost");
    // The limit is restored straight after the failing add, so the checks and later tests can
    // write again. The signal stays ignored.
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(fx.warnings, QStringList{"37:Error in FAT file of c. Please restart Tessaro."});
    // The previous index must be intact, with no backup and no hidden temporary files left in the
    // folder.
    QCOMPARE(readAll(g->IndexPath()), before);
    QVERIFY(!QFile::exists(g->BackupIndexPath()));
    const QStringList leftovers =
        QDir(g->Folder()).entryList({QStringLiteral(".fat.ini*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(' ')));
    // The clip file of the copy was written before the index failed: the next
    // load takes it back in, after the listed clip.
    auto again = fx.group(gtUser);
    again->EnsureLoaded();
    QCOMPARE(texts(*again), (QStringList{"kept", "lost"}));
}

void TestClipGroup::prefersCompleteIndex_data() {
    // A cut of 30 bytes removes the end of the last entry line, so the main index is incomplete.
    QTest::addColumn<int>("mainCut"); // bytes cut from the end of fat.ini, -1: missing
    QTest::addColumn<bool>("backup"); // a complete fat.~ini lies beside it
    QTest::addColumn<int>("expected");
    QTest::newRow("whole index") << 0 << true << 3;
    QTest::newRow("truncated, tilde copy") << 30 << true << 3;
    QTest::newRow("missing, tilde copy") << -1 << true << 3;
    // The clip the cut entry named is taken back in from the folder.
    QTest::newRow("truncated alone") << 30 << false << 3;
}

// Each case builds three clips, then writes a complete backup by hand if asked, and finally
// damages or removes the main index. Every row expects all three clips to come back.
void TestClipGroup::prefersCompleteIndex() {
    QFETCH(int, mainCut);
    QFETCH(bool, backup);
    QFETCH(int, expected);
    Fixture fx;
    auto g = fx.group(gtUser);
    for (const char* t : {"a", "b", "c"})
        g->AddText(0, t);
    const QByteArray whole = readAll(g->IndexPath());
    if (backup)
        writeFile(g->BackupIndexPath(), whole);
    if (mainCut < 0)
        QFile::remove(g->IndexPath());
    else
        writeFile(g->IndexPath(), whole.left(whole.size() - mainCut));
    auto again = fx.group(gtUser);
    again->EnsureLoaded();
    QCOMPARE(again->Count(), expected);
}

// Each name points outside the collection folder or at the index file or the thumbnail folder.
void TestClipGroup::hostileNamesRejected_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../victim";
    QTest::newRow("absolute") << "/tmp/victim";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("backslash") << "..\\victim";
    QTest::newRow("index itself") << "FAT.INI";
    QTest::newRow("thumb folder") << "_thumbnails";
}

// A victim file beside the collection folder must survive loading, deleting, clearing and orphan
// removal of an index that names it.
void TestClipGroup::hostileNamesRejected() {
    QFETCH(QString, name);
    Fixture fx;
    const QString victim = fx.dir.path() + QLatin1String("/victim");
    writeFile(victim, "precious");
    auto g = fx.group(gtUser);
    g->AddText(0, "good");
    const QString good = g->Clip(0)->FileName;
    // The hostile entry is at position 0 and the good one at 1. Only the good one may load, so the
    // good one becomes clip 0.
    TIndexWriter w(2);
    w.add(0, name, name, true);
    w.add(0, good, good, true);
    writeFile(g->IndexPath(), w.finish());
    auto again = fx.group(gtUser);
    again->EnsureLoaded();
    QCOMPARE(again->Count(), 1);
    QCOMPARE(again->Clip(0)->FileName, good);
    again->DeleteClip(0);
    again->Clear();
    again->RemoveOrphans();
    QCOMPARE(readAll(victim), QByteArray("precious"));
    // The index must still exist, so the "FAT.INI" entry did not lead to deleting the index
    // itself.
    QVERIFY(QFile::exists(g->IndexPath()));
}

// Stray files, including the upper-case "[1]" name and the thumbnail orphan, are removed. x.keep,
// the hidden file, the subfolder and the listed name in other case are kept.
void TestClipGroup::removeOrphans() {
    Fixture fx;
    auto g = fx.group(gtUser);
    g->AddText(0, "a");
    g->AddText(0, "b");
    const QString f = g->Folder(), t = g->ThumbFolder();
    for (const char* n : {"stray.txt", "x.keep", ".hidden", "STRAY[1].TXT"})
        writeFile(f + QLatin1String(n), "x");
    // A listed name in other letters' case counts as listed, as it always has.
    const QString otherCase = f + g->Clip(0)->FileName.toUpper();
    writeFile(otherCase, "x");
    writeFile(t + QLatin1String("orphan[1].jpeg"), "x");
    QVERIFY(QDir().mkpath(f + QLatin1String("subfolder")));
    // A collection never loaded is left alone.
    auto unloaded = fx.group(gtUser);
    unloaded->RemoveOrphans();
    QVERIFY(QFile::exists(f + QLatin1String("stray.txt")));
    g->RemoveOrphans();
    QVERIFY(!QFile::exists(f + QLatin1String("stray.txt")));
    QVERIFY(!QFile::exists(f + QLatin1String("STRAY[1].TXT")));
    QVERIFY(!QFile::exists(t + QLatin1String("orphan[1].jpeg")));
    QVERIFY(QFile::exists(f + QLatin1String("x.keep")));
    QVERIFY(QFile::exists(f + QLatin1String(".hidden")));
    QVERIFY(QFile::exists(otherCase));
    QVERIFY(QFileInfo(f + QLatin1String("subfolder")).isDir());
    QVERIFY(QFile::exists(g->IndexPath()));
    for (int i = 0; i < g->Count(); ++i) {
        QVERIFY(QFile::exists(g->Clip(i)->ClipPath()));
        QVERIFY(QFile::exists(g->Clip(i)->ThumbPath()));
    }
    // After a damaged index, unlisted clip files may be the only copy: kept.
    const QString listed = g->Clip(0)->ClipPath();
    // Raising ClipCount to 3 while only two entries are listed makes the index incomplete.
    writeFile(g->IndexPath(), readAll(g->IndexPath()).replace("ClipCount=2", "ClipCount=3"));
    auto damaged = fx.group(gtUser);
    damaged->EnsureLoaded();
    writeFile(f + QLatin1String("stray2.txt"), "x");
    damaged->RemoveOrphans();
    // An incomplete index means unlisted files are kept, including one created after loading.
    QVERIFY(QFile::exists(f + QLatin1String("stray2.txt")));
    QVERIFY(QFile::exists(listed));
}

// Folders must be 0700 and the index, clip and thumbnail files 0600.
void TestClipGroup::privateFiles() {
    Fixture fx;
    auto g = fx.group(gtUser);
    g->AddText(0, "secret-ish");
    QCOMPARE(mode(g->Folder()), 0700);
    QCOMPARE(mode(g->ThumbFolder()), 0700);
    QCOMPARE(mode(g->IndexPath()), 0600);
    QCOMPARE(mode(g->Clip(0)->ClipPath()), 0600);
    QCOMPARE(mode(g->Clip(0)->ThumbPath()), 0600);
}

// The stale and live names have the same shape and differ only in age. The stale one is dated an
// hour back; the one with a longer suffix is not swept at all.
void TestClipGroup::staleTemporariesSwept() {
    Fixture fx;
    auto g = fx.group(gtUser);
    g->AddText(0, "a");
    const QString stale = g->Folder() + QLatin1String(".fat.ini.Ab12Cd");
    const QString live = g->Folder() + QLatin1String(".fat.ini.Xy34Zw");
    const QString other = g->Folder() + QLatin1String(".fat.ini.toolongname");
    for (const QString& p : {stale, live, other})
        writeFile(p, "partial");
    QFile old(stale);
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                            QFileDevice::FileModificationTime));
    old.close();
    auto again = fx.group(gtUser);
    again->EnsureLoaded();
    QCOMPARE(again->Count(), 1);
    again->RemoveOrphans();
    QVERIFY(!QFile::exists(stale));
    // Only the old file of that shape is removed by RemoveOrphans.
    QVERIFY(QFile::exists(live)); // a writer in another process may still be at it
    QVERIFY(QFile::exists(other));
}

void TestClipGroup::indexFollowsEveryChange() {
    // The index is kept as a block that captures extend in place; after any mix of
    // operations it must say exactly what a full rewrite of the list says.
    Fixture fx;
    // A small limit of 12 makes the history trim often during the run.
    auto g = fx.group(gtClipboard);
    g->MaxClips = 12;
    g->AddText(0, "start");
    // A fixed seed makes the same operation sequence repeat on every run, so a failure can be
    // reproduced.
    std::srand(7);
    // Builds the index from the in-memory list with the plain writer. No origins are written,
    // which fits a history group.
    const auto expected = [&g] {
        TIndexWriter w(g->Count());
        for (int i = 0; i < g->Count(); ++i) {
            const TClip* c = g->Clip(i);
            w.add(c->Kind, c->ThumbName, c->FileName, c->Complete);
        }
        return w.finish();
    };
    for (int step = 0; step < 400; ++step) {
        // Half the operations add at the top; the rest append past the end, delete at random,
        // move, change case, or delete the top clip.
        const int op = std::rand() % 10;
        const int n = g->Count();
        // Every third step adds a four-line text, so incomplete flags appear in the index as well.
        const QByteArray text = QByteArray::number(step) + (step % 3 ? "" : "\n2\n3\n4");
        if (op < 5)
            g->AddText(0, text);
        else if (op == 5)
            g->AddText(n + 1, text);
        else if (op == 6 && n > 0)
            g->DeleteClip(std::rand() % n);
        else if (op == 7 && n > 1)
            g->MoveClip(std::rand() % n, std::rand() % n);
        else if (op == 8 && n > 0)
            static_cast<TTextClip*>(g->Clip(std::rand() % n))->ChangeCase(ccUpper);
        else if (op == 9 && n > 0)
            g->DeleteClip(0);
        // The index on disk is compared byte for byte after every single step.
        QCOMPARE(readAll(g->IndexPath()), expected());
    }
    auto again = fx.group(gtClipboard);
    again->EnsureLoaded();
    QCOMPARE(again->Count(), g->Count());
}

namespace {
// The index read through the general INI reader: what the one-pass reader must
// agree with.
TIndexContents parseIndexThroughIni(const QByteArray& text) {
    // This is the reference reader. If ClipCount is missing it returns a default result, and a
    // negative count is clamped to 0.
    TIndexContents out;
    const auto ini = TExIniFile::fromBytes(text);
    const QString root = QStringLiteral("Root"), clips = QStringLiteral("Clips");
    if (!ini->ValueExists(root, QStringLiteral("ClipCount")))
        return out;
    out.ClipCount = qMax(0, ini->ReadInteger(root, QStringLiteral("ClipCount"), 0));
    QStringList names;
    ini->ReadValueNames(clips, names);
    QMap<int, QString> byPosition;
    for (const QString& name : std::as_const(names)) {
        // A name is accepted only with a "Clip" prefix in any case, followed by a decimal position
        // in [0, ClipCount) written in its canonical form. So "Clip01" and "Clip-1" are skipped,
        // and a position seen already keeps its first value.
        if (!name.startsWith(QLatin1String("Clip"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = name.mid(4).toInt(&ok, 10);
        if (!ok || n < 0 || n >= out.ClipCount || byPosition.contains(n) ||
            name.mid(4) != QString::number(n))
            continue;
        byPosition.insert(n, ini->ReadString(clips, name));
    }
    // QMap iterates by ascending key, so entries come out by position whatever order the file
    // lists them in.
    for (const QString& v : std::as_const(byPosition))
        if (auto e = parseIndexValue(v))
            out.Entries << *e;
    // A value that parseIndexValue rejects is dropped and makes the result incomplete. For
    // example, ClipCount=4 with an empty Clip2 gives three entries and Complete false.
    out.Complete = out.Entries.size() == out.ClipCount;
    return out;
}

// Lines are split on LF, so original lines keep their CR while inserted lines have none, mixing
// line endings.
QByteArray mutateIndex(const QByteArray& text, std::mt19937& rng) {
    QList<QByteArray> lines = text.split('\n');
    static const QList<QByteArray> inserts = {"[clips]",
                                              "[ROOT]",
                                              "[Other]",
                                              "CLIP1=0, x[1].txt, x[1].txt, 0",
                                              "clip0 = \"1, a, b, 1\"",
                                              "Clip01=0, z, z, 0",
                                              "Clip2=",
                                              "; Clip3=0, c, c, 0",
                                              "ClipCount=0x3",
                                              "ClipCount=$2",
                                              "ClipCount = 2",
                                              "  Clip3=4, q, q, 0  ",
                                              "Clip4=0,,,0",
                                              "Clip-1=0, a, a, 0",
                                              "",
                                              "noequals",
                                              "Clip99999999999=0, a, a, 0",
                                              "\xEF\xBB\xBF[Root]",
                                              "[Clips"};
    // Makes one to four edits per call.
    const int steps = 1 + int(rng() % 4);
    // The isEmpty check stops the loop once deletions have emptied the text, so rng() %
    // lines.size() never divides by zero.
    for (int i = 0; i < steps && !lines.isEmpty(); ++i) {
        const int at = int(rng() % lines.size());
        switch (rng() % 6) {
        case 0:
            lines.insert(at, inserts[int(rng() % inserts.size())]);
            break;
        case 1:
            lines.removeAt(at);
            break;
        case 2:
            lines[at] = lines[at].toLower();
            break;
        case 3:
            lines[at] = lines[at].toUpper();
            break;
        case 4:
            // qMax keeps the modulus at least 1 for an empty line. The cut is always shorter than
            // the line, so a non-empty line keeps at least one byte.
            lines[at].chop(int(rng() % qMax<qsizetype>(1, lines[at].size())));
            break;
        default:
            // Copies an existing line to a random place, which creates duplicate sections and
            // duplicate clip names.
            lines.insert(at, lines[int(rng() % lines.size())]);
            break;
        }
    }
    return lines.join('\n');
}
} // namespace

void TestClipGroup::indexReaderFollowsIniRules() {
    TIndexWriter w(4);
    w.add(0, "aaaaaaaa[1].txt", "aaaaaaaa[1].txt", true);
    w.add(1, "bbbbbbbb[1].jpeg", "cccccccc[1].bmp", false);
    w.add(4, "dddddddd[1].rtf", "dddddddd[1].rtf", true);
    w.add(2, "eeeeeeee[1].Files", "eeeeeeee[1].Files", false);
    const QByteArray good = w.finish();
    // Found by fuzzing: a name that starts with a byte order mark and one that is not
    // UTF-8 must read back the same after a rewrite.
    const QByteArray odd = "[Root]\nClipCount=1\n[Clips]\nClip0=3 ,\xEF\xBB\xBF t p, \xE9"
                           "f\xF2 \t, 9\n";
    // The odd text is parsed, written back with the writer, and parsed again; both names must
    // survive the round trip unchanged.
    const TIndexContents first = parseIndex(odd);
    QCOMPARE(first.Entries.size(), 1);
    TIndexWriter rewrite(1);
    rewrite.add(first.Entries[0].Kind, first.Entries[0].ThumbName, first.Entries[0].FileName,
                first.Entries[0].Complete);
    const TIndexContents second = parseIndex(rewrite.finish());
    QCOMPARE(second.Entries.size(), 1);
    QCOMPARE(second.Entries[0].ThumbName, first.Entries[0].ThumbName);
    QCOMPARE(second.Entries[0].FileName, first.Entries[0].FileName);
    // A fixed seed makes the 3000 mutations the same on every run.
    std::mt19937 rng(20261214);
    for (int round = 0; round < 3000; ++round) {
        // Round 0 checks the unmutated index. Every later round mutates the good text afresh, so
        // edits never build up across rounds.
        const QByteArray text = round == 0 ? good : mutateIndex(good, rng);
        const TIndexContents fast = parseIndex(text);
        const TIndexContents slow = parseIndexThroughIni(text);
        // On failure, the message prints the mutated text that made the two readers disagree.
        QVERIFY2(fast.ClipCount == slow.ClipCount && fast.Complete == slow.Complete &&
                     fast.Entries.size() == slow.Entries.size(),
                 text.constData());
        for (qsizetype i = 0; i < fast.Entries.size(); ++i) {
            QCOMPARE(fast.Entries[i].FileName, slow.Entries[i].FileName);
            QCOMPARE(fast.Entries[i].ThumbName, slow.Entries[i].ThumbName);
            QCOMPARE(fast.Entries[i].Kind, slow.Entries[i].Kind);
            QCOMPARE(fast.Entries[i].Complete, slow.Entries[i].Complete);
        }
    }
}

// Loading first keeps the load from counting as a change. Nested BeginUpdate calls fire
// GroupChanged once, at the outermost EndUpdate. Outside an update, each AddText, DeleteClip and
// Clear fires it once.
void TestClipGroup::updateNesting() {
    Fixture fx;
    auto g = fx.group(gtUser);
    g->EnsureLoaded();
    fx.changes = 0;
    g->BeginUpdate();
    g->BeginUpdate();
    g->AddText(0, "a");
    g->AddText(0, "b");
    g->EndUpdate();
    QCOMPARE(fx.changes, 0);
    g->EndUpdate();
    QCOMPARE(fx.changes, 1);
    g->AddText(0, "c");
    QCOMPARE(fx.changes, 2);
    g->DeleteClip(0);
    QCOMPARE(fx.changes, 3);
    g->Clear();
    QCOMPARE(fx.changes, 4);
    QCOMPARE(g->Count(), 0);
}

// QTEST_MAIN supplies main. The moc include that follows is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(TestClipGroup)
#include "tst_clipgroup.moc"
