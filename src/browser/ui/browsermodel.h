#pragma once
// The browser's list as a Qt model over a TFileListing: one column set per
// location kind, cell texts as the browser shows them, icons and colours worked
// out only when a view asks for a row (the rows it shows), file URIs for drags,
// and renaming through the model's edit.

#include "browser/filelisting.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QSet>

#include <functional>

namespace tessaro {

class TConfig;

class TBrowserListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TBrowserListModel(TFileListing* listing, QObject* parent = nullptr);

    // The column set of a location kind: caption strings and sort codes.
    struct TColumn {
        int Caption; // language string
        quint8 SortCode;
        bool Right;
    };
    static QList<TColumn> ColumnSet(TLocationKind kind);
    // Which stored set a kind uses: 0 folder, 1 computer, 2 archive, 3 name only.
    static int ColumnSetIndex(TLocationKind kind);

    void SetKind(TLocationKind kind);
    TLocationKind Kind() const { return m_kind; }
    // Report style shows Name alone in column 0; the other styles the file name.
    void SetReportStyle(bool report) { m_report = report; }
    void SetConfig(const TConfig* config) { m_config = config; }
    void SetStrings(std::function<QString(int)> strings) { m_strings = std::move(strings); }
    // The row allowed to enter label editing (-1: none).
    void SetEditableRow(int row) { m_editableRow = row; }
    int EditableRow() const { return m_editableRow; }
    // Rows cut to the file clipboard are drawn dimmed until the next change.
    void SetCutRows(const QSet<QString>& names);
    void ClearCutRows();

    // Called after a rename: (old full path, new name) → error text or empty.
    std::function<QString(int row, const QString& newName)> OnRename;
    // Called for dropped file URIs: (row or -1, paths, action); false refuses.
    std::function<bool(int row, const QStringList& paths, Qt::DropAction action)> OnDrop;

    void ListingChanged();
    // The header follows the listing's sort key and direction.
    void SortChanged();
    // The picture in the sorted column's header, before its caption.
    static QIcon SortArrow(bool ascending);
    QIcon IconFor(const TFileObject& o) const;
    QString Caption(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    QString cellText(int row, int column) const;
    QString size(qint64 s) const;

    TFileListing* m_listing;
    const TConfig* m_config = nullptr;
    std::function<QString(int)> m_strings;
    TLocationKind m_kind = lkUnknown;
    QList<TColumn> m_columns;
    bool m_report = true;
    int m_editableRow = -1;
    int m_rows = 0;
    QSet<QString> m_cut;
    mutable QHash<QString, QIcon> m_icons;
};

// The paths of file URIs (text/uri-list); other URIs are left out.
QStringList LocalPathsOf(const QMimeData* data);

} // namespace tessaro
