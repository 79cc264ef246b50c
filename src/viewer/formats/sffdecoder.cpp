// Structured Fax Files: pages of bilevel lines, each line coded on its own in
// the one-dimensional fax code, byte-aligned, least significant bit first, with
// no end-of-line codes. The coded lines are handed to libtiff, whose fax decoder
// reads exactly that coding as one strip per line; a damaged line stays white.

#include "viewer/formats/builtindecoders.h"
#include "viewer/formats/bytereader.h"

#include <tiffio.h>

#include <cstring>
#include <vector>

namespace tessaro {

namespace {

enum : int { kPageHeader = 254, kEscape = 255, kMaxShortLine = 216, kMaxWhiteSkip = 253 };

// One row of the page: a coded line (offset, length in the file), a white row, or
// a copy of the row before (for a line the sender marked as damaged).
struct Row {
    qint64 offset = -1;
    qint64 length = 0;
    bool repeat = false;
};

struct MemoryFile {
    const QByteArray* bytes;
    qint64 pos = 0;
};

tmsize_t memRead(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    const qint64 n = qMax<qint64>(0, qMin<qint64>(qint64(size), f->bytes->size() - f->pos));
    std::memcpy(buf, f->bytes->constData() + f->pos, size_t(n));
    f->pos += n;
    return tmsize_t(n);
}
tmsize_t memWrite(thandle_t, void*, tmsize_t) {
    return 0;
}
toff_t memSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    qint64 base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->bytes->size() : 0;
    const qint64 target = base + qint64(off);
    if (target < 0 || target > f->bytes->size())
        return toff_t(-1);
    f->pos = target;
    return toff_t(target);
}
int memClose(thandle_t) {
    return 0;
}
toff_t memSize(thandle_t h) {
    return toff_t(static_cast<MemoryFile*>(h)->bytes->size());
}
int memMap(thandle_t, void**, toff_t*) {
    return 0;
}
void memUnmap(thandle_t, void*, toff_t) {}

// libtiff's complaints about a damaged line go nowhere: the line stays white.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

void putLE16(QByteArray& out, int v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void putLE32(QByteArray& out, quint32 v) {
    putLE16(out, int(v & 0xFFFF));
    putLE16(out, int(v >> 16));
}
void putEntry(QByteArray& out, int tag, int type, quint32 count, quint32 value) {
    putLE16(out, tag);
    putLE16(out, type);
    putLE32(out, count);
    putLE32(out, value);
}

// A little-endian TIFF around the coded lines: one strip per line, pointing into
// a copy of the file's bytes appended at the end.
QByteArray wrapAsTiff(const QByteArray& file, const std::vector<const Row*>& lines, int width) {
    const quint32 n = quint32(lines.size());
    const int entries = 10;
    const quint32 arrays = 8 + 2 + entries * 12 + 4;
    const quint32 base = arrays + 8 * n;
    const quint32 offsets = n == 1 ? base + quint32(lines[0]->offset) : arrays;
    const quint32 counts = n == 1 ? quint32(lines[0]->length) : arrays + 4 * n;
    QByteArray t;
    t.reserve(int(base) + file.size());
    t += "II";
    putLE16(t, 42);
    putLE32(t, 8);
    putLE16(t, entries);
    const int kShort = 3, kLong = 4;
    putEntry(t, 256, kLong, 1, quint32(width));
    putEntry(t, 257, kLong, 1, n);
    putEntry(t, 258, kShort, 1, 1);
    putEntry(t, 259, kShort, 1, COMPRESSION_CCITTRLE);
    putEntry(t, 262, kShort, 1, PHOTOMETRIC_MINISWHITE);
    putEntry(t, 266, kShort, 1, FILLORDER_LSB2MSB);
    putEntry(t, 273, kLong, n, offsets);
    putEntry(t, 277, kShort, 1, 1);
    putEntry(t, 278, kLong, 1, 1);
    putEntry(t, 279, kLong, n, counts);
    putLE32(t, 0);
    if (n > 1) {
        for (const Row* line : lines)
            putLE32(t, base + quint32(line->offset));
        for (const Row* line : lines)
            putLE32(t, quint32(line->length));
    }
    t += file;
    return t;
}

} // namespace

QImage DecodeSFFPicture(const QByteArray& bytes, const QString& fileName) {
    TByteReader in(bytes, fileName);
    if (bytes.size() < 20 || !bytes.startsWith("Sfff"))
        FailPicture(fileName, QStringLiteral("it is no fax file"));
    in.Skip(4);
    const int version = in.U8();
    if (version != 1)
        FailPicture(fileName, QStringLiteral("unknown fax file version %1").arg(version));
    in.Skip(5); // reserved, user information, page count
    const int firstPage = in.LE16();
    in.Seek(firstPage == 0 ? 20 : firstPage);
    if (in.U8() != kPageHeader)
        FailPicture(fileName, QStringLiteral("the page header is missing"));
    const int headerLength = in.U8();
    if (headerLength == 0)
        FailPicture(fileName, QStringLiteral("the file holds no page"));
    const qint64 headerStart = in.Pos();
    if (headerLength < 6)
        FailPicture(fileName, QStringLiteral("the page header is damaged"));
    const int verticalResolution = in.U8();
    in.Skip(1); // horizontal resolution: always the fax standard's
    const int coding = in.U8();
    in.Skip(1);
    const int width = in.LE16();
    in.Seek(headerStart + headerLength);
    if (coding != 0)
        FailPicture(fileName, QStringLiteral("unsupported fax coding %1").arg(coding));
    if (width == 0)
        FailPicture(fileName, QStringLiteral("the picture has no size"));
    // Standard resolution has half as many lines per inch as dots: each line is
    // shown twice so that the page keeps its proportions.
    const int scale = verticalResolution == 0 ? 2 : 1;
    const qint64 maxRows = MaxPicturePixels() / width / scale;

    std::vector<Row> rows;
    auto addRow = [&](const Row& row) {
        if (qint64(rows.size()) >= maxRows)
            CheckPictureSize(fileName, width, (qint64(rows.size()) + 1) * scale); // throws
        rows.push_back(row);
    };
    while (in.Left() > 0) {
        const int type = in.U8();
        if (type == kPageHeader)
            break; // the next page: only the first one is shown
        if (type == kEscape) {
            const int n = in.U8();
            if (n == 0)
                addRow(Row{-1, 0, true});
            else
                in.Skip(n); // user information
        } else if (type > kMaxShortLine) {
            for (int i = 0; i < type - kMaxShortLine; ++i)
                addRow(Row{});
        } else {
            const qint64 length = type == 0 ? in.LE16() : type;
            const qint64 offset = in.Pos();
            in.Skip(length);
            addRow(length > 0 ? Row{offset, length, false} : Row{});
        }
    }
    if (rows.empty())
        FailPicture(fileName, QStringLiteral("the page is empty"));
    CheckPictureSize(fileName, width, qint64(rows.size()) * scale);

    QImage out(width, int(rows.size()) * scale, QImage::Format_Mono);
    if (out.isNull())
        FailPicture(fileName, QStringLiteral("out of memory"));
    out.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    out.fill(0);

    std::vector<const Row*> lines;
    for (const Row& row : rows)
        if (row.offset >= 0)
            lines.push_back(&row);
    if (!lines.empty()) {
        const QByteArray tiffBytes = wrapAsTiff(bytes, lines, width);
        MemoryFile file{&tiffBytes};
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
        TIFF* tif = TIFFClientOpenExt("fax", "rm", &file, memRead, memWrite, memSeek, memClose,
                                      memSize, memMap, memUnmap, options);
        TIFFOpenOptionsFree(options);
        if (!tif)
            FailPicture(fileName, QStringLiteral("the fax lines cannot be decoded"));
        const qint64 rowBytes = (width + 7) / 8;
        std::vector<uchar> line(static_cast<size_t>(rowBytes));
        quint32 strip = 0;
        int y = 0;
        for (const Row& row : rows) {
            uchar* dest = out.scanLine(y);
            if (row.offset >= 0) {
                std::fill(line.begin(), line.end(), 0);
                if (TIFFReadEncodedStrip(tif, strip++, line.data(), tmsize_t(rowBytes)) >= 0)
                    std::memcpy(dest, line.data(), size_t(rowBytes));
            } else if (row.repeat && y > 0) {
                std::memcpy(dest, out.constScanLine(y - 1), size_t(rowBytes));
            }
            for (int k = 1; k < scale; ++k)
                std::memcpy(out.scanLine(y + k), dest, size_t(rowBytes));
            y += scale;
        }
        TIFFClose(tif);
    }
    return out;
}

} // namespace tessaro
