#pragma once
// Decoders written here for the picture formats that no maintained library on
// this system reads. Each one works on the file's bytes, checks every length
// against the bytes left and the decoded size against MaxPicturePixels before it
// takes pixel memory, and throws EQRNFormatError naming `fileName` on damage.

#include "viewer/formats/qrnformatsdecoders.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QPainter;

namespace tessaro {

using TBytesDecoder = QImage (*)(const QByteArray& bytes, const QString& fileName);

// Photoshop: the flattened composite image.
QImage DecodePSDPicture(const QByteArray& bytes, const QString& fileName);
// Paint Shop Pro: the full-size composite when the file has one, otherwise its
// visible raster layers composited onto a transparent canvas.
QImage DecodePSPPicture(const QByteArray& bytes, const QString& fileName);
// Autodesk Animator cels and pictures.
QImage DecodeCELPicture(const QByteArray& bytes, const QString& fileName);
// Structured Fax File: the first page, bilevel, white background.
QImage DecodeSFFPicture(const QByteArray& bytes, const QString& fileName);

// AutoCAD slides are vector drawings: the size comes from the header and the
// vectors are drawn onto a bitmap of that size.
QSize SlideSize(const QByteArray& bytes, const QString& fileName);
void DrawSlide(const QByteArray& bytes, const QString& fileName, QPainter& painter);
// Both steps at once, onto a black bitmap, for tests and fuzzing.
QImage DecodeSLDPicture(const QByteArray& bytes, const QString& fileName);

// A TPictureDecoder over one of the functions above.
class TBuiltinPictureDecoder final : public TPictureDecoder {
public:
    explicit TBuiltinPictureDecoder(TBytesDecoder decode) : FDecode(decode) {}
    QImage Decode(const QString& fileName) override;

private:
    TBytesDecoder FDecode;
};

// Renders an Encapsulated PostScript file through a Ghostscript process of its
// own, confined by its safe mode and killed when it runs past EpsTimeLimit.
class TGhostscriptPictureDecoder final : public TPictureDecoder {
public:
    QImage Decode(const QString& fileName) override;
    static bool Available();
};

} // namespace tessaro
