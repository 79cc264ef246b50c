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

struct Line {
    QByteArray raw; // the line as it goes to the file, without its line end
    QString key;    // trimmed name of a name=value line, empty for any other line
    QString value;  // trimmed text after "=", enclosing quotes still on
};

struct Section {
    QByteArray header;
    QString name;
    std::vector<Line> lines;
    QHash<QString, qsizetype> keys; // folded name -> first line with that name
};

QString fold(const QString& name) {
    return name.trimmed().toCaseFolded();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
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

QString stripQuotes(const QString& value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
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
    QString fileName;
    QString readError; // set when an existing file could not be read
    bool dirty = false;
    bool hadBom = false;
    std::vector<QByteArray> preamble; // lines before the first section
    std::vector<Section> sections;
    QHash<QString, qsizetype> sectionIndex; // folded name -> first section

    void parse(QByteArray text);
    void addLine(QByteArray raw);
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
    if (text.startsWith(kBom)) {
        hadBom = true;
        text.remove(0, kBom.size());
    }
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        if (end > start && text.at(end - 1) == '\r')
            --end;
        addLine(text.mid(start, end - start));
        start = next;
    }
    reindexSections();
}

void TExIniFile::Data::addLine(QByteArray raw) {
    qsizetype first = 0;
    while (first < raw.size() && isBlank(raw.at(first)))
        ++first;
    const char lead = first < raw.size() ? raw.at(first) : '\0';
    if (lead == '[') {
        qsizetype close = raw.indexOf(']', first + 1);
        if (close < 0)
            close = raw.size();
        Section s;
        s.name = QString::fromUtf8(raw.constData() + first + 1, close - first - 1).trimmed();
        s.header = std::move(raw);
        sections.push_back(std::move(s));
        return;
    }
    if (sections.empty()) {
        preamble.push_back(std::move(raw));
        return;
    }
    Section& s = sections.back();
    Line line;
    const qsizetype eq = lead == ';' ? -1 : raw.indexOf('=', first);
    if (eq >= 0) {
        line.key = QString::fromUtf8(raw.constData() + first, eq - first).trimmed();
        if (!line.key.isEmpty()) {
            line.value = QString::fromUtf8(raw.constData() + eq + 1, raw.size() - eq - 1).trimmed();
            const QString folded = line.key.toCaseFolded();
            if (!s.keys.contains(folded)) // the first line of a name wins
                s.keys.insert(folded, qsizetype(s.lines.size()));
        }
    }
    line.raw = std::move(raw);
    s.lines.push_back(std::move(line));
}

void TExIniFile::Data::reindexSections() {
    sectionIndex.clear();
    // Backwards, so that of several equal names the first one stays.
    for (size_t i = sections.size(); i-- > 0;)
        sectionIndex.insert(sections[i].name.toCaseFolded(), qsizetype(i));
}

void TExIniFile::Data::reindexKeys(Section& s) {
    s.keys.clear();
    for (size_t i = s.lines.size(); i-- > 0;) {
        if (!s.lines[i].key.isEmpty())
            s.keys.insert(s.lines[i].key.toCaseFolded(), qsizetype(i));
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
    s.header = '[' + s.name.toUtf8() + ']';
    sections.push_back(std::move(s));
    sectionIndex.insert(fold(section), qsizetype(sections.size() - 1));
    dirty = true;
    return sections.back();
}

void TExIniFile::Data::setValue(const QString& section, const QString& name, const QString& value) {
    const QString key = name.trimmed();
    if (!isWritableKey(key) || !isWritableSection(section))
        return;
    const QString text = oneLine(value);
    Section& s = findOrAdd(section);
    const QString folded = key.toCaseFolded();
    const auto it = s.keys.constFind(folded);
    if (it != s.keys.constEnd()) {
        Line& line = s.lines[size_t(*it)];
        QByteArray raw = line.key.toUtf8() + '=' + text.toUtf8();
        if (raw != line.raw) {
            line.raw = std::move(raw);
            line.value = text.trimmed();
            dirty = true;
        }
        return;
    }
    // After the section's last name=value line (right below the header when it has
    // none): only lines without a name move, so the index stays valid.
    size_t pos = s.lines.size();
    while (pos > 0 && s.lines[pos - 1].key.isEmpty())
        --pos;
    Line line;
    line.key = key;
    line.value = text.trimmed();
    line.raw = key.toUtf8() + '=' + text.toUtf8();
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
    ini->d->parse(text);
    return ini;
}

QString TExIniFile::FileName() const {
    return d->fileName;
}

QString TExIniFile::ReadString(const QString& section, const QString& name,
                               const QString& defaultValue) const {
    const Line* line = d->find(section, name);
    return line ? stripQuotes(line->value) : defaultValue;
}

int TExIniFile::ReadInteger(const QString& section, const QString& name, int defaultValue) const {
    const Line* line = d->find(section, name);
    if (!line)
        return defaultValue;
    return parseInteger(stripQuotes(line->value)).value_or(defaultValue);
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
        const QString& name = d->sections[i].name;
        if (d->sectionIndex.value(name.toCaseFolded()) == qsizetype(i))
            list.append(name);
    }
}

void TExIniFile::ReadValueNames(const QString& section, QStringList& list) const {
    list.clear();
    const Section* s = d->find(section);
    if (!s)
        return;
    for (const Line& line : s->lines) {
        if (!line.key.isEmpty())
            list.append(line.key);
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
    if (d->hadBom)
        out += kBom;
    for (const QByteArray& raw : d->preamble)
        out += raw + kLineEnd;
    for (const Section& s : d->sections) {
        out += s.header + kLineEnd;
        for (const Line& line : s.lines)
            out += line.raw + kLineEnd;
    }
    return out;
}

} // namespace tessaro
