/*
 * Reads and writes a docking layout's binary form, and converts between its flat zone records and
 * a tree of zones. All integers are 32-bit little-endian: a version, a count of hidden names, each
 * name as a length and its bytes, the top limit, then zone records (level, one orientation byte,
 * limit, name) ended by a level of -1. Reader checks the bounds before each read and records the
 * field and offset of the failure. The records list the tree depth-first with each parent before
 * its children, which is the order BuildDockZoneTree expects and FlattenDockZoneTree produces.
 */
#include "docking/docklayout.h"

#include <QtEndian>

namespace tessaro {

namespace {

// Holds a reference to the bytes, so it must not outlive them.
class Reader {
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    bool i32(qint32& out, const char* what) {
        // A read past the end fails and leaves the position unchanged.
        if (m_data.size() - m_pos < 4)
            return fail(what);
        out = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    bool u8(quint8& out, const char* what) {
        if (m_data.size() - m_pos < 1)
            return fail(what);
        out = quint8(m_data.at(m_pos));
        ++m_pos;
        return true;
    }
    bool name(QByteArray& out, const char* what) {
        qint32 len = 0;
        if (!i32(len, what))
            return false;
        // A negative length, or one longer than the remaining bytes, fails. The position steps
        // back over the length field so the error offset points at it.
        if (len < 0 || len > m_data.size() - m_pos) {
            m_pos -= 4;
            return fail(what);
        }
        out = m_data.mid(m_pos, len);
        m_pos += len;
        return true;
    }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    QString error() const { return m_error; }
    bool fail(const char* what) {
        m_error = QStringLiteral("bad %1 at offset %2").arg(QLatin1String(what)).arg(m_pos);
        return false;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
    QString m_error;
};

void put32(QByteArray& out, qint32 v) {
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

void putName(QByteArray& out, const QByteArray& name) {
    put32(out, qint32(name.size()));
    out.append(name);
}

// Preorder walk; each record's level is its depth below the top zone.
void flatten(const TDockZone* zone, int level, QList<TDockZoneRecord>& out) {
    out.append({level, zone->Orientation, zone->Limit, zone->Name});
    for (const auto& child : zone->Children)
        flatten(child.get(), level + 1, out);
}

} // namespace

std::optional<TDockLayout> ReadDockLayout(const QByteArray& data, QString* error) {
    Reader r(data);
    TDockLayout layout;
    // The error is written only when the caller passed a pointer.
    auto failed = [&]() -> std::optional<TDockLayout> {
        if (error)
            *error = r.error();
        return std::nullopt;
    };
    qint32 hidden = 0;
    if (!r.i32(layout.Version, "version") || !r.i32(hidden, "hidden count"))
        return failed();
    // Each name takes at least its four length bytes; a larger count is a lie.
    if (hidden < 0 || hidden > r.remaining() / 4) {
        r.fail("hidden count");
        return failed();
    }
    for (qint32 i = 0; i < hidden; ++i) {
        QByteArray name;
        if (!r.name(name, "hidden name"))
            return failed();
        layout.HiddenNames.append(name);
    }
    if (!r.i32(layout.TopLimit, "top limit"))
        return failed();
    for (;;) {
        TDockZoneRecord rec;
        if (!r.i32(rec.Level, "zone level"))
            return failed();
        // A level of -1 ends the records; any bytes after it are not read.
        if (rec.Level == -1)
            break;
        if (!r.u8(rec.Orientation, "zone orientation") || !r.i32(rec.Limit, "zone limit") ||
            !r.name(rec.Name, "control name"))
            return failed();
        layout.Zones.append(rec);
    }
    // The records are returned unchecked; BuildDockZoneTree validates their levels.
    return layout;
}

QByteArray WriteDockLayout(const TDockLayout& layout) {
    QByteArray out;
    put32(out, layout.Version);
    put32(out, qint32(layout.HiddenNames.size()));
    for (const QByteArray& name : layout.HiddenNames)
        putName(out, name);
    put32(out, layout.TopLimit);
    for (const TDockZoneRecord& rec : layout.Zones) {
        put32(out, rec.Level);
        // The orientation is written as its single low byte.
        out.append(char(rec.Orientation));
        put32(out, rec.Limit);
        putName(out, rec.Name);
    }
    put32(out, -1);
    return out;
}

std::unique_ptr<TDockZone> BuildDockZoneTree(const QList<TDockZoneRecord>& records,
                                             QString* error) {
    auto refuse = [&](qsizetype i, const QString& why) -> std::unique_ptr<TDockZone> {
        if (error)
            *error = QStringLiteral("zone %1: %2").arg(i).arg(why);
        return nullptr;
    };
    // An empty list yields no tree and leaves the error unset.
    if (records.isEmpty())
        return nullptr;
    std::unique_ptr<TDockZone> top;
    TDockZone* prev = nullptr;
    int prevLevel = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const TDockZoneRecord& rec = records.at(i);
        if (rec.Orientation > doVertical)
            return refuse(i, QStringLiteral("unknown orientation"));
        auto zone = std::make_unique<TDockZone>();
        zone->Orientation = rec.Orientation;
        zone->Limit = rec.Limit;
        zone->Name = rec.Name;
        // Kept because `zone` is moved into the tree below.
        TDockZone* made = zone.get();
        if (i == 0) {
            if (rec.Level != 0)
                return refuse(i, QStringLiteral("top zone not on level 0"));
            top = std::move(zone);
        } else if (rec.Level <= 0) {
            return refuse(i, QStringLiteral("second top zone"));
        } else if (rec.Level == prevLevel + 1) {
            if (prev->IsLeaf())
                return refuse(i, QStringLiteral("child of a leaf"));
            if (rec.Level > kMaxDockDepth)
                return refuse(i, QStringLiteral("nested too deep"));
            zone->Parent = prev;
            prev->Children.push_back(std::move(zone));
        } else if (rec.Level > prevLevel) {
            return refuse(i, QStringLiteral("level skipped"));
        } else {
            // Walks up prevLevel - rec.Level parents to reach the earlier zone on this level, then
            // appends to that zone's parent. For levels 0,1,2,1, the last record climbs one step
            // to the first level-1 zone and becomes a second child of the top zone.
            TDockZone* sibling = prev;
            for (int up = prevLevel - rec.Level; up > 0; --up)
                sibling = sibling->Parent;
            zone->Parent = sibling->Parent;
            sibling->Parent->Children.push_back(std::move(zone));
        }
        prev = made;
        prevLevel = rec.Level;
    }
    return top;
}

QList<TDockZoneRecord> FlattenDockZoneTree(const TDockZone* top) {
    QList<TDockZoneRecord> out;
    // A null top gives an empty list.
    if (top)
        flatten(top, 0, out);
    return out;
}

} // namespace tessaro
