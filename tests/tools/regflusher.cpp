// Changes the registry store and flushes it in a loop, for the crash test that
// kills it at random moments. Usage: regflusher <store>
//
// Round i writes "N"=i and a string and a binary value derived from i into key
// "Software\Crash\K<i % 20>", "Last"=i into "Software\Crash", flushes, and
// prints "committed i". It continues from the "Last" it finds in the store, so
// a series of runs on one store keeps counting up.
#include "platform/registry.h"

#include <QString>

#include <cstdio>

using namespace tessaro::platform;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: regflusher <store>\n");
        return 2;
    }
    Registry reg;
    const RegLoadReport report = reg.openUserStore(QString::fromLocal8Bit(argv[1]));
    if (report.damaged()) {
        std::fprintf(stderr, "damaged: %s\n", qPrintable(report.message));
        return 1;
    }
    const QString root = QStringLiteral("Software\\Crash");
    reg.createKey(RegRoot::CurrentUser, root);
    // Ballast, so that a write takes long enough to be interrupted in the middle.
    for (int k = 0; k < 300; ++k)
        reg.setValue(RegRoot::CurrentUser, root, QStringLiteral("Fill%1").arg(k),
                     RegValue::fromBinary(QByteArray(64, char(k))));
    const auto last = reg.value(RegRoot::CurrentUser, root, QStringLiteral("Last"));
    quint32 i = last ? last->dword : 0;
    std::printf("ready %u\n", i);
    std::fflush(stdout);
    for (;;) {
        ++i;
        const QString key = root + QStringLiteral("\\K%1").arg(i % 20);
        reg.createKey(RegRoot::CurrentUser, key);
        reg.setValue(RegRoot::CurrentUser, key, QStringLiteral("N"), RegValue::fromDWord(i));
        reg.setValue(RegRoot::CurrentUser, key, QStringLiteral("S"),
                     RegValue::fromString(QStringLiteral("value \"%1\"").arg(i)));
        reg.setValue(RegRoot::CurrentUser, key, QStringLiteral("B"),
                     RegValue::fromBinary(QByteArray::number(i).repeated(3)));
        reg.setValue(RegRoot::CurrentUser, root, QStringLiteral("Last"), RegValue::fromDWord(i));
        QString error;
        if (!reg.flush(&error)) {
            std::fprintf(stderr, "flush failed: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("committed %u\n", i);
        std::fflush(stdout);
    }
}
