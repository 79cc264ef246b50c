/*
 * Holds the clip classes and the helpers they share. Line and thumbnail helpers read clip files,
 * split them on any line end and cut text previews at kMaxThumbnailBytes without splitting a UTF-8
 * character. TClip gives each clip a revision number from one process-wide counter and resolves
 * its files against the group's folders; subclasses load, size, draw and copy their own
 * thumbnails. Text and RTF clips change case by rewriting the clip file and then the thumbnail,
 * then take a new revision and notify the group. Picture clips load their graphic from the clip
 * file on demand, and file clips list their paths with the first one's folder.
 */
#include "clips/clip.h"

#include "clips/clipgroup.h"
#include "clips/imageio.h"
#include "platform/fileio.h"
#include "richtext/richtextconverter.h"
#include "settings/strutils.h"
#include "viewer/metafile/metafileplayer.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>

#include <atomic>
#include <stdexcept>

namespace tessaro {

// ---------------------------------------------------------------- helpers

QByteArray readWholeFile(const QString& path, bool* ok) {
    // Returns empty data with ok false when the file cannot be opened. Otherwise ok reports
    // whether readAll hit an error, so an empty file gives empty data with ok true. Every caller
    // may pass null for ok.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    const QByteArray data = f.readAll();
    if (ok)
        *ok = f.error() == QFileDevice::NoError;
    return data;
}

// CR, LF and CR LF each end one line. A last line without an end is still kept, and a final end
// adds no empty line. Example: "a\r\nb\n\nc" gives "a", "b", "", "c". Empty input gives an empty
// list.
QList<QByteArray> splitLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

// Every line gets CR LF, the last one too, so splitLines of the result gives the same lines back.
QByteArray joinCrLf(const QList<QByteArray>& lines) {
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

// An oversized thumbnail is cut at the limit, then moved back while the byte at the cut is a
// continuation byte. Example: if the limit lands on the second byte of a two-byte character, the
// whole character is dropped.
QByteArray capThumbnail(const QByteArray& thumb, bool* cut) {
    if (thumb.size() <= kMaxThumbnailBytes) {
        if (cut)
            *cut = false;
        return thumb;
    }
    // Cut before a UTF-8 continuation byte never splits a character.
    qsizetype end = kMaxThumbnailBytes;
    while (end > 0 && (static_cast<unsigned char>(thumb[end]) & 0xC0) == 0x80)
        --end;
    if (cut)
        *cut = true;
    return thumb.left(end);
}

// Stops at the third line end and returns the text before it, with whole false. Example:
// "a\nb\nc\nd" ends at the third LF and gives "a\nb\nc". Text with fewer ends is capped by
// capThumbnail, and whole is true only when that cut nothing.
QByteArray textThumbnail(const QByteArray& text, bool* whole) {
    // Text on this platform ends its lines with LF, Windows programs with CR LF or
    // CR; each of the three counts as one line end.
    int ends = 0;
    // A thumbnail never needs more than kMaxThumbnailBytes, however long the text.
    const qsizetype n = qMin(text.size(), qsizetype(kMaxThumbnailBytes) + 1);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        if (++ends == 3) {
            if (whole)
                *whole = false;
            return text.left(i);
        }
        // Skipping the LF of a CR LF pair makes the pair count once toward the three ends.
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
    }
    bool cut = false;
    const QByteArray thumb = capThumbnail(text.left(n), &cut);
    if (whole)
        *whole = !cut;
    return thumb;
}

namespace {

// A clip file changed in place (a case change): through the atomic write, so
// the old content stays until the new one is whole; a failure is the caller's.
void rewriteClipFile(const QString& path, const QByteArray& data) {
    // A failed atomic write becomes a runtime_error carrying the platform's error text.
    QString error;
    if (!platform::writeFileAtomic(path, data, &error))
        throw std::runtime_error(error.toStdString());
}

// Puts `markBack` behind the part of `line`, drawn elided as `shown` from
// `left`, that `mark` names; nothing when that part is not shown whole.
void markLine(QPainter& painter, const QString& line, const QString& shown, int left, int top,
              int height, const TTextMark& mark, const QColor& markBack) {
    // The mark gives an optional start and length within the unelided line. No result, or a length
    // of zero or less, draws nothing.
    if (!mark)
        return;
    const auto found = mark(line);
    if (!found || found->second <= 0)
        return;
    const auto [start, length] = *found;
    // An elided text shows the line as it stands up to its ellipsis.
    const qsizetype whole =
        shown == line ? shown.size() : qMax<qsizetype>(0, shown.indexOf(QChar(0x2026)));
    if (start + length > whole)
        return;
    const QFontMetrics fm = painter.fontMetrics();
    // Text with tabs is measured through boundingRect with TextExpandTabs, the same expansion
    // drawText uses. The very wide rectangle keeps the measure from being clipped.
    const auto width = [&](const QString& text) {
        if (!text.contains(QLatin1Char('\t')))
            return fm.horizontalAdvance(text);
        return fm
            .boundingRect(QRect(0, 0, 1 << 20, height),
                          Qt::AlignLeft | Qt::TextExpandTabs | Qt::TextSingleLine, text)
            .width();
    };
    const int x = left + width(shown.left(start));
    // The width is at least 1 so a mark over zero-width characters stays visible.
    painter.fillRect(QRect(x, top, qMax(1, width(shown.mid(start, length))), height), markBack);
}

// Splits only on LF and strips CR, so CR LF lines draw correctly, while a lone CR simply
// disappears from the line. Each line's mark is filled before its text so the text lies on top.
// Drawing stops once the next line would start below the rectangle.
void drawTextLines(QPainter& painter, const QRect& rect, const QString& text,
                   const TTextMark& mark = {}, const QColor& markBack = {}) {
    const QFontMetrics fm = painter.fontMetrics();
    int y = rect.top();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line.remove(QLatin1Char('\r'));
        const QString shown = fm.elidedText(line, Qt::ElideRight, rect.width(), Qt::TextExpandTabs);
        markLine(painter, line, shown, rect.left(), y, fm.height(), mark, markBack);
        painter.drawText(QRect(rect.left(), y, rect.width(), fm.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextSingleLine,
                         shown);
        y += fm.lineSpacing();
        if (y > rect.bottom())
            break;
    }
}

// Counts LF-separated lines like drawTextLines does, so a trailing LF adds one more line of
// height.
int textHeight(QPainter& painter, const QString& text) {
    const QFontMetrics fm = painter.fontMetrics();
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    return lines * fm.lineSpacing();
}

// Characters after which a sentence end stays pending, inside formatted text.
bool keepsSentencePending(QChar c) {
    // The RTF sentence rule lowercases these while an end is pending, and the title rule
    // uppercases the character after any of them.
    switch (c.unicode()) {
    case 0x08:
    case '\t':
    case '\n':
    case '\v':
    case '\r':
    case ' ':
    case '!':
    case ',':
    case '.':
    case '?':
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------- TClip

namespace {
// Clips are also made on the loader's thread.
std::atomic<quint64> g_nextRevision{1};
} // namespace

// Each new clip and each Revised call takes the next number from the shared counter, so no two
// revisions are equal.
TClip::TClip(TClipGroup* group) : Group(group), m_revision(g_nextRevision++) {}
TClip::~TClip() = default;

void TClip::Revised() {
    m_revision = g_nextRevision++;
}

// Every subclass overrides this to make an empty clip of its own dynamic type in the given group.
std::unique_ptr<TClip> TClip::CreateLike(TClipGroup* group) const {
    return std::make_unique<TClip>(group);
}

// The base clip has no thumbnail: height 0, nothing drawn.
void TClip::LoadThumbnail(const QString&) {}
int TClip::GetThumbnailHeight(QPainter&) const {
    return 0;
}
void TClip::DrawThumbnail(QPainter&, const QRect&) const {}
// Copies only between clips of exactly the same dynamic type, and does nothing otherwise.
void TClip::AssignThumbnail(const TClip& source) {
    if (typeid(source) == typeid(*this))
        Complete = source.Complete;
}

// The folder and the name are concatenated with no separator added. Without a group the bare name
// is used.
QString TClip::ClipPath() const {
    return Group ? Group->Folder() + FileName : FileName;
}
QString TClip::ThumbPath() const {
    return Group ? Group->ThumbFolder() + ThumbName : ThumbName;
}

// ---------------------------------------------------------------- TTextClip

TTextClip::TTextClip(TClipGroup* group) : TClip(group) {
    Kind = ctText;
}

std::unique_ptr<TClip> TTextClip::CreateLike(TClipGroup* group) const {
    return std::make_unique<TTextClip>(group);
}

// Takes the thumbnail file's raw bytes. An unreadable file leaves ThumbText empty.
void TTextClip::LoadThumbnail(const QString& path) {
    ThumbText = readWholeFile(path);
}

int TTextClip::GetThumbnailHeight(QPainter& painter) const {
    return textHeight(painter, QString::fromUtf8(ThumbText));
}

void TTextClip::DrawThumbnail(QPainter& painter, const QRect& rect) const {
    drawTextLines(painter, rect, QString::fromUtf8(ThumbText));
}

void TTextClip::DrawThumbnail(QPainter& painter, const QRect& rect, const TTextMark& mark,
                              const QColor& markBack) const {
    drawTextLines(painter, rect, QString::fromUtf8(ThumbText), mark, markBack);
}

void TTextClip::AssignThumbnail(const TClip& source) {
    if (typeid(source) != typeid(*this))
        return;
    ThumbText = static_cast<const TTextClip&>(source).ThumbText;
    Complete = source.Complete;
}

// Text after the first NUL byte is dropped.
QByteArray TTextClip::GetText() const {
    QByteArray text = readWholeFile(ClipPath());
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

// Upper and lower case follow the system locale. The text makes a UTF-8 round trip before SetText
// stores it.
void TTextClip::ChangeCase(TCaseKind kind) {
    const QString text = QString::fromUtf8(GetText());
    QString changed;
    switch (kind) {
    case ccToggle:
        changed = ToggleCase(text);
        break;
    case ccSentence:
        changed = SentenceCase(text);
        break;
    case ccTitle:
        changed = TitleCase(text);
        break;
    case ccUpper:
        changed = QLocale::system().toUpper(text);
        break;
    case ccLower:
        changed = QLocale::system().toLower(text);
        break;
    }
    SetText(changed.toUtf8());
}

// Line ends become CR LF, including on the last line. The order is: clip file, then thumbnail
// file, then ThumbText, then revision, then group notices. A throw from either write skips every
// later step. Example: "a\nb\nc\nd" has 4 lines, so Complete is false and the thumbnail is
// "a\r\nb\r\nc\r\n".
void TTextClip::SetText(const QByteArray& text) {
    const QList<QByteArray> lines = splitLines(text);
    // Replaced in one step: a crash or a full disk leaves the old text whole.
    rewriteClipFile(ClipPath(), joinCrLf(lines));
    Complete = lines.size() < 4;
    const QByteArray thumb = capThumbnail(joinCrLf(lines.mid(0, 3)));
    rewriteClipFile(ThumbPath(), thumb);
    ThumbText = thumb;
    Revised();
    if (Group) {
        Group->IndexEntryChanged();
        Group->Changed();
    }
}

// ---------------------------------------------------------------- TRTFClip

TRTFClip::TRTFClip(TClipGroup* group) : TTextClip(group) {
    Kind = ctRTF;
}

std::unique_ptr<TClip> TRTFClip::CreateLike(TClipGroup* group) const {
    return std::make_unique<TRTFClip>(group);
}

// Converts through the group's shared RichTextConverter. Without a group, or with an unreadable
// file, the result is empty.
QByteArray TRTFClip::GetText() const {
    bool ok = false;
    const QByteArray rtf = readWholeFile(ClipPath(), &ok);
    if (!ok || !Group)
        return {};
    RichTextConverter& rich = Group->RichText();
    rich.loadRtf(rtf);
    return rich.plainText().toUtf8();
}

// Case changes go character by character through the converter, so the RTF formatting around each
// character is kept.
void TRTFClip::ChangeCase(TCaseKind kind) {
    if (!Group)
        return;
    bool ok = false;
    const QByteArray rtf = readWholeFile(ClipPath(), &ok);
    if (!ok)
        throw std::runtime_error("Cannot read the clip file");
    RichTextConverter& rich = Group->RichText();
    rich.loadRtf(rtf);
    const QLocale locale = QLocale::system();
    bool pending = false;
    QChar before;
    const int count = rich.characterCount();
    for (int i = 0; i < count; ++i) {
        const QChar c = rich.characterAt(i);
        const QString s(c);
        QString r;
        switch (kind) {
        case ccToggle:
            r = c.isLower() ? locale.toUpper(s) : c.isUpper() ? locale.toLower(s) : s;
            break;
        case ccUpper:
            r = locale.toUpper(s);
            break;
        case ccLower:
            r = locale.toLower(s);
            break;
        // Sentence rule example: "hi. there" gives "Hi. There". The '.' sets pending, the space
        // keeps it and stays lowercase, and 't' is uppercased and clears it.
        case ccSentence:
            if (i == 0) {
                r = locale.toUpper(s);
            } else if (pending && keepsSentencePending(c)) {
                r = locale.toLower(s);
            } else if (pending) {
                r = locale.toUpper(s);
                pending = false;
            } else {
                r = locale.toLower(s);
            }
            if (c == QLatin1Char('!') || c == QLatin1Char('.') || c == QLatin1Char('?'))
                pending = true;
            break;
        // The title rule looks at the previous character as written, so "a_b c" becomes "A_B C".
        case ccTitle:
            r = (i == 0 || keepsSentencePending(before) || before == QLatin1Char('_'))
                    ? locale.toUpper(s)
                    : locale.toLower(s);
            break;
        }
        // A one-character case mapping keeps positions stable; expansions such as
        // "ß" -> "SS" keep the original character instead.
        if (r.size() != 1)
            r = s;
        if (r != s)
            rich.replaceCharacter(i, r);
        // before holds the mapped character, which is what the next step of the title rule tests.
        before = r.at(0);
    }
    // As in SetText, the clip file is written first, then the thumbnail made from the first three
    // plain-text lines.
    rewriteClipFile(ClipPath(), rich.saveRtf());
    Complete = rich.lineCount() < 4;
    const QList<QByteArray> lines = splitLines(rich.plainText().toUtf8());
    const QByteArray thumb = capThumbnail(joinCrLf(lines.mid(0, 3)));
    rewriteClipFile(ThumbPath(), thumb);
    ThumbText = thumb;
    Revised();
    Group->IndexEntryChanged();
    Group->Changed();
}

// ---------------------------------------------------------------- pictures

void TPictureClip::LoadThumbnail(const QString& path) {
    // Throws when the file cannot be read or does not decode as JPEG, leaving the old Thumbnail in
    // place.
    bool ok = false;
    const QByteArray jpeg = readWholeFile(path, &ok);
    const QImage img = ok ? decodeJpeg(jpeg) : QImage();
    if (img.isNull())
        throw std::runtime_error("Unreadable thumbnail");
    Thumbnail = img;
}

int TPictureClip::GetThumbnailHeight(QPainter&) const {
    return Thumbnail.height();
}

void TPictureClip::DrawThumbnail(QPainter& painter, const QRect& rect) const {
    // The thumbnail is drawn at its own size from the rectangle's top left, with no scaling.
    painter.drawImage(rect.topLeft(), Thumbnail);
}

void TPictureClip::AssignThumbnail(const TClip& source) {
    if (typeid(source) != typeid(*this))
        return;
    Thumbnail = static_cast<const TPictureClip&>(source).Thumbnail;
    Complete = source.Complete;
}

TGrClip::TGrClip(TClipGroup* group) : TPictureClip(group) {
    Kind = ctBitmap;
}

std::unique_ptr<TClip> TGrClip::CreateLike(TClipGroup* group) const {
    return std::make_unique<TGrClip>(group);
}

// An unreadable or undecodable file leaves Graphic null, so GetGraphic tries to load it again on
// its next call.
void TGrClip::LoadGraphic() {
    bool ok = false;
    const QByteArray bmp = readWholeFile(ClipPath(), &ok);
    Graphic = ok ? decodePicture(bmp) : QImage();
}

const QImage& TGrClip::GetGraphic() {
    if (Graphic.isNull())
        LoadGraphic();
    return Graphic;
}

TMetafileClip::TMetafileClip(TClipGroup* group) : TPictureClip(group) {
    Kind = ctMetafile;
}

std::unique_ptr<TClip> TMetafileClip::CreateLike(TClipGroup* group) const {
    return std::make_unique<TMetafileClip>(group);
}

// Decided by the file extension only. PutOnClipboard uses it to choose between the EMF and WMF
// formats.
bool TMetafileClip::IsEnhanced() const {
    return FileName.endsWith(QLatin1String(".emf"), Qt::CaseInsensitive);
}

QByteArray TMetafileClip::ReadMetafile() const {
    return readWholeFile(ClipPath());
}

// A metafile whose header the player rejects is dropped, so callers see an empty Graphic.
void TMetafileClip::LoadGraphic() {
    Graphic = ReadMetafile();
    if (!TMetafilePlayer::readHeader(Graphic).isValid())
        Graphic.clear();
}

const QByteArray& TMetafileClip::GetGraphic() {
    if (Graphic.isEmpty())
        LoadGraphic();
    return Graphic;
}

// ---------------------------------------------------------------- files

TFilesClip::TFilesClip(TClipGroup* group) : TClip(group) {
    Kind = ctFiles;
}

std::unique_ptr<TClip> TFilesClip::CreateLike(TClipGroup* group) const {
    return std::make_unique<TFilesClip>(group);
}

// Folder is the directory of the first path only, always ending in '/'. Example: "/a/b.txt" gives
// "/a/". An empty list gives an empty Folder and FolderIcon -1.
void TFilesClip::SetFiles(const QStringList& paths) {
    Files = paths;
    Folder.clear();
    if (!paths.isEmpty()) {
        Folder = QFileInfo(paths.first()).path();
        if (!Folder.endsWith(QLatin1Char('/')))
            Folder += QLatin1Char('/');
    }
    // Icons come from the theme by name; the index only says whether one is set.
    FolderIcon = Folder.isEmpty() ? -1 : 0;
}

// Reads one path per line and skips blank lines. An unreadable file leaves the list as it was.
void TFilesClip::LoadThumbnail(const QString& path) {
    bool ok = false;
    const QByteArray data = readWholeFile(path, &ok);
    if (!ok)
        return;
    QStringList paths;
    for (const QByteArray& line : splitLines(data))
        if (!line.isEmpty())
            paths << QString::fromUtf8(line);
    SetFiles(paths);
}

namespace {
struct FilesLayout {
    int line;
    int large;
    int small;
};
// A row is the taller of the font and the small icon, plus 3.
FilesLayout filesLayout(QPainter& painter) {
    const int large = 32, small = 16;
    const int line = qMax(painter.fontMetrics().height(), small) + 3;
    return {line, large, small};
}
} // namespace

int TFilesClip::GetThumbnailHeight(QPainter& painter) const {
    const FilesLayout l = filesLayout(painter);
    // Room for the folder row and up to three file rows, and at least the large icon plus 9.
    // Example: with a font height of 13, a row is 19, so five files give 19*4+3 = 79.
    return qMax(l.large + 9, l.line * (qMin(FileCount(), 3) + 1) + 3);
}

void TFilesClip::DrawThumbnail(QPainter& painter, const QRect& rect) const {
    DrawThumbnail(painter, rect, {});
}

void TFilesClip::DrawThumbnail(QPainter& painter, const QRect& rect,
                               const TFileNameColour& colourOf) const {
    DrawThumbnail(painter, rect, colourOf, {}, {});
}

// The folder row is underlined and elided in the middle, and up to three file rows follow with
// their type icons. colourOf may set a name's pen colour, and an invalid colour keeps the
// painter's own pen.
void TFilesClip::DrawThumbnail(QPainter& painter, const QRect& rect,
                               const TFileNameColour& colourOf, const TTextMark& mark,
                               const QColor& markBack) const {
    const FilesLayout l = filesLayout(painter);
    const QFontMetrics fm = painter.fontMetrics();
    if (FolderIcon >= 0)
        painter.drawPixmap(rect.left(), rect.top() + 9,
                           QIcon::fromTheme(QStringLiteral("folder")).pixmap(l.large, l.large));
    const int textLeft = rect.left() + l.large + 3;
    QFont underlined = painter.font();
    underlined.setUnderline(true);
    painter.save();
    painter.setFont(underlined);
    const QString folderShown = fm.elidedText(Folder, Qt::ElideMiddle, rect.right() - textLeft);
    markLine(painter, Folder, folderShown, textLeft, rect.top() + (l.line - fm.height()) / 2,
             fm.height(), mark, markBack);
    painter.drawText(QRect(textLeft, rect.top(), rect.right() - textLeft, l.line),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, folderShown);
    painter.restore();
    // One static MIME database serves every call, for the file type icons.
    static const QMimeDatabase mimeDb;
    for (int i = 0; i < qMin(FileCount(), 3); ++i) {
        const int top = rect.top() + l.line * (i + 1);
        const QString name = QFileInfo(Files[i]).fileName();
        const QIcon icon = QIcon::fromTheme(mimeDb.mimeTypeForFile(Files[i]).iconName());
        painter.drawPixmap(rect.left() + l.large + 15, top + (l.line - l.small) / 2,
                           icon.pixmap(l.small, l.small));
        const int nameLeft = rect.left() + l.large + l.small + 21;
        const QColor colour = colourOf ? colourOf(Files[i]) : QColor();
        const QString nameShown = fm.elidedText(name, Qt::ElideMiddle, rect.right() - nameLeft);
        markLine(painter, name, nameShown, nameLeft, top + (l.line - fm.height()) / 2, fm.height(),
                 mark, markBack);
        painter.save();
        if (colour.isValid())
            painter.setPen(colour);
        painter.drawText(QRect(nameLeft, top, rect.right() - nameLeft, l.line),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, nameShown);
        painter.restore();
    }
}

// Copies the list, folder and icon state only between clips of exactly this type.
void TFilesClip::AssignThumbnail(const TClip& source) {
    if (typeid(source) != typeid(*this))
        return;
    const auto& s = static_cast<const TFilesClip&>(source);
    Files = s.Files;
    FolderIcon = s.FolderIcon;
    Folder = s.Folder;
    Complete = s.Complete;
}

} // namespace tessaro
