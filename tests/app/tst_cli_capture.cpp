// tessaro-cli end to end on a private X server: `capture` runs as a child process
// against foreign clipboard owners (xclip, clipowner), and the results are read
// back through the files of the data folder and through `list` / `get` / `put`.

#include "support/clipownerprocess.h"
#include "support/fixtures.h"
#include "support/x11testmain.h"
#include "viewer/metafile/metafileplayer.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using tessaro::test::ClipOwnerProcess;

namespace {

// Upper bound in milliseconds for every wait on a child process, on the index reaching a count,
// and on the start line of `capture` or `put`; `finish` also uses it when no other limit is given.
constexpr int kWaitMs = 8000;

// One clip line of fat.ini as `readIndex` splits it: kind, thumbnail file, clip file, and a fourth
// field that sets `complete` only when it is "0". The tests expect kind 0 for text, 1 for a
// picture, 2 for a file list, 4 for RTF offered first and 5 for a metafile.
struct IndexEntry {
    int kind = -1;
    QString thumb;
    QString file;
    bool complete = false;
};

// `code` stays -1 when `cli` gave up on a child that did not finish, and also when the child
// crashed; `out` and `err` are then empty or partial.
struct CliResult {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

QString cliProgram() {
    return QStringLiteral(TESSARO_BIN_DIR "/tessaro-cli");
}

// The picture is one solid colour, so `image` can check that the centre pixel survives the round
// trip. A zero width or height gives a null image, which saves nothing, so the bytes come back
// empty.
QByteArray pngBytes(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkMagenta);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// True only when the file opened and every byte was written. WriteOnly truncates, which is what
// lets `damagedIndexLosesNothing` replace fat.ini with its first half.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A missing file and an empty file both give empty bytes; `readIndex` then finds no count and
// returns no entries.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits for a short-lived child without blocking forever.
bool finish(QProcess& p, int ms = kWaitMs) {
    // A child that has already ended counts as finished even if it failed; callers check
    // `exitCode` themselves.
    if (p.state() == QProcess::NotRunning)
        return true;
    if (p.waitForFinished(ms))
        return true;
    // On timeout the child is killed and given a second to be reaped before failure is reported.
    p.kill();
    p.waitForFinished(1000);
    return false;
}

// Sets the CLIPBOARD through xclip; xclip's forked child keeps serving it.
bool xclipIn(const QByteArray& bytes, const QString& target = QString()) {
    QProcess p;
    QStringList args{"-selection", "clipboard", "-i"};
    // An empty target leaves the type to xclip.
    if (!target.isEmpty())
        args << "-t" << target;
    p.start("xclip", args);
    if (!p.waitForStarted(kWaitMs))
        return false;
    p.write(bytes);
    // Closing stdin ends xclip's input, so its parent can exit; `finish` waits for that parent
    // only.
    p.closeWriteChannel();
    return finish(p) && p.exitCode() == 0;
}

// Reads the clipboard as `target`; with "TARGETS" the output lists the offered targets one per
// line. On timeout, whatever was read before the kill is returned.
QByteArray xclipOut(const QString& target = QString()) {
    QProcess p;
    QStringList args{"-o", "-selection", "clipboard"};
    if (!target.isEmpty())
        args << "-t" << target;
    p.start("xclip", args);
    finish(p);
    return p.readAllStandardOutput();
}

} // namespace

// Each test gets a fresh temporary folder in `init` and runs at most one `capture` child in
// `m_capture`, which `cleanup` stops before the folder is deleted.
class TestCliCapture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TESSARO_REQUIRE_FIXTURES("metafile"); }
    void init();
    void cleanup();

    void textFromXclip();
    void formatOrder_data();
    void formatOrder();
    void image_data();
    void image();
    void fileList();
    void metafileFromXclip_data();
    void metafileFromXclip();
    void sameTextTwice();
    void historySizeLimit();
    void putIsServedAndNotCaptured();
    void ownersNotCaptured_data();
    void ownersNotCaptured();
    void exitCodes_data();
    void exitCodes();
    void addGoesToTheTop();
    void sigtermEndsCapture();
    void damagedIndexLosesNothing();

private:
    // Folder under XDG_DATA_HOME as `environment` sets it. The trailing slash lets `historyFolder`
    // and `thumbFolder` append names directly.
    QString dataFolder() const { return m_dir->filePath("data/Norvane/Tessaro/"); }
    QString historyFolder() const { return dataFolder() + "Clipboard/"; }
    QString thumbFolder() const { return historyFolder() + "_thumbnails/"; }
    QProcessEnvironment environment() const;
    QList<IndexEntry> readIndex() const;
    bool waitForCount(int count, int ms = kWaitMs) const;
    bool startCapture(const QStringList& extra = {});
    CliResult cli(const QStringList& args, const QByteArray& input = QByteArray()) const;
    // `list` output: one row of tab-separated columns per clip.
    QList<QStringList> list() const;
    // Starts `put`, waits until it serves the clipboard.
    bool startPut(QProcess& put, const QStringList& args) const;
    // Takes the selection and gives it up, so no earlier owner is left.
    void releaseClipboard();

    std::unique_ptr<QTemporaryDir> m_dir;
    // Null until `startCapture`; each call replaces the previous process.
    std::unique_ptr<QProcess> m_capture;
};

// Points every XDG folder into the temporary folder, so the children read and write only this
// test's data. QT_QPA_PLATFORM is dropped so the test's own setting does not pass to the children.
QProcessEnvironment TestCliCapture::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", m_dir->filePath("data"));
    env.insert("XDG_CONFIG_HOME", m_dir->filePath("config"));
    env.insert("XDG_STATE_HOME", m_dir->filePath("state"));
    // `init` creates this folder with owner-only permissions.
    env.insert("XDG_RUNTIME_DIR", m_dir->filePath("runtime"));
    env.remove("QT_QPA_PLATFORM");
    return env;
}

// ClipN lines go into a map keyed by N, so `values()` come out in ascending N whatever their order
// in the file. A line whose N is not a number, or that does not split into exactly four fields, is
// skipped. A repeated N keeps its last line. For example "Clip0=0,a.jpg,a.txt,1" gives kind 0,
// thumb "a.jpg", file "a.txt" and complete false.
QList<IndexEntry> TestCliCapture::readIndex() const {
    const QByteArray text = readFile(historyFolder() + "fat.ini");
    QMap<int, IndexEntry> byPosition;
    int count = -1;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        // Tested first because "ClipCount=" also starts with "Clip", and the branch below would
        // drop it since "Count" is no number; 10 is the length of "ClipCount=".
        if (line.startsWith("ClipCount=")) {
            count = line.mid(10).toInt();
        } else if (line.startsWith("Clip") && line.contains('=')) {
            const int eq = line.indexOf('=');
            bool ok = false;
            // The digits between "Clip" and "=": "Clip12=..." gives 12.
            const int n = line.mid(4, eq - 4).toInt(&ok);
            const QList<QByteArray> f = line.mid(eq + 1).split(',');
            if (!ok || f.size() != 4)
                continue;
            byPosition[n] = {f[0].trimmed().toInt(), QString::fromUtf8(f[1].trimmed()),
                             QString::fromUtf8(f[2].trimmed()), f[3].trimmed() == "0"};
        }
    }
    // A missing file gives count -1 against 0 entries. A cut index whose ClipCount disagrees with
    // the lines left also fails here, so callers see an empty list rather than a partial one.
    if (count != byPosition.size())
        return {}; // no index yet, or one the test cannot read
    return byPosition.values();
}

// Waits for exactly `count` parsed entries, not at least that many. `qWait` keeps the event loop
// running between polls.
bool TestCliCapture::waitForCount(int count, int ms) const {
    const QDeadlineTimer deadline(ms);
    while (readIndex().size() != count) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

bool TestCliCapture::startCapture(const QStringList& extra) {
    m_capture = std::make_unique<QProcess>();
    m_capture->setProcessEnvironment(environment());
    m_capture->start(cliProgram(), QStringList{"capture"} + extra);
    if (!m_capture->waitForStarted(kWaitMs))
        return false;
    // The line comes once the clipboard notices are subscribed to.
    const QDeadlineTimer deadline(kWaitMs);
    // Reads stderr until the phrase appears. It fails if the process exits or the deadline passes
    // first; stderr read before the phrase is discarded.
    while (!m_capture->readAllStandardError().contains("capturing into")) {
        if (deadline.hasExpired() || m_capture->state() != QProcess::Running)
            return false;
        m_capture->waitForReadyRead(50);
    }
    return true;
}

// Input is written and stdin closed at once, so commands that read stdin, such as `add`, see end
// of input; with no input, stdin is simply closed. A child that does not finish gives the default
// result with code -1.
CliResult TestCliCapture::cli(const QStringList& args, const QByteArray& input) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(cliProgram(), args);
    p.waitForStarted(kWaitMs);
    p.write(input);
    p.closeWriteChannel();
    if (!finish(p))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Empty lines, such as the one after a final newline, are skipped. In `textFromXclip`, column 4
// holds only the first line of a four-line text.
QList<QStringList> TestCliCapture::list() const {
    QList<QStringList> rows;
    const CliResult r = cli({"list"});
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.isEmpty())
            rows << QString::fromUtf8(line).split('\t');
    return rows;
}

// Appends `--timeout 20` to the arguments. Success needs the first complete stdout line to be
// exactly "ready"; an early exit or the deadline gives false.
bool TestCliCapture::startPut(QProcess& put, const QStringList& args) const {
    put.setProcessEnvironment(environment());
    put.start(cliProgram(), QStringList{"put"} + args + QStringList{"--timeout", "20"});
    if (!put.waitForStarted(kWaitMs))
        return false;
    const QDeadlineTimer deadline(kWaitMs);
    while (!put.canReadLine()) {
        if (deadline.hasExpired() || put.state() != QProcess::Running)
            return false;
        put.waitForReadyRead(50);
    }
    return put.readLine().trimmed() == "ready";
}

void TestCliCapture::releaseClipboard() {
    ClipOwnerProcess owner;
    // Called from `init` before each test starts capturing.
    owner.start({"--timeout", "5"});
    owner.stop();
}

void TestCliCapture::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath("runtime"));
    QFile::setPermissions(m_dir->filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Done before any capture runs, so an owner left by the previous test is not taken as this
    // test's first clip.
    releaseClipboard();
}

void TestCliCapture::cleanup() {
    // Terminate first and kill only after kWaitMs; the last wait reaps a killed child. The folder
    // is reset only after the child is gone.
    if (m_capture && m_capture->state() != QProcess::NotRunning) {
        m_capture->terminate();
        if (!m_capture->waitForFinished(kWaitMs))
            m_capture->kill();
        m_capture->waitForFinished(1000);
    }
    m_capture.reset();
    m_dir.reset();
}

// Four lines make the thumbnail incomplete and the list show only the first line, while `get`
// returns every byte, umlauts included.
void TestCliCapture::textFromXclip() {
    QVERIFY(startCapture());
    const QByteArray text = "Grüße aus xclip\nzweite\ndritte\nvierte Zeile";
    QVERIFY(xclipIn(text));
    QVERIFY(waitForCount(1));

    const QList<IndexEntry> index = readIndex();
    QCOMPARE(index[0].kind, 0);
    QVERIFY(!index[0].complete); // four lines: the thumbnail holds three
    QVERIFY(QFile::exists(historyFolder() + index[0].file));
    QVERIFY(QFile::exists(thumbFolder() + index[0].thumb));

    const QList<QStringList> rows = list();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0], (QStringList{"0", "0", "0", index[0].file, "Grüße aus xclip"}));
    const CliResult got = cli({"get", "0"});
    QCOMPARE(got.code, 0);
    QCOMPARE(got.out, text);
}

void TestCliCapture::formatOrder_data() {
    QTest::addColumn<bool>("rtfFirst");
    QTest::addColumn<int>("kind");
    QTest::newRow("rtf first") << true << 4;
    QTest::newRow("text first") << false << 0;
}

// The owner offers its targets in argument order, and the first offer decides the clip: RTF first
// gives kind 4 stored as .rtf, text first gives kind 0.
void TestCliCapture::formatOrder() {
    QFETCH(bool, rtfFirst);
    QFETCH(int, kind);
    const QString rtf = QStringLiteral("text/rtf={\\rtf1\\ansi {\\b Fett} und mager\\par}");
    const QString text = QStringLiteral("UTF8_STRING=Fett und mager");
    QStringList args = rtfFirst ? QStringList{"--offer", rtf, "--offer", text}
                                : QStringList{"--offer", text, "--offer", rtf};
    QVERIFY(startCapture());
    ClipOwnerProcess owner;
    QVERIFY(owner.start(args));
    QVERIFY(waitForCount(1));

    const IndexEntry clip = readIndex().value(0);
    QCOMPARE(clip.kind, kind);
    QCOMPARE(clip.file.endsWith(".rtf"), rtfFirst);
    // Either way the list shows plain text, never RTF control words.
    QCOMPARE(readFile(thumbFolder() + clip.thumb).trimmed(), QByteArray("Fett und mager"));
    QCOMPARE(list().value(0).value(4), QStringLiteral("Fett und mager"));
    const QByteArray stored = cli({"get", "0"}).out;
    QCOMPARE(stored.startsWith("{\\rtf1"), rtfFirst);
}

void TestCliCapture::image_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("thumbSize");
    // 300x150 brought to 100 high keeps its 2:1 ratio: 300*100/150 gives width 200. The 60x40
    // picture stays as it is.
    QTest::newRow("scaled to 100 high") << QSize(300, 150) << QSize(200, 100);
    QTest::newRow("small kept") << QSize(60, 40) << QSize(60, 40);
}

void TestCliCapture::image() {
    QFETCH(QSize, size);
    QFETCH(QSize, thumbSize);
    QVERIFY(startCapture());
    QVERIFY(xclipIn(pngBytes(size.width(), size.height()), "image/png"));
    QVERIFY(waitForCount(1));

    const IndexEntry clip = readIndex().value(0);
    QCOMPARE(clip.kind, 1);
    const QByteArray bmp = readFile(historyFolder() + clip.file);
    // The stored clip is a BMP, checked by its "BM" signature; the thumbnail below is a JPEG,
    // checked by its FF D8 start marker.
    QVERIFY(bmp.startsWith("BM"));
    const QImage picture = QImage::fromData(bmp, "BMP");
    QCOMPARE(picture.size(), size);
    QCOMPARE(picture.pixelColor(size.width() / 2, size.height() / 2), QColor(Qt::darkMagenta));
    const QByteArray jpeg = readFile(thumbFolder() + clip.thumb);
    QVERIFY(jpeg.startsWith("\xff\xd8"));
    QCOMPARE(QImage::fromData(jpeg, "JPEG").size(), thumbSize);
    // For a picture, list column 4 reads "WxH", for example "300x150".
    QCOMPARE(list().value(0).value(4),
             QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    // --png hands the same picture back.
    QCOMPARE(QImage::fromData(cli({"get", "0", "--png"}).out, "PNG").size(), size);
}

void TestCliCapture::metafileFromXclip_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("extension");
    QTest::newRow("emf") << "lo-tiny-40x20.emf"
                         << "image/x-emf"
                         << ".emf";
    QTest::newRow("wmf") << "inkscape-svg-tiny-40x20.wmf"
                         << "image/x-wmf"
                         << ".wmf";
}

// The 40x20 fixtures give a 200x100 thumbnail. After `put`, the original clip moves to index 1
// under "danach", and the count of 2 shows that the served copy was not stored a third time.
void TestCliCapture::metafileFromXclip() {
    QFETCH(QString, file);
    QFETCH(QString, target);
    QFETCH(QString, extension);
    const QByteArray bytes = readFile(QStringLiteral(TESSARO_FIXTURES "/metafile/") + file);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(startCapture());
    QVERIFY(xclipIn(bytes, target));
    QVERIFY(waitForCount(1));

    const IndexEntry clip = readIndex().value(0);
    QCOMPARE(clip.kind, 5);
    QVERIFY(clip.file.endsWith("[1]" + extension));
    QCOMPARE(readFile(historyFolder() + clip.file), bytes);
    const QByteArray jpeg = readFile(thumbFolder() + clip.thumb);
    QVERIFY(jpeg.startsWith("\xff\xd8"));
    QCOMPARE(QImage::fromData(jpeg, "JPEG").size(), QSize(200, 100));
    // --png draws the metafile at its own size.
    const QImage png = QImage::fromData(cli({"get", "0", "--png"}).out, "PNG");
    QCOMPARE(png.size(), tessaro::TMetafilePlayer::readHeader(bytes).size);

    // Put back, it is offered under the same target and not captured again.
    QProcess put;
    QVERIFY(startPut(put, {"0"}));
    QVERIFY(xclipOut("TARGETS").split('\n').contains(target.toUtf8()));
    QCOMPARE(xclipOut(target), bytes);
    QVERIFY(xclipIn("danach"));
    QVERIFY(finish(put));
    QVERIFY(waitForCount(2));
    QCOMPARE(readIndex().value(1).file, clip.file);
}

void TestCliCapture::fileList() {
    const QStringList paths{m_dir->filePath("eins.txt"),
                            m_dir->filePath("zwei mit Leerzeichen.odt")};
    QByteArray uris;
    for (const QString& p : paths) {
        QVERIFY(writeFile(p, "x"));
        // `toEncoded` percent-encodes the spaces; the stored file holds the plain local paths
        // separated by CRLF.
        uris += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
    }
    QVERIFY(startCapture());
    QVERIFY(xclipIn(uris, "text/uri-list"));
    QVERIFY(waitForCount(1));

    const IndexEntry clip = readIndex().value(0);
    QCOMPARE(clip.kind, 2);
    const QByteArray stored = readFile(historyFolder() + clip.file);
    QCOMPARE(QString::fromUtf8(stored).split("\r\n", Qt::SkipEmptyParts), paths);
    QCOMPARE(list().value(0).value(4), paths[0]);
}

// The repeated "einmal" adds nothing, so the count reaches 2 only with "danach", and "einmal"
// stays at index 1.
void TestCliCapture::sameTextTwice() {
    QVERIFY(startCapture());
    QVERIFY(xclipIn("einmal"));
    QVERIFY(waitForCount(1));
    QVERIFY(xclipIn("einmal"));
    // A later, different text is the sign that the repeat has been handled.
    QVERIFY(xclipIn("danach"));
    QVERIFY(waitForCount(2));
    QCOMPARE(cli({"get", "0"}).out, QByteArray("danach"));
    QCOMPARE(cli({"get", "1"}).out, QByteArray("einmal"));
}

// With --max 3 the fourth clip pushes out the first: at i=4, `waitForCount(qMin(4, 3))` returns at
// once, so the QTRY below waits for "Eintrag 4" at the top; index 2 is then "Eintrag 2" and both
// files of "Eintrag 1" are gone.
void TestCliCapture::historySizeLimit() {
    QVERIFY(startCapture({"--max", "3"}));
    IndexEntry oldest;
    for (int i = 1; i <= 4; ++i) {
        QVERIFY(xclipIn("Eintrag " + QByteArray::number(i)));
        QVERIFY2(waitForCount(qMin(i, 3)), qPrintable(QString::number(i)));
        if (i == 1)
            oldest = readIndex().value(0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(cli({"get", "0"}).out, QByteArray("Eintrag 4"), kWaitMs);
    QCOMPARE(readIndex().size(), 3);
    QCOMPARE(cli({"get", "2"}).out, QByteArray("Eintrag 2"));
    QVERIFY(!QFile::exists(historyFolder() + oldest.file));
    QVERIFY(!QFile::exists(thumbFolder() + oldest.thumb));
}

// Each `startPut` takes the clipboard from the put before it, so each earlier put ends. None of
// the three served clips is stored again: only "Markierung" is added. Column 1 of the file list
// row holds 2, the kind a file list gets in the index.
void TestCliCapture::putIsServedAndNotCaptured() {
    const QString file = m_dir->filePath("liste.txt");
    QVERIFY(writeFile(file, "x"));
    const QByteArray uris = QUrl::fromLocalFile(file).toEncoded() + "\r\n";
    QVERIFY(startCapture());
    QVERIFY(xclipIn("alt"));
    QVERIFY(waitForCount(1));
    QVERIFY(xclipIn(uris, "text/uri-list"));
    QVERIFY(waitForCount(2));
    QVERIFY(xclipIn("neu"));
    QVERIFY(waitForCount(3)); // 0 "neu", 1 the file list, 2 "alt"

    QProcess put0, put1, put2;
    QVERIFY(startPut(put0, {"0"}));
    QCOMPARE(xclipOut(), QByteArray("neu"));
    QVERIFY(startPut(put1, {"1"}));
    QCOMPARE(xclipOut("text/uri-list").trimmed(), uris.trimmed());
    QVERIFY(startPut(put2, {"2"}));
    QCOMPARE(xclipOut(), QByteArray("alt"));
    // Each put ends when the next program takes the clipboard.
    QVERIFY(finish(put0));
    QCOMPARE(put0.exitCode(), 0);
    QVERIFY(finish(put1));

    QVERIFY(xclipIn("Markierung"));
    QVERIFY(finish(put2));
    QVERIFY(waitForCount(4));
    const QList<QStringList> rows = list();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].value(4), QStringLiteral("Markierung"));
    QCOMPARE(rows[1].value(4), QStringLiteral("neu"));
    QCOMPARE(rows[2].value(1), QStringLiteral("2"));
    QCOMPARE(rows[3].value(4), QStringLiteral("alt"));
}

void TestCliCapture::ownersNotCaptured_data() {
    QTest::addColumn<QStringList>("ownerArgs");
    QTest::newRow("secret") << QStringList{"--secret", "--offer", "UTF8_STRING=geheim"};
    QTest::newRow("never answers") << QStringList{"--never-answer", "--offer", "UTF8_STRING=stumm"};
}

// The owner lives in its own scope, so it is stopped before the count is awaited. Only "danach
// normal" is stored, and the folder holds two files because the thumbnails sit in a subfolder that
// `QDir::Files` does not list.
void TestCliCapture::ownersNotCaptured() {
    QFETCH(QStringList, ownerArgs);
    QVERIFY(startCapture());
    {
        ClipOwnerProcess owner;
        QVERIFY(owner.start(ownerArgs));
        QVERIFY(xclipIn("danach normal"));
    }
    QVERIFY(waitForCount(1));
    QCOMPARE(cli({"get", "0"}).out, QByteArray("danach normal"));
    // Nothing of the first owner reached the disk either.
    const QStringList files = QDir(historyFolder()).entryList(QDir::Files);
    QCOMPARE(files.size(), 2); // fat.ini and the one clip file
}

// As the table has it: 1 for bad or missing arguments, 2 for a clip or collection not found, and
// "../.." is treated as not found.
void TestCliCapture::exitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 1;
    QTest::newRow("no command") << QStringList{} << 1;
    QTest::newRow("max zero") << QStringList{"capture", "--max", "0"} << 1;
    QTest::newRow("max not a number") << QStringList{"capture", "--max", "viele"} << 1;
    QTest::newRow("get without index") << QStringList{"get"} << 1;
    QTest::newRow("get 99") << QStringList{"get", "99"} << 2;
    QTest::newRow("list of unknown collection") << QStringList{"list", "coll7"} << 2;
    QTest::newRow("get from unknown collection") << QStringList{"get", "coll7", "0"} << 2;
    QTest::newRow("collection escaping the folder") << QStringList{"list", "../.."} << 2;
}

void TestCliCapture::exitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    // One clip, so that "not found" is about the index, not an empty store.
    QCOMPARE(cli({"add"}, "vorhanden").code, 0);
    const CliResult r = cli(args);
    QCOMPARE(r.code, code);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!r.err.isEmpty());
}

void TestCliCapture::addGoesToTheTop() {
    QVERIFY(startCapture());
    QVERIFY(xclipIn("vom Clipboard"));
    QVERIFY(waitForCount(1));
    // `add` rewrites the index behind the running capture's back ...
    const CliResult added = cli({"add"}, "aus stdin\nzweite Zeile");
    QCOMPARE(added.code, 0);
    QList<QStringList> rows = list();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].mid(1, 2), (QStringList{"0", "1"}));
    QCOMPARE(rows[0].value(4), QStringLiteral("aus stdin"));
    QCOMPARE(cli({"get", "0"}).out, QByteArray("aus stdin\nzweite Zeile"));
    // ... and the next capture keeps that clip.
    QVERIFY(xclipIn("wieder vom Clipboard"));
    QVERIFY(waitForCount(3));
    rows = list();
    QCOMPARE(rows.value(0).value(4), QStringLiteral("wieder vom Clipboard"));
    QCOMPARE(rows.value(1).value(4), QStringLiteral("aus stdin"));
    QCOMPARE(rows.value(2).value(4), QStringLiteral("vom Clipboard"));
}

void TestCliCapture::sigtermEndsCapture() {
    QVERIFY(startCapture());
    QVERIFY(xclipIn("vor dem Ende"));
    QVERIFY(waitForCount(1));
    // On Unix `terminate` sends SIGTERM; the child must end normally with code 0 and leave its
    // one-clip index readable.
    m_capture->terminate();
    QVERIFY(m_capture->waitForFinished(kWaitMs));
    QCOMPARE(m_capture->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_capture->exitCode(), 0);
    QCOMPARE(readIndex().size(), 1);
}

// The issue as a user met it: a history whose index was cut in half. The tool
// says so once on standard error, lists every clip, keeps the damaged index,
// and the next capture lists them all beside the new one.
void TestCliCapture::damagedIndexLosesNothing() {
    for (int i = 0; i < 14; ++i)
        QCOMPARE(cli({"add"}, "clip " + QByteArray::number(i)).code, 0);
    const QByteArray whole = readFile(historyFolder() + "fat.ini");
    // Keeps the first half of the bytes: for a 600-byte index, bytes 0 to 299, which cuts it
    // mid-clip-list.
    QVERIFY(writeFile(historyFolder() + "fat.ini", whole.left(whole.size() / 2)));

    CliResult listed = cli({"list"});
    QCOMPARE(listed.code, 0);
    QVERIFY2(listed.err.contains("The index of Clipboard was damaged.") &&
                 listed.err.contains("taken back in") && listed.err.contains("kept as"),
             listed.err.constData());
    // All 14 clips are still listed, one line each, although the index lost half of them.
    QCOMPARE(listed.out.count('\n'), 14);
    const QStringList kept = QDir(historyFolder()).entryList({"fat.ini.damaged-*"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readFile(historyFolder() + kept[0]), whole.left(whole.size() / 2));
    // Told once.
    listed = cli({"list"});
    // The second `list` writes nothing to stderr: the damage is reported once.
    QVERIFY2(listed.err.isEmpty(), listed.err.constData());

    QVERIFY(startCapture());
    QVERIFY(xclipIn("after the damage"));
    QVERIFY(waitForCount(15));
    const QList<QStringList> rows = list();
    QCOMPARE(rows.size(), 15);
    QCOMPARE(rows[0].value(4), QStringLiteral("after the damage"));
    QSet<QString> texts;
    for (const QStringList& row : rows)
        texts.insert(row.value(4));
    for (int i = 0; i < 14; ++i)
        QVERIFY(texts.contains(QStringLiteral("clip %1").arg(i)));
    // 14 earlier text files plus the new one: nothing was deleted.
    QCOMPARE(QDir(historyFolder()).entryList({"*.txt"}, QDir::Files).size(), 15);
}

TESSARO_X11_TEST_MAIN(TestCliCapture)
#include "tst_cli_capture.moc"
