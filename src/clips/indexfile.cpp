#include "clips/indexfile.h"

#include "settings/exinifile.h"

#include <QMap>

#include <charconv>

namespace tessaro {

namespace {

const char kHeader[] =
    "; Tessaro 1.0\r\n"
    "; Copyright (c) Norvane. All rights reserved.\r\n"
    "; Tessaro clipboard extender by Norvane\r\n"
    "; ------------------------------------------------------------------------------\r\n"
    "; Machine generated file, please do not modify !\r\n"
    "; ------------------------------------------------------------------------------\r\n"
    "  \r\n";

std::optional<int> decimal(const QString& s) {
    bool ok = false;
    const int n = s.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

// The part before the first comma, and what follows it (empty when no comma).
std::pair<QString, QString> splitComma(const QString& s) {
    const qsizetype comma = s.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {s, QString()};
    return {s.left(comma), s.mid(comma + 1)};
}

void appendNumber(QByteArray& out, int n) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end - digits);
}

// Clip names are ASCII but for names from an index that someone else wrote.
void appendName(QByteArray& out, const QString& name) {
    const qsizetype n = name.size();
    const QChar* src = name.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (src[i].unicode() >= 0x80) {
            out += name.toUtf8();
            return;
        }
    const qsizetype at = out.size();
    out.resize(at + n);
    char* dst = out.data() + at;
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = char(src[i].unicode());
}

} // namespace

std::optional<TIndexEntry> parseIndexValue(const QString& value) {
    const auto [kindText, rest1] = splitComma(value);
    const auto kind = decimal(kindText);
    if (!kind)
        return std::nullopt;
    const auto [thumb, rest2] = splitComma(rest1);
    const auto [file, flagText] = splitComma(rest2);
    const auto flag = decimal(flagText);
    if (!flag)
        return std::nullopt;
    TIndexEntry e;
    e.Kind = *kind;
    e.ThumbName = thumb.trimmed();
    e.FileName = file.trimmed();
    e.Complete = *flag == 0;
    if (e.ThumbName.isEmpty() || e.FileName.isEmpty())
        return std::nullopt;
    return e;
}

QByteArray formatIndexValue(const TIndexEntry& e) {
    return QByteArray::number(e.Kind) + ", " + e.ThumbName.toUtf8() + ", " + e.FileName.toUtf8() +
           (e.Complete ? ", 0" : ", 1");
}

TIndexContents parseIndex(const QByteArray& text) {
    TIndexContents out;
    const auto ini = TExIniFile::fromBytes(text);
    const QString root = QStringLiteral("Root");
    const QString clips = QStringLiteral("Clips");
    if (!ini->ValueExists(root, QStringLiteral("ClipCount")))
        return out;
    out.ClipCount = qMax(0, ini->ReadInteger(root, QStringLiteral("ClipCount"), 0));
    // Walk the names that are there rather than counting up to ClipCount, so that a
    // damaged count cannot make the reader spin.
    QStringList names;
    ini->ReadValueNames(clips, names);
    QMap<int, QString> byPosition;
    for (const QString& name : std::as_const(names)) {
        if (!name.startsWith(QLatin1String("Clip"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = name.mid(4).toInt(&ok, 10);
        if (!ok || n < 0 || n >= out.ClipCount || byPosition.contains(n))
            continue;
        if (name.mid(4) != QString::number(n))
            continue; // "Clip007" is not the key the writer makes
        byPosition.insert(n, ini->ReadString(clips, name));
    }
    for (auto it = byPosition.cbegin(); it != byPosition.cend(); ++it)
        if (auto e = parseIndexValue(it.value()))
            out.Entries << *e;
    // A file cut short loses its last entries or leaves the last one malformed.
    out.Complete = out.Entries.size() == out.ClipCount;
    return out;
}

TIndexWriter::TIndexWriter(int clipCount) {
    m_out.reserve(sizeof kHeader + 40 + qsizetype(clipCount) * 56);
    m_out += kHeader;
    m_out += "[Root]\r\nClipCount=";
    m_out += QByteArray::number(clipCount);
    m_out += "\r\nVersion=1\r\n\r\n[Clips]\r\n";
}

// The index is rewritten whole after every change, so a history of tens of
// thousands of clips makes this the hot loop of a capture: append in place,
// without a temporary array per number or name.
void TIndexWriter::add(int kind, const QString& thumbName, const QString& fileName, bool complete) {
    m_out.append("Clip", 4);
    appendNumber(m_out, m_next++);
    m_out.append('=');
    appendNumber(m_out, kind);
    m_out.append(", ", 2);
    appendName(m_out, thumbName);
    m_out.append(", ", 2);
    appendName(m_out, fileName);
    m_out.append(complete ? ", 0\r\n" : ", 1\r\n", 5);
}

QByteArray TIndexWriter::finish() {
    return std::move(m_out);
}

void TIndexWriter::addLine(const char* tail, qsizetype length) {
    m_out.append("Clip", 4);
    appendNumber(m_out, m_next++);
    m_out.append(tail, length);
}

void TIndexLines::invalidate() {
    m_valid = false;
    m_block.clear();
    m_head = 0;
    m_lens.clear();
    m_first = 0;
}

void TIndexLines::reset() {
    invalidate();
    m_valid = true;
}

void TIndexLines::pushTop(int kind, const QString& thumbName, const QString& fileName,
                          bool complete) {
    if (!m_valid)
        return;
    const qsizetype before = m_block.size();
    m_block.append('=');
    appendNumber(m_block, kind);
    m_block.append(", ", 2);
    appendName(m_block, thumbName);
    m_block.append(", ", 2);
    appendName(m_block, fileName);
    m_block.append(complete ? ", 0\r\n" : ", 1\r\n", 5);
    m_lens.push_back(int(m_block.size() - before));
}

void TIndexLines::popTop() {
    if (!m_valid || count() == 0)
        return;
    m_block.chop(m_lens.back());
    m_lens.pop_back();
}

void TIndexLines::popBottom() {
    if (!m_valid || count() == 0)
        return;
    m_head += m_lens[m_first++];
    // Give the dropped lines back once they are half of the block.
    if (m_head > m_block.size() / 2) {
        m_block.remove(0, m_head);
        m_head = 0;
        m_lens.erase(m_lens.begin(), m_lens.begin() + qsizetype(m_first));
        m_first = 0;
    }
}

QByteArray TIndexLines::write() const {
    TIndexWriter writer(count());
    qsizetype end = m_block.size();
    for (size_t k = m_lens.size(); k > m_first; --k) {
        const int len = m_lens[k - 1];
        end -= len;
        writer.addLine(m_block.constData() + end, len);
    }
    return writer.finish();
}

} // namespace tessaro
