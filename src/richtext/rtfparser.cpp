#include "richtext/rtfparser.h"

#include "richtext/rtfkeywords.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace tessaro {

using rtf::keywords;
using rtf::Kw;

namespace {

// Control words longer than this are dropped once their parameter has been read.
constexpr int kMaxWordLength = 32;
constexpr int kMaxFieldInstruction = 2048;
constexpr int kMaxFontName = 256;

// Parameters arrive capped at 2^40 in magnitude, and this maps them into int. INT_MIN is excluded,
// so every result can be negated within int. Example: \fs99999999999 caps at 2^40 and becomes
// INT_MAX.
int clampParam(qint64 v) {
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min() + 1,
                                  std::numeric_limits<int>::max()));
}

// Gives 0 to 15 for a hex digit and -1 for anything else; callers test for a negative result.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Field instruction `HYPERLINK "url" \l "anchor"` -> link target, or empty.
QString hyperlinkTarget(const QString& instruction) {
    const QString s = instruction.trimmed();
    if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QString url, anchor;
    bool nextIsAnchor = false;
    // Scanning starts right after the nine letters of "HYPERLINK".
    qsizetype i = 9;
    while (i < s.size()) {
        if (s.at(i).isSpace()) {
            ++i;
            continue;
        }
        QString token;
        if (s.at(i) == QLatin1Char('"')) {
            const qsizetype close = s.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote takes the rest of the instruction as the token.
            token = s.mid(i + 1, close < 0 ? -1 : close - i - 1);
            i = close < 0 ? s.size() : close + 1;
        } else {
            qsizetype j = i;
            while (j < s.size() && !s.at(j).isSpace())
                ++j;
            token = s.mid(i, j - i);
            i = j;
            // Only \l makes the following token the anchor; any other switch clears that flag.
            if (token.startsWith(QLatin1Char('\\'))) {
                nextIsAnchor = token == QLatin1String("\\l");
                continue;
            }
        }
        if (nextIsAnchor)
            anchor = token;
        else if (url.isEmpty())
            url = token;
        nextIsAnchor = false;
    }
    if (!anchor.isEmpty())
        url += QLatin1Char('#') + anchor;
    return url;
}

} // namespace

// Returns a pointer into m_fonts, or null for a number that the font table did not define.
const RtfFont* RtfParser::font(int number) const {
    auto it = m_fonts.constFind(number);
    return it == m_fonts.constEnd() ? nullptr : &*it;
}

// Any index outside the table gives an invalid QColor. Example: {\colortbl;\red255\green0\blue0;}
// builds [invalid, red], so \cf0 is automatic and \cf1 is red.
QColor RtfParser::color(int index) const {
    if (index < 0 || size_t(index) >= m_colors.size())
        return {};
    return m_colors[size_t(index)];
}

bool RtfParser::parse(const QByteArray& rtf, RtfSink& sink) {
    // The parser holds the input, so m_p and m_end stay valid for the whole parse.
    m_data = rtf;
    m_p = m_data.constData();
    m_end = m_p + m_data.size();
    m_sink = &sink;
    m_error.clear();

    // A UTF-8 byte order mark and leading whitespace are skipped before the "{\rtf" check.
    if (m_end - m_p >= 3 && std::string_view(m_p, 3) == "\xEF\xBB\xBF")
        m_p += 3;
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n'))
        ++m_p;
    if (m_end - m_p < 5 || std::string_view(m_p, 5) != "{\\rtf") {
        m_error = m_data.isEmpty() ? QStringLiteral("The data is empty.")
                                   : QStringLiteral("The data is not RTF: it does not start "
                                                    "with {\\rtf.");
        return false;
    }
    // run() stops at the close of the root group or at the end of the data. Unclosed groups are
    // tolerated, and whatever text is pending is flushed afterwards.
    run();
    flushRun();
    // A high surrogate still waiting for its pair at the end becomes U+FFFD.
    if (m_pendingHigh) {
        m_pendingHigh = 0;
        appendOutput(QChar(0xFFFD));
        flushRun();
    }
    // Paragraph formats go out when a paragraph ends, so a last paragraph without \par gets its
    // format here.
    if (m_paragraphOpen)
        m_sink->paragraphFormat(m_group.para);
    return true;
}

void RtfParser::run() {
    while (m_p < m_end && !m_done) {
        const char c = *m_p;
        switch (c) {
        case '{':
            ++m_p;
            openGroup();
            break;
        case '}':
            ++m_p;
            closeGroup();
            break;
        case '\\':
            ++m_p;
            // A backslash as the last byte ends the parse.
            if (m_p >= m_end)
                return;
            // A letter starts a control word; any other character is a one-character control
            // symbol and is consumed here.
            if (isLetter(*m_p))
                controlWord();
            else
                controlSymbol(*m_p++);
            break;
        // Bare CR and LF carry no meaning in RTF. Only a backslash followed by a newline marks a
        // paragraph.
        case '\r':
        case '\n':
            ++m_p;
            break;
        default:
            rawText();
            break;
        }
    }
}

void RtfParser::openGroup() {
    flushRun();
    m_skipChars = 0;
    m_starPending = false;
    // Past kMaxDepth the whole group is skipped without a push, so m_stack never holds more than
    // 256 entries. skipGroup consumes the group's '}', so nothing is popped for it.
    if (int(m_stack.size()) >= kMaxDepth) {
        skipGroup();
        return;
    }
    // The parent's state is saved, and m_group carries on unchanged as the child's state, so the
    // child inherits everything.
    m_stack.push_back(m_group);
}

void RtfParser::closeGroup() {
    flushRun();
    m_skipChars = 0;
    m_starPending = false;
    // A picture is emitted only when the group that started \pict closes, which is the Pict group
    // whose parent is not Pict. Its subgroups inherit Pict, and closing them emits nothing.
    if (m_group.dest == Dest::Pict && !m_stack.empty() && m_stack.back().dest != Dest::Pict)
        finishPicture();
    else if (m_group.dest == Dest::FontTable)
        finishFontEntry();
    if (m_stack.empty()) {
        // The root group is the document; anything after it is not.
        m_done = true;
        return;
    }
    // The restored state may name another font, so m_pageValid is cleared to make the next byte
    // resolve the code page again.
    m_group = m_stack.back();
    m_stack.pop_back();
    m_pageValid = false;
    // Popping to an empty stack means this '}' matched the document's opening '{'.
    if (m_stack.empty())
        m_done = true; // the root group is closed
}

// Skips the rest of the group just opened, honouring escapes and \bin data so
// that braces inside them do not count.
void RtfParser::skipGroup() {
    // Depth starts at 1 because the opening '{' has already been consumed. The loop ends after the
    // matching '}' or at the end of the data.
    qint64 depth = 1;
    while (m_p < m_end) {
        const char c = *m_p++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                break;
        } else if (c == '\\' && m_p < m_end) {
            if (!isLetter(*m_p)) {
                ++m_p;
                continue;
            }
            const char* word = m_p;
            while (m_p < m_end && isLetter(*m_p))
                ++m_p;
            // In a skipped group, \binN jumps over N raw bytes, capped at the data left. A
            // negative N skips nothing.
            const bool isBin = m_p - word == 3 && std::string_view(word, 3) == "bin";
            bool neg = false;
            if (m_p < m_end && *m_p == '-') {
                neg = true;
                ++m_p;
            }
            qint64 n = 0;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
                // The cap keeps long digit strings from overflowing.
                n = std::min<qint64>(n * 10 + (*m_p - '0'), qint64(1) << 40);
                ++m_p;
            }
            // The one delimiting space belongs to the control word.
            if (m_p < m_end && *m_p == ' ')
                ++m_p;
            if (isBin && !neg)
                m_p += std::min<qint64>(n, m_end - m_p);
        }
    }
}

void RtfParser::controlWord() {
    const char* name = m_p;
    while (m_p < m_end && isLetter(*m_p))
        ++m_p;
    const int len = int(m_p - name);
    bool hasParam = false;
    bool neg = false;
    // A '-' counts as a sign only when a digit follows it, so in "\li-x" the '-' is left to be
    // read as text.
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && m_p[1] >= '0' && m_p[1] <= '9') {
        neg = true;
        ++m_p;
    }
    qint64 value = 0;
    // hasParam stays false when no digits follow. Example: \b turns bold on, while \b0 has a
    // parameter of 0 and turns it off.
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
        hasParam = true;
        value = std::min<qint64>(value * 10 + (*m_p - '0'), qint64(1) << 40);
        ++m_p;
    }
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
    const int param = clampParam(neg ? -value : value);

    if (m_skipChars > 0) {
        // A control word inside a \uN fallback counts as one skipped character;
        // \bin data goes with it.
        --m_skipChars;
        if (len == 3 && std::string_view(name, 3) == "bin" && param > 0)
            m_p += std::min<qint64>(param, m_end - m_p);
        return;
    }
    // An overlong word is ignored. It also cancels a pending \* without skipping the group.
    if (len > kMaxWordLength) {
        m_starPending = false;
        return;
    }
    handleWord(name, len, hasParam, param);
}

void RtfParser::controlSymbol(char c) {
    if (c == '\'') {
        int value = -1;
        if (m_p < m_end && hexValue(*m_p) >= 0) {
            value = hexValue(*m_p++);
            if (m_p < m_end && hexValue(*m_p) >= 0)
                value = value * 16 + hexValue(*m_p++);
        }
        if (value < 0)
            return;
        // A \'hh escape counts as one fallback character.
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        appendByte((unsigned char)value);
        return;
    }
    // Every other control symbol also counts as one fallback character.
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    switch (c) {
    case '*':
        // \* applies only to the next control word; handleWord reads it and clears it.
        m_starPending = true;
        return;
    case '\\':
    case '{':
    case '}':
        // Escaped braces and backslashes enter as literal bytes.
        appendByte((unsigned char)c);
        return;
    case '~':
        // \~ is a no-break space, \- a soft hyphen and \_ a non-breaking hyphen.
        appendChar(0x00A0);
        return;
    case '-':
        appendChar(0x00AD);
        return;
    case '_':
        appendChar(0x2011);
        return;
    // A backslash followed by a newline is a paragraph mark, but only in body text.
    case '\r':
    case '\n':
        if (m_group.dest == Dest::Text)
            paragraph();
        return;
    case '\t':
        appendChar('\t');
        return;
    default:
        return;
    }
}

void RtfParser::setDest(Dest d) {
    // For Skip, skipGroup must consume up to the matching '}' before closeGroup restores the state
    // saved at '{'. In that order the group ends as if its '}' had been read normally.
    if (d == Dest::Skip) {
        // Leave the group's state untouched: it is restored right away.
        skipGroup();
        closeGroup();
        return;
    }
    m_group.dest = d;
}

void RtfParser::handleWord(const char* name, int len, bool hasParam, int param) {
    const auto& map = keywords();
    const auto it = map.find(std::string_view(name, size_t(len)));
    // The pending \* is read and cleared here, so it never reaches a later word.
    const bool star = m_starPending;
    m_starPending = false;
    // An unknown word after \* skips its whole group. Without \*, an unknown word is ignored and
    // the text of its group is still read.
    if (it == map.end()) {
        if (star)
            setDest(Dest::Skip);
        return;
    }
    // \* makes a group skippable only for a reader that does not know the
    // word after it: a known word is read as usual. Code highlighters write
    // every token as {\*\csN ...{text}}, and skipping those loses the text.
    const Kw kw = it->second.kw;
    // Structural words such as \par, \line, \cell and \row act only in body text.
    const bool text = m_group.dest == Dest::Text;
    // A word with no parameter, or with a nonzero one, turns its property on. Example: \i turns
    // italic on and \i0 turns it off.
    const bool on = !hasParam || param != 0;
    RtfCharState& chr = m_group.chr;
    RtfParaState& para = m_group.para;
    // The run is flushed before a character property changes, so the text so far goes out under
    // the old formatting.
    auto charChange = [&] { flushRun(); };

    switch (kw) {
    case Kw::SkipDest:
        setDest(Dest::Skip);
        return;
    case Kw::TextDest:
        // Other destinations keep theirs, so this word cannot pull a table or picture group into
        // body text.
        if (m_group.dest == Dest::Text || m_group.dest == Dest::Shape)
            m_group.dest = Dest::Text;
        return;
    case Kw::FontTbl:
        setDest(Dest::FontTable);
        // No entry is open until the first \fN inside the table.
        m_fontEntry = -1;
        return;
    case Kw::ColorTbl:
        setDest(Dest::ColorTable);
        // Each \colortbl starts a fresh colour table.
        m_colors.clear();
        m_colorSet = false;
        m_red = m_green = m_blue = 0;
        return;
    case Kw::Field:
        // Past 100000 fields the group keeps its parent's field index.
        if (m_fields.size() < 100000) {
            m_fields.push_back({});
            m_group.field = int(m_fields.size()) - 1;
        }
        return;
    case Kw::FldInst:
        // A \fldinst group outside any field is skipped as a whole.
        if (m_group.field < 0) {
            setDest(Dest::Skip);
            return;
        }
        setDest(Dest::FieldInst);
        return;
    case Kw::FldRslt:
        if (m_group.field >= 0) {
            // The link index is stored in the group's character state, so it ends when the result
            // group closes. The flush keeps text written before the result out of the link.
            const QString target = hyperlinkTarget(m_fields[size_t(m_group.field)].instruction);
            if (!target.isEmpty()) {
                flushRun();
                m_links.push_back(target);
                chr.link = int(m_links.size()) - 1;
            }
        }
        return;
    case Kw::Pict:
        flushRun();
        m_group.dest = Dest::Pict;
        // The accumulators are reset. Hex data then arrives through rawText and binary data
        // through \bin.
        m_pict.clear();
        m_pictNibble = -1;
        m_pictKind = 0;
        m_picw = m_pich = m_picwGoal = m_pichGoal = 0;
        m_picScaleX = m_picScaleY = 100;
        return;
    case Kw::ShpInst:
    case Kw::ShapeValue:
        if (m_group.dest == Dest::Text || m_group.dest == Dest::Shape)
            m_group.dest = Dest::Shape;
        return;
    case Kw::Rtf:
    case Kw::Ansi:
    case Kw::StyleRef: // producers write a style's formatting out beside it
        return;
    case Kw::Mac:
        // Changing the document code page clears m_pageValid, so the next byte is decoded with the
        // new page.
        m_docCodePage = 10000;
        m_pageValid = false;
        return;
    case Kw::Pc:
        m_docCodePage = 437;
        m_pageValid = false;
        return;
    case Kw::Pca:
        m_docCodePage = 850;
        m_pageValid = false;
        return;
    case Kw::AnsiCpg:
        // Only a positive \ansicpg parameter takes effect.
        if (hasParam && param > 0) {
            flushRun();
            m_docCodePage = param;
            m_pageValid = false;
        }
        return;
    case Kw::Deff:
        // Text whose font is -1 uses this font for its name and code page.
        m_defaultFont = param;
        m_pageValid = false;
        return;
    case Kw::Uc:
        m_group.uc = std::clamp(param, 0, 1 << 20);
        return;
    case Kw::U: {
        if (!hasParam)
            return;
        qint64 v = param;
        if (v < 0)
            v += 65536;
        appendUnicode(v < 0 || v > 0x10FFFF ? char32_t(0xFFFD) : char32_t(v));
        m_skipChars = m_group.uc;
        return;
    }
    case Kw::Bin: {
        // Raw bytes are consumed in every destination, capped at the data left, but only a picture
        // keeps them.
        const qint64 n = std::min<qint64>(std::max(param, 0), m_end - m_p);
        if (m_group.dest == Dest::Pict)
            m_pict.append(m_p, qsizetype(n));
        m_p += n;
        return;
    }
    case Kw::FCharset:
        // \fcharset and \cpg both set the code page of the current font entry, and whichever comes
        // later wins.
        if (m_group.dest == Dest::FontTable && m_fontEntry >= 0)
            m_fonts[m_fontEntry].codePage = RtfCodePage::forCharset(param);
        return;
    case Kw::Cpg:
        if (m_group.dest == Dest::FontTable && m_fontEntry >= 0 && param > 0)
            m_fonts[m_fontEntry].codePage = param;
        return;
    case Kw::Red:
    case Kw::Green:
    case Kw::Blue:
        if (m_group.dest == Dest::ColorTable) {
            // Components are clamped to 0 to 255. m_colorSet records that an entry has a
            // component, so a bare ';' adds an invalid colour.
            const int v = std::clamp(param, 0, 255);
            (kw == Kw::Red ? m_red : kw == Kw::Green ? m_green : m_blue) = v;
            m_colorSet = true;
        }
        return;
    case Kw::Par:
        if (text)
            paragraph();
        return;
    case Kw::Line:
        if (text) {
            // An unpaired high surrogate becomes U+FFFD before the break. startContent first
            // releases a held paragraph break, so the line break lands in the new paragraph.
            flushSurrogate();
            startContent();
            flushRun();
            m_sink->lineBreak();
        }
        return;
    case Kw::Tab:
        // Unlike \par, the tab is routed by appendChar, so it also reaches field instructions and
        // font names.
        appendChar('\t');
        return;
    case Kw::Cell:
        if (text)
            cell();
        return;
    case Kw::Row:
        if (text)
            row();
        return;
    case Kw::Chftn:
        if (text) {
            // Automatic footnote marks are numbered through the whole document: 1, 2, 3, and so
            // on.
            const QString mark = QString::number(++m_footnoteMarks);
            for (QChar c : mark)
                appendChar(c.unicode());
        }
        return;
    case Kw::Char:
        // Entries of this kind carry a fixed character, which the keyword table gives in ch.
        appendChar(it->second.ch);
        return;
    case Kw::Plain:
        charChange();
        {
            // \plain resets character formatting but keeps the hyperlink, so a \plain inside a
            // field result stays linked. The font becomes -1, so the code page is resolved again.
            const int link = chr.link;
            chr = RtfCharState{};
            chr.link = link;
        }
        m_pageValid = false;
        return;
    case Kw::Bold:
        charChange();
        chr.bold = on;
        return;
    case Kw::Italic:
        charChange();
        chr.italic = on;
        return;
    case Kw::Underline:
        charChange();
        chr.underline = on;
        return;
    case Kw::UnderlineNone:
        charChange();
        chr.underline = false;
        return;
    case Kw::Strike:
        charChange();
        chr.strike = on;
        return;
    case Kw::Super:
        charChange();
        chr.vertical = on ? 1 : 0;
        return;
    case Kw::Sub:
        charChange();
        chr.vertical = on ? -1 : 0;
        return;
    case Kw::NoSuperSub:
        charChange();
        chr.vertical = 0;
        return;
    case Kw::Cf:
        charChange();
        chr.foreground = std::max(param, 0);
        return;
    case Kw::Cb:
    case Kw::Highlight:
        charChange();
        chr.background = std::max(param, 0);
        return;
    case Kw::Fs:
        charChange();
        // With no parameter or a non-positive one, the size is 24 half-points (12 pt). The cap of
        // 3276 is 1638 pt.
        chr.halfPoints = hasParam && param > 0 ? std::min(param, 3276) : 24;
        return;
    case Kw::F:
        if (m_group.dest == Dest::FontTable) {
            // In the font table, \fN finishes the previous entry and opens this one. Past 65536
            // font numbers a new number gets no entry, and its name and charset are dropped.
            finishFontEntry();
            m_fontEntry = param;
            if (!m_fonts.contains(param) && m_fonts.size() < 65536)
                m_fonts.insert(param, RtfFont{});
            if (!m_fonts.contains(param))
                m_fontEntry = -1;
            return;
        }
        charChange();
        // Outside the font table, \fN selects the font for the text that follows.
        chr.font = param;
        m_pageValid = false;
        return;
    case Kw::Pard:
        // Paragraph words need no flush, because the sink receives the paragraph state only when
        // the paragraph ends.
        para = RtfParaState{};
        return;
    case Kw::Ql:
        para.align = RtfParaState::Left;
        return;
    case Kw::Qc:
        para.align = RtfParaState::Center;
        return;
    case Kw::Qr:
        para.align = RtfParaState::Right;
        return;
    case Kw::Qj:
        para.align = RtfParaState::Justify;
        return;
    case Kw::Li:
        // Indents are clamped to plus or minus 31680 twips, which is 22 inches.
        para.leftIndent = std::clamp(param, -31680, 31680);
        return;
    case Kw::Ri:
        para.rightIndent = std::clamp(param, -31680, 31680);
        return;
    case Kw::Fi:
        para.firstIndent = std::clamp(param, -31680, 31680);
        return;
    case Kw::Sb:
        para.spaceBefore = std::clamp(param, 0, 31680);
        return;
    case Kw::Sa:
        para.spaceAfter = std::clamp(param, 0, 31680);
        return;
    case Kw::InTbl:
        para.inTable = on;
        return;
    case Kw::PngBlip:
        // Only PNG (1) and JPEG (2) pictures survive finishPicture; any other blip kind is dropped
        // there.
        m_pictKind = 1;
        return;
    case Kw::JpegBlip:
        m_pictKind = 2;
        return;
    case Kw::OtherBlip:
        m_pictKind = 0;
        return;
    case Kw::PicW:
        // Dimensions are stored raw; finishPicture turns them into twips.
        m_picw = param;
        return;
    case Kw::PicH:
        m_pich = param;
        return;
    case Kw::PicWGoal:
        m_picwGoal = param;
        return;
    case Kw::PicHGoal:
        m_pichGoal = param;
        return;
    case Kw::PicScaleX:
        m_picScaleX = param;
        return;
    case Kw::PicScaleY:
        m_picScaleY = param;
        return;
    }
}

void RtfParser::rawText() {
    switch (m_group.dest) {
    case Dest::Pict:
        // Hex digits are paired into bytes and any other character is ignored. m_pictNibble
        // persists across calls, so a pair split by a control word still joins.
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == '\\' || c == '{' || c == '}')
                return;
            ++m_p;
            const int v = hexValue(c);
            if (v < 0)
                continue;
            if (m_pictNibble < 0) {
                m_pictNibble = v;
            } else {
                m_pict.append(char(m_pictNibble * 16 + v));
                m_pictNibble = -1;
            }
        }
        return;
    case Dest::Text:
        // The fast path runs only when no fallback, surrogate or double-byte bytes are pending.
        // Otherwise those states must see each byte in turn.
        if (m_skipChars == 0 && m_pendingHigh == 0 && m_bytes.isEmpty()) {
            // The common case: a stretch of printable ASCII.
            const char* start = m_p;
            while (m_p < m_end) {
                const unsigned char c = static_cast<unsigned char>(*m_p);
                if (c < 0x20 || c >= 0x7F || c == '\\' || c == '{' || c == '}')
                    break;
                ++m_p;
            }
            if (m_p > start) {
                startContent();
                m_run.append(QLatin1StringView(start, m_p - start));
                return;
            }
        }
        break;
    default:
        break;
    }
    // Outside the fast path, bytes are handled one at a time.
    const unsigned char c = static_cast<unsigned char>(*m_p++);
    // A ';' ends a font or colour entry unless it is a fallback character. In other destinations
    // it is ordinary text.
    if (c == ';' && m_skipChars == 0) {
        if (m_group.dest == Dest::FontTable) {
            finishFontEntry();
            return;
        }
        if (m_group.dest == Dest::ColorTable) {
            // The colour table holds at most 65536 entries.
            if (m_colors.size() < 65536)
                m_colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
            m_colorSet = false;
            m_red = m_green = m_blue = 0;
            return;
        }
    }
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    appendByte(c);
}

const RtfCodePage& RtfParser::page() {
    // The code page is taken from the current font, or from the default font when the current one
    // is -1. A font whose code page is 0 falls back to m_docCodePage, which is 1252 unless
    // \ansicpg, \mac, \pc or \pca changed it. The result is cached until m_pageValid is cleared,
    // and it is fetched again only when the number differs.
    if (!m_pageValid) {
        const int number = m_group.chr.font < 0 ? m_defaultFont : m_group.chr.font;
        const RtfFont* f = font(number);
        const int cp = f && f->codePage > 0 ? f->codePage : m_docCodePage;
        if (!m_page || m_page->number() != cp)
            m_page = RtfCodePage::get(cp);
        m_pageValid = true;
    }
    return *m_page;
}

void RtfParser::appendByte(unsigned char b) {
    // Control bytes other than tab, and DEL, are dropped.
    if (b < 0x20 && b != '\t')
        return;
    if (b == 0x7F)
        return;
    // ASCII goes straight out unless double-byte bytes are pending; in that case it may be the
    // trail byte of a pair and joins them.
    if (b < 0x80 && m_bytes.isEmpty()) {
        appendChar(b);
        return;
    }
    const RtfCodePage& cp = page();
    // With a double-byte page, bytes collect in m_bytes so that flushBytes can decode whole
    // sequences. Other destinations map each byte on its own.
    if (cp.isDoubleByte() && (m_group.dest == Dest::Text || m_group.dest == Dest::FieldInst ||
                              m_group.dest == Dest::FontTable)) {
        // An unpaired surrogate is resolved and any held break or cell tab is emitted first, so
        // output stays in reading order.
        flushSurrogate();
        if (m_group.dest == Dest::Text)
            startContent();
        m_bytes.append(char(b));
        return;
    }
    appendChar(b < 0x80 ? char16_t(b) : cp.map(b));
}

void RtfParser::appendUnicode(char32_t cp) {
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        flushSurrogate();
        m_pendingHigh = char16_t(cp);
        return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (m_pendingHigh) {
            const char32_t full =
                0x10000 + ((char32_t(m_pendingHigh) - 0xD800) << 10) + (cp - 0xDC00);
            m_pendingHigh = 0;
            appendChar(full);
        } else {
            appendChar(0xFFFD);
        }
        return;
    }
    appendChar(cp);
}

void RtfParser::flushSurrogate() {
    if (m_pendingHigh) {
        m_pendingHigh = 0;
        appendChar(0xFFFD);
    }
}

void RtfParser::appendChar(char32_t cp) {
    // Any character that follows a pending high surrogate turns that surrogate into U+FFFD first.
    if (m_pendingHigh)
        flushSurrogate();
    // Characters that would read as structure in the document are structure here too.
    if ((cp < 0x20 && cp != '\t') || cp == 0x7F || cp == 0xFFFC)
        return;
    // U+2028 and U+2029 become sink line breaks in body text. In other destinations they are
    // stored as characters.
    if ((cp == 0x2028 || cp == 0x2029) && m_group.dest == Dest::Text) {
        startContent();
        flushRun();
        m_sink->lineBreak();
        return;
    }
    // Pending double-byte bytes are decoded before this character, which keeps the order.
    if (!m_bytes.isEmpty())
        flushBytes();
    QChar units[2];
    int n = 1;
    // Code points above U+FFFF are split into two UTF-16 units.
    if (cp > 0xFFFF) {
        units[0] = QChar::highSurrogate(cp);
        units[1] = QChar::lowSurrogate(cp);
        n = 2;
    } else {
        units[0] = QChar(char16_t(cp));
    }
    // Characters in Skip, ColorTable, Pict and Shape destinations are dropped.
    switch (m_group.dest) {
    case Dest::Text:
        startContent();
        m_run.append(units, n);
        return;
    case Dest::FieldInst:
        if (m_group.field >= 0) {
            QString& inst = m_fields[size_t(m_group.field)].instruction;
            if (inst.size() < kMaxFieldInstruction)
                inst.append(units, n);
        }
        return;
    case Dest::FontTable:
        if (m_fontEntry >= 0 && m_fonts[m_fontEntry].name.size() < kMaxFontName)
            m_fonts[m_fontEntry].name.append(units, n);
        return;
    default:
        return;
    }
}

void RtfParser::appendOutput(QChar c) {
    // This bypasses appendChar's filters and routing; parse uses it for the final U+FFFD.
    startContent();
    m_run.append(c);
}

void RtfParser::flushBytes() {
    if (m_bytes.isEmpty())
        return;
    QString decoded;
    // All pending bytes are decoded together, so lead and trail bytes stay paired. Body text needs
    // no startContent here, because appendByte already called it.
    page().decodeInto(m_bytes.constData(), m_bytes.size(), decoded);
    m_bytes.clear();
    switch (m_group.dest) {
    case Dest::Text:
        m_run.append(decoded);
        return;
    case Dest::FieldInst:
        if (m_group.field >= 0)
            m_fields[size_t(m_group.field)].instruction.append(decoded.left(kMaxFieldInstruction));
        return;
    case Dest::FontTable:
        if (m_fontEntry >= 0)
            m_fonts[m_fontEntry].name.append(decoded.left(kMaxFontName));
        return;
    default:
        return;
    }
}

void RtfParser::startContent() {
    // This runs before any visible content. The run is flushed first, so text already written
    // stays in the old paragraph before the held break goes out.
    if (m_pendingBreak) {
        flushRun();
        m_pendingBreak = false;
        m_breakInCell = false;
        m_sink->paragraphBreak();
    }
    if (m_pendingCells > 0) {
        // Cells finished since the last content become tabs. Example: "a\cell\cell b" gives
        // "a\t\tb".
        m_run.append(QString(qMin(m_pendingCells, 1024), QLatin1Char('\t')));
        m_pendingCells = 0;
    }
    if (m_group.para.inTable) {
        m_cellStarted = true;
        m_rowStarted = true;
    }
    m_paragraphOpen = true;
}

void RtfParser::flushRun() {
    // Bytes are decoded first. The sink reads charState() during the call, so this must run before
    // any formatting change.
    flushBytes();
    if (m_run.isEmpty())
        return;
    m_sink->text(m_run, *this);
    m_run.clear();
}

void RtfParser::paragraph() {
    flushRun();
    // In a table, a \par in a cell that has no content yet does nothing.
    if (m_group.para.inTable && !m_cellStarted)
        return; // the paragraph mark of an empty cell
    // A break already held is emitted before this paragraph's format, so consecutive \par words
    // each produce a block. The new break is held until content arrives, so a trailing \par adds
    // no empty final block. m_breakInCell lets \cell or \row cancel a break that came from inside
    // a table.
    if (m_pendingBreak)
        m_sink->paragraphBreak();
    m_sink->paragraphFormat(m_group.para);
    m_pendingBreak = true;
    m_breakInCell = m_group.para.inTable;
    m_paragraphOpen = false;
}

void RtfParser::cell() {
    flushRun();
    // A break from the cell's last \par is dropped, so a tab rather than a new block separates the
    // cells.
    if (m_pendingBreak && m_breakInCell)
        m_pendingBreak = false;
    if (m_pendingCells < 1024)
        ++m_pendingCells;
    m_cellStarted = false;
}

void RtfParser::row() {
    flushRun();
    // Tabs for cells after the last content are discarded. If the row had content, it ends as one
    // paragraph. Example: "\intbl a\cell b\cell\row" gives one paragraph "a\tb".
    m_pendingCells = 0;
    if (m_pendingBreak && m_breakInCell)
        m_pendingBreak = false;
    if (m_rowStarted) {
        if (m_pendingBreak)
            m_sink->paragraphBreak();
        m_sink->paragraphFormat(m_group.para);
        m_pendingBreak = true;
        m_breakInCell = false;
        m_paragraphOpen = false;
    }
    m_rowStarted = false;
    m_cellStarted = false;
}

void RtfParser::finishPicture() {
    if (m_pictKind == 0 || m_pict.isEmpty())
        return;
    // Data that is not the announced format would not survive writing either.
    if (!m_pict.startsWith(m_pictKind == 1 ? QByteArrayView("\x89PNG")
                                           : QByteArrayView("\xFF\xD8")))
        return;
    // Pictures only show in running text, not inside shape properties of other kinds.
    if (m_stack.empty())
        return;
    const Dest outer = m_stack.back().dest;
    if (outer != Dest::Text && outer != Dest::Shape)
        return;
    // A goal size is in twips. Without one, the natural size in pixels is multiplied by 15. The
    // scale is a percent clamped to 1 to 1000. Example: picw 100 and scalex 50 with no goal give
    // 1500 * 50 / 100 = 750 twips.
    auto scaled = [](int goal, int natural, int scale) {
        qint64 twips = goal > 0 ? goal : qint64(natural) * 15; // natural is in pixels for blips
        twips = twips * std::clamp(scale, 1, 1000) / 100;
        return int(std::clamp<qint64>(twips, 0, 1 << 20));
    };
    const int w = scaled(m_picwGoal, m_picw, m_picScaleX);
    const int h = scaled(m_pichGoal, m_pich, m_picScaleY);
    const QByteArray data = m_pict;
    m_pict.clear();
    // The destination is briefly set to Text so that the held break, the cell tabs and any decoded
    // bytes go into body text and out before the image.
    const Dest saved = m_group.dest;
    m_group.dest = Dest::Text;
    startContent();
    flushRun();
    m_group.dest = saved;
    // The sink formats the image from the character state of the picture's group, which is still
    // current here.
    m_sink->image(data, m_pictKind == 1, w, h, *this);
}

void RtfParser::finishFontEntry() {
    if (m_fontEntry < 0)
        return;
    RtfFont& f = m_fonts[m_fontEntry];
    // The name is trimmed once the entry ends, which drops the spaces around it.
    f.name = f.name.trimmed();
    m_fontEntry = -1;
}

} // namespace tessaro
