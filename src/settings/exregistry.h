#pragma once
// A registry accessor in the shape the settings code expects of the platform:
// a root key, one current key reached by OpenKey with relative or absolute
// paths ("Software\Norvane\Tessaro\1.x", backslash-separated as stored),
// typed values, and the platform's error texts. It works on the
// tessaro::platform::Registry service that src/app/ passes in.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tessaro {

namespace platform {
class Registry;
}

// The platform's registry failure: "Failed to get data for '%s'",
// "Invalid data type for '%s'", "Failed to set data for '%s'".
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TRootKey { CurrentUser, LocalMachine };

// The font as the settings store it (the 100-byte record of WriteFont).
struct TFontData {
    int PixelsPerInch = 96;
    quint8 Charset = 1;  // DEFAULT_CHARSET
    quint32 Color = 0;   // RGB in the low three bytes, or a system-colour code
    int Size = 8;        // points
    QString Name = QStringLiteral("Sans Serif");
    quint8 Pitch = 0;    // 0 default, 1 variable, 2 fixed
    quint8 Style = 0;    // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    bool operator==(const TFontData&) const = default;
};

class TExRegistry {
public:
    explicit TExRegistry(platform::Registry& registry);
    ~TExRegistry();
    TExRegistry(const TExRegistry&) = delete;
    TExRegistry& operator=(const TExRegistry&) = delete;

    void SetRootKey(TRootKey root);
    TRootKey RootKey() const;
    // Lazy write: changes reach the file at the next flush instead of at CloseKey.
    void SetLazyWrite(bool lazy);
    bool LazyWrite() const;

    // A path starting with "\" or any path while no key is open is taken from the
    // root; otherwise from the current key. On failure the current key stays.
    bool OpenKey(const QString& path, bool canCreate);
    bool OpenKeyReadOnly(const QString& path);
    void CloseKey();
    QString CurrentPath() const; // relative to the root, no leading backslash
    bool HasCurrentKey() const;
    bool KeyExists(const QString& path) const;
    bool DeleteKey(const QString& path); // with all subkeys
    void GetKeyNames(QStringList& list) const;
    void GetValueNames(QStringList& list) const;

    bool ValueExists(const QString& name) const;
    bool DeleteValue(const QString& name);
    int GetDataSize(const QString& name) const; // -1 when missing

    QString ReadString(const QString& name) const;        // empty when missing
    int ReadInteger(const QString& name) const;           // throws when missing/wrong type
    bool ReadBool(const QString& name) const;             // throws when missing/wrong type
    // Copies the value into buffer; nothing when missing; throws when of another type
    // or larger than size. Returns the number of bytes copied.
    int ReadBinaryData(const QString& name, void* buffer, int size) const;
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);
    void WriteBinaryData(const QString& name, const void* buffer, int size);

    // The 100-byte font record; ReadFont leaves `font` untouched when the value is missing.
    void ReadFont(const QString& name, TFontData& font) const;
    void WriteFont(const QString& name, const TFontData& font);

    platform::Registry& Registry() const;

private:
    struct Data;
    Data* d;
};

} // namespace tessaro
