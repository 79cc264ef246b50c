#pragma once
// One pass over a folder with what a listing shows of each entry, read with as
// few system calls as the folder allows (a stat relative to the open folder per
// entry). The folder listing is built from this; QDir would stat twice.

#include <QByteArray>
#include <QString>

#include <vector>

namespace tessaro::platform {

struct DirEntry {
    QByteArray Name;      // the native name bytes
    bool IsDir = false;   // a folder, or a link to one
    bool IsLink = false;  // the entry itself is a symbolic link
    bool IsFile = false;  // a regular file (or a link to one)
    bool Writable = true; // the user may write it
    qint64 Size = 0;      // of what a link points to; 0 for a dangling link
    qint64 MTimeMs = 0;   // last write, milliseconds since the epoch (UTC)
};

// Every entry except "." and ".."; false with `error` when the folder cannot be
// read. Entries that vanish while the folder is read are left out.
bool readDirEntries(const QByteArray& dir, std::vector<DirEntry>& entries, QString* error);

// The names of the files in `dir` (regular files and links to them), without
// a stat for entries whose type the folder reports itself: a sweep over a
// folder of tens of thousands of clips reads little more than the folder.
// False with `error` when the folder cannot be read.
bool readFileNames(const QByteArray& dir, std::vector<QByteArray>& names, QString* error = nullptr);

// The same data for one path; false when nothing is there.
bool readEntry(const QByteArray& path, DirEntry& entry);

} // namespace tessaro::platform
