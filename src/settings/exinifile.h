#pragma once
// INI files with the Windows rules: sections and keys compared without regard to
// case, the first match wins, one pair of enclosing quotes stripped on read,
// CR LF written. The whole file is kept in memory; UpdateFile() rewrites it
// atomically, and the destructor does so when something changed.
//
// Reading accepts LF or CR LF and a UTF-8 BOM; names and values are trimmed of
// blanks; ";" lines, lines without "=" and text before the first section are
// ignored but written back unchanged. A changed value replaces its line in place,
// a new name goes after the section's last name=value line, a new section at the
// end of the file after a blank line. Text is UTF-8.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace tessaro {

class TExIniFile {
public:
    // Reads `fileName` when it exists; a missing or unreadable file is an empty INI.
    // An existing file that could not be read (or is over 64 MiB) is never replaced:
    // UpdateFile() then fails instead of overwriting it.
    explicit TExIniFile(const QString& fileName);
    ~TExIniFile();
    TExIniFile(const TExIniFile&) = delete;
    TExIniFile& operator=(const TExIniFile&) = delete;

    // Parses INI text without a file (for readers that pick among several files).
    static std::unique_ptr<TExIniFile> fromBytes(const QByteArray& text);

    QString FileName() const;

    QString ReadString(const QString& section, const QString& name,
                       const QString& defaultValue = QString()) const;
    // Decimal or "0x"/"$" hexadecimal; `defaultValue` when missing or not a number.
    int ReadInteger(const QString& section, const QString& name, int defaultValue = 0) const;
    bool ReadBool(const QString& section, const QString& name, bool defaultValue = false) const;
    // Names that would not read back as themselves (empty, containing "=" or line
    // breaks, starting with ";" or "[", a section name with "]") are not written;
    // line breaks in a value become spaces.
    void WriteString(const QString& section, const QString& name, const QString& value);
    void WriteInteger(const QString& section, const QString& name, int value);
    void WriteBool(const QString& section, const QString& name, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& name) const;
    // Section names in file order; of several equal names only the first, the one
    // that every other call reaches.
    void ReadSections(QStringList& list) const;
    // Names of the section's name=value lines, in file order (repeated names too).
    void ReadValueNames(const QString& section, QStringList& list) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& name);

    // Hex text "01 02 FF" in quotes; a zero-length block is a single quote.
    void WriteBinaryData(const QString& section, const QString& name, const void* buffer, int size);
    // Zero-fills `buffer`, then parses two hex digits per three characters.
    void ReadBinaryData(const QString& section, const QString& name, void* buffer, int size) const;
    // Spaces in the value's text plus one.
    int GetDataSize(const QString& section, const QString& name) const;

    // Writes the file when it changed; false (and `error` names file and reason) on failure.
    bool UpdateFile(QString* error = nullptr);
    // The file's text as it would be written.
    QByteArray toBytes() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace tessaro
