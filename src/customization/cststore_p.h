#pragma once
// Helpers shared by the persistence readers and writers: the stored-entry
// trees in INI sections and registry keys, and the checks that make a damaged
// export file refuse to load.

#include "customization/cstpersistence.h"

#include "platform/registry.h"
#include "settings/exinifile.h"
#include "settings/exregistry.h"

#include <QSet>

#include <memory>
#include <optional>

namespace tessaro::cststore {

// Limits against hostile files: nothing we write comes near them.
constexpr int MaxEntries = 1000;
constexpr int MaxDepth = 16;
// Entries of one import in all: nested lists may name the same section many
// times, and must not multiply into millions of entries.
constexpr int MaxTotalEntries = 20000;
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

enum class FileKind { Shortcuts, CtxMenus, Toolbars };

QByteArray Header(FileKind kind);

// The surfaces an entry list is stored for; they differ in the entry text and
// in which actions they accept.
enum class Surface { ContextMenu, Toolbar, StatusLine };

// ---- Export files ----

// Reads an export file for import: refuses missing, oversized, binary files
// and files carrying another kind's header.
std::unique_ptr<TExIniFile> ReadExport(const QString& fileName, FileKind kind);
// The file to write into: a fresh one with the header under the own
// extension, else the existing file's sections (refusing one that is not an
// INI file we can rewrite).
std::unique_ptr<TExIniFile> StartExport(const QString& fileName, bool own, FileKind kind);
void FinishExport(TExIniFile& ini, const QString& fileName);

[[noreturn]] void Damaged(const QString& fileName, const QString& reason);

// An integer value: nullopt when missing, Damaged() when not a number.
std::optional<int> IniInt(const TExIniFile& ini, const QString& file, const QString& section,
                          const QString& name);
// A quoted hex block of exactly `size` bytes; nullopt when missing.
std::optional<QByteArray> IniBinary(const TExIniFile& ini, const QString& file,
                                    const QString& section, const QString& name, int size);
int CheckedCount(int count, const QString& file, const QString& section);

// Entries of `section` under `countKey`; nested lists are sections named in
// the entries. `visiting` guards against a section that contains itself,
// `budget` (start with MaxTotalEntries) against repeated expansion.
QList<TStoredItem> ReadIniItems(const TExIniFile& ini, const QString& file, const QString& section,
                                const QString& countKey, int depth, QSet<QString>& visiting,
                                int& budget);
// Writes `countKey` and the entries into `section`; nested lists into sections
// named "<owner>-SubMenu<n>", n counted in pre-order from `n`.
void WriteIniItems(TExIniFile& ini, const QString& section, const QString& owner,
                   const QList<TStoredItem>& items, const QString& countKey, int& n);

// ---- Registry ----

class RegStore {
public:
    explicit RegStore(platform::Registry& reg) : m_reg(reg) {}
    platform::Registry& reg() { return m_reg; }
    bool exists(const QString& path) const;
    QStringList subKeys(const QString& path) const;
    bool has(const QString& path, const QString& name) const;
    // The platform's messages: "Failed to get data for '%s'" when missing,
    // "Invalid data type for '%s'" for another type.
    QString str(const QString& path, const QString& name) const; // empty when missing
    int integer(const QString& path, const QString& name) const;
    QByteArray binary(const QString& path, const QString& name) const;
    std::optional<QByteArray> binaryIfAny(const QString& path, const QString& name) const;
    void setStr(const QString& path, const QString& name, const QString& v);
    void setInt(const QString& path, const QString& name, int v);
    void setBin(const QString& path, const QString& name, const QByteArray& v);
    void recreate(const QString& path);
    void remove(const QString& path);

private:
    platform::Registry& m_reg;
};

QList<TStoredItem> ReadRegItems(const RegStore& reg, const QString& path, const QString& countName,
                                int depth);
void WriteRegItems(RegStore& reg, const QString& path, const QList<TStoredItem>& items,
                   const QString& countName, int& n);

// ---- Between entries and stored records ----

QList<TStoredItem> StoredFrom(const TCSTItemList& list, Surface surface);
// Replaces the list's entries; entries naming unknown or unsuitable actions
// are dropped. `needsQuestionMark`: an entry text without "?" names nothing.
void ApplyStored(TCSTItemList& list, const QList<TStoredItem>& items, TCSTActionList& actions,
                 Surface surface, const TCSTPanel* panel = nullptr, bool needsQuestionMark = false);

} // namespace tessaro::cststore
