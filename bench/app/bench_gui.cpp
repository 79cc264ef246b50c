// The program as a user meets it, on its own Xvfb with a window manager:
//   - start-up of `tessaro` to its window shown and to the history's first
//     clips drawn, with an empty history and with a history of 32,000 text
//     clips (built once with the clips library and kept for later runs);
//   - the latency from a foreign copy (`xclip -selection clipboard`) to the
//     list redrawn with the new clip, the window open.
// The program writes its trace marks ("window-shown", "first-clips-drawn",
// "clip-list-updated") to TESSARO_TRACE_FILE with the monotonic clock, which
// this driver shares: every figure is a mark minus the driver's own clock
// reading just before it launched the process (start-up) or xclip (copy).
//
// Usage: bench_gui [--runs N] [--copies N] [--data FOLDER]
//   --data: where the 32,000-clip history is kept between runs
//           (default: TESSARO_BENCH_DIR or the system's temporary folder).

#include "clips/clip.h"
#include "clips/indexfile.h"
#include "support/xvfbsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace tessaro;
using tessaro::test::XvfbSession;

namespace {

constexpr int kHistoryClips = 32000;
constexpr int kWaitMs = 60000;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        std::fprintf(stderr, "bench_gui: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Text of the sizes people copy: mostly a line or a short paragraph, now and
// then a block of code or a page; 40 bytes to 4 KB, about 300 on average.
QByteArray typicalText(QRandomGenerator& random, int n) {
    static const QByteArray words[] = {"the",     "clipboard", "history", "copy",   "paste",
                                       "window",  "function",  "return",  "value",  "meeting",
                                       "address", "tomorrow",  "please",  "server", "config",
                                       "{",       "}",         "int",     "=",      "// note"};
    const int roll = random.bounded(100);
    const int size = roll < 60   ? 40 + random.bounded(160)
                     : roll < 90 ? 200 + random.bounded(600)
                                 : 800 + random.bounded(3200);
    QByteArray text = "clip " + QByteArray::number(n) + ' ';
    while (text.size() < size) {
        text += words[random.bounded(int(std::size(words)))];
        text += random.bounded(12) == 0 ? '\n' : ' ';
    }
    return text;
}

QString stem(QRandomGenerator& random) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 8; ++i)
        s += QLatin1Char(letters[random.bounded(36)]);
    return s;
}

// The history folder as captures leave it: a clip file and a thumbnail of its
// first three lines per clip, and the index written once at the end. A marker
// written last tells a later run that the folder is whole.
bool ensureHistory(const QString& folder, const QString& done, int clips) {
    if (QFile::exists(done))
        return true;
    std::printf("building a history of %d text clips in %s ...\n", clips, qPrintable(folder));
    std::fflush(stdout);
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder + QLatin1String("_thumbnails")))
        return false;
    QRandomGenerator random(20261214);
    TIndexWriter index(clips);
    for (int i = 0; i < clips; ++i) {
        const QString name = stem(random) + QLatin1String("[1].txt");
        const QByteArray text = typicalText(random, i);
        bool whole = true;
        writeFile(folder + name, text);
        writeFile(folder + QLatin1String("_thumbnails/") + name, textThumbnail(text, &whole));
        index.add(0, name, name, whole);
    }
    writeFile(folder + QLatin1String("fat.ini"), index.finish());
    writeFile(done, QByteArray::number(clips) + '\n');
    return true;
}

int indexedClips(const QString& folder) {
    QFile f(folder + QLatin1String("fat.ini"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(parseIndex(f.readAll()).Entries.size());
}

// One program under a root of its own (data, settings, log, runtime folder).
class Program {
public:
    explicit Program(const QString& root) : m_root(root) {
        QDir().mkpath(root + QLatin1String("/runtime"));
        QFile::setPermissions(root + QLatin1String("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_trace = root + QLatin1String("/trace.txt");
    }
    ~Program() { stop(); }

    QString history() const { return m_root + QLatin1String("/data/Norvane/Tessaro/Clipboard/"); }

    // Launches the program; the launch time on the monotonic clock.
    qint64 start() {
        QFile::remove(m_trace);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", m_root + QLatin1String("/data"));
        env.insert("XDG_CONFIG_HOME", m_root + QLatin1String("/config"));
        env.insert("XDG_STATE_HOME", m_root + QLatin1String("/state"));
        env.insert("XDG_RUNTIME_DIR", m_root + QLatin1String("/runtime"));
        env.insert("TESSARO_TRACE_FILE", m_trace);
        env.remove("QT_QPA_PLATFORM");
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(env);
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->setStandardOutputFile(QProcess::nullDevice());
        const qint64 launched = nowNs();
        m_process->start(QStringLiteral(TESSARO_BIN_DIR "/tessaro"), {});
        return m_process->waitForStarted(kWaitMs) ? launched : -1;
    }

    // The `count`-th mark of that name (1 = the first); nullopt on a timeout
    // or when the program ended.
    std::optional<qint64> waitMark(const QByteArray& name, int count = 1, int ms = kWaitMs) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (const auto at = mark(name, count))
                return at;
            if (waited.elapsed() > ms || !m_process || m_process->state() == QProcess::NotRunning)
                return std::nullopt;
            QThread::usleep(500);
        }
    }

    // SIGTERM ends a session's programs: state saved, no questions.
    bool stop() {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return true;
        m_process->terminate();
        if (!m_process->waitForFinished(kWaitMs)) {
            m_process->kill();
            m_process->waitForFinished(5000);
            return false;
        }
        return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    }

    int countMarks(const QByteArray& name) const {
        int seen = 0;
        for (const QByteArray& line : trace().split('\n'))
            if (line.startsWith(name + ' '))
                ++seen;
        return seen;
    }
    QByteArray trace() const {
        QFile f(m_trace);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    std::optional<qint64> mark(const QByteArray& name, int count) const {
        QFile f(m_trace);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        int seen = 0;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const int space = int(line.indexOf(' '));
            if (space > 0 && line.left(space) == name && ++seen == count)
                return line.mid(space + 1).toLongLong();
        }
        return std::nullopt;
    }

    QString m_root;
    QString m_trace;
    std::unique_ptr<QProcess> m_process;
};

struct Stats {
    double median = -1, p95 = -1, min = -1, max = -1;
    int n = 0;
};

Stats stats(std::vector<double> v) {
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.n = int(v.size());
    s.median = v[v.size() / 2];
    s.p95 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
    s.min = v.front();
    s.max = v.back();
    return s;
}

struct StartTimes {
    std::vector<double> shown;
    std::vector<double> drawn;
};

// One warm-up start (the first start of a fresh settings store does more),
// then `runs` measured ones; each ends with SIGTERM and is waited for.
StartTimes measureStarts(Program& program, int runs, bool expectClips) {
    StartTimes t;
    for (int run = 0; run <= runs; ++run) {
        const qint64 launched = program.start();
        if (launched < 0) {
            std::fprintf(stderr, "bench_gui: tessaro does not start\n");
            std::exit(1);
        }
        const auto shown = program.waitMark("window-shown");
        const auto drawn = expectClips ? program.waitMark("first-clips-drawn") : std::nullopt;
        if (!shown || (expectClips && !drawn)) {
            std::fprintf(stderr, "bench_gui: no %s mark\n",
                         !shown ? "window-shown" : "first-clips-drawn");
            std::exit(1);
        }
        // A signal before the start-up has finished would end it unsaved.
        QThread::msleep(500);
        if (!program.stop())
            std::fprintf(stderr, "bench_gui: tessaro did not end cleanly\n");
        if (run == 0)
            continue;
        t.shown.push_back((*shown - launched) / 1e6);
        if (drawn)
            t.drawn.push_back((*drawn - launched) / 1e6);
    }
    return t;
}

// The program started once on an empty history, its window open; then one
// foreign copy after another, as a person copies, each timed from xclip's
// launch to the list's redraw of the new top row.
std::vector<double> measureCopies(Program& program, int copies) {
    std::vector<double> out;
    QRandomGenerator random(7);
    QDir(program.history()).removeRecursively();
    if (program.start() < 0 || !program.waitMark("window-shown")) {
        std::fprintf(stderr, "bench_gui: tessaro does not start\n");
        std::exit(1);
    }
    QThread::msleep(300);
    for (int i = 1; i <= copies; ++i) {
        const int before = program.countMarks("clip-list-updated");
        auto xclip = std::make_unique<QProcess>();
        xclip->setStandardOutputFile(QProcess::nullDevice());
        const qint64 t0 = nowNs();
        xclip->start(QStringLiteral("xclip"),
                     {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                      QStringLiteral("clipboard"), QStringLiteral("-i")});
        if (!xclip->waitForStarted(kWaitMs)) {
            std::fprintf(stderr, "bench_gui: xclip does not start\n");
            std::exit(1);
        }
        xclip->write("copy " + QByteArray::number(i) + ' ' + QByteArray::number(random.generate()) +
                     " of the latency run\n");
        // No event loop runs here to send the text on its own.
        xclip->waitForBytesWritten(kWaitMs);
        xclip->closeWriteChannel();
        const auto drawn = program.waitMark("clip-list-updated", before + 1, 10000);
        // The program has read the text; the owner may go.
        xclip->kill();
        xclip->waitForFinished(kWaitMs);
        if (!drawn) {
            std::fprintf(stderr, "bench_gui: copy %d never reached the list; its trace:\n%s", i,
                         program.trace().constData());
            break;
        }
        out.push_back((*drawn - t0) / 1e6);
        QThread::msleep(100);
    }
    program.stop();
    return out;
}

void row(const char* what, const char* target, const Stats& s) {
    if (s.n == 0) {
        std::printf("| %-44s | %-8s | %9s | %9s | %9s | %4s |\n", what, target, "-", "-", "-", "-");
        return;
    }
    std::printf("| %-44s | %-8s | %6.1f ms | %6.1f ms | %6.1f ms | %4d |\n", what, target, s.median,
                s.min, s.max, s.n);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    int copies = 50;
    QString data = qEnvironmentVariable("TESSARO_BENCH_DIR", QDir::tempPath());
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = qBound(1, args[i + 1].toInt(), 100);
        else if (args[i] == QLatin1String("--copies"))
            copies = qBound(1, args[i + 1].toInt(), 1000);
        else if (args[i] == QLatin1String("--data"))
            data = args[i + 1];
    }

    // The 32,000-clip history is built once and kept; a run copies nothing,
    // the program works on it in place (it leaves a history it did not change
    // as it found it).
    const QString kept = data + QLatin1String("/tessaro-bench-gui-32000");
    const QString history32k = kept + QLatin1String("/data/Norvane/Tessaro/Clipboard/");
    if (!ensureHistory(history32k, kept + QLatin1String("/history.complete"), kHistoryClips))
        return 1;
    // Settings of earlier runs would carry their window placement over.
    QDir(kept + QLatin1String("/config")).removeRecursively();
    QDir(kept + QLatin1String("/state")).removeRecursively();

    XvfbSession xvfb(XvfbSession::WindowManager::Openbox);
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "bench_gui: no X server: %s\n", qPrintable(xvfb.errorString()));
        return 1;
    }
    QTemporaryDir scratch(QDir::tempPath() + QLatin1String("/tessaro-bench-gui-XXXXXX"));
    if (!scratch.isValid())
        return 1;

    StartTimes empty;
    {
        Program program(scratch.filePath(QStringLiteral("empty")));
        empty = measureStarts(program, runs, false);
    }
    StartTimes full;
    {
        // Before any copy: a clip on the clipboard at start-up would be
        // captured into (and trim) the big history.
        Program program(kept);
        full = measureStarts(program, runs, true);
        const int left = indexedClips(program.history());
        if (left != kHistoryClips)
            std::fprintf(stderr, "bench_gui: the history holds %d clips after the runs\n", left);
    }
    std::vector<double> latency;
    {
        Program program(scratch.filePath(QStringLiteral("latency")));
        latency = measureCopies(program, copies);
    }

    const Stats copy = stats(latency);
    std::printf("\n| %-44s | %-8s | %9s | %9s | %9s | %4s |\n", "measure", "target", "median",
                "min", "max", "runs");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", "----------------------------------------------",
                "----------", "-----------", "-----------", "-----------", "------");
    row("start-up, empty history: window shown", "< 400 ms", stats(empty.shown));
    row("start-up, 32,000 clips: window shown", "< 400 ms", stats(full.shown));
    row("start-up, 32,000 clips: first clips drawn", "< 600 ms", stats(full.drawn));
    row("foreign copy (xclip) to list redrawn", "< 50 ms", copy);
    std::printf("\ncopy to list redrawn: p95 %.1f ms over %d copies (from xclip's launch)\n",
                copy.p95, copy.n);
    return 0;
}
