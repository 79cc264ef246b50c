#pragma once
// The control words the RTF reader acts on, by name.

#include <QtGlobal>

#include <string_view>
#include <unordered_map>

namespace tessaro::rtf {

enum class Kw : quint16 {
    // destinations
    SkipDest,
    FontTbl,
    ColorTbl,
    Field,
    FldInst,
    FldRslt,
    Pict,
    ShpInst,
    ShapeValue,
    TextDest, // listtext, pntext, shppict, result: read as ordinary text
    // document
    Rtf,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    Deff,
    Uc,
    U,
    Bin,
    FCharset,
    Cpg,
    Red,
    Green,
    Blue,
    StyleRef, // cs, ds, ts: a style applied by number
    // text
    Par,
    Line,
    Tab,
    Cell,
    Row,
    Chftn,
    Char, // a fixed character, see kCharWords
    // character formatting
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Super,
    Sub,
    NoSuperSub,
    Cf,
    Cb,
    Highlight,
    Fs,
    F,
    // paragraph formatting
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    InTbl,
    // pictures
    PngBlip,
    JpegBlip,
    OtherBlip,
    PicW,
    PicH,
    PicWGoal,
    PicHGoal,
    PicScaleX,
    PicScaleY,
};

struct KwInfo {
    Kw kw;
    char16_t ch = 0;
};

// Name -> meaning; words not in the table are ignored (or, after \*, skipped
// with their group).
const std::unordered_map<std::string_view, KwInfo>& keywords();

} // namespace tessaro::rtf
