/*
 * Presents a TFileListing as a flat Qt table. SetKind picks a column set from ColumnSet, and
 * data() maps each cell through ColumnSetIndex and cellText to fields of the listing's
 * TFileObject. The row count is copied from the listing only in SetKind and ListingChanged, so one
 * of them must follow every change to the listing. Row details are computed only when a view asks
 * for a row, icons are cached by theme name, and cut rows are dimmed through the foreground role.
 * Drags export local file URLs; drops and renames go to the OnDrop and OnRename callbacks.
 */
#include "browser/ui/browsermodel.h"

#include "settings/config.h"
#include "settings/interfaceelements.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>
#include <QUrl>

namespace tessaro {

namespace {

// Draws a 12×12 dark blue triangle on a transparent pixmap, pointing up for `up` and down
// otherwise, for use where the theme has no sort icon.
QIcon drawnArrow(bool up) {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Qt::darkBlue));
    const QPolygonF tip =
        up ? QPolygonF{{2, 9}, {10, 9}, {6, 3}} : QPolygonF{{2, 3}, {10, 3}, {6, 9}};
    p.drawPolygon(tip);
    return QIcon(pm);
}

} // namespace

TBrowserListModel::TBrowserListModel(TFileListing* listing, QObject* parent)
    : QAbstractTableModel(parent), m_listing(listing) {
    // Sets up the folder columns and the row count at once, so a view attached before any other
    // call still sees columns.
    SetKind(lkFolder);
}

QList<TBrowserListModel::TColumn> TBrowserListModel::ColumnSet(TLocationKind kind) {
    switch (kind) {
    case lkFolder:
    case lkUnknown:
        // Each entry is {caption string number, sort code, right aligned}; the order here must
        // match the column numbers that cellText handles for the same kind.
        return {{49, 1, false}, {50, 2, false}, {51, 4, true}, {52, 3, false},
                {53, 8, true},  {54, 9, true},  {55, 7, false}};
    case lkComputer:
        return {{49, 1, false}, {52, 3, false}, {56, 11, true}, {57, 12, true}};
    case lkArchive:
        return {{49, 1, false}, {50, 2, false}, {51, 4, true},  {58, 5, true},  {60, 6, true},
                {53, 8, true},  {54, 9, true},  {52, 3, false}, {55, 7, false}, {59, 10, false}};
    // Any other kind shows the name column alone.
    default:
        return {{49, 1, false}};
    }
}

int TBrowserListModel::ColumnSetIndex(TLocationKind kind) {
    switch (kind) {
    case lkFolder:
    case lkUnknown:
        return 0;
    case lkComputer:
        return 1;
    case lkArchive:
        return 2;
    // Index 3 matches the name-only set of ColumnSet, which cellText fills with the file name in
    // every column.
    default:
        return 3;
    }
}

void TBrowserListModel::SetKind(TLocationKind kind) {
    // A reset is needed because both the columns and the rows may change at once.
    beginResetModel();
    m_kind = kind;
    m_columns = ColumnSet(kind);
    m_rows = m_listing->Count();
    endResetModel();
}

void TBrowserListModel::ListingChanged() {
    // The listing changes as a whole (a new listing, a sort, a merge): the rows
    // are taken again without the views losing their scroll position.
    beginResetModel();
    m_rows = m_listing->Count();
    // A new listing drops the dimming of cut rows.
    m_cut.clear();
    endResetModel();
}

void TBrowserListModel::SetCutRows(const QSet<QString>& names) {
    m_cut = names;
    // Only the foreground role changes, because data() dims cut rows by lowering the alpha of
    // their colour; an empty table sends no signal, since index(-1, …) would be invalid.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1), {Qt::ForegroundRole});
}

void TBrowserListModel::ClearCutRows() {
    SetCutRows({});
}

QString TBrowserListModel::Caption(int column) const {
    // m_strings supplies the language text; the English table below is used when there is no
    // provider or it returns an empty string.
    const int n = m_columns.value(column).Caption;
    QString s = m_strings ? m_strings(n) : QString();
    if (s.isEmpty()) {
        static const QHash<int, QString> english{
            {49, "Name"},       {50, "Extension"}, {51, "Size"},       {52, "Type"},
            {53, "Date"},       {54, "Time"},      {55, "Attributes"}, {56, "Total size"},
            {57, "Free space"}, {58, "Packed"},    {59, "Path"},       {60, "Ratio"}};
        s = english.value(n);
    }
    return s;
}

int TBrowserListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int TBrowserListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString TBrowserListModel::size(qint64 s) const {
    return TConfig::FormatSize(s, m_config ? m_config->Params.SizesInKBytes
                                           : m_listing->Options.SizesInKBytes);
}

QString TBrowserListModel::cellText(int row, int column) const {
    const TFileObject& o = *m_listing->Item(row);
    // The up entry has no details: it shows its name in column 0 and its type name in column 3,
    // and nothing in any other column.
    if (&o == m_listing->UpEntry())
        return column == 0 ? o.Name : (column == 3 ? o.TypeName : QString());
    switch (ColumnSetIndex(m_kind)) {
    case 0:
        switch (column) {
        case 0:
            // In report style column 0 shows Name, but the row being renamed shows the whole file
            // name, so the editor starts from the full name.
            return (!m_report || row == m_editableRow) ? o.FileName() : o.Name;
        case 1:
            return o.Extension;
        case 2:
            // A folder whose size is still 0 shows an empty cell instead of "0".
            return (o.isFolder() && o.Size == 0) ? QString() : size(o.Size);
        case 3:
            return o.TypeName;
        case 4:
            return o.DateText;
        case 5:
            return o.TimeText;
        case 6:
            return AttributesText(o.Attributes);
        }
        break;
    case 1:
        switch (column) {
        case 0:
            return o.Name;
        case 1:
            return o.TypeName;
        case 2:
            // Zero sizes are shown as empty cells; the fourth column shows PackedSize.
            return o.Size ? size(o.Size) : QString();
        case 3:
            return o.PackedSize ? size(o.PackedSize) : QString();
        }
        break;
    case 2:
        switch (column) {
        case 0:
            return m_report ? o.Name : o.FileName();
        case 1:
            return o.Extension;
        case 2:
            return size(o.Size);
        case 3:
            return size(o.PackedSize);
        case 4:
            return QString::number(o.Ratio) + QLatin1Char('%');
        case 5:
            return o.DateText;
        case 6:
            return o.TimeText;
        case 7:
            return o.TypeName;
        case 8:
            return AttributesText(o.Attributes);
        case 9:
            return o.Folder;
        }
        break;
    default:
        return o.FileName();
    }
    return {};
}

QIcon TBrowserListModel::IconFor(const TFileObject& o) const {
    // Icons are kept in m_icons by icon name, so each theme lookup is done once per name.
    auto it = m_icons.find(o.IconName);
    if (it != m_icons.end())
        return *it;
    static QFileIconProvider provider;
    QIcon fallback =
        provider.icon(o.isFolder() ? QFileIconProvider::Folder : QFileIconProvider::File);
    // An empty icon name uses the provider's generic folder or file icon; a name the theme lacks
    // falls back to the same icon.
    QIcon icon = o.IconName.isEmpty() ? fallback : QIcon::fromTheme(o.IconName, fallback);
    m_icons.insert(o.IconName, icon);
    return icon;
}

QVariant TBrowserListModel::data(const QModelIndex& index, int role) const {
    // Both bounds are checked because the listing can shrink before ListingChanged updates m_rows.
    if (!index.isValid() || index.row() >= m_rows || index.row() >= m_listing->Count())
        return {};
    const int row = index.row();
    TFileObject& o = *m_listing->Item(row);
    // Details are worked out for the rows a view asks for, which are the rows it shows.
    if (!(o.StateFlags & TFileObject::DetailsReady))
        m_listing->ComputeDetails(row, row);
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, index.column());
    case Qt::EditRole:
        return o.FileName();
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(IconFor(o)) : QVariant();
    case Qt::ForegroundRole: {
        // Cut rows keep their highlight colour at alpha 110 of 255, so they look faded but keep
        // their hue.
        QColor c = ColorFromStored(o.HighlightColor, QApplication::palette());
        if (m_cut.contains(o.ItemID))
            c.setAlpha(110);
        return c;
    }
    case Qt::TextAlignmentRole:
        // Alignment comes from the Right flag of the column set, matching the header.
        return m_columns.value(index.column()).Right ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                     : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        return index.column() == 0 && &o != m_listing->UpEntry() ? m_listing->ItemFullPath(row)
                                                                 : QVariant();
    case Qt::AccessibleTextRole:
        return o.FileName();
    default:
        return {};
    }
}

QVariant TBrowserListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return Caption(section);
    if (role == Qt::TextAlignmentRole)
        return m_columns.value(section).Right ? int(Qt::AlignRight | Qt::AlignVCenter)
                                              : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole)
        return QColor(Qt::darkBlue);
    // Only the column whose sort code equals the listing's current key gets an arrow.
    if (role == Qt::DecorationRole && section < m_columns.size() &&
        m_columns[section].SortCode == m_listing->SortCode())
        return SortArrow(m_listing->SortAscending());
    return {};
}

void TBrowserListModel::SortChanged() {
    if (!m_columns.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

QIcon TBrowserListModel::SortArrow(bool ascending) {
    // The theme's sort pictures; a drawn triangle where the theme has none.
    static const QIcon arrows[2] = {
        QIcon::fromTheme(QStringLiteral("view-sort-descending"), drawnArrow(false)),
        QIcon::fromTheme(QStringLiteral("view-sort-ascending"), drawnArrow(true))};
    return arrows[ascending ? 1 : 0];
}

Qt::ItemFlags TBrowserListModel::flags(const QModelIndex& index) const {
    // The invalid index is the empty space of the view, which accepts drops into the location
    // itself.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TFileObject* o = m_listing->Item(index.row());
    // The up entry and missing items cannot be dragged; folders accept drops except inside
    // archives and the recycle bin.
    if (o != m_listing->UpEntry() && !o->isMissing())
        f |= Qt::ItemIsDragEnabled;
    if (o->isFolder() && m_kind != lkArchive && m_kind != lkRecycleBin)
        f |= Qt::ItemIsDropEnabled;
    if (index.column() == 0 && index.row() == m_editableRow)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TBrowserListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() != m_editableRow || !OnRename)
        return false;
    const QString text = value.toString();
    // The edit permit is cleared before the checks, so each SetEditableRow allows one edit only,
    // even one that is refused.
    m_editableRow = -1;
    // An empty or unchanged name returns false without calling OnRename.
    if (text.isEmpty() || text == m_listing->ItemFileName(index.row()))
        return false;
    // The rename succeeds only when OnRename returns no error text.
    return OnRename(index.row(), text).isEmpty();
}

QStringList TBrowserListModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* TBrowserListModel::mimeData(const QModelIndexList& indexes) const {
    QList<QUrl> urls;
    QSet<int> rows;
    for (const QModelIndex& i : indexes) {
        // A view passes one index per selected cell, so each row is handled once.
        if (rows.contains(i.row()))
            continue;
        rows.insert(i.row());
        const TFileObject* o = m_listing->Item(i.row());
        if (o == m_listing->UpEntry() || o->isMissing())
            continue;
        const QString path = m_listing->ItemFullPath(i.row());
        // Archive members have no local file to point to, so they give no URLs.
        if (!path.isEmpty() && m_kind != lkArchive)
            urls << QUrl::fromLocalFile(path);
    }
    // Returning null when there are no URLs keeps a drag from starting.
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions TBrowserListModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

Qt::DropActions TBrowserListModel::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

QStringList LocalPathsOf(const QMimeData* data) {
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl& u : data->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    return paths;
}

bool TBrowserListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                        const QModelIndex&) const {
    // Drops are taken only in plain folders and on the desktop.
    return !LocalPathsOf(data).isEmpty() && (m_kind == lkFolder || m_kind == lkDesktop);
}

bool TBrowserListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                     const QModelIndex& parent) {
    const QStringList paths = LocalPathsOf(data);
    if (paths.isEmpty() || !OnDrop)
        return false;
    // A drop on a folder row targets that folder; a drop on a file or on empty space gives -1. The
    // insertion row is not used.
    int target = parent.isValid() ? parent.row() : -1;
    if (target >= 0 && !m_listing->IsFolder(target))
        target = -1;
    Q_UNUSED(row)
    return OnDrop(target, paths, action);
}

} // namespace tessaro
