/*
 * Keeps a list view's rows in step with a clip collection or with a filter's finds, and paints
 * each row by letting the clip draw its own thumbnail. The model holds one TClipRow snapshot per
 * row; SetGroup, ClearFound and a change of filter kind reset it. Refresh and SetFound go through
 * apply(), which compares old and new snapshots by clip pointer and reports the smallest insert,
 * remove or reset. The look starts from palette defaults with configured elements laid over them.
 * The delegate sizes a row by ItemHeight plus the collection band and paints ground, band,
 * thumbnail, "more" mark and separator.
 */
#include "clips/ui/cliplistdelegate.h"

#include "clips/clipgroup.h"
#include "customization/actionicons.h"
#include "localization/localizator.h"
#include "settings/config.h"
#include "settings/interfaceelements.h"
#include "settings/tracemark.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace tessaro {

// ---------------------------------------------------------------- model

void TClipListModel::SetGroup(TClipGroup* group) {
    beginResetModel();
    m_group = group;
    m_filtered = false;
    m_across = false;
    m_rows = current();
    // Cleared with the reset so that no latency mark waits for a clip of the previous list.
    PendingCapture = nullptr;
    endResetModel();
}

std::vector<TClipRow> TClipListModel::current() const {
    std::vector<TClipRow> rows;
    if (!m_group)
        return rows;
    const int n = m_group->Count();
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        if (TClip* clip = m_group->Clip(i))
            rows.push_back({clip, m_group, i});
    return rows;
}

void TClipListModel::Refresh() {
    // While filtered the rows follow the finds, so a collection change waits for the next
    // SetFound.
    if (!m_filtered)
        apply(current());
}

void TClipListModel::SetFound(std::vector<TClipRow> found, bool across) {
    if (!m_filtered || m_across != across) {
        // Another kind of list: nothing of the old rows carries over.
        beginResetModel();
        m_filtered = true;
        m_across = across;
        m_rows = std::move(found);
        endResetModel();
        return;
    }
    apply(std::move(found));
}

void TClipListModel::ClearFound() {
    if (!m_filtered)
        return;
    beginResetModel();
    m_filtered = false;
    m_across = false;
    m_rows = current();
    endResetModel();
}

void TClipListModel::apply(std::vector<TClipRow> now) {
    const size_t oldN = m_rows.size();
    const size_t newN = now.size();
    const auto same = [&](size_t o, size_t n) { return m_rows[o].Clip == now[n].Clip; };
    // Counts the clips equal at the front and at the back; old A B C D against new A X D gives
    // prefix 1, suffix 1, middles 2 and 1.
    size_t prefix = 0;
    while (prefix < oldN && prefix < newN && same(prefix, prefix))
        ++prefix;
    size_t suffix = 0;
    // The suffix is bounded by what the prefix left on each side, so the two runs never overlap:
    // old A A against new A gives prefix 1 and suffix 0.
    while (suffix < oldN - prefix && suffix < newN - prefix &&
           same(oldN - 1 - suffix, newN - 1 - suffix))
        ++suffix;

    // A capture at the top of a full history: new rows in front, the oldest
    // ones gone at the end, the rest shifted unchanged.
    if (prefix == 0 && suffix == 0 && oldN > 0 && newN > 0) {
        size_t front = 0;
        // Looks for the old top clip among the first 16 new rows; old A B C D against new X Y A B
        // finds it at front 2.
        while (front < newN && front < 16 && !same(0, front))
            ++front;
        if (front < newN && same(0, front)) {
            // Counts the old rows that follow unchanged after the new ones; in the example A and B
            // match, kept 2.
            size_t kept = 0;
            while (kept < oldN && front + kept < newN && same(kept, front + kept))
                ++kept;
            // Holds only when the new list is fresh rows then old rows with nothing after: 2 + 2 =
            // 4 rows, so old C D (rows 2 and 3) go and rows 0 and 1 come in.
            if (front + kept == newN) {
                if (kept < oldN) {
                    // The removal is reported first, on the old rows cut to the kept ones, so the
                    // insert that follows starts from a list of kept rows.
                    beginRemoveRows({}, int(kept), int(oldN - 1));
                    m_rows.resize(kept);
                    endRemoveRows();
                }
                if (front > 0) {
                    // The kept rows shift down by front inside the insert, which the view sees as
                    // a move with no reset.
                    beginInsertRows({}, 0, int(front - 1));
                    m_rows = std::move(now);
                    endInsertRows();
                } else {
                    m_rows = std::move(now);
                }
                return;
            }
        }
    }

    // A middle changed on both sides is a replacement and reported as a reset; a middle on one
    // side only is a pure removal or insertion at prefix, e.g. old A B C against new A C removes
    // row 1.
    const size_t oldMiddle = oldN - prefix - suffix;
    const size_t newMiddle = newN - prefix - suffix;
    if (oldMiddle > 0 && newMiddle > 0) {
        beginResetModel();
        m_rows = std::move(now);
        endResetModel();
    } else if (oldMiddle > 0) {
        beginRemoveRows({}, int(prefix), int(prefix + oldMiddle - 1));
        m_rows = std::move(now);
        endRemoveRows();
    } else if (newMiddle > 0) {
        beginInsertRows({}, int(prefix), int(prefix + newMiddle - 1));
        m_rows = std::move(now);
        endInsertRows();
    } else {
        // The same clips; their positions may have moved all the same.
        m_rows = std::move(now);
    }
}

TClip* TClipListModel::ClipAt(int row) const {
    if (row < 0 || size_t(row) >= m_rows.size())
        return nullptr;
    // Unfiltered rows are the collection's positions, so the collection is asked directly.
    if (!m_filtered)
        return m_group ? m_group->Clip(row) : nullptr;
    // Compared, never dereferenced: the row's clip may be gone.
    const TClipRow& r = m_rows[size_t(row)];
    TClip* clip = r.Group->Clip(r.Position);
    // A clip shifted by a later insert or removal makes this null until the next SetFound.
    return clip == r.Clip ? clip : nullptr;
}

TClipGroup* TClipListModel::GroupAt(int row) const {
    if (row < 0 || size_t(row) >= m_rows.size())
        return nullptr;
    return m_filtered ? m_rows[size_t(row)].Group : m_group;
}

int TClipListModel::PositionAt(int row) const {
    if (row < 0 || size_t(row) >= m_rows.size())
        return -1;
    return m_filtered ? m_rows[size_t(row)].Position : row;
}

int TClipListModel::RowOf(const TClipGroup* group, int position) const {
    if (!group || position < 0)
        return -1;
    if (!m_filtered)
        return group == m_group && size_t(position) < m_rows.size() ? position : -1;
    // Finds may come in any order and from several collections, so the rows are searched one by
    // one.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Group == group && m_rows[i].Position == position)
            return int(i);
    return -1;
}

const void* TClipListModel::RowIdentity(int row) const {
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].Clip : nullptr;
}

int TClipListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TClipListModel::data(const QModelIndex& index, int role) const {
    // Rows carry no text to show: the delegate draws the clip. A screen reader
    // reads the clip by what its thumbnail says.
    if (role != Qt::AccessibleTextRole)
        return {};
    const TClip* clip = ClipAt(index.row());
    if (!clip)
        return {};
    // Across collections, where the clip lies is part of what it is.
    if (const TClipGroup* group = GroupAt(index.row()); Across() && group)
        return group->Name + QStringLiteral(": ") + AccessibleClipText(*clip);
    return AccessibleClipText(*clip);
}

namespace {
constexpr int kPictureString = 223;
constexpr int kMetafileString = 224;
} // namespace

QString TClipListModel::AccessibleClipText(const TClip& clip) const {
    constexpr int kMaxSpoken = 200; // the start says which clip it is
    if (const auto* text = dynamic_cast<const TTextClip*>(&clip))
        return QString::fromUtf8(text->ThumbText).simplified().left(kMaxSpoken);
    if (const auto* files = dynamic_cast<const TFilesClip*>(&clip)) {
        QStringList names;
        for (const QString& path : files->Files)
            names << QFileInfo(path).fileName();
        return names.join(QStringLiteral(", ")).left(kMaxSpoken);
    }
    // The word in the language in use; the model's own word without one.
    const QString word = GetString(clip.Kind == ctMetafile ? kMetafileString : kPictureString);
    if (!word.isEmpty())
        return word;
    return clip.Kind == ctMetafile ? MetafileName : PictureName;
}

Qt::ItemFlags TClipListModel::flags(const QModelIndex& index) const {
    // The invalid index is the view's empty area; accepting drops there lets a clip be dropped
    // below the last row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// ---------------------------------------------------------------- look

TClipListLook TClipListLook::Defaults(const QPalette& palette, const QFont& font) {
    TClipListLook look;
    look.NormalBack = palette.color(QPalette::Base);
    look.NormalText = palette.color(QPalette::Text);
    look.NormalFont = font;
    look.SelectedBack = palette.color(QPalette::Highlight);
    look.SelectedText = palette.color(QPalette::HighlightedText);
    look.SelectedFont = font;
    look.SeparatorColor = palette.color(QPalette::Mid);
    look.ClipboardCellBack = QColor(0xff, 0xff, 0xe1);
    return look;
}

TClipListLook TClipListLook::FromConfig(const TConfig& config, const QPalette& palette) {
    // Starts from the palette with a default QFont, then overlays only the elements that carry a
    // colour or a font.
    TClipListLook look = Defaults(palette, QFont());
    const TInterfaceElements& e = config.Elements;
    const auto colour = [&](int i) { return ColorFromStored(e[i].Color, palette); };
    // An element's font sets both the font and its text colour; without one, both keep the
    // defaults.
    const auto font = [&](int i, QFont& target, QColor& text) {
        if (e[i].Font) {
            target = FontFromData(*e[i].Font);
            text = ColorFromStored(e[i].Font->Color, palette);
        }
    };
    if (e[ieClipNorm].Flags & TInterfaceElement::HasColor)
        look.NormalBack = colour(ieClipNorm);
    font(ieClipNorm, look.NormalFont, look.NormalText);
    if (e[ieClipSel].Flags & TInterfaceElement::HasColor)
        look.SelectedBack = colour(ieClipSel);
    font(ieClipSel, look.SelectedFont, look.SelectedText);
    if (e[ieClipSep].Flags & TInterfaceElement::HasColor)
        look.SeparatorColor = colour(ieClipSep);
    if (e[ieClipbrdCell].Flags & TInterfaceElement::HasColor)
        look.ClipboardCellBack = colour(ieClipbrdCell);
    look.SeparatorLines = config.Params.SeparatorLines;
    return look;
}

// ---------------------------------------------------------------- delegate

TClipListDelegate::TClipListDelegate(TClipListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

int TClipListDelegate::ItemHeight(const TClip& clip, const QFont& font) {
    // Thumbnails measure text through a painter; a tiny image serves as its device.
    static QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&device);
    painter.setFont(font);
    const int height = qMax(0, clip.GetThumbnailHeight(painter)) + 2 * kMarginY;
    // Rounds up to kHeightUnit: a thumbnail of 31 plus 10 of margin gives 41, stored as 42.
    return (height + kHeightUnit - 1) / kHeightUnit * kHeightUnit;
}

int TClipListDelegate::CollectionBandHeight() const {
    // Only a list of finds across collections shows the band; other rows get no extra height.
    if (!m_model.Across())
        return 0;
    const int line = QFontMetrics(m_look.NormalFont).height();
    return (line + kHeightUnit - 1) / kHeightUnit * kHeightUnit;
}

QSize TClipListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const TClip* clip = m_model.ClipAt(index.row());
    // A row whose clip has left its place keeps only the margins and the band.
    const int height =
        (clip ? ItemHeight(*clip, m_look.NormalFont) : 2 * kMarginY) + CollectionBandHeight();
    // The width follows the view; 100 when the option carries none.
    return {option.rect.width() > 0 ? option.rect.width() : 100, height};
}

void TClipListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const TClip* clip = m_model.ClipAt(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    const QRect full = option.rect;
    QColor back = selected ? m_look.SelectedBack : m_look.NormalBack;
    const TClipGroup* group = m_model.GroupAt(index.row());
    // Position 0 of the clipboard collection rather than row 0, so in a filtered list the tint
    // follows the clip wherever its row lands.
    if (!selected && m_model.PositionAt(index.row()) == 0 && group &&
        group->GroupType == gtClipboard)
        back = m_look.ClipboardCellBack; // the clip on the clipboard now
    painter->save();
    painter->fillRect(full, back);
    if (clip) {
        painter->setFont(selected ? m_look.SelectedFont : m_look.NormalFont);
        painter->setPen(selected ? m_look.SelectedText : m_look.NormalText);
        QRect inner = full.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
        if (const int band = CollectionBandHeight(); band > 0 && group) {
            // The found clip's collection, above its thumbnail.
            painter->save();
            QFont font = painter->font();
            font.setItalic(true);
            painter->setFont(font);
            // The band takes the top of the inner rectangle; the thumbnail starts below it.
            const QRect name(inner.left(), inner.top(), inner.width(), band);
            painter->drawText(
                name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                painter->fontMetrics().elidedText(group->Name, Qt::ElideRight, name.width()));
            painter->restore();
            inner.setTop(inner.top() + band);
        }
        painter->save();
        // Clipped to the inner rectangle so a thumbnail taller than its row stays off the margins
        // and the next row.
        painter->setClipRect(inner);
        TTextMark mark;
        if (m_mark)
            mark = [search = &*m_mark](const QString& line) { return search->Find(line); };
        const auto* files = dynamic_cast<const TFilesClip*>(clip);
        const auto* text = dynamic_cast<const TTextClip*>(clip);
        // A selected file list gets an empty colour function so its names keep the selection's
        // text colour; a text clip takes the marking draw only while a search is set.
        if (files)
            files->DrawThumbnail(*painter, inner, selected ? TFileNameColour() : m_fileNameColour,
                                 mark, MarkColour());
        else if (text && mark)
            text->DrawThumbnail(*painter, inner, mark, MarkColour());
        else
            clip->DrawThumbnail(*painter, inner);
        painter->restore();
        // An incomplete clip gets the 16-pixel "more" mark in the row's bottom-right corner, drawn
        // after the clip is lifted so it may cover the margin.
        if (!clip->Complete) {
            const QIcon more = ActionIcon(selected ? kMoreSelectedImage : kMoreImage);
            const int size = 16;
            painter->drawPixmap(full.right() - size, full.bottom() - size, more.pixmap(size, size));
        }
    }
    if (m_look.SeparatorLines) {
        painter->setPen(m_look.SeparatorColor);
        painter->drawLine(full.left(), full.bottom(), full.right(), full.bottom());
    }
    painter->restore();

    // Marked once per delegate, at the first row painted with a clip.
    if (clip && !m_firstDrawn) {
        m_firstDrawn = true;
        TraceMark("first-clips-drawn");
    }
    // Marked when the captured clip's row is first painted, then cleared so that it fires once.
    if (clip && clip == m_model.PendingCapture) {
        m_model.PendingCapture = nullptr;
        TraceMark("clip-list-updated");
    }
}

} // namespace tessaro
