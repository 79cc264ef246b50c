#pragma once
// The text of a collection's index "fat.ini": a seven-line comment header, the
// section "Root" with ClipCount and Version, and the section "Clips" with one
// "Clip%d" = "kind, thumbnail, clip file, 0|1" value per clip, top clip first.
// The trash's index may add a section "Origins": "clip file = folder" naming
// the collection each clip was deleted from, relative to the folder that holds
// the trash folder ("Clipboard", "Collections/coll3"). Readers that do not
// know the section skip it, as they skip any other.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tessaro {

struct TIndexEntry {
    int Kind = 3;
    QString ThumbName;
    QString FileName;
    bool Complete = true;
    QString Origin; // from the "Origins" section; empty when none
};

// Parses one "Clip%d" value; nullopt for a value the reader rejects.
std::optional<TIndexEntry> parseIndexValue(const QString& value);
QByteArray formatIndexValue(const TIndexEntry& entry);
// The "Origins" section for (clip file, origin) pairs; empty for none.
QByteArray formatOriginsSection(const QList<std::pair<QString, QString>>& origins);

struct TIndexContents {
    QList<TIndexEntry> Entries; // accepted entries in list order
    int ClipCount = 0;
    // Every entry that ClipCount promises is present and readable.
    bool Complete = false;
};

TIndexContents parseIndex(const QByteArray& text);

// Rewrites the index `index` with `text` crash-safely, keeping the old one as
// `backup` meanwhile; any thread. False when it could not be written (the old
// index stays).
bool writeIndexFile(const QString& index, const QString& backup, const QByteArray& text);

// Builds the whole file in one buffer so that it can be written with one call.
class TIndexWriter {
public:
    explicit TIndexWriter(int clipCount);
    void add(int kind, const QString& thumbName, const QString& fileName, bool complete);
    // A line whose text after "Clip%d" is already formatted.
    void addLine(const char* tail, qsizetype length);
    QByteArray finish();

private:
    QByteArray m_out;
    int m_next = 0;
};

// The "Clip%d" lines of a list of clips without their prefix ("=kind, thumb,
// file, flag" and CR LF), kept as one block so that rewriting the index after a
// capture copies memory instead of formatting every clip again. A capture adds a
// clip at the top and trims the oldest at the bottom; those two steps (and taking
// the top clip away) keep the block, anything else calls invalidate() and the
// next write() rebuilds it from the list.
class TIndexLines {
public:
    bool valid() const { return m_valid; }
    void invalidate();
    // Starts a new block for a list about to be added bottom to top.
    void reset();
    int count() const { return int(m_lens.size() - m_first); }

    void pushTop(int kind, const QString& thumbName, const QString& fileName, bool complete);
    void popTop();
    void popBottom();

    // The whole index text with the lines numbered from the top.
    QByteArray write() const;

private:
    // Newest last: a new top line is an append, the oldest line is dropped by
    // moving the head on.
    QByteArray m_block;
    qsizetype m_head = 0;
    std::vector<int> m_lens;
    size_t m_first = 0;
    bool m_valid = false;
};

} // namespace tessaro
