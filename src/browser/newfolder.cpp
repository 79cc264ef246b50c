/*
 * Turns the typed text into folders below `parent`, one level at a time, and skips parts that
 * already exist. The result counts every folder it made and keeps only the first error. It also
 * holds the path of the first name whose last part is new.
 */
#include "browser/newfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace tessaro {

TNewFolderResult CreateNewFolders(const QString& parent, const QString& text) {
    TNewFolderResult result;
    QString typed = text;
    // After this, "a, b;c" splits into "a", " b" and "c"; the blanks go at trimming.
    typed.replace(QLatin1Char(','), QLatin1Char(';'));
    const QString base =
        parent.endsWith(QLatin1Char('/')) ? parent.left(parent.size() - 1) : parent;
    for (const QString& raw : typed.split(QLatin1Char(';'))) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        QStringList parts;
        for (const QString& part : name.split(QLatin1Char('/'))) {
            if (!part.isEmpty() && part != QLatin1String("."))
                parts.append(part);
        }
        // A refused name creates nothing, and the later names are still tried.
        if (parts.contains(QLatin1String("..")) || name.contains(QChar(0))) {
            if (result.Error.isEmpty())
                result.Error = QStringLiteral("%1: not a folder name below %2").arg(name, parent);
            continue;
        }
        QString path = base;
        bool lastCreated = false;
        for (const QString& part : parts) {
            path += QLatin1Char('/') + part;
            // Reset for each part, so only the last part counts: for "x/y" with y already there,
            // this name sets no Created.
            lastCreated = false;
            if (QFileInfo(path).isDir())
                continue;
            if (QDir().mkdir(path)) {
                lastCreated = true;
                ++result.CreatedCount;
            } else {
                if (result.Error.isEmpty())
                    result.Error = QStringLiteral("%1: the folder cannot be created").arg(path);
                // A failed part ends this name only, because its deeper parts would lie below a
                // missing folder.
                break;
            }
        }
        if (lastCreated && result.Created.isEmpty())
            result.Created = path;
    }
    return result;
}

} // namespace tessaro
