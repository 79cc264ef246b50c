/*
 * Recognises a metafile by its leading bytes and hands header reading and playback to the
 * interpreter for EMF or WMF. kindOf is the gate: readHeader, play and render each call it first,
 * and render draws through play onto a new image. makePlaceable stands apart; it prepends a
 * 22-byte placeable header to bare WMF records.
 */
#include "viewer/metafile/metafileplayer.h"

#include "viewer/metafile/players.h"

#include <QPainter>
#include <QtEndian>

namespace tessaro {

TMetafileKind TMetafilePlayer::kindOf(const QByteArray& bytes) {
    // An enhanced metafile needs record type 1 at offset 0 and the signature at offset 40, so at
    // least 44 bytes. A bare WMF needs an 18-byte header of type 1 or 2, nine words long, with one
    // of two versions.
    if (bytes.size() >= 44 && qFromLittleEndian<quint32>(bytes.constData()) == 1 &&
        qFromLittleEndian<quint32>(bytes.constData() + 40) == 0x464D4520)
        return TMetafileKind::Enhanced;
    if (bytes.size() >= 4 && qFromLittleEndian<quint32>(bytes.constData()) == 0x9AC6CDD7)
        return TMetafileKind::Windows;
    if (bytes.size() >= 18) {
        const quint16 type = qFromLittleEndian<quint16>(bytes.constData());
        const quint16 words = qFromLittleEndian<quint16>(bytes.constData() + 2);
        const quint16 version = qFromLittleEndian<quint16>(bytes.constData() + 4);
        if ((type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300))
            return TMetafileKind::Windows;
    }
    return TMetafileKind::None;
}

TMetafileHeader TMetafilePlayer::readHeader(const QByteArray& bytes) {
    switch (kindOf(bytes)) {
    case TMetafileKind::Enhanced:
        return readEmfHeader(bytes);
    case TMetafileKind::Windows:
        return readWmfHeader(bytes);
    default:
        return {};
    }
}

bool TMetafilePlayer::play(const QByteArray& bytes, QPainter& painter, const QRectF& target,
                           QString* error) {
    if (!painter.isActive() || target.isEmpty()) {
        if (error)
            *error = QStringLiteral("nothing to draw on");
        return false;
    }
    // The interpreters change the painter's transform, clip, pen and brush. The save/restore pair
    // keeps those changes from reaching the caller, and the hints set here are undone with them.
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    bool ok = false;
    switch (kindOf(bytes)) {
    case TMetafileKind::Enhanced:
        ok = playEmf(bytes, painter, target, error);
        break;
    case TMetafileKind::Windows:
        ok = playWmf(bytes, painter, target, error);
        break;
    default:
        if (error)
            *error = QStringLiteral("not a metafile");
        break;
    }
    painter.restore();
    return ok;
}

QImage TMetafilePlayer::render(const QByteArray& bytes, QSize size, QColor background) {
    // The pixel count is taken in 64 bits, so a size such as 50000 by 50000 cannot wrap around
    // int.
    if (size.isEmpty() || qint64(size.width()) * size.height() > maxImagePixels ||
        kindOf(bytes) == TMetafileKind::None)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(background);
    QPainter painter(&image);
    const bool ok = play(bytes, painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // Painting must end before the image is returned.
    painter.end();
    // A damaged tail still leaves a useful picture; only a refused file gives none.
    if (!ok && !readHeader(bytes).isValid())
        return {};
    return image;
}

QByteArray TMetafilePlayer::makePlaceable(const QByteArray& wmf, QSizeF sizeHmm) {
    if (wmf.size() >= 4 && qFromLittleEndian<quint32>(wmf.constData()) == 0x9AC6CDD7)
        return wmf;
    // 1440 units per inch keeps the box within 16 bits for pictures up to about half a metre.
    const int w = std::clamp(int(std::lround(sizeHmm.width() * 1440 / 2540)), 1, 32767);
    // As for the width: 21000 (210 mm) becomes about 11906 units, and a zero size is held at 1.
    const int h = std::clamp(int(std::lround(sizeHmm.height() * 1440 / 2540)), 1, 32767);
    // The buffer starts zero-filled, so the handle and reserved bytes stay zero. The key, the box,
    // the units per inch and the checksum are written below.
    QByteArray head(22, '\0');
    uchar* p = reinterpret_cast<uchar*>(head.data());
    qToLittleEndian<quint32>(0x9AC6CDD7, p);
    qToLittleEndian<qint16>(0, p + 6);
    qToLittleEndian<qint16>(0, p + 8);
    qToLittleEndian<qint16>(qint16(w), p + 10);
    qToLittleEndian<qint16>(qint16(h), p + 12);
    qToLittleEndian<quint16>(1440, p + 14);
    quint16 sum = 0;
    // The checksum is the XOR of the ten 16-bit words before it, bytes 0 to 19.
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(p + 2 * i);
    qToLittleEndian<quint16>(sum, p + 20);
    return head + wmf;
}

} // namespace tessaro
