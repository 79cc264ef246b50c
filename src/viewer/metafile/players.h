#pragma once
// The two record interpreters behind TMetafilePlayer.

#include "viewer/metafile/metafileplayer.h"

namespace tessaro {

TMetafileHeader readEmfHeader(const QByteArray& bytes);
TMetafileHeader readWmfHeader(const QByteArray& bytes);

bool playEmf(const QByteArray& bytes, QPainter& painter, const QRectF& target, QString* error);
bool playWmf(const QByteArray& bytes, QPainter& painter, const QRectF& target, QString* error);

// 8-bit text of a font with `charset` (WMF text, EMR_EXTTEXTOUTA).
QString decodeCharsetText(const char* bytes, qint64 size, int charset);

} // namespace tessaro
