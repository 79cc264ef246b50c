// A text converter that hands the work to LibreOffice: the document is copied
// under a plain name into a private temporary folder (mode 0700), converted
// there by `soffice --headless --convert-to rtf` with a profile of its own in
// the same folder, and the RTF is read back from there. soffice is started
// directly with an argument list, in a process group of its own, so that the
// whole group can be stopped when the program gives up or the time runs out.
//
// One library serves several families: IsFormatCorrect32 is told the family
// the program asks for and answers from the file's signature.

#define TESSARO_TEXTCONVERTER_LIBRARY
#include "viewer/converters/textconverter.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cstring>

#include <signal.h>
#include <unistd.h>

namespace {

// soffice starts in a few seconds; a document that takes a minute is not
// going to be previewed.
constexpr int kTimeLimitMs = 60 * 1000;
constexpr int kPollMs = 100;
// RTF bigger than this is not read back.
constexpr qint64 kMaxRtfBytes = qint64(256) * 1024 * 1024;

QString sofficePath() {
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

quint16 le16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}
quint32 le32(const QByteArray& b, qsizetype at) {
    return le16(b, at) | quint32(le16(b, at + 2)) << 16;
}

// The few facts of a compound (OLE) file that tell its producer: which streams
// the root holds and, for a Word document, the version number of its file
// information block. Reads only the sectors it needs; gives up quietly on
// anything odd.
struct TCompoundFacts {
    bool compound = false;
    bool wordDocument = false;
    bool workbook = false;
    int wordVersion = 0; // nFib, 0 when unknown
};

TCompoundFacts compoundFacts(QFile& file) {
    TCompoundFacts facts;
    file.seek(0);
    const QByteArray header = file.read(512);
    static const char magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (header.size() < 512 || std::memcmp(header.constData(), magic, 8) != 0)
        return facts;
    facts.compound = true;
    const int shift = le16(header, 0x1E);
    if (shift != 9 && shift != 12)
        return facts;
    const qint64 sectorSize = qint64(1) << shift;
    const quint32 cutoff = le32(header, 0x38);
    auto readSector = [&](quint32 n) {
        if (n >= 0xFFFFFFFAu || !file.seek((qint64(n) + 1) * sectorSize))
            return QByteArray();
        return file.read(sectorSize);
    };
    // The allocation table from the sectors the header lists (enough for
    // documents up to several megabytes).
    QList<quint32> fat;
    const quint32 fatSectors = qMin<quint32>(le32(header, 0x2C), 109);
    for (quint32 i = 0; i < fatSectors; ++i) {
        const QByteArray s = readSector(le32(header, 0x4C + int(i) * 4));
        for (qsizetype k = 0; k + 4 <= s.size(); k += 4)
            fat << le32(s, k);
    }
    quint32 dirSector = le32(header, 0x30);
    for (int guard = 0; guard < 256 && dirSector < quint32(fat.size()); ++guard) {
        const QByteArray s = readSector(dirSector);
        for (qsizetype e = 0; e + 128 <= s.size(); e += 128) {
            const int nameBytes = qMin<int>(le16(s, e + 0x40), 64);
            const QString name = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(s.constData() + e), qMax(0, nameBytes / 2 - 1));
            if (name == QLatin1String("Workbook") || name == QLatin1String("Book"))
                facts.workbook = true;
            if (name != QLatin1String("WordDocument"))
                continue;
            facts.wordDocument = true;
            const quint32 start = le32(s, e + 0x74);
            if (le32(s, e + 0x78) >= cutoff) {
                const QByteArray fib = readSector(start);
                if (le16(fib, 0) == 0xA5EC)
                    facts.wordVersion = le16(fib, 2);
            }
        }
        dirSector = fat.value(qsizetype(dirSector), 0xFFFFFFFEu);
    }
    return facts;
}

bool isFamily(const QString& fileName, const QByteArray& family) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(16);
    const QString ext = QFileInfo(fileName).suffix().toLower();
    auto starts = [&](const char* bytes, int n) {
        return head.size() >= n && std::memcmp(head.constData(), bytes, size_t(n)) == 0;
    };
    // Word for DOS and Write share their first words; the program tool word
    // and the extension tell them apart.
    const bool dosWordHeader = (starts("\x31\xBE\x00\x00", 4) || starts("\x32\xBE\x00\x00", 4));
    if (family == "MSWord8" || family == "MSWord6") {
        const TCompoundFacts f = compoundFacts(file);
        if (!f.wordDocument)
            return false;
        const bool word6 = f.wordVersion >= 101 && f.wordVersion <= 104;
        return family == "MSWord6" ? word6 : !word6;
    }
    if (family == "MSBiff") {
        // A compound workbook, or the bare records of BIFF 2 to 4.
        if (starts("\x09\x00", 2) || starts("\x09\x02", 2) || starts("\x09\x04", 2))
            return true;
        return compoundFacts(file).workbook;
    }
    if (family == "MSWordWin2")
        return starts("\xDB\xA5", 2);
    if (family == "MSWinWrite" || family == "MSWinWrite.wpc")
        return dosWordHeader && ext == QLatin1String("wri");
    if (family == "MSWordDOS" || family == "MSWordDOS6")
        return dosWordHeader && ext != QLatin1String("wri");
    if (family == "MSWordMac")
        return starts("\xFE\x37\x00", 3) || starts("\xFE\x34\x00", 3);
    return false;
}

// Stops the group that soffice leads: soffice and whatever it started. The
// group's number is soffice's process id, taken while it ran (0 would mean our
// own group).
void stopGroup(QProcess& process, qint64 group) {
    if (group > 1)
        ::kill(-pid_t(group), SIGKILL);
    process.kill();
    process.waitForFinished(5000);
}

} // namespace

extern "C" {

TC_EXPORT int32_t InitConverter32(uintptr_t, const char*) {
    return sofficePath().isEmpty() ? 0 : 1;
}

TC_EXPORT int16_t IsFormatCorrect32(const char* file, const char* family) {
    if (!file || !family)
        return 0;
    return isFamily(QString::fromUtf8(file), QByteArray(family)) ? 1 : 0;
}

TC_EXPORT int16_t ForeignToRtf32(const char* file, void*, char* buffer, const char*, const char*,
                                 TcRtfCallback output) {
    if (!file || !buffer || !output)
        return TC_OPEN_ERROR;
    const QString soffice = sofficePath();
    const QString source = QString::fromUtf8(file);
    QTemporaryDir dir; // mkdtemp: mode 0700, ours alone
    if (soffice.isEmpty() || !dir.isValid())
        return TC_OPEN_ERROR;
    // soffice sees a plain name of ours: no option look-alikes, no odd
    // characters, and its output name is known.
    QString ext = QFileInfo(source).suffix().toLower();
    ext.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    const QString input = dir.filePath(QStringLiteral("document.") + ext.left(8));
    const QString outDir = dir.filePath(QStringLiteral("out"));
    if (!QFile::copy(source, input) || !QDir().mkdir(outDir))
        return TC_OPEN_ERROR;
    QProcess process;
    process.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        environment.insert(QString::fromLatin1(name), dir.path());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A group of its own: soffice hands the work to a child process.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(soffice,
                  {QStringLiteral("-env:UserInstallation=") +
                       QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                   QStringLiteral("--headless"), QStringLiteral("--invisible"),
                   QStringLiteral("--nologo"), QStringLiteral("--norestore"),
                   QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"),
                   QStringLiteral("rtf"), QStringLiteral("--outdir"), outDir, input});
    if (!process.waitForStarted(10000)) {
        process.kill();
        process.waitForFinished(5000);
        return TC_OPEN_ERROR;
    }
    const qint64 group = process.processId();
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(kPollMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        // A zero-byte report: the program answers whether it still wants this.
        const int percent = int(qMin<qint64>(90, clock.elapsed() * 90 / kTimeLimitMs));
        if (output(0, percent) != 0) {
            stopGroup(process, group);
            return TC_ABORTED;
        }
        if (clock.elapsed() > kTimeLimitMs) {
            stopGroup(process, group);
            return TC_READ_ERROR;
        }
    }
    // Helpers it left behind go with it.
    stopGroup(process, group);
    QFile rtf(QDir(outDir).filePath(QStringLiteral("document.rtf")));
    if (process.exitStatus() != QProcess::NormalExit || !rtf.open(QIODevice::ReadOnly))
        return TC_BAD_FORMAT;
    if (rtf.size() > kMaxRtfBytes || rtf.size() == 0)
        return TC_BAD_FORMAT;
    const qint64 total = rtf.size();
    qint64 sent = 0;
    while (!rtf.atEnd()) {
        const qint64 n = rtf.read(buffer, TC_TRANSFER_CHUNK);
        if (n < 0)
            return TC_READ_ERROR;
        if (n == 0)
            break;
        sent += n;
        if (output(int32_t(n), int32_t(90 + sent * 10 / total)) != 0)
            return TC_ABORTED;
    }
    return 0;
}

TC_EXPORT int16_t RtfToForeign32(const char*, void*, char*, const char*, TcRtfCallback) {
    // Registered for reading only.
    return TC_WRITE_ERROR;
}

} // extern "C"
