#include "settings/exinifile.h"

#include "platform/fileio.h"

#include <QFile>
#include <QHash>

#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace tessaro {

namespace {

// Far above any settings or customization file; a bigger file is left alone
// rather than read into memory (and then rewritten from nothing).
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

const QByteArray kBom("\xEF\xBB\xBF");
const QByteArray kLineEnd("\r\n");

// Lines that were read and never changed point into the file's text (kept by
// Data) instead of holding a copy: reading stays one pass without a copy per line.
struct Line {
    QByteArray raw;    // the line as it goes to the file, without its line end
    QString folded;    // folded name of a name=value line, empty for any other line
    qsizetype eq = -1; // position of the "=" after the name
};

struct Section {
    QByteArray header;
    QString name;
    QString folded;
    std::vector<Line> lines;
    QHash<QString, qsizetype> keys; // folded name -> first line with that name
};

// The key of the section and name hashes. Folding through the Unicode tables costs
// some thousand instructions a name, more than the lookup itself; the names in
// practice are ASCII and take the short way.
QString fold(const QString& name) {
    bool plain = true;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return name.trimmed().toCaseFolded();
        if ((u >= 'A' && u <= 'Z') || u == ' ' || (u >= '\t' && u <= '\r'))
            plain = false;
    }
    if (plain)
        return name;
    QStringView v(name);
    while (!v.isEmpty() && v.front().isSpace())
        v = v.sliced(1);
    while (!v.isEmpty() && v.back().isSpace())
        v.chop(1);
    QString r(v.size(), Qt::Uninitialized);
    QChar* out = r.data();
    for (const QChar c : v) {
        const char16_t u = c.unicode();
        *out++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
    }
    return r;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The characters QString::trimmed() removes from ASCII text, so that a name
// folded from the file's bytes equals the same name folded from a caller's QString.
bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QByteArrayView trimmedBytes(QByteArrayView v) {
    while (!v.isEmpty() && isAsciiSpace(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isAsciiSpace(v.back()))
        v.chop(1);
    return v;
}

// fold() of the decoded bytes, without the detour through two strings for the
// usual ASCII names.
QString foldBytes(QByteArrayView name) {
    name = trimmedBytes(name);
    QString r(name.size(), Qt::Uninitialized);
    QChar* out = r.data();
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return fold(QString::fromUtf8(name));
        *out++ = QLatin1Char(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
    }
    return r;
}

QString nameOf(const Line& line) {
    return QString::fromUtf8(trimmedBytes(QByteArrayView(line.raw).first(line.eq))).trimmed();
}

// The value as read: blanks trimmed, then one pair of enclosing quotes removed.
QString valueOf(const Line& line) {
    QByteArrayView v = trimmedBytes(QByteArrayView(line.raw).sliced(line.eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.sliced(1, v.size() - 2);
    return QString::fromUtf8(v);
}

bool isBlankLine(const QByteArray& raw) {
    for (const char c : raw) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

bool hasLineBreakOrNul(const QString& s) {
    for (const QChar c : s) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return true;
    }
    return false;
}

// Names that would read back as something else (a comment, a section, another
// key) are refused instead of being written.
bool isWritableKey(const QString& key) {
    return !key.isEmpty() && !key.contains(QLatin1Char('=')) && !key.startsWith(QLatin1Char(';')) &&
           !key.startsWith(QLatin1Char('[')) && !hasLineBreakOrNul(key);
}

bool isWritableSection(const QString& section) {
    return !section.contains(QLatin1Char(']')) && !hasLineBreakOrNul(section);
}

// A value must stay on its line.
QString oneLine(const QString& value) {
    if (!hasLineBreakOrNul(value))
        return value;
    QString r = value;
    for (QChar& c : r) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            c = QLatin1Char(' ');
    }
    return r;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

std::optional<quint32> parseHex(QStringView digits) {
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    quint32 v = 0;
    for (const QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + quint32(d);
    }
    return v;
}

// One byte of a binary block: hexadecimal, optionally led by "$"; anything else is 0.
unsigned char hexToken(QStringView token) {
    if (token.startsWith(QLatin1Char('$')))
        token = token.mid(1);
    else if (token.contains(QLatin1Char('$')))
        return 0;
    return static_cast<unsigned char>(parseHex(token).value_or(0));
}

std::optional<int> parseInteger(QStringView t) {
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t = t.mid(1);
    }
    if (t.startsWith(QLatin1Char('$')) || t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Hexadecimal fills all 32 bits, so "$FFFFFFFF" is -1.
        const auto v = parseHex(t.mid(t.front() == QLatin1Char('$') ? 1 : 2));
        if (!v)
            return std::nullopt;
        const quint32 u = negative ? 0u - *v : *v;
        return static_cast<int>(u);
    }
    if (t.isEmpty() || t.size() > 10)
        return std::nullopt;
    qint64 v = 0;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

} // namespace

struct TExIniFile::Data {
    QByteArray source; // the text read; unchanged lines point into it, so it dies last
    QString fileName;
    QString readError; // set when an existing file could not be read
    bool dirty = false;
    bool hadBom = false;
    std::vector<QByteArray> preamble; // lines before the first section
    std::vector<Section> sections;
    QHash<QString, qsizetype> sectionIndex; // folded name -> first section

    void parse(QByteArray text);
    void addLine(const QByteArray& raw);
    void reindexSections();
    static void reindexKeys(Section& s);

    const Section* find(const QString& section) const {
        const auto it = sectionIndex.constFind(fold(section));
        return it == sectionIndex.constEnd() ? nullptr : &sections[size_t(*it)];
    }
    Section* find(const QString& section) {
        return const_cast<Section*>(std::as_const(*this).find(section));
    }
    const Line* find(const QString& section, const QString& name) const {
        const Section* s = find(section);
        if (!s)
            return nullptr;
        const auto it = s->keys.constFind(fold(name));
        return it == s->keys.constEnd() ? nullptr : &s->lines[size_t(*it)];
    }
    Section& findOrAdd(const QString& section);
    void setValue(const QString& section, const QString& name, const QString& value);
};

void TExIniFile::Data::parse(QByteArray text) {
    source = std::move(text);
    qsizetype start = 0;
    if (source.startsWith(kBom)) {
        hadBom = true;
        start = kBom.size();
    }
    while (start < source.size()) {
        qsizetype end = source.indexOf('\n', start);
        const qsizetype next = end < 0 ? source.size() : end + 1;
        if (end < 0)
            end = source.size();
        if (end > start && source.at(end - 1) == '\r')
            --end;
        addLine(QByteArray::fromRawData(source.constData() + start, end - start));
        start = next;
    }
    for (Section& s : sections)
        reindexKeys(s);
    reindexSections();
}

void TExIniFile::Data::addLine(const QByteArray& raw) {
    qsizetype first = 0;
    while (first < raw.size() && isBlank(raw.at(first)))
        ++first;
    const char lead = first < raw.size() ? raw.at(first) : '\0';
    if (lead == '[') {
        qsizetype close = raw.indexOf(']', first + 1);
        if (close < 0)
            close = raw.size();
        Section s;
        const QByteArrayView name = QByteArrayView(raw).sliced(first + 1, close - first - 1);
        // Decoded after trimming, as foldBytes() does: a byte order mark behind the
        // blanks is dropped from both, and the listed name finds its section.
        s.name = QString::fromUtf8(trimmedBytes(name)).trimmed();
        s.folded = foldBytes(name);
        s.header = raw;
        sections.push_back(std::move(s));
        return;
    }
    if (sections.empty()) {
        preamble.push_back(raw);
        return;
    }
    Line line;
    line.raw = raw;
    const qsizetype eq = lead == ';' ? -1 : raw.indexOf('=', first);
    if (eq >= 0) {
        line.folded = foldBytes(QByteArrayView(raw).first(eq));
        line.eq = eq;
    }
    sections.back().lines.push_back(std::move(line));
}

void TExIniFile::Data::reindexSections() {
    sectionIndex.clear();
    sectionIndex.reserve(qsizetype(sections.size()));
    // Backwards, so that of several equal names the first one stays.
    for (size_t i = sections.size(); i-- > 0;)
        sectionIndex.insert(sections[i].folded, qsizetype(i));
}

void TExIniFile::Data::reindexKeys(Section& s) {
    s.keys.clear();
    s.keys.reserve(qsizetype(s.lines.size()));
    for (size_t i = s.lines.size(); i-- > 0;) {
        if (!s.lines[i].folded.isEmpty())
            s.keys.insert(s.lines[i].folded, qsizetype(i));
    }
}

Section& TExIniFile::Data::findOrAdd(const QString& section) {
    if (Section* s = find(section))
        return *s;
    const QByteArray* last = nullptr;
    if (!sections.empty())
        last = sections.back().lines.empty() ? &sections.back().header
                                             : &sections.back().lines.back().raw;
    else if (!preamble.empty())
        last = &preamble.back();
    if (last && !isBlankLine(*last)) {
        if (sections.empty())
            preamble.emplace_back();
        else
            sections.back().lines.push_back(Line());
    }
    Section s;
    s.name = section.trimmed();
    s.folded = fold(section);
    s.header = '[' + s.name.toUtf8() + ']';
    sections.push_back(std::move(s));
    sectionIndex.insert(sections.back().folded, qsizetype(sections.size() - 1));
    dirty = true;
    return sections.back();
}

void TExIniFile::Data::setValue(const QString& section, const QString& name, const QString& value) {
    const QString key = name.trimmed();
    if (!isWritableKey(key) || !isWritableSection(section))
        return;
    const QString text = oneLine(value);
    Section& s = findOrAdd(section);
    const QString folded = fold(key);
    const auto it = s.keys.constFind(folded);
    if (it != s.keys.constEnd()) {
        Line& line = s.lines[size_t(*it)];
        const QByteArrayView name = trimmedBytes(QByteArrayView(line.raw).first(line.eq));
        QByteArray raw = name.toByteArray() + '=' + text.toUtf8();
        if (raw != line.raw) {
            line.raw = std::move(raw);
            line.eq = name.size();
            dirty = true;
        }
        return;
    }
    // After the section's last name=value line (right below the header when it has
    // none): only lines without a name move, so the index stays valid.
    size_t pos = s.lines.size();
    while (pos > 0 && s.lines[pos - 1].folded.isEmpty())
        --pos;
    Line line;
    line.raw = key.toUtf8();
    line.eq = line.raw.size();
    line.raw += '=' + text.toUtf8();
    line.folded = folded;
    s.lines.insert(s.lines.begin() + qsizetype(pos), std::move(line));
    s.keys.insert(folded, qsizetype(pos));
    dirty = true;
}

TExIniFile::TExIniFile(const QString& fileName) : d(std::make_unique<Data>()) {
    d->fileName = fileName;
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        d->readError = file.errorString();
        return;
    }
    if (file.size() > kMaxFileSize) {
        d->readError = QStringLiteral("file too large");
        return;
    }
    const QByteArray text = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        d->readError = file.errorString();
        return;
    }
    if (text.size() > kMaxFileSize) {
        d->readError = QStringLiteral("file too large");
        return;
    }
    d->parse(text);
}

TExIniFile::~TExIniFile() {
    if (d->dirty)
        UpdateFile();
}

std::unique_ptr<TExIniFile> TExIniFile::fromBytes(const QByteArray& text) {
    auto ini = std::make_unique<TExIniFile>(QString());
    // A deep copy: `text` may itself point at memory that the caller frees.
    ini->d->parse(QByteArray(text.constData(), text.size()));
    return ini;
}

QString TExIniFile::FileName() const {
    return d->fileName;
}

QString TExIniFile::ReadString(const QString& section, const QString& name,
                               const QString& defaultValue) const {
    const Line* line = d->find(section, name);
    return line ? valueOf(*line) : defaultValue;
}

int TExIniFile::ReadInteger(const QString& section, const QString& name, int defaultValue) const {
    const Line* line = d->find(section, name);
    if (!line)
        return defaultValue;
    return parseInteger(valueOf(*line)).value_or(defaultValue);
}

bool TExIniFile::ReadBool(const QString& section, const QString& name, bool defaultValue) const {
    return ReadInteger(section, name, defaultValue ? 1 : 0) != 0;
}

void TExIniFile::WriteString(const QString& section, const QString& name, const QString& value) {
    d->setValue(section, name, value);
}

void TExIniFile::WriteInteger(const QString& section, const QString& name, int value) {
    d->setValue(section, name, QString::number(value));
}

void TExIniFile::WriteBool(const QString& section, const QString& name, bool value) {
    d->setValue(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TExIniFile::SectionExists(const QString& section) const {
    return d->find(section) != nullptr;
}

bool TExIniFile::ValueExists(const QString& section, const QString& name) const {
    return d->find(section, name) != nullptr;
}

void TExIniFile::ReadSections(QStringList& list) const {
    list.clear();
    for (size_t i = 0; i < d->sections.size(); ++i) {
        const Section& s = d->sections[i];
        if (d->sectionIndex.value(s.folded) == qsizetype(i))
            list.append(s.name);
    }
}

void TExIniFile::ReadValueNames(const QString& section, QStringList& list) const {
    list.clear();
    const Section* s = d->find(section);
    if (!s)
        return;
    for (const Line& line : s->lines) {
        if (!line.folded.isEmpty())
            list.append(nameOf(line));
    }
}

void TExIniFile::EraseSection(const QString& section) {
    const auto it = d->sectionIndex.constFind(fold(section));
    if (it == d->sectionIndex.constEnd())
        return;
    d->sections.erase(d->sections.begin() + *it);
    d->reindexSections();
    d->dirty = true;
}

void TExIniFile::DeleteKey(const QString& section, const QString& name) {
    Section* s = d->find(section);
    if (!s)
        return;
    const auto it = s->keys.constFind(fold(name));
    if (it == s->keys.constEnd())
        return;
    s->lines.erase(s->lines.begin() + *it);
    Data::reindexKeys(*s);
    d->dirty = true;
}

void TExIniFile::WriteBinaryData(const QString& section, const QString& name, const void* buffer,
                                 int size) {
    if (!buffer || size <= 0) {
        d->setValue(section, name, QStringLiteral("\""));
        return;
    }
    static const char kHex[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    QString text;
    text.reserve(qsizetype(size) * 3 + 1);
    text += QLatin1Char('"');
    for (int i = 0; i < size; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QLatin1Char(kHex[bytes[i] >> 4]);
        text += QLatin1Char(kHex[bytes[i] & 0xF]);
    }
    text += QLatin1Char('"');
    d->setValue(section, name, text);
}

void TExIniFile::ReadBinaryData(const QString& section, const QString& name, void* buffer,
                                int size) const {
    if (!buffer || size <= 0)
        return;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::memset(bytes, 0, size_t(size));
    const QString text = ReadString(section, name);
    const QStringView view(text);
    int n = 0;
    for (qsizetype i = 0; i < view.size() && n < size; i += 3)
        bytes[n++] = hexToken(view.mid(i, 2));
}

int TExIniFile::GetDataSize(const QString& section, const QString& name) const {
    return int(ReadString(section, name).count(QLatin1Char(' '))) + 1;
}

bool TExIniFile::UpdateFile(QString* error) {
    if (d->fileName.isEmpty() || !d->dirty)
        return true;
    if (!d->readError.isEmpty()) {
        // What is in memory is not the file's content: replacing it would lose data.
        if (error)
            *error = QStringLiteral("%1: %2").arg(d->fileName, d->readError);
        return false;
    }
    if (!platform::writeFileAtomic(d->fileName, toBytes(), error, 0600))
        return false;
    d->dirty = false;
    return true;
}

QByteArray TExIniFile::toBytes() const {
    QByteArray out;
    out.reserve(d->source.size() + 1024);
    const auto add = [&out](const QByteArray& raw) {
        out += raw;
        out += kLineEnd;
    };
    if (d->hadBom)
        out += kBom;
    for (const QByteArray& raw : d->preamble)
        add(raw);
    for (const Section& s : d->sections) {
        add(s.header);
        for (const Line& line : s.lines)
            add(line.raw);
    }
    return out;
}

} // namespace tessaro
