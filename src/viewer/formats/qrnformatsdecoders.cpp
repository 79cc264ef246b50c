/*
 * Reads picture files under a byte limit and decodes them through one of three decoders: Qt's
 * image reader, a built-in decode function, or a GraphicsMagick module loaded at run time. Each
 * decoder checks the picture's dimensions against MaxPicturePixels before and after decoding. The
 * module is loaded once and kept for the life of the process; it also serves GIF writing.
 */
#include "viewer/formats/qrnformatsdecoders.h"

#include "viewer/formats/builtindecoders.h"
#include "viewer/formats/magickmodule.h"
#include "viewer/formats/qrnformats.h"
#include "viewer/formats/viewertexts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLibrary>

namespace tessaro {

namespace {

// Never returns, so callers need no code after it, including inside the switch below.
[[noreturn]] void fail(const QString& fileName, const QString& reason) {
    throw EQRNFormatError(
        LangText(kCannotReadFile, "File %s cannot be read: %s", {fileName, reason}));
}

// The folder of the program's run-time libraries: lib/tessaro beside bin/.
QString moduleFolder() {
    // Without a QCoreApplication, the executable's folder comes from /proc/self/exe. In both cases
    // lib/tessaro is resolved from bin/.., so a program in prefix/bin uses prefix/lib/tessaro.
    const QString bin = QCoreApplication::instance()
                            ? QCoreApplication::applicationDirPath()
                            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return QFileInfo(bin + QStringLiteral("/../lib/tessaro")).absoluteFilePath();
}

struct LoadedModule {
    const magick::TApi* Api = nullptr;
    QString Error;
};

// Loaded once and kept: a decode may run on any thread, and unloading
// GraphicsMagick while it keeps threads of its own is not safe.
const LoadedModule& magickModule() {
    // The initializer runs once, even with decodes on several threads. A failure is stored in
    // Error rather than thrown, so every later call gets the same result without retrying.
    static const LoadedModule module = [] {
        LoadedModule m;
        QLibrary library(moduleFolder() + QLatin1Char('/') +
                         QLatin1String(magick::kModuleFileName));
        // Keeps the library loaded after this local QLibrary is destroyed, so the returned TApi
        // pointer stays valid.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        const auto entry =
            reinterpret_cast<TessaroMagickApiFn>(library.resolve("tessaro_magick_api"));
        if (!entry) {
            m.Error = library.errorString();
            return m;
        }
        const magick::TApi* api = entry();
        // A null table, or one whose Version differs from kApiVersion, is refused and leaves Api
        // null.
        if (!api || api->Version != magick::kApiVersion)
            m.Error = QStringLiteral("%1 is of another version").arg(library.fileName());
        else
            m.Api = api;
        return m;
    }();
    return module;
}

const magick::TApi& magickApi(const QString& fileName) {
    const LoadedModule& module = magickModule();
    // A failed module load becomes the usual read error, carrying the loader's message.
    if (!module.Api)
        fail(fileName,
             QStringLiteral("the picture library could not be loaded: %1").arg(module.Error));
    return *module.Api;
}

bool loadUnwanted() {
    // Reads the calling thread's abandon scope, so it answers for a load only when called on the
    // thread running that load.
    return LoadUnwanted();
}

} // namespace

QByteArray ReadPictureFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(fileName, file.errorString());
    // The size is checked before reading, so an oversized file is never read in.
    if (file.size() > kMaxPictureFileBytes)
        fail(fileName,
             QStringLiteral("the file is larger than %1 MB").arg(kMaxPictureFileBytes >> 20));
    return file.readAll();
}

void CheckPictureSize(const QString& fileName, qint64 width, qint64 height) {
    // Non-positive sides are refused first, which also keeps the division below from dividing by
    // zero. With a limit of 100,000,000 and a height of 10,000, widths up to 10,000 pass.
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
    // The reader stays bound to FFormat and does not pick another format from the content.
    reader.setDecideFormatFromContent(false);
    const QSize claimed = reader.size();
    // The size from the header is checked before any pixel memory is taken; readers that report no
    // size skip this check.
    if (claimed.isValid())
        CheckPictureSize(fileName, claimed.width(), claimed.height());
    // Backstop for readers that report no size before decoding.
    reader.setAllocationLimit(
        int(qMin<qint64>(MaxPicturePixels() * 4 / (1024 * 1024) + 1, 1 << 30)));
    QImage image = reader.read();
    if (image.isNull())
        fail(fileName, reader.errorString());
    // Checked again, since the decoded size may differ from the claimed one.
    CheckPictureSize(fileName, image.width(), image.height());
    // Every result is 32-bit, with alpha only if the picture has it.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

QImage TBuiltinPictureDecoder::Decode(const QString& fileName) {
    const QByteArray bytes = ReadPictureFile(fileName);
    // Empty files are refused before FDecode sees them.
    if (bytes.isEmpty())
        fail(fileName, QStringLiteral("the file is empty"));
    return FDecode(bytes, fileName);
}

bool TMagickPictureDecoder::Available(const char* coder) {
    const LoadedModule& module = magickModule();
    // False when the module failed to load.
    return module.Api && module.Api->Available(coder);
}

QImage TMagickPictureDecoder::Decode(const QString& fileName) {
    const QByteArray bytes = ReadPictureFile(fileName);
    if (bytes.isEmpty())
        fail(fileName, QStringLiteral("the file is empty"));
    const magick::TApi& api = magickApi(fileName);
    // The steps run in order: module, reader for FCoder, Ping for the size alone, the size check,
    // then the full decode with the pixel limit and the abandon callback.
    if (!api.Available(FCoder.constData()))
        fail(fileName, QStringLiteral("the installed picture library has no %1 reader")
                           .arg(QString::fromLatin1(FCoder)));
    QString error;
    qint64 width = 0;
    qint64 height = 0;
    if (!api.Ping(FCoder.constData(), bytes, &width, &height, &error))
        fail(fileName, error);
    CheckPictureSize(fileName, width, height);
    QImage out;
    // Failed needs no break because fail does not return; Abandoned becomes ELoadAbandoned, which
    // callers can tell apart from a read error.
    switch (api.Decode(FCoder.constData(), bytes, MaxPicturePixels(), loadUnwanted, &out, &error)) {
    case magick::TDecodeResult::Abandoned:
        throw ELoadAbandoned();
    case magick::TDecodeResult::Failed:
        fail(fileName, error);
    case magick::TDecodeResult::Ok:
        break;
    }
    CheckPictureSize(fileName, out.width(), out.height());
    return out;
}

bool WriteGifFile(const QString& fileName, const QImage& image) {
    // Returns false, never throwing, on a null picture, a missing module, a failed encode, a
    // failed open or a short write.
    if (image.isNull())
        return false;
    const LoadedModule& module = magickModule();
    QByteArray bytes;
    if (!module.Api || !module.Api->EncodeGif(image, &bytes))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace tessaro
