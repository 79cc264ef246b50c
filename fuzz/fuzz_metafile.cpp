// Feeds arbitrary bytes to the metafile player: header reading, drawing into a
// small picture and the placeable wrapper. No crash, no undefined behaviour, no
// allocation that grows with what a header claims.
#include "viewer/metafile/metafileplayer.h"

#include "fuzzapp.h"
#include <QPainter>

#include <cstdint>
#include <cstdlib>

// Fontconfig keeps its pattern caches for the life of the process; those are not
// ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureFuzzApp();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    using tessaro::TMetafilePlayer;
    const tessaro::TMetafileHeader header = TMetafilePlayer::readHeader(bytes);
    if (header.isValid() && (header.size.width() <= 0 || header.size.height() <= 0))
        std::abort();
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QString error;
    TMetafilePlayer::play(bytes, painter, QRectF(0, 0, 64, 48), &error);
    painter.end();
    if (TMetafilePlayer::kindOf(bytes) == tessaro::TMetafileKind::Windows)
        (void)TMetafilePlayer::readHeader(TMetafilePlayer::makePlaceable(bytes, QSizeF(1000, 500)));
    return 0;
}
