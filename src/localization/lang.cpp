/*
 * Turns a language file's Header/CharSet name into its character-set number. The name is trimmed,
 * then compared without regard to case against a fixed table that is built once, on the first
 * call. The first equal entry gives the number.
 */
#include "localization/lang.h"

#include <array>
#include <utility>

namespace tessaro {

quint8 TLang::CharSetFromName(const QString& name) {
    static const std::array<std::pair<const char*, quint8>, 18> table{{
        {"ANSI_CHARSET", 0},
        {"SYMBOL_CHARSET", 2},
        {"SHIFTJIS_CHARSET", 128},
        {"HANGEUL_CHARSET", 129},
        {"GB2312_CHARSET", 134},
        {"CHINESEBIG5_CHARSET", 136},
        {"OEM_CHARSET", 255},
        {"JOHAB_CHARSET", 130},
        {"MAC_CHARSET", 77},
        {"HEBREW_CHARSET", 177},
        {"ARABIC_CHARSET", 178},
        {"GREEK_CHARSET", 161},
        {"TURKISH_CHARSET", 162},
        {"VIETNAMESE_CHARSET", 163},
        {"THAI_CHARSET", 222},
        {"EASTEUROPE_CHARSET", 238},
        {"RUSSIAN_CHARSET", 204},
        {"BALTIC_CHARSET", 186},
    }};
    const QString trimmed = name.trimmed();
    for (const auto& [text, number] : table) {
        if (trimmed.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return number;
    }
    // Empty, unknown or misspelt names all end here.
    return 1;
}

} // namespace tessaro
