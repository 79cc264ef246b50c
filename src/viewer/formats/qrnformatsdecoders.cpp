#include "viewer/formats/qrnformatsdecoders.h"

#include "viewer/formats/builtindecoders.h"
#include "viewer/formats/qrnformats.h"
#include "viewer/formats/viewertexts.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <Magick++.h>

#include <mutex>

namespace tessaro {

namespace {

// The library asks this between rows of a decode: a preview load that was
// abandoned (or a program that is closing) makes it stop early. Decodes on
// threads without a load scope are never stopped.
MagickPassFail monitor(const char*, const MagickLib::magick_int64_t,
                       const MagickLib::magick_uint64_t, MagickLib::ExceptionInfo*) {
    return LoadUnwanted() ? MagickFail : MagickPass;
}

void initMagick() {
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        MagickLib::SetMonitorHandler(monitor);
    });
}

// Applied before every decode, since the limit is a setting that may change.
void applyMagickLimits() {
    const qint64 pixels = MaxPicturePixels();
    MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, pixels);
    MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, qMin<qint64>(pixels, 1 << 20));
    MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, qMin<qint64>(pixels, 1 << 20));
    // No pixel cache on disk: a picture that does not fit the memory limit fails.
    MagickLib::SetMagickResourceLimit(MagickLib::DiskResource, 0);
    MagickLib::SetMagickResourceLimit(MagickLib::MemoryResource, pixels * 16);
}

[[noreturn]] void fail(const QString& fileName, const QString& reason) {
    throw EQRNFormatError(
        LangText(kCannotReadFile, "File %s cannot be read: %s", {fileName, reason}));
}

} // namespace

QByteArray ReadPictureFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(fileName, file.errorString());
    if (file.size() > kMaxPictureFileBytes)
        fail(fileName,
             QStringLiteral("the file is larger than %1 MB").arg(kMaxPictureFileBytes >> 20));
    return file.readAll();
}

void CheckPictureSize(const QString& fileName, qint64 width, qint64 height) {
    if (width <= 0 || height <= 0)
        fail(fileName, QStringLiteral("the picture has no size"));
    const qint64 limit = MaxPicturePixels();
    // Compared by division so that a hostile 2^31 x 2^31 cannot overflow.
    if (width > limit / height)
        throw EQRNFormatError(
            LangText(kTooLargeToShow,
                     "File %s is too large to show: %d x %d pixels, the limit is %d pixels.",
                     {fileName, width, height, limit}));
}

QImage TQtPictureDecoder::Decode(const QString& fileName) {
    QByteArray bytes = ReadPictureFile(fileName);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, FFormat);
    reader.setDecideFormatFromContent(false);
    const QSize claimed = reader.size();
    if (claimed.isValid())
        CheckPictureSize(fileName, claimed.width(), claimed.height());
    // Backstop for readers that report no size before decoding.
    reader.setAllocationLimit(
        int(qMin<qint64>(MaxPicturePixels() * 4 / (1024 * 1024) + 1, 1 << 30)));
    QImage image = reader.read();
    if (image.isNull())
        fail(fileName, reader.errorString());
    CheckPictureSize(fileName, image.width(), image.height());
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

QImage TBuiltinPictureDecoder::Decode(const QString& fileName) {
    const QByteArray bytes = ReadPictureFile(fileName);
    if (bytes.isEmpty())
        fail(fileName, QStringLiteral("the file is empty"));
    return FDecode(bytes, fileName);
}

bool TMagickPictureDecoder::Available(const char* coder) {
    initMagick();
    MagickLib::ExceptionInfo exception;
    MagickLib::GetExceptionInfo(&exception);
    const MagickLib::MagickInfo* info = MagickLib::GetMagickInfo(coder, &exception);
    MagickLib::DestroyExceptionInfo(&exception);
    return info && info->decoder;
}

QImage TMagickPictureDecoder::Decode(const QString& fileName) {
    const QByteArray bytes = ReadPictureFile(fileName);
    if (bytes.isEmpty())
        fail(fileName, QStringLiteral("the file is empty"));
    initMagick();
    applyMagickLimits();
    try {
        const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        Magick::Image image;
        image.quiet(true);
        image.magick(FCoder.toStdString());
        image.ping(blob);
        CheckPictureSize(fileName, image.columns(), image.rows());
        image = Magick::Image();
        image.quiet(true); // warnings about minor damage do not stop a decode
        image.magick(FCoder.toStdString());
        try {
            image.read(blob);
        } catch (const Magick::Exception&) {
            if (LoadUnwanted())
                throw ELoadAbandoned();
            throw;
        }
        if (LoadUnwanted())
            throw ELoadAbandoned();
        const qint64 w = image.columns();
        const qint64 h = image.rows();
        CheckPictureSize(fileName, w, h);
        QImage out(int(w), int(h), QImage::Format_ARGB32);
        if (out.isNull())
            fail(fileName, QStringLiteral("out of memory"));
        // BGRA bytes in memory are exactly ARGB32 on a little-endian machine.
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        for (int y = 0; y < out.height(); ++y)
            image.write(0, y, unsigned(w), 1, "BGRA", Magick::CharPixel, out.scanLine(y));
        return out;
    } catch (const Magick::Warning&) {
        fail(fileName, QStringLiteral("the picture is damaged"));
    } catch (const Magick::Exception& e) {
        fail(fileName, QString::fromLocal8Bit(e.what()));
    }
}

bool WriteGifFile(const QString& fileName, const QImage& image) {
    if (image.isNull())
        return false;
    initMagick();
    try {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        Magick::Image out(unsigned(argb.width()), unsigned(argb.height()), "BGRA",
                          Magick::CharPixel, argb.constBits());
        out.magick("GIF");
        Magick::Blob blob;
        out.write(&blob);
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return file.write(static_cast<const char*>(blob.data()), qint64(blob.length())) ==
               qint64(blob.length());
    } catch (const Magick::Exception&) {
        return false;
    }
}

} // namespace tessaro
