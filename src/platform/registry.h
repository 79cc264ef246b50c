#pragma once
// The registry that Windows programs expect, kept by us: a tree of keys with
// typed values under two roots, the current user (read-write, our own file) and
// the local machine (read-only, a file the administrator installs).
//
// Both stores are text in the layout of a Windows registry export
// ("Windows Registry Editor Version 5.00"), so a user can read, back up and edit
// them by hand. Key and value names compare without regard to case, as on
// Windows, and keep the case they were created with. Subkeys and values are
// listed in the order they were created (a reload keeps the file's order, and
// the file is written in that order).
//
// Changes stay in memory until flush(); the destructor flushes what is left.
// Every write of the user store replaces the file atomically, and the previous
// complete store is kept as "<store>.bak" first, so a crash leaves either the
// old or the new store whole. A store that does not parse is never overwritten:
// it is moved aside and the load report tells the caller what happened.
//
// Not thread-safe: used from the main thread only.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tessaro::platform {

enum class RegRoot { CurrentUser, LocalMachine };

enum class RegType { String, DWord, Binary }; // REG_SZ, REG_DWORD, REG_BINARY

struct RegValue {
    RegType type = RegType::String;
    QString string;    // String
    quint32 dword = 0; // DWord
    QByteArray bytes;  // Binary

    static RegValue fromString(const QString& s) { return {RegType::String, s, 0, {}}; }
    static RegValue fromDWord(quint32 v) { return {RegType::DWord, {}, v, {}}; }
    static RegValue fromBinary(const QByteArray& b) { return {RegType::Binary, {}, 0, b}; }
    // Size in bytes as the platform reports it: a string counts its UTF-16 code
    // units plus the terminating zero, two bytes each.
    int dataSize() const;
    bool operator==(const RegValue&) const = default;
};

// ---- The text layout, as pure functions (no files, no state) ----

struct RegSection {
    QString path;        // as written, e.g. "HKEY_CURRENT_USER\Software\Norvane"
    bool remove = false; // "[-HKEY_...]": delete the key with its subtree
    struct Entry {
        QString name;                  // empty for the default value "@"
        std::optional<RegValue> value; // nullopt for "name"=- (delete the value)
    };
    QList<Entry> entries;
    int line = 0; // line of the section header, for messages
};

struct RegParseResult {
    bool ok = false;
    int errorLine = 0; // 1-based line of the first error
    QString error;     // what is wrong there, without file name and line
    QList<RegSection> sections;
};

// Parses the export layout. Accepts LF or CR LF, an optional UTF-8 BOM, ";"
// comments, blank lines and "\" continuations of hex data. Never crashes or
// loops on bad input; the first error stops the parse. Files over 64 MiB are
// refused. Strings are UTF-8.
RegParseResult parseRegText(const QByteArray& text);

// Quotes a name or string value for the layout: "\" and the double quote are
// escaped with a backslash; CR, LF and NUL as \r, \n and \0 so that every value
// stays on its line.
QByteArray quoteRegString(const QString& s);

// ---- The service ----

// What loading the user store found; src/app shows `message` when damaged().
struct RegLoadReport {
    enum class Outcome {
        Loaded,       // the store loaded as it is
        Missing,      // no store yet: an empty user root (first start)
        FromBackup,   // the store was damaged; the last good copy was loaded
        FromDefaults, // damaged, no usable backup; the installation defaults were loaded
        Empty,        // damaged, and neither backup nor defaults loaded: empty user root
    };
    Outcome outcome = Outcome::Missing;
    QString file;    // the store's path
    int line = 0;    // line of the damage (0 when the file could not be read)
    QString reason;  // what is wrong at that line
    QString movedTo; // where the damaged file now is; empty when it could not be moved
    // Whether flush() may write the store. False only when a damaged file could
    // not be moved aside: it is then never overwritten.
    bool writable = true;
    // A sentence for the user naming the file, the line, where the damaged copy
    // went and which store was loaded instead; empty unless damaged().
    QString message;
    bool damaged() const { return outcome >= Outcome::FromBackup; }
};

class Registry {
public:
    // An empty registry that lives in memory only until openUserStore().
    Registry();
    // Flushes pending changes of the user store (errors are dropped here; call
    // flush() before to see them).
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // $XDG_CONFIG_HOME/tessaro/user.reg (XDG_CONFIG_HOME defaulting to ~/.config).
    static QString defaultUserFile();
    // $TESSARO_MACHINE_REG when set, else /etc/xdg/tessaro/machine.reg.
    static QString defaultMachineFile();

    // Loads the user root from `file` (replacing what is in memory) and makes it
    // the file that flush() writes. A damaged store is renamed to
    // "<file>.damaged-<yyyyMMdd-hhmmss>" and replaced in memory by
    // "<file>.bak", else by `defaultsFile` (a .reg file of the installation;
    // may be empty), else by an empty root; the report says which. The folder
    // is created with mode 0700 on the first flush.
    RegLoadReport openUserStore(const QString& file, const QString& defaultsFile = QString());
    // Loads the machine root (read-only). A missing file is an empty root; a
    // damaged one too, and the returned text (else empty) names file, line and reason.
    QString openMachineStore(const QString& file);

    QString userFile() const;

    // Merges a .reg file's HKEY_CURRENT_USER sections into the user root (other
    // roots are skipped); "[-key]" and "name"=- delete. Nothing changes when the
    // file does not parse; `error` then names file and line.
    bool importFile(const QString& path, QString* error = nullptr);
    bool importText(const QByteArray& text, QString* error = nullptr);
    // The user root as export text (what flush() writes).
    QByteArray exportUserText() const;

    // Writes the user store when it changed since the last flush or load.
    // False (and `error` names file and reason) when it could not be written;
    // the changes stay pending then.
    bool flush(QString* error = nullptr);
    bool isDirty() const;

    // Paths are backslash-separated and relative to the root; leading, trailing
    // and doubled backslashes are ignored; "" is the root itself.
    bool keyExists(RegRoot root, const QString& path) const;
    // Creates the key and missing parents; true when it exists afterwards.
    // False on the machine root when the key is missing (read-only).
    bool createKey(RegRoot root, const QString& path);
    // Deletes the key with its subtree; false when missing, read-only or the root.
    bool deleteKey(RegRoot root, const QString& path);
    // Names of subkeys and values in creation order; empty when the key is missing.
    QStringList subKeyNames(RegRoot root, const QString& path) const;
    QStringList valueNames(RegRoot root, const QString& path) const;

    std::optional<RegValue> value(RegRoot root, const QString& path, const QString& name) const;
    // False when the key is missing or the root is read-only. Overwriting a value
    // keeps its place in the listing.
    bool setValue(RegRoot root, const QString& path, const QString& name, const RegValue& value);
    bool deleteValue(RegRoot root, const QString& path, const QString& name);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace tessaro::platform
