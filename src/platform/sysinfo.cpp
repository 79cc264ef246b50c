/*
 * Reads the kernel's MemAvailable line from /proc/meminfo and turns its kB figure into bytes, or
 * returns -1.
 */
#include "platform/sysinfo.h"

#include <QByteArray>
#include <QFile>

namespace tessaro::platform {

qint64 availableMemory() {
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // "MemAvailable:   1234567 kB"
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        // mid(13) drops "MemAvailable:", and simplified() collapses the blanks so that parts[0] is
        // the number.
        const QList<QByteArray> parts = line.mid(13).simplified().split(' ');
        bool ok = false;
        const qint64 kb = parts.value(0).toLongLong(&ok);
        return ok && kb >= 0 ? kb * 1024 : -1;
    }
    return -1;
}

} // namespace tessaro::platform
