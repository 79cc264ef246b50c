// Deleting a collection removes its folder with everything below it, in the
// background, and leaves what its links point to alone.
#include "browser/shfileoperator.h"
#include "clips/clipgroup.h"
#include "platform/fake/fakeclipboard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaro;

// Run by QTEST_GUILESS_MAIN, so the single slot needs no GUI; the group and its services live only
// inside that slot.
class TestCollectionDelete : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deleteFolder();
};

void TestCollectionDelete::deleteFolder() {
    QTemporaryDir dir, outside;
    platform::FakeClipboard clipboard;
    TClipServices services;
    services.Clipboard = &clipboard;
    // DeleteFolder is routed to the background deleter, so the folder goes away asynchronously;
    // this is why the check below polls and then waits for every background operation.
    services.DeleteFolder = [](const QString& folder) {
        TShFileOperator::DeleteInBackground({folder});
    };
    int changes = 0;
    services.GroupChanged = [&](TClipGroup*) { ++changes; };
    auto group = TClipGroup::CreateWithFolder(gtUser, services, {dir.path() + "/data/"});
    QVERIFY(group);
    QVERIFY(group->AddText(0, "first"));
    QVERIFY(group->AddText(0, "second"));
    const QString folder = group->Folder();
    // Folder() ends in a separator, so plain concatenation builds paths inside it; the nested
    // folders give the deletion more than one level to walk.
    QDir().mkpath(folder + "sub/deeper");
    QFile f(outside.path() + "/kept.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("kept");
    f.close();
    // A symbolic link from deep inside the collection to a folder outside it: the deletion must
    // remove the link itself, not follow it, or kept.txt would be lost.
    QVERIFY(QFile::link(outside.path(), folder + "sub/deeper/out"));
    QVERIFY(QFileInfo::exists(folder + "fat.ini"));

    // Reset so that only GroupChanged calls raised by DeleteFolder are counted.
    changes = 0;
    group->DeleteFolder();
    QCOMPARE(group->Count(), 0);
    QVERIFY(changes > 0);
    // Polls for up to 10 seconds; WaitForAll then lets the background work finish before the
    // link's target is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder), 10000);
    TShFileOperator::WaitForAll();
    QVERIFY(QFileInfo::exists(outside.path() + "/kept.txt"));
    // Only this collection's folder is removed; the Collections folder that holds it stays.
    QVERIFY(QDir(dir.path() + "/data/Collections").exists());
}

QTEST_GUILESS_MAIN(TestCollectionDelete)
#include "tst_collectiondelete.moc"
