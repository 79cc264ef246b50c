// How long the main thread is held up by capture, on a private Xvfb with the
// program's own pieces: the X11 desktop, the capture hook and the history in a
// temporary folder. A 1 ms timer on the main thread records the longest gap
// between its ticks (the longest stall) while
//   - a foreign owner takes the CLIPBOARD 1,000 times a second, answering
//     every read with a short text of its own (the flood), and
//   - an owner offers one big text, read through INCR.
// During the flood a client thread sends "add" requests, as tessaro-cli sends
// them, to the program's socket twice a second (the collections tree and the
// request handler are the program's own) and times each answer; a few runs of
// the real tessaro-cli add are timed too, from start to exit.
// Prints the longest stall, how many clips were captured and the answer times.
//
// Usage: bench_capture_stall [--flood-seconds N] [--text-mb N]
// (defaults 5 s and 200 MB; the figures in docs/ use --flood-seconds 30)

#include "clips/capturehook.h"
#include "clips/clipgroup.h"
#include "clips/collectionstree.h"
#include "platform/registry.h"
#include "platform/x11/x11desktop.h"
#include "settings/reginistorage.h"
#include "shell/startup/collectioncommands.h"
#include "shell/startup/instance.h"
#include "support/clipownerprocess.h"
#include "support/xvfbsession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace tessaro;

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
}

// A foreign owner on a thread of its own: takes the CLIPBOARD every
// millisecond and answers TARGETS and UTF8_STRING with its change count.
class Flood {
public:
    explicit Flood(int seconds) : m_seconds(seconds) { m_thread = std::thread([this] { run(); }); }
    ~Flood() { m_thread.join(); }
    bool done() const { return m_done; }
    int changes() const { return m_changes; }

private:
    void run() {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
        const xcb_atom_t targets = intern(c, "TARGETS");
        const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
        QElapsedTimer t;
        t.start();
        qint64 next = 0;
        while (t.elapsed() < m_seconds * 1000) {
            if (t.elapsed() >= next) {
                xcb_set_selection_owner(c, w, clipboard, XCB_CURRENT_TIME);
                ++m_changes;
                next += 1;
            }
            xcb_flush(c);
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    answer(c, reinterpret_cast<xcb_selection_request_event_t*>(e), targets, utf8);
                std::free(e);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        xcb_disconnect(c);
        m_done = true;
    }
    void answer(xcb_connection_t* c, const xcb_selection_request_event_t* r, xcb_atom_t targets,
                xcb_atom_t utf8) {
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r->time;
        n.requestor = r->requestor;
        n.selection = r->selection;
        n.target = r->target;
        n.property = r->property;
        if (r->target == targets) {
            const xcb_atom_t list[2] = {targets, utf8};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM,
                                32, 2, list);
        } else if (r->target == utf8) {
            const QByteArray text = "flood change " + QByteArray::number(m_changes.load());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, utf8, 8,
                                uint32_t(text.size()), text.constData());
        } else {
            n.property = XCB_NONE;
        }
        xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<char*>(&n));
    }

    int m_seconds;
    std::atomic<bool> m_done = false;
    std::atomic<int> m_changes = 0;
    std::thread m_thread;
};

// The longest gap between ticks of a 1 ms timer on the main thread.
class StallProbe {
public:
    StallProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart());
        });
    }
    void start() {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Sends an "add" request to the program's socket every 500 ms from a thread
// of its own, as tessaro-cli does, and keeps the time each answer took.
class AddClient {
public:
    explicit AddClient(QString socket) : m_socket(std::move(socket)) {
        m_thread = std::thread([this] { run(); });
    }
    ~AddClient() {
        m_stop = true;
        m_thread.join();
    }
    std::vector<qint64> times() const {
        std::lock_guard lock(m_mutex);
        return m_times;
    }
    int failures() const { return m_failures; }

private:
    void run() {
        for (int n = 0; !m_stop; ++n) {
            const QByteArray text = "routed add " + QByteArray::number(n);
            QElapsedTimer t;
            t.start();
            TInstanceReply reply;
            const bool sent = TInstance::Send(m_socket,
                                              {cli::AddCommand, QStringLiteral("Clipboard"),
                                               QString::fromLatin1(text.toBase64())},
                                              &reply, 10000);
            const qint64 ms = t.elapsed();
            if (!sent || reply.Code != 0)
                ++m_failures;
            {
                std::lock_guard lock(m_mutex);
                m_times.push_back(ms);
            }
            for (int i = 0; i < 50 && !m_stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    QString m_socket;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_failures = 0;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_times;
    std::thread m_thread;
};

QString figures(std::vector<qint64> v) {
    if (v.empty())
        return QStringLiteral("none");
    std::sort(v.begin(), v.end());
    return QStringLiteral("%1 answers, median %2 ms, 90th percentile %3 ms, longest %4 ms")
        .arg(v.size())
        .arg(v[v.size() / 2])
        .arg(v[v.size() * 9 / 10])
        .arg(v.back());
}

void spin(const std::function<bool()>& done, int maxMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < maxMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv) {
    int floodSeconds = 5;
    int textMb = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--flood-seconds"))
            floodSeconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--text-mb"))
            textMb = std::atoi(argv[i + 1]);
    }
    test::XvfbSession xvfb(test::XvfbSession::WindowManager::None);
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "no X server: %s\n", qPrintable(xvfb.errorString()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The program's socket, and tessaro-cli's settings and data, in folders of
    // this run.
    QTemporaryDir root;
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("share")).toLocal8Bit());
    QGuiApplication app(argc, argv);
    TDataFolders folders{root.path() + QStringLiteral("/data/")};
    const auto desktop = platform::makeX11Desktop();
    TClipServices services;
    services.Clipboard = desktop->clipboard.get();
    // The program's collections tree; its history is the one captured into.
    platform::Registry registry;
    TRegIniStorage storage(registry, TRegIniStorage::skRegistry);
    TCollectionsTree tree(services, folders, storage);
    tree.LoadParams();
    TClipGroup* history = tree.HistoryGroup();
    history->MaxClips = 100;
    TCaptureHook hook(*desktop->clipboard, history);
    // The program's answer to tessaro-cli, on its own socket.
    TCollectionCommands commands([&] { return &tree; }, nullptr);
    TInstance instance;
    if (instance.Start() != TInstance::irPrimary) {
        std::fprintf(stderr, "the socket cannot be made in %s\n", qPrintable(runtime));
        return 1;
    }
    instance.SetMessageHandler([&](const QStringList& m) { return commands.Handle(m); });
    StallProbe probe;
    int captures = 0;
    QObject::connect(&hook, &TCaptureHook::captureFinished, [&] { ++captures; });
    // tessaro-cli add from start to exit, the program's answer included.
    const auto runCli = [&](const QByteArray& text) -> qint64 {
        QElapsedTimer t;
        t.start();
        QProcess cli;
        cli.start(QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli"), {QStringLiteral("add")});
        cli.write(text);
        cli.closeWriteChannel();
        spin([&] { return cli.state() == QProcess::NotRunning; }, 20000);
        return cli.exitCode() == 0 && cli.exitStatus() == QProcess::NormalExit ? t.elapsed() : -1;
    };
    std::vector<qint64> cliQuiet;
    for (int i = 0; i < 3; ++i)
        cliQuiet.push_back(runCli("quiet " + QByteArray::number(i)));

    {
        probe.start();
        Flood flood(floodSeconds);
        spin([&] { return flood.done(); }, floodSeconds * 1000 + 5000);
        spin([&] { return !hook.busy(); }, 10000);
        std::printf("flood: %d changes in %d s; %d captures; longest main-thread stall %lld ms\n",
                    flood.changes(), floodSeconds, captures, probe.longest());
    }
    {
        // The same flood again, with the requests: their answers are timed,
        // and the stall is told apart (an add is written while it is answered).
        captures = 0;
        probe.start();
        Flood flood(floodSeconds);
        AddClient client(instance.SocketPath());
        std::vector<qint64> cliFlood;
        QElapsedTimer sinceCli;
        sinceCli.start();
        spin(
            [&] {
                // Three runs of the tool spread over the flood.
                if (!flood.done() && cliFlood.size() < 3 &&
                    sinceCli.elapsed() > floodSeconds * 1000 / 4) {
                    cliFlood.push_back(runCli("flood " + QByteArray::number(cliFlood.size())));
                    sinceCli.restart();
                }
                return flood.done();
            },
            floodSeconds * 1000 + 5000);
        const std::vector<qint64> answers = client.times();
        const int failures = client.failures();
        spin([&] { return !hook.busy(); }, 10000);
        std::printf("flood with routed adds: %d captures; longest main-thread stall %lld ms\n",
                    captures, probe.longest());
        std::printf("routed add during the flood: %s; %d failed\n", qPrintable(figures(answers)),
                    failures);
        const auto list = [](const std::vector<qint64>& v) {
            QStringList out;
            for (qint64 ms : v)
                out << (ms < 0 ? QStringLiteral("failed") : QString::number(ms));
            return out.join(QStringLiteral(", "));
        };
        std::printf("tessaro-cli add, start to exit: quiet %s ms; during the flood %s ms\n",
                    qPrintable(list(cliQuiet)), qPrintable(list(cliFlood)));
    }
    if (textMb > 0) {
        const QString path = root.filePath(QStringLiteral("big.txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray line(1023, 'x');
        for (int i = 0; i < textMb * 1024; ++i)
            f.write(line + '\n');
        f.close();
        const TClip* before = history->Count() ? history->Clip(0) : nullptr;
        QElapsedTimer t;
        t.start();
        // The owner is started by hand: ClipOwnerProcess::start() would wait
        // on this thread, which is what is measured.
        QProcess owner;
        owner.start(test::ClipOwnerProcess::program(), {"--offer", "UTF8_STRING=@" + path});
        probe.start();
        const auto captured = [&] { return history->Count() && history->Clip(0) != before; };
        // Over when the capture of the text has run, with a clip or without.
        bool started = false;
        spin(
            [&] {
                started = started || hook.busy();
                return (captured() || started) && !hook.busy();
            },
            60000);
        owner.kill();
        owner.waitForFinished();
        std::printf("%d MB text: captured %s in %lld ms; longest main-thread stall %lld ms\n",
                    textMb, captured() ? "yes" : "no", t.elapsed(),
                    probe.longest());
    }
    return 0;
}
