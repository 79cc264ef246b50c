#pragma once
// The text of a collection's index "fat.ini": a seven-line comment header, the
// section "Root" with ClipCount and Version, and the section "Clips" with one
// "Clip%d" = "kind, thumbnail, clip file, 0|1" value per clip, top clip first.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessaro {

struct TIndexEntry {
    int Kind = 3;
    QString ThumbName;
    QString FileName;
    bool Complete = true;
};

// Parses one "Clip%d" value; nullopt for a value the reader rejects.
std::optional<TIndexEntry> parseIndexValue(const QString& value);
QByteArray formatIndexValue(const TIndexEntry& entry);

struct TIndexContents {
    QList<TIndexEntry> Entries; // accepted entries in list order
    int ClipCount = 0;
    // Every entry that ClipCount promises is present and readable.
    bool Complete = false;
};

TIndexContents parseIndex(const QByteArray& text);

// Builds the whole file in one buffer so that it can be written with one call.
class TIndexWriter {
public:
    explicit TIndexWriter(int clipCount);
    void add(int kind, const QString& thumbName, const QString& fileName, bool complete);
    QByteArray finish();

private:
    QByteArray m_out;
    int m_next = 0;
};

} // namespace tessaro
