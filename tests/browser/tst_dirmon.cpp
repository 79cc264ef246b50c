// The folder monitor on real folders: bursts become one event, the filter and
// the subtree flag decide what counts, and the state errors carry their texts.
#include "browser/dirmon.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaro;

namespace {

void touch(const QString& path, const QByteArray& data = "x") {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

class TestDirMon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void burstRaisesOneOrTwoEvents();
    void filterAndNesting_data();
    void filterAndNesting();
    void startStopAndErrors();
    void unwatchableFolderStaysActive();
};

// A burst raises one event 500 ms after its first change; a burst that outlasts
// that period raises exactly one more for what came after.
void TestDirMon::burstRaisesOneOrTwoEvents() {
    QTemporaryDir dir;
    TDirMon mon;
    mon.SetDirectory(dir.path());
    mon.SetNotifyFilter(dmcFileName | dmcDirName | dmcAttributes | dmcSize);
    QSignalSpy changes(&mon, &TDirMon::OnDirChange);
    mon.StartMonitoring();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 100; ++i)
        touch(dir.path() + QStringLiteral("/file%1.txt").arg(i), QByteArray(1000, 'a'));
    const qint64 burstEnd = timer.elapsed();
    QVERIFY(burstEnd < TDirMon::kQuietPeriodMs * 2);
    QVERIFY(changes.wait(3000));
    // The burst ended well inside the first period: nothing is left to report.
    // Otherwise its tail makes exactly one more event.
    const bool onePeriod = burstEnd + 100 < timer.elapsed();
    if (!onePeriod)
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 2, 3000);
    QVERIFY(!mon.ChangePending());
    QCOMPARE(changes.size(), onePeriod ? 1 : 2);
    // Quiet again: a later change opens a new period of its own.
    const int before = changes.size();
    touch(dir.path() + "/later.txt");
    QVERIFY(changes.wait(3000));
    QCOMPARE(changes.size(), before + 1);
    QVERIFY(!mon.ChangePending());
    mon.StopMonitoring();
}

void TestDirMon::filterAndNesting_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("nested");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("raised");
    const int files = dmcFileName;
    const int dirs = dmcDirName;
    const int browser = dmcFileName | dmcDirName | dmcAttributes | dmcSize;
    QTest::newRow("file created, file names") << files << false << "create file" << true;
    QTest::newRow("folder created, file names") << files << false << "create folder" << false;
    QTest::newRow("folder created, folder names") << dirs << false << "create folder" << true;
    QTest::newRow("file written, file names") << files << false << "write existing" << false;
    QTest::newRow("file written, size") << int(dmcSize) << false << "write existing" << true;
    QTest::newRow("mode changed, attributes") << int(dmcAttributes) << false << "chmod" << true;
    QTest::newRow("mode changed, file names") << files << false << "chmod" << false;
    QTest::newRow("deep file, not nested") << browser << false << "create deep" << false;
    QTest::newRow("deep file, nested") << browser << true << "create deep" << true;
    QTest::newRow("file in new subfolder, nested")
        << browser << true << "new folder then file" << true;
}

void TestDirMon::filterAndNesting() {
    QFETCH(int, filter);
    QFETCH(bool, nested);
    QFETCH(QString, change);
    QFETCH(bool, raised);
    QTemporaryDir dir;
    touch(dir.path() + "/existing.txt");
    QDir().mkpath(dir.path() + "/sub/deeper");
    TDirMon mon;
    mon.SetDirectory(dir.path());
    mon.SetNotifyFilter(TDirMonValues(filter));
    mon.SetNested(nested);
    QSignalSpy changes(&mon, &TDirMon::OnDirChange);
    // The watches are in place when monitoring has started.
    mon.StartMonitoring();
    if (change == "create file")
        touch(dir.path() + "/new.txt");
    else if (change == "create folder")
        QDir().mkdir(dir.path() + "/newdir");
    else if (change == "write existing")
        touch(dir.path() + "/existing.txt", "longer content");
    else if (change == "chmod")
        QFile::setPermissions(dir.path() + "/existing.txt", QFile::ReadOwner);
    else if (change == "create deep")
        touch(dir.path() + "/sub/deeper/deep.txt");
    else if (change == "new folder then file") {
        QDir().mkdir(dir.path() + "/sub/fresh");
        // Let the first period pass so the file's event is judged on its own.
        QVERIFY(changes.wait(2000));
        changes.clear();
        touch(dir.path() + "/sub/fresh/inside.txt");
    }
    if (raised) {
        QVERIFY(changes.wait(2000));
    } else {
        // Nothing to wait for: a change that counts would have been seen and
        // its period begun within the time an event takes.
        QTest::qWait(TDirMon::kQuietPeriodMs + 400);
        QVERIFY(!mon.ChangePending());
    }
    QCOMPARE(changes.size(), raised ? 1 : 0);
    // The monitor is alive either way: a new file in the folder is seen.
    if (filter & dmcFileName) {
        changes.clear();
        touch(dir.path() + "/sentinel.txt");
        QVERIFY(changes.wait(2000));
    }
}

void TestDirMon::startStopAndErrors() {
    QTemporaryDir a, b;
    TDirMon mon;
    QCOMPARE(mon.NotifyFilter(), TDirMonValues(dmcFileName));
    QSignalSpy started(&mon, &TDirMon::OnStart);
    QSignalSpy stopped(&mon, &TDirMon::OnStop);
    mon.StopMonitoring(); // idle: nothing
    QCOMPARE(stopped.size(), 0);
    mon.SetDirectory(a.path());
    mon.StartMonitoring();
    QCOMPARE(errorOf([&] { mon.StartMonitoring(); }), QString()); // already active
    QCOMPARE(started.size(), 1);
    QVERIFY(mon.Active());

    QCOMPARE(errorOf([&] { mon.SetDirectory(b.path()); }),
             QString("Unable to change Directory when DirMon is running"));
    QCOMPARE(mon.Directory(), a.path());
    QCOMPARE(errorOf([&] { mon.SetDirectory(a.path()); }), QString()); // the same folder
    QCOMPARE(errorOf([&] { mon.SetNotifyFilter(dmcSize); }),
             QString("Unable to change NotifyFilter when DirMon is running"));
    QCOMPARE(mon.NotifyFilter(), TDirMonValues(dmcFileName));

    // The old folder is still the one watched.
    QSignalSpy changes(&mon, &TDirMon::OnDirChange);
    touch(b.path() + "/elsewhere.txt");
    touch(a.path() + "/here.txt");
    QVERIFY(changes.wait(2000));

    mon.StopMonitoring();
    QCOMPARE(stopped.size(), 1);
    QVERIFY(!mon.Active());
    mon.SetDirectory(b.path());
    mon.StartMonitoring();
    QCOMPARE(started.size(), 2);
    changes.clear();
    touch(b.path() + "/now.txt");
    QVERIFY(changes.wait(2000));
}

void TestDirMon::unwatchableFolderStaysActive() {
    QTemporaryDir dir;
    TDirMon mon;
    mon.SetDirectory(dir.path() + "/does-not-exist");
    QSignalSpy changes(&mon, &TDirMon::OnDirChange);
    mon.StartMonitoring();
    QVERIFY(mon.Active());
    QDir().mkdir(dir.path() + "/does-not-exist");
    touch(dir.path() + "/does-not-exist/f");
    QTest::qWait(TDirMon::kQuietPeriodMs + 300);
    QCOMPARE(changes.size(), 0);
    mon.StopMonitoring();
    QVERIFY(!mon.Active());

    // A watched folder that is removed ends its watcher; stopping still works.
    QTemporaryDir gone;
    TDirMon mon2;
    mon2.SetDirectory(gone.path() + "/w");
    QDir().mkdir(gone.path() + "/w");
    mon2.StartMonitoring();
    QDir(gone.path() + "/w").removeRecursively();
    QTest::qWait(100);
    mon2.StopMonitoring();
}

QTEST_GUILESS_MAIN(TestDirMon)
#include "tst_dirmon.moc"
