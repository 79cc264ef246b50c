#pragma once
// The clip list of the collections frame: a flat model over one collection and
// the delegate that lets each clip draw its own thumbnail in a row of its own
// height (a whole number of 2-pixel units).

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QStyledItemDelegate>

#include "clips/clipsearch.h"

#include <functional>
#include <optional>
#include <vector>

namespace tessaro {

class TClip;
class TClipGroup;
class TConfig;

// One row of the list: a clip and where it lies.
struct TClipRow {
    TClip* Clip = nullptr;
    TClipGroup* Group = nullptr;
    int Position = -1; // in Group
};

// Rows follow the collection, or, while a filter is on, the clips it found
// (of the collection, or of several collections) in the order given. The
// rows keep the clip pointers only to tell what changed and which clip a row
// means; a clip is only handed out after its collection still holds it at
// the row's position.
class TClipListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Shows the whole of `group`; a filter goes off.
    void SetGroup(TClipGroup* group);
    TClipGroup* Group() const { return m_group; }
    // Brings the rows in step with the collection after a change report:
    // appended, inserted or removed runs are reported as such, anything else
    // as a reset. While a filter is on, SetFound does this instead.
    void Refresh();
    // Shows only `found`, with the same care for what stayed. `across`: the
    // rows may come from other collections than Group() (their rows name it).
    void SetFound(std::vector<TClipRow> found, bool across);
    // Back to the whole collection.
    void ClearFound();
    bool Filtered() const { return m_filtered; }
    bool Across() const { return m_filtered && m_across; }

    // Null for a row outside the list, or whose clip has left its place.
    TClip* ClipAt(int row) const;
    // The collection of the row's clip, and its position there; null and -1
    // for none.
    TClipGroup* GroupAt(int row) const;
    int PositionAt(int row) const;
    // The row showing clip `position` of `group`; -1 when none does.
    int RowOf(const TClipGroup* group, int position) const;
    // The clip the row showed when the model last looked, for comparison only:
    // it may have left the collection since, so it is never dereferenced.
    const void* RowIdentity(int row) const;

    // The newest history clip whose first drawing is still to be marked for
    // the latency measurement; cleared by the delegate.
    const TClip* PendingCapture = nullptr;

    // What the accessibility bus reads for a row: the thumbnail's text, the
    // files' names, or the word for a picture, in the user's language
    // (language strings 223, 224; these words without a language).
    QString AccessibleClipText(const TClip& clip) const;
    QString PictureName = QStringLiteral("Picture");
    QString MetafileName = QStringLiteral("Metafile");

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<TClipRow> current() const;
    // Moves the rows to `now`, reporting the change in the smallest steps.
    void apply(std::vector<TClipRow> now);

    TClipGroup* m_group = nullptr;
    std::vector<TClipRow> m_rows;
    bool m_filtered = false;
    bool m_across = false;
};

// Colours and fonts of the list, from the interface elements.
struct TClipListLook {
    QColor NormalBack;
    QColor NormalText;
    QFont NormalFont;
    QColor SelectedBack;
    QColor SelectedText;
    QFont SelectedFont;
    QColor SeparatorColor;
    QColor ClipboardCellBack;
    bool SeparatorLines = false;

    // Built-in colours for a list without configuration.
    static TClipListLook Defaults(const QPalette& palette, const QFont& font);
    // "ClipNorm", "ClipSel", "ClipSep", "ClipbrdCell" and SeparatorLines.
    static TClipListLook FromConfig(const TConfig& config, const QPalette& palette);
};

class TClipListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Heights are whole numbers of this unit.
    static constexpr int kHeightUnit = 2;
    // Room around the thumbnail: left and right, top and bottom.
    static constexpr int kMarginX = 10;
    static constexpr int kMarginY = 5;
    // The "more" mark in the image list: unselected, selected.
    static constexpr int kMoreImage = 17;
    static constexpr int kMoreSelectedImage = 24;

    TClipListDelegate(TClipListModel& model, QObject* parent = nullptr);

    void SetLook(const TClipListLook& look) { m_look = look; }
    const TClipListLook& Look() const { return m_look; }
    // The colour of a file's name in file-list thumbnails, by its full path;
    // empty, or an invalid colour: the row's text colour. A selected row keeps
    // the selection's text colour, as the files browser's rows do.
    void SetFileNameColour(std::function<QColor(const QString& path)> colourOf) {
        m_fileNameColour = std::move(colourOf);
    }

    // What a filter found: the first find in each thumbnail line is marked.
    // Nothing: no marks.
    void SetMark(std::optional<TClipSearch> search) { m_mark = std::move(search); }
    const std::optional<TClipSearch>& Mark() const { return m_mark; }
    // The ground of a marked find.
    static QColor MarkColour() { return QColor(0xff, 0xd5, 0x4f); }

    // The row height of `clip` drawn with `font`: its thumbnail height plus the
    // margins, rounded up to the unit.
    static int ItemHeight(const TClip& clip, const QFont& font);
    // The band above the thumbnail naming a found clip's collection, in a list
    // of finds across collections.
    int CollectionBandHeight() const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TClipListModel& m_model;
    TClipListLook m_look;
    std::function<QColor(const QString&)> m_fileNameColour;
    std::optional<TClipSearch> m_mark;
    mutable bool m_firstDrawn = false;
};

} // namespace tessaro
