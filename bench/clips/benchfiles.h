#pragma once
// What the clip benches share for building their histories on disk.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace tessaro::bench {

// Writes a fixture file whole; a bench on a partial history would measure
// nothing, so a failure ends the run.
inline void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace tessaro::bench
