// Feeds arbitrary text to the keystroke-string reader. No crash, no undefined
// behaviour, no output that grows beyond what the text can ask for: a braced
// key repeats at most kMaxKeyRepeat times, and messages point into the strokes.
#include "shell/sendkeys.h"

#include <cstdint>
#include <cstdlib>

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const TParsedKeys parsed = ParseKeys(text);
    if (text.isEmpty() && parsed.ok)
        std::abort();
    for (const TKeyStroke& k : parsed.strokes)
        if (k.count < 1 || k.count > kMaxKeyRepeat)
            std::abort();
    // Each character of the text yields a few strokes (a key with modifier presses
    // and releases around it); a braced key repeated N times yields 2 N.
    const qint64 braces = text.count(QLatin1Char('{'));
    if (parsed.strokes.size() > 8 * (text.size() + 1) + braces * 2 * kMaxKeyRepeat)
        std::abort();
    for (const TSendKeysMessage& m : parsed.messages)
        if (m.before < 0 || m.before > parsed.strokes.size())
            std::abort();
    (void)VirtualKeyForName(text.left(kMaxKeyName).toUpper());
    return 0;
}
