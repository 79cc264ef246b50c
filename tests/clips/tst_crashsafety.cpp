// A collection survives its writer being killed at any moment: a helper process
// changes collections in a loop and reports each finished change; the test kills
// it with SIGKILL after a random short time and loads the folders itself. Every
// reported change must be there, no listed clip may miss its files, and the list
// must be one that the writer had or was about to have, never a mix.
//
// The kill delays come from one seed, printed at the start; set
// TESSARO_CRASH_SEED to replay a run.

#include "../tools/indexwriter.h"

#include "clips/clipgroup.h"
#include "clips/indexfile.h"
#include "platform/fake/fakeclipboard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

using namespace tessaro;
using crashtest::clipNumber;
using crashtest::clipText;

namespace {

constexpr int kDefaultRounds = 120;
constexpr int kMaxDelayMs = 30;
// Small enough that the history trims during the test, so that the deletion of
// trimmed files is interrupted too.
constexpr int kHistoryMax = 40;

QByteArray readAll(const QString& path, bool* ok = nullptr) {
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

// TESSARO_CRASH_KILLS sets the number of kills of each test (scripts/crash-consistency
// runs many).
int killCount() {
    bool ok = false;
    const int n = qEnvironmentVariable("TESSARO_CRASH_KILLS").toInt(&ok);
    return ok && n > 0 ? n : kDefaultRounds;
}

quint32 runSeed() {
    bool ok = false;
    const quint32 fromEnv = qEnvironmentVariable("TESSARO_CRASH_SEED").toUInt(&ok);
    return ok ? fromEnv : QRandomGenerator::global()->generate();
}

struct Killed {
    QList<QByteArray> lines; // whole lines only
    QString problem;
};

// Starts the helper, waits for its "ready" line, lets it work `delayMs` and kills it.
Killed runAndKill(const QStringList& args, int delayMs) {
    Killed out;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(TESSARO_BIN_DIR "/indexwriter"), args);
    if (!child.waitForStarted(10000)) {
        out.problem = QStringLiteral("helper did not start: ") + child.errorString();
        return out;
    }
    QElapsedTimer wait;
    wait.start();
    while (!child.canReadLine() && child.state() == QProcess::Running && wait.elapsed() < 10000)
        child.waitForReadyRead(100);
    if (child.canReadLine() && delayMs > 0)
        QThread::msleep(ulong(delayMs));
    child.kill();
    child.waitForFinished(10000);
    const QByteArray all = child.readAllStandardOutput();
    out.lines = all.split('\n');
    out.lines.removeLast(); // text after the last line end, if any
    if (out.lines.isEmpty() || !out.lines.first().startsWith("ready"))
        out.problem = QStringLiteral("helper never got ready: ") + QString::fromUtf8(all.left(200));
    for (const QByteArray& line : std::as_const(out.lines))
        if (line.startsWith("error"))
            out.problem = QStringLiteral("helper: ") + QString::fromUtf8(line);
    return out;
}

// Whether the folder's index, or else its tilde copy, lists every clip it counts.
bool indexWhole(const TClipGroup& group, int* entries) {
    bool ok = false;
    const TIndexContents main = parseIndex(readAll(group.IndexPath(), &ok));
    if (ok && main.Complete) {
        *entries = int(main.Entries.size());
        return true;
    }
    const TIndexContents backup = parseIndex(readAll(group.BackupIndexPath(), &ok));
    *entries = int(backup.Entries.size());
    return ok && backup.Complete;
}

// Loads the collection in FOLDER as a fresh program would and gives the clip
// numbers, top first; `problem` names the first fault found. The clips the index
// lists come first; clip files it does not list (a writer killed between writing
// a clip file and the index, or between the index and deleting a clip's files)
// are taken back in after them, whole.
QList<int> loadNumbers(TClipServices& services, TGroupType type, const QString& folder,
                       QString& problem) {
    auto group = TClipGroup::CreateNoFolder(type, services);
    group->SetFolder(folder);
    int entries = 0;
    const bool whole = indexWhole(*group, &entries);
    const bool anyIndex =
        QFile::exists(group->IndexPath()) || QFile::exists(group->BackupIndexPath());
    group->EnsureLoaded(true);
    QList<int> out;
    if (!whole && anyIndex)
        problem = QStringLiteral("neither index nor tilde copy is whole in ") + folder;
    else if (group->Count() < entries)
        problem = QStringLiteral("%1 clips loaded of %2 listed").arg(group->Count()).arg(entries);
    for (int i = 0; i < group->Count() && problem.isEmpty(); ++i) {
        const TClip* clip = group->Clip(i);
        bool clipOk = false, thumbOk = false;
        const QByteArray text = readAll(clip->ClipPath(), &clipOk);
        const QByteArray thumb = readAll(clip->ThumbPath(), &thumbOk);
        const int n = clipNumber(text);
        if (!clipOk || !thumbOk)
            problem = QStringLiteral("clip %1 is listed but its files are missing").arg(i);
        else if (n < 0)
            problem = QStringLiteral("clip %1 has a damaged clip file").arg(i);
        else if (thumb != textThumbnail(clipText(n), nullptr) || clip->Complete)
            problem = QStringLiteral("clip %1 has a wrong thumbnail or flag").arg(i);
        out << n;
    }
    return out;
}

QString show(const QList<int>& list) {
    QStringList parts;
    for (int n : list)
        parts << QString::number(n);
    return QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
}

// "3 1 2|7 5" into its two lists.
std::pair<QList<int>, QList<int>> parseLists(const QByteArray& text) {
    std::pair<QList<int>, QList<int>> out;
    const QList<QByteArray> halves = text.split('|');
    for (int h = 0; h < 2 && h < halves.size(); ++h)
        for (const QByteArray& n : halves[h].split(' '))
            if (!n.isEmpty())
                (h == 0 ? out.first : out.second) << n.toInt();
    return out;
}

// `loaded` is one of `lists` followed by clips taken back in from the folder,
// each one a clip that was written at some time (numbered below `nextId`).
bool listedThenRecovered(const QList<int>& loaded, const QList<QList<int>>& lists, int nextId) {
    for (const QList<int>& list : lists) {
        if (loaded.size() < list.size() || loaded.mid(0, list.size()) != list)
            continue;
        const QList<int> extra = loaded.mid(list.size());
        if (std::all_of(extra.cbegin(), extra.cend(), [&](int n) { return n >= 0 && n < nextId; }))
            return true;
    }
    return false;
}

QSet<int> toSet(const QList<int>& a, const QList<int>& b) {
    QSet<int> out(a.cbegin(), a.cend());
    out.unite(QSet<int>(b.cbegin(), b.cend()));
    return out;
}

struct Fixture {
    QTemporaryDir dir;
    platform::FakeClipboard clipboard;
    TClipServices services;
    Fixture() { services.Clipboard = &clipboard; }
};

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killDuringAdds();
    void killDuringMixedOperations();
};

// The history gains one clip per AddText; what the helper reported is kept, in
// order, and the interrupted add is either all there or not at all.
void TestCrashSafety::killDuringAdds() {
    const quint32 seed = runSeed();
    qInfo("seed %u (TESSARO_CRASH_SEED)", seed);
    QRandomGenerator rng(seed);
    Fixture f;
    QVERIFY(f.dir.isValid());
    const QString folder = f.dir.filePath(QStringLiteral("history"));
    int top = -1; // number of the top clip on disk
    int reported = 0;
    const int rounds = killCount();
    for (int round = 0; round < rounds; ++round) {
        const int delay = int(rng.bounded(kMaxDelayMs + 1));
        const Killed run =
            runAndKill({QStringLiteral("add"), folder, QString::number(kHistoryMax)}, delay);
        QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));
        int committed = top;
        for (const QByteArray& line : run.lines)
            if (line.startsWith("committed ")) {
                const int n = line.mid(10).toInt();
                QVERIFY2(n == committed + 1, "helper numbered clips out of order");
                committed = n;
                ++reported;
            }
        QString problem;
        const QList<int> loaded = loadNumbers(f.services, gtClipboard, folder, problem);
        const QString where = QStringLiteral("round %1, delay %2 ms: ").arg(round).arg(delay);
        QVERIFY2(problem.isEmpty(), qPrintable(where + problem));
        // The add in flight may have reached the disk before the kill.
        const int newTop = loaded.isEmpty() ? -1 : loaded.first();
        QVERIFY2(newTop == committed || newTop == committed + 1,
                 qPrintable(where +
                            QStringLiteral("reported %1, top clip %2").arg(committed).arg(newTop)));
        QList<int> expected;
        for (int n = newTop; n >= 0 && expected.size() < kHistoryMax; --n)
            expected << n;
        QVERIFY2(listedThenRecovered(loaded, {expected}, committed + 2),
                 qPrintable(where + show(loaded) + " != " + show(expected)));
        top = newTop;
    }
    qInfo("%d kills, %d adds reported, top clip %d", rounds, reported, top);
    // A slow disk or a loaded machine makes few adds per round, but then most kills
    // land inside one; the adds that reached the disk, reported or not, count.
    QVERIFY2(top + 1 >= rounds / 4, "too few adds to mean anything");
}

// Adds, deletes, reorders and moves between two collections. After a kill each
// collection holds the lists of the last finished operation or those of the one
// in flight, and no clip that both of them keep is lost.
void TestCrashSafety::killDuringMixedOperations() {
    const quint32 seed = runSeed();
    qInfo("seed %u (TESSARO_CRASH_SEED)", seed);
    QRandomGenerator rng(seed);
    Fixture f;
    QVERIFY(f.dir.isValid());
    const QString folderA = f.dir.filePath(QStringLiteral("a"));
    const QString folderB = f.dir.filePath(QStringLiteral("b"));
    QList<int> a, b; // the lists on disk after the previous round
    int nextId = 0;
    int operations = 0;
    const int rounds = killCount();
    for (int round = 0; round < rounds; ++round) {
        const int delay = int(rng.bounded(kMaxDelayMs + 1));
        const Killed run = runAndKill({QStringLiteral("mixed"), folderA, folderB,
                                       QString::number(nextId), QString::number(rng.generate())},
                                      delay);
        const QString where = QStringLiteral("round %1, delay %2 ms: ").arg(round).arg(delay);
        QVERIFY2(run.problem.isEmpty(), qPrintable(where + run.problem));
        // The helper must see what this test saw.
        const auto ready = parseLists(run.lines.first().mid(5));
        QCOMPARE(ready.first, a);
        QCOMPARE(ready.second, b);
        auto committed = ready;
        std::optional<std::pair<QList<int>, QList<int>>> inFlight;
        for (const QByteArray& line : run.lines) {
            if (line.startsWith("next ")) {
                inFlight = parseLists(line.mid(5));
            } else if (line.startsWith("state ")) {
                committed = parseLists(line.mid(6));
                inFlight.reset();
                ++operations;
            }
            for (int n : parseLists(line.mid(line.indexOf(' ') + 1)).first)
                nextId = qMax(nextId, n + 1);
            for (int n : parseLists(line.mid(line.indexOf(' ') + 1)).second)
                nextId = qMax(nextId, n + 1);
        }
        QString problem;
        const QList<int> la = loadNumbers(f.services, gtUser, folderA, problem);
        QVERIFY2(problem.isEmpty(), qPrintable(where + problem));
        const QList<int> lb = loadNumbers(f.services, gtUser, folderB, problem);
        QVERIFY2(problem.isEmpty(), qPrintable(where + problem));
        const QString seen = show(la) + QLatin1Char('|') + show(lb) +
                             QStringLiteral(", reported ") + show(committed.first) +
                             QLatin1Char('|') + show(committed.second) +
                             (inFlight ? QStringLiteral(", in flight ") + show(inFlight->first) +
                                             QLatin1Char('|') + show(inFlight->second)
                                       : QString());
        QList<QList<int>> candidatesA{committed.first}, candidatesB{committed.second};
        if (inFlight) {
            candidatesA << inFlight->first;
            candidatesB << inFlight->second;
        }
        QVERIFY2(listedThenRecovered(la, candidatesA, nextId),
                 qPrintable(where + QStringLiteral("torn list A: ") + seen));
        QVERIFY2(listedThenRecovered(lb, candidatesB, nextId),
                 qPrintable(where + QStringLiteral("torn list B: ") + seen));
        if (inFlight) {
            // A move between collections rewrites two indexes; between them the
            // clip may be in both, never in neither.
            QSet<int> kept = toSet(committed.first, committed.second);
            kept.intersect(toSet(inFlight->first, inFlight->second));
            const QSet<int> found = toSet(la, lb);
            QVERIFY2(found.contains(kept), qPrintable(where + QStringLiteral("lost: ") + seen));
        }
        a = la;
        b = lb;
    }
    qInfo("%d kills, %d operations reported", rounds, operations);
    QVERIFY2(operations >= rounds / 4, "too few operations to mean anything");
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
