// Encapsulated PostScript through a Ghostscript process of our own rather than
// the picture library's delegate, which waits for Ghostscript without end: a
// PostScript program can loop forever, so the process is killed at the time
// limit. Safe mode, with the temporary folder moved into a private one, keeps the
// program from opening any file but its own.

#include "viewer/formats/builtindecoders.h"
#include "viewer/formats/bytereader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace tessaro {

namespace {

QString ghostscript() {
    return QStandardPaths::findExecutable(QStringLiteral("gs"));
}

// The bounding box in points, when the comments give one before the program.
QSizeF boundingBox(const QByteArray& bytes) {
    static const QRegularExpression box(QStringLiteral(
        R"(%%BoundingBox:[ \t]*(-?[0-9.]+)[ \t]+(-?[0-9.]+)[ \t]+(-?[0-9.]+)[ \t]+(-?[0-9.]+))"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(bytes.left(1 << 20)));
    if (!m.hasMatch())
        return QSizeF();
    return QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(),
                  m.captured(4).toDouble() - m.captured(2).toDouble());
}

} // namespace

bool TGhostscriptPictureDecoder::Available() {
    return !ghostscript().isEmpty();
}

QImage TGhostscriptPictureDecoder::Decode(const QString& fileName) {
    const QByteArray bytes = ReadPictureFile(fileName);
    if (bytes.isEmpty())
        FailPicture(fileName, QStringLiteral("the file is empty"));
    const QString gs = ghostscript();
    if (gs.isEmpty())
        FailPicture(fileName, QStringLiteral("Ghostscript is not installed"));
    // Rendered at 72 dots per inch, a point is a pixel: a box too large to show is
    // refused before Ghostscript starts.
    const QSizeF box = boundingBox(bytes);
    if (box.isValid() && !box.isEmpty())
        CheckPictureSize(fileName, qint64(std::ceil(qMin(box.width(), 1e12))),
                         qint64(std::ceil(qMin(box.height(), 1e12))));

    // The program is copied under a plain name: Ghostscript never sees the clip's
    // own name, and safe mode lets it read only this one file.
    QTemporaryDir dir;
    if (!dir.isValid())
        FailPicture(fileName, QStringLiteral("no temporary folder"));
    const QString input = dir.filePath(QStringLiteral("picture.eps"));
    {
        QFile copy(input);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
            FailPicture(fileName, QStringLiteral("no room for a temporary copy"));
    }
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // Safe mode still lets a program read and write in the temporary folder;
    // pointing that at our own empty folder keeps it away from everyone else's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        environment.insert(QString::fromLatin1(name), dir.path());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(gs, {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                       QStringLiteral("-dNOPAUSE"), QStringLiteral("-dNOPROMPT"),
                       QStringLiteral("-dEPSCrop"), QStringLiteral("-dFirstPage=1"),
                       QStringLiteral("-dLastPage=1"), QStringLiteral("-r72"),
                       QStringLiteral("-dTextAlphaBits=4"), QStringLiteral("-dGraphicsAlphaBits=4"),
                       QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-sOutputFile=-"), input});
    const int limit = EpsTimeLimitMs();
    QElapsedTimer clock;
    clock.start();
    QByteArray png;
    bool tooLong = false;
    bool tooMuch = false;
    if (!process.waitForStarted(limit))
        FailPicture(fileName, QStringLiteral("Ghostscript cannot be started"));
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = limit - clock.elapsed();
        if (left <= 0) {
            tooLong = true;
            break;
        }
        process.waitForReadyRead(int(qMin<qint64>(left, 100)));
        png += process.readAllStandardOutput();
        if (png.size() > kMaxPictureFileBytes) {
            tooMuch = true;
            break;
        }
    }
    if (tooLong || tooMuch) {
        process.kill();
        process.waitForFinished(2000);
        if (tooLong)
            FailPicture(fileName, QStringLiteral("Ghostscript did not finish drawing it within "
                                                 "%1 seconds")
                                      .arg(limit / 1000.0));
        FailPicture(fileName, QStringLiteral("Ghostscript drew a picture that is too large"));
    }
    png += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || png.isEmpty())
        FailPicture(
            fileName,
            QStringLiteral("Ghostscript cannot draw it (exit code %1)").arg(process.exitCode()));

    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (size.isValid())
        CheckPictureSize(fileName, size.width(), size.height());
    reader.setAllocationLimit(
        int(qMin<qint64>(MaxPicturePixels() * 4 / (1024 * 1024) + 1, 1 << 30)));
    const QImage image = reader.read();
    if (image.isNull())
        FailPicture(fileName, reader.errorString());
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace tessaro
