#include "settings/tracemark.h"

#include <QFile>

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace tessaro {

void TraceMark(const char* name) {
    static const char* const path = std::getenv("TESSARO_TRACE_FILE");
    if (path == nullptr || *path == '\0')
        return;
    static std::mutex lock;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    std::lock_guard guard(lock);
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(QByteArray(name) + ' ' + QByteArray::number(ns) + '\n');
}

} // namespace tessaro
