/*
 * Fills a QTextDocument from RTF by running RtfParser with a sink that turns each callback into
 * QTextCursor edits. Each text run takes a character format built from the parser's state at the
 * time of the call, and paragraph formats have their twips converted to pixels. Pictures are
 * stored as document resources named with an "rtfimage:" prefix and then inserted as images.
 * read() clears the document and turns undo off during the import.
 */
#include "richtext/rtfreader.h"

#include "richtext/rtfparser.h"

#include <QFont>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace tessaro {

namespace {

// 1440 twips per inch at 96 pixels per inch gives 15.
constexpr double kTwipsPerPixel = 15.0; // 96 dpi

class DocumentSink final : public RtfSink {
public:
    // The cursor starts at the start of the document, which read() has just cleared.
    explicit DocumentSink(QTextDocument* doc) : m_doc(doc), m_cursor(doc) {}

    void text(const QString& run, const RtfParser& parser) override {
        m_cursor.insertText(run, format(parser));
    }
    void paragraphBreak() override { m_cursor.insertBlock(); }
    // The parser sends this when a paragraph ends, while the cursor is still in that block, so the
    // format lands on the right block. Zero values are left unset.
    void paragraphFormat(const RtfParaState& p) override {
        QTextBlockFormat f;
        switch (p.align) {
        case RtfParaState::Left:
            f.setAlignment(Qt::AlignLeft);
            break;
        case RtfParaState::Center:
            f.setAlignment(Qt::AlignHCenter);
            break;
        case RtfParaState::Right:
            f.setAlignment(Qt::AlignRight);
            break;
        case RtfParaState::Justify:
            f.setAlignment(Qt::AlignJustify);
            break;
        }
        if (p.leftIndent)
            f.setLeftMargin(p.leftIndent / kTwipsPerPixel);
        if (p.rightIndent)
            f.setRightMargin(p.rightIndent / kTwipsPerPixel);
        if (p.firstIndent)
            f.setTextIndent(p.firstIndent / kTwipsPerPixel);
        if (p.spaceBefore)
            f.setTopMargin(p.spaceBefore / kTwipsPerPixel);
        if (p.spaceAfter)
            f.setBottomMargin(p.spaceAfter / kTwipsPerPixel);
        m_cursor.setBlockFormat(f);
    }
    // A line break becomes a U+2028 line separator inside the current block.
    void lineBreak() override { m_cursor.insertText(QString(QChar::LineSeparator)); }
    void image(const QByteArray& data, bool png, int widthTwips, int heightTwips,
               const RtfParser& parser) override {
        // Names are numbered per import, for example "rtfimage:1.png", and isImageResource
        // recognizes them by the prefix.
        const QString name = QStringLiteral("rtfimage:%1.%2")
                                 .arg(++m_images)
                                 .arg(png ? QLatin1String("png") : QLatin1String("jpg"));
        m_doc->addResource(QTextDocument::ImageResource, QUrl(name), data);
        QTextImageFormat f;
        f.merge(format(parser));
        f.setName(name);
        // The size is set only when both dimensions are positive; otherwise the image's own size
        // is used.
        if (widthTwips > 0 && heightTwips > 0) {
            f.setWidth(widthTwips / kTwipsPerPixel);
            f.setHeight(heightTwips / kTwipsPerPixel);
        }
        m_cursor.insertImage(f);
    }

private:
    QTextCharFormat format(const RtfParser& parser) {
        const RtfCharState& s = parser.charState();
        QTextCharFormat f;
        // Font -1 means the document's default font.
        const RtfFont* font = parser.font(s.font < 0 ? parser.defaultFont() : s.font);
        if (font && !font->name.isEmpty())
            f.setFontFamilies(QStringList{font->name});
        // RTF sizes are in half-points, so 24 becomes 12 pt.
        f.setFontPointSize(s.halfPoints / 2.0);
        if (s.bold)
            f.setFontWeight(QFont::Bold);
        if (s.italic)
            f.setFontItalic(true);
        if (s.underline)
            f.setFontUnderline(true);
        if (s.strike)
            f.setFontStrikeOut(true);
        if (s.vertical > 0)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (s.vertical < 0)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        // An invalid colour, such as index 0 in the usual colour table, leaves the colour unset.
        if (const QColor c = parser.color(s.foreground); c.isValid())
            f.setForeground(c);
        if (const QColor c = parser.color(s.background); c.isValid())
            f.setBackground(c);
        if (s.link >= 0 && size_t(s.link) < parser.links().size()) {
            f.setAnchor(true);
            f.setAnchorHref(parser.links()[size_t(s.link)]);
        }
        return f;
    }

    QTextDocument* m_doc;
    QTextCursor m_cursor;
    int m_images = 0;
};

} // namespace

bool RtfReader::isImageResource(const QString& name) {
    return name.startsWith(QLatin1String("rtfimage:"));
}

bool RtfReader::read(const QByteArray& rtf, QTextDocument* document) {
    document->clear();
    m_error.clear();
    DocumentSink sink(document);
    RtfParser parser;
    // Undo is off during the import and is restored afterwards, so the whole import does not
    // become undo steps.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    const bool ok = parser.parse(rtf, sink);
    document->setUndoRedoEnabled(undo);
    if (!ok)
        m_error = parser.error();
    return ok;
}

} // namespace tessaro
