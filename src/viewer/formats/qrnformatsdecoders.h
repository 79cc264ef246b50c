#pragma once
// The picture libraries behind the graphics formats: Qt's image plugins where
// they read a format, GraphicsMagick for the rest (the decoders written here for
// what neither reads are in builtindecoders.h). All refuse pictures above
// MaxPicturePixels before they take pixel memory.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tessaro {

class TPictureDecoder {
public:
    virtual ~TPictureDecoder() = default;
    // The picture in the file as 32-bit pixels; throws EQRNFormatError naming the
    // file and the reason.
    virtual QImage Decode(const QString& fileName) = 0;
};

// Qt's reader for one format name ("jpeg", "tga", ...).
class TQtPictureDecoder final : public TPictureDecoder {
public:
    explicit TQtPictureDecoder(QByteArray format) : FFormat(std::move(format)) {}
    QImage Decode(const QString& fileName) override;

private:
    QByteArray FFormat;
};

// GraphicsMagick's coder of one format ("PCX", "SGI", "TGA", ...). The file is
// handed over as bytes, so the name's characters never reach the library's own
// name parsing (clip files contain "[1]", which it would read as a frame list).
class TMagickPictureDecoder final : public TPictureDecoder {
public:
    explicit TMagickPictureDecoder(QByteArray coder) : FCoder(std::move(coder)) {}
    QImage Decode(const QString& fileName) override;
    // Whether the installed library has a reader for `coder`; distributions
    // leave some coders out (Debian's build has no Photoshop reader).
    static bool Available(const char* coder);

private:
    QByteArray FCoder;
};

// Reads a whole file for decoding, refusing files above kMaxPictureFileBytes.
QByteArray ReadPictureFile(const QString& fileName);
// Throws the "too large" refusal when width x height exceeds the limit.
void CheckPictureSize(const QString& fileName, qint64 width, qint64 height);
// Writes `image` as GIF through GraphicsMagick (Qt writes no GIF).
bool WriteGifFile(const QString& fileName, const QImage& image);

} // namespace tessaro
