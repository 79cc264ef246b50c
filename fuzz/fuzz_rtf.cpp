// Feeds arbitrary bytes to the RTF reader, the plain-text fast path and the
// writer: no crash, no undefined behaviour, and the two readers agree.
#include "richtext/richtextconverter.h"

#include "fuzzapp.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureFuzzApp();
    const QByteArray rtf(reinterpret_cast<const char*>(data), qsizetype(size));
    tessaro::RichTextConverter conv;
    conv.loadRtf(rtf);
    const QString text = conv.plainText();
    int lines = 0;
    const QString fast = tessaro::RichTextConverter::plainTextOf(rtf, &lines);
    if (fast != text || lines != conv.lineCount())
        std::abort();
    if (conv.characterCount() > 0)
        conv.replaceCharacter(0, QStringLiteral("X"));
    tessaro::RichTextConverter back;
    back.loadRtf(conv.saveRtf());
    if (back.lineCount() != conv.lineCount())
        std::abort();
    return 0;
}
