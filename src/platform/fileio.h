#pragma once
// File-system primitives that need POSIX calls; everything we rewrite goes through
// writeFileAtomic so that a crash or power cut leaves the old or the new file whole.

#include <QByteArray>
#include <QString>

namespace tessaro::platform {

// Writes `data` to a temporary file beside `path`, fsyncs it, renames it over
// `path` and fsyncs the folder. The file gets mode `mode`. On failure `path` is
// untouched, the temporary file is removed and `error` names the file and reason.
bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr,
                     int mode = 0600);

// Creates `path` with all missing parents; folders we create get mode 0700.
bool makePrivateDir(const QString& path, QString* error = nullptr);

// Hard-links `from` to `to` (replacing `to`); false when the file system refuses.
bool hardLink(const QString& from, const QString& to);

// Writes a new private file (0600) in one go, without the rename dance; used for
// clip files, which are created once under a fresh name and never rewritten.
bool writeNewFile(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace tessaro::platform
