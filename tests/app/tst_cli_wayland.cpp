// tessaro-cli capture and put on a Wayland compositor: a headless sway of the
// test's own, wl-copy and wl-paste as the foreign programs, and the data
// folder's files and `list` as the proof.

#include "platform/wayland/waylandclipboard.h"
#include "platform/wayland/waylandconnection.h"
#include "support/swaysession.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// Upper bound in milliseconds for every wait in this test: child start and end, the capture's
// banner, the index count and put's first line.
constexpr int kWaitMs = 10000;
// Set by main to a session that lives on its stack for the whole of qExec; initTestCase reads it
// to skip or fail.
tessaro::test::SwaySession* g_sway = nullptr;

QString cliProgram() {
    return QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli");
}

// A 40×30 dark green picture encoded as PNG in memory, used as the image clip that wl-copy offers
// as image/png.
QByteArray pngBytes() {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// Runs a child to its end while our event loop goes on (we may own the
// selection it reads).
bool finish(QProcess& p, int ms = kWaitMs) {
    // Polls every 5 ms with qWait rather than blocking, so queued events are still handled; on
    // timeout the child is killed, given 1 s to end, and false is returned.
    const QDeadlineTimer deadline(ms);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    if (p.state() == QProcess::NotRunning)
        return true;
    p.kill();
    p.waitForFinished(1000);
    return false;
}

} // namespace

class TestCliWayland : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_capture;
    QList<QProcess*> m_copiers;

    // The history lives under the data folder that environment() gives each child as
    // XDG_DATA_HOME, so indexCount and the secret scan read what the children wrote.
    QString historyFolder() const { return m_dir->filePath("data/Norvane/Tessaro/Clipboard/"); }

    // Every tessaro-cli child gets the XDG folders of this test's temporary directory, so each
    // test starts from an empty history and configuration.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", m_dir->filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_dir->filePath("config"));
        env.insert("XDG_STATE_HOME", m_dir->filePath("state"));
        env.insert("XDG_RUNTIME_DIR", m_dir->filePath("runtime"));
        // main sets QT_QPA_PLATFORM to offscreen for this process; dropping it and DISPLAY keeps
        // the children from inheriting that platform or reaching an X server.
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        return env;
    }

    // Returns standard output followed by standard error in one array; on a failed start or
    // timeout it returns a marker text instead, which fails any comparison, and leaves *code
    // untouched.
    QByteArray cli(const QStringList& args, int* code = nullptr) {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(cliProgram(), args);
        if (!p.waitForStarted(kWaitMs) || !finish(p))
            return "(tessaro-cli did not finish)";
        if (code)
            *code = p.exitCode();
        return p.readAllStandardOutput() + p.readAllStandardError();
    }

    // One entry per non-empty output line, split at tabs; the tests read column 1 as the kind code
    // and column 4 as the text, with row 0 the newest clip.
    QList<QStringList> list() {
        QList<QStringList> rows;
        for (const QByteArray& line : cli({"list"}).split('\n'))
            if (!line.isEmpty())
                rows << QString::fromUtf8(line).split('\t');
        return rows;
    }

    // The index as it is on disk: the number of clips once it is complete.
    int indexCount() const {
        QFile f(historyFolder() + "fat.ini");
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        // mid(10) skips the ten characters of "ClipCount="; a missing file or key counts as 0.
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.trimmed().startsWith("ClipCount="))
                return line.trimmed().mid(10).toInt();
        return 0;
    }

    // Waits for the exact count, so a surplus clip also ends in false once the deadline passes.
    bool waitForRows(int count) {
        const QDeadlineTimer deadline(kWaitMs);
        while (indexCount() != count) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    // Ready only once the capture has written "capturing into" to standard error; an early exit of
    // the child or the deadline returns false.
    bool startCapture(const QStringList& extra = {}) {
        m_capture = std::make_unique<QProcess>();
        m_capture->setProcessEnvironment(environment());
        m_capture->start(cliProgram(), QStringList{"capture"} + extra);
        if (!m_capture->waitForStarted(kWaitMs))
            return false;
        const QDeadlineTimer deadline(kWaitMs);
        while (!m_capture->readAllStandardError().contains("capturing into")) {
            if (deadline.hasExpired() || m_capture->state() != QProcess::Running)
                return false;
            m_capture->waitForReadyRead(50);
        }
        return true;
    }

    // --foreground keeps wl-copy running as the selection owner until another copy replaces it or
    // cleanup kills it; closing the write channel marks the end of the data. wl-copy runs with
    // this process's own environment.
    void wlCopy(const QStringList& args, const QByteArray& input) {
        auto* p = new QProcess(this);
        p->start(QStringLiteral("wl-copy"), QStringList{QStringLiteral("--foreground")} + args);
        QVERIFY(p->waitForStarted());
        p->write(input);
        p->closeWriteChannel();
        m_copiers << p;
    }

    QByteArray wlPaste(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("wl-paste"), args);
        if (!p.waitForStarted() || !finish(p))
            return "(wl-paste did not finish)";
        return p.readAllStandardOutput();
    }

private Q_SLOTS:
    void initTestCase() {
        if (g_sway->missing())
            QSKIP("sway is not installed (scripts/install-deps brings it)");
        QVERIFY2(g_sway->isRunning(), qPrintable(g_sway->errorString()));
    }

    // Each test gets a fresh temporary directory; the runtime folder is made owner-only, as an XDG
    // runtime directory must be.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath("runtime"));
        QFile::setPermissions(m_dir->filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The child processes are stopped before the temporary directory they write into is removed.
    void cleanup() {
        if (m_capture && m_capture->state() != QProcess::NotRunning) {
            m_capture->terminate();
            if (!m_capture->waitForFinished(kWaitMs))
                m_capture->kill();
        }
        m_capture.reset();
        for (QProcess* p : std::as_const(m_copiers)) {
            p->kill();
            p->waitForFinished();
            delete p;
        }
        m_copiers.clear();
        m_dir.reset();
    }

    // Text, rich text, a picture and a file list copied one after the other
    // arrive in the history in that order, each as its kind.
    void captureEveryKind() {
        QVERIFY(startCapture());
        const QString file = m_dir->filePath("notes.txt");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        struct Copy {
            QStringList args;
            QByteArray bytes;
            QString kind;
            // Kind codes as list prints them: 0 for text, 1 for picture, 2 for file list.
            QString shown; // the list's text column; empty: not looked at
        };
        const QList<Copy> copies = {
            {{}, "Grüße von Wayland", "0", "Grüße von Wayland"},
            // wl-copy offers text/html with its plain text: the clip is that text.
            {{"-t", "text/html"}, "<b>fett</b>", "0", "<b>fett</b>"},
            {{"-t", "image/png"}, pngBytes(), "1", {}},
            {{"-t", "text/uri-list"}, QUrl::fromLocalFile(file).toEncoded() + "\r\n", "2", file},
        };
        // Each copy must be in the index before the next replaces the selection, otherwise the
        // capture might see only the later one.
        for (int i = 0; i < copies.size(); ++i) {
            wlCopy(copies[i].args, copies[i].bytes);
            QVERIFY2(waitForRows(i + 1), qPrintable(QStringLiteral("copy %1").arg(i)));
        }
        const QList<QStringList> rows = list();
        QStringList seen;
        for (const QStringList& row : rows)
            seen << row.join(QLatin1Char(' '));
        const QByteArray all = seen.join(QStringLiteral(" | ")).toUtf8();
        for (int i = 0; i < copies.size(); ++i) {
            // The list is newest first, so copy i sits at row size−1−i: with four copies the first
            // text is row 3 and the file list row 0.
            const QStringList& row = rows[copies.size() - 1 - i];
            QVERIFY2(row.value(1) == copies[i].kind, all.constData());
            if (!copies[i].shown.isEmpty())
                QVERIFY2(row.value(4) == copies[i].shown, all.constData());
        }
        int code = -1;
        // The first copy, row 3 of the list, is fetched by that same number.
        QCOMPARE(cli({"get", "3"}, &code), QByteArray("Grüße von Wayland"));
        QCOMPARE(code, 0);
    }

    // A copy marked secret by its owner leaves nothing behind.
    void secretNotCaptured() {
        QVERIFY(startCapture());
        // A second connection of our own makes this process a selection owner the capture reads
        // from, like any foreign program.
        const std::shared_ptr<tessaro::platform::wayland::Connection> own =
            tessaro::platform::wayland::Connection::open();
        tessaro::platform::WaylandClipboard owner(
            tessaro::platform::WaylandClipboard::Selection::Clipboard, own);
        QVERIFY(owner.open());
        QVERIFY(owner.clear());
        owner.setData(QStringLiteral("text/plain;charset=utf-8"), "geheim");
        // The owner offers the password-manager hint beside the text.
        owner.setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        owner.close();
        // Our loop serves the capture's reads meanwhile; the next copy is captured.
        wlCopy({}, "danach");
        // Exactly one row after both copies: the secret one added nothing.
        QVERIFY(waitForRows(1));
        QCOMPARE(list().value(0).value(4), QStringLiteral("danach"));
        const QDir folder(historyFolder());
        // Every file in the history folder is searched, so the secret text is found in the index
        // as well as in any clip file.
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("geheim"), qPrintable(name));
        }
    }

    // put serves the clip to wl-paste and is not captured as a new copy; a
    // later foreign copy is.
    void putServedNotCaptured() {
        QVERIFY(startCapture());
        wlCopy({}, "erster");
        QVERIFY(waitForRows(1));
        wlCopy({}, "zweiter");
        QVERIFY(waitForRows(2));

        QProcess put;
        put.setProcessEnvironment(environment());
        // Row 1 is "erster", since "zweiter" is the newest at row 0.
        put.start(cliProgram(), {"put", "1", "--timeout", "20"});
        QVERIFY(put.waitForStarted(kWaitMs));
        const QDeadlineTimer deadline(kWaitMs);
        // put writes a line once it owns the clipboard; reading before that could reach the
        // foreign copy still held.
        while (!put.canReadLine() && !deadline.hasExpired() && put.state() == QProcess::Running)
            put.waitForReadyRead(50);
        QCOMPARE(put.readLine().trimmed(), QByteArray("ready"));
        // -n keeps wl-paste from appending a newline, so the bytes compare exactly.
        QCOMPARE(wlPaste({"-n"}), QByteArray("erster"));
        QVERIFY(wlPaste({"--list-types"}).startsWith("text/plain;charset=utf-8\n"));

        wlCopy({}, "dritter");
        QVERIFY(finish(put)); // put ends once another program takes the clipboard
        QCOMPARE(put.exitCode(), 0);
        // Three rows, not four: the clip put served was not taken as a new copy, while "dritter"
        // was.
        QVERIFY(waitForRows(3));
        const QList<QStringList> rows = list();
        QCOMPARE(rows.value(0).value(4), QStringLiteral("dritter"));
        QCOMPARE(rows.value(1).value(4), QStringLiteral("zweiter"));
        QCOMPARE(rows.value(2).value(4), QStringLiteral("erster"));
    }

    // Hot keys cannot be had on Wayland: capture says what to do instead.
    void hotKeysRefusedWithAdvice() {
        int code = -1;
        const QByteArray out = cli({"capture", "--hotkey", "paste1=Ctrl+Alt+1"}, &code);
        // Exit code 3 is the refusal, and the output must name the paste command as the way
        // instead.
        QCOMPARE(code, 3);
        QVERIFY2(out.contains("tessaro-cli paste N"), out.constData());
    }
};

int main(int argc, char** argv) {
    tessaro::test::SwaySession sway;
    g_sway = &sway;
    // Set before QGuiApplication is built, so this process runs offscreen; environment() removes
    // it again for the children.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestCliWayland tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cli_wayland.moc"
