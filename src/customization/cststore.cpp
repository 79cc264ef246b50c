/*
 * Converts the entry lists of context menus, toolbars and the status line between live item lists
 * and plain stored records, and keeps those records in INI export files or under current-user
 * registry keys. Reading an export refuses a missing, oversized, binary or wrong-kind file before
 * any parsing; writing starts from a fresh header or the existing file and finishes with
 * platform::writeFileAtomic. Nested lists are stored as separate sections or subkeys named by
 * their parent's entry, and are read back recursively within depth, cycle and total-entry limits.
 * A leaf entry's text packs the action name, an optional width and a style letter, separated by
 * "?".
 */
#include "customization/cststore_p.h"

#include "customization/cstactionlist.h"
#include "platform/fileio.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tessaro::cststore {

using platform::RegRoot;
using platform::RegType;
using platform::RegValue;

namespace {

// The first header line of each kind; ReadExport compares a file's first line against the other
// kinds' lines to tell a foreign export apart.
const char* headerFirstLine(FileKind kind) {
    switch (kind) {
    case FileKind::Shortcuts:
        return ";Quorrin keyboard shortcuts file";
    case FileKind::CtxMenus:
        return ";Quorrin context menus file";
    case FileKind::Toolbars:
        return ";Quorrin toolbars and status line file";
    }
    return "";
}

QString kindName(FileKind kind) {
    switch (kind) {
    case FileKind::Shortcuts:
        return QStringLiteral("keyboard shortcuts file");
    case FileKind::CtxMenus:
        return QStringLiteral("context menus file");
    case FileKind::Toolbars:
        return QStringLiteral("toolbars and status line file");
    }
    return {};
}

// The style letter stored after the last "?" of an entry; ApplyEntryCode maps it back, and 'd'
// means the item follows the default style whatever Style() holds.
QChar styleCode(const TCSTItem& item) {
    if (item.DefaultStyle())
        return QLatin1Char('d');
    switch (item.Style()) {
    case asIcon:
        return QLatin1Char('i');
    case asText:
        return QLatin1Char('t');
    case asBoth:
        return QLatin1Char('b');
    }
    return QLatin1Char('d');
}

} // namespace

// The first line, a warning line, ";" followed by 62 dashes, and a line of three spaces, each
// ended by CRLF.
QByteArray Header(FileKind kind) {
    QByteArray h = headerFirstLine(kind);
    h += "\r\n;Machine generated file. Please do not modify.\r\n;";
    h += QByteArray(62, '-');
    h += "\r\n   \r\n";
    return h;
}

// Always throws; the reason gets a closing period here, so callers pass it without one, e.g.
// "Cannot load "a.ini": it is not a text file.".
void Damaged(const QString& fileName, const QString& reason) {
    throw ECSTFileError(QStringLiteral("Cannot load \"%1\": %2.").arg(fileName, reason));
}

std::unique_ptr<TExIniFile> ReadExport(const QString& fileName, FileKind kind) {
    QFile f(fileName);
    if (!f.exists())
        Damaged(fileName, QStringLiteral("the file does not exist"));
    // Checked before opening and again after reading, because the file can grow in between;
    // reading at most MaxFileSize + 1 bytes is enough to detect that without reading all of it.
    if (f.size() > MaxFileSize)
        Damaged(fileName, QStringLiteral("the file is too large to be a %1").arg(kindName(kind)));
    if (!f.open(QIODevice::ReadOnly))
        Damaged(fileName, f.errorString());
    const QByteArray bytes = f.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize)
        Damaged(fileName, QStringLiteral("the file is too large to be a %1").arg(kindName(kind)));
    // A NUL byte is taken as the sign of a binary file.
    if (bytes.contains('\0'))
        Damaged(fileName, QStringLiteral("it is not a text file"));
    // A file of ours names its kind on the first line: a toolbars file given
    // as a shortcuts file must not be half-read as one.
    const QByteArray first = bytes.left(bytes.indexOf('\n')).trimmed();
    // Only another kind's exact first line is refused; a file without a header, or with this
    // kind's header, goes on to the INI parser.
    for (FileKind other : {FileKind::Shortcuts, FileKind::CtxMenus, FileKind::Toolbars})
        if (other != kind && first == headerFirstLine(other))
            Damaged(fileName,
                    QStringLiteral("it is a %1, not a %2").arg(kindName(other), kindName(kind)));
    return TExIniFile::fromBytes(bytes);
}

// With `own` any existing content is discarded and only the header is kept; otherwise the existing
// sections are loaded so the export is merged into them, and a missing file starts empty.
std::unique_ptr<TExIniFile> StartExport(const QString& fileName, bool own, FileKind kind) {
    if (own)
        return TExIniFile::fromBytes(Header(kind));
    QFile f(fileName);
    if (!f.exists())
        return TExIniFile::fromBytes({});
    if (f.size() > MaxFileSize || !f.open(QIODevice::ReadOnly))
        throw ECSTFileError(
            QStringLiteral("Cannot save into \"%1\": the file cannot be read back.").arg(fileName));
    const QByteArray bytes = f.readAll();
    if (bytes.contains('\0'))
        throw ECSTFileError(
            QStringLiteral("Cannot save into \"%1\": it is not a text file.").arg(fileName));
    return TExIniFile::fromBytes(bytes);
}

// The whole INI is serialized and written in one call; the platform's error text becomes the
// reason of the exception.
void FinishExport(TExIniFile& ini, const QString& fileName) {
    QString error;
    if (!platform::writeFileAtomic(fileName, ini.toBytes(), &error))
        throw ECSTFileError(QStringLiteral("Cannot save \"%1\": %2").arg(fileName, error));
}

// Callers choose the fallback for a missing value (Icon uses -1), while a present non-number
// aborts the load: "12" gives 12, "12a" throws.
std::optional<int> IniInt(const TExIniFile& ini, const QString& file, const QString& section,
                          const QString& name) {
    if (!ini.ValueExists(section, name))
        return std::nullopt;
    bool ok = false;
    const int v = ini.ReadString(section, name).toInt(&ok);
    if (!ok)
        Damaged(file, QStringLiteral("\"%1\" in section [%2] is not a number").arg(name, section));
    return v;
}

std::optional<QByteArray> IniBinary(const TExIniFile& ini, const QString& file,
                                    const QString& section, const QString& name, int size) {
    if (!ini.ValueExists(section, name))
        return std::nullopt;
    // Two-digit hex groups separated by single spaces, so n bytes take 3n - 1 characters and
    // (length + 1) / 3 recovers n: "0A 1B 2C 3D" has 11 characters, and (11 + 1) / 3 = 4.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{2}( [0-9A-Fa-f]{2})*$"));
    const QString text = ini.ReadString(section, name);
    if (!hex.match(text).hasMatch() || (text.size() + 1) / 3 != size)
        Damaged(file, QStringLiteral("\"%1\" in section [%2] is not a record of %3 bytes")
                          .arg(name, section)
                          .arg(size));
    QByteArray b(size, '\0');
    // Reached only after the format and length check, so the buffer is filled with exactly `size`
    // bytes.
    ini.ReadBinaryData(section, name, b.data(), size);
    return b;
}

// Accepts 0 through MaxEntries inclusive and returns the count unchanged.
int CheckedCount(int count, const QString& file, const QString& section) {
    if (count < 0 || count > MaxEntries)
        Damaged(file, QStringLiteral("section [%1] claims %2 entries").arg(section).arg(count));
    return count;
}

// An entry without "-" is leaf text; one containing "-" is taken as the name of a nested section,
// as written by WriteIniItems.
QList<TStoredItem> ReadIniItems(const TExIniFile& ini, const QString& file, const QString& section,
                                const QString& countKey, int depth, QSet<QString>& visiting,
                                int& budget) {
    const std::optional<int> count = IniInt(ini, file, section, countKey);
    if (!count)
        Damaged(file, QStringLiteral("section [%1] has no \"%2\"").arg(section, countKey));
    CheckedCount(*count, file, section);
    QList<TStoredItem> items;
    for (int i = 0; i < *count; ++i) {
        // `budget` is shared by reference across the whole recursion, so a section named from many
        // places counts once per appearance: from 20000, the 20001st entry read throws.
        if (--budget < 0)
            Damaged(file, QStringLiteral("it holds more than %1 entries").arg(MaxTotalEntries));
        const QString key = QString::number(i);
        if (!ini.ValueExists(section, key))
            Damaged(file, QStringLiteral("entry %1 of section [%2] is missing").arg(key, section));
        const QString text = ini.ReadString(section, key);
        TStoredItem item;
        if (!text.contains(QLatin1Char('-'))) {
            item.Text = text;
            items.append(item);
            continue;
        }
        // Section names compare without regard to case, so must the guard.
        const QString guard = text.toLower();
        // The named section must exist before the cycle check, so a dangling name is reported as
        // missing rather than as self-containing.
        if (!ini.SectionExists(text))
            Damaged(file,
                    QStringLiteral("the section [%1] named in [%2] is missing").arg(text, section));
        // MaxDepth also bounds the recursion for chains of distinct sections that the visiting set
        // alone would allow.
        if (depth >= MaxDepth || visiting.contains(guard))
            Damaged(file, QStringLiteral("the section [%1] contains itself").arg(text));
        // The guard is inserted before descending and removed after, so `visiting` holds only the
        // current path: a section may recur in siblings but not inside itself.
        visiting.insert(guard);
        item.IsSubList = true;
        item.Caption = ini.ReadString(text, QStringLiteral("Caption"));
        item.Icon = IniInt(ini, file, text, QStringLiteral("Icon")).value_or(-1);
        item.Items = ReadIniItems(ini, file, text, countKey, depth + 1, visiting, budget);
        visiting.remove(guard);
        items.append(item);
    }
    return items;
}

// `n` is shared across the recursion and numbers nested sections in pre-order: with n = 0 and the
// items [leaf, A containing B, C], the sections are A = "<owner>-SubMenu0", B = "-SubMenu1" and C
// = "-SubMenu2".
void WriteIniItems(TExIniFile& ini, const QString& section, const QString& owner,
                   const QList<TStoredItem>& items, const QString& countKey, int& n) {
    ini.WriteInteger(section, countKey, int(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TStoredItem& item = items[i];
        if (!item.IsSubList) {
            ini.WriteString(section, QString::number(i), item.Text);
            continue;
        }
        const QString sub = QStringLiteral("%1-SubMenu%2").arg(owner).arg(n++);
        ini.WriteString(section, QString::number(i), sub);
        // Erasing first keeps entries of an older, longer list from surviving in a reused section
        // name.
        if (ini.SectionExists(sub))
            ini.EraseSection(sub);
        ini.WriteString(sub, QStringLiteral("Caption"), item.Caption);
        ini.WriteInteger(sub, QStringLiteral("Icon"), item.Icon);
        WriteIniItems(ini, sub, owner, item.Items, countKey, n);
    }
}

// ---- RegStore ----

namespace {
// Fills the name into the format and throws; ERegistryException receives the message as
// std::string.
[[noreturn]] void regFail(const char* format, const QString& name) {
    throw ERegistryException(QString::fromLatin1(format).arg(name).toStdString());
}
} // namespace

// Every RegStore operation addresses the current-user root.
bool RegStore::exists(const QString& path) const {
    return m_reg.keyExists(RegRoot::CurrentUser, path);
}
QStringList RegStore::subKeys(const QString& path) const {
    return m_reg.subKeyNames(RegRoot::CurrentUser, path);
}
bool RegStore::has(const QString& path, const QString& name) const {
    return m_reg.value(RegRoot::CurrentUser, path, name).has_value();
}
// A missing value reads as an empty string, but integer() and binary() throw when missing;
// ReadRegItems relies on this, so a missing entry becomes an empty leaf.
QString RegStore::str(const QString& path, const QString& name) const {
    const auto v = m_reg.value(RegRoot::CurrentUser, path, name);
    if (!v)
        return {};
    if (v->type != RegType::String)
        regFail("Invalid data type for '%1'", name);
    return v->string;
}
int RegStore::integer(const QString& path, const QString& name) const {
    const auto v = m_reg.value(RegRoot::CurrentUser, path, name);
    if (!v)
        regFail("Failed to get data for '%1'", name);
    if (v->type != RegType::DWord)
        regFail("Invalid data type for '%1'", name);
    // The DWORD is reinterpreted as int, so values above INT_MAX come back negative; ReadRegItems
    // rejects negative counts.
    return int(v->dword);
}
QByteArray RegStore::binary(const QString& path, const QString& name) const {
    const auto v = binaryIfAny(path, name);
    if (!v)
        regFail("Failed to get data for '%1'", name);
    return *v;
}
std::optional<QByteArray> RegStore::binaryIfAny(const QString& path, const QString& name) const {
    const auto v = m_reg.value(RegRoot::CurrentUser, path, name);
    if (!v)
        return std::nullopt;
    if (v->type != RegType::Binary)
        regFail("Invalid data type for '%1'", name);
    return v->bytes;
}
void RegStore::setStr(const QString& path, const QString& name, const QString& v) {
    if (!m_reg.setValue(RegRoot::CurrentUser, path, name, RegValue::fromString(v)))
        regFail("Failed to set data for '%1'", name);
}
void RegStore::setInt(const QString& path, const QString& name, int v) {
    if (!m_reg.setValue(RegRoot::CurrentUser, path, name, RegValue::fromDWord(quint32(v))))
        regFail("Failed to set data for '%1'", name);
}
void RegStore::setBin(const QString& path, const QString& name, const QByteArray& v) {
    if (!m_reg.setValue(RegRoot::CurrentUser, path, name, RegValue::fromBinary(v)))
        regFail("Failed to set data for '%1'", name);
}
// Deleting before creating drops values left in the key from an earlier, longer list.
void RegStore::recreate(const QString& path) {
    m_reg.deleteKey(RegRoot::CurrentUser, path);
    m_reg.createKey(RegRoot::CurrentUser, path);
}
void RegStore::remove(const QString& path) {
    m_reg.deleteKey(RegRoot::CurrentUser, path);
}

// Unlike the INI reader, a subkey entry starts with "-" and names a key below `path`, and a
// missing subkey or the depth limit skips the entry instead of failing. Each level is a deeper
// path, so there is no cycle set; nested levels always use "Count".
QList<TStoredItem> ReadRegItems(const RegStore& reg, const QString& path, const QString& countName,
                                int depth) {
    const int count = reg.integer(path, countName);
    if (count < 0 || count > MaxEntries)
        throw ERegistryException(
            QStringLiteral("Invalid data type for '%1'").arg(countName).toStdString());
    QList<TStoredItem> items;
    for (int i = 0; i < count; ++i) {
        const QString text = reg.str(path, QString::number(i));
        TStoredItem item;
        if (!text.startsWith(QLatin1Char('-'))) {
            item.Text = text;
            items.append(item);
            continue;
        }
        const QString sub = path + QLatin1Char('\\') + text;
        // A key path cannot contain itself, but it can be absurdly deep.
        if (depth >= MaxDepth || !reg.exists(sub))
            continue;
        item.IsSubList = true;
        item.Caption = reg.str(sub, QStringLiteral("Caption"));
        item.Icon = reg.integer(sub, QStringLiteral("Icon"));
        item.Items = ReadRegItems(reg, sub, QStringLiteral("Count"), depth + 1);
        items.append(item);
    }
    return items;
}

// The key is created first so the values below have somewhere to go; nested subkeys are named
// "-SubMenu<n>" from the shared pre-order counter, and their leading "-" is what ReadRegItems
// looks for.
void WriteRegItems(RegStore& reg, const QString& path, const QList<TStoredItem>& items,
                   const QString& countName, int& n) {
    reg.reg().createKey(RegRoot::CurrentUser, path);
    reg.setInt(path, countName, int(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TStoredItem& item = items[i];
        if (!item.IsSubList) {
            reg.setStr(path, QString::number(i), item.Text);
            continue;
        }
        const QString name = QStringLiteral("-SubMenu%1").arg(n++);
        reg.setStr(path, QString::number(i), name);
        const QString sub = path + QLatin1Char('\\') + name;
        reg.recreate(sub);
        reg.setStr(sub, QStringLiteral("Caption"), item.Caption);
        reg.setInt(sub, QStringLiteral("Icon"), item.Icon);
        WriteRegItems(reg, sub, item.Items, QStringLiteral("Count"), n);
    }
}

// ---- Entries ----

QList<TStoredItem> StoredFrom(const TCSTItemList& list, Surface surface) {
    // Bars (toolbar and status line) store the width part for resizable actions; context menus
    // never do.
    QList<TStoredItem> out;
    for (int i = 0; i < list.Count(); ++i) {
        const TCSTItem& item = *list.Items(i);
        TStoredItem s;
        if (item.HasSubItemList()) {
            s.IsSubList = true;
            s.Caption = item.RawSubItemListCaption();
            s.Icon = item.SubItemListImageIndex();
            s.Items = StoredFrom(*item.SubItemList(), surface);
        } else {
            s.Text = ItemEntryText(item, surface != Surface::ContextMenu);
        }
        out.append(s);
    }
    return out;
}

// The list is cleared first; sublists are always rebuilt, even when all their entries are dropped,
// while leaves are filtered by "?", known action, toolbar option and panel acceptance.
void ApplyStored(TCSTItemList& list, const QList<TStoredItem>& items, TCSTActionList& actions,
                 Surface surface, const TCSTPanel* panel, bool needsQuestionMark) {
    list.Clear();
    for (const TStoredItem& s : items) {
        if (s.IsSubList) {
            TCSTItem* item = list.Add();
            item->SetHasSubItemList(true);
            item->SetSubItemListCaption(s.Caption);
            item->SetSubItemListImageIndex(s.Icon);
            ApplyStored(*item->SubItemList(), s.Items, actions, surface, panel, needsQuestionMark);
            continue;
        }
        if (needsQuestionMark && !s.Text.contains(QLatin1Char('?')))
            continue;
        TCSTAction* action = actions.FindCSTAction(EntryActionName(s.Text));
        if (!action)
            continue;
        if (surface == Surface::Toolbar && !action->Options().Has(aoCanBeOnToolbar))
            continue;
        // Without a panel, every status-line entry is dropped.
        if (surface == Surface::StatusLine && !(panel ? panel->Accepts(action) : false))
            continue;
        TCSTItem* item = list.Add();
        item->SetCSTAction(action);
        ApplyEntryCode(*item, s.Text, surface != Surface::ContextMenu);
    }
}

} // namespace tessaro::cststore

namespace tessaro {

// For a resizable action "Copy" 150 wide shown as icon, a bar entry reads "Copy?150?i" and a
// context-menu entry "Copy?i"; an item without an action yields an empty text.
QString ItemEntryText(const TCSTItem& item, bool onBar) {
    const TCSTAction* action = item.CSTAction();
    if (!action)
        return {};
    QString text = action->Name();
    if (onBar && action->Options().Has(aoCanResizeControl))
        text += QLatin1Char('?') + QString::number(item.Width());
    text += QLatin1Char('?');
    text += cststore::styleCode(item);
    return text;
}

// Everything before the first "?", or the whole text when there is none.
QString EntryActionName(const QString& text) {
    const qsizetype q = text.indexOf(QLatin1Char('?'));
    return q < 0 ? text : text.left(q);
}

void ApplyEntryCode(TCSTItem& item, const QString& text, bool onBar) {
    const qsizetype q = text.indexOf(QLatin1Char('?'));
    // Without any "?" the whole text is treated as the code, so "Copy" clears the default style
    // and leaves the style unchanged.
    QString code = q < 0 ? text : text.mid(q + 1);
    // On bars the width part is consumed even for actions that cannot resize: "Copy?150?i" leaves
    // the code "i".
    if (onBar && q >= 0) {
        const qsizetype w = code.indexOf(QLatin1Char('?'));
        if (w >= 0) {
            if (item.CSTAction() && item.CSTAction()->Options().Has(aoCanResizeControl)) {
                bool ok = false;
                const int width = code.left(w).toInt(&ok);
                // A width that is not a number falls back to 120.
                item.SetWidth(ok ? width : 120);
            }
            code = code.mid(w + 1);
        }
    }
    // An empty code leaves the item's style settings as they were.
    if (code.isEmpty())
        return;
    if (code[0] == QLatin1Char('d')) {
        item.SetDefaultStyle(true);
        return;
    }
    // An unknown letter still clears the default style, but keeps the previous Style().
    item.SetDefaultStyle(false);
    switch (code[0].unicode()) {
    case 'b':
        item.SetStyle(asBoth);
        break;
    case 'i':
        item.SetStyle(asIcon);
        break;
    case 't':
        item.SetStyle(asText);
        break;
    default:
        break;
    }
}

} // namespace tessaro
