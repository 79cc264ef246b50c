// The export layout of the registry: parsing and quoting. Kept apart from the
// store so that a fuzzer can drive parseRegText() alone.
#include "platform/registry.h"

namespace tessaro::platform {

namespace {

// Checked against the raw input size, BOM included, before any parsing.
constexpr qsizetype kMaxText = 64 * 1024 * 1024;
constexpr int kMaxDepth = 512; // the platform's own limit on key nesting

// Either header is accepted as the first non-blank line; nothing after it depends on which one was
// seen.
const QByteArray kHeader5 = QByteArrayLiteral("Windows Registry Editor Version 5.00");
const QByteArray kHeader4 = QByteArrayLiteral("REGEDIT4");

// Only space and tab count as blank; a CR at a line end is already removed by LineReader before
// trimming.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Returns the digit's value 0 to 15, or -1 for any other character, which callers test to reject
// bad input.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArrayView trimmed(QByteArrayView v) {
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

// Reads a quoted string starting at v[pos] == '"'; on success `pos` is just
// past the closing quote.
bool readQuoted(QByteArrayView v, qsizetype& pos, QString& out, QString& error) {
    // Escapes are resolved into UTF-8 bytes first and decoded once at the closing quote, so a
    // multibyte character is never split.
    QByteArray raw;
    ++pos;
    while (pos < v.size()) {
        const char c = v[pos++];
        if (c == '"') {
            out = QString::fromUtf8(raw);
            return true;
        }
        if (c != '\\') {
            raw.append(c);
            continue;
        }
        // A backslash as the last character leaves the string open and falls through to the
        // missing-quote error.
        if (pos >= v.size())
            break;
        const char e = v[pos++];
        switch (e) {
        case '\\':
        case '"':
            raw.append(e);
            break;
        case 'n':
            raw.append('\n');
            break;
        case 'r':
            raw.append('\r');
            break;
        case '0':
            raw.append('\0');
            break;
        default: // not ours: keep the text as it stands
            raw.append('\\');
            raw.append(e);
        }
    }
    error = QStringLiteral("missing closing quote");
    return false;
}

bool parseHexList(QByteArrayView text, QByteArray& out, QString& error) {
    // An empty or blank list, as in "hex:", is valid and yields no bytes.
    const QByteArrayView all = trimmed(text);
    if (all.isEmpty())
        return true;
    // Each byte takes about three characters ("xx,"): the 8 characters of "01,02,03" reserve 3
    // bytes.
    out.reserve(all.size() / 3 + 1);
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype comma = all.indexOf(',', start);
        const bool last = comma < 0;
        if (last)
            comma = all.size();
        const QByteArrayView tok = trimmed(all.sliced(start, comma - start));
        // Only the token after the last comma may be empty: "01,02," gives two bytes, while
        // "01,,02" fails.
        if (tok.isEmpty()) {
            if (last) // a trailing comma is harmless
                return true;
            error = QStringLiteral("missing hexadecimal byte");
            return false;
        }
        // Always two digits, as written: a line cut after one digit is damage.
        if (tok.size() != 2 || hexDigit(tok[0]) < 0 || hexDigit(tok[1]) < 0) {
            // The token shown in the message is cut to eight characters.
            error = QStringLiteral("bad hexadecimal byte \"%1\"")
                        .arg(QString::fromLatin1(
                            tok.first(qMin<qsizetype>(tok.size(), 8)).toByteArray()));
            return false;
        }
        out.append(
            char(tok.size() == 1 ? hexDigit(tok[0]) : hexDigit(tok[0]) * 16 + hexDigit(tok[1])));
        if (last)
            return true;
        start = comma + 1;
    }
    return true;
}

// Splits on LF only. `number` is the 1-based number of the line last returned. A final line
// without LF is still returned once, and a text ending in LF yields no extra empty line because
// pos then equals the size.
struct LineReader {
    QByteArrayView text;
    qsizetype pos = 0;
    int number = 0;
    bool next(QByteArrayView& line) {
        if (pos >= text.size())
            return false;
        qsizetype nl = text.indexOf('\n', pos);
        if (nl < 0)
            nl = text.size();
        line = text.sliced(pos, nl - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = nl + 1;
        ++number;
        return true;
    }
};

} // namespace

// Example: the string "abc" reports (3 + 1) * 2 = 8 bytes; a dword always reports 4.
int RegValue::dataSize() const {
    switch (type) {
    case RegType::String:
        return int((string.size() + 1) * 2);
    case RegType::DWord:
        return 4;
    case RegType::Binary:
        return int(bytes.size());
    }
    return 0;
}

QByteArray quoteRegString(const QString& s) {
    // Works on UTF-8 bytes. The bytes of a multibyte character are all 0x80 or above and never
    // match an escaped character, so they pass through unchanged. readQuoted() reverses each of
    // these escapes.
    const QByteArray u = s.toUtf8();
    QByteArray out;
    out.reserve(u.size() + 2);
    out.append('"');
    for (const char c : u) {
        switch (c) {
        case '\\':
            out.append("\\\\");
            break;
        case '"':
            out.append("\\\"");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\0':
            out.append("\\0");
            break;
        default:
            out.append(c);
        }
    }
    out.append('"');
    return out;
}

RegParseResult parseRegText(const QByteArray& input) {
    RegParseResult r;
    // Every failure goes through here. It drops the sections collected so far, so a failed result
    // never carries a partial tree, and it returns a copy of r.
    auto fail = [&r](int line, const QString& why) {
        r.ok = false;
        r.errorLine = line;
        r.error = why;
        r.sections.clear();
        return r;
    };
    if (input.size() > kMaxText)
        return fail(0, QStringLiteral("the file is larger than 64 MiB"));
    QByteArrayView text(input);
    // The BOM is skipped before line counting starts, so it does not shift line numbers.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);

    LineReader in{text};
    QByteArrayView line;
    bool header = false;
    // Blank lines may precede the header, but ";" comments may not: only blank lines are skipped
    // here.
    while (!header && in.next(line)) {
        if (line.contains('\0'))
            return fail(in.number, QStringLiteral("binary data in a text file"));
        const QByteArrayView t = trimmed(line);
        if (t.isEmpty())
            continue;
        if (t != kHeader5 && t != kHeader4)
            return fail(
                in.number,
                QStringLiteral("the first line is not \"%1\"").arg(QLatin1String(kHeader5)));
        header = true;
    }
    if (!header)
        return fail(qMax(in.number, 1), QStringLiteral("the file is empty"));

    RegSection* section = nullptr;
    while (in.next(line)) {
        const int lineNo = in.number;
        if (line.contains('\0'))
            return fail(lineNo, QStringLiteral("binary data in a text file"));
        const QByteArrayView t = trimmed(line);
        if (t.isEmpty() || t.startsWith(';'))
            continue;
        if (t.startsWith('[')) {
            // A size below 3 rejects "[]": a key line needs at least one character between the
            // brackets.
            if (!t.endsWith(']') || t.size() < 3)
                return fail(lineNo, QStringLiteral("a key line must end with \"]\""));
            QByteArrayView path = t.sliced(1, t.size() - 2);
            RegSection s;
            s.line = lineNo;
            if (path.startsWith('-')) {
                s.remove = true;
                path = path.sliced(1);
            }
            s.path = QString::fromUtf8(path);
            // A path made only of backslashes, such as "[\]" or "[-]", has no component and is
            // refused.
            if (s.path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).isEmpty())
                return fail(lineNo, QStringLiteral("empty key name"));
            // Depth is the number of backslashes, so "HKEY_CURRENT_USER\A\B" counts 2 against the
            // limit.
            if (s.path.count(QLatin1Char('\\')) > kMaxDepth)
                return fail(lineNo, QStringLiteral("keys nested too deeply"));
            r.sections.append(std::move(s));
            // The pointer into r.sections stays valid because sections only grows here, and
            // section is reassigned right after each append.
            section = &r.sections.last();
            continue;
        }
        if (!t.startsWith('"') && !t.startsWith('@'))
            return fail(lineNo, QStringLiteral("unexpected text"));
        if (!section)
            return fail(lineNo, QStringLiteral("a value before the first key"));
        // A "[-key]" section deletes its subtree, so it may carry no values.
        if (section->remove)
            return fail(lineNo, QStringLiteral("a value under a deleted key"));

        RegSection::Entry entry;
        qsizetype pos = 0;
        QString error;
        // The default value "@" leaves entry.name empty, and pos then points just past the "@".
        if (t[0] == '@') {
            pos = 1;
        } else if (!readQuoted(t, pos, entry.name, error)) {
            return fail(lineNo, error);
        }
        while (pos < t.size() && isBlank(t[pos]))
            ++pos;
        if (pos >= t.size() || t[pos] != '=')
            return fail(lineNo, QStringLiteral("missing \"=\" after the value name"));
        ++pos;
        while (pos < t.size() && isBlank(t[pos]))
            ++pos;
        const QByteArrayView data = t.sliced(pos);

        // "name"=- deletes the value. Only a bare "-" counts, since the line was trimmed.
        if (data == "-") {
            // deletion: entry.value stays empty
        } else if (data.startsWith('"')) {
            qsizetype q = 0;
            QString s;
            if (!readQuoted(data, q, s, error))
                return fail(lineNo, error);
            // Only blanks may follow the closing quote: "a" x fails.
            if (!trimmed(data.sliced(q)).isEmpty())
                return fail(lineNo, QStringLiteral("text after the closing quote"));
            entry.value = RegValue::fromString(s);
        } else if (data.startsWith("dword:")) {
            const QByteArrayView digits = data.sliced(6);
            // At most eight digits keep v within 32 bits, so the loop cannot overflow;
            // "dword:0000002a" gives 42.
            if (digits.isEmpty() || digits.size() > 8)
                return fail(lineNo,
                            QStringLiteral("a dword needs one to eight hexadecimal digits"));
            quint32 v = 0;
            for (const char c : digits) {
                const int h = hexDigit(c);
                if (h < 0)
                    return fail(lineNo, QStringLiteral("bad hexadecimal digit in a dword"));
                v = v * 16 + quint32(h);
            }
            entry.value = RegValue::fromDWord(v);
        } else if (data.startsWith("hex")) {
            QByteArrayView rest = data.sliced(3);
            // A plain "hex:" is binary. "hex(3):" and "hex(4):" name the type explicitly, and any
            // other number is refused.
            int kind = 3; // REG_BINARY
            if (rest.startsWith('(')) {
                const qsizetype close = rest.indexOf(')');
                if (close < 0)
                    return fail(lineNo, QStringLiteral("missing \")\" in the value type"));
                bool okKind = false;
                kind = rest.sliced(1, close - 1).toByteArray().toInt(&okKind, 16);
                // In the message, close + 4 covers "hex(", the digits and ")". For "hex(7):00",
                // close is 2 and the first 6 characters, "hex(7)", are shown.
                if (!okKind || (kind != 3 && kind != 4))
                    return fail(lineNo, QStringLiteral("unsupported value type \"%1\"")
                                            .arg(QString::fromUtf8(data.first(
                                                qMin<qsizetype>(data.size(), close + 4)))));
                rest = rest.sliced(close + 1);
            }
            if (!rest.startsWith(':'))
                return fail(lineNo, QStringLiteral("missing \":\" after \"hex\""));
            QByteArray list = rest.sliced(1).toByteArray();
            // A value continues on the next line while its line ends with "\".
            while (trimmed(list).endsWith('\\')) {
                // Everything from the last backslash on is cut, trailing blanks included, and then
                // the next raw line is appended.
                const qsizetype cut = list.lastIndexOf('\\');
                list.truncate(cut);
                QByteArrayView more;
                // End-of-file errors name the last line read, while hex errors below name the
                // value's first line, lineNo.
                if (!in.next(more))
                    return fail(in.number,
                                QStringLiteral("the file ends inside a continued hex value"));
                if (more.contains('\0'))
                    return fail(in.number, QStringLiteral("binary data in a text file"));
                list.append(more);
            }
            QByteArray bytes;
            if (!parseHexList(list, bytes, error))
                return fail(lineNo, error);
            // hex(4) is a little-endian dword: "78,56,34,12" gives 0x12345678.
            if (kind == 4) {
                if (bytes.size() != 4)
                    return fail(lineNo, QStringLiteral("a hex(4) value needs four bytes"));
                entry.value = RegValue::fromDWord(
                    quint32(quint8(bytes[0])) | quint32(quint8(bytes[1])) << 8 |
                    quint32(quint8(bytes[2])) << 16 | quint32(quint8(bytes[3])) << 24);
            } else {
                entry.value = RegValue::fromBinary(bytes);
            }
        } else {
            return fail(lineNo, QStringLiteral("unknown value type"));
        }
        section->entries.append(std::move(entry));
    }
    // Sections now hold every key line in file order, each with its entries in line order.
    r.ok = true;
    return r;
}

} // namespace tessaro::platform
