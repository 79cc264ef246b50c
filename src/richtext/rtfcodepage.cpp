#include "richtext/rtfcodepage.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>

namespace tessaro {

namespace {

// windows-1252 0x80..0x9F; the five holes map to the C1 controls like the
// platform converters do.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QByteArray converterName(int codePage) {
    switch (codePage) {
    case 874:
        return "windows-874";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 866:
        return "IBM866";
    case 10000:
        return "macintosh";
    default:
        if (codePage >= 1250 && codePage <= 1258)
            return "windows-" + QByteArray::number(codePage);
        return {};
    }
}

bool isDoubleBytePage(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

} // namespace

std::shared_ptr<const RtfCodePage> RtfCodePage::get(int codePage) {
    static QMutex mutex;
    static QHash<int, std::shared_ptr<const RtfCodePage>> cache;
    QMutexLocker lock(&mutex);
    if (auto it = cache.constFind(codePage); it != cache.constEnd())
        return *it;

    auto page = std::shared_ptr<RtfCodePage>(new RtfCodePage);
    for (int b = 0; b < 256; ++b)
        page->m_table[b] = char16_t(b);
    for (int b = 0; b < 32; ++b)
        page->m_table[0x80 + b] = kCp1252High[b];

    const QByteArray name = converterName(codePage);
    if (codePage != 1252 && !name.isEmpty() && QStringDecoder(name.constData()).isValid()) {
        page->m_number = codePage;
        page->m_converterName = name;
        page->m_doubleByte = isDoubleBytePage(codePage);
        if (!page->m_doubleByte) {
            QStringDecoder decoder(name.constData());
            for (int b = 0x80; b < 256; ++b) {
                const char c = char(b);
                const QString s = decoder.decode(QByteArrayView(&c, 1));
                decoder.resetState();
                page->m_table[b] = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
            }
        }
    }
    // Unknown pages share the 1252 entry's behaviour but keep their own key so the
    // converter is not probed again.
    cache.insert(codePage, page);
    return page;
}

int RtfCodePage::forCharset(int charset) {
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0;
    }
}

void RtfCodePage::decodeInto(const char* bytes, qsizetype size, QString& out) const {
    if (!m_doubleByte) {
        for (qsizetype i = 0; i < size; ++i)
            out.append(QChar(m_table[static_cast<unsigned char>(bytes[i])]));
        return;
    }
    QStringDecoder decoder(m_converterName.constData());
    QString decoded = decoder.decode(QByteArrayView(bytes, size));
    // The converters substitute the control character SUB for a byte sequence
    // the code page lacks; a control character does not survive writing the
    // document again, the replacement character does.
    if (!QByteArrayView(bytes, size).contains('\x1a'))
        decoded.replace(QChar(0x1A), QChar(0xFFFD));
    out.append(decoded);
}

} // namespace tessaro
