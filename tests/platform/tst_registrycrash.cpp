// The registry store survives its writer being killed at any moment: a helper
// process changes values and flushes in a loop, reporting each finished flush;
// the test kills it with SIGKILL after a random short time and loads the store
// itself. It must load as it is (never damaged), and hold every reported round.
//
// The kill delays come from one seed, printed at the start; set
// TESSARO_CRASH_SEED to replay a run.
#include "platform/registry.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace tessaro::platform;

namespace {

constexpr int kDefaultKills = 220;
constexpr int kMaxDelayMs = 25;

quint32 runSeed() {
    bool ok = false;
    const quint32 fromEnv = qEnvironmentVariable("TESSARO_CRASH_SEED").toUInt(&ok);
    return ok ? fromEnv : QRandomGenerator::global()->generate();
}

// TESSARO_CRASH_KILLS sets the number of kills (scripts/crash-consistency runs many).
int killCount() {
    bool ok = false;
    const int n = qEnvironmentVariable("TESSARO_CRASH_KILLS").toInt(&ok);
    return ok && n > 0 ? n : kDefaultKills;
}

} // namespace

class TestRegistryCrash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedWriterLeavesACompleteStore();
};

void TestRegistryCrash::killedWriterLeavesACompleteStore() {
    const quint32 seed = runSeed();
    qInfo("seed %u (set TESSARO_CRASH_SEED to replay)", seed);
    QRandomGenerator rng(seed);
    QTemporaryDir dir;
    const QString store = dir.filePath("tessaro/user.reg");
    const QString root = QStringLiteral("Software\\Crash");
    quint32 committed = 0;
    int interruptedRuns = 0;
    const int kills = killCount();

    for (int run = 0; run < kills; ++run) {
        const int delayMs = int(rng.bounded(kMaxDelayMs + 1));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(TESSARO_BIN_DIR "/regflusher"), {store});
        QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
        QElapsedTimer wait;
        wait.start();
        while (!child.canReadLine() && child.state() == QProcess::Running && wait.elapsed() < 10000)
            child.waitForReadyRead(50);
        QVERIFY2(child.canReadLine(), "helper never got ready");
        if (delayMs > 0)
            QThread::msleep(ulong(delayMs));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        quint32 reported = 0;
        for (const QByteArray& line : lines) {
            if (line.startsWith("committed "))
                reported = line.mid(10).toUInt();
        }
        if (reported == 0 || lines.last().size() > 0)
            ++interruptedRuns;
        committed = qMax(committed, reported);

        Registry reg;
        const RegLoadReport report = reg.openUserStore(store);
        QVERIFY2(!report.damaged(),
                 qPrintable(QStringLiteral("run %1: %2").arg(run).arg(report.message)));
        if (committed == 0)
            continue;
        QCOMPARE(report.outcome, RegLoadReport::Outcome::Loaded);
        const auto last = reg.value(RegRoot::CurrentUser, root, QStringLiteral("Last"));
        QVERIFY(last.has_value());
        // the store may hold one round more than reported (killed before the print)
        QVERIFY2(last->dword == committed || last->dword == committed + 1,
                 qPrintable(QStringLiteral("run %1: store at %2, committed %3")
                                .arg(run)
                                .arg(last->dword)
                                .arg(committed)));
        committed = last->dword; // the next run continues from there
        QCOMPARE(reg.valueNames(RegRoot::CurrentUser, root).size(), 301);
        // the latest 20 rounds, one per key
        for (quint32 i = committed; i > 0 && i + 20 > committed; --i) {
            const QString key = root + QStringLiteral("\\K%1").arg(i % 20);
            const auto n = reg.value(RegRoot::CurrentUser, key, QStringLiteral("N"));
            QVERIFY2(n && n->dword == i, qPrintable(key));
            QCOMPARE(reg.value(RegRoot::CurrentUser, key, QStringLiteral("S"))->string,
                     QStringLiteral("value \"%1\"").arg(i));
            QCOMPARE(reg.value(RegRoot::CurrentUser, key, QStringLiteral("B"))->bytes,
                     QByteArray::number(i).repeated(3));
        }
    }
    qInfo("%d kills, %u rounds committed, %d runs killed mid-round", kills, committed,
          interruptedRuns);
    // A loaded machine starts the writer slowly and gets few rounds per run; the
    // kills then land mostly inside its first round, which is what is tested.
    QVERIFY2(committed >= quint32(kills / 4), "too few rounds to mean anything");
}

QTEST_GUILESS_MAIN(TestRegistryCrash)
#include "tst_registrycrash.moc"
