#pragma once
// The RTF tokenizer and destination state machine shared by the document reader
// and the plain-text fast path. It resolves groups, destinations, code pages,
// \uN fallbacks, fields, tables and pictures, and hands the result to a sink as
// runs of text in one formatting, paragraph breaks, line breaks and pictures.

#include "richtext/rtfcodepage.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

struct RtfCharState {
    int font = -1;       // font number; -1 = the document's default font
    int halfPoints = 24; // \fs
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0;   // 1 superscript, -1 subscript
    int foreground = 0; // colour table index; 0 = automatic
    int background = 0; // colour table index; 0 = none
    int link = -1;      // index into RtfParser::links() while inside a hyperlink result
};

struct RtfParaState {
    enum Align : quint8 { Left, Center, Right, Justify };
    Align align = Left;
    bool inTable = false;
    // twips
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
};

struct RtfFont {
    QString name;
    int codePage = 0; // 0 = the document's code page
};

class RtfParser;

// Receives the document in reading order. text() runs are formatted by
// parser.charState() as it is at the time of the call.
class RtfSink {
public:
    virtual ~RtfSink() = default;
    virtual void text(const QString& run, const RtfParser& parser) = 0;
    // A new paragraph starts after the current one.
    virtual void paragraphBreak() = 0;
    // Applies to the current paragraph (RTF states them when the paragraph ends).
    virtual void paragraphFormat(const RtfParaState&) {}
    virtual void lineBreak() = 0;
    virtual void image(const QByteArray& /*data*/, bool /*png*/, int /*widthTwips*/,
                       int /*heightTwips*/, const RtfParser&) {}
};

class RtfParser {
public:
    // Deeper groups are skipped as a whole, so nesting costs no memory.
    static constexpr int kMaxDepth = 256;

    // Returns false (with error()) when `rtf` is not an RTF document at all.
    bool parse(const QByteArray& rtf, RtfSink& sink);
    QString error() const { return m_error; }

    const RtfCharState& charState() const { return m_group.chr; }
    const RtfFont* font(int number) const;
    int defaultFont() const { return m_defaultFont; }
    // Invalid colour = automatic / none.
    QColor color(int index) const;
    const std::vector<QString>& links() const { return m_links; }

private:
    enum class Dest : quint8 { Text, Skip, FontTable, ColorTable, FieldInst, Pict, Shape };
    struct Group {
        RtfCharState chr;
        RtfParaState para;
        Dest dest = Dest::Text;
        int uc = 1;
        int field = -1;
    };
    struct Field {
        QString instruction;
    };

    void run();
    void openGroup();
    void closeGroup();
    void skipGroup();
    void controlWord();
    void controlSymbol(char c);
    void handleWord(const char* name, int len, bool hasParam, int param);
    void rawText();
    void appendByte(unsigned char b);
    void appendUnicode(char32_t cp);
    void appendChar(char32_t cp);
    void appendOutput(QChar c);
    void startContent();
    void flushRun();
    void flushBytes();
    void flushSurrogate();
    void setDest(Dest d);
    void paragraph();
    void cell();
    void row();
    void finishPicture();
    void finishFontEntry();
    const RtfCodePage& page();

    QByteArray m_data;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    RtfSink* m_sink = nullptr;
    QString m_error;

    Group m_group;
    std::vector<Group> m_stack;
    bool m_done = false;
    bool m_starPending = false;
    int m_skipChars = 0;
    char16_t m_pendingHigh = 0;

    int m_docCodePage = 1252;
    int m_defaultFont = 0;
    std::shared_ptr<const RtfCodePage> m_page;
    bool m_pageValid = false;

    QString m_run;
    QByteArray m_bytes; // pending double-byte text

    bool m_pendingBreak = false;
    bool m_breakInCell = false;
    bool m_cellStarted = false;
    bool m_rowStarted = false;
    int m_pendingCells = 0;
    bool m_paragraphOpen = false;
    int m_footnoteMarks = 0;

    QHash<int, RtfFont> m_fonts;
    int m_fontEntry = -1; // font number while reading the font table
    std::vector<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;

    std::vector<Field> m_fields;
    std::vector<QString> m_links;

    // picture being read
    QByteArray m_pict;
    int m_pictNibble = -1;
    int m_pictKind = 0; // 1 png, 2 jpeg
    int m_picw = 0, m_pich = 0, m_picwGoal = 0, m_pichGoal = 0;
    int m_picScaleX = 100, m_picScaleY = 100;
};

// The plain text and line count without building a document.
class RtfPlainTextSink final : public RtfSink {
public:
    void text(const QString& run, const RtfParser&) override { out.append(run); }
    void paragraphBreak() override {
        out.append(QLatin1Char('\n'));
        ++breaks;
    }
    void lineBreak() override {
        out.append(QLatin1Char('\n'));
        ++breaks;
    }
    QString out;
    int breaks = 0;
};

} // namespace tessaro
