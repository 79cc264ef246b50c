#pragma once
// Bounds-checked reading of a file's bytes for the decoders written here: every
// read that would pass the end throws the decoder's "truncated" refusal.

#include "viewer/formats/qrnformats.h"

#include <QByteArray>
#include <QString>

namespace tessaro {

[[noreturn]] inline void FailPicture(const QString& fileName, const QString& reason) {
    throw EQRNFormatError(QStringLiteral("File %1 cannot be read: %2").arg(fileName, reason));
}

class TByteReader {
public:
    TByteReader(const QByteArray& bytes, const QString& fileName)
        : FData(reinterpret_cast<const uchar*>(bytes.constData())), FSize(bytes.size()),
          FFileName(fileName) {}

    qint64 Pos() const { return FPos; }
    qint64 Left() const { return FSize - FPos; }
    const QString& FileName() const { return FFileName; }

    void Need(qint64 n) const {
        if (n < 0 || n > Left())
            FailPicture(FFileName, QStringLiteral("the file is truncated"));
    }
    void Seek(qint64 pos) {
        if (pos < 0 || pos > FSize)
            FailPicture(FFileName, QStringLiteral("a position points past the end of the file"));
        FPos = pos;
    }
    void Skip(qint64 n) {
        Need(n);
        FPos += n;
    }
    // The next `n` bytes, which stay valid as long as the byte array does.
    const uchar* Take(qint64 n) {
        Need(n);
        const uchar* p = FData + FPos;
        FPos += n;
        return p;
    }
    quint8 U8() { return *Take(1); }
    qint8 S8() { return qint8(U8()); }
    quint16 BE16() {
        const uchar* p = Take(2);
        return quint16(p[0] << 8 | p[1]);
    }
    quint32 BE32() {
        const uchar* p = Take(4);
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    }
    quint64 BE64() {
        const quint64 hi = BE32();
        return hi << 32 | BE32();
    }
    quint16 LE16() {
        const uchar* p = Take(2);
        return quint16(p[1] << 8 | p[0]);
    }
    quint32 LE32() {
        const uchar* p = Take(4);
        return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
    }

private:
    const uchar* FData;
    qint64 FSize;
    qint64 FPos = 0;
    QString FFileName;
};

} // namespace tessaro
