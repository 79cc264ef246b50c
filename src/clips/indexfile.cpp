#include "clips/indexfile.h"

#include "platform/fileio.h"
#include "settings/exinifile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <climits>

#include <charconv>

namespace tessaro {

namespace {

bool isIniSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QByteArrayView trimmedView(QByteArrayView v) {
    while (!v.isEmpty() && isIniSpace(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isIniSpace(v.back()))
        v.chop(1);
    return v;
}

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

namespace {

// QString::toInt's decimal rule on bytes: an optional sign, digits, no overflow.
std::optional<int> decimalBytes(QByteArrayView v) {
    v = trimmedView(v);
    bool negative = false;
    if (!v.isEmpty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v = v.sliced(1);
    }
    if (v.isEmpty() || v.size() > 10)
        return std::nullopt;
    qint64 n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    n = negative ? -n : n;
    if (n < INT_MIN || n > INT_MAX)
        return std::nullopt;
    return int(n);
}

std::pair<QByteArrayView, QByteArrayView> splitCommaBytes(QByteArrayView v) {
    const qsizetype comma = v.indexOf(',');
    if (comma < 0)
        return {v, QByteArrayView()};
    return {v.first(comma), v.sliced(comma + 1)};
}

// parseIndexValue on the file's bytes: the loader reads tens of thousands of them
// before it can show the first clips.
std::optional<TIndexEntry> parseIndexValueBytes(QByteArrayView value) {
    const auto [kindText, rest1] = splitCommaBytes(value);
    const auto kind = decimalBytes(kindText);
    if (!kind)
        return std::nullopt;
    const auto [thumb, rest2] = splitCommaBytes(rest1);
    const auto [file, flagText] = splitCommaBytes(rest2);
    const auto flag = decimalBytes(flagText);
    if (!flag)
        return std::nullopt;
    const QByteArrayView thumbName = trimmedView(thumb), fileName = trimmedView(file);
    TIndexEntry e;
    e.Kind = *kind;
    // Trimmed again as text: decoding drops a byte order mark and may leave blanks.
    e.FileName = QString::fromUtf8(fileName).trimmed();
    // Most clips have one name for both files: share the string.
    e.ThumbName = thumbName == fileName ? e.FileName : QString::fromUtf8(thumbName).trimmed();
    if (e.ThumbName.isEmpty() || e.FileName.isEmpty())
        return std::nullopt;
    e.Complete = *flag == 0;
    return e;
}

} // namespace

QByteArray formatIndexValue(const TIndexEntry& e) {
    return QByteArray::number(e.Kind) + ", " + e.ThumbName.toUtf8() + ", " + e.FileName.toUtf8() +
           (e.Complete ? ", 0" : ", 1");
}

QByteArray formatOriginsSection(const QList<std::pair<QString, QString>>& origins) {
    QByteArray out;
    for (const auto& [file, origin] : origins) {
        // A name or folder that would break the line is not written.
        if (file.isEmpty() || origin.isEmpty() || file.contains(QLatin1Char('=')) ||
            file.startsWith(QLatin1Char('[')) || file.startsWith(QLatin1Char(';')) ||
            (file + origin).contains(QLatin1Char('\n')) ||
            (file + origin).contains(QLatin1Char('\r')))
            continue;
        if (out.isEmpty())
            out = "\r\n[Origins]\r\n";
        out += file.toUtf8() + '=' + origin.toUtf8() + "\r\n";
    }
    return out;
}

namespace {

bool equalsFolded(QByteArrayView v, const char* lower) {
    qsizetype i = 0;
    for (; lower[i]; ++i) {
        if (i >= v.size())
            return false;
        const char c = v[i];
        if ((c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c) != lower[i])
            return false;
    }
    return i == v.size();
}

// "Clip%d" as the writer makes it: the digits of a non-negative number without
// leading zeros; -1 for any other name.
int clipPosition(QByteArrayView key) {
    if (key.size() < 5 || key.size() > 13 || !equalsFolded(key.first(4), "clip"))
        return -1;
    const QByteArrayView digits = key.sliced(4);
    if (digits.size() > 1 && digits.front() == '0')
        return -1;
    qint64 n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n > INT_MAX ? -1 : int(n);
}

} // namespace

// One pass over the text with the INI rules that apply to an index (the first
// "Root" and "Clips" sections count, names compared without regard to case, the
// first of equal names wins, values trimmed and unquoted), without building the
// general INI model: a history of tens of thousands of clips is read before its
// first clips can be shown.
TIndexContents parseIndex(const QByteArray& text) {
    TIndexContents out;
    enum class Where { Other, Root, Clips, Origins } where = Where::Other;
    bool seenRoot = false, seenClips = false, seenOrigins = false;
    QHash<QString, QString> origins;
    std::optional<QByteArrayView> count;
    struct Raw {
        int position;
        QByteArrayView value;
    };
    std::vector<Raw> raws;
    const QByteArrayView src(text);
    qsizetype start = src.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < src.size()) {
        qsizetype end = src.indexOf('\n', start);
        const qsizetype next = end < 0 ? src.size() : end + 1;
        if (end < 0)
            end = src.size();
        if (end > start && src[end - 1] == '\r')
            --end;
        const QByteArrayView line = src.sliced(start, end - start);
        start = next;
        qsizetype first = 0;
        while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
            ++first;
        const char lead = first < line.size() ? line[first] : '\0';
        if (lead == '[') {
            qsizetype close = line.indexOf(']', first + 1);
            if (close < 0)
                close = line.size();
            const QByteArrayView name = trimmedView(line.sliced(first + 1, close - first - 1));
            where = Where::Other;
            if (equalsFolded(name, "root") && !seenRoot) {
                where = Where::Root;
                seenRoot = true;
            } else if (equalsFolded(name, "clips") && !seenClips) {
                where = Where::Clips;
                seenClips = true;
            } else if (equalsFolded(name, "origins") && !seenOrigins) {
                where = Where::Origins;
                seenOrigins = true;
            }
            continue;
        }
        if (where == Where::Other || lead == ';')
            continue;
        const qsizetype eq = line.indexOf('=', first);
        if (eq < 0)
            continue;
        const QByteArrayView key = trimmedView(line.first(eq));
        const QByteArrayView value = line.sliced(eq + 1);
        if (where == Where::Root) {
            if (!count && equalsFolded(key, "clipcount"))
                count = value;
        } else if (where == Where::Origins) {
            const QString file = QString::fromUtf8(key).toUpper();
            if (!file.isEmpty() && !origins.contains(file))
                origins.insert(file, QString::fromUtf8(trimmedView(value)));
        } else if (const int n = clipPosition(key); n >= 0) {
            raws.push_back({n, value});
        }
    }
    if (!count)
        return out;
    // The count follows the INI reader's number rules (decimal, 0x or $ hex).
    const QByteArray countLine = "[R]\r\nC=" + count->toByteArray() + "\r\n";
    out.ClipCount = qMax(0, TExIniFile::fromBytes(countLine)->ReadInteger(QStringLiteral("R"),
                                                                          QStringLiteral("C"), 0));
    // The first line of each position counts; positions past the count do not.
    std::stable_sort(raws.begin(), raws.end(),
                     [](const Raw& a, const Raw& b) { return a.position < b.position; });
    int previous = -1;
    for (const Raw& r : raws) {
        if (r.position == previous || r.position >= out.ClipCount)
            continue;
        previous = r.position;
        QByteArrayView v = trimmedView(r.value);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.sliced(1, v.size() - 2);
        if (auto e = parseIndexValueBytes(v)) {
            if (!origins.isEmpty())
                e->Origin = origins.value(e->FileName.toUpper());
            out.Entries << *e;
        }
    }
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

bool writeIndexFile(const QString& index, const QString& backup, const QByteArray& text) {
    // The tilde copy is a second name for the old, complete index while the
    // new one is written beside it and renamed over it in one step.
    if (QFileInfo::exists(index))
        platform::hardLink(index, backup);
    QString error;
    if (platform::writeFileAtomic(index, text, &error)) {
        QFile::remove(backup);
        return true;
    }
    // The old index was never touched; bring it back only if it went missing.
    if (!QFileInfo::exists(index) && QFileInfo::exists(backup))
        QFile::rename(backup, index);
    else
        QFile::remove(backup);
    return false;
}

} // namespace tessaro
