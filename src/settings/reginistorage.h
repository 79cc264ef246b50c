#pragma once
// One set of key/value operations over either the registry (kind 1) or an INI
// file (kind 0), so that code saving or loading parameters does not care where
// they go. In the INI kind a key path is a section name. Any other kind makes
// every operation do nothing and answer false, 0 or an empty text.

#include "settings/exregistry.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace tessaro {

class TExIniFile;

// Raised by the registry-only operations on an INI storage.
class ERegIniStorage : public std::runtime_error {
public:
    ERegIniStorage() : std::runtime_error("Incompatible destination storage") {}
};

class TRegIniStorage {
public:
    enum : quint8 { skIniFile = 0, skRegistry = 1 };

    // Kind 1 works on `registry` (root the current user, lazy write on); kind 0
    // on the INI file `fileName`, which is written at CloseKey and destruction.
    TRegIniStorage(platform::Registry& registry, quint8 kind, const QString& fileName = QString());
    // Without a registry only the INI kind works; kind 1 behaves as an unknown kind.
    TRegIniStorage(quint8 kind, const QString& fileName);
    ~TRegIniStorage();
    TRegIniStorage(const TRegIniStorage&) = delete;
    TRegIniStorage& operator=(const TRegIniStorage&) = delete;

    quint8 Kind() const { return m_kind; }

    // Registry only; ERegIniStorage on an INI storage.
    void SetRootKey(TRootKey root);
    void SetLazyWrite(bool lazy);
    // Opens the current path cut at its last backslash (the root when there is
    // none), without creating it. True when that key could be opened.
    bool OpenParentKey();

    bool OpenKey(const QString& path, bool canCreate);
    void CloseKey();
    // Closes the key and writes what changed to disk now, lazy write or not.
    // False when the write failed (the changes stay pending).
    bool Flush();
    QString CurrentPath() const;
    bool DeleteKey(const QString& path);
    void GetKeyNames(QStringList& list) const;
    void GetValueNames(QStringList& list) const;

    bool ValueExists(const QString& name) const;
    int GetDataSize(const QString& name) const;
    QString ReadString(const QString& name) const;
    int ReadInteger(const QString& name) const;
    bool ReadBool(const QString& name) const;
    void ReadBinaryData(const QString& name, void* buffer, int size) const;
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);
    void WriteBinaryData(const QString& name, const void* buffer, int size);

    // The accessor underneath; null for the other kind.
    TExRegistry* Registry() const { return m_registry.get(); }
    TExIniFile* IniFile() const { return m_ini.get(); }

private:
    void requireRegistry() const;

    quint8 m_kind;
    std::unique_ptr<TExRegistry> m_registry;
    std::unique_ptr<TExIniFile> m_ini;
    QString m_section;
};

} // namespace tessaro
