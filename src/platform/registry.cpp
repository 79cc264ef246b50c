#include "platform/registry.h"

#include "platform/fileio.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <vector>

#include <cstdio>
#include <unistd.h>

namespace tessaro::platform {

namespace {

const QString kUserRoot = QStringLiteral("HKEY_CURRENT_USER");
const QString kMachineRoot = QStringLiteral("HKEY_LOCAL_MACHINE");
constexpr qint64 kMaxFile = 64 * 1024 * 1024;

// Names compare as on Windows: without regard to case.
QString fold(const QString& name) {
    for (const QChar c : name) {
        if (c.unicode() >= 0x80)
            return name.toCaseFolded();
    }
    return name.toLower();
}

QStringList splitPath(const QString& path) {
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// A key name must come back from the file as itself.
bool validKeyName(const QString& name) {
    for (const QChar c : name) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0)
            return false;
    }
    return true;
}

struct Node {
    QString name;
    std::vector<std::unique_ptr<Node>> children; // creation order
    QHash<QString, Node*> childByName;           // folded name
    QList<QPair<QString, RegValue>> values;      // creation order
    QHash<QString, qsizetype> valueIndex;        // folded name -> index in values

    Node* child(const QString& name) const { return childByName.value(fold(name), nullptr); }
    Node* addChild(const QString& name) {
        auto n = std::make_unique<Node>();
        n->name = name;
        Node* raw = n.get();
        children.push_back(std::move(n));
        childByName.insert(fold(name), raw);
        return raw;
    }
    bool removeChild(const QString& name) {
        Node* n = childByName.take(fold(name));
        if (!n)
            return false;
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (it->get() == n) {
                children.erase(it);
                break;
            }
        }
        return true;
    }
    const RegValue* value(const QString& name) const {
        const auto it = valueIndex.constFind(fold(name));
        return it == valueIndex.cend() ? nullptr : &values[*it].second;
    }
    void setValue(const QString& name, const RegValue& v) {
        const QString key = fold(name);
        const auto it = valueIndex.constFind(key);
        if (it != valueIndex.cend()) {
            values[*it].second = v;
            return;
        }
        valueIndex.insert(key, values.size());
        values.append({name, v});
    }
    bool removeValue(const QString& name) {
        const auto it = valueIndex.constFind(fold(name));
        if (it == valueIndex.cend())
            return false;
        values.removeAt(*it);
        valueIndex.clear();
        for (qsizetype i = 0; i < values.size(); ++i)
            valueIndex.insert(fold(values[i].first), i);
        return true;
    }
    void clear() {
        children.clear();
        childByName.clear();
        values.clear();
        valueIndex.clear();
    }
};

const Node* findNode(const Node& root, const QString& path) {
    const Node* n = &root;
    for (const QString& part : splitPath(path)) {
        n = n->child(part);
        if (!n)
            return nullptr;
    }
    return n;
}

Node* makeNode(Node& root, const QStringList& parts) {
    Node* n = &root;
    for (const QString& part : parts) {
        Node* c = n->child(part);
        n = c ? c : n->addChild(part);
    }
    return n;
}

void writeValue(QByteArray& out, const QString& name, const RegValue& v) {
    const qsizetype lineStart = out.size();
    if (name.isEmpty())
        out.append('@');
    else
        out.append(quoteRegString(name));
    out.append('=');
    switch (v.type) {
    case RegType::String:
        out.append(quoteRegString(v.string));
        break;
    case RegType::DWord:
        out.append("dword:");
        out.append(QByteArray::number(v.dword, 16).rightJustified(8, '0'));
        break;
    case RegType::Binary: {
        out.append("hex:");
        // Wrapped like the platform's editor: lines of at most 80 columns,
        // continued with a trailing backslash and indented by two spaces.
        static const char digits[] = "0123456789abcdef";
        qsizetype col = out.size() - lineStart;
        const qsizetype n = v.bytes.size();
        for (qsizetype i = 0; i < n; ++i) {
            const auto b = quint8(v.bytes[i]);
            out.append(digits[b >> 4]);
            out.append(digits[b & 15]);
            col += 2;
            if (i + 1 < n) {
                out.append(',');
                ++col;
                if (col > 76) {
                    out.append("\\\n  ");
                    col = 2;
                }
            }
        }
        break;
    }
    }
    out.append('\n');
}

void writeTree(QByteArray& out, const Node& node, const QString& path, bool isRoot) {
    if (!isRoot || !node.values.isEmpty()) {
        out.append('[');
        out.append(path.toUtf8());
        out.append("]\n");
        for (const auto& [name, v] : node.values)
            writeValue(out, name, v);
        out.append('\n');
    }
    for (const auto& c : node.children)
        writeTree(out, *c, path + QLatin1Char('\\') + c->name, false);
}

// Applies the sections of one root ("HKEY_CURRENT_USER" or its short form).
void applySections(Node& root, const QList<RegSection>& sections, RegRoot which) {
    const QString longName = which == RegRoot::CurrentUser ? kUserRoot : kMachineRoot;
    const QString shortName =
        which == RegRoot::CurrentUser ? QStringLiteral("HKCU") : QStringLiteral("HKLM");
    for (const RegSection& s : sections) {
        QStringList parts = splitPath(s.path);
        if (parts.isEmpty())
            continue;
        const QString top = parts.takeFirst();
        if (top.compare(longName, Qt::CaseInsensitive) != 0 &&
            top.compare(shortName, Qt::CaseInsensitive) != 0)
            continue;
        bool valid = true;
        for (const QString& p : parts)
            valid = valid && validKeyName(p);
        if (!valid)
            continue;
        if (s.remove) {
            if (parts.isEmpty()) {
                root.clear();
                continue;
            }
            const QString last = parts.takeLast();
            if (Node* parent = const_cast<Node*>(findNode(root, parts.join(QLatin1Char('\\')))))
                parent->removeChild(last);
            continue;
        }
        Node* n = makeNode(root, parts);
        for (const RegSection::Entry& e : s.entries) {
            if (e.value)
                n->setValue(e.name, *e.value);
            else
                n->removeValue(e.name);
        }
    }
}

struct FileRead {
    bool ok = false;
    QByteArray bytes;
    QString error;
};

FileRead readFile(const QString& path) {
    FileRead r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = f.errorString();
        return r;
    }
    if (f.size() > kMaxFile) {
        r.error = QStringLiteral("the file is larger than 64 MiB");
        return r;
    }
    r.bytes = f.read(kMaxFile + 1);
    if (f.error() != QFileDevice::NoError) {
        r.error = f.errorString();
        return r;
    }
    r.ok = true;
    return r;
}

// A name for the damaged copy that no earlier one has taken.
QString damagedName(const QString& file) {
    const QString base = file + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = base;
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = base + QLatin1Char('-') + QString::number(i);
    return name;
}

// Makes the store on disk the backup: a hard link renamed over the backup, so
// that the bytes are not written (and synced) a second time; where the file
// system has no hard links, an atomic write of the same bytes.
bool keepBackup(const QString& store, const QByteArray& bytes, QString* error) {
    const QString backup = store + QStringLiteral(".bak");
    const QString fresh = QFileInfo(store).absolutePath() + QStringLiteral("/.") +
                          QFileInfo(store).fileName() + QStringLiteral(".bak.new");
    const QByteArray freshName = QFile::encodeName(fresh);
    if (hardLink(store, fresh)) {
        if (::rename(freshName.constData(), QFile::encodeName(backup).constData()) == 0)
            return true;
        ::unlink(freshName.constData());
    }
    return writeFileAtomic(backup, bytes, error, 0600);
}

} // namespace

struct Registry::Data {
    Node user;
    Node machine;
    QString userFile;
    bool dirty = false;
    bool writable = true;
    // The store as it is on disk now, complete; it becomes the backup at the next flush.
    QByteArray onDisk;

    Node& root(RegRoot r) { return r == RegRoot::CurrentUser ? user : machine; }
    const Node& root(RegRoot r) const { return r == RegRoot::CurrentUser ? user : machine; }
};

Registry::Registry() : d(std::make_unique<Data>()) {}

Registry::~Registry() {
    flush();
}

QString Registry::defaultUserFile() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tessaro/user.reg");
}

QString Registry::defaultMachineFile() {
    const QString env = qEnvironmentVariable("TESSARO_MACHINE_REG");
    return env.isEmpty() ? QStringLiteral("/etc/xdg/tessaro/machine.reg") : env;
}

RegLoadReport Registry::openUserStore(const QString& file, const QString& defaultsFile) {
    using Outcome = RegLoadReport::Outcome;
    RegLoadReport report;
    report.file = file;
    d->user.clear();
    d->userFile = file;
    d->dirty = false;
    d->writable = true;
    d->onDisk.clear();

    if (!QFileInfo::exists(file)) {
        report.outcome = Outcome::Missing;
        return report;
    }
    const FileRead read = readFile(file);
    RegParseResult parsed;
    if (read.ok) {
        parsed = parseRegText(read.bytes);
        if (parsed.ok) {
            applySections(d->user, parsed.sections, RegRoot::CurrentUser);
            d->onDisk = read.bytes;
            report.outcome = Outcome::Loaded;
            return report;
        }
        report.line = parsed.errorLine;
        report.reason = parsed.error;
    } else {
        report.reason = read.error;
    }

    // Damaged: keep it under a new name, never write over it.
    const QString aside = damagedName(file);
    if (QFile::rename(file, aside)) {
        report.movedTo = aside;
    } else {
        d->writable = false;
        report.writable = false;
    }

    const QString backup = file + QStringLiteral(".bak");
    const FileRead bak = readFile(backup);
    RegParseResult bakParsed;
    if (bak.ok)
        bakParsed = parseRegText(bak.bytes);
    if (bak.ok && bakParsed.ok) {
        // The backup stays as it is; the next flush recreates the store.
        applySections(d->user, bakParsed.sections, RegRoot::CurrentUser);
        d->dirty = true;
        report.outcome = Outcome::FromBackup;
    } else {
        const FileRead def = defaultsFile.isEmpty() ? FileRead{} : readFile(defaultsFile);
        RegParseResult defParsed;
        if (def.ok)
            defParsed = parseRegText(def.bytes);
        if (def.ok && defParsed.ok) {
            applySections(d->user, defParsed.sections, RegRoot::CurrentUser);
            d->dirty = true;
            report.outcome = Outcome::FromDefaults;
        } else {
            report.outcome = Outcome::Empty;
        }
    }

    QString msg = report.line > 0
                      ? QStringLiteral("The settings file \"%1\" is damaged at line %2: %3.")
                            .arg(file)
                            .arg(report.line)
                            .arg(report.reason)
                      : QStringLiteral("The settings file \"%1\" could not be read: %2.")
                            .arg(file, report.reason);
    if (!report.movedTo.isEmpty())
        msg += QStringLiteral(" It was kept as \"%1\".").arg(report.movedTo);
    else
        msg += QStringLiteral(" It could not be moved aside and will not be overwritten;"
                              " settings changed now are not saved.");
    switch (report.outcome) {
    case Outcome::FromBackup:
        msg += QStringLiteral(" The last good copy \"%1\" was loaded instead.").arg(backup);
        break;
    case Outcome::FromDefaults:
        msg += QStringLiteral(" The installation defaults \"%1\" were loaded instead.")
                   .arg(defaultsFile);
        break;
    default:
        msg += QStringLiteral(" The program starts with empty settings.");
    }
    report.message = msg;
    return report;
}

QString Registry::openMachineStore(const QString& file) {
    d->machine.clear();
    if (!QFileInfo::exists(file))
        return {};
    const FileRead read = readFile(file);
    if (!read.ok)
        return QStringLiteral("The machine settings file \"%1\" could not be read: %2.")
            .arg(file, read.error);
    const RegParseResult parsed = parseRegText(read.bytes);
    if (!parsed.ok)
        return QStringLiteral("The machine settings file \"%1\" is damaged at line %2: %3;"
                              " it was ignored.")
            .arg(file)
            .arg(parsed.errorLine)
            .arg(parsed.error);
    applySections(d->machine, parsed.sections, RegRoot::LocalMachine);
    return {};
}

QString Registry::userFile() const {
    return d->userFile;
}

bool Registry::importFile(const QString& path, QString* error) {
    const FileRead read = readFile(path);
    if (!read.ok) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, read.error);
        return false;
    }
    QString why;
    const bool ok = importText(read.bytes, &why);
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(path, why);
    return ok;
}

bool Registry::importText(const QByteArray& text, QString* error) {
    const RegParseResult parsed = parseRegText(text);
    if (!parsed.ok) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(parsed.errorLine).arg(parsed.error);
        return false;
    }
    applySections(d->user, parsed.sections, RegRoot::CurrentUser);
    d->dirty = true;
    return true;
}

QByteArray Registry::exportUserText() const {
    QByteArray out;
    out.reserve(d->onDisk.size() + 4096);
    out.append("Windows Registry Editor Version 5.00\n\n");
    writeTree(out, d->user, kUserRoot, true);
    return out;
}

bool Registry::flush(QString* error) {
    if (!d->dirty || d->userFile.isEmpty())
        return true;
    if (!d->writable) {
        if (error)
            *error = QStringLiteral("%1: the damaged store is kept; settings are not saved")
                         .arg(d->userFile);
        return false;
    }
    const QByteArray text = exportUserText();
    if (text == d->onDisk) {
        d->dirty = false;
        return true;
    }
    if (!makePrivateDir(QFileInfo(d->userFile).absolutePath(), error))
        return false;
    // The store on disk is complete; it becomes the backup before it is replaced.
    if (!d->onDisk.isEmpty() && !keepBackup(d->userFile, d->onDisk, error))
        return false;
    if (!writeFileAtomic(d->userFile, text, error, 0600))
        return false;
    d->onDisk = text;
    d->dirty = false;
    return true;
}

bool Registry::isDirty() const {
    return d->dirty;
}

bool Registry::keyExists(RegRoot root, const QString& path) const {
    return findNode(d->root(root), path) != nullptr;
}

bool Registry::createKey(RegRoot root, const QString& path) {
    if (root == RegRoot::LocalMachine)
        return keyExists(root, path);
    const QStringList parts = splitPath(path);
    for (const QString& p : parts) {
        if (!validKeyName(p))
            return false;
    }
    if (parts.size() > 512)
        return false;
    if (findNode(d->user, path))
        return true;
    makeNode(d->user, parts);
    d->dirty = true;
    return true;
}

bool Registry::deleteKey(RegRoot root, const QString& path) {
    if (root == RegRoot::LocalMachine)
        return false;
    QStringList parts = splitPath(path);
    if (parts.isEmpty())
        return false;
    const QString last = parts.takeLast();
    Node* parent = const_cast<Node*>(findNode(d->user, parts.join(QLatin1Char('\\'))));
    if (!parent || !parent->removeChild(last))
        return false;
    d->dirty = true;
    return true;
}

QStringList Registry::subKeyNames(RegRoot root, const QString& path) const {
    QStringList names;
    if (const Node* n = findNode(d->root(root), path)) {
        names.reserve(qsizetype(n->children.size()));
        for (const auto& c : n->children)
            names.append(c->name);
    }
    return names;
}

QStringList Registry::valueNames(RegRoot root, const QString& path) const {
    QStringList names;
    if (const Node* n = findNode(d->root(root), path)) {
        names.reserve(n->values.size());
        for (const auto& v : n->values)
            names.append(v.first);
    }
    return names;
}

std::optional<RegValue> Registry::value(RegRoot root, const QString& path,
                                        const QString& name) const {
    const Node* n = findNode(d->root(root), path);
    if (!n)
        return std::nullopt;
    const RegValue* v = n->value(name);
    return v ? std::optional<RegValue>(*v) : std::nullopt;
}

bool Registry::setValue(RegRoot root, const QString& path, const QString& name,
                        const RegValue& value) {
    if (root == RegRoot::LocalMachine)
        return false;
    Node* n = const_cast<Node*>(findNode(d->user, path));
    if (!n)
        return false;
    const RegValue* old = n->value(name);
    if (old && *old == value)
        return true;
    n->setValue(name, value);
    d->dirty = true;
    return true;
}

bool Registry::deleteValue(RegRoot root, const QString& path, const QString& name) {
    if (root == RegRoot::LocalMachine)
        return false;
    Node* n = const_cast<Node*>(findNode(d->user, path));
    if (!n || !n->removeValue(name))
        return false;
    d->dirty = true;
    return true;
}

} // namespace tessaro::platform
