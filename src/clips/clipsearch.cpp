/*
 * Folds texts and patterns to one case form and matches clips by it, as plain text or a regular
 * expression. TClipSearch holds one pattern; TClipFilter keeps each clip's folded text in a single
 * byte block, keyed by clip object and revision, and runs a TClipSearch over a collection. Filter
 * reads clips whose text is missing or outdated, narrows to the last finds when a plain pattern
 * only grew, and compacts the block after full passes. Prepare can fill the same block ahead of
 * time in deadline-bounded slices.
 */
#include "clips/clipsearch.h"

#include "clips/clip.h"
#include "clips/clipgroup.h"

namespace tessaro {

// MultilineOption lets ^ and $ match at each line end; the texts get LF line ends from
// withLineFeeds.
TClipSearch::TClipSearch(const QString& pattern, bool regex)
    : m_pattern(pattern), m_folded(Fold(pattern)), m_regex(regex) {
    if (m_regex)
        m_expression =
            QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::MultilineOption |
                                            QRegularExpression::UseUnicodePropertiesOption);
}

// Example: "Straße" and "STRASSE" both fold to "strasse", so a plain pattern typed either way
// finds the other.
QByteArray TClipSearch::Fold(const QString& text) {
    QString folded = text.toCaseFolded();
    // Qt folds one character to one: "ß" stays, while its capitals are "SS".
    folded.replace(QChar(0xdf), QLatin1String("ss"));
    return folded.toUtf8();
}

// The plain path folds `text` on every call; callers with kept folded texts use MatchesFolded
// instead.
bool TClipSearch::Matches(const QString& text) const {
    if (!m_regex)
        return MatchesFolded(Fold(text));
    return Find(text).has_value();
}

// A plain pattern is found with Qt's case-insensitive search on the unfolded text, so the pair is
// a position in `text` itself.
std::optional<std::pair<qsizetype, qsizetype>> TClipSearch::Find(const QString& text) const {
    if (m_pattern.isEmpty())
        return std::nullopt;
    if (!m_regex) {
        const qsizetype at = text.indexOf(m_pattern, 0, Qt::CaseInsensitive);
        if (at < 0)
            return std::nullopt;
        return std::make_pair(at, m_pattern.size());
    }
    if (!m_expression.isValid())
        return std::nullopt;
    // A pattern that matches only the empty string finds nothing to show.
    for (auto it = m_expression.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() > 0)
            return std::make_pair(match.capturedStart(), match.capturedLength());
    }
    return std::nullopt;
}

// For a regular expression the folded bytes are turned back into a string, so the expression runs
// on the folded text.
bool TClipSearch::MatchesFolded(const QByteArray& folded) const {
    if (m_pattern.isEmpty())
        return false;
    if (!m_regex)
        return folded.contains(m_folded);
    return Matches(QString::fromUtf8(folded));
}

namespace {
// Clip files end their lines with CR LF: for ^ and $ of a regular expression
// each line end is one LF.
QString withLineFeeds(const QByteArray& text) {
    // Both forms are replaced, CR LF first: replacing lone CRs first would turn each CR LF into
    // two line ends.
    QString out = QString::fromUtf8(text);
    if (out.contains(QLatin1Char('\r')))
        out.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}
} // namespace

// Kinds without text give an empty string, which no non-empty plain pattern contains and no
// regular expression match of length above zero can come from.
QString TClipSearch::FullText(const TClip& clip) {
    switch (clip.Kind) {
    case ctText:
    case ctRTF:
        return withLineFeeds(static_cast<const TTextClip&>(clip).GetText());
    case ctFiles:
        return static_cast<const TFilesClip&>(clip).Files.join(QLatin1Char('\n'));
    default:
        return QString();
    }
}

QString TClipSearch::ThumbnailText(const TClip& clip) {
    switch (clip.Kind) {
    case ctText:
    case ctRTF:
        return withLineFeeds(static_cast<const TTextClip&>(clip).ThumbText);
    case ctFiles:
        return static_cast<const TFilesClip&>(clip).Files.join(QLatin1Char('\n'));
    default:
        return QString();
    }
}

// A clip counts as kept only when its entry was made at its current revision.
bool TClipFilter::kept(const TClip& clip) const {
    const auto it = m_entries.constFind(&clip);
    return it != m_entries.cend() && it->Revision == clip.Revision();
}

// The returned view points into m_block: it stays valid only until the next append, compact or
// Clear, so callers use it before asking for another clip's text.
QByteArray TClipFilter::folded(const TClip& clip) {
    auto it = m_entries.find(&clip);
    if (it == m_entries.end() || it->Revision != clip.Revision()) {
        const QByteArray text = TClipSearch::Fold(
            m_scope == fsFullText ? TClipSearch::FullText(clip) : TClipSearch::ThumbnailText(clip));
        // The new text's offset is the block's size before the append.
        const TEntry entry{clip.Revision(), m_block.size(), text.size()};
        m_block += text;
        it = m_entries.insert(&clip, entry);
    }
    // A view into the block: no copy.
    return QByteArray::fromRawData(m_block.constData() + it->Offset, it->Length);
}

// Example: count 5 and m_prepared 3 visits 3, 4, 0, 1, 2. The deadline is checked only after a
// clip is read, so each call reads at least one missing text; kept clips are passed without
// checking it.
bool TClipFilter::Prepare(TClipGroup& group, const QDeadlineTimer& deadline) {
    const int count = group.Count();
    // The collection shrank below the saved position: start over from the first clip.
    if (m_prepared > count)
        m_prepared = 0;
    // Once round from where the last call stopped: clips that came in front
    // meanwhile are found on the way round.
    for (int seen = 0; seen < count; ++seen) {
        const int i = (m_prepared + seen) % count;
        const TClip* clip = group.Clip(i);
        if (!clip || kept(*clip))
            continue;
        folded(*clip);
        if (deadline.hasExpired()) {
            m_prepared = i + 1;
            return false;
        }
    }
    m_prepared = 0;
    return true;
}

// Copies only texts at their clip's current revision, in collection order; texts of clips gone or
// rewritten are left out.
void TClipFilter::compact(const TClipGroup& group) {
    QByteArray block;
    QHash<const TClip*, TEntry> entries;
    for (int i = 0; i < group.Count(); ++i) {
        const TClip* clip = group.Clip(i);
        const auto it = clip ? m_entries.constFind(clip) : m_entries.cend();
        if (it == m_entries.cend() || it->Revision != clip->Revision())
            continue;
        entries.insert(clip, TEntry{it->Revision, block.size(), it->Length});
        block.append(m_block.constData() + it->Offset, it->Length);
    }
    m_block = std::move(block);
    m_entries = std::move(entries);
}

QList<int> TClipFilter::Filter(TClipGroup& group, const TClipSearch& search) {
    // Entries are keyed by clip objects of one collection, so another collection starts from
    // empty.
    if (m_group != &group) {
        Clear();
        m_group = &group;
    }
    // Typing on: only the clips that held the shorter pattern can hold this
    // one, when the collection shows the same clips in the same places, none
    // of them rewritten.
    bool narrow = !search.Regex() && m_groupCount == group.Count() && !m_lastPattern.isEmpty() &&
                  m_lastTop == group.Clip(0) &&
                  search.Pattern().startsWith(m_lastPattern, Qt::CaseInsensitive);
    for (qsizetype k = 0; narrow && k < m_lastFound.size(); ++k)
        narrow = group.Clip(m_lastFound[k]) == m_lastClips[k] && kept(*m_lastClips[k]);
    QList<int> found;
    QList<const TClip*> clips;
    qsizetype live = 0;
    // Reads or reuses the clip's folded text and adds its size to `live`.
    const auto consider = [&](int i) {
        const TClip* clip = group.Clip(i);
        if (!clip)
            return;
        const QByteArray text = folded(*clip);
        live += text.size();
        if (search.MatchesFolded(text)) {
            found << i;
            clips << clip;
        }
    };
    if (narrow) {
        for (int i : std::as_const(m_lastFound))
            consider(i);
    } else {
        for (int i = 0; i < group.Count(); ++i)
            consider(i);
        // Clips that left or were rewritten leave their old texts behind.
        if (m_block.size() > 2 * live + (1 << 20))
            compact(group);
    }
    // Remembered for the next call's narrowing; a regular expression stores an empty pattern,
    // which turns narrowing off next time.
    m_groupCount = group.Count();
    m_lastTop = group.Clip(0);
    m_lastPattern = search.Regex() ? QString() : search.Pattern();
    m_lastFound = found;
    m_lastClips = clips;
    return found;
}

// m_groupCount of -1 matches no collection size, so the next Filter cannot narrow.
void TClipFilter::Clear() {
    m_block.clear();
    m_entries.clear();
    m_prepared = 0;
    m_group = nullptr;
    m_groupCount = -1;
    m_lastTop = nullptr;
    m_lastPattern.clear();
    m_lastFound.clear();
    m_lastClips.clear();
}

} // namespace tessaro
