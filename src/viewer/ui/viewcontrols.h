#pragma once
// The preview's viewing controls other than the graphics view: a read-only
// plain-text editor with a line gutter, a read-only rich-text view over our
// RTF reader and writer, and a read-only HTML view that never fetches anything
// from the network and runs no scripts.

#include "viewer/formats/qrnformatsviews.h"

#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QTextEdit>

class QTextDocument;

namespace tessaro {

class TTextViewer : public QPlainTextEdit, public TTextEditorView {
    Q_OBJECT
public:
    explicit TTextViewer(QWidget* parent = nullptr);

    QStringList Lines() const override;
    void SetLines(const QStringList& lines) override;
    // The whole text at once.
    void SetText(const QString& text);
    // Takes over a document built elsewhere (the loader thread) with a
    // plain-text layout; it must live in this control's thread already.
    void AdoptDocument(QTextDocument* document);

    int GutterWidth() const { return 30; }
    // Column and line of the caret, both from 1.
    QPoint CaretPosition() const;

Q_SIGNALS:
    void caretMoved(int column, int line);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TTextGutter;
    void paintGutter(QPaintEvent* event);
    void updateGutter(const QRect& rect, int dy);

    QWidget* m_gutter;
};

class TRichTextViewer : public QTextEdit, public TRichTextView {
    Q_OBJECT
public:
    explicit TRichTextViewer(QWidget* parent = nullptr);

    // Throws EQRNFormatError when the file can't be read or is no RTF.
    void LoadRtfFile(const QString& fileName) override;
    // Throws EQRNFormatError when the file can't be written.
    void SaveRtfFile(const QString& fileName) override;
    void LoadRtf(const QByteArray& rtf, const QString& source) override;
    QByteArray Rtf() const override;
    // Takes over a document built elsewhere (the loader thread); it must live
    // in this control's thread already.
    void AdoptDocument(QTextDocument* document);
    QPoint CaretPosition() const;

Q_SIGNALS:
    void caretMoved(int column, int line);
    // A link in the text was clicked.
    void urlClicked(const QUrl& url);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class THtmlViewer : public QTextBrowser, public TBrowserView {
    Q_OBJECT
public:
    explicit THtmlViewer(QWidget* parent = nullptr);

    // Shows a local file. Pictures and style sheets come only from local files;
    // nothing is fetched from the network.
    void Navigate(const QString& fileName) override;
    // The page's text already read, with the folder its relative links mean.
    void ShowHtml(const QString& html, const QString& fileName);

    QVariant loadResource(int type, const QUrl& name) override;

Q_SIGNALS:
    void statusText(const QString& text);
};

// Decodes HTML bytes the way a browser would for a local file: a byte-order
// mark or a meta charset, else UTF-8.
QString DecodeHtml(const QByteArray& bytes);

} // namespace tessaro
