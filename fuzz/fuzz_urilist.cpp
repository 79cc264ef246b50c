// Feeds arbitrary bytes to the text/uri-list reader. No crash, no undefined
// behaviour; every path it gives is absolute, and the list written for those
// paths reads back to the same files.
#include "clips/clipformats.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList paths = tessaro::pathsFromUriList(bytes);
    for (const QString& p : paths)
        if (!p.startsWith(QLatin1Char('/')))
            std::abort();
    // Written and read again, each path names the same file ("////etc" comes
    // back as "/etc").
    QStringList clean;
    for (const QString& p : paths)
        clean << QDir::cleanPath(p);
    if (!clean.isEmpty() && tessaro::pathsFromUriList(tessaro::uriListFromPaths(clean)) != clean)
        std::abort();
    (void)tessaro::gnomeCopiedFiles(paths);
    return 0;
}
