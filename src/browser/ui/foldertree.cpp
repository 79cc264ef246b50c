/*
 * Builds a folder tree model whose nodes are filled only when needed. Rebuild creates a fixed top:
 * the desktop node holding home, the computer, the trash and, when it is a separate folder, the
 * desktop folder. Only the desktop is marked read, so every other node offers an expander through
 * hasChildren until Load reads its children. Load reads children from a computer listing or, for a
 * slash path, from the directory itself. Find scores the desktop's children and the computer's
 * volumes by longest path prefix, then loads and descends one level at a time. LoadedRole is the
 * state these methods share.
 */
#include "browser/ui/foldertree.h"

#include "browser/filelisting.h"
#include "platform/direntries.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QIcon>
#include <QStorageInfo>

namespace tessaro {

TFolderTreeModel::TFolderTreeModel(QObject* parent) : QStandardItemModel(parent) {
    Rebuild();
}

QStandardItem* TFolderTreeModel::node(const QString& text, const QString& location,
                                      const QString& icon) {
    // One icon provider serves every call. Each node starts unread, so hasChildren shows an
    // expander until Load has run on it.
    static QFileIconProvider provider;
    auto* item =
        new QStandardItem(QIcon::fromTheme(icon, provider.icon(QFileIconProvider::Folder)), text);
    item->setData(location, LocationRole);
    item->setData(false, LoadedRole);
    item->setEditable(false);
    item->setData(text, Qt::AccessibleTextRole);
    return item;
}

void TFolderTreeModel::Rebuild() {
    clear();
    QStandardItem* desktop = node(QStringLiteral("Desktop"), TFileListing::DesktopLocation(),
                                  QStringLiteral("user-desktop"));
    // The desktop's children are appended right here, so it is marked read and Load leaves it
    // alone.
    desktop->setData(true, LoadedRole);
    appendRow(desktop);
    desktop->appendRow(node(QStringLiteral("Home"), QDir::homePath(), QStringLiteral("user-home")));
    QStandardItem* computer = node(QStringLiteral("Computer"), TFileListing::ComputerLocation(),
                                   QStringLiteral("computer"));
    desktop->appendRow(computer);
    desktop->appendRow(
        node(QStringLiteral("Trash"), TFileListing::TrashLocation(), QStringLiteral("user-trash")));
    const QString desk = TFileListing::DesktopFolder();
    // The desktop folder gets its own node only when it differs from home and exists as a
    // directory; it is labelled with its last path part.
    if (desk != QDir::homePath() && QFileInfo(desk).isDir())
        desktop->appendRow(node(QFileInfo(desk).fileName(), desk, QStringLiteral("user-desktop")));
}

bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid())
        return true;
    const QString loc = parent.data(LocationRole).toString();
    // The trash never offers an expander and is never read.
    if (loc == TFileListing::TrashLocation())
        return false;
    if (!parent.data(LoadedRole).toBool())
        return true; // not read yet: offer the expander
    return QStandardItemModel::hasChildren(parent);
}

void TFolderTreeModel::Load(QStandardItem* item) {
    // LoadedRole is set before reading, so a node is read at most once: an empty or unreadable
    // folder is not read again until Rebuild.
    if (!item || item->data(LoadedRole).toBool())
        return;
    item->setData(true, LoadedRole);
    const QString loc = item->data(LocationRole).toString();
    QList<QStandardItem*> children;
    if (loc == TFileListing::ComputerLocation()) {
        TFileListing l;
        l.ShowUpEntry = false;
        if (l.SetLocation(loc))
            for (int i = 0; i < l.Count(); ++i)
                children << node(l.Item(i)->Name, l.Item(i)->ItemID, l.Item(i)->IconName);
    } else if (loc.startsWith(QLatin1Char('/'))) {
        std::vector<platform::DirEntry> entries;
        platform::readDirEntries(QFile::encodeName(loc), entries, nullptr);
        QStringList names;
        for (const auto& e : entries) {
            const QString n = QFile::decodeName(e.Name);
            // Only directories are kept, and names with a leading dot only when ShowHidden is on.
            if (e.IsDir && (ShowHidden || !n.startsWith(QLatin1Char('.'))))
                names << n;
        }
        // Names are ordered by locale-aware, case-insensitive collation.
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(names.begin(), names.end(), c);
        // Adds exactly one separator: "/" gives children like "/usr", while "/home/a" gives
        // "/home/a/x".
        const QString base = loc.endsWith(QLatin1Char('/')) ? loc : loc + QLatin1Char('/');
        for (const QString& n : names)
            children << node(n, base + n, QStringLiteral("folder"));
    }
    // When nothing was added, dataChanged makes the view ask hasChildren again; the node is now
    // read, so the expander goes away.
    if (!children.isEmpty())
        item->appendRows(children);
    else
        Q_EMIT dataChanged(item->index(), item->index());
}

QString TFolderTreeModel::LocationOf(const QModelIndex& index) const {
    return index.data(LocationRole).toString();
}

int TFolderTreeModel::Depth(const QModelIndex& index) {
    // Counts the steps up to the root: the desktop is 0, home is 1, and an invalid index gives -1.
    int d = -1;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        ++d;
    return d;
}

QModelIndex TFolderTreeModel::Find(const QString& location) {
    // The desktop is always row 0 after Rebuild; an empty model yields an invalid index.
    QStandardItem* desktop = item(0);
    if (!desktop)
        return {};
    if (location == TFileListing::DesktopLocation())
        return desktop->index();
    // The nearest place that holds the location: a direct child of the desktop,
    // else the mounted volume under the computer, else "/" from the computer.
    QStandardItem* best = nullptr;
    QString bestPath;
    auto consider = [&](QStandardItem* it) {
        const QString p = it->data(LocationRole).toString();
        if (p == location) {
            best = it;
            bestPath = p;
            return;
        }
        if (!p.startsWith(QLatin1Char('/')))
            return;
        const QString prefix = p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
        // For example, with location "/home/a/docs", home "/home/a" (prefix "/home/a/") beats root
        // "/" because its path is longer. An exact match can never be overwritten, since any other
        // prefix is shorter than the location itself.
        if (location.startsWith(prefix) && p.size() > bestPath.size()) {
            best = it;
            bestPath = p;
        }
    };
    for (int i = 0; i < desktop->rowCount(); ++i) {
        QStandardItem* c = desktop->child(i);
        consider(c);
        // The computer node is loaded here so its volumes become candidates; a request for the
        // computer itself returns it at once.
        if (c->data(LocationRole).toString() == TFileListing::ComputerLocation()) {
            if (location == TFileListing::ComputerLocation())
                return c->index();
            Load(c);
            for (int k = 0; k < c->rowCount(); ++k)
                consider(c->child(k));
        }
    }
    if (!best)
        return {};
    QStandardItem* at = best;
    // Each step loads the current node and moves to the child that equals the location or contains
    // it. When no child matches, for example a hidden folder while ShowHidden is off, the deepest
    // node reached is returned.
    while (bestPath != location) {
        Load(at);
        QStandardItem* next = nullptr;
        for (int i = 0; i < at->rowCount(); ++i) {
            const QString p = at->child(i)->data(LocationRole).toString();
            const QString prefix = p + QLatin1Char('/');
            if (p == location || location.startsWith(prefix)) {
                next = at->child(i);
                bestPath = p;
                break;
            }
        }
        if (!next)
            break;
        at = next;
    }
    return at->index();
}

} // namespace tessaro
