#include "settings/shellopen.h"

#include "settings/desktopentry.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QUrl>

#include <atomic>

namespace tessaro {

namespace {

std::atomic<bool> gClosing{false};

constexpr int kStillActive = 259;
// Configuration files are small; a larger one is not one of them.
constexpr qint64 kMaxListFile = 1 << 20;

QString xdgHome(const char* var, const char* below) {
    const QString v = qEnvironmentVariable(var);
    if (QDir::isAbsolutePath(v))
        return v;
    const QString home = QDir::homePath();
    return home + QLatin1String(below);
}

QStringList xdgDirs(const char* var, const char* fallback) {
    QStringList out;
    const QString v = qEnvironmentVariable(var);
    for (const QString& d : (v.isEmpty() ? QString::fromLatin1(fallback) : v)
                                .split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            out.append(d);
    return out;
}

// The folders that hold desktop entries, the user's first.
QStringList applicationDirs() {
    QStringList dirs{xdgHome("XDG_DATA_HOME", "/.local/share") + QLatin1String("/applications")};
    for (const QString& d : xdgDirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        dirs.append(d + QLatin1String("/applications"));
    return dirs;
}

// mimeapps.list files in the order in which they take precedence.
QStringList mimeappsLists() {
    QStringList files{xdgHome("XDG_CONFIG_HOME", "/.config") + QLatin1String("/mimeapps.list")};
    for (const QString& d : xdgDirs("XDG_CONFIG_DIRS", "/etc/xdg"))
        files.append(d + QLatin1String("/mimeapps.list"));
    for (const QString& d : applicationDirs())
        files.append(d + QLatin1String("/mimeapps.list"));
    return files;
}

QByteArray readSmallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxListFile)
        return QByteArray();
    return f.read(kMaxListFile);
}

// The unlocalized keys of one group of a desktop-entry style file.
QHash<QString, QString> readGroup(const QByteArray& text, QLatin1String group) {
    QHash<QString, QString> values;
    bool inGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup || line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

QStringList splitList(const QString& value) {
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

std::optional<TDesktopApplication> loadDesktopFile(const QString& id) {
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return std::nullopt;
    for (const QString& dir : applicationDirs()) {
        const QString path = dir + QLatin1Char('/') + id;
        if (!QFileInfo(path).isFile())
            continue;
        const auto entry = readGroup(readSmallFile(path), QLatin1String("Desktop Entry"));
        // The first file of an id hides those of later folders, even when it is unusable.
        if (entry.value(QStringLiteral("Type")) != QLatin1String("Application") ||
            entry.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
            entry.value(QStringLiteral("Exec")).isEmpty())
            return std::nullopt;
        TDesktopApplication app;
        app.DesktopFile = path;
        app.Name = UnescapeDesktopValue(entry.value(QStringLiteral("Name")));
        app.Icon = UnescapeDesktopValue(entry.value(QStringLiteral("Icon")));
        app.Exec = UnescapeDesktopValue(entry.value(QStringLiteral("Exec")));
        return app;
    }
    return std::nullopt;
}

std::optional<TDesktopApplication> applicationForExactType(const QString& mimeType) {
    for (QLatin1String group :
         {QLatin1String("Default Applications"), QLatin1String("Added Associations")}) {
        for (const QString& list : mimeappsLists()) {
            const auto values = readGroup(readSmallFile(list), group);
            for (const QString& id : splitList(values.value(mimeType)))
                if (auto app = loadDesktopFile(id))
                    return app;
        }
    }
    for (const QString& dir : applicationDirs()) {
        const auto cache = readGroup(readSmallFile(dir + QLatin1String("/mimeinfo.cache")),
                                     QLatin1String("MIME Cache"));
        for (const QString& id : splitList(cache.value(mimeType)))
            if (auto app = loadDesktopFile(id))
                return app;
    }
    return std::nullopt;
}

bool isProgram(const QFileInfo& info, const QMimeType& type) {
    if (!info.isFile() || !info.isExecutable())
        return false;
    for (const char* kind : {"application/x-executable", "application/x-sharedlib",
                             "application/x-pie-executable", "application/x-shellscript"})
        if (type.inherits(QLatin1String(kind)))
            return true;
    return false;
}

// Tokens of an Exec line: blanks separate, "..." quotes with \ escaping the next character.
std::optional<QStringList> execTokens(const QString& exec) {
    QStringList tokens;
    QString current;
    bool inToken = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('\\') && i + 1 < exec.size())
                current += exec.at(++i);
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = inToken = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inToken)
                tokens.append(current);
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inToken)
        tokens.append(current);
    return tokens;
}

class BusyCursor {
public:
    BusyCursor() : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_on)
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    ~BusyCursor() {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_on;
};

int runAndWait(QProcess& process) {
    process.start();
    if (!process.waitForStarted())
        return -1;
    int code = kStillActive;
    while (process.state() != QProcess::NotRunning) {
        if (gClosing || QCoreApplication::closingDown())
            return code;
        // Keep the program's windows and timers alive while the process runs.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(20);
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace

bool ShellOpenClosing() {
    return gClosing;
}

void SetShellOpenClosing(bool closing) {
    gClosing = closing;
}

std::optional<TDesktopApplication> DefaultApplication(const QString& mimeType) {
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(mimeType);
    QStringList candidates{mimeType};
    if (type.isValid())
        candidates += type.allAncestors();
    for (const QString& name : std::as_const(candidates))
        if (auto app = applicationForExactType(name))
            return app;
    return std::nullopt;
}

QList<TDesktopApplication> ApplicationsFor(const QString& mimeType) {
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(mimeType);
    QStringList types{mimeType};
    if (type.isValid())
        types += type.allAncestors();
    QStringList ids;
    QSet<QString> removed;
    for (const QString& list : mimeappsLists()) {
        const auto values = readGroup(readSmallFile(list), QLatin1String("Removed Associations"));
        for (const QString& t : std::as_const(types))
            for (const QString& id : splitList(values.value(t)))
                removed.insert(id);
    }
    // What each desktop entry lists, read once: the entries themselves count
    // besides the caches, for folders without an up-to-date cache.
    QList<QPair<QString, QStringList>> listed;
    for (const QString& dir : applicationDirs()) {
        const QStringList files =
            QDir(dir).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString& id : files)
            listed.append({id, splitList(readGroup(readSmallFile(dir + QLatin1Char('/') + id),
                                                   QLatin1String("Desktop Entry"))
                                             .value(QStringLiteral("MimeType")))});
    }
    for (const QString& t : std::as_const(types)) {
        for (QLatin1String group :
             {QLatin1String("Default Applications"), QLatin1String("Added Associations")})
            for (const QString& list : mimeappsLists())
                ids += splitList(readGroup(readSmallFile(list), group).value(t));
        for (const QString& dir : applicationDirs())
            ids += splitList(readGroup(readSmallFile(dir + QLatin1String("/mimeinfo.cache")),
                                       QLatin1String("MIME Cache"))
                                 .value(t));
        for (const auto& [id, typesListed] : std::as_const(listed))
            if (typesListed.contains(t))
                ids << id;
    }
    QList<TDesktopApplication> apps;
    QSet<QString> seen;
    for (const QString& id : std::as_const(ids)) {
        if (removed.contains(id) || seen.contains(id))
            continue;
        seen.insert(id);
        if (auto app = loadDesktopFile(id))
            apps << *app;
    }
    return apps;
}

bool StartApplication(const TDesktopApplication& app, const QString& file) {
    const QStringList args = ExecArguments(app, file);
    if (args.isEmpty())
        return false;
    return QProcess::startDetached(args.first(), args.mid(1));
}

QStringList ExecArguments(const TDesktopApplication& app, const QString& file) {
    const auto tokens = execTokens(app.Exec);
    if (!tokens || tokens->isEmpty())
        return QStringList();
    QStringList args;
    bool fileUsed = false;
    for (const QString& token : *tokens) {
        if (token == QLatin1String("%i")) {
            if (!app.Icon.isEmpty())
                args << QStringLiteral("--icon") << app.Icon;
            continue;
        }
        if (token == QLatin1String("%f") || token == QLatin1String("%F")) {
            args << file;
            fileUsed = true;
            continue;
        }
        if (token == QLatin1String("%u") || token == QLatin1String("%U")) {
            args << (QDir::isAbsolutePath(file) ? QUrl::fromLocalFile(file).toString() : file);
            fileUsed = true;
            continue;
        }
        QString arg;
        for (qsizetype i = 0; i < token.size(); ++i) {
            if (token.at(i) != QLatin1Char('%') || i + 1 == token.size()) {
                arg += token.at(i);
                continue;
            }
            switch (token.at(++i).unicode()) {
            case '%':
                arg += QLatin1Char('%');
                break;
            case 'c':
                arg += app.Name;
                break;
            case 'k':
                arg += app.DesktopFile;
                break;
            default: // a file code inside a word, or a deprecated code: dropped
                break;
            }
        }
        if (!arg.isEmpty())
            args << arg;
    }
    if (args.isEmpty())
        return QStringList();
    if (!fileUsed)
        args << file;
    return args;
}

int ShellOpen(const QString& target, const QString& verb, const QString& parameters,
              const QString& directory, bool wait) {
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return -1;
    if (target.isEmpty())
        return -1;
    const BusyCursor busy;

    const QUrl url(target);
    const bool isUrl = !QDir::isAbsolutePath(target) && url.isValid() && url.scheme().size() > 1;
    QStringList command;
    if (isUrl) {
        if (!wait)
            return QDesktopServices::openUrl(url) ? kShellStarted : -1;
        auto app = DefaultApplication(QLatin1String("x-scheme-handler/") + url.scheme());
        if (!app)
            return -1;
        // The URL takes the file's place; %f/%u receive it unchanged.
        command = ExecArguments(*app, target);
    } else {
        const QFileInfo info(target);
        if (!info.exists())
            return -1;
        const QString path = info.absoluteFilePath();
        QMimeDatabase db;
        const QMimeType type = db.mimeTypeForFile(info);
        if (isProgram(info, type)) {
            command << path << QProcess::splitCommand(parameters);
        } else if (auto app = DefaultApplication(type.name())) {
            command = ExecArguments(*app, path);
        } else if (!wait) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? kShellStarted : -1;
        }
    }
    if (command.isEmpty())
        return -1;

    QProcess process;
    process.setProgram(command.takeFirst());
    process.setArguments(command);
    if (!directory.isEmpty())
        process.setWorkingDirectory(directory);
    if (!wait) {
        process.setStandardInputFile(QProcess::nullDevice());
        return process.startDetached() ? kShellStarted : -1;
    }
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return runAndWait(process);
}

} // namespace tessaro
