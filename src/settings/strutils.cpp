#include "settings/strutils.h"

#include <QLocale>

namespace tessaro {

namespace {

const QChar kSlash = QLatin1Char('/');

// Length in UTF-16 units of the code point that starts at `i`.
qsizetype codePointLength(const QString& s, qsizetype i) {
    if (i + 1 < s.size() && s.at(i).isHighSurrogate() && s.at(i + 1).isLowSurrogate())
        return 2;
    return 1;
}

char32_t codePointAt(const QString& s, qsizetype i) {
    if (codePointLength(s, i) == 2)
        return QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
    return s.at(i).unicode();
}

enum class CaseMode { Keep, Upper, Lower };

// Collects runs of equal mode and converts each run at once: converting code
// point by code point would lose context rules (final sigma) and be slow on
// large clips. A letter may change length ("ß" upper case is "SS").
class CaseBuilder {
public:
    explicit CaseBuilder(const QString& s) : src(s) { out.reserve(s.size()); }

    void add(qsizetype start, qsizetype len, CaseMode mode) {
        if (mode != runMode || start != runStart + runLen) {
            flush();
            runMode = mode;
            runStart = start;
            runLen = 0;
        }
        runLen += len;
    }

    QString finish() {
        flush();
        return out;
    }

private:
    void flush() {
        if (runLen == 0)
            return;
        const QString run = src.mid(runStart, runLen);
        const QLocale locale = QLocale::system();
        switch (runMode) {
        case CaseMode::Keep:
            out += run;
            break;
        case CaseMode::Upper:
            out += locale.toUpper(run);
            break;
        case CaseMode::Lower:
            out += locale.toLower(run);
            break;
        }
        runLen = 0;
    }

    const QString& src;
    QString out;
    CaseMode runMode = CaseMode::Keep;
    qsizetype runStart = 0;
    qsizetype runLen = 0;
};

// Position just after the last "/", i.e. where the file name starts.
qsizetype nameStart(const QString& p) {
    return p.lastIndexOf(kSlash) + 1;
}

// Position of the extension's dot within the file name part, -1 when none.
qsizetype extDot(const QString& p) {
    const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
    return dot >= nameStart(p) ? dot : -1;
}

} // namespace

QString TextBefore(const QString& s, const QString& sep, bool emptyIfMissing) {
    const qsizetype pos = sep.isEmpty() ? -1 : s.indexOf(sep);
    if (pos < 0)
        return emptyIfMissing ? QString() : s;
    return s.left(pos);
}

QString TextAfter(const QString& s, const QString& sep, bool emptyIfMissing) {
    const qsizetype pos = sep.isEmpty() ? -1 : s.indexOf(sep);
    if (pos < 0)
        return emptyIfMissing ? QString() : s;
    return s.mid(pos + sep.size());
}

QString ReplaceAll(const QString& s, const QString& oldText, const QString& newText) {
    // QString::replace with an empty needle inserts between every character.
    if (oldText.isEmpty())
        return s;
    QString r = s;
    return r.replace(oldText, newText, Qt::CaseSensitive);
}

QString ReplaceFirst(const QString& s, const QString& oldText, const QString& newText) {
    const qsizetype pos = oldText.isEmpty() ? -1 : s.indexOf(oldText);
    if (pos < 0)
        return s;
    QString r = s;
    return r.replace(pos, oldText.size(), newText);
}

int LastPos(const QString& s, const QString& sub) {
    if (sub.isEmpty())
        return 0;
    return int(s.lastIndexOf(sub) + 1);
}

int CountOf(const QString& s, const QString& sub) {
    if (sub.isEmpty())
        return 0;
    int n = 0;
    for (qsizetype pos = s.indexOf(sub); pos >= 0; pos = s.indexOf(sub, pos + 1))
        ++n;
    return n;
}

QString DropLastChar(const QString& s) {
    if (s.isEmpty())
        return s;
    qsizetype cut = 1;
    if (s.size() >= 2 && s.back().isLowSurrogate() && s.at(s.size() - 2).isHighSurrogate())
        cut = 2;
    return s.left(s.size() - cut);
}

bool IsSafeText(const QString& s) {
    static const QString kPunctuation = QStringLiteral(" @!#$%&(),-.:=\\^_~");
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                        (u >= '0' && u <= '9') || kPunctuation.contains(c);
        if (!ok)
            return false;
    }
    return true;
}

QString ToggleCase(const QString& s) {
    CaseBuilder b(s);
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype len = codePointLength(s, i);
        const char32_t c = codePointAt(s, i);
        CaseMode mode = CaseMode::Keep;
        if (QChar::isLower(c))
            mode = CaseMode::Upper;
        else if (QChar::isUpper(c))
            mode = CaseMode::Lower;
        b.add(i, len, mode);
        i += len;
    }
    return b.finish();
}

QString SentenceCase(const QString& s) {
    // After a sentence end the capital goes to the first character that is not
    // itself a blank or a punctuation mark that may follow one.
    static const QString kSentenceEnd = QStringLiteral(".!?");
    static const QString kSkipped = QStringLiteral(" !,.?");
    CaseBuilder b(s);
    bool capitalNext = true;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype len = codePointLength(s, i);
        const QChar c = s.at(i);
        CaseMode mode = CaseMode::Lower;
        if (capitalNext && (i == 0 || !kSkipped.contains(c))) {
            mode = CaseMode::Upper;
            capitalNext = false;
        }
        if (kSentenceEnd.contains(c))
            capitalNext = true;
        b.add(i, len, mode);
        i += len;
    }
    return b.finish();
}

QString TitleCase(const QString& s) {
    static const QString kWordStart = QStringLiteral(" !,.?_");
    CaseBuilder b(s);
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype len = codePointLength(s, i);
        const bool upper = i == 0 || kWordStart.contains(s.at(i - 1));
        b.add(i, len, upper ? CaseMode::Upper : CaseMode::Lower);
        i += len;
    }
    return b.finish();
}

QString NormalizeName(const QString& s) {
    for (qsizetype i = 0; i < s.size();) {
        const char32_t c = codePointAt(s, i);
        if (c >= U'A' && !QChar::isUpper(c))
            return s;
        i += codePointLength(s, i);
    }
    if (s.isEmpty())
        return s;
    const qsizetype first = codePointLength(s, 0);
    return s.left(first) + QLocale::system().toLower(s.mid(first));
}

QString IncludeSlash(const QString& p) {
    if (p.isEmpty() || p.endsWith(kSlash))
        return p;
    return p + kSlash;
}

QString ExcludeSlash(const QString& p) {
    if (p.size() > 1 && p.endsWith(kSlash))
        return p.left(p.size() - 1);
    return p;
}

bool SamePath(const QString& a, const QString& b) {
    return IncludeSlash(a) == IncludeSlash(b);
}

QString PathPrefix(const QString& p, int n) {
    if (n <= 0)
        return QString();
    qsizetype pos = -1;
    for (int i = 0; i < n; ++i) {
        pos = p.indexOf(kSlash, pos + 1);
        if (pos < 0)
            return p;
    }
    return p.left(pos + 1);
}

int PathDepth(const QString& p) {
    return int(IncludeSlash(p).count(kSlash));
}

QString FileNamePart(const QString& p, int part) {
    switch (part) {
    case 0:
    case 1:
    case 2:
        return p.startsWith(kSlash) ? QString(kSlash) : QString();
    case 3:
        return p.left(nameStart(p));
    case 4:
        return ExcludeSlash(p.left(nameStart(p)));
    case 5:
        return p.mid(nameStart(p));
    case 6: {
        const qsizetype dot = extDot(p);
        const qsizetype start = nameStart(p);
        return dot < 0 ? p.mid(start) : p.mid(start, dot - start);
    }
    case 7: {
        const qsizetype dot = extDot(p);
        if (dot < 0)
            return QString();
        return dot == p.size() - 1 ? QStringLiteral(".") : p.mid(dot + 1);
    }
    default:
        return QString();
    }
}

QString ChangeExt(const QString& p, const QString& ext) {
    const qsizetype dot = extDot(p);
    const QString stem = dot < 0 ? p : p.left(dot);
    if (ext.isEmpty())
        return stem + QLatin1String(".~") + (dot < 0 ? QString() : p.mid(dot + 1));
    return ext.startsWith(QLatin1Char('.')) ? stem + ext : stem + QLatin1Char('.') + ext;
}

} // namespace tessaro
