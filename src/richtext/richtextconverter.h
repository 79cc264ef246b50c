#pragma once
// The hidden rich-text control of the clip store: loads RTF into a QTextDocument,
// gives its plain text and line count, replaces single characters keeping their
// formatting, and saves the document back as RTF. No widgets.

#include <QByteArray>
#include <QString>

#include <memory>

class QTextDocument;

namespace tessaro {

class RichTextConverter {
public:
    RichTextConverter();
    ~RichTextConverter();
    RichTextConverter(const RichTextConverter&) = delete;
    RichTextConverter& operator=(const RichTextConverter&) = delete;

    // Replaces the document with `rtf`. Damaged input yields what could be read;
    // false only when nothing usable was found (error() says why).
    bool loadRtf(const QByteArray& rtf);
    QString error() const;
    QByteArray saveRtf() const;

    // Paragraphs and line breaks as "\n", tabs as tabs, no trailing newline.
    QString plainText() const;
    // Lines as the control counts them: paragraphs plus forced line breaks, no wrap.
    int lineCount() const;

    // Character positions of the document's text, paragraph ends included
    // (they read as '\n'; a forced line break reads as '\v').
    int characterCount() const;
    QChar characterAt(int position) const;
    // Replaces the character at `position` with `text`, in that character's format.
    void replaceCharacter(int position, const QString& text);

    QTextDocument* document() const;

    // The plain text and line count of `rtf` as loadRtf() + plainText() +
    // lineCount() would give them, without building a document (much faster).
    // Not RTF: empty text, one line, and `error` says why.
    static QString plainTextOf(const QByteArray& rtf, int* lines = nullptr,
                               QString* error = nullptr);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace tessaro
