// Feeds arbitrary bytes to the INI reader: every section, name and value is
// read, written back and read again. No crash, no undefined behaviour; the
// text the file would write parses to the same sections and values, before and
// after a write and a removal.
#include "settings/exinifile.h"

#include <cstdint>
#include <cstdlib>

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto ini = TExIniFile::fromBytes(bytes);

    QStringList sections;
    ini->ReadSections(sections);
    for (const QString& section : std::as_const(sections)) {
        if (!ini->SectionExists(section))
            std::abort();
        QStringList names;
        ini->ReadValueNames(section, names);
        for (const QString& name : std::as_const(names)) {
            (void)ini->ReadString(section, name);
            (void)ini->ReadInteger(section, name, -1);
            (void)ini->ReadBool(section, name);
            const int n = ini->GetDataSize(section, name);
            if (n > 0 && n <= 4096) {
                QByteArray buffer(n, '\0');
                ini->ReadBinaryData(section, name, buffer.data(), n);
            }
        }
    }

    // The bytes the file would write read back to the same sections and values.
    const auto reread = TExIniFile::fromBytes(ini->toBytes());
    QStringList sectionsAgain;
    reread->ReadSections(sectionsAgain);
    if (sectionsAgain != sections)
        std::abort();
    for (const QString& section : std::as_const(sections)) {
        QStringList names;
        ini->ReadValueNames(section, names);
        for (const QString& name : std::as_const(names))
            if (reread->ReadString(section, name) != ini->ReadString(section, name))
                std::abort();
    }

    // A write (refused for names that would not read back) and a removal keep
    // the file's text and its contents in step.
    if (!sections.isEmpty()) {
        const QString section = sections.first();
        const QString name = QStringLiteral("FuzzKey");
        ini->WriteString(section, name, QStringLiteral("fuzz\nvalue"));
        const auto written = TExIniFile::fromBytes(ini->toBytes());
        if (written->ReadString(section, name) != ini->ReadString(section, name))
            std::abort();
        ini->EraseSection(section);
        ini->DeleteKey(sections.last(), name);
        const auto erased = TExIniFile::fromBytes(ini->toBytes());
        if (erased->SectionExists(section) != ini->SectionExists(section))
            std::abort();
    }
    return 0;
}
