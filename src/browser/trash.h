#pragma once
// The freedesktop.org Trash: what the program deletes is moved there, with its
// ".trashinfo" record, so that any file manager can restore it. Nothing here
// ever unlinks a user's file.

#include <QByteArray>
#include <QString>

namespace tessaro {

// Where one trashed entry went, enough to put it back.
struct TTrashRecord {
    QByteArray Original;  // the path it had
    QByteArray TrashFile; // <trash>/files/<name>
    QByteArray InfoFile;  // <trash>/info/<name>.trashinfo
};

class TTrash {
public:
    // $XDG_DATA_HOME/Trash (default ~/.local/share/Trash).
    static QByteArray HomeTrash();
    // The trash that takes `path`: the home trash for entries on its file system,
    // else "$topdir/.Trash/$uid" (when the administrator made a sticky .Trash) or
    // "$topdir/.Trash-$uid" on the entry's own file system. Empty when none can be
    // used; `error` says why.
    static QByteArray TrashFor(const QByteArray& path, QString* error);

    // Moves `path` (a file, a link or a whole folder) to its trash. False with an
    // error naming the file when it stays where it is.
    static bool Move(const QByteArray& path, TTrashRecord* record, QString* error);
    // Puts a trashed entry back where it was (never over an existing entry).
    static bool Restore(const TTrashRecord& record, QString* error);
};

} // namespace tessaro
