/*
 * Implements the format registry's shared helpers: matching a file's extension against comma-text
 * lists with wildcards, process-wide progress, closing and limit settings kept in atomics, and a
 * per-thread abandon test installed by TLoadAbandonScope and read by TDecodeProgress.
 * TBasicFileFormat supplies defaults that refuse every load and save except plain text, which it
 * reads and writes as UTF-8 lines. The registry is built lazily on the first FormatsRegistry call
 * by FillFormatsRegistry. A completion step stored earlier through SetFormatsRegistryCompletion
 * then runs exactly once.
 */
#include "viewer/formats/qrnformats.h"

#include "platform/fileio.h"
#include "viewer/formats/viewertexts.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <utility>

namespace tessaro {

namespace {

// The sink is a function-local static built on first use; while no sink is set it is an empty
// function, which tests false.
TProgressSink& progressSink() {
    static TProgressSink sink;
    return sink;
}
// Atomics let worker threads read these settings while the main thread changes them.
std::atomic<bool> gClosing{false};
std::atomic<qint64> gMaxPixels{kDefaultMaxPicturePixels};
std::atomic<int> gEpsTimeLimitMs{kDefaultEpsTimeLimitMs};
// Each thread has its own abandon test; it stays empty unless a TLoadAbandonScope is alive on that
// thread, which is what makes LoadAbandoned and LoadUnwanted false elsewhere.
thread_local std::function<bool()> tAbandoned;

bool hasWildcard(const QString& s) {
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

bool isBlank(QChar c) {
    // Codes 1 to 32 count as blanks; NUL does not.
    return c.unicode() >= 1 && c.unicode() <= ' ';
}

// Splits like a comma text: blanks and commas separate, two commas in a row give
// an empty entry, a trailing comma gives one too, double quotes keep blanks.
QStringList splitEntries(const QString& list) {
    QStringList out;
    const int n = list.size();
    int i = 0;
    // Leading blanks are skipped before the first entry.
    while (i < n && isBlank(list[i]))
        ++i;
    while (i < n) {
        QString entry;
        // Quoted entry: a doubled quote yields one quote character, and the next single quote
        // closes it; an unclosed quote takes the rest of the text. Example: "a ""b""" gives a "b".
        if (list[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (list[i] == QLatin1Char('"')) {
                    if (i + 1 < n && list[i + 1] == QLatin1Char('"')) {
                        entry += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += list[i++];
            }
        } else {
            // An unquoted entry runs to the next blank, control character or comma, so a comma
            // right after a comma gives an empty entry. Example: "a,,b" gives "a", "", "b".
            const int start = i;
            while (i < n && list[i].unicode() > ' ' && list[i] != QLatin1Char(','))
                ++i;
            entry = list.mid(start, i - start);
        }
        out.append(entry);
        while (i < n && isBlank(list[i]))
            ++i;
        if (i < n && list[i] == QLatin1Char(',')) {
            // A comma that is the last character adds the trailing empty entry here, because the
            // outer loop ends right after it. Example: "a," gives "a", "".
            if (i + 1 == n)
                out.append(QString());
            do {
                ++i;
            } while (i < n && isBlank(list[i]));
        }
    }
    return out;
}

} // namespace

// The pattern's %1 receives the file name through QString::arg.
EQRNFormatError EQRNFormatError::forFile(const char* pattern, const QString& fileName) {
    return EQRNFormatError(QString::fromLatin1(pattern).arg(fileName));
}

// ---- matching -------------------------------------------------------------------

QString FileExtension(const QString& fileName) {
    // Only the part after the last slash counts, so a dot in a folder name is ignored:
    // "dir.x/file" gives "", "a.tar.gz" gives "gz", "name." gives ".".
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    if (dot == name.size() - 1)
        return QStringLiteral(".");
    return name.mid(dot + 1);
}

bool MatchesWildcard(const QString& textIn, const QString& patternIn) {
    QStringView text(textIn);
    QStringView pattern(patternIn);
    // Length of the pattern's leading stretch without '*' or '?'.
    auto literalRun = [](QStringView p) {
        int k = 0;
        while (k < p.size() && p[k] != QLatin1Char('*') && p[k] != QLatin1Char('?'))
            ++k;
        return k;
    };
    while (!text.isEmpty() && !pattern.isEmpty()) {
        // A '?' consumes exactly one character of text.
        if (pattern[0] == QLatin1Char('?')) {
            text = text.mid(1);
            pattern = pattern.mid(1);
        } else if (pattern[0] == QLatin1Char('*')) {
            // A '*' that ends the pattern matches whatever text remains.
            if (pattern.size() == 1)
                return true;
            pattern = pattern.mid(1);
            const int run = literalRun(pattern);
            const QStringView literal = pattern.left(run);
            // After '*', the text skips to just past the first occurrence of the following literal
            // run; when another wildcard follows directly (run 0), nothing is skipped.
            const qsizetype at = run == 0 ? 0 : text.indexOf(literal);
            if (at < 0)
                return false;
            text = text.mid(at + run);
            pattern = pattern.mid(run);
        } else {
            const int run = literalRun(pattern);
            // When the rest of the pattern is literal, it must equal the rest of the text exactly;
            // "jp?g" against "jpeg" ends by comparing "g" with "g".
            if (run == pattern.size())
                return text == pattern;
            if (!text.startsWith(pattern.left(run)))
                return false;
            text = text.mid(run);
            pattern = pattern.mid(run);
        }
    }
    // Both sides must be used up together.
    return text.isEmpty() && pattern.isEmpty();
}

bool MatchesExtensionList(const QString& extension, const QString& list) {
    // An empty list or a lone "*" accepts every extension, even none, before any lowercasing or
    // splitting.
    if (list.isEmpty() || list == QLatin1String("*"))
        return true;
    const QString ext = extension.toLower();
    QString lower = list.toLower();
    // Semicolons become commas so that both separators work, and both sides are lowercased.
    // Example: "BMP; Dib" splits into "bmp" and "dib".
    lower.replace(QLatin1Char(';'), QLatin1Char(','));
    // A file without an extension, or one given as a single blank, matches only an explicit "."
    // entry; "*" and wildcard entries are skipped for it.
    const bool noExtension = ext.isEmpty() || ext == QLatin1String(" ");
    for (const QString& entry : splitEntries(lower)) {
        if (noExtension) {
            if (entry == QLatin1String("."))
                return true;
            continue;
        }
        if (entry == QLatin1String("*"))
            return true;
        // Entries with '*' or '?' go through MatchesWildcard, and the others must equal the
        // extension; for example, "tif*" accepts "tiff".
        if (hasWildcard(entry) ? MatchesWildcard(ext, entry) : entry == ext)
            return true;
    }
    return false;
}

QString ExtensionsToMask(const QString& extensions) {
    // An empty list gives an empty mask.
    if (extensions.isEmpty())
        return QString();
    QString list = extensions;
    list.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList masks;
    // Each comma-separated entry gets its own "*." prefix, and the masks are joined with
    // semicolons.
    for (const QString& entry : list.split(QLatin1Char(',')))
        masks.append(QLatin1String("*.") + entry);
    return masks.join(QLatin1Char(';'));
}

// ---- progress and limits ----------------------------------------------------------

void SetFormatsProgressSink(TProgressSink sink) {
    // The new sink receives every later report from any format.
    progressSink() = std::move(sink);
}
bool FormatsApplicationClosing() {
    return gClosing;
}

void SetFormatsApplicationClosing(bool closing) {
    gClosing = closing;
}
void ReportFormatsProgress(int percent) {
    // Nothing is reported once closing has begun, or while no sink is set.
    if (gClosing)
        return;
    if (const TProgressSink& sink = progressSink())
        sink(percent, LangText(kProgressDone, "Done "));
}

TLoadAbandonScope::TLoadAbandonScope(std::function<bool()> abandoned)
    : FPrevious(std::move(tAbandoned)) {
    tAbandoned = std::move(abandoned);
}
TLoadAbandonScope::~TLoadAbandonScope() {
    tAbandoned = std::move(FPrevious);
}
bool LoadAbandoned() {
    // False without a scope; otherwise it is whatever the scope's test answers.
    return tAbandoned && tAbandoned();
}

bool LoadUnwanted() {
    // Closing counts only under a scope, so decodes outside a load are never stopped by it.
    return tAbandoned && (gClosing || tAbandoned());
}

ELoadAbandoned::ELoadAbandoned() : EQRNFormatError(QStringLiteral("The load was cancelled.")) {}

TDecodeProgress::TDecodeProgress(qint64 total)
    : FTotal(qMax<qint64>(total, 1)), FWatched(bool(tAbandoned)) {}

void TDecodeProgress::Step(qint64 done) {
    if (!FWatched)
        return;
    // Checked on every step, even when the percentage has not changed, so an abandoned load stops
    // at the next step.
    if (LoadUnwanted())
        throw ELoadAbandoned();
    // The percentage is clamped to 0..100; for example, 50 done of a total of 200 gives 25. It is
    // sent only when it differs from the last one sent.
    const int percent = int(qBound(qint64(0), done * 100 / FTotal, qint64(100)));
    if (percent != FLast) {
        FLast = percent;
        ReportFormatsProgress(percent);
    }
}

qint64 MaxPicturePixels() {
    return gMaxPixels;
}
void SetMaxPicturePixels(qint64 pixels) {
    // Zero or negative values are raised to 1 rather than switching the limit off.
    gMaxPixels = pixels > 0 ? pixels : 1;
}
int EpsTimeLimitMs() {
    return gEpsTimeLimitMs;
}
void SetEpsTimeLimitMs(int milliseconds) {
    // Zero or negative times are raised to 1 ms.
    gEpsTimeLimitMs = milliseconds > 0 ? milliseconds : 1;
}

// ---- the base format --------------------------------------------------------------

TBasicFileFormat::TBasicFileFormat() = default;
TBasicFileFormat::~TBasicFileFormat() = default;

void TBasicFileFormat::LoadAsGraphics(const QString& fileName, TGraphicsView&, QString&) {
    // The base format refuses graphics, formatted-text and HTML loads by throwing; subclasses
    // override what they support.
    throw EQRNFormatError::forFile("File %1 cannot be loaded as graphics.", fileName);
}

void TBasicFileFormat::LoadAsFormattedText(const QString& fileName, TRichTextView&, QString&) {
    throw EQRNFormatError::forFile("File %1 cannot be loaded as formatted text.", fileName);
}

void TBasicFileFormat::LoadAsHTML(const QString& fileName, TBrowserView&, QString&) {
    throw EQRNFormatError::forFile("File %1 cannot be loaded as formatted text.", fileName);
}

void TBasicFileFormat::LoadAsText(const QString& fileName, TTextEditorView& view) {
    QFile file(fileName);
    // A failed open throws with the system's error text.
    if (!file.open(QIODevice::ReadOnly))
        throw EQRNFormatError(
            LangText(kCannotOpenFile, "Cannot open file %s: %s", {fileName, file.errorString()}));
    // The whole file is decoded as UTF-8 at once.
    const QString text = QString::fromUtf8(file.readAll());
    // Line breaks of any system: CR LF, LF or a lone CR; a final break ends the
    // last line instead of starting an empty one.
    QStringList lines;
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one break: the LF is skipped so that it does not close a second,
            // empty line. "a\r\nb\n" gives "a", "b"; "a\n\nb" gives "a", "", "b"; an empty file
            // gives no lines.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Text after the last break becomes the final line; a file that ends in a break adds nothing
    // more.
    if (start < n)
        lines.append(text.mid(start));
    view.SetLines(lines);
}

bool TBasicFileFormat::SaveGraphics(const QString& fileName, TGraphicsView&) {
    // The save methods other than SaveText throw instead of returning false.
    throw EQRNFormatError::forFile("File %1 cannot be saved.", fileName);
}

bool TBasicFileFormat::SaveFormattedText(const QString& fileName, TRichTextView&) {
    throw EQRNFormatError::forFile("File %1 cannot be saved.", fileName);
}

bool TBasicFileFormat::SaveText(const QString& fileName, TTextEditorView& view) {
    try {
        QByteArray data;
        // Every line, the last included, is followed by LF, which LoadAsText reads back as the
        // same lines.
        for (const QString& line : view.Lines()) {
            data += line.toUtf8();
            data += '\n';
        }
        return platform::writeFileAtomic(fileName, data, nullptr, 0644);
    } catch (...) {
        return false;
    }
}

bool TBasicFileFormat::CanLoad(const QString& fileName) const {
    // An empty Extensions list accepts every file.
    return MatchesExtensionList(FileExtension(fileName), Extensions);
}

bool TBasicFileFormat::NeedsSafeCopy(const QString&) const {
    return false;
}

// Example: Description "Bitmap" with Extensions "bmp,dib" gives "Bitmap
// (*.bmp;*.dib)|*.bmp;*.dib".
QString TBasicFileFormat::FilterEntry() const {
    const QString mask = ExtensionsToMask(Extensions);
    return QStringLiteral("%1 (%2)|%3").arg(Description, mask, mask);
}

void TBasicFileFormat::ReportProgress(int percent) const {
    ReportFormatsProgress(percent);
}

// ---- the lists --------------------------------------------------------------------

int TQRNFormatsList::FindCandidates(const QString& fileName, TFormatsList& candidates) const {
    // The output is emptied first, then filled with borrowed pointers in registry order, so
    // earlier-registered formats come first.
    candidates.Clear();
    for (const auto& format : FItems)
        if (format->CanLoad(fileName))
            candidates.Add(format.get());
    return candidates.Count();
}

bool TQRNFormatsList::AnyNeedsSafeCopy(const QString& fileName) const {
    // True as soon as any member asks for a safe copy of this file.
    for (const auto& format : FItems)
        if (format->NeedsSafeCopy(fileName))
            return true;
    return false;
}

TBasicFileFormat* TQRNFormatsList::FindByExtension(const QString& fileName) const {
    // Returns the first member in registry order whose list accepts the extension, or null when
    // none does.
    const QString ext = FileExtension(fileName).toLower();
    for (const auto& format : FItems)
        if (MatchesExtensionList(ext, format->Extensions.toLower()))
            return format.get();
    return nullptr;
}

namespace {

// The pending completion step, and whether FormatsRegistry has finished filling.
std::function<void(TQRNFormatsList&)> gRegistryCompletion;
bool gRegistryBuilt = false;

} // namespace

void SetFormatsRegistryCompletion(std::function<void(TQRNFormatsList&)> complete) {
    // Once the registry is built, a non-empty step runs on it at once and is not stored. Before
    // that, the step is stored, and an empty one replaces any earlier step.
    if (gRegistryBuilt && complete)
        complete(FormatsRegistry());
    else
        gRegistryCompletion = std::move(complete);
}

TQRNFormatsList& FormatsRegistry() {
    static TQRNFormatsList registry;
    // This static's initializer runs only on the first call. It fills the built-ins, marks the
    // registry as built, then takes and runs the stored completion, so the completion never runs
    // twice and what it captured is released.
    static const bool filled = [] {
        FillFormatsRegistry(registry);
        gRegistryBuilt = true;
        if (const auto complete = std::exchange(gRegistryCompletion, {}))
            complete(registry);
        return true;
    }();
    Q_UNUSED(filled);
    return registry;
}

} // namespace tessaro
