// Feeds arbitrary bytes to the reader of a collection's index "fat.ini" and to
// the reader of one "Clip%d" value. No crash, no undefined behaviour, and what
// the reader accepts survives a rewrite: written back with the index writer, the
// same entries read back whole.
#include "clips/indexfile.h"

#include <cstdint>
#include <cstdlib>

using namespace tessaro;

namespace {

bool sameEntries(const QList<TIndexEntry>& a, const QList<TIndexEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].Kind != b[i].Kind || a[i].ThumbName != b[i].ThumbName ||
            a[i].FileName != b[i].FileName || a[i].Complete != b[i].Complete)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const TIndexContents contents = parseIndex(bytes);
    if (contents.Entries.size() > contents.ClipCount)
        std::abort();

    TIndexWriter writer(int(contents.Entries.size()));
    for (const TIndexEntry& e : contents.Entries)
        writer.add(e.Kind, e.ThumbName, e.FileName, e.Complete);
    const TIndexContents again = parseIndex(writer.finish());
    if (!again.Complete || !sameEntries(again.Entries, contents.Entries))
        std::abort();

    // The same bytes as a single value, the way a damaged line reaches the reader.
    if (const auto entry = parseIndexValue(QString::fromUtf8(bytes))) {
        const auto back = parseIndexValue(QString::fromUtf8(formatIndexValue(*entry)));
        if (!back || !sameEntries({*back}, {*entry}))
            std::abort();
    }
    return 0;
}
