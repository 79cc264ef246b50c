#pragma once
// The folder tree of the files browser: the desktop on top with the home
// folder, the computer (its mounted volumes), the trash and the file system
// root; folders below them are read when a node is first expanded.

#include <QStandardItemModel>

namespace tessaro {

class TFolderTreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    enum Role { LocationRole = Qt::UserRole + 1, LoadedRole };

    explicit TFolderTreeModel(QObject* parent = nullptr);

    bool ShowHidden = false;
    // Builds the top nodes again (RefreshContents).
    void Rebuild();
    // Reads the child folders of `item` when they were not read yet.
    void Load(QStandardItem* item);
    // The node for `location`, loading the nodes on the way; null when the tree
    // has no way there.
    QModelIndex Find(const QString& location);
    QString LocationOf(const QModelIndex& index) const;
    // A node's depth: the top node is 0.
    static int Depth(const QModelIndex& index);

    bool hasChildren(const QModelIndex& parent = {}) const override;

private:
    QStandardItem* node(const QString& text, const QString& location, const QString& icon);
};

} // namespace tessaro
