// A converter of a made-up format for the tests: a file that begins with the
// line "TINYDOC1" holds lines of text, which come out as RTF paragraphs. The
// second line can ask for trouble: "FAIL" (an error), "HANG" (never returns,
// never reports) and "SLOW" (reports progress until the program says stop).
// Export writes the magic line and the RTF it is given. Built a second time
// without ForeignToRtf32 (TINY_INCOMPLETE) to stand for a broken library.

#define TESSARO_TEXTCONVERTER_LIBRARY
#include "viewer/converters/textconverter.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

const char kMagic[] = "TINYDOC1\n";

bool readAll(const char* file, std::string& out) {
    FILE* f = std::fopen(file, "rb");
    if (!f)
        return false;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.append(chunk, n);
    std::fclose(f);
    return true;
}

#ifndef TINY_INCOMPLETE
std::string rtfOf(const std::string& text) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Sans;}}\n";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        for (size_t i = start; i < end; ++i) {
            const char c = text[i];
            if (c == '\\' || c == '{' || c == '}')
                rtf += '\\';
            rtf += c;
        }
        rtf += "\\par\n";
        start = end + 1;
    }
    return rtf + "}";
}
#endif

} // namespace

extern "C" {

TC_EXPORT int32_t InitConverter32(uintptr_t, const char* module) {
    return module ? 1 : 0;
}

TC_EXPORT int16_t IsFormatCorrect32(const char* file, const char*) {
    std::string content;
    return readAll(file, content) && content.compare(0, 9, kMagic) == 0 ? 1 : 0;
}

#ifndef TINY_INCOMPLETE
TC_EXPORT int16_t ForeignToRtf32(const char* file, void*, char* buffer, const char*, const char*,
                                 TcRtfCallback output) {
    std::string content;
    if (!readAll(file, content))
        return TC_OPEN_ERROR;
    if (content.compare(0, 9, kMagic) != 0)
        return TC_BAD_FORMAT;
    std::string body = content.substr(9);
    if (body.compare(0, 4, "FAIL") == 0)
        return TC_BAD_FORMAT;
    if (body.compare(0, 4, "HANG") == 0)
        for (;;)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (body.compare(0, 4, "SLOW") == 0) {
        for (int i = 0; i < 600; ++i) {
            if (output(0, 0) != 0)
                return TC_ABORTED;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    const std::string rtf = body.compare(0, 4, "RTF\n") == 0 ? body.substr(4) : rtfOf(body);
    for (size_t at = 0; at < rtf.size(); at += TC_TRANSFER_CHUNK) {
        const size_t n = std::min<size_t>(TC_TRANSFER_CHUNK, rtf.size() - at);
        std::memcpy(buffer, rtf.data() + at, n);
        if (output(int32_t(n), int32_t((at + n) * 100 / rtf.size())) != 0)
            return TC_ABORTED;
    }
    return 0;
}
#endif

TC_EXPORT int16_t RtfToForeign32(const char* file, void*, char* buffer, const char*,
                                 TcRtfCallback input) {
    std::string rtf;
    for (;;) {
        const int32_t n = input(0, 0);
        if (n < 0)
            return TC_ABORTED;
        if (n == 0)
            break;
        rtf.append(buffer, size_t(n));
    }
    FILE* f = std::fopen(file, "wb");
    if (!f)
        return TC_WRITE_ERROR;
    const std::string out = std::string(kMagic) + "RTF\n" + rtf;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok ? 0 : TC_WRITE_ERROR;
}

} // extern "C"
