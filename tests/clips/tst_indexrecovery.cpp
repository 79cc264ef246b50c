// A damaged, partial, missing or short index never costs a clip: after the next
// load and a new capture every clip file of the folder is listed and readable,
// the damaged index is kept aside under a name of its own, and the user is told
// once.

#include "clipkinds_fixture.h"

#include "clips/clipformats.h"
#include "clips/clipgroup.h"
#include "clips/indexfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTest>

using namespace tessaro;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is truncated before writing, so a damaged index shorter than the old one leaves none of
// the old bytes behind. A failed QVERIFY or QCOMPARE here only returns from this helper, so the
// calling test keeps running and QTest reports the failure.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// The file is opened read-write so setFileTime has an open handle. The tests use it to give
// unlisted clip files the modification times that decide the order they are taken back in.
void setModified(const QString& path, const QDateTime& when) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// The clip files of a folder (by the extensions the writers give them) and their bytes.
QMap<QString, QByteArray> clipFiles(const QString& folder) {
    QMap<QString, QByteArray> out;
    // Only these extensions count as clips. The index, its tilde copy, damaged copies and stray
    // files such as stray.dat are left out. Thumbnails are left out too, because entryList does
    // not look into the _thumbnails subfolder.
    const QStringList names = QDir(folder).entryList(
        {"*.txt", "*.rtf", "*.bmp", "*.emf", "*.wmf", "*.Files"}, QDir::Files);
    // The map keys are bare names and folder ends in a slash, so plain concatenation gives the
    // path.
    for (const QString& name : names)
        out.insert(name, readAll(folder + name));
    return out;
}

QStringList damagedCopies(const QString& folder) {
    // Damaged copies are found only by their suffix and are sorted by name, whatever timestamp
    // follows the suffix.
    return QDir(folder).entryList({QStringLiteral("*.damaged-*")}, QDir::Files, QDir::Name);
}

// This holds one temporary clip folder with a fake clipboard. told collects every message
// IndexRecovered delivers, so a test can count how often the user was told. The QTemporaryDir
// removes the folder when the Collection is destroyed.
struct Collection {
    QTemporaryDir dir;
    platform::FakeClipboard clipboard;
    TClipServices services;
    QStringList told;
    QString folder;

    Collection() {
        services.Clipboard = &clipboard;
        // The lambda captures this, so the Collection must outlive every group opened from it.
        services.IndexRecovered = [this](TClipGroup*, const QString& m) { told << m; };
        folder = dir.filePath(QStringLiteral("history/"));
    }
    // Each call builds a fresh group over the same folder. The tests open several groups in turn
    // to act as later loads of one collection.
    std::unique_ptr<TClipGroup> open() {
        auto g = TClipGroup::CreateNoFolder(gtClipboard, services);
        g->Name = QStringLiteral("Clipboard");
        g->MaxClips = 1000;
        g->SetFolder(folder);
        return g;
    }
    // Twelve clips of every kind, top first: t11 ... t4 (text), then the rest.
    void fill() {
        auto g = open();
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        // Each Add inserts at position 0, so the bitmap ends at the bottom and the last text added
        // ends at the top.
        QVERIFY(g->AddBitmap(0, picture));
        QVERIFY(g->AddMetafile(0, test::fixtureEmf()));
        QVERIFY(g->AddRTF(0, "{\\rtf1\\ansi {\\b bold} plain\\par}"));
        QVERIFY(g->AddFiles(0, {QStringLiteral("/etc/hostname"), QStringLiteral("/tmp")}));
        // The loop runs from 4 to 11, eight texts, so with the four other kinds the count is
        // twelve.
        for (int i = 4; i < 12; ++i)
            QVERIFY(g->AddText(0, "text " + QByteArray::number(i) + "\r\nline 2"));
        QCOMPARE(g->Count(), 12);
        // Anything told while filling is dropped, so each test counts only what its own damage
        // causes.
        told.clear();
    }
    // fat.ini is the index and fat.~ini the tilde copy. damages() writes the tilde copy for the
    // backup rows, and it must be gone after recovery.
    QString index() const { return folder + QLatin1String("fat.ini"); }
    QString backup() const { return folder + QLatin1String("fat.~ini"); }
};

// Every clip file of the folder is listed once in the index and loads readable;
// the bytes of the files are those of `before` (plus the new capture).
void verifyWhole(Collection& c, const QMap<QString, QByteArray>& before) {
    const QMap<QString, QByteArray> now = clipFiles(c.folder);
    // Every file present before must keep its exact bytes; extra files, such as the new capture,
    // are allowed.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(now.value(it.key()) == it.value(), qPrintable(it.key() + " changed or gone"));
    const TIndexContents index = parseIndex(readAll(c.index()));
    // The rewritten index must parse as complete, not merely yield some entries.
    QVERIFY(index.Complete);
    QStringList listed;
    for (const TIndexEntry& e : index.Entries)
        listed << e.FileName;
    QStringList onDisk = now.keys();
    listed.sort();
    onDisk.sort();
    // Both lists are sorted before comparing, so order is free. A missed file or a name listed
    // twice still fails.
    QCOMPARE(listed, onDisk);

    // A fresh group reads back the rewritten index, showing that what recovery wrote can itself be
    // loaded.
    auto g = c.open();
    g->EnsureLoaded(true);
    QCOMPARE(g->Count(), int(index.Entries.size()));
    for (int i = 0; i < g->Count(); ++i) {
        TClip* clip = g->Clip(i);
        QVERIFY2(QFile::exists(clip->ThumbPath()), qPrintable(clip->FileName));
        if (clip->Kind == ctBitmap || clip->Kind == ctMetafile)
            QVERIFY(!static_cast<TPictureClip*>(clip)->Thumbnail.isNull());
        if (clip->Kind == ctText) {
            auto* text = static_cast<TTextClip*>(clip);
            // A text clip's content must equal the raw bytes of its file.
            QCOMPARE(text->GetText(), now.value(clip->FileName));
            QCOMPARE(text->ThumbText, textThumbnail(text->GetText(), nullptr));
        }
        if (clip->Kind == ctRTF)
            QCOMPARE(static_cast<TTextClip*>(clip)->GetText(), QByteArray("bold plain"));
        if (clip->Kind == ctFiles)
            QCOMPARE(static_cast<TFilesClip*>(clip)->FileCount(), 2);
    }
}

} // namespace

class TestIndexRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damages_data();
    void damages();
    void recoveredAfterListedNewestFirst();
    void damagedCopyNeverOverwritten();
    void sweepLeavesWhatRecoveryCouldNotRead();
};

void TestIndexRecovery::damages_data() {
    // How the index is damaged: a cut at a share of its length, or a named case.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("told");  // the user hears of it
    QTest::addColumn<int>("kept");   // damaged index files kept aside
    // A listed value of -1 skips the order check, because how many entries survive a cut at half
    // the length is not fixed.
    QTest::addColumn<int>("listed"); // clips the index still lists
    QTest::newRow("cut in the header") << "cut 0.05" << true << 1 << 0;
    QTest::newRow("cut after the count") << "cut count" << true << 1 << 0;
    QTest::newRow("cut in the middle") << "cut 0.5" << true << 1 << -1;
    // Chopping three bytes spoils only the last entry, so the other 11 stay listed in order.
    QTest::newRow("last entry cut") << "cut last" << true << 1 << 11;
    QTest::newRow("garbage") << "garbage" << true << 1 << 0;
    QTest::newRow("empty") << "empty" << true << 1 << 0;
    // With no index there is nothing to keep aside, yet the user is still told.
    QTest::newRow("missing") << "missing" << true << 0 << 0;
    QTest::newRow("tilde copy cut, no index") << "backup cut" << true << 1 << -1;
    QTest::newRow("garbage beside a whole tilde copy") << "garbage, backup" << true << 1 << 12;
    // Two files removed from a whole index count as no damage: the user is not told, no copy is
    // kept, and the remaining 10 stay listed.
    QTest::newRow("whole index naming missing files") << "files gone" << false << 0 << 10;
    // A whole index of four entries parses fine, so no copy is kept. The eight unlisted files are
    // still reported to the user.
    QTest::newRow("unlisted files beside a whole index") << "unlisted" << true << 0 << 4;
    QTest::newRow("picture thumbnails gone") << "thumbnails gone" << false << 0 << 12;
    // The entry whose names climb out of the folder is dropped, so 11 stay listed, and the index
    // is kept aside as damaged.
    QTest::newRow("index names a path outside") << "outside" << true << 1 << 11;
}

void TestIndexRecovery::damages() {
    QFETCH(QString, damage);
    QFETCH(bool, told);
    QFETCH(int, kept);
    QFETCH(int, listed);
    Collection c;
    c.fill();
    const QByteArray whole = readAll(c.index());
    QByteArray damaged = whole;
    // mid(4) takes the text after "cut ". For example, "cut 0.5" on a 1000-byte index keeps 500
    // bytes, and "cut 0.05" keeps 50.
    if (damage == QLatin1String("cut 0.05") || damage == QLatin1String("cut 0.5"))
        damaged.truncate(qsizetype(whole.size() * damage.mid(4).toDouble()));
    else if (damage == QLatin1String("cut count"))
        damaged.truncate(whole.indexOf("Version"));
    else if (damage == QLatin1String("cut last") || damage == QLatin1String("backup cut"))
        damaged.chop(3); // the last entry loses its flag
    else if (damage.startsWith(QLatin1String("garbage"))) {
        // The fixed seed gives the same garbage on every run, so a failure can be repeated.
        QRandomGenerator rng(29);
        // The garbage is as long as the whole index.
        damaged.resize(whole.size());
        for (char& ch : damaged)
            ch = char(rng.bounded(256));
    } else if (damage == QLatin1String("empty"))
        damaged.clear();
    if (damage == QLatin1String("garbage, backup"))
        writeFile(c.backup(), whole);
    if (damage == QLatin1String("files gone")) {
        const TIndexContents in = parseIndex(whole);
        // Entries 2 and 3 in index order are removed, together with their thumbnails.
        for (int i : {2, 3}) {
            QVERIFY(QFile::remove(c.folder + in.Entries[i].FileName));
            QVERIFY(QFile::remove(c.folder + "_thumbnails/" + in.Entries[i].ThumbName));
        }
    } else if (damage == QLatin1String("unlisted")) {
        const TIndexContents in = parseIndex(whole);
        // This writes a complete index of only the first four entries, leaving eight clip files
        // unlisted.
        TIndexWriter w(4);
        for (int i = 0; i < 4; ++i)
            w.add(in.Entries[i].Kind, in.Entries[i].ThumbName, in.Entries[i].FileName, true);
        damaged = w.finish();
    } else if (damage == QLatin1String("thumbnails gone")) {
        // Only entries whose thumbnail name differs from the file name have a separate thumbnail
        // removed. verifyWhole later requires every ThumbPath to exist again.
        for (const TIndexEntry& e : parseIndex(whole).Entries)
            if (e.ThumbName != e.FileName)
                QVERIFY(QFile::remove(c.folder + "_thumbnails/" + e.ThumbName));
    } else if (damage == QLatin1String("outside")) {
        // The whole Clip11 line, up to its '\r', is replaced by one whose names lead out of the
        // folder through "..".
        const int at = int(damaged.indexOf("Clip11="));
        damaged.replace(at, damaged.indexOf('\r', at) - at, "Clip11=0, ../x, ../../etc/passwd, 0");
    }
    if (damage == QLatin1String("missing"))
        QVERIFY(QFile::remove(c.index()));
    else if (damage == QLatin1String("backup cut")) {
        QVERIFY(QFile::remove(c.index()));
        writeFile(c.backup(), damaged);
    } else
        writeFile(c.index(), damaged);
    // The snapshot is taken after the damage, so files removed on purpose are not expected back.
    const QMap<QString, QByteArray> before = clipFiles(c.folder);
    QCOMPARE(before.size(), damage == QLatin1String("files gone") ? 10 : 12);

    {
        auto g = c.open();
        g->EnsureLoaded(true);
        QCOMPARE(g->Count(), before.size());
        if (listed >= 0) {
            // The listed clips keep their order; the rest come after them.
            const TIndexContents in = parseIndex(whole);
            // i counts group positions while j walks the old entries, skipping those whose file is
            // gone. With entries 2 and 3 removed, clip 2 is matched against entry 4.
            for (int i = 0, j = 0; i < listed; ++i, ++j) {
                while (!before.contains(in.Entries[j].FileName))
                    ++j;
                QCOMPARE(g->Clip(i)->FileName, in.Entries[j].FileName);
            }
        }
        // Exactly one message, or none, must arrive during the load itself.
        QCOMPARE(c.told.size(), told ? 1 : 0);
        if (told) {
            QVERIFY2(c.told[0].contains(QLatin1String("Clipboard")), qPrintable(c.told[0]));
            QVERIFY2(c.told[0].contains(c.folder), qPrintable(c.told[0]));
        }
        // A new capture makes the group write its index again, and RemoveOrphans then runs on the
        // recovered folder.
        QVERIFY(g->AddText(0, "a new copy"));
        // Nothing of the folder goes when the collection is torn down either.
        g->RemoveOrphans();
    }
    // The group was destroyed when the block closed, so these checks see the folder as it was
    // left.
    const QStringList copies = damagedCopies(c.folder);
    QCOMPARE(copies.size(), kept);
    if (kept == 1)
        QCOMPARE(readAll(c.folder + copies[0]), damaged);
    QVERIFY(!QFile::exists(c.backup()));
    verifyWhole(c, before);
    // Told once: the rebuilt index is whole.
    QCOMPARE(c.told.size(), told ? 1 : 0);
}

void TestIndexRecovery::recoveredAfterListedNewestFirst() {
    Collection c;
    c.fill();
    const TIndexContents in = parseIndex(readAll(c.index()));
    // A whole index listing only the top two clips is written; the other ten must be taken back.
    TIndexWriter w(2);
    for (int i = 0; i < 2; ++i)
        w.add(in.Entries[i].Kind, in.Entries[i].ThumbName, in.Entries[i].FileName, true);
    writeFile(c.index(), w.finish());
    // Unlisted files get times in a shuffled order; the newest comes first.
    const QDateTime base = QDateTime::currentDateTime().addDays(-3);
    const int minutes[] = {7, 3, 9, 1, 4, 8, 2, 6, 5, 10};
    QMap<int, QString> byMinute;
    QMap<QString, int> kinds;
    for (int i = 2; i < 12; ++i) {
        setModified(c.folder + in.Entries[i].FileName, base.addSecs(minutes[i - 2] * 60));
        byMinute.insert(minutes[i - 2], in.Entries[i].FileName);
        kinds.insert(in.Entries[i].FileName, in.Entries[i].Kind);
    }
    auto g = c.open();
    g->EnsureLoaded(true);
    QCOMPARE(g->Count(), 12);
    QCOMPARE(g->Clip(0)->FileName, in.Entries[0].FileName);
    QCOMPARE(g->Clip(1)->FileName, in.Entries[1].FileName);
    // QMap iterates by ascending key, so values() is oldest first; reversing it gives newest
    // first.
    QStringList newestFirst = byMinute.values();
    std::reverse(newestFirst.begin(), newestFirst.end());
    QStringList got;
    for (int i = 2; i < 12; ++i)
        got << g->Clip(i)->FileName;
    QCOMPARE(got, newestFirst);
    // Every kind came back from its extension.
    for (int i = 2; i < 12; ++i)
        QCOMPARE(g->Clip(i)->Kind, quint8(kinds.value(g->Clip(i)->FileName)));
    QCOMPARE(c.told.size(), 1);
    // The message states how many unlisted clips were recovered, here 10.
    QVERIFY2(c.told[0].contains(QLatin1String("10 clips were taken back")), qPrintable(c.told[0]));
}

void TestIndexRecovery::damagedCopyNeverOverwritten() {
    Collection c;
    c.fill();
    // Two damages in a row must each leave their own copy, and the user is told twice.
    writeFile(c.index(), "first damage");
    c.open()->EnsureLoaded(true);
    writeFile(c.index(), "second damage");
    c.open()->EnsureLoaded(true);
    const QStringList copies = damagedCopies(c.folder);
    QCOMPARE(copies.size(), 2);
    QSet<QByteArray> contents;
    for (const QString& name : copies)
        contents.insert(readAll(c.folder + name));
    // The comparison is as sets, so it does not matter which name holds which damage.
    QCOMPARE(contents, QSet<QByteArray>({"first damage", "second damage"}));
    QCOMPARE(c.told.size(), 2);
    auto g = c.open();
    g->EnsureLoaded(true);
    // After two recoveries a plain load still finds all 12 clips.
    QCOMPARE(g->Count(), 12);
}

void TestIndexRecovery::sweepLeavesWhatRecoveryCouldNotRead() {
    Collection c;
    c.fill();
    // A bitmap file with no picture in it cannot be taken back in: it stays, and
    // so does everything else unlisted while it is there.
    writeFile(c.folder + "zzzzzzzz[1].bmp", "not a picture");
    // stray.dat has no clip extension, so clipFiles ignores it; only the sweep could remove it.
    writeFile(c.folder + "stray.dat", "x");
    {
        auto g = c.open();
        g->EnsureLoaded(true);
        // The unreadable bitmap is not taken in, so the count stays at 12.
        QCOMPARE(g->Count(), 12);
        g->RemoveOrphans();
    }
    QVERIFY(QFile::exists(c.folder + "zzzzzzzz[1].bmp"));
    QVERIFY(QFile::exists(c.folder + "stray.dat"));
    // The 12 clips plus the unreadable bitmap give 13.
    QCOMPARE(clipFiles(c.folder).size(), 13);
    // Once it is gone, the sweep works as before but keeps damaged indexes aside.
    QVERIFY(QFile::remove(c.folder + "zzzzzzzz[1].bmp"));
    // A damaged copy is written by hand with the suffix, and it must survive the sweep.
    writeFile(c.folder + "fat.ini.damaged-20260101-000000", "old damage");
    {
        auto g = c.open();
        g->EnsureLoaded(true);
        g->RemoveOrphans();
    }
    QVERIFY(!QFile::exists(c.folder + "stray.dat"));
    QVERIFY(QFile::exists(c.folder + "fat.ini.damaged-20260101-000000"));
    QCOMPARE(clipFiles(c.folder).size(), 12);
}

QTEST_MAIN(TestIndexRecovery)
#include "tst_indexrecovery.moc"
