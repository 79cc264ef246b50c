#pragma once
// Finding clips by their text: case-insensitive, a plain pattern or a regular
// expression (^ and $ also at the ends of lines), on the clip's full text (the
// text, the plain text of rich text, the file names of a file list) or on its
// thumbnail text (the lines the list shows). Pictures have no text and never
// match.
//
// Texts are compared case-folded: a plain pattern is looked for in the folded
// UTF-8 text, which TClipFilter keeps per clip, so that as-you-type filtering
// of a large collection reads every clip file once and converts nothing per
// keystroke.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <utility>

namespace tessaro {

class TClip;
class TClipGroup;

class TClipSearch {
public:
    TClipSearch(const QString& pattern, bool regex);

    // False for a regular expression that does not compile; ErrorString says why.
    bool IsValid() const { return !m_regex || m_expression.isValid(); }
    QString ErrorString() const { return m_expression.errorString(); }
    QString Pattern() const { return m_pattern; }
    bool Regex() const { return m_regex; }

    // The first match in `text` as start and length, for the highlight;
    // nothing when none (an empty pattern matches nothing, and a plain
    // pattern that matches only once folded, "STRASSE" in "Straße", has no
    // place to mark).
    std::optional<std::pair<qsizetype, qsizetype>> Find(const QString& text) const;
    bool Matches(const QString& text) const;
    // The same on a text made by Fold().
    bool MatchesFolded(const QByteArray& folded) const;

    // The form texts are compared in: case-folded, and a sharp s is "ss" as
    // in its capitals.
    static QByteArray Fold(const QString& text);
    // The text a clip is searched by: read from its clip file.
    static QString FullText(const TClip& clip);
    // The lines its thumbnail shows (file names for a file list).
    static QString ThumbnailText(const TClip& clip);

private:
    QString m_pattern;
    QByteArray m_folded;
    bool m_regex;
    QRegularExpression m_expression;
};

// As-you-type filtering of one collection. The folded text of each clip is
// made once and kept while the clip's content stays (its Revision); a plain
// pattern that extends the one before looks only among the clips that matched
// it. A collection that changed is noticed by the next Filter: new clips are
// read, rewritten ones read again, and the texts of clips that left are
// dropped once they take more room than the live ones.
class TClipFilter {
public:
    enum TScope { fsThumbnail, fsFullText };
    explicit TClipFilter(TScope scope) : m_scope(scope) {}

    // The positions in `group` of the clips `search` finds, in the
    // collection's order.
    QList<int> Filter(TClipGroup& group, const TClipSearch& search);
    // Reads the texts of `group`'s clips not kept yet until `deadline`
    // expires, so that a caller with a window to keep alive can spread the
    // first reading of a large collection over several turns of its event
    // loop. True once every clip's text is kept.
    bool Prepare(TClipGroup& group, const QDeadlineTimer& deadline);
    // Drops what is kept (the collection is gone).
    void Clear();

    // The bytes of text kept, for the memory it takes.
    qsizetype Size() const { return m_block.size(); }
    int Count() const { return int(m_entries.size()); }

private:
    // The clip's folded text, made on first use.
    QByteArray folded(const TClip& clip);
    bool kept(const TClip& clip) const;
    // Rebuilds the block from the texts of `group`'s clips alone.
    void compact(const TClipGroup& group);

    // Every kept text lies in one block (no allocation per clip); a clip is
    // known by its object and its revision, so that a new clip in a freed
    // clip's place, or a rewritten clip, is read anew.
    struct TEntry {
        quint64 Revision = 0;
        qsizetype Offset = 0;
        qsizetype Length = 0;
    };
    TScope m_scope;
    QByteArray m_block;
    QHash<const TClip*, TEntry> m_entries;
    // Where Prepare goes on.
    int m_prepared = 0;
    // The last filtering, for narrowing: its collection, pattern and finds.
    const TClipGroup* m_group = nullptr;
    int m_groupCount = -1;
    const TClip* m_lastTop = nullptr;
    QString m_lastPattern;
    QList<int> m_lastFound;
    QList<const TClip*> m_lastClips;
};

} // namespace tessaro
