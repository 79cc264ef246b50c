/*
 * Serialises a QTextDocument to RTF in two passes. Writer first scans every fragment to build the
 * font table, with the document's default font at index 0, and the colour table. It then walks the
 * blocks, writing a \pard paragraph format per block, one braced group per fragment, and a
 * HYPERLINK field around each stretch of fragments that share an anchor. The header with both
 * tables is built after the body and the body is appended to it, so every index handed out while
 * writing the body is already in a table. Each write call uses a fresh Writer, so no tables carry
 * over between documents.
 */
#include "richtext/rtfwriter.h"

#include "richtext/rtfreader.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QVariant>

#include <cmath>

namespace tessaro {

namespace {

// RTF measures in twips; at 96 pixels per inch and 1440 twips per inch, one pixel is 15 twips.
constexpr double kTwipsPerPixel = 15.0;

// An empty result means the format names no family, and writeFragment maps that to font 0.
QString familyOf(const QTextCharFormat& f) {
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

// Rounds to the nearest twip, e.g. 10.5 px gives 157.5, which rounds to 158.
int twips(double px) {
    return int(std::lround(px * kTwipsPerPixel));
}

class Writer {
public:
    explicit Writer(const QTextDocument& doc) : m_doc(doc) {}

    QByteArray run() {
        collectTables();
        QByteArray body;
        body.reserve(m_doc.characterCount() * 2 + 256);
        const int blocks = m_doc.blockCount();
        int index = 0;
        // index counts blocks so that the last one can be recognised by comparing it with
        // blockCount.
        for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next(), ++index) {
            writeBlockFormat(body, b.blockFormat());
            QString link;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                if (!frag.isValid())
                    continue;
                const QTextCharFormat cf = frag.charFormat();
                const QString href = cf.isAnchor() ? cf.anchorHref() : QString();
                // A change of href closes the open field group and opens a new one, so adjacent
                // fragments with the same link share one field. For example, fragments A and B
                // linking to x followed by unlinked C give one field around A and B, closed before
                // C.
                if (href != link) {
                    if (!link.isEmpty())
                        body += "}}";
                    link = href;
                    if (!link.isEmpty()) {
                        body += "{\\field{\\*\\fldinst HYPERLINK \"";
                        // inField is true because the target sits inside a quoted field
                        // instruction, where tabs stay raw and line breaks are dropped rather than
                        // turned into control words.
                        appendText(body, link, true);
                        body += "\"}{\\fldrslt ";
                    }
                }
                writeFragment(body, frag);
            }
            // Closes a field still open at the end of the block, so a link never spans a \par.
            if (!link.isEmpty())
                body += "}}";
            // Example: with two blocks where the second holds only its separator (length 1), \par
            // follows the first for being not last and the second for being empty.
            const bool last = index == blocks - 1;
            // The reader drops the mark that ends the document, so an empty last
            // paragraph needs one of its own.
            if (!last || (b.length() <= 1 && blocks > 1))
                body += "\\par\n";
        }

        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i) {
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            appendText(out, m_fonts.at(i), true);
            out += ";}";
        }
        // The leading ';' is an empty entry 0, so m_colors[i] is written as colour index i + 1.
        out += "}\n{\\colortbl;";
        for (const QColor& c : m_colors)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" +
                   QByteArray::number(c.green()) + "\\blue" + QByteArray::number(c.blue()) + ';';
        out += "}\n";
        out += body;
        out += "}\n";
        return out;
    }

private:
    void collectTables() {
        m_fonts.append(m_doc.defaultFont().family());
        m_fontIndex.insert(m_fonts.first(), 0);
        for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat cf = it.fragment().charFormat();
                const QString family = familyOf(cf);
                // Empty families are skipped, and m_fontIndex keeps each family to one table
                // entry.
                if (!family.isEmpty() && !m_fontIndex.contains(family)) {
                    m_fontIndex.insert(family, int(m_fonts.size()));
                    m_fonts.append(family);
                }
                // Only colours the format sets explicitly are registered; unset brushes leave the
                // reader's automatic colour.
                if (cf.hasProperty(QTextFormat::ForegroundBrush))
                    colorIndex(cf.foreground().color());
                if (cf.hasProperty(QTextFormat::BackgroundBrush))
                    colorIndex(cf.background().color());
            }
        }
    }

    int colorIndex(const QColor& c) {
        // Alpha is masked off, so colours that differ only in alpha share one entry; only red,
        // green and blue are written.
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        auto it = m_colorIndex.constFind(rgb);
        if (it != m_colorIndex.constEnd())
            return *it;
        m_colors.append(c);
        const int index = int(m_colors.size()); // entry 0 is "automatic"
        m_colorIndex.insert(rgb, index);
        return index;
    }

    void writeBlockFormat(QByteArray& out, const QTextBlockFormat& f) {
        out += "\\pard";
        // Centre is tested first, then justify, then right; left, leading and no alignment all
        // give \ql.
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            out += "\\qc";
        else if (a & Qt::AlignJustify)
            out += "\\qj";
        else if (a & (Qt::AlignRight))
            out += "\\qr";
        else
            out += "\\ql";
        // Zero values are omitted. Pixel values become twips, e.g. a left margin of 20 px gives
        // \li300.
        auto num = [&](const char* word, double px) {
            const int t = twips(px);
            if (t != 0)
                out += QByteArray("\\") + word + QByteArray::number(t);
        };
        num("li", f.leftMargin());
        num("ri", f.rightMargin());
        num("fi", f.textIndent());
        num("sb", f.topMargin());
        num("sa", f.bottomMargin());
        // The space ends the last control word so the following text is not read as part of it.
        out += ' ';
    }

    void writeFragment(QByteArray& out, const QTextFragment& frag) {
        const QTextCharFormat cf = frag.charFormat();
        // \plain resets character formatting, so each group states its formatting in full and the
        // braces keep it from leaking to the next run.
        out += "{\\plain";
        const QString family = familyOf(cf);
        // Every family was registered by collectTables, and an empty family falls back to the
        // default font 0.
        out += "\\f" + QByteArray::number(family.isEmpty() ? 0 : m_fontIndex.value(family));
        // \fs counts half-points, e.g. 10.5 pt gives \fs21.
        if (cf.fontPointSize() > 0)
            out += "\\fs" + QByteArray::number(int(std::lround(cf.fontPointSize() * 2)));
        // Weights above Medium, i.e. DemiBold and heavier, are written as bold.
        if (cf.fontWeight() > QFont::Medium)
            out += "\\b";
        if (cf.fontItalic())
            out += "\\i";
        if (cf.fontUnderline())
            out += "\\ul";
        if (cf.fontStrikeOut())
            out += "\\strike";
        if (cf.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            out += "\\super";
        else if (cf.verticalAlignment() == QTextCharFormat::AlignSubScript)
            out += "\\sub";
        if (cf.hasProperty(QTextFormat::ForegroundBrush))
            out += "\\cf" + QByteArray::number(colorIndex(cf.foreground().color()));
        if (cf.hasProperty(QTextFormat::BackgroundBrush)) {
            // The same colour index goes to both \highlight and \cb.
            const QByteArray n = QByteArray::number(colorIndex(cf.background().color()));
            out += "\\highlight" + n + "\\cb" + n;
        }
        out += ' ';
        // An image fragment's text is the object replacement character, so the picture is written
        // in its place.
        if (cf.isImageFormat())
            writeImage(out, cf.toImageFormat());
        else
            appendText(out, frag.text(), false);
        out += '}';
    }

    void writeImage(QByteArray& out, const QTextImageFormat& f) {
        // Only resources held as raw bytes are written, and their type is recognised from the PNG
        // or JPEG signature; anything else leaves an empty run group.
        const QVariant res = m_doc.resource(QTextDocument::ImageResource, QUrl(f.name()));
        if (res.typeId() != QMetaType::QByteArray)
            return;
        const QByteArray data = res.toByteArray();
        const bool png = data.startsWith("\x89PNG");
        const bool jpeg = data.startsWith("\xFF\xD8");
        if (!png && !jpeg)
            return;
        out += png ? "{\\pict\\pngblip" : "{\\pict\\jpegblip";
        // A size goal is written only when both dimensions are positive.
        if (f.width() > 0 && f.height() > 0)
            out += "\\picwgoal" + QByteArray::number(twips(f.width())) + "\\pichgoal" +
                   QByteArray::number(twips(f.height()));
        out += '\n';
        // Hex is split into lines of 128 digits, which is 64 picture bytes per line.
        const QByteArray hex = data.toHex();
        for (qsizetype i = 0; i < hex.size(); i += 128) {
            out += hex.mid(i, 128);
            out += '\n';
        }
        out += '}';
    }

    // `inField` keeps line separators and tabs as plain characters.
    static void appendText(QByteArray& out, const QString& text, bool inField) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            switch (c) {
            case '\\':
                out += "\\\\";
                continue;
            case '{':
                out += "\\{";
                continue;
            case '}':
                out += "\\}";
                continue;
            // Outside fields a tab becomes the \tab control word.
            case '\t':
                out += inField ? "\t" : "\\tab ";
                continue;
            // Paragraph separators, line separators and newlines become \line in text and are
            // dropped in field text.
            case 0x2028:
            case 0x2029:
            case '\n':
                if (!inField)
                    out += "\\line ";
                continue;
            case 0x00A0:
                out += "\\~";
                continue;
            case 0x00AD:
                out += "\\-";
                continue;
            case 0x2011:
                out += "\\_";
                continue;
            case 0xFFFC: // object replacement without an image
                continue;
            default:
                break;
            }
            // Other control characters below 0x20 are dropped.
            if (c >= 0x20 && c < 0x80) {
                out += char(c);
            } else if (c >= 0x80) {
                out += "\\u" + QByteArray::number(c > 0x7FFF ? int(c) - 65536 : int(c)) + '?';
            }
        }
    }

    const QTextDocument& m_doc;
    // The position in m_fonts is the RTF font number; m_fontIndex maps each family back to that
    // position.
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    // Holds the colour table entries from index 1 on; m_colorIndex maps each 24-bit RGB value to
    // its index.
    QList<QColor> m_colors;
    QHash<QRgb, int> m_colorIndex;
};

} // namespace

QByteArray RtfWriter::write(const QTextDocument& document) {
    return Writer(document).run();
}

} // namespace tessaro
