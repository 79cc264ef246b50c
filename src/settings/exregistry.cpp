/*
 * Wraps a platform::Registry around one current key. Data holds the root, the open path and the
 * read-only and lazy-write flags. Every value call goes through Data::get or Data::put against
 * that path. OpenKey resolves a path and checks or creates the key, and only then replaces the
 * current key. CloseKey clears the key and flushes unless lazy writing is on. A missing value
 * gives an empty result or throws, depending on the call. Every failed write throws
 * ERegistryException.
 */
#include "settings/exregistry.h"

#include "platform/registry.h"

#include <QtEndian>

#include <cstring>

namespace tessaro {

using platform::RegRoot;
using platform::RegType;
using platform::RegValue;

namespace {

// In a written font record the face name starts at byte 16, in an 81-byte field covering bytes 16
// to 96. At most 80 of those bytes carry text, so byte 96 stays zero. Pitch and style follow at
// bytes 97 and 98.
constexpr int kFontRecordSize = 100;
constexpr int kFaceOffset = 16;
constexpr int kFaceField = 81;
constexpr int kFaceMax = 80;

[[noreturn]] void fail(const char* text, const QString& name) {
    throw ERegistryException(QString::fromLatin1(text).arg(name).toStdString());
}

// Both parts are split on backslashes and empty pieces are dropped, so leading, trailing and
// doubled separators vanish. For example, base "A\B\" with rel "\C" gives "A\B\C". The result
// never starts with a backslash.
QString joinPath(const QString& base, const QString& rel) {
    QStringList parts = base.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    parts += rel.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

// The face name as 8-bit text cut to what the record holds, never in the
// middle of a character.
QByteArray faceBytes(const QString& name) {
    QByteArray out;
    // A high surrogate with a following unit is taken as one character, so a character outside the
    // basic plane is copied whole or not at all. For example, with 79 bytes already used, a
    // two-byte "é" ends the loop.
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype len = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QByteArray ch = name.mid(i, len).toUtf8();
        if (out.size() + ch.size() > kFaceMax)
            break;
        out += ch;
        i += len;
    }
    return out;
}

} // namespace

struct TExRegistry::Data {
    explicit Data(platform::Registry& r) : reg(r) {}
    platform::Registry& reg;
    TRootKey root = TRootKey::CurrentUser;
    // Lazy by default, so CloseKey flushes only after SetLazyWrite(false).
    bool lazy = true;
    bool open = false;
    bool readOnly = false;
    QString path;

    RegRoot regRoot() const {
        return root == TRootKey::CurrentUser ? RegRoot::CurrentUser : RegRoot::LocalMachine;
    }
    // Relative to the open key unless absolute or nothing is open.
    QString resolve(const QString& p) const {
        if (p.startsWith(QLatin1Char('\\')) || !open)
            return joinPath(QString(), p);
        return joinPath(path, p);
    }
    std::optional<RegValue> get(const QString& name) const {
        if (!open)
            return std::nullopt;
        return reg.value(regRoot(), path, name);
    }
    // No open key, a read-only key and a refused write all end in the same exception naming the
    // value.
    void put(const QString& name, const RegValue& v) {
        if (!open || readOnly || !reg.setValue(regRoot(), path, name, v))
            fail("Failed to set data for '%1'", name);
    }
};

TExRegistry::TExRegistry(platform::Registry& registry) : d(new Data(registry)) {}

// CloseKey runs first so a non-lazy instance still flushes before Data is freed.
TExRegistry::~TExRegistry() {
    CloseKey();
    delete d;
}

void TExRegistry::SetRootKey(TRootKey root) {
    // The open path belongs to the old root, so the key is closed before the root changes.
    CloseKey();
    d->root = root;
}

TRootKey TExRegistry::RootKey() const {
    return d->root;
}

void TExRegistry::SetLazyWrite(bool lazy) {
    d->lazy = lazy;
}

bool TExRegistry::LazyWrite() const {
    return d->lazy;
}

bool TExRegistry::OpenKey(const QString& path, bool canCreate) {
    const QString full = d->resolve(path);
    // The key is checked or created before CloseKey, so a failed open leaves the previous key,
    // path and read-only state untouched.
    const bool ok =
        canCreate ? d->reg.createKey(d->regRoot(), full) : d->reg.keyExists(d->regRoot(), full);
    if (!ok)
        return false;
    CloseKey();
    d->open = true;
    // Any key under LocalMachine is read-only, even when opened through OpenKey.
    d->readOnly = d->root == TRootKey::LocalMachine;
    d->path = full;
    return true;
}

bool TExRegistry::OpenKeyReadOnly(const QString& path) {
    if (!OpenKey(path, false))
        return false;
    d->readOnly = true;
    return true;
}

void TExRegistry::CloseKey() {
    if (!d->open)
        return;
    d->open = false;
    d->readOnly = false;
    d->path.clear();
    if (!d->lazy)
        d->reg.flush(); // a failed write stays pending for the next flush
}

QString TExRegistry::CurrentPath() const {
    return d->path;
}

bool TExRegistry::HasCurrentKey() const {
    return d->open;
}

bool TExRegistry::KeyExists(const QString& path) const {
    return d->reg.keyExists(d->regRoot(), d->resolve(path));
}

bool TExRegistry::DeleteKey(const QString& path) {
    // Refused only when the current key is read-only. With no key open, the path resolves from the
    // root.
    if (d->readOnly)
        return false;
    return d->reg.deleteKey(d->regRoot(), d->resolve(path));
}

void TExRegistry::GetKeyNames(QStringList& list) const {
    list = d->open ? d->reg.subKeyNames(d->regRoot(), d->path) : QStringList();
}

void TExRegistry::GetValueNames(QStringList& list) const {
    list = d->open ? d->reg.valueNames(d->regRoot(), d->path) : QStringList();
}

bool TExRegistry::ValueExists(const QString& name) const {
    return d->get(name).has_value();
}

bool TExRegistry::DeleteValue(const QString& name) {
    if (!d->open || d->readOnly)
        return false;
    return d->reg.deleteValue(d->regRoot(), d->path, name);
}

int TExRegistry::GetDataSize(const QString& name) const {
    const auto v = d->get(name);
    return v ? v->dataSize() : -1;
}

QString TExRegistry::ReadString(const QString& name) const {
    const auto v = d->get(name);
    if (!v)
        return {};
    if (v->type != RegType::String)
        fail("Invalid data type for '%1'", name);
    return v->string;
}

// The DWord is cast to int, so a stored 0xFFFFFFFF reads as -1.
int TExRegistry::ReadInteger(const QString& name) const {
    const auto v = d->get(name);
    if (!v)
        fail("Failed to get data for '%1'", name);
    if (v->type != RegType::DWord)
        fail("Invalid data type for '%1'", name);
    return int(v->dword);
}

bool TExRegistry::ReadBool(const QString& name) const {
    return ReadInteger(name) != 0;
}

int TExRegistry::ReadBinaryData(const QString& name, void* buffer, int size) const {
    const auto v = d->get(name);
    if (!v)
        return 0;
    // A value longer than `size` throws rather than being cut. A shorter one fills only its own
    // length of `buffer`. A zero-length value copies nothing and returns 0.
    if (v->type != RegType::Binary || v->bytes.size() > size)
        fail("Invalid data type for '%1'", name);
    const int n = int(v->bytes.size());
    if (n > 0)
        std::memcpy(buffer, v->bytes.constData(), size_t(n));
    return n;
}

void TExRegistry::WriteString(const QString& name, const QString& value) {
    d->put(name, RegValue::fromString(value));
}

void TExRegistry::WriteInteger(const QString& name, int value) {
    d->put(name, RegValue::fromDWord(quint32(value)));
}

void TExRegistry::WriteBool(const QString& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void TExRegistry::WriteBinaryData(const QString& name, const void* buffer, int size) {
    if (size < 0 || (size > 0 && !buffer))
        fail("Failed to set data for '%1'", name);
    d->put(name, RegValue::fromBinary(QByteArray(static_cast<const char*>(buffer), size)));
}

void TExRegistry::ReadFont(const QString& name, TFontData& font) const {
    if (!ValueExists(name))
        return;
    // Zeroed so that a stored record shorter than 100 bytes leaves its missing fields at 0. A
    // longer or non-binary value throws in ReadBinaryData.
    uchar rec[kFontRecordSize] = {};
    ReadBinaryData(name, rec, kFontRecordSize);
    font.PixelsPerInch = qFromLittleEndian<qint32>(rec);
    font.Charset = rec[4];
    font.Color = qFromLittleEndian<quint32>(rec + 8);
    font.Size = qFromLittleEndian<qint32>(rec + 12);
    const char* face = reinterpret_cast<const char*>(rec + kFaceOffset);
    // qstrnlen stops at the first zero or at the end of the 81-byte field, so the name never runs
    // into the pitch byte.
    font.Name = QString::fromUtf8(face, int(qstrnlen(face, kFaceField)));
    font.Pitch = rec[97];
    font.Style = rec[98];
}

void TExRegistry::WriteFont(const QString& name, const TFontData& font) {
    // Zeroed so that bytes 5 to 7, the unused part of the face field and byte 99 are written as
    // zeros.
    uchar rec[kFontRecordSize] = {};
    qToLittleEndian<qint32>(font.PixelsPerInch, rec);
    rec[4] = font.Charset;
    qToLittleEndian<quint32>(font.Color, rec + 8);
    qToLittleEndian<qint32>(font.Size, rec + 12);
    const QByteArray face = faceBytes(font.Name);
    std::memcpy(rec + kFaceOffset, face.constData(), size_t(face.size()));
    rec[97] = font.Pitch;
    rec[98] = font.Style;
    WriteBinaryData(name, rec, kFontRecordSize);
}

platform::Registry& TExRegistry::Registry() const {
    return d->reg;
}

} // namespace tessaro
