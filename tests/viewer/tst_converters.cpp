// Text converters as the program meets them: found in a machine store of the
// test's own, loaded for each call, their RTF shown through the preview's
// loader; broken libraries skipped with a reason, failing, hanging and slow
// converters ending in an error or abandoned without holding anyone up. The
// LibreOffice converter runs against a stand-in soffice (arguments, private
// folders, the process group stopped) and, when installed, the real one.

#include "platform/registry.h"
#include "viewer/formats/msofficeformats.h"
#include "viewer/formats/qrnformatsmembers.h"
#include "viewer/ui/previewloader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>

using namespace tessaro;

namespace {

// Registry path prefixes under which converters are listed; a family name such as MSWorksWin4 is
// appended to form one converter's key, and the Import and Export trees are read separately by
// discovery.
const QString kImport = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\Text Converters\\Import\\");
const QString kExport = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\Text Converters\\Export\\");

// Builds one key section in .reg text: a bracketed header, then Name and Path string values, then
// Extensions only when given. For example, regKey(kImport + "MSWord8", "Word document", lib, "doc
// dot") gives the header line, three value lines and a closing blank line that separates it from
// the next section.
QString regKey(const QString& path, const QString& name, const QString& library,
               const QString& extensions = QString()) {
    QString s = QStringLiteral("[%1]\n\"Name\"=\"%2\"\n\"Path\"=\"%3\"\n").arg(path, name, library);
    if (!extensions.isEmpty())
        s += QStringLiteral("\"Extensions\"=\"%1\"\n").arg(extensions);
    return s + QLatin1Char('\n');
}

// QVERIFY returns only from this helper, so a failed open marks the test failed while the caller
// carries on with a missing file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives an empty array both for a file that cannot be opened and for an empty one; callers that
// wait on a file therefore check for non-empty content.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps RTF in memory instead of in files: the file overrides do nothing, LoadRtf stores the bytes
// handed to it and Rtf returns FRtf, so a test can set or read exactly the RTF a converter
// received or produced.
class MemoryRichView final : public TRichTextView {
public:
    void LoadRtfFile(const QString&) override {}
    void SaveRtfFile(const QString&) override {}
    void LoadRtf(const QByteArray& rtf, const QString&) override { FRtf = rtf; }
    QByteArray Rtf() const override { return FRtf; }
    QByteArray FRtf;
};

// Scans the list in order and returns the first office member of the given family, or nullptr;
// tests rely on nullptr to show that discovery skipped a family.
TBasicMSOfficeFormat* officeMember(const TQRNFormatsList& list, const QString& family) {
    for (int i = 0; i < list.Count(); ++i)
        if (auto* f = dynamic_cast<TBasicMSOfficeFormat*>(list.Items(i));
            f && f->Family() == family)
            return f;
    return nullptr;
}

} // namespace

// Each test discovers its own formats list from a machine store written into the shared temporary
// folder; cleanup undoes the process-wide settings that single tests change.
class TestConverters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void discoveryAddsWorkingFamiliesOnly();
    void noConvertersNoOfficeFormats();
    void loadThroughConverter_data();
    void loadThroughConverter();
    void unsafeNameIsClaimedWithoutAsking();
    void exportRoundTrips();
    void abandonStopsASlowConversion();
    void hangingConverterEndsInAnError();
    void sofficeStandIn_data();
    void sofficeStandIn();
    void realLibreOffice();

private:
    // Writes content under name in the shared folder and returns the full path; a second call with
    // the same name replaces the file.
    QString file(const QString& name, const QByteArray& content) {
        const QString path = m_dir.filePath(name);
        writeFile(path, content);
        return path;
    }
    // A registry of the built-in members plus what `machine` lists.
    void discover(const QString& machine, TQRNFormatsList& list, QStringList* log = nullptr) {
        // Each call rewrites machine.reg, so only the keys of the current call are discovered. The
        // test expects openMachineStore to report nothing for this file; if it does report
        // something, QVERIFY leaves discover early and the list stays empty. The built-in members
        // are filled in before DiscoverConverters adds the converters, and the log callback
        // appends lines only when a log was passed.
        const QString path = m_dir.filePath(QStringLiteral("machine.reg"));
        writeFile(path, "Windows Registry Editor Version 5.00\n\n" + machine.toUtf8());
        platform::Registry registry;
        QVERIFY(registry.openMachineStore(path).isEmpty());
        FillFormatsRegistry(list);
        DiscoverConverters(list, registry, [log](const QString& line) {
            if (log)
                *log << line;
        });
    }
    // The Import key lists its extensions space-separated and in mixed case, "tny TNX", which
    // discovery turns into "tny,tnx". The Export key under the same family becomes that member's
    // single export variant, "Tiny export".
    QString tinyKeys() const {
        return regKey(kImport + QStringLiteral("MSWorksWin4"), QStringLiteral("Tiny document"),
                      QStringLiteral(TESSARO_TINY_CONVERTER), QStringLiteral("tny TNX")) +
               regKey(kExport + QStringLiteral("MSWorksWin4"), QStringLiteral("Tiny export"),
                      QStringLiteral(TESSARO_TINY_CONVERTER));
    }

    // One folder for the whole run; files from earlier tests stay in it unless a test removes
    // them.
    QTemporaryDir m_dir;
    QByteArray m_path;
};

void TestConverters::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_path = qgetenv("PATH");
    // Set once before any converter is loaded; the tiny converter's InitConverter32 succeeds only
    // when it is given a module name.
    SetConverterModuleName(QStringLiteral("/usr/bin/tessaro"));
}

void TestConverters::cleanup() {
    qputenv("PATH", m_path);
    qunsetenv("FAKE_SOFFICE_MODE");
    SetConverterTimeLimits(kDefaultConverterCheckLimitMs, kDefaultConverterTimeLimitMs);
}

// Four import keys: the working tiny library, a file that is not a library, the tiny library built
// without ForeignToRtf32, and a path that does not exist. Only the first may become a member; each
// of the others must show up in the log as skipped.
void TestConverters::discoveryAddsWorkingFamiliesOnly() {
    const QString garbage = file(QStringLiteral("garbage.so"), "not a library");
    QStringList log;
    TQRNFormatsList list;
    discover(tinyKeys() +
                 regKey(kImport + QStringLiteral("MSWordMac"), QStringLiteral("Broken"), garbage) +
                 regKey(kImport + QStringLiteral("Lotus123"), QStringLiteral("Incomplete"),
                        QStringLiteral(TESSARO_TINY_INCOMPLETE_CONVERTER)) +
                 regKey(kImport + QStringLiteral("MSWordJ6"), QStringLiteral("Gone"),
                        QStringLiteral("/nonexistent/libgone.so")),
             list, &log);
    TBasicMSOfficeFormat* tiny = officeMember(list, QStringLiteral("MSWorksWin4"));
    QVERIFY(tiny);
    // The MSWorksWin4 family is expected to come out as its own format class, not a generic office
    // member.
    QVERIFY(dynamic_cast<TMSWinWorks4Format*>(tiny));
    QCOMPARE(tiny->Extensions, QStringLiteral("tny,tnx"));
    QCOMPARE(tiny->Description, QStringLiteral("Tiny document"));
    QCOMPARE(int(tiny->Kind), int(fkFormattedText));
    QVERIFY(tiny->WarnOnConversion());
    QVERIFY(tiny->CanSave());
    QCOMPARE(tiny->ExportVariants.size(), 1);
    QCOMPARE(tiny->ExportVariants.at(0).Name, QStringLiteral("Tiny export"));
    // The only office member, just before the catch-all.
    QCOMPARE(list.Items(list.Count() - 2), tiny);
    QVERIFY(dynamic_cast<TASCIIFormat*>(list.Items(list.Count() - 1)));
    QVERIFY(!officeMember(list, QStringLiteral("MSWordMac")));
    QVERIFY(!officeMember(list, QStringLiteral("Lotus123")));
    QVERIFY(!officeMember(list, QStringLiteral("MSWordJ6")));
    // The messages are joined so that one failure message prints the whole log.
    const QString all = log.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("MSWordMac skipped")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Lotus123 skipped")) &&
                 all.contains(QStringLiteral("lacks an entry point")),
             qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("MSWordJ6 skipped")), qPrintable(all));

    // Discovering again replaces, never doubles.
    const int count = list.Count();
    // Discovery runs again on the same machine.reg with a fresh store, but without
    // FillFormatsRegistry, straight into the filled list.
    platform::Registry registry;
    registry.openMachineStore(m_dir.filePath(QStringLiteral("machine.reg")));
    DiscoverConverters(list, registry);
    QCOMPARE(list.Count(), count);
}

void TestConverters::noConvertersNoOfficeFormats() {
    TQRNFormatsList list;
    discover(QString(), list);
    TQRNFormatsList builtIn;
    FillFormatsRegistry(builtIn);
    QCOMPARE(list.Count(), builtIn.Count());
    TFormatsList candidates;
    QCOMPARE(list.FindCandidates(file(QStringLiteral("letter.tny"), "TINYDOC1\nx\n"), candidates),
             1);
    QVERIFY(dynamic_cast<TASCIIFormat*>(candidates.Items(0)));
}

// "converted" has braces, which rtfOf escapes and which must come back as text. "big" carries one
// 20000-character line. "converter fails" passes the magic check but has FAIL on its second line,
// so it is still claimed. "not its format" lacks the magic line.
void TestConverters::loadThroughConverter_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("claimed");
    QTest::addColumn<QString>("text");  // shown text; empty: nothing
    QTest::addColumn<QString>("error"); // start of the error; empty: none
    QTest::newRow("converted") << QByteArray("TINYDOC1\nFirst line\n{Second} line\n") << true
                               << "First line\n{Second} line" << QString();
    QTest::newRow("big") << "TINYDOC1\n" + QByteArray(20000, 'x') + "\nend\n"
                         << true << QString(20000, QLatin1Char('x')) + "\nend" << QString();
    QTest::newRow("converter fails") << QByteArray("TINYDOC1\nFAIL\n") << true << QString()
                                     << "Error import using MS Office converter";
    QTest::newRow("not its format")
        << QByteArray("plain words\n") << false << QString() << QString();
}

// The file is named doc.TNY, so claiming has to match the lower-case extension listed in the
// registry. A file counts as claimed when FindCandidates gives exactly two candidates with tiny
// first. The preview is loaded in every row, claimed or not.
void TestConverters::loadThroughConverter() {
    QFETCH(QByteArray, content);
    QFETCH(bool, claimed);
    QFETCH(QString, text);
    QFETCH(QString, error);
    TQRNFormatsList list;
    discover(tinyKeys(), list);
    TBasicMSOfficeFormat* tiny = officeMember(list, QStringLiteral("MSWorksWin4"));
    QVERIFY(tiny);
    const QString path = file(QStringLiteral("doc.TNY"), content);
    TFormatsList candidates;
    list.FindCandidates(path, candidates);
    QCOMPARE(candidates.Count() == 2 && candidates.Items(0) == tiny, claimed);
    // On a worker thread, as the preview reads.
    std::shared_ptr<TPreviewResult> result;
    QThread* gui = QThread::currentThread();
    // The result is written through the reference capture; join makes it visible to this thread
    // before it is checked.
    std::thread worker([&] { result = LoadPreview(*tiny, fkFormattedText, path, gui); });
    worker.join();
    QVERIFY(result);
    if (!error.isEmpty()) {
        QVERIFY2(result->Error.startsWith(error), qPrintable(result->Error));
        // The error must name the converter library's path as well.
        QVERIFY(result->Error.contains(QStringLiteral(TESSARO_TINY_CONVERTER)));
        return;
    }
    QVERIFY2(result->Error.isEmpty(), qPrintable(result->Error));
    QVERIFY(result->Document);
    QCOMPARE(result->Document->toPlainText().trimmed(), text);
    QCOMPARE(result->Info, text.isEmpty() ? QString() : QStringLiteral("Tiny document"));
}

// A non-ASCII name with the converter's extension needs a safe copy, and CanLoad says yes even
// though the content lacks the magic line. An ASCII name, or a non-ASCII name with another
// extension, needs no copy.
void TestConverters::unsafeNameIsClaimedWithoutAsking() {
    TQRNFormatsList list;
    discover(tinyKeys(), list);
    TBasicMSOfficeFormat* tiny = officeMember(list, QStringLiteral("MSWorksWin4"));
    QVERIFY(tiny);
    // Not even its format: with such a name the converter is not asked.
    const QString path = file(QStringLiteral("r\u00e9sum\u00e9.tny"), "plain words\n");
    QVERIFY(tiny->NeedsSafeCopy(path));
    QVERIFY(list.AnyNeedsSafeCopy(path));
    QVERIFY(tiny->CanLoad(path));
    QVERIFY(!tiny->NeedsSafeCopy(m_dir.filePath(QStringLiteral("plain.tny"))));
    QVERIFY(!tiny->NeedsSafeCopy(m_dir.filePath(QStringLiteral("r\u00e9sum\u00e9.txt"))));
}

// RtfToForeign32 writes the magic line, then "RTF\n", then the RTF it was fed. On loading,
// ForeignToRtf32 hands back everything after "RTF\n" unchanged, so the 9000-byte RTF must survive
// byte for byte in both directions.
void TestConverters::exportRoundTrips() {
    TQRNFormatsList list;
    discover(tinyKeys(), list);
    TBasicMSOfficeFormat* tiny = officeMember(list, QStringLiteral("MSWorksWin4"));
    QVERIFY(tiny);
    MemoryRichView view;
    view.FRtf = "{\\rtf1\\ansi " + QByteArray(9000, 'y') + "\\par}";
    const QString target = m_dir.filePath(QStringLiteral("saved.tny"));
    QVERIFY(tiny->SaveFormattedText(target, view));
    QCOMPARE(readFile(target), "TINYDOC1\nRTF\n" + view.FRtf);
    MemoryRichView back;
    QString info;
    tiny->LoadAsFormattedText(target, back, info);
    QCOMPARE(back.FRtf, view.FRtf);
    // A folder that can't be written: false, nothing thrown.
    QVERIFY(!tiny->SaveFormattedText(QStringLiteral("/nonexistent/folder/x.tny"), view));
}

// SLOW reports progress 600 times, 50 ms apart, which comes to about 30 seconds, and returns
// TC_ABORTED as soon as the output callback returns non-zero. Abandon must therefore end the run
// well within 2 seconds.
void TestConverters::abandonStopsASlowConversion() {
    TQRNFormatsList list;
    discover(tinyKeys(), list);
    TBasicMSOfficeFormat* tiny = officeMember(list, QStringLiteral("MSWorksWin4"));
    QVERIFY(tiny);
    const QString slow = file(QStringLiteral("slow.tny"), "TINYDOC1\nSLOW\n");
    TPreviewLoader loader;
    bool delivered = false;
    loader.Start(tiny, fkFormattedText, slow,
                 [&](std::shared_ptr<TPreviewResult>) { delivered = true; });
    QTRY_VERIFY(loader.Busy());
    QTest::qWait(300);
    QElapsedTimer clock;
    clock.start();
    // Another clip selected.
    loader.Abandon();
    QVERIFY(loader.WaitForDone(5000));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    // Any delivery already queued would run here, so delivered staying false means none was
    // posted.
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
    // The converter stopped of its own accord and is usable again.
    QVERIFY(!tiny->Stuck());
    QVERIFY(tiny->CanLoad(file(QStringLiteral("next.tny"), "TINYDOC1\nnext\n")));
}

// The limits are given in the same order as the defaults in cleanup: first the check limit, then
// the conversion limit. HANG sleeps forever without calling the callback, so only the time limit
// can end it.
void TestConverters::hangingConverterEndsInAnError() {
    TQRNFormatsList list;
    discover(tinyKeys(), list);
    TBasicMSOfficeFormat* tiny = officeMember(list, QStringLiteral("MSWorksWin4"));
    QVERIFY(tiny);
    SetConverterTimeLimits(2000, 1000);
    const QString hang = file(QStringLiteral("hang.tny"), "TINYDOC1\nHANG\n");
    MemoryRichView view;
    QString info;
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(EQRNFormatError, tiny->LoadAsFormattedText(hang, view, info));
    // The limit, then a short grace for a converter that was asked to stop.
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(view.FRtf.isEmpty());
    // Out of service until the next start: no more offers, no more waits.
    QVERIFY(tiny->Stuck());
    // Once the converter is stuck, both calls must be refused at once, without waiting out the
    // limit again.
    clock.restart();
    QVERIFY(!tiny->CanLoad(file(QStringLiteral("fine.tny"), "TINYDOC1\nfine\n")));
    QVERIFY_THROWS_EXCEPTION(EQRNFormatError, tiny->LoadAsFormattedText(hang, view, info));
    QVERIFY(clock.elapsed() < 500);
}

void TestConverters::sofficeStandIn_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("converts") << "convert";
    QTest::newRow("hangs and is abandoned") << "hang";
    QTest::newRow("fails") << "fail";
}

void TestConverters::sofficeStandIn() {
    QFETCH(QString, mode);
    // A soffice of our own first on the path: it writes down its arguments
    // and does what the mode says.
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString args = m_dir.filePath(QStringLiteral("args.txt"));
    const QString child = m_dir.filePath(QStringLiteral("child.pid"));
    QFile::remove(args);
    QFile::remove(child);
    const QString script = bin + QStringLiteral("/soffice");
    // The script writes each argument on its own line, then the ls -ld line of its working folder.
    // In hang mode it records a background sleep's pid and waits for it; in fail mode it exits 1.
    // Otherwise it takes the value after --outdir and writes document.rtf there. The C++ literal
    // \\\\rtf1 becomes \\rtf1 in the script, which printf prints as \rtf1.
    writeFile(script, QStringLiteral("#!/bin/sh\n"
                                     "for a in \"$@\"; do echo \"$a\"; done > '%1'\n"
                                     "ls -ld \"$PWD\" >> '%1'\n"
                                     "case \"$FAKE_SOFFICE_MODE\" in\n"
                                     "hang) sleep 600 & echo $! > '%2'; wait ;;\n"
                                     "fail) exit 1 ;;\n"
                                     "esac\n"
                                     "while [ $# -gt 1 ]; do\n"
                                     "  [ \"$1\" = --outdir ] && out=\"$2\"\n"
                                     "  shift\n"
                                     "done\n"
                                     "printf '{\\\\rtf1 Converted by the stand-in\\\\par}' > "
                                     "\"$out/document.rtf\"\n")
                          .arg(args, child)
                          .toUtf8());
    // Owner-only permissions, execute included, so the script can be started through PATH.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Built from the PATH saved at start, so successive data rows do not stack copies of the
    // folder.
    qputenv("PATH", bin.toUtf8() + ':' + m_path);
    qputenv("FAKE_SOFFICE_MODE", mode.toUtf8());

    TQRNFormatsList list;
    discover(regKey(kImport + QStringLiteral("MSWord8"), QStringLiteral("Word document"),
                    QStringLiteral(TESSARO_SOFFICE_CONVERTER), QStringLiteral("doc dot")),
             list);
    TBasicMSOfficeFormat* word = officeMember(list, QStringLiteral("MSWord8"));
    QVERIFY(word);
    // A name that begins with a dash and holds a semicolon and spaces; the checks below require
    // that it never appears among soffice's arguments.
    const QString doc = m_dir.filePath(QStringLiteral("-letter; rm x.doc"));
    QFile::remove(doc);
    QVERIFY(QFile::copy(QStringLiteral(TESSARO_FIXTURES "/office/office-3-lines.doc"), doc));

    TPreviewLoader loader;
    std::shared_ptr<TPreviewResult> result;
    loader.Start(word, fkFormattedText, doc,
                 [&](std::shared_ptr<TPreviewResult> r) { result = r; });
    if (mode == QLatin1String("hang")) {
        // The script writes the pid only after starting sleep, so a non-empty file means a
        // grandchild of the loader is running.
        QTRY_VERIFY(QFile::exists(child) && !readFile(child).trimmed().isEmpty());
        const QByteArray pid = readFile(child).trimmed();
        QVERIFY(QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));
        QElapsedTimer clock;
        clock.start();
        loader.Abandon();
        QVERIFY(loader.WaitForDone(5000));
        QVERIFY(clock.elapsed() < 3000);
        // soffice's own children are stopped with it.
        QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));
        QVERIFY(!word->Stuck());
        return;
    }
    // The result comes through the callback, which needs events; QTRY processes them for up to 10
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(result, 10000);
    const QStringList seen = QString::fromUtf8(readFile(args)).split(QLatin1Char('\n'));
    QVERIFY(seen.contains(QStringLiteral("--headless")));
    // indexOf gives -1 when --convert-to is missing, and value() then returns an empty string for
    // an index out of range, so the check simply fails.
    const int convert = int(seen.indexOf(QStringLiteral("--convert-to")));
    QVERIFY(convert >= 0 && seen.value(convert + 1) == QStringLiteral("rtf"));
    // The profile and the input live in the private working folder, under a
    // plain name; the document's own name never reaches the command line.
    const QString profile = seen.filter(QStringLiteral("-env:UserInstallation=file:///")).value(0);
    QVERIFY2(!profile.isEmpty(), qPrintable(seen.join(' ')));
    QVERIFY(!seen.join(' ').contains(QStringLiteral("letter")));
    QVERIFY(seen.filter(QStringLiteral("document.doc")).size() == 1);
    // The one ls -ld line shows a working folder that only its owner can enter.
    QVERIFY2(seen.filter(QStringLiteral("drwx------")).size() == 1, qPrintable(seen.join('\n')));
    if (mode == QLatin1String("fail")) {
        QVERIFY2(result->Error.startsWith(QStringLiteral("Error import using MS Office converter")),
                 qPrintable(result->Error));
        return;
    }
    QVERIFY2(result->Error.isEmpty(), qPrintable(result->Error));
    QCOMPARE(result->Document->toPlainText().trimmed(),
             QStringLiteral("Converted by the stand-in"));
}

// Skipped when soffice is not on PATH. Two families share the doc extension, and only MSWord8 may
// claim the Word 97 fixture. The expected text comes from the fixture's .txt file, with the
// byte-order mark removed and whitespace simplified on both sides.
void TestConverters::realLibreOffice() {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice is not installed");
    TQRNFormatsList list;
    discover(regKey(kImport + QStringLiteral("MSWord8"), QStringLiteral("Word 97"),
                    QStringLiteral(TESSARO_SOFFICE_CONVERTER), QStringLiteral("doc dot")) +
                 regKey(kImport + QStringLiteral("MSWord6"), QStringLiteral("Word 6"),
                        QStringLiteral(TESSARO_SOFFICE_CONVERTER), QStringLiteral("doc")),
             list);
    TBasicMSOfficeFormat* word = officeMember(list, QStringLiteral("MSWord8"));
    TBasicMSOfficeFormat* word6 = officeMember(list, QStringLiteral("MSWord6"));
    QVERIFY(word && word6);
    const QString doc = QStringLiteral(TESSARO_FIXTURES "/office/office-3-lines.doc");
    // A Word 97 document is claimed by its own family only.
    QVERIFY(word->CanLoad(doc));
    QVERIFY(!word6->CanLoad(doc));
    MemoryRichView view;
    QString info;
    word->LoadAsFormattedText(doc, view, info);
    QVERIFY(!view.FRtf.isEmpty());
    std::shared_ptr<TPreviewResult> result =
        LoadPreview(*word, fkFormattedText, doc, QThread::currentThread());
    QVERIFY2(result->Error.isEmpty(), qPrintable(result->Error));
    QString expected = QString::fromUtf8(readFile(doc + QStringLiteral(".txt")));
    expected.remove(QChar(0xFEFF));
    QCOMPARE(result->Document->toPlainText().simplified(), expected.simplified());
    QCOMPARE(result->Info, QStringLiteral("Word 97"));
}

// The class is declared in this .cpp and uses Q_OBJECT, so its moc output is included at the end.
QTEST_MAIN(TestConverters)
#include "tst_converters.moc"
