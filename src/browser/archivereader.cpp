/*
 * Lists an archive's members with libarchive. The file is opened with every filter and format
 * enabled, and each header is turned into a TArchiveMember in turn. Member data is skipped, never
 * extracted. On a read fault the members read before it stay in the vector.
 */
#include "browser/archivereader.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace tessaro {

bool ReadArchiveMembers(const QString& path, std::vector<TArchiveMember>& members, QString* error) {
    // The deleter frees the reader on every return path, the early ones included.
    std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 64 * 1024) !=
        ARCHIVE_OK) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(
                path, QString::fromLocal8Bit(archive_error_string(a.get())));
        return false;
    }
    archive_entry* e = nullptr;
    int rc;
    while ((rc = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        TArchiveMember m;
        const char* name = archive_entry_pathname_utf8(e);
        m.Path = name ? QString::fromUtf8(name) : QString::fromLocal8Bit(archive_entry_pathname(e));
        // A size the format does not record becomes 0, which listArchive treats as a member to
        // skip.
        m.Size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
        m.IsDir = archive_entry_filetype(e) == AE_IFDIR;
        // Read-only means the owner's write bit 0200 is clear, so mode 0444 gives true and 0644
        // false.
        m.ReadOnly = !(archive_entry_perm(e) & 0200);
        if (archive_entry_mtime_is_set(e))
            m.Modified = QDateTime::fromSecsSinceEpoch(archive_entry_mtime(e));
        members.push_back(std::move(m));
        archive_read_data_skip(a.get());
    }
    if (rc != ARCHIVE_EOF) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(
                path, QString::fromLocal8Bit(archive_error_string(a.get())));
        // Partial success: true when at least one member came before the fault, with error still
        // set for the caller.
        return !members.empty();
    }
    // A plain file read through the "raw" format is no archive: only formats
    // with members count.
    if (archive_format(a.get()) == ARCHIVE_FORMAT_RAW || archive_format(a.get()) == 0)
        return false;
    return true;
}

} // namespace tessaro
