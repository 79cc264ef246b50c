// Feeds arbitrary bytes to the language service as the default language file:
// the folder scan, the string table and tips, and the formatting of every
// string with a few arguments. No crash, no undefined behaviour, no table that
// grows beyond its bound, whatever Count and TipCount claim.
#include "localization/localizator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace tessaro;

namespace {

const QString kVersion = QStringLiteral("1.0.0");

// Most inputs would be refused at the header; give half of them a valid one
// so that the string table and the formatting are reached.
QByteArray withHeader(const QByteArray& bytes) {
    return "[Header]\r\nName=English\r\nAppVersion=1.0.0\r\n[Resources]\r\n" + bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size > 0 && (data[0] & 1))
        bytes = withHeader(bytes.mid(1));
    const QString folder = dir.path() + QLatin1Char('/');
    {
        QFile f(folder + TLocalizator::DefaultFileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::abort();
    }
    QString setting;
    try {
        TLocalizator loc(folder, &setting, kVersion);
        if (loc.StringCount() > 65536 || loc.TipCount() > 65536)
            std::abort();
        const QVariantList args{QStringLiteral("name"), 42, 3.5, QStringLiteral("x")};
        for (int n = 0; n < qMin(loc.StringCount(), 64); ++n)
            (void)FormatText(loc.String(n), args);
        for (int n = 0; n < qMin(loc.TipCount(), 8); ++n)
            (void)loc.Tip(n);
    } catch (const ELocalizatorError&) {
    }
    // The raw bytes as a format string too: language files supply formats.
    (void)FormatText(QString::fromUtf8(bytes.left(4096)),
                     {QStringLiteral("a"), -7, 1e300, QVariant()});
    return 0;
}
