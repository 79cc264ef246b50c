// GraphicsMagick behind the picture formats, as a module the program loads on
// first use (see viewer/formats/magickmodule.h).

#include "viewer/formats/magickmodule.h"

#include <Magick++.h>

#include <atomic>
#include <mutex>

namespace tessaro::magick {

namespace {

// The caller's question whether the decode on the asking thread is still
// wanted (it knows its threads; the library's monitor carries no context). A
// plain global: thread-local storage in a loaded module is dynamic, which the
// leak checker's thread scan of sanitized test builds cannot walk.
std::atomic<bool (*)()> gUnwanted{nullptr};

MagickPassFail monitor(const char*, const MagickLib::magick_int64_t,
                       const MagickLib::magick_uint64_t, MagickLib::ExceptionInfo*) {
    const auto unwanted = gUnwanted.load();
    return unwanted && unwanted() ? MagickFail : MagickPass;
}

void initMagick() {
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        MagickLib::SetMonitorHandler(monitor);
    });
}

// Applied before every decode, since the limit is a setting that may change.
void applyLimits(qint64 pixels) {
    MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, pixels);
    MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, qMin<qint64>(pixels, 1 << 20));
    MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, qMin<qint64>(pixels, 1 << 20));
    // No pixel cache on disk: a picture that does not fit the memory limit fails.
    MagickLib::SetMagickResourceLimit(MagickLib::DiskResource, 0);
    MagickLib::SetMagickResourceLimit(MagickLib::MemoryResource, pixels * 16);
}

bool available(const char* coder) {
    initMagick();
    MagickLib::ExceptionInfo exception;
    MagickLib::GetExceptionInfo(&exception);
    const MagickLib::MagickInfo* info = MagickLib::GetMagickInfo(coder, &exception);
    MagickLib::DestroyExceptionInfo(&exception);
    return info && info->decoder;
}

bool ping(const char* coder, const QByteArray& bytes, qint64* width, qint64* height,
          QString* error) {
    initMagick();
    try {
        const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        Magick::Image image;
        image.quiet(true);
        image.magick(coder);
        image.ping(blob);
        *width = image.columns();
        *height = image.rows();
        return true;
    } catch (const Magick::Warning&) {
        *error = QStringLiteral("the picture is damaged");
    } catch (const Magick::Exception& e) {
        *error = QString::fromLocal8Bit(e.what());
    }
    return false;
}

TDecodeResult decode(const char* coder, const QByteArray& bytes, qint64 maxPixels,
                     bool (*unwanted)(), QImage* out, QString* error) {
    initMagick();
    applyLimits(maxPixels);
    if (unwanted)
        gUnwanted.store(unwanted);
    const auto stopped = [unwanted] { return unwanted && unwanted(); };
    try {
        const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        Magick::Image image;
        image.quiet(true); // warnings about minor damage do not stop a decode
        image.magick(coder);
        try {
            image.read(blob);
        } catch (const Magick::Exception&) {
            if (stopped())
                return TDecodeResult::Abandoned;
            throw;
        }
        if (stopped())
            return TDecodeResult::Abandoned;
        const qint64 w = image.columns();
        const qint64 h = image.rows();
        if (w <= 0 || h <= 0 || w > maxPixels / h) {
            *error = QStringLiteral("the picture has no size or is too large");
            return TDecodeResult::Failed;
        }
        QImage pixels(int(w), int(h), QImage::Format_ARGB32);
        if (pixels.isNull()) {
            *error = QStringLiteral("out of memory");
            return TDecodeResult::Failed;
        }
        // BGRA bytes in memory are exactly ARGB32 on a little-endian machine.
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        for (int y = 0; y < pixels.height(); ++y)
            image.write(0, y, unsigned(w), 1, "BGRA", Magick::CharPixel, pixels.scanLine(y));
        *out = std::move(pixels);
        return TDecodeResult::Ok;
    } catch (const Magick::Warning&) {
        *error = QStringLiteral("the picture is damaged");
    } catch (const Magick::Exception& e) {
        *error = QString::fromLocal8Bit(e.what());
    } catch (const std::bad_alloc&) {
        *error = QStringLiteral("out of memory");
    }
    return TDecodeResult::Failed;
}

bool encodeGif(const QImage& image, QByteArray* out) {
    initMagick();
    try {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        Magick::Image picture(unsigned(argb.width()), unsigned(argb.height()), "BGRA",
                              Magick::CharPixel, argb.constBits());
        picture.magick("GIF");
        Magick::Blob blob;
        picture.write(&blob);
        *out = QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
        return true;
    } catch (const Magick::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

const TApi kApi{kApiVersion, available, ping, decode, encodeGif};

} // namespace

} // namespace tessaro::magick

extern "C" __attribute__((visibility("default"))) const tessaro::magick::TApi*
tessaro_magick_api() {
    return &tessaro::magick::kApi;
}
