// Feeds arbitrary bytes to the reader of the registry store's text layout and
// imports what parses into a registry. No crash, no undefined behaviour; the
// registry's own export of what was imported parses again and imports to the
// same export.
#include "platform/registry.h"

#include <cstdint>
#include <cstdlib>

using namespace tessaro::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const RegParseResult parsed = parseRegText(bytes);
    if (!parsed.ok && (parsed.errorLine < 0 || parsed.error.isEmpty()))
        std::abort();

    Registry reg;
    QString error;
    const bool imported = reg.importText(bytes, &error);
    if (imported != parsed.ok)
        std::abort();
    if (!imported)
        return 0;
    const QByteArray exported = reg.exportUserText();
    if (!parseRegText(exported).ok)
        std::abort();
    Registry again;
    if (!again.importText(exported, &error) || again.exportUserText() != exported)
        std::abort();
    return 0;
}
