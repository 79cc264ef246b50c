/*
 * Implements the preview's read-only text, rich-text and HTML controls. Each control reads a file
 * through readWhole, which turns an unopenable file into an EQRNFormatError. A document built on
 * another thread can be handed to a text control through AdoptDocument, which reparents it and
 * frees only a document the control adopted earlier, deferring that with deleteLater. The
 * plain-text editor paints its line numbers for a child gutter widget, kept in step through
 * updateRequest. HTML is decoded from its bytes before display, and loadResource serves only
 * local, non-HTML files below a size limit.
 */
#include "viewer/ui/viewcontrols.h"

#include "platform/fileio.h"
#include "richtext/rtfreader.h"
#include "richtext/rtfwriter.h"
#include "viewer/formats/qrnformats.h"
#include "viewer/formats/viewertexts.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace tessaro {

namespace {

// Allows selecting and copying but no editing; the rich-text view adds link access to it.
constexpr Qt::TextInteractionFlags kReadOnlyCaret =
    Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;

// An unopenable file throws, with the system's error text, instead of yielding empty bytes.
QByteArray readWhole(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EQRNFormatError(
            LangText(kCannotOpenFile, "Cannot open file %s: %s", {fileName, file.errorString()}));
    return file.readAll();
}

} // namespace

// ---- the text editor ---------------------------------------------------------------

class TTextGutter : public QWidget {
public:
    // Holds no state: it sits in the editor's left viewport margin and leaves painting to the
    // editor.
    explicit TTextGutter(TTextViewer* editor) : QWidget(editor), m_editor(editor) {}

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->paintGutter(event); }

private:
    TTextViewer* m_editor;
};

TTextViewer::TTextViewer(QWidget* parent)
    : QPlainTextEdit(parent), m_gutter(new TTextGutter(this)) {
    setReadOnly(true);
    setTextInteractionFlags(kReadOnlyCaret);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Reserves a strip as wide as the gutter so text starts to its right; resizeEvent places the
    // gutter in that strip.
    setViewportMargins(GutterWidth(), 0, 0, 0);
    setAccessibleName(QStringLiteral("Text preview"));
    connect(this, &QPlainTextEdit::updateRequest, this, &TTextViewer::updateGutter);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        const QPoint p = CaretPosition();
        Q_EMIT caretMoved(p.x(), p.y());
    });
}

QStringList TTextViewer::Lines() const {
    QStringList lines;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines.append(b.text());
    // An empty document still has one empty block, so "" gives no lines, while "a\n" gives the
    // blocks "a" and "", which are two lines.
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    return lines;
}

void TTextViewer::SetLines(const QStringList& lines) {
    SetText(lines.join(QLatin1Char('\n')));
}

void TTextViewer::SetText(const QString& text) {
    setPlainText(text);
}

void TTextViewer::AdoptDocument(QTextDocument* document) {
    QTextDocument* old = this->document();
    // A document is freed only if this control parents it and it is not the one being adopted.
    const bool ours = old && old != document && old->parent() == this;
    document->setParent(this);
    // The document was built without this control, so it gets the editor's font here.
    document->setDefaultFont(font());
    setDocument(document);
    if (ours)
        old->deleteLater();
}

QPoint TTextViewer::CaretPosition() const {
    const QTextCursor c = textCursor();
    // Both counts are zero-based, so the caret at the start of the third line gives (1, 3).
    return QPoint(c.positionInBlock() + 1, c.blockNumber() + 1);
}

void TTextViewer::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    m_gutter->setGeometry(QRect(r.left(), r.top(), GutterWidth(), r.height()));
}

void TTextViewer::updateGutter(const QRect& rect, int dy) {
    // On scrolling (dy not zero), the gutter's pixels are shifted; otherwise only the changed band
    // is repainted.
    if (dy)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
}

void TTextViewer::paintGutter(QPaintEvent* event) {
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    // The block geometry is in document coordinates, and contentOffset moves it to the viewport,
    // so top can be negative when the first block is partly scrolled off.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int h = fontMetrics().height();
    // Walks down from the first visible block until past the dirty rectangle; each block's top is
    // the previous block's bottom.
    while (block.isValid() && top <= event->rect().bottom()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, m_gutter->width() - 3, h, Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        block = block.next();
        top = bottom;
    }
}

// ---- the rich-text view ------------------------------------------------------------

TRichTextViewer::TRichTextViewer(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(kReadOnlyCaret | Qt::LinksAccessibleByMouse);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(QStringLiteral("Rich text preview"));
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        const QPoint p = CaretPosition();
        Q_EMIT caretMoved(p.x(), p.y());
    });
}

void TRichTextViewer::LoadRtfFile(const QString& fileName) {
    LoadRtf(readWhole(fileName), fileName);
}

void TRichTextViewer::LoadRtf(const QByteArray& rtf, const QString& source) {
    auto* doc = new QTextDocument(this);
    RtfReader reader;
    if (!reader.read(rtf, doc)) {
        // The document already has this control as its parent, so it is deleted at once rather
        // than left behind as a child.
        delete doc;
        throw EQRNFormatError(
            LangText(kCannotReadFile, "File %s cannot be read: %s", {source, reader.error()}));
    }
    AdoptDocument(doc);
}

QByteArray TRichTextViewer::Rtf() const {
    return RtfWriter::write(*document());
}

void TRichTextViewer::SaveRtfFile(const QString& fileName) {
    QString error;
    // Written with mode 0644; the helper's error message becomes the exception text.
    if (!platform::writeFileAtomic(fileName, RtfWriter::write(*document()), &error, 0644))
        throw EQRNFormatError(error);
}

void TRichTextViewer::AdoptDocument(QTextDocument* document) {
    // The control frees a document of its own when it gets another; one we
    // gave it earlier is ours to free, and only after it was replaced.
    QTextDocument* old = this->document();
    const bool ours = old && old != document && old->parent() == this;
    document->setParent(this);
    setDocument(document);
    if (ours)
        old->deleteLater();
    // Shows the new text from its top.
    moveCursor(QTextCursor::Start);
}

QPoint TRichTextViewer::CaretPosition() const {
    const QTextCursor c = textCursor();
    return QPoint(c.positionInBlock() + 1, c.blockNumber() + 1);
}

void TRichTextViewer::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    // A release that ends a text selection is not treated as a click on a link.
    if (event->button() != Qt::LeftButton || textCursor().hasSelection())
        return;
    const QString anchor = anchorAt(event->position().toPoint());
    if (!anchor.isEmpty())
        Q_EMIT urlClicked(QUrl(anchor));
}

// ---- the HTML view ---------------------------------------------------------------------

QString DecodeHtml(const QByteArray& bytes) {
    // Tries encoding detection from the data's leading bytes first, before any meta tag is looked
    // at.
    if (auto enc = QStringConverter::encodingForData(bytes))
        return QStringDecoder(*enc).decode(bytes);
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta[^>]+charset\s*=\s*["']?([A-Za-z0-9_\-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the first 4096 bytes are searched, read as Latin-1 so that every byte maps to one
    // character.
    const QRegularExpressionMatch m = meta.match(QString::fromLatin1(bytes.left(4096)));
    if (m.hasMatch()) {
        QStringDecoder decoder(m.captured(1).toLatin1().constData());
        // An unknown charset name gives an invalid decoder, and the bytes then fall through to
        // UTF-8.
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

THtmlViewer::THtmlViewer(QWidget* parent) : QTextBrowser(parent) {
    // Links are not followed inside the preview: a click on one says where it
    // points in the status line, as hovering does.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setAccessibleName(QStringLiteral("HTML preview"));
    connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            [this](const QUrl& url) { Q_EMIT statusText(url.toString()); });
}

void THtmlViewer::Navigate(const QString& fileName) {
    ShowHtml(DecodeHtml(readWhole(fileName)), fileName);
}

void THtmlViewer::ShowHtml(const QString& html, const QString& fileName) {
    // Clears the old page first, so its resources don't linger before the new base is set.
    document()->clear();
    const QUrl base = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
    document()->setBaseUrl(base);
    // The search paths let bare resource names resolve in the page's folder.
    setSearchPaths({QFileInfo(fileName).absolutePath()});
    setHtml(html);
}

QVariant THtmlViewer::loadResource(int type, const QUrl& name) {
    // Only local files: a page never makes the preview reach out to a server.
    QUrl url = name;
    // Relative names resolve against the base URL that ShowHtml set.
    if (url.isRelative())
        url = document()->baseUrl().resolved(url);
    if (!url.isLocalFile())
        return QVariant();
    // Refuses HTML resources, so a page can't pull in another page.
    if (type == QTextDocument::HtmlResource)
        return QVariant();
    QFile file(url.toLocalFile());
    // Pictures of a local page are small; a huge file is not a resource to read.
    if (file.size() > kMaxPictureFileBytes || !file.open(QIODevice::ReadOnly))
        return QVariant();
    return file.readAll();
}

} // namespace tessaro
