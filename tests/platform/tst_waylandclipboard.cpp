// The Wayland selections against a real compositor: a headless sway of the
// test's own, with wl-copy and wl-paste as the foreign clients.

#include "platform/wayland/waylandclipboard.h"
#include "platform/wayland/waylandconnection.h"
#include "support/swaysession.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace tessaro::platform;

namespace {

tessaro::test::SwaySession* g_sway = nullptr;

const QStringList kWlCopyText = {QStringLiteral("text/plain"),
                                 QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("TEXT"),
                                 QStringLiteral("STRING"), QStringLiteral("UTF8_STRING")};

QByteArray pngBytes() {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestWaylandClipboard : public QObject {
    Q_OBJECT

    std::shared_ptr<wayland::Connection> m_connection;
    std::unique_ptr<WaylandClipboard> m_clipboard;
    std::unique_ptr<WaylandClipboard> m_primary;
    QList<QProcess*> m_copiers;

    // A foreign copy that stays on the selection until it is replaced.
    void wlCopy(const QStringList& args, const QByteArray& input) {
        auto* p = new QProcess(this);
        p->start(QStringLiteral("wl-copy"), QStringList{QStringLiteral("--foreground")} + args);
        QVERIFY(p->waitForStarted());
        p->write(input);
        p->closeWriteChannel();
        m_copiers << p;
    }

    // wl-paste, while our event loop keeps serving what we own.
    QByteArray wlPaste(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("wl-paste"), args);
        if (!p.waitForStarted())
            return "(wl-paste did not start)";
        QElapsedTimer t;
        t.start();
        while (p.state() != QProcess::NotRunning && t.elapsed() < 10000)
            QTest::qWait(5);
        return p.readAllStandardOutput();
    }

    WaylandClipboard& selection(bool primary) { return primary ? *m_primary : *m_clipboard; }

    static QStringList offered(Clipboard& c) {
        if (!c.open())
            return {QStringLiteral("(busy)")};
        const QStringList formats = c.formats();
        c.close();
        return formats;
    }

private Q_SLOTS:
    void initTestCase() {
        if (g_sway->missing())
            QSKIP("sway is not installed (scripts/install-deps brings it)");
        QVERIFY2(g_sway->isRunning(), qPrintable(g_sway->errorString()));
        m_connection = wayland::Connection::open();
        QVERIFY(m_connection->hasDataControl());
        QVERIFY(m_connection->hasPrimary());
        m_clipboard = std::make_unique<WaylandClipboard>(WaylandClipboard::Selection::Clipboard,
                                                         m_connection);
        m_primary =
            std::make_unique<WaylandClipboard>(WaylandClipboard::Selection::Primary, m_connection);
    }

    void cleanup() {
        for (QProcess* p : std::as_const(m_copiers)) {
            p->kill();
            p->waitForFinished();
            delete p;
        }
        m_copiers.clear();
    }

    void foreignCopy_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("primary");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QString>("read");
        QTest::newRow("text") << QStringList{} << QByteArray("plain text \xc3\xbc") << false
                              << kWlCopyText << QStringLiteral("text/plain;charset=utf-8");
        QTest::newRow("rich text") << QStringList{QStringLiteral("-t"), QStringLiteral("text/html")}
                                   << QByteArray("<p><b>bold</b></p>") << false
                                   << QStringList{QStringLiteral("text/html")} + kWlCopyText
                                   << QStringLiteral("text/html");
        QTest::newRow("picture") << QStringList{QStringLiteral("-t"), QStringLiteral("image/png")}
                                 << pngBytes() << false << QStringList{QStringLiteral("image/png")}
                                 << QStringLiteral("image/png");
        QTest::newRow("file list")
            << QStringList{QStringLiteral("-t"), QStringLiteral("text/uri-list")}
            << QByteArray("file:///tmp/a%20b.txt\r\nfile:///etc/hostname\r\n") << false
            << QStringList{QStringLiteral("text/uri-list")} + kWlCopyText
            << QStringLiteral("text/uri-list");
        QTest::newRow("primary") << QStringList{QStringLiteral("--primary")}
                                 << QByteArray("selected words") << true << kWlCopyText
                                 << QStringLiteral("text/plain");
    }

    // What another program copies arrives as a change, with its formats in the
    // owner's order and the bytes it wrote.
    void foreignCopy() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(bool, primary);
        QFETCH(QStringList, formats);
        QFETCH(QString, read);
        QSignalSpy spy(&selection(primary), &Clipboard::changed);
        wlCopy(args, input);
        WaylandClipboard& c = selection(primary);
        // The copy before may still be on its way out.
        QTRY_COMPARE(offered(c), formats);
        QVERIFY(!spy.isEmpty());
        QVERIFY(c.open());
        const std::optional<QByteArray> bytes = c.data(read);
        c.close();
        QVERIFY(bytes);
        QCOMPARE(*bytes, input);

        // The worker's reader sees the same content from its own thread.
        std::unique_ptr<Clipboard> reader = c.readerForWorker();
        std::optional<QByteArray> fromWorker;
        std::thread worker([&] {
            if (reader->open()) {
                fromWorker = reader->data(read, -1);
                reader->close();
            }
        });
        worker.join();
        QCOMPARE(fromWorker.value_or("(none)"), input);
    }

    // Several formats of one owner keep its order, the secret hint included,
    // which the capture reads to refuse the copy.
    void ownerOrderAndSecretHint() {
        const std::shared_ptr<wayland::Connection> other = wayland::Connection::open();
        WaylandClipboard owner(WaylandClipboard::Selection::Clipboard, other);
        QSignalSpy spy(m_clipboard.get(), &Clipboard::changed);
        QVERIFY(owner.open());
        QVERIFY(owner.clear());
        owner.setData(QStringLiteral("text/html"), "<i>pw</i>");
        owner.setData(QStringLiteral("text/plain;charset=utf-8"), "pw");
        owner.setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        owner.close();
        // The owner is in this process: a read would wait for it, so only the
        // format list is looked at here.
        QTRY_COMPARE(
            offered(*m_clipboard),
            (QStringList{QStringLiteral("text/html"), QStringLiteral("text/plain;charset=utf-8"),
                         QStringLiteral("x-kde-passwordManagerHint")}));
        QVERIFY(!spy.isEmpty());
    }

    void putReadBack_data() {
        QTest::addColumn<bool>("primary");
        QTest::newRow("clipboard") << false;
        QTest::newRow("primary") << true;
    }

    // What we put is served to other programs in our order, large content
    // included; our own write is announced once, and the next change is the
    // next foreign copy.
    void putReadBack() {
        QFETCH(bool, primary);
        WaylandClipboard& c = selection(primary);
        QSignalSpy spy(&c, &Clipboard::changed);
        QByteArray big(6 * 1024 * 1024, 'x');
        for (int i = 0; i < big.size(); i += 4096)
            big[i] = char('a' + (i / 4096) % 26);
        QVERIFY(c.open());
        QVERIFY(c.clear());
        QVERIFY(c.setData(QStringLiteral("text/plain;charset=utf-8"), "put \xc3\xa4"));
        QVERIFY(c.setData(QStringLiteral("text/html"), "<i>put</i>"));
        QVERIFY(c.setData(QStringLiteral("application/x-tessaro-test"), big));
        c.close();
        QCOMPARE(spy.count(), 1);

        const QStringList sel = primary ? QStringList{QStringLiteral("--primary")} : QStringList{};
        QCOMPARE(wlPaste(sel + QStringList{QStringLiteral("--list-types")}),
                 QByteArray("text/plain;charset=utf-8\ntext/html\napplication/x-tessaro-test\n"));
        QCOMPARE(wlPaste(sel + QStringList{QStringLiteral("-n"), QStringLiteral("-t"),
                                           QStringLiteral("text/html")}),
                 QByteArray("<i>put</i>"));
        QVERIFY(wlPaste(sel + QStringList{QStringLiteral("-t"),
                                          QStringLiteral("application/x-tessaro-test")}) == big);
        // Reading our own content does not wait on ourselves.
        QVERIFY(c.open());
        const std::optional<QByteArray> own = c.data(QStringLiteral("text/html"));
        c.close();
        QCOMPARE(own.value_or("(none)"), QByteArray("<i>put</i>"));

        wlCopy(sel, "after the put");
        QTRY_COMPARE(spy.count(), 2);
        QVERIFY(c.open());
        QCOMPARE(c.data(QStringLiteral("text/plain")).value_or("(none)"),
                 QByteArray("after the put"));
        c.close();
        QCOMPARE(spy.count(), 2);
    }

    // Reads stop at the caller's limit, and an owner that never writes is given
    // up in bounded time; its late answer into the closed pipe harms nobody.
    void boundedReads() {
        QSignalSpy spy(m_clipboard.get(), &Clipboard::changed);
        const QByteArray thousand(1000, 'k');
        wlCopy({}, thousand);
        QTRY_COMPARE(offered(*m_clipboard), kWlCopyText);
        QVERIFY(m_clipboard->open());
        const std::optional<QByteArray> capped =
            m_clipboard->data(QStringLiteral("text/plain"), 100);
        const bool tooLarge = m_clipboard->lastReadTooLarge();
        const std::optional<QByteArray> whole =
            m_clipboard->data(QStringLiteral("text/plain"), 1000);
        const bool wholeTooLarge = m_clipboard->lastReadTooLarge();
        const std::optional<QByteArray> absent = m_clipboard->data(QStringLiteral("image/png"));
        m_clipboard->close();
        QVERIFY(!capped);
        QVERIFY(tooLarge);
        QCOMPARE(whole.value_or(""), thousand);
        QVERIFY(!wholeTooLarge);
        QVERIFY(!absent);

        // An owner in this very thread cannot answer while we wait for it.
        const std::shared_ptr<wayland::Connection> other = wayland::Connection::open();
        WaylandClipboard owner(WaylandClipboard::Selection::Clipboard, other);
        spy.clear();
        QVERIFY(owner.open());
        QVERIFY(owner.clear());
        owner.setData(QStringLiteral("text/plain"), QByteArray(1 << 20, 's'));
        owner.close();
        QTRY_COMPARE(offered(*m_clipboard), QStringList{QStringLiteral("text/plain")});
        QVERIFY(m_clipboard->open());
        QElapsedTimer t;
        t.start();
        const std::optional<QByteArray> silent = m_clipboard->data(QStringLiteral("text/plain"));
        const qint64 waited = t.elapsed();
        const bool silentTooLarge = m_clipboard->lastReadTooLarge();
        m_clipboard->close();
        QVERIFY(!silent);
        QVERIFY2(waited < WaylandClipboard::kTransferDeadlineMs + 1000,
                 qPrintable(QString::number(waited)));
        QVERIFY(!silentTooLarge);
        // The owner now writes into a pipe nobody reads; it must survive that.
        QTest::qWait(200);
        QVERIFY(other->isConnected());
    }

    // No compositor at the given name: everything refuses, nothing crashes.
    void noCompositor() {
        const auto none = wayland::Connection::open(QStringLiteral("/nonexistent/wayland-9"));
        QVERIFY(!none->isConnected());
        WaylandClipboard c(WaylandClipboard::Selection::Clipboard, none);
        QVERIFY(!c.isConnected());
        QVERIFY(!c.open());
        QVERIFY(!c.clear());
        QVERIFY(!c.setData(QStringLiteral("text/plain"), "x"));
        std::unique_ptr<Clipboard> reader = c.readerForWorker();
        QVERIFY(reader->open());
        QVERIFY(reader->formats().isEmpty());
        QVERIFY(!reader->data(QStringLiteral("text/plain"), -1));
    }

    // Runs last: the compositor ends under a live connection. The loss is
    // reported, the selections refuse from then on, and a reader made before
    // gives up in bounded time.
    void compositorGoesAway() {
        QSignalSpy lost(m_connection.get(), &wayland::Connection::lost);
        wlCopy({}, "before the end");
        QTRY_COMPARE(offered(*m_clipboard), kWlCopyText);
        std::unique_ptr<Clipboard> reader = m_clipboard->readerForWorker();
        cleanup(); // wl-copy goes first, so no one serves the offer
        g_sway->stop();
        QTRY_VERIFY(!lost.isEmpty());
        QVERIFY(!m_connection->isConnected());
        QVERIFY(!m_clipboard->open());
        QVERIFY(!m_primary->open());
        QVERIFY(reader->open());
        QElapsedTimer t;
        t.start();
        QVERIFY(!reader->data(QStringLiteral("text/plain"), -1));
        QVERIFY(t.elapsed() < WaylandClipboard::kTransferDeadlineMs + 1000);
    }
};

int main(int argc, char** argv) {
    tessaro::test::SwaySession sway;
    g_sway = &sway;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestWaylandClipboard tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_waylandclipboard.moc"
