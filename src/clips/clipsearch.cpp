#include "clips/clipsearch.h"

#include "clips/clip.h"
#include "clips/clipgroup.h"

namespace tessaro {

TClipSearch::TClipSearch(const QString& pattern, bool regex)
    : m_pattern(pattern), m_folded(Fold(pattern)), m_regex(regex) {
    if (m_regex)
        m_expression =
            QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::MultilineOption |
                                            QRegularExpression::UseUnicodePropertiesOption);
}

QByteArray TClipSearch::Fold(const QString& text) {
    return text.toCaseFolded().toUtf8();
}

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

bool TClipSearch::MatchesFolded(const QByteArray& folded) const {
    if (m_pattern.isEmpty())
        return false;
    if (!m_regex)
        return folded.contains(m_folded);
    return Matches(QString::fromUtf8(folded));
}

QString TClipSearch::FullText(const TClip& clip) {
    switch (clip.Kind) {
    case ctText:
    case ctRTF:
        return QString::fromUtf8(static_cast<const TTextClip&>(clip).GetText());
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
        return QString::fromUtf8(static_cast<const TTextClip&>(clip).ThumbText);
    case ctFiles:
        return static_cast<const TFilesClip&>(clip).Files.join(QLatin1Char('\n'));
    default:
        return QString();
    }
}

QByteArray TClipFilter::folded(const TClip& clip) {
    auto it = m_entries.find(&clip);
    if (it == m_entries.end() || it->Name != clip.FileName) {
        const QByteArray text = TClipSearch::Fold(
            m_scope == fsFullText ? TClipSearch::FullText(clip) : TClipSearch::ThumbnailText(clip));
        const TEntry entry{clip.FileName, m_block.size(), text.size()};
        m_block += text;
        it = m_entries.insert(&clip, entry);
    }
    // A view into the block: no copy.
    return QByteArray::fromRawData(m_block.constData() + it->Offset, it->Length);
}

QList<int> TClipFilter::Filter(TClipGroup& group, const TClipSearch& search) {
    if (m_group != &group) {
        Clear();
        m_group = &group;
    }
    // Typing on: only the clips that held the shorter pattern can hold this
    // one, when the collection shows the same clips in the same places.
    bool narrow = !search.Regex() && m_groupCount == group.Count() && !m_lastPattern.isEmpty() &&
                  m_lastTop == group.Clip(0) &&
                  search.Pattern().startsWith(m_lastPattern, Qt::CaseInsensitive);
    for (qsizetype k = 0; narrow && k < m_lastFound.size(); ++k)
        narrow = group.Clip(m_lastFound[k]) == m_lastClips[k];
    QList<int> found;
    QList<const TClip*> clips;
    const auto consider = [&](int i) {
        const TClip* clip = group.Clip(i);
        if (clip && search.MatchesFolded(folded(*clip))) {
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
    }
    m_groupCount = group.Count();
    m_lastTop = group.Clip(0);
    m_lastPattern = search.Regex() ? QString() : search.Pattern();
    m_lastFound = found;
    m_lastClips = clips;
    return found;
}

void TClipFilter::Clear() {
    m_block.clear();
    m_entries.clear();
    m_group = nullptr;
    m_groupCount = -1;
    m_lastTop = nullptr;
    m_lastPattern.clear();
    m_lastFound.clear();
    m_lastClips.clear();
}

} // namespace tessaro
