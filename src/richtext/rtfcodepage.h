#pragma once
// Byte-to-text decoding for the 8-bit code pages an RTF document can declare
// (\ansicpg, \fcharset). Single-byte pages decode through a 256-entry table;
// the double-byte East Asian pages go through the platform converter.

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

namespace tessaro {

class RtfCodePage {
public:
    // `codePage` is a Windows code page number; unknown numbers fall back to 1252.
    static std::shared_ptr<const RtfCodePage> get(int codePage);
    // The code page a font's \fcharset implies, or 0 for "the document's page".
    static int forCharset(int charset);

    int number() const { return m_number; }
    bool isDoubleByte() const { return m_doubleByte; }
    // Single-byte pages only.
    char16_t map(unsigned char byte) const { return m_table[byte]; }
    // Decodes a complete run of bytes (either kind of page).
    void decodeInto(const char* bytes, qsizetype size, QString& out) const;

private:
    RtfCodePage() = default;
    int m_number = 1252;
    bool m_doubleByte = false;
    QByteArray m_converterName;
    std::array<char16_t, 256> m_table{};
};

} // namespace tessaro
