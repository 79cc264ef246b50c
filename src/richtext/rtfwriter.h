#pragma once
// Writes a QTextDocument as RTF 1.x that RtfReader and common word processors
// read back with the same text and formatting: \ansicpg1252 with \uN? for every
// non-ASCII character, a font and a colour table, character formatting per run,
// paragraph alignment, indents and spacing, hyperlinks as fields, PNG/JPEG
// pictures as \pict.

#include <QByteArray>

class QTextDocument;

namespace tessaro {

class RtfWriter {
public:
    static QByteArray write(const QTextDocument& document);
};

} // namespace tessaro
