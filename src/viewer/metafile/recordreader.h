#pragma once
// Little-endian reads inside one metafile record. Reads past the record's end
// give zero and mark the reader failed, so a short record cannot read the
// bytes of its neighbour, let alone past the buffer.

#include <QtEndian>
#include <QtGlobal>

#include <cstring>

namespace tessaro {

class TRecordReader {
public:
    TRecordReader(const uchar* data, qint64 size) : m_data(data), m_size(size) {}

    bool has(qint64 offset, qint64 bytes) const {
        return offset >= 0 && bytes >= 0 && offset <= m_size && bytes <= m_size - offset;
    }
    qint32 i32(qint64 off) {
        return has(off, 4) ? qFromLittleEndian<qint32>(m_data + off) : fail();
    }
    quint32 u32(qint64 off) { return quint32(i32(off)); }
    qint16 i16(qint64 off) {
        return has(off, 2) ? qFromLittleEndian<qint16>(m_data + off) : qint16(fail());
    }
    quint16 u16(qint64 off) { return quint16(i16(off)); }
    quint8 u8(qint64 off) { return has(off, 1) ? m_data[off] : quint8(fail()); }
    float f32(qint64 off) {
        if (!has(off, 4))
            return float(fail());
        quint32 v = qFromLittleEndian<quint32>(m_data + off);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // A span inside the record, or null when it does not fit.
    const uchar* span(qint64 off, qint64 bytes) {
        if (!has(off, bytes)) {
            fail();
            return nullptr;
        }
        return m_data + off;
    }
    qint64 size() const { return m_size; }
    bool ok() const { return m_ok; }

private:
    int fail() {
        m_ok = false;
        return 0;
    }
    const uchar* m_data;
    qint64 m_size;
    bool m_ok = true;
};

} // namespace tessaro
