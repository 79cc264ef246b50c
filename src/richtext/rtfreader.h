#pragma once
// Reads RTF into a QTextDocument: one block per paragraph, a QTextCharFormat per
// run, line breaks as U+2028, PNG/JPEG pictures as image resources.

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace tessaro {

class RtfReader {
public:
    // Replaces the content of `document`. False (with error()) only when `rtf` is
    // not an RTF document; damaged documents give what could be read.
    bool read(const QByteArray& rtf, QTextDocument* document);
    QString error() const { return m_error; }

    // Pictures are stored under this URL scheme: "rtfimage:N.png" / "rtfimage:N.jpg",
    // with the file bytes as the resource.
    static bool isImageResource(const QString& name);

private:
    QString m_error;
};

} // namespace tessaro
