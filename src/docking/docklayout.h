#pragma once
// The byte stream in which a dock tree keeps its layout, and the zone tree it
// describes. All integers are 32-bit signed little-endian; a name is a 32-bit
// length and that many 8-bit characters (length 0: no name).
//
//   version (262144, read but not compared), hidden count, hidden names,
//   top limit, zone records depth first, end mark -1
//   zone record: level (4), orientation (1), limit (4), control name
//
// Reading is separate from applying: a stream is parsed completely first, so a
// damaged one changes nothing.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessaro {

enum TDockOrientation : quint8 {
    doNone = 0,       // a leaf holding one control
    doHorizontal = 1, // children stacked from top to bottom
    doVertical = 2,   // children side by side from left to right
};

struct TDockZoneRecord {
    qint32 Level = 0;
    quint8 Orientation = doNone;
    qint32 Limit = 0;
    QByteArray Name;
    bool operator==(const TDockZoneRecord&) const = default;
};

struct TDockLayout {
    static constexpr qint32 kVersion = 0x40000;
    qint32 Version = kVersion;
    QList<QByteArray> HiddenNames;
    qint32 TopLimit = 0;
    QList<TDockZoneRecord> Zones;
    bool operator==(const TDockLayout&) const = default;
};

// Nesting deeper than this is refused: no real layout comes near it, and it
// keeps the recursive walks over a hostile stream shallow.
constexpr int kMaxDockDepth = 64;

// Nullopt when the stream is cut short, a length is negative or runs past the
// end, or the end mark is missing; `error` then says what and where. Bytes after
// the end mark are ignored.
std::optional<TDockLayout> ReadDockLayout(const QByteArray& data, QString* error = nullptr);
QByteArray WriteDockLayout(const TDockLayout& layout);

struct TDockZone {
    quint8 Orientation = doNone;
    qint32 Limit = 0;
    QByteArray Name;
    TDockZone* Parent = nullptr;
    std::vector<std::unique_ptr<TDockZone>> Children;

    bool IsLeaf() const { return Orientation == doNone; }
};

// Builds the tree from records by their levels: level 0 is the top zone; the
// same level as the previous record makes a next sibling, one deeper a first
// child, a shallower one climbs (previous - new) parents up and becomes the
// next sibling there. Nullptr for no records. Refused (nullptr, `error` set): a
// first level other than 0, a second zone on level 0, a jump of more than one
// level down, nesting past kMaxDockDepth, an orientation above 2, and a leaf
// with children.
std::unique_ptr<TDockZone> BuildDockZoneTree(const QList<TDockZoneRecord>& records,
                                             QString* error = nullptr);
// The records of a tree, depth first; the inverse of BuildDockZoneTree.
QList<TDockZoneRecord> FlattenDockZoneTree(const TDockZone* top);

} // namespace tessaro
