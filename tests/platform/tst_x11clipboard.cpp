// The X11 clipboard against real foreign owners and readers on a private Xvfb:
// the scriptable clipowner (well-behaved, silent, garbage) and xclip.

#include "platform/x11/x11clipboard.h"
#include "support/clipownerprocess.h"
#include "support/x11testmain.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>

using tessaro::platform::X11Clipboard;
using tessaro::test::ClipOwnerProcess;

namespace {

// Reads the CLIPBOARD through xclip while our event loop keeps running, so that
// our own Qt window can answer it.
QByteArray xclipOut(const QString& target) {
    // The loop below waits with QTest::qWait rather than waitForFinished, so that Qt keeps
    // handling events and our own window can serve xclip's request; after 10 s it gives up and
    // returns whatever xclip printed so far. A process that fails to start is already NotRunning,
    // so the result is then empty.
    QProcess p;
    QStringList args{"-o", "-selection", "clipboard"};
    // An empty target adds no -t, so xclip picks its own default; the "text" row of
    // ownWriteIsNoticedOnceAndServed relies on this.
    if (!target.isEmpty())
        args << "-t" << target;
    p.start("xclip", args);
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 10000)
        QTest::qWait(10);
    return p.readAllStandardOutput();
}

QByteArray pngBytes() {
    // The 40×20 size is checked again after decoding in imageFromForeignOwner, so the two must
    // stay equal.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An owner on its own connection and thread that answers the first data request
// only after the reader has given up, and later ones at once: a late answer
// must never be taken for the answer to a later request.
class LateOwner {
public:
    // Connects to the display named by DISPLAY; start() reports a failed connection.
    LateOwner() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~LateOwner() {
        // run() checks m_stop at least every 50 ms, so the join returns soon; it must come before
        // xcb_disconnect because the thread still uses m_c.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_c);
    }

    // The owner is a 1×1 input-only window on the root. Ownership is claimed and flushed before
    // the thread starts, so a reader that asks right after start() already finds this owner.
    bool start() {
        if (xcb_connection_has_error(m_c))
            return false;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window,
                          xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = intern("CLIPBOARD");
        m_targets = intern("TARGETS");
        m_text = intern("UTF8_STRING");
        xcb_set_selection_owner(m_c, m_window, m_clipboard, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        m_thread = std::thread([this] { run(); });
        return true;
    }

private:
    xcb_atom_t intern(const char* name) {
        // On a failed reply the atom is XCB_NONE; xcb replies are malloc'd, hence free.
        auto* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    }

    // `first` lives on this thread only and is passed to answer() by reference, so only the first
    // text request gets the late "stale" answer.
    void run() {
        bool first = true;
        while (!m_stop) {
            pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&p, 1, 50);
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                // The 0x7f mask clears the bit that marks events delivered through SendEvent.
                if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    answer(reinterpret_cast<xcb_selection_request_event_t*>(e), first);
                free(e);
            }
        }
    }

    void answer(const xcb_selection_request_event_t* req, bool& first) {
        // The notice echoes the request's requestor, selection, target, property and time, which
        // is how a reader matches it to its request.
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.requestor = req->requestor;
        n.selection = req->selection;
        n.target = req->target;
        n.property = req->property;
        n.time = req->time;
        // TARGETS lists a single 32-bit atom, UTF8_STRING; the test later expects exactly that
        // list back.
        if (req->target == m_targets) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, req->property,
                                XCB_ATOM_ATOM, 32, 1, &m_text);
        } else if (req->target == m_text) {
            const char* text = first ? "stale" : "fresh";
            // The later answer comes a little after the late one, so that a reader
            // that took the late notice would find "stale" in its property.
            std::this_thread::sleep_for(std::chrono::milliseconds(first ? 450 : 100));
            first = false;
            // Five bytes in 8-bit format, the length of both "stale" and "fresh".
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, req->property, m_text,
                                8, 5, text);
        } else {
            // Any other target is refused with property None.
            n.property = XCB_NONE;
        }
        xcb_send_event(m_c, 0, req->requestor, 0, reinterpret_cast<const char*>(&n));
        xcb_flush(m_c);
    }

    xcb_connection_t* m_c;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE, m_targets = XCB_NONE, m_text = XCB_NONE;
    // Atomic because the destructor writes it on the test thread while run() reads it on the owner
    // thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

class TestX11Clipboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatsInOwnersOrder_data();
    void formatsInOwnersOrder();
    void textFromXclip();
    void imageFromForeignOwner();
    void silentOwnerIsGivenUp();
    void garbageOwnerGivesNothing();
    void lateAnswerIsNotTakenForALaterOne();
    void incrTransferHonoursLimit_data();
    void incrTransferHonoursLimit();
    void foreignChangesAreNoticed();
    void contentAlreadyReadIsNotAnnouncedAgain();
    void ownWriteIsNoticedOnceAndServed_data();
    void ownWriteIsNoticedOnceAndServed();
    void writeRightAfterAForeignOwner();
    void withoutDisplay();
};

// Each row gives the clipowner arguments and the format list the reader must report, in the order
// the owner offered them.
void TestX11Clipboard::formatsInOwnersOrder_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("formats");
    QTest::newRow("rtf before text")
        << QStringList{"--offer", "text/rtf={\\rtf1 hi}", "--offer", "UTF8_STRING=hi"}
        << QStringList{"text/rtf", "UTF8_STRING"};
    QTest::newRow("text before rtf")
        << QStringList{"--offer", "UTF8_STRING=hi", "--offer", "text/rtf={\\rtf1 hi}"}
        << QStringList{"UTF8_STRING", "text/rtf"};
    QTest::newRow("secret hint") << QStringList{"--offer", "UTF8_STRING=hunter2", "--secret"}
                                 << QStringList{"UTF8_STRING", "x-kde-passwordManagerHint"};
}

void TestX11Clipboard::formatsInOwnersOrder() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, formats);
    ClipOwnerProcess owner;
    QVERIFY(owner.start(args));
    X11Clipboard cb;
    QVERIFY(cb.open());
    QCOMPARE(cb.formats(), formats);
    // The secret row offers "hunter2" and the others "hi", so the expected bytes follow the
    // arguments.
    QCOMPARE(cb.data("UTF8_STRING"),
             std::optional<QByteArray>(args.contains("--secret") ? "hunter2" : "hi"));
    // TARGETS is how the format list is obtained, but it is not served as content.
    QCOMPARE(cb.data("TARGETS"), std::nullopt);
    QCOMPARE(cb.data("text/html"), std::nullopt); // not offered
    QVERIFY(!cb.open());                          // opens do not nest
    cb.close();
    QCOMPARE(cb.formats(), QStringList()); // only while open
}

void TestX11Clipboard::textFromXclip() {
    // Non-ASCII letters and a newline check that the bytes pass through unchanged.
    const QByteArray text = "Grüße aus xclip\nzweite Zeile";
    X11Clipboard cb;
    QSignalSpy spy(&cb, &X11Clipboard::changed);
    QProcess xclip;
    xclip.start("xclip", {"-i", "-selection", "clipboard"});
    QVERIFY(xclip.waitForStarted());
    xclip.write(text);
    xclip.closeWriteChannel();
    QVERIFY(xclip.waitForFinished(5000));
    // The child that serves the selection may take it only after the parent exits.
    QTRY_VERIFY(spy.count() >= 1);

    QVERIFY(cb.open());
    QVERIFY(cb.formats().contains("UTF8_STRING"));
    QCOMPARE(cb.data("UTF8_STRING"), std::optional(text));
    cb.close();
}

void TestX11Clipboard::imageFromForeignOwner() {
    QTemporaryDir dir;
    const QString file = dir.filePath("p.png");
    const QByteArray png = pngBytes();
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(png);
    f.close();

    ClipOwnerProcess owner;
    // The value after "@" names a file, so the owner serves the PNG written above rather than
    // inline text.
    QVERIFY(owner.start({"--offer", "image/png=@" + file}));
    X11Clipboard cb;
    QVERIFY(cb.open());
    QCOMPARE(cb.formats(), QStringList{"image/png"});
    const auto bytes = cb.data("image/png");
    QCOMPARE(bytes, std::optional(png));
    QCOMPARE(QImage::fromData(*bytes).size(), QSize(40, 20));
    cb.close();
}

void TestX11Clipboard::silentOwnerIsGivenUp() {
    X11Clipboard cb;
    {
        ClipOwnerProcess owner;
        QVERIFY(owner.start({"--never-answer", "--offer", "UTF8_STRING=never"}));
        QElapsedTimer t;
        t.start();
        // The silent owner leaves both the format list empty and the read empty; the 1000 ms check
        // below bounds all four waits together.
        QVERIFY(cb.open());
        QCOMPARE(cb.formats(), QStringList());
        QCOMPARE(cb.data("UTF8_STRING"), std::nullopt);
        cb.close();
        QVERIFY(cb.open()); // a fresh open asks again
        QCOMPARE(cb.data("UTF8_STRING"), std::nullopt);
        cb.close();
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    }
    // The silent owner is gone at the end of the scope above; a normal owner afterwards must work
    // on the same object.
    ClipOwnerProcess owner;
    QVERIFY(owner.start({"--offer", "UTF8_STRING=answered"}));
    QVERIFY(cb.open());
    QCOMPARE(cb.formats(), QStringList{"UTF8_STRING"});
    QCOMPARE(cb.data("UTF8_STRING"), std::optional<QByteArray>("answered"));
    cb.close();
}

void TestX11Clipboard::garbageOwnerGivesNothing() {
    ClipOwnerProcess owner;
    QVERIFY(owner.start({"--garbage", "--offer", "UTF8_STRING=x", "--offer", "text/rtf=y"}));
    X11Clipboard cb;
    QElapsedTimer t;
    t.start();
    // Three turns: 32-bit integers, a property never written, a refusal.
    for (int turn = 0; turn < 3; ++turn) {
        QVERIFY(cb.open());
        QCOMPARE(cb.data("UTF8_STRING"), std::nullopt);
        cb.close();
    }
    QVERIFY(cb.open());
    // The format query is asked after the three data turns, so it gets the wrong-type target list
    // rather than one of the earlier answers.
    QCOMPARE(cb.formats(), QStringList()); // a target list of the wrong type
    cb.close();
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
}

void TestX11Clipboard::lateAnswerIsNotTakenForALaterOne() {
    LateOwner owner;
    QVERIFY(owner.start());
    X11Clipboard cb;
    QVERIFY(cb.open());
    QCOMPARE(cb.data("UTF8_STRING"), std::nullopt); // given up before "stale" comes
    cb.close();
    // The second read gets "fresh" only if the stale notice, which arrives first, is not taken as
    // its answer.
    QVERIFY(cb.open());
    QCOMPARE(cb.data("UTF8_STRING"), std::optional<QByteArray>("fresh"));
    QCOMPARE(cb.formats(), QStringList{"UTF8_STRING"});
    cb.close();
}

void TestX11Clipboard::incrTransferHonoursLimit_data() {
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("read");
    // 5 × 1024 × 1024 = 5242880 bytes; the rows test no limit, a limit of exactly that size, one
    // byte less, and 1 MB.
    constexpr qsizetype size = 5 * 1024 * 1024;
    QTest::newRow("no limit") << qsizetype(-1) << true;
    QTest::newRow("limit equals size") << size << true;
    QTest::newRow("one byte short") << size - 1 << false;
    QTest::newRow("1 MB") << qsizetype(1024 * 1024) << false;
}

void TestX11Clipboard::incrTransferHonoursLimit() {
    QFETCH(qsizetype, limit);
    QFETCH(bool, read);
    QTemporaryDir dir;
    QByteArray big(5 * 1024 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same random bytes on every run; fillRange writes 5242880 / 4 =
    // 1310720 words, which covers the whole array.
    QRandomGenerator rng(7);
    rng.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    QFile f(dir.filePath("big"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(big);
    f.close();

    ClipOwnerProcess owner;
    QVERIFY(owner.start({"--offer", "application/octet-stream=@" + f.fileName()}));
    X11Clipboard cb;
    QVERIFY(cb.open());
    QElapsedTimer t;
    t.start();
    const auto bytes = cb.data("application/octet-stream", limit);
    const qint64 ms = t.elapsed();
    QCOMPARE(bytes.has_value(), read);
    if (read)
        QVERIFY(*bytes == big);
    // The time is only logged, not checked.
    qInfo("5 MB INCR read with limit %lld: %lld ms", qlonglong(limit), qlonglong(ms));
    // An abandoned transfer leaves nothing behind that disturbs the next read.
    QCOMPARE(cb.data("application/octet-stream").has_value(), true);
    cb.close();
}

void TestX11Clipboard::foreignChangesAreNoticed() {
    X11Clipboard cb;
    QSignalSpy spy(&cb, &X11Clipboard::changed);
    ClipOwnerProcess first;
    // With --exit-on-loss the first owner quits when the second takes the selection; an exit code
    // of 0 is checked below.
    QVERIFY(first.start({"--offer", "UTF8_STRING=one", "--exit-on-loss"}));
    QTRY_COMPARE(spy.count(), 1);
    ClipOwnerProcess second;
    QVERIFY(second.start({"--offer", "UTF8_STRING=two"}));
    QTRY_COMPARE(spy.count(), 2);
    QTRY_COMPARE(first.process().state(), QProcess::NotRunning);
    QCOMPARE(first.process().exitCode(), 0);
}

void TestX11Clipboard::contentAlreadyReadIsNotAnnouncedAgain() {
    // A reader that got to a new content before its notice was handled has read
    // it already: the notice must not make it read the same content twice.
    X11Clipboard cb;
    QSignalSpy spy(&cb, &X11Clipboard::changed);
    ClipOwnerProcess owner;
    QVERIFY(owner.start({"--offer", "text/rtf={\\rtf1 once}"}));
    QVERIFY(cb.open());
    QCOMPARE(cb.formats(), QStringList{"text/rtf"});
    QVERIFY(cb.data(QStringLiteral("text/rtf")).has_value());
    cb.close();
    // The wait lets the event loop deliver the ownership notice that arrived before the read; it
    // must be dropped.
    QTest::qWait(300);
    QCOMPARE(spy.count(), 0);
    // A change after the read is news.
    ClipOwnerProcess next;
    QVERIFY(next.start({"--offer", "text/rtf={\\rtf1 twice}"}));
    QTRY_COMPARE(spy.count(), 1);
}

void TestX11Clipboard::ownWriteIsNoticedOnceAndServed_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("xclipTarget");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text") << "text/plain;charset=utf-8"
                          << "" << QByteArray("Grüße, clip");
    QTest::newRow("uri list") << "text/uri-list"
                              << "text/uri-list"
                              << QByteArray("file:///tmp/a%20b.txt\r\nfile:///tmp/c\r\n");
    QTest::newRow("gnome copied files")
        << "x-special/gnome-copied-files"
        << "x-special/gnome-copied-files" << QByteArray("copy\nfile:///tmp/a%20b.txt");
    QTest::newRow("png") << "image/png"
                         << "image/png" << pngBytes();
}

void TestX11Clipboard::ownWriteIsNoticedOnceAndServed() {
    QFETCH(QString, format);
    QFETCH(QString, xclipTarget);
    QFETCH(QByteArray, bytes);

    X11Clipboard cb;
    QVERIFY(cb.isConnected());
    // insideClose records, for each changed signal, whether it was emitted synchronously inside
    // close(). Exactly one notice, emitted there, is expected.
    bool insideClose = false;
    QList<bool> notices;
    connect(&cb, &X11Clipboard::changed, this, [&] { notices << insideClose; });

    QVERIFY(cb.open());
    QVERIFY(cb.clear());
    QVERIFY(cb.setData(format, bytes));
    QVERIFY(cb.setData("text/rtf", "{\\rtf1 second format}"));
    insideClose = true;
    cb.close();
    insideClose = false;
    QCOMPARE(notices, QList<bool>{true});
    QTest::qWait(300);
    QCOMPARE(notices.size(), 1); // the server's notice of our ownership is not passed on

    // Reading back our own content must not ask our own Qt window, which cannot
    // answer while the read waits.
    QVERIFY(cb.open());
    // Formats come back in the order setData was called.
    QCOMPARE(cb.formats(), (QStringList{format, "text/rtf"}));
    QCOMPARE(cb.data(format), std::optional(bytes));
    cb.close();

    QCOMPARE(xclipOut(xclipTarget), bytes);
    QCOMPARE(xclipOut("text/rtf"), QByteArray("{\\rtf1 second format}"));
    QCOMPARE(notices.size(), 1);

    // A foreign owner after our write is a change again.
    ClipOwnerProcess owner;
    QVERIFY(owner.start({"--offer", "UTF8_STRING=foreign"}));
    QTRY_COMPARE(notices.size(), 2);
    QCOMPARE(notices.last(), false);
    QVERIFY(cb.open());
    QCOMPARE(cb.data("UTF8_STRING"), std::optional<QByteArray>("foreign"));
    cb.close();
}

void TestX11Clipboard::writeRightAfterAForeignOwner() {
    X11Clipboard cb;
    QSignalSpy spy(&cb, &X11Clipboard::changed);
    auto write = [&](const QByteArray& text) {
        QVERIFY(cb.open());
        QVERIFY(cb.clear());
        QVERIFY(cb.setData("text/plain", text));
        cb.close();
    };
    write("ours before");
    QCOMPARE(spy.count(), 1);
    ClipOwnerProcess owner;
    QVERIFY(owner.start({"--offer", "UTF8_STRING=foreign", "--exit-on-loss"}));
    // No event loop in between: Qt has not yet seen the foreign ownership.
    // Qt's write is refused at first (its time is older than the foreign owner's).
    QTest::ignoreMessage(QtWarningMsg,
                         "QXcbClipboard::setMimeData: Cannot set X11 selection owner");
    write("ours after");
    // The count is taken here because the foreign notice may arrive before or after ours; the 300
    // ms wait below checks that none follows. The foreign owner exiting on loss confirms that our
    // write took the selection in the end.
    const int notices = spy.count();
    QVERIFY(notices >= 2); // ours inside close(), the foreign one at the latest then
    QCOMPARE(xclipOut(""), QByteArray("ours after"));
    QTRY_COMPARE(owner.process().state(), QProcess::NotRunning);
    QTest::qWait(300);
    QCOMPARE(spy.count(), notices);
}

void TestX11Clipboard::withoutDisplay() {
    const QByteArray display = qgetenv("DISPLAY");
    // DISPLAY is cleared only while the clipboard is constructed and is set again at once, so
    // later tests keep their display.
    qunsetenv("DISPLAY");
    X11Clipboard cb;
    qputenv("DISPLAY", display);
    QVERIFY(!cb.isConnected());
    QVERIFY(!cb.open());
    QCOMPARE(cb.formats(), QStringList());
    QCOMPARE(cb.data("UTF8_STRING"), std::nullopt);
}

TESSARO_X11_TEST_MAIN(TestX11Clipboard)
#include "tst_x11clipboard.moc"
