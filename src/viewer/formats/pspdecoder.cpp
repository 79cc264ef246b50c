// Paint Shop Pro images: a chain of tagged blocks, little-endian. A full-size
// flattened composite is shown when the file carries one; otherwise the visible
// raster layers are composited here onto a transparent canvas.

#include "viewer/formats/builtindecoders.h"
#include "viewer/formats/bytereader.h"

#include <QBuffer>
#include <QImageReader>

#include <zlib.h>

#include <climits>
#include <cstring>
#include <optional>
#include <vector>

namespace tessaro {

namespace {

const char kSignature[] = "Paint Shop Pro Image File\n\x1a";
constexpr qint64 kSignatureSize = 32;
const char kBlockMarker[4] = {'~', 'B', 'K', '\0'};

// No valid file comes near these; they only stop a hostile one from making the
// walk itself expensive.
constexpr int kMaxBlocks = 65536;
constexpr int kMaxNesting = 6;
// Bytes of channel data a file may unpack in all, in pictures' worth at the
// size limit: room for many full-size layers, while a file of thousands of
// small zlib streams that each inflate to the limit cannot keep the viewer busy
// for hours.
constexpr qint64 kMaxUnpackedPictures = 64;

enum PspBlock {
    pbImageAttributes = 0,
    pbColour = 2,
    pbLayerStart = 3,
    pbLayer = 4,
    pbChannel = 5,
    pbCompositeImage = 9, // the thumbnail in files before the composite bank existed
    pbCompositeBank = 16,
    pbCompositeAttributes = 17,
    pbJpeg = 18,
};

enum PspCompression { pcNone = 0, pcRLE = 1, pcLZ77 = 2, pcJPEG = 3 };

enum PspBitmap {
    pmImage = 0,
    pmTransparency = 1,
    pmComposite = 8,
    pmCompositeTransparency = 9,
};

enum PspChannel { chComposite = 0, chRed = 1, chGreen = 2, chBlue = 3 };

// One decoded channel: `stride` bytes per row, samples of `bits` bits, the
// leftmost pixel in the high bits as in Windows bitmaps.
struct Plane {
    std::vector<uchar> data;
    qint64 stride = 0;
    int bits = 8;

    bool Present() const { return !data.empty(); }
    int Sample(qint64 x, qint64 y) const {
        const uchar* row = data.data() + y * stride;
        switch (bits) {
        case 1:
            return row[x >> 3] >> (7 - (x & 7)) & 1;
        case 4:
            return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        default:
            return row[x];
        }
    }
};

// The pixels of one layer or composite while its channels are read.
struct Raster {
    qint64 width = 0, height = 0;
    int depth = 24; // 1, 4, 8 (indexed or grey) or 24 (three 8-bit channels)
    bool grey = false;
    int compression = pcNone;
    const std::vector<QRgb>* palette = nullptr;
    Plane index, red, green, blue, alpha;

    bool HasColour() const {
        return depth == 24 ? red.Present() || green.Present() || blue.Present() : index.Present();
    }
    // Straight (not premultiplied) ARGB; a missing colour channel reads as 0.
    QRgb Pixel(qint64 x, qint64 y) const {
        const int a = alpha.Present() ? alpha.Sample(x, y) : 255;
        if (depth == 24) {
            const int r = red.Present() ? red.Sample(x, y) : 0;
            const int g = green.Present() ? green.Sample(x, y) : 0;
            const int b = blue.Present() ? blue.Sample(x, y) : 0;
            return qRgba(r, g, b, a);
        }
        const int v = index.Sample(x, y);
        if (grey)
            return qRgba(v, v, v, a);
        if (palette && size_t(v) < palette->size())
            return ((*palette)[size_t(v)] & 0x00FFFFFF) | QRgb(a) << 24;
        return qRgba(0, 0, 0, a);
    }
};

struct ImageAttributes {
    qint64 width = 0, height = 0;
    int compression = pcNone;
    int depth = 0;
    bool grey = false;
};

// A block's header as read; its body is handed out as a reader of its own so
// that nothing inside can read past the block's end.
struct Block {
    int id = -1;
    qint64 initialLength = 0; // files of major version 3 only
};

inline int mul255(int a, int b) {
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

class PspReader {
public:
    PspReader(const QByteArray& bytes, const QString& fileName)
        : FBytes(bytes), FFileName(fileName) {}
    QImage Decode();

private:
    [[noreturn]] void Fail(const QString& reason) const { FailPicture(FFileName, reason); }

    TByteReader Body(TByteReader& in, qint64 length) const {
        const uchar* p = in.Take(length);
        return TByteReader(QByteArray::fromRawData(reinterpret_cast<const char*>(p), length),
                           FFileName);
    }
    // Reads the next block header from `in` and hands back its body.
    TByteReader NextBlock(TByteReader& in, int nesting, Block& block);
    // Start of a chunk: from version 4 on every chunk opens with its own length,
    // which gives where the next one starts; files of version 3 put the length of
    // a block's first chunk into the block header instead.
    qint64 ChunkEnd(TByteReader& in, const Block& block, bool first) const;
    void EndChunk(TByteReader& in, qint64 end) const;

    void ReadImageAttributes(TByteReader& in, const Block& block);
    std::vector<QRgb> ReadPalette(TByteReader& in, const Block& block) const;
    void ReadChannels(TByteReader& in, int nesting, Raster& raster);
    void ReadChannel(TByteReader& in, const Block& block, Raster& raster);
    void Unpack(const uchar* data, qint64 length, int compression, Plane& plane) const;

    std::optional<QImage> ReadCompositeBank(TByteReader& in, int nesting);
    std::optional<QImage> ReadComposites(TByteReader& in, int nesting, Raster& current);
    QImage DecodeJpeg(TByteReader& in, const Block& block, const Raster& attributes) const;
    QImage ReadLayers(TByteReader& in, int nesting);
    void ReadLayer(TByteReader& in, const Block& block, int nesting, QImage& canvas);

    const QByteArray& FBytes;
    QString FFileName;
    int FMajor = 0;
    int FBlocks = 0;
    qint64 FUnpacked = 0;
    std::optional<ImageAttributes> FImage;
    std::vector<QRgb> FPalette;
};

TByteReader PspReader::NextBlock(TByteReader& in, int nesting, Block& block) {
    if (nesting > kMaxNesting)
        Fail(QStringLiteral("its blocks are nested too deeply"));
    if (++FBlocks > kMaxBlocks)
        Fail(QStringLiteral("it has too many blocks"));
    if (std::memcmp(in.Take(4), kBlockMarker, 4) != 0)
        Fail(QStringLiteral("a block marker is missing, the file is damaged"));
    block.id = in.LE16();
    block.initialLength = FMajor <= 3 ? qint64(in.LE32()) : 0;
    const qint64 length = in.LE32();
    if (length > in.Left())
        Fail(QStringLiteral("a block length points past the end of the data"));
    if (block.initialLength > length)
        Fail(QStringLiteral("a chunk length points past the end of its block"));
    return Body(in, length);
}

qint64 PspReader::ChunkEnd(TByteReader& in, const Block& block, bool first) const {
    if (FMajor <= 3)
        return first ? block.initialLength : in.Pos();
    const qint64 start = in.Pos();
    const qint64 length = in.LE32();
    if (length < 4 || length > in.Left() + 4)
        Fail(QStringLiteral("a chunk length points past the end of its block"));
    return start + length;
}

void PspReader::EndChunk(TByteReader& in, qint64 end) const {
    if (in.Pos() > end) {
        // Version 3 files may leave a block's initial length short of what the
        // fields take; nothing else depends on it there.
        if (FMajor <= 3)
            return;
        Fail(QStringLiteral("a chunk is shorter than its fields"));
    }
    in.Seek(end);
}

bool atBlockMarker(TByteReader& in) {
    if (in.Left() < 4)
        return false;
    const bool marker = std::memcmp(in.Take(4), kBlockMarker, 4) == 0;
    in.Seek(in.Pos() - 4);
    return marker;
}

void PspReader::ReadImageAttributes(TByteReader& in, const Block& block) {
    const qint64 end = ChunkEnd(in, block, true);
    ImageAttributes a;
    a.width = qint32(in.LE32());
    a.height = qint32(in.LE32());
    in.Skip(8 + 1); // resolution and its unit
    a.compression = in.LE16();
    a.depth = in.LE16();
    in.Skip(2 + 4); // planes, colour count
    a.grey = in.U8() != 0;
    EndChunk(in, end);
    if (a.depth != 1 && a.depth != 4 && a.depth != 8 && a.depth != 24)
        Fail(QStringLiteral("unsupported bit depth %1").arg(a.depth));
    if (a.compression > pcLZ77)
        Fail(QStringLiteral("unsupported compression %1").arg(a.compression));
    a.grey = a.grey && a.depth == 8;
    CheckPictureSize(FFileName, a.width, a.height);
    FImage = a;
}

std::vector<QRgb> PspReader::ReadPalette(TByteReader& in, const Block& block) const {
    qint64 count = 0;
    if (FMajor <= 3) {
        count = in.LE32();
    } else {
        const qint64 end = ChunkEnd(in, block, true);
        count = in.LE32();
        EndChunk(in, end);
    }
    in.Need(count * 4);
    std::vector<QRgb> palette;
    palette.reserve(size_t(qMin<qint64>(count, 256)));
    for (qint64 i = 0; i < qMin<qint64>(count, 256); ++i) {
        const uchar* p = in.Take(4); // blue, green, red, unused
        palette.push_back(qRgb(p[2], p[1], p[0]));
    }
    return palette;
}

// PSP's run-length code: a count above 128 repeats the next byte count - 128
// times, any other count copies that many bytes.
void unpackRuns(const uchar* in, qint64 inSize, uchar* out, qint64 outSize, qint64& produced) {
    qint64 i = 0, o = 0;
    while (i < inSize && o < outSize) {
        const int count = in[i++];
        if (count > 128) {
            if (i >= inSize)
                break;
            const qint64 n = qMin<qint64>(count - 128, outSize - o);
            std::memset(out + o, in[i++], size_t(n));
            o += n;
        } else {
            const qint64 n = qMin<qint64>(qMin<qint64>(count, inSize - i), outSize - o);
            std::memcpy(out + o, in + i, size_t(n));
            i += count;
            o += n;
        }
    }
    produced = o;
}

void PspReader::Unpack(const uchar* data, qint64 length, int compression, Plane& plane) const {
    const qint64 expected = qint64(plane.data.size());
    qint64 produced = 0;
    switch (compression) {
    case pcNone:
        produced = qMin(length, expected);
        std::memcpy(plane.data.data(), data, size_t(produced));
        break;
    case pcRLE:
        unpackRuns(data, length, plane.data.data(), expected, produced);
        break;
    case pcLZ77: {
        // One byte of room past the channel tells a stream that would inflate
        // further from one that ends exactly there, without taking more memory.
        if (expected >= qint64(UINT_MAX) || length > qint64(UINT_MAX))
            Fail(QStringLiteral("a channel is too large"));
        uchar spare = 0;
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            Fail(QStringLiteral("out of memory"));
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = uInt(length);
        z.next_out = plane.data.data();
        z.avail_out = uInt(expected);
        int status = inflate(&z, Z_FINISH);
        if (status == Z_BUF_ERROR && z.avail_out == 0 && z.avail_in > 0) {
            z.next_out = &spare;
            z.avail_out = 1;
            status = inflate(&z, Z_FINISH);
        }
        produced = qint64(z.total_out);
        inflateEnd(&z);
        if (produced > expected)
            Fail(QStringLiteral("a compressed channel inflates beyond its size"));
        if (status != Z_STREAM_END)
            Fail(QStringLiteral("a compressed channel is damaged"));
        break;
    }
    default:
        Fail(QStringLiteral("unsupported compression %1").arg(compression));
    }
    if (produced < expected)
        Fail(QStringLiteral("the channel data is shorter than the picture"));
}

void PspReader::ReadChannel(TByteReader& in, const Block& block, Raster& raster) {
    const qint64 end = ChunkEnd(in, block, true);
    const qint64 compressedLength = in.LE32();
    const qint64 uncompressedLength = in.LE32();
    const int bitmapType = in.LE16();
    const int channelType = in.LE16();
    EndChunk(in, end);

    Plane* plane = nullptr;
    int bits = 8;
    if (bitmapType == pmImage || bitmapType == pmComposite) {
        if (raster.depth == 24) {
            plane = channelType == chRed     ? &raster.red
                    : channelType == chGreen ? &raster.green
                    : channelType == chBlue  ? &raster.blue
                                             : nullptr;
        } else if (channelType == chComposite) {
            plane = &raster.index;
            bits = raster.depth;
        }
    } else if (bitmapType == pmTransparency || bitmapType == pmCompositeTransparency) {
        plane = &raster.alpha;
    }
    if (!plane)
        return; // masks, selections and the like are not part of the picture

    const uchar* data = in.Take(compressedLength);
    // Rows are packed or padded to four bytes as in Windows bitmaps; which one
    // the writer chose shows in the uncompressed length.
    const qint64 rowBytes = (raster.width * bits + 7) / 8;
    const qint64 padded = (rowBytes + 3) & ~qint64(3);
    plane->bits = bits;
    plane->stride = uncompressedLength == padded * raster.height ? padded : rowBytes;
    FUnpacked += plane->stride * raster.height;
    if (FUnpacked > kMaxUnpackedPictures * MaxPicturePixels())
        Fail(QStringLiteral("its layers hold more pixel data than the size limit allows"));
    plane->data.assign(size_t(plane->stride * raster.height), 0);
    Unpack(data, compressedLength, raster.compression, *plane);
}

void PspReader::ReadChannels(TByteReader& in, int nesting, Raster& raster) {
    while (in.Left() > 0) {
        Block block;
        TByteReader body = NextBlock(in, nesting, block);
        if (block.id == pbChannel)
            ReadChannel(body, block, raster);
    }
}

QImage PspReader::DecodeJpeg(TByteReader& in, const Block& block, const Raster& attributes) const {
    const qint64 end = ChunkEnd(in, block, true);
    const qint64 length = in.LE32();
    in.Skip(4 + 2); // uncompressed size, image type
    EndChunk(in, end);
    QByteArray jpeg =
        QByteArray::fromRawData(reinterpret_cast<const char*>(in.Take(length)), length);
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid())
        Fail(QStringLiteral("the JPEG composite is damaged"));
    if (size.width() != attributes.width || size.height() != attributes.height)
        Fail(QStringLiteral("the JPEG composite does not match its declared size"));
    CheckPictureSize(FFileName, size.width(), size.height());
    reader.setAllocationLimit(
        int(qMin<qint64>(MaxPicturePixels() * 4 / (1024 * 1024) + 1, 1 << 30)));
    QImage image = reader.read();
    if (image.isNull())
        Fail(QStringLiteral("the JPEG composite is damaged"));
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage toImage(const Raster& raster) {
    QImage out(int(raster.width), int(raster.height),
               raster.alpha.Present() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    TDecodeProgress progress(raster.height);
    for (qint64 y = 0; y < raster.height; ++y) {
        progress.Step(y);
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
        for (qint64 x = 0; x < raster.width; ++x)
            line[x] = raster.Pixel(x, y);
    }
    return out;
}

// The composites of a bank: an attributes block names size, depth and
// compression, and the image (bitmap channels or JPEG) that it describes follows
// inside it or right after it. Only a composite of the image's full size is
// shown; the smaller ones are thumbnails.
std::optional<QImage> PspReader::ReadComposites(TByteReader& in, int nesting, Raster& current) {
    std::vector<QRgb> palette;
    while (in.Left() > 0) {
        Block block;
        TByteReader body = NextBlock(in, nesting, block);
        switch (block.id) {
        case pbCompositeAttributes: {
            const qint64 end = ChunkEnd(body, block, true);
            Raster next;
            next.width = qint32(body.LE32());
            next.height = qint32(body.LE32());
            next.depth = body.LE16();
            next.compression = body.LE16();
            EndChunk(body, end);
            next.grey = FImage->grey;
            current = next;
            if (auto image = ReadComposites(body, nesting + 1, current))
                return image;
            break;
        }
        case pbColour:
            palette = ReadPalette(body, block);
            break;
        case pbCompositeImage:
        case pbJpeg: {
            if (current.width != FImage->width || current.height != FImage->height)
                break;
            if (block.id == pbJpeg)
                return DecodeJpeg(body, block, current);
            if (current.depth != 1 && current.depth != 4 && current.depth != 8 &&
                current.depth != 24)
                Fail(QStringLiteral("unsupported bit depth %1").arg(current.depth));
            const qint64 end = ChunkEnd(body, block, true);
            body.Skip(4); // bitmap and channel counts
            EndChunk(body, end);
            current.palette = palette.empty() ? &FPalette : &palette;
            ReadChannels(body, nesting + 1, current);
            if (!current.HasColour())
                Fail(QStringLiteral("the composite image has no colour channels"));
            QImage image = toImage(current);
            if (image.isNull())
                Fail(QStringLiteral("out of memory"));
            return image;
        }
        default:
            break;
        }
    }
    return std::nullopt;
}

std::optional<QImage> PspReader::ReadCompositeBank(TByteReader& in, int nesting) {
    const qint64 end = ChunkEnd(in, Block(), false);
    in.Skip(4); // the number of composites
    EndChunk(in, end);
    Raster current;
    return ReadComposites(in, nesting, current);
}

void PspReader::ReadLayer(TByteReader& in, const Block& block, int nesting, QImage& canvas) {
    const qint64 end = ChunkEnd(in, block, true);
    if (FMajor <= 3) {
        in.Skip(256); // the name
    } else {
        in.Skip(in.LE16());
    }
    const int type = in.U8();
    qint64 rect[4], saved[4];
    for (qint64& v : rect)
        v = qint32(in.LE32());
    for (qint64& v : saved)
        v = qint32(in.LE32());
    const int opacity = in.U8();
    in.U8(); // the blend mode: see below
    const bool visible = in.U8() & 1;
    EndChunk(in, end);
    // Version 3 knows normal layers (0) and floating selections (1); later
    // versions number raster layers 1 and floating raster selections 2, and keep
    // vector, adjustment, group and mask layers, which are not drawn here.
    const bool raster = FMajor <= 3 ? type <= 1 : type == 1 || type == 2;
    if (!raster || !visible || opacity == 0)
        return;
    // What sits between the layer's description and its channel blocks (the
    // bitmap and channel counts) is stepped over: by chunk lengths from version
    // 4 on, and in version 3 the counts when the initial length left them out.
    if (FMajor <= 3) {
        if (in.Left() > 0 && !atBlockMarker(in))
            in.Skip(4);
    } else {
        while (in.Left() > 0 && !atBlockMarker(in))
            EndChunk(in, ChunkEnd(in, block, false));
    }

    Raster layer;
    layer.width = saved[2] - saved[0];
    layer.height = saved[3] - saved[1];
    if (layer.width <= 0 || layer.height <= 0)
        return; // nothing was saved: the layer is empty
    CheckPictureSize(FFileName, layer.width, layer.height);
    layer.depth = FImage->depth;
    layer.grey = FImage->grey;
    layer.compression = FImage->compression;
    layer.palette = &FPalette;
    ReadChannels(in, nesting + 1, layer);
    if (!layer.HasColour())
        return;

    // The saved rectangle is the part of the layer's rectangle that holds
    // pixels, counted from that rectangle's corner. Every blend mode is drawn
    // as normal: the other modes need the layers below in the layer's own
    // colour model, and a preview shows the picture recognisably without them.
    const qint64 left = rect[0] + saved[0], top = rect[1] + saved[1];
    const qint64 x0 = qMax<qint64>(0, left), y0 = qMax<qint64>(0, top);
    const qint64 x1 = qMin<qint64>(canvas.width(), left + layer.width);
    const qint64 y1 = qMin<qint64>(canvas.height(), top + layer.height);
    TDecodeProgress progress(y1 - y0);
    for (qint64 y = y0; y < y1; ++y) {
        progress.Step(y - y0);
        QRgb* line = reinterpret_cast<QRgb*>(canvas.scanLine(int(y)));
        for (qint64 x = x0; x < x1; ++x) {
            const QRgb src = layer.Pixel(x - left, y - top);
            const int a = mul255(qAlpha(src), opacity);
            if (a == 0)
                continue;
            const QRgb dst = line[x];
            const int keep = 255 - a;
            line[x] = qRgba(mul255(qRed(src), a) + mul255(qRed(dst), keep),
                            mul255(qGreen(src), a) + mul255(qGreen(dst), keep),
                            mul255(qBlue(src), a) + mul255(qBlue(dst), keep),
                            a + mul255(qAlpha(dst), keep));
        }
    }
}

QImage PspReader::ReadLayers(TByteReader& in, int nesting) {
    QImage canvas(int(FImage->width), int(FImage->height), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        Fail(QStringLiteral("out of memory"));
    canvas.fill(Qt::transparent);
    // Layers are stored from the bottom up.
    while (in.Left() > 0) {
        Block block;
        TByteReader body = NextBlock(in, nesting, block);
        if (block.id == pbLayer)
            ReadLayer(body, block, nesting + 1, canvas);
    }
    return canvas.convertToFormat(QImage::Format_ARGB32);
}

QImage PspReader::Decode() {
    TByteReader in(FBytes, FFileName);
    if (FBytes.size() < kSignatureSize + 4 ||
        std::memcmp(FBytes.constData(), kSignature, sizeof kSignature - 1) != 0)
        FailPicture(FFileName, QStringLiteral("it is no Paint Shop Pro image"));
    in.Skip(kSignatureSize);
    FMajor = in.LE16();
    in.Skip(2); // minor version
    if (FMajor < 3 || FMajor > 16)
        Fail(QStringLiteral("unknown Paint Shop Pro version %1").arg(FMajor));

    // The top level is walked whole first, so that damage anywhere in it is
    // reported and the composite is preferred wherever it sits.
    std::optional<TByteReader> layers, bank;
    while (in.Left() > 0) {
        Block block;
        TByteReader body = NextBlock(in, 1, block);
        if (block.id == pbImageAttributes)
            ReadImageAttributes(body, block);
        else if (block.id == pbColour)
            FPalette = ReadPalette(body, block);
        else if (block.id == pbLayerStart)
            layers = body;
        else if (block.id == pbCompositeBank && FMajor > 3)
            bank = body;
    }
    if (!FImage)
        Fail(QStringLiteral("the image attributes are missing"));
    if (bank) {
        if (auto composite = ReadCompositeBank(*bank, 2))
            return *composite;
    }
    if (!layers)
        Fail(QStringLiteral("the file holds no picture"));
    return ReadLayers(*layers, 2);
}

} // namespace

QImage DecodePSPPicture(const QByteArray& bytes, const QString& fileName) {
    return PspReader(bytes, fileName).Decode();
}

} // namespace tessaro
