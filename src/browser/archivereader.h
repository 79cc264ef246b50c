#pragma once
// The members of an archive (ZIP and every other format libarchive reads), read
// only: stored path, sizes, attributes and date.

#include <QDateTime>
#include <QString>

#include <vector>

namespace tessaro {

struct TArchiveMember {
    QString Path; // as stored, folders separated by "/"
    qint64 Size = 0;
    qint64 PackedSize = -1; // -1 when the format does not tell
    bool IsDir = false;
    bool ReadOnly = false;
    QDateTime Modified;
};

// False with `error` when `path` is no archive libarchive can read; members read
// before a damaged part are kept.
bool ReadArchiveMembers(const QString& path, std::vector<TArchiveMember>& members,
                        QString* error = nullptr);

} // namespace tessaro
