#include "richtext/richtextconverter.h"

#include "richtext/rtfparser.h"
#include "richtext/rtfreader.h"
#include "richtext/rtfwriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tessaro {

struct RichTextConverter::Data {
    QTextDocument document;
    QString error;
};

RichTextConverter::RichTextConverter() : d(std::make_unique<Data>()) {
    d->document.setUndoRedoEnabled(false);
}

RichTextConverter::~RichTextConverter() = default;

bool RichTextConverter::loadRtf(const QByteArray& rtf) {
    RtfReader reader;
    const bool ok = reader.read(rtf, &d->document);
    d->error = reader.error();
    return ok;
}

QString RichTextConverter::error() const {
    return d->error;
}

QByteArray RichTextConverter::saveRtf() const {
    return RtfWriter::write(d->document);
}

QString RichTextConverter::plainText() const {
    QString out;
    out.reserve(d->document.characterCount());
    for (QTextBlock b = d->document.begin(); b.isValid(); b = b.next()) {
        if (b != d->document.begin())
            out.append(QLatin1Char('\n'));
        const QString text = b.text();
        for (QChar c : text) {
            if (c == QChar::LineSeparator)
                out.append(QLatin1Char('\n'));
            else if (c != QChar::ObjectReplacementCharacter)
                out.append(c);
        }
    }
    return out;
}

int RichTextConverter::lineCount() const {
    int lines = 0;
    for (QTextBlock b = d->document.begin(); b.isValid(); b = b.next())
        lines += 1 + int(b.text().count(QChar::LineSeparator));
    return lines;
}

int RichTextConverter::characterCount() const {
    // The document's final paragraph mark is not part of its text.
    return d->document.characterCount() - 1;
}

QChar RichTextConverter::characterAt(int position) const {
    if (position < 0 || position >= characterCount())
        return {};
    const QChar c = d->document.characterAt(position);
    if (c == QChar::ParagraphSeparator)
        return QLatin1Char('\n');
    if (c == QChar::LineSeparator)
        return QLatin1Char('\v');
    return c;
}

void RichTextConverter::replaceCharacter(int position, const QString& text) {
    if (position < 0 || position >= characterCount())
        return;
    QTextCursor cursor(&d->document);
    cursor.setPosition(position + 1);
    // The format of the character before the cursor, i.e. the one replaced.
    const QTextCharFormat format = cursor.charFormat();
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    QString replacement = text;
    replacement.replace(QLatin1Char('\v'), QChar::LineSeparator);
    cursor.insertText(replacement, format);
}

QTextDocument* RichTextConverter::document() const {
    return &d->document;
}

QString RichTextConverter::plainTextOf(const QByteArray& rtf, int* lines, QString* error) {
    RtfPlainTextSink sink;
    sink.out.reserve(rtf.size());
    RtfParser parser;
    const bool ok = parser.parse(rtf, sink);
    if (error)
        *error = ok ? QString() : parser.error();
    if (lines)
        *lines = sink.breaks + 1;
    sink.out.squeeze();
    return sink.out;
}

} // namespace tessaro
