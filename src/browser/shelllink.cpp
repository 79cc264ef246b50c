/*
 * Shortcuts here are symbolic links. TShellLink reads a link's target and fills its other fields
 * with defaults or with values taken from that target. It writes a new link from TargetPath.
 * ShortcutName builds the name for a new shortcut, and ForceFolders makes a chain of folders,
 * parents first.
 */
#include "browser/shelllink.h"

#include "localization/localizator.h"
#include "platform/fsops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

namespace tessaro {

TShellLink::TShellLink(const QString& linkFile) : LinkFile(linkFile) {
    LoadLink();
}

void TShellLink::LoadLink() {
    const QFileInfo info(LinkFile);
    if (!info.isSymLink())
        throw EAbort("Incorrect format of the link");
    SetTargetPath(info.symLinkTarget());
    Description = info.fileName();
    Arguments.clear();
    HotKey = 0;
    HotKeyModifiers = 0;
    IconFile.clear();
    IconNumber = 0;
    ShowMode = 0;
    // Uses the unquoted target: for "/data/a b.txt", stored as "\"/data/a b.txt\"", this gives
    // "/data".
    WorkingFolder = QFileInfo(TargetFile()).absolutePath();
}

void TShellLink::SaveLink() {
    const QString target = TargetFile();
    // A missing target or link name is reported as a no-such-entry error on the link's path.
    if (target.isEmpty() || LinkFile.isEmpty())
        throw EAbort(platform::fsError(QFile::encodeName(LinkFile), ENOENT).toStdString());
    QString error;
    if (!platform::makeSymlink(QFile::encodeName(target), QFile::encodeName(LinkFile), &error))
        throw EAbort(error.toStdString());
}

void TShellLink::SetTargetPath(const QString& path) {
    TargetPath =
        path.contains(QLatin1Char(' ')) ? QLatin1Char('"') + path + QLatin1Char('"') : path;
}

QString TShellLink::TargetFile() const {
    // The size check keeps a lone '"' from counting as both the opening and the closing quote.
    if (TargetPath.size() >= 2 && TargetPath.startsWith(QLatin1Char('"')) &&
        TargetPath.endsWith(QLatin1Char('"')))
        return TargetPath.mid(1, TargetPath.size() - 2);
    return TargetPath;
}

namespace {
constexpr int kShortcutTo = 162;
} // namespace

QString ShortcutName(const QString& path) {
    static const QString bad = QStringLiteral("<>\"[]|");
    bool plain = true;
    // Any of these characters skips the base-name step and leads to the whole-path form below.
    for (QChar c : path) {
        if (bad.contains(c)) {
            plain = false;
            break;
        }
    }
    QString name;
    if (plain) {
        QString p = path;
        while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
            p.chop(1);
        // For "/home/u/notes.txt/" the trailing slash is chopped, giving "notes.txt" and then
        // "notes". ".bashrc" keeps its dot because dot is 0.
        name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
        // The extension is what follows the last dot; a leading dot starts a
        // hidden name, not an extension.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            name.truncate(dot);
        // Only "/" gets here: the chop loop stops at size 1, and mid then gives an empty name.
        if (name.isEmpty() && p == QLatin1String("/")) {
            // The root folder has no name of its own: its volume's label stands in.
            name = QStorageInfo(QStringLiteral("/")).name();
            if (name.isEmpty())
                name = QStringLiteral("Root");
        }
    }
    // Paths with a bad character land here: "/tmp/a|b" becomes "tmpa|b".
    if (name.isEmpty()) {
        name = path;
        name.remove(QLatin1Char('/'));
        name.remove(QLatin1Char(':'));
    }
    return LangText(kShortcutTo, "Shortcut to %s", {name});
}

void ForceFolders(const QString& path) {
    QString p = path;
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    // Stops at the root, at an empty path or at a folder that already exists, and leaves
    // everything above it untouched.
    if (p.size() <= 1 || QFileInfo(p).isDir())
        return;
    const QString parent = QFileInfo(p).path();
    if (parent != p)
        ForceFolders(parent);
    // Parents are made first, so this mkdir only needs its own level; if a parent failed, this
    // fails silently too.
    QDir().mkdir(p);
}

} // namespace tessaro
