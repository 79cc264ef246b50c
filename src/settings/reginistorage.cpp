#include "settings/reginistorage.h"

#include "platform/registry.h"
#include "settings/exinifile.h"

namespace tessaro {

TRegIniStorage::TRegIniStorage(platform::Registry& registry, quint8 kind, const QString& fileName)
    : m_kind(kind) {
    if (kind == skRegistry) {
        m_registry = std::make_unique<TExRegistry>(registry);
        m_registry->SetRootKey(TRootKey::CurrentUser);
        m_registry->SetLazyWrite(true);
    } else if (kind == skIniFile) {
        m_ini = std::make_unique<TExIniFile>(fileName);
    }
}

TRegIniStorage::TRegIniStorage(quint8 kind, const QString& fileName) : m_kind(kind) {
    if (kind == skIniFile)
        m_ini = std::make_unique<TExIniFile>(fileName);
}

TRegIniStorage::~TRegIniStorage() = default;

void TRegIniStorage::requireRegistry() const {
    if (m_ini)
        throw ERegIniStorage();
}

void TRegIniStorage::SetRootKey(TRootKey root) {
    requireRegistry();
    if (m_registry)
        m_registry->SetRootKey(root);
}

void TRegIniStorage::SetLazyWrite(bool lazy) {
    requireRegistry();
    if (m_registry)
        m_registry->SetLazyWrite(lazy);
}

bool TRegIniStorage::OpenParentKey() {
    requireRegistry();
    if (!m_registry)
        return false;
    const QString path = m_registry->CurrentPath();
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    const QString parent = cut < 0 ? QString() : path.left(cut);
    m_registry->CloseKey();
    return m_registry->OpenKey(QLatin1Char('\\') + parent, false);
}

bool TRegIniStorage::Flush() {
    CloseKey();
    if (m_registry)
        return m_registry->Registry().flush();
    return true; // the INI file was written by CloseKey
}

bool TRegIniStorage::OpenKey(const QString& path, bool canCreate) {
    if (m_registry)
        return m_registry->OpenKey(path, canCreate);
    if (!m_ini)
        return false;
    if (!canCreate && !m_ini->SectionExists(path))
        return false;
    m_section = path;
    return true;
}

void TRegIniStorage::CloseKey() {
    if (m_registry) {
        m_registry->CloseKey();
    } else if (m_ini) {
        m_section.clear();
        m_ini->UpdateFile();
    }
}

QString TRegIniStorage::CurrentPath() const {
    if (m_registry)
        return m_registry->CurrentPath();
    return m_section;
}

bool TRegIniStorage::DeleteKey(const QString& path) {
    if (m_registry)
        return m_registry->DeleteKey(path);
    if (!m_ini || !m_ini->SectionExists(path))
        return false;
    m_ini->EraseSection(path);
    return true;
}

void TRegIniStorage::GetKeyNames(QStringList& list) const {
    list.clear();
    if (m_registry)
        m_registry->GetKeyNames(list);
    else if (m_ini)
        m_ini->ReadSections(list);
}

void TRegIniStorage::GetValueNames(QStringList& list) const {
    list.clear();
    if (m_registry)
        m_registry->GetValueNames(list);
    else if (m_ini)
        m_ini->ReadValueNames(m_section, list);
}

bool TRegIniStorage::ValueExists(const QString& name) const {
    if (m_registry)
        return m_registry->ValueExists(name);
    return m_ini && m_ini->ValueExists(m_section, name);
}

int TRegIniStorage::GetDataSize(const QString& name) const {
    if (m_registry)
        return m_registry->GetDataSize(name);
    return m_ini ? m_ini->GetDataSize(m_section, name) : 0;
}

QString TRegIniStorage::ReadString(const QString& name) const {
    if (m_registry)
        return m_registry->ReadString(name);
    return m_ini ? m_ini->ReadString(m_section, name) : QString();
}

int TRegIniStorage::ReadInteger(const QString& name) const {
    if (m_registry)
        return m_registry->ReadInteger(name);
    return m_ini ? m_ini->ReadInteger(m_section, name, 0) : 0;
}

bool TRegIniStorage::ReadBool(const QString& name) const {
    if (m_registry)
        return m_registry->ReadBool(name);
    return m_ini && m_ini->ReadBool(m_section, name, false);
}

void TRegIniStorage::ReadBinaryData(const QString& name, void* buffer, int size) const {
    if (m_registry)
        m_registry->ReadBinaryData(name, buffer, size);
    else if (m_ini)
        m_ini->ReadBinaryData(m_section, name, buffer, size);
}

void TRegIniStorage::WriteString(const QString& name, const QString& value) {
    if (m_registry)
        m_registry->WriteString(name, value);
    else if (m_ini)
        m_ini->WriteString(m_section, name, value);
}

void TRegIniStorage::WriteInteger(const QString& name, int value) {
    if (m_registry)
        m_registry->WriteInteger(name, value);
    else if (m_ini)
        m_ini->WriteInteger(m_section, name, value);
}

void TRegIniStorage::WriteBool(const QString& name, bool value) {
    if (m_registry)
        m_registry->WriteBool(name, value);
    else if (m_ini)
        m_ini->WriteString(m_section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TRegIniStorage::WriteBinaryData(const QString& name, const void* buffer, int size) {
    if (m_registry)
        m_registry->WriteBinaryData(name, buffer, size);
    else if (m_ini)
        m_ini->WriteBinaryData(m_section, name, buffer, size);
}

} // namespace tessaro
