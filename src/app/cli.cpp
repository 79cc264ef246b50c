// tessaro-cli: the clip store from the command line, on the same data folder as
// the program. Writers take the data folder's lock, so two of them never rewrite
// one collection at the same time.

#include "cliprogram.h"
#include "clirouting.h"

#include "browser/shfileoperator.h"
#include "clips/capturehook.h"
#include "clips/clipexport.h"
#include "clips/clipformats.h"
#include "clips/clipgroup.h"
#include "clips/clipsearch.h"
#include "clips/collectionstree.h"
#include "clips/ignoreclipboard.h"
#include "localization/localizator.h"
#include "platform/fileio.h"
#include "platform/keyinjector.h"
#include "platform/registry.h"
#include "platform/x11/x11desktop.h"
#if defined(TESSARO_HAVE_WAYLAND)
#include "platform/wayland/waylanddesktop.h"
#endif
#include "settings/config.h"
#include "settings/exregistry.h"
#include "settings/reginistorage.h"
#include "shell/desktopcommands.h"
#include "shell/paste.h"
#include "shell/startup/collectioncommands.h"
#include "shell/startup/desktopsession.h"
#include "shell/startup/programcommands.h"
#include "shell/sysshortcuts.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace tessaro;

namespace {

enum ExitCode { kOk = 0, kUsage = 1, kNotFound = 2, kStoreError = 3, kHotKeyRefused = 4 };

const char kHelp[] =
    "Usage: tessaro-cli COMMAND [OPTIONS] [ARGS]\n"
    "\n"
    "Works on the clip store in $XDG_DATA_HOME/Norvane/Tessaro/.\n"
    "\n"
    "Commands:\n"
    "  capture [--max N] [--hotkey NAME=SHORTCUT]...\n"
    "                                 capture every clipboard change into the history\n"
    "                                 until interrupted (SIGINT/SIGTERM); --max sets the\n"
    "                                 history size for this run (default: the\n"
    "                                 history's size in the settings, else 200).\n"
    "                                 --hotkey registers a system-wide shortcut (e.g.\n"
    "                                 PasteLast=Ctrl+Alt+V) for one of the commands\n"
    "                                 ShowRest, Exchange, PasteLast, Paste3 ... Paste6,\n"
    "                                 ActivateBr, ActivateClp, ActivateClpAlt, InsDate,\n"
    "                                 InsTime. Pastes go to the window that has the\n"
    "                                 focus when the key is pressed; InsDate and InsTime\n"
    "                                 paste the short date and time; the commands that\n"
    "                                 show or hide a window do nothing here\n"
    "  list [COLLECTION]              one line per clip: position, kind, complete flag,\n"
    "                                 file name, first thumbnail line or picture size\n"
    "  get [COLLECTION] INDEX [--png] the clip's content on standard output (a bitmap\n"
    "                                 as BMP, or a picture or metafile as PNG with --png)\n"
    "  add [--lines | -0] [COLLECTION]\n"
    "                                 standard input becomes a text clip at the top;\n"
    "                                 --lines: one clip per line, -0: one clip per\n"
    "                                 NUL-terminated record (empty ones make none), the\n"
    "                                 last on top, all written before the command ends\n"
    "  put [COLLECTION] INDEX [--timeout S]\n"
    "                                 put the clip on the clipboard and serve it until\n"
    "                                 another program takes the clipboard or S seconds\n"
    "                                 pass (default 60)\n"
    "  search [--all] [--regex] PATTERN\n"
    "                                 the clips of the history (all collections with\n"
    "                                 --all, each line led by the collection) whose\n"
    "                                 text, rich text or file names hold PATTERN, any\n"
    "                                 case (a regular expression with --regex), as\n"
    "                                 list shows them; exit code 2 when none matches\n"
    "  collections                    the collections tree, one line per collection:\n"
    "                                 name (indented by nesting), folder, number of\n"
    "                                 clips, hot key\n"
    "  new-collection PATH            a new, empty user collection (the parent must\n"
    "                                 exist)\n"
    "  delete-collection PATH         delete a user collection with its sub-collections\n"
    "                                 and their clips, without asking\n"
    "\n"
    "Commands for the running program (exit code 2 when it does not run):\n"
    "  show | hide | toggle           show, hide, or show-or-hide its window\n"
    "  paste N                        paste clip N of the history (as list counts)\n"
    "                                 into the window that has the focus\n"
    "  exchange                       the two top clips of the history change places\n"
    "  pause | resume                 stop capturing the clipboard until resumed\n"
    "                                 (incognito), and capture again\n"
    "\n"
    "COLLECTION is Clipboard (the history, default), Trash, Collections, the path of\n"
    "names of a user collection in the collections tree (Work/Snippets), or the\n"
    "folder name of a user collection (coll1, coll2, ...). PATH is such a path of\n"
    "names.\n"
    "\n"
    "While tessaro runs, add, put, new-collection and delete-collection are done by\n"
    "it, so that its window shows the change, and list, get and search are answered\n"
    "from the collections it holds; capture does not run beside it.\n"
    "\n"
    "capture and put work on the X11 display (DISPLAY), or on a Wayland compositor\n"
    "when WAYLAND_DISPLAY is set and DISPLAY is not; --platform-wayland and\n"
    "--platform-x11 choose one. On Wayland there are no system-wide hot keys: bind\n"
    "tessaro-cli paste N or toggle to keys in the compositor's configuration.\n"
    "\n"
    "Exit codes: 0 success, 1 usage error, 2 not found, 3 store error,\n"
    "4 a hot key was refused (another program holds it).\n";

constexpr int kDefaultHistorySize = 200;
constexpr int kLockTimeoutMs = 10000;

// The session capture and put work on, chosen once in main().
bool g_wayland = false;

std::unique_ptr<platform::Desktop> makeDesktop() {
#if defined(TESSARO_HAVE_WAYLAND)
    if (g_wayland)
        return platform::makeWaylandDesktop();
#endif
    return platform::makeX11Desktop();
}

QString noClipboardText(const QString& command) {
    return g_wayland ? QStringLiteral("the Wayland compositor offers no clipboard watching "
                                      "(zwlr_data_control_manager_v1): %1 needs it")
                           .arg(command)
                     : QStringLiteral("no X display: %1 needs an X11 session").arg(command);
}

int fail(int code, const QString& message) {
    std::fprintf(stderr, "tessaro-cli: %s\n", qPrintable(message));
    return code;
}

// The user's settings store and the configuration on it, as the program has them.
struct Settings {
    platform::Registry registry;
    std::unique_ptr<TConfig> config;

    // False after telling why.
    bool load() {
        const QString exe = QCoreApplication::applicationFilePath();
        const platform::RegLoadReport report = registry.openUserStore(
            platform::Registry::defaultUserFile(), TConfig::DefaultsFileFor(exe));
        if (report.damaged())
            std::fprintf(stderr, "tessaro-cli: %s\n", qPrintable(report.message));
        try {
            config = std::make_unique<TConfig>(registry);
        } catch (const EConfigError&) {
            std::fprintf(
                stderr, "tessaro-cli: %s: %s\n", qPrintable(EConfigError::Caption()),
                qPrintable(EConfigError::Message().replace(QLatin1Char('\r'), QLatin1Char('\n'))));
            return false;
        }
        return true;
    }

    // The history's size as the collections tree keeps it; the default until it does.
    int historySize() const {
        TExRegistry& reg = config->Registry();
        int size = kDefaultHistorySize;
        if (reg.OpenKeyReadOnly(QLatin1Char('\\') + TConfig::ProductKey +
                                QLatin1String("\\Frames\\Clipboard\\Clipboard"))) {
            try {
                if (reg.ValueExists(QStringLiteral("MaxSize")))
                    size = reg.ReadInteger(QStringLiteral("MaxSize"));
            } catch (const ERegistryException&) {
            }
            reg.CloseKey();
        }
        return size >= 1 ? size : kDefaultHistorySize;
    }
};

// ---- collections tree (begin)

// Collections keep the hot keys stored with them: without a desktop of its own
// the tool takes every one, so that saving the tree never drops them.
class KeptHotKeys final : public platform::GlobalHotKeys {
public:
    bool registerHotKey(int, quint16) override { return true; }
    void unregisterHotKey(int) override {}
};

// The collections tree of the settings store, over the program's configuration.
struct Tree {
    KeptHotKeys hotKeys;
    TRegIniStorage storage;
    std::unique_ptr<TCollectionsTree> model;

    Tree(TConfig& config, TClipServices& services, const TDataFolders& folders)
        : storage(config.Registry().Registry(), TRegIniStorage::skRegistry) {
        services.HotKeys = &hotKeys;
        model = std::make_unique<TCollectionsTree>(services, folders, storage);
        model->SweepOrphans = false;
        // The frame's parameters too: saving the tree writes them back unchanged.
        model->LoadParams();
    }
};

// ---- collections tree (end)

struct Store {
    TDataFolders folders;
    TClipServices services;
    std::unique_ptr<TClipGroup> group;
    std::unique_ptr<Tree> tree;
    TConfig* config = nullptr;
    QString error;

    explicit Store(const TConfig& config) : folders{config.DataFolder()} {
        services.Config = config.Capture();
        services.LanguageString = [](int n) { return GetString(n); };
        services.DeleteFolder = [](const QString& folder) {
            TShFileOperator::DeleteInBackground({folder});
        };
        services.ShowWarning = [this](int, const QString& message) { error = message; };
        services.IndexRecovered = [](TClipGroup*, const QString& message) {
            std::fprintf(stderr, "tessaro-cli: %s\n", qPrintable(message));
        };
        this->config = const_cast<TConfig*>(&config);
    }

    // The collections tree, read on first use.
    TCollectionsTree& collections() {
        if (!tree)
            tree = std::make_unique<Tree>(*config, services, folders);
        return *tree->model;
    }

    // A user collection by its path of names in the tree; null when there is none.
    TClipGroup* openPath(const QString& path) {
        // Reading the tree makes the folders it names; a store not yet made stays so.
        if (!QFileInfo::exists(folders.Data))
            return nullptr;
        TCollectionsTree& t = collections();
        const QModelIndex index = t.FindPath(path);
        TClipGroup* found = t.Level(index) >= 2 ? t.GroupAt(index) : nullptr;
        if (found && found->Name.isEmpty())
            found->Name = path;
        return found;
    }

    // Opens a collection by its name; null when there is no such collection.
    TClipGroup* open(const QString& name, bool create) {
        const bool builtIn = name.compare(QLatin1String("Clipboard"), Qt::CaseInsensitive) == 0 ||
                             name.compare(QLatin1String("Trash"), Qt::CaseInsensitive) == 0 ||
                             name.compare(QLatin1String("Collections"), Qt::CaseInsensitive) == 0;
        if (!builtIn)
            if (TClipGroup* byPath = openPath(name))
                return byPath;
        QString folder;
        TGroupType type = gtUser;
        if (name.compare(QLatin1String("Clipboard"), Qt::CaseInsensitive) == 0) {
            folder = folders.ClipboardFolder();
            type = gtClipboard;
        } else if (name.compare(QLatin1String("Trash"), Qt::CaseInsensitive) == 0) {
            folder = folders.TrashFolder();
            type = gtTrash;
        } else if (name.compare(QLatin1String("Collections"), Qt::CaseInsensitive) == 0) {
            folder = folders.CollectionsFolder();
            type = gtCollections;
        } else {
            if (!isSafeClipName(name))
                return nullptr;
            folder = folders.CollectionsFolder() + name + QLatin1Char('/');
        }
        if (!create && !QFileInfo(folder).isDir())
            return nullptr;
        group = TClipGroup::CreateNoFolder(type, services);
        group->Name = name;
        group->MaxClips = kDefaultHistorySize;
        if (!group->SetFolder(folder)) {
            error = QStringLiteral("%1: cannot create the folder").arg(folder);
            return nullptr;
        }
        return group.get();
    }

    bool makeDataFolder() { return platform::makePrivateDir(folders.Data, &error); }
    QString lockPath() const { return folders.LockPath(); }
};

// Splits the positional arguments of get/put into collection and index.
bool collectionAndIndex(const QStringList& args, QString& collection, int& index) {
    if (args.isEmpty() || args.size() > 2)
        return false;
    collection = args.size() == 2 ? args[0] : QStringLiteral("Clipboard");
    bool ok = false;
    index = args.last().toInt(&ok);
    return ok && index >= 0;
}

// Writes what the tool prints, as it stands.
void writeOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// A query the running program answers from the collections it holds; nothing
// when it does not run (the tool reads the folders itself).
std::optional<int> askProgram(const QStringList& message) {
    if (!cli::ProgramRuns())
        return std::nullopt;
    QByteArray data;
    const std::optional<int> code = cli::RouteToProgram(message, nullptr, &data);
    if (code && *code == kOk)
        writeOut(data);
    return code;
}

// The query of `arguments` (the tool's own command line) put to the running
// program; nothing when it does not run or the call is not one it takes (the
// tool then answers or refuses it itself).
std::optional<int> askProgramFirst(const QString& command, const QStringList& arguments) {
    QCommandLineParser parser;
    QCommandLineOption pngOpt(QStringLiteral("png"));
    QCommandLineOption allOpt(QStringLiteral("all"));
    QCommandLineOption regexOpt(QStringLiteral("regex"));
    parser.addOptions({pngOpt, allOpt, regexOpt});
    if (!parser.parse(arguments))
        return std::nullopt;
    QStringList args = parser.positionalArguments();
    args.removeFirst();
    if (command == cli::ListCommand) {
        if (args.size() > 1)
            return std::nullopt;
        return askProgram({cli::ListCommand, args.value(0, QStringLiteral("Clipboard"))});
    }
    if (command == cli::GetCommand) {
        QString name;
        int index = 0;
        if (!collectionAndIndex(args, name, index))
            return std::nullopt;
        QStringList message{cli::GetCommand, name, QString::number(index)};
        if (parser.isSet(pngOpt))
            message << QStringLiteral("png");
        return askProgram(message);
    }
    if (args.size() != 1 || args[0].isEmpty() ||
        !TClipSearch(args[0], parser.isSet(regexOpt)).IsValid())
        return std::nullopt;
    return askProgram(
        {cli::SearchCommand, parser.isSet(allOpt) ? QStringLiteral("all") : QStringLiteral("one"),
         parser.isSet(regexOpt) ? QStringLiteral("regex") : QStringLiteral("text"), args[0]});
}

int cmdList(const TConfig& config, const QStringList& args) {
    if (args.size() > 1)
        return fail(kUsage, QStringLiteral("list takes at most one collection"));
    const QString name = args.value(0, QStringLiteral("Clipboard"));
    if (const std::optional<int> asked = askProgram({cli::ListCommand, name}))
        return *asked;
    Store store(config);
    TClipGroup* group = store.open(name, false);
    if (!group)
        return fail(kNotFound, QStringLiteral("no collection %1").arg(name));
    group->EnsureLoaded(true);
    QByteArray out;
    for (int i = 0; i < group->Count(); ++i)
        cli::AppendListLine(out, QString(), i, *group->Clip(i));
    writeOut(out);
    return kOk;
}

int cmdSearch(const TConfig& config, const QStringList& args, bool all, bool regex) {
    if (args.size() != 1 || args[0].isEmpty())
        return fail(kUsage, QStringLiteral("usage: search [--all] [--regex] PATTERN"));
    const TClipSearch search(args[0], regex);
    if (!search.IsValid())
        return fail(kUsage, QStringLiteral("search: %1").arg(search.ErrorString()));
    if (const std::optional<int> asked =
            askProgram({cli::SearchCommand, all ? QStringLiteral("all") : QStringLiteral("one"),
                        regex ? QStringLiteral("regex") : QStringLiteral("text"), args[0]}))
        return *asked;
    Store store(config);
    int found = 0;
    QByteArray out;
    if (all) {
        if (!QFileInfo::exists(store.folders.Data))
            return fail(kNotFound, QStringLiteral("no clip matches"));
        TCollectionsTree& tree = store.collections();
        found = cli::SearchTree(tree, tree.RootIndex(), QString(), search, out);
    } else if (TClipGroup* group = store.open(QStringLiteral("Clipboard"), false)) {
        found = cli::SearchGroup(*group, search, QString(), out);
    }
    writeOut(out);
    return found > 0 ? kOk : fail(kNotFound, QStringLiteral("no clip matches"));
}

int cmdGet(const TConfig& config, const QStringList& args, bool png) {
    QString name;
    int index = 0;
    if (!collectionAndIndex(args, name, index))
        return fail(kUsage, QStringLiteral("usage: get [COLLECTION] INDEX [--png]"));
    QStringList message{cli::GetCommand, name, QString::number(index)};
    if (png)
        message << QStringLiteral("png");
    if (const std::optional<int> asked = askProgram(message))
        return *asked;
    Store store(config);
    TClipGroup* group = store.open(name, false);
    if (!group)
        return fail(kNotFound, QStringLiteral("no collection %1").arg(name));
    group->EnsureLoaded(true);
    TClip* clip = group->Clip(index);
    if (!clip)
        return fail(kNotFound, QStringLiteral("no clip %1 in %2").arg(index).arg(name));
    QByteArray out;
    QString error;
    if (!cli::ClipContent(*clip, png, out, error))
        return fail(kStoreError, error);
    writeOut(out);
    return kOk;
}

// How standard input becomes clips: all of it one clip, or one clip per
// record (a line, or a NUL-terminated record).
enum class TAddSplit { Whole, Lines, Nul };

// The records of `input`; empty records make no clip, a line's CR of a CRLF
// ending goes with its LF.
QList<QByteArray> splitRecords(const QByteArray& input, TAddSplit split) {
    QList<QByteArray> out;
    if (split == TAddSplit::Whole) {
        out.append(input);
        return out;
    }
    const char separator = split == TAddSplit::Lines ? '\n' : '\0';
    qsizetype start = 0;
    while (start < input.size()) {
        qsizetype end = input.indexOf(separator, start);
        if (end < 0)
            end = input.size();
        qsizetype stop = end;
        if (split == TAddSplit::Lines && stop > start && input.at(stop - 1) == '\r')
            --stop;
        if (stop > start)
            out.append(input.mid(start, stop - start));
        start = end + 1;
    }
    return out;
}

// Hands `texts` to the running program in as few requests as the channel's
// size allows: one index rewrite per request. Nothing when no program runs.
std::optional<int> routeTexts(const QString& target, const QList<QByteArray>& texts) {
    constexpr qsizetype kBudget = TInstance::MaxMessageBytes - 4096;
    qsizetype next = 0;
    std::optional<int> code;
    while (next < texts.size()) {
        QStringList message{cli::AddManyCommand, target};
        qsizetype bytes = 0;
        while (next < texts.size()) {
            const qsizetype size = (texts[next].size() + 2) / 3 * 4 + 3;
            if (message.size() > 2 && bytes + size > kBudget)
                break;
            message.append(QString::fromLatin1(texts[next].toBase64()));
            bytes += size;
            ++next;
        }
        code = cli::RouteToProgram(message);
        if (!code || *code != kOk)
            return code;
    }
    return code.value_or(kOk);
}

int cmdAdd(const TConfig& config, const QStringList& args, TAddSplit split) {
    if (args.size() > 1)
        return fail(kUsage, QStringLiteral("add takes at most one collection"));
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    const QByteArray input = in.readAll();
    const QList<QByteArray> texts = splitRecords(input, split);
    const QString target = args.value(0, QStringLiteral("Clipboard"));
    if (split != TAddSplit::Whole && texts.isEmpty())
        return kOk;
    if (cli::ProgramRuns()) {
        for (const QByteArray& text : texts)
            if (text.size() > cli::MaxRoutedText)
                return fail(kUsage, QStringLiteral("the text is larger than the running program "
                                                   "takes from here (%1 bytes)")
                                        .arg(cli::MaxRoutedText));
        if (split == TAddSplit::Whole) {
            if (const std::optional<int> routed = cli::RouteToProgram(
                    {cli::AddCommand, target, QString::fromLatin1(input.toBase64())}))
                return *routed;
        } else if (const std::optional<int> routed = routeTexts(target, texts)) {
            return *routed;
        }
    }
    Store store(config);
    if (!store.makeDataFolder())
        return fail(kStoreError, store.error);
    platform::FileLock lock(store.lockPath());
    QString error;
    if (!lock.lock(kLockTimeoutMs, &error))
        return fail(kStoreError, error);
    const QString name = args.value(0, QStringLiteral("Clipboard"));
    const bool builtIn = name.compare(QLatin1String("Clipboard"), Qt::CaseInsensitive) == 0 ||
                         name.compare(QLatin1String("Trash"), Qt::CaseInsensitive) == 0;
    TClipGroup* group = store.open(name, builtIn);
    if (!group)
        return fail(kNotFound, QStringLiteral("no collection %1").arg(name));
    group->EnsureLoaded(true);
    // The history keeps its size: the default unless it already holds more.
    group->MaxClips = quint16(qMin(
        qsizetype(65535), qMax(qsizetype(kDefaultHistorySize), group->Count() + texts.size())));
    const bool added = split == TAddSplit::Whole ? group->AddText(0, input) != nullptr
                                                 : group->AddTexts(texts, &error);
    if (!added || !store.error.isEmpty())
        return fail(kStoreError,
                    !store.error.isEmpty() ? store.error
                    : !error.isEmpty()
                        ? error
                        : QStringLiteral("%1: cannot write the clip").arg(group->Folder()));
    return kOk;
}

// ---- collections tree commands (begin)

QString hotKeyText(quint32 value) {
    const std::optional<QKeyCombination> keys =
        value ? platform::shortcutToQt(quint16(value)) : std::nullopt;
    return keys ? QKeySequence(*keys).toString(QKeySequence::PortableText) : QString();
}

void printNode(TCollectionsTree& tree, const QModelIndex& index, int depth) {
    TClipGroup* group = tree.GroupAt(index);
    if (!group)
        return;
    QString name = index.data().toString();
    // Without the language service the fixed nodes go by the names the tool takes.
    if (group == tree.HistoryGroup())
        name = QStringLiteral("Clipboard");
    else if (group == tree.TrashGroup())
        name = QStringLiteral("Trash");
    else if (group == tree.CollectionsGroup())
        name = QStringLiteral("Collections");
    group->EnsureLoaded(true);
    std::printf("%s%s\t%s\t%d\t%s\n", QByteArray(depth * 2, ' ').constData(),
                name.toUtf8().constData(), group->Folder().toUtf8().constData(), group->Count(),
                hotKeyText(group->ShortCut).toUtf8().constData());
    for (int i = 0; i < tree.rowCount(index); ++i)
        printNode(tree, tree.index(i, 0, index), depth + 1);
}

int cmdCollections(const TConfig& config, const QStringList& args) {
    if (!args.isEmpty())
        return fail(kUsage, QStringLiteral("collections takes no arguments"));
    Store store(config);
    if (!store.makeDataFolder())
        return fail(kStoreError, store.error);
    TCollectionsTree& tree = store.collections();
    const QModelIndex root = tree.RootIndex();
    for (int i = 0; i < tree.rowCount(root); ++i)
        printNode(tree, tree.index(i, 0, root), 0);
    return kOk;
}

// new-collection and delete-collection: the tree changed under the store's lock.
int cmdChangeTree(Settings& settings, const QString& command, const QStringList& args) {
    if (args.size() != 1)
        return fail(kUsage, QStringLiteral("usage: %1 PATH").arg(command));
    QString output;
    if (const std::optional<int> routed = cli::RouteToProgram({command, args[0]}, &output)) {
        if (*routed == kOk && !output.isEmpty())
            std::printf("%s\n", qPrintable(output));
        return *routed;
    }
    const QString path = args[0];
    Store store(*settings.config);
    if (!store.makeDataFolder())
        return fail(kStoreError, store.error);
    platform::FileLock lock(store.lockPath());
    QString error;
    if (!lock.lock(kLockTimeoutMs, &error))
        return fail(kStoreError, error);
    TCollectionsTree& tree = store.collections();
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return fail(kUsage, QStringLiteral("%1: empty path").arg(command));
    const QModelIndex target = tree.FindPath(path);
    if (command == QLatin1String("delete-collection")) {
        if (target.isValid() && tree.Level(target) < 2)
            return fail(kUsage, QStringLiteral("%1 cannot be deleted").arg(path));
        if (!target.isValid())
            return fail(kNotFound, QStringLiteral("no collection %1").arg(path));
        tree.DeleteCollection(target);
        TShFileOperator::WaitForAll();
    } else {
        if (target.isValid())
            return fail(kUsage, QStringLiteral("%1 exists already").arg(path));
        const QString parentPath = QStringList(names.mid(0, names.size() - 1)).join('/');
        const QModelIndex parent =
            parentPath.isEmpty() ? tree.CollectionsIndex() : tree.FindPath(parentPath);
        if (!parent.isValid() || (tree.Level(parent) < 2 && parent != tree.CollectionsIndex()))
            return fail(kNotFound, QStringLiteral("no collection %1").arg(parentPath));
        const QModelIndex added = tree.AddCollection(parent);
        if (!added.isValid())
            return fail(kStoreError, QStringLiteral("cannot make a collection folder"));
        tree.RenameCollection(added, names.last());
        std::printf("%s\n", qPrintable(tree.GroupAt(added)->Folder()));
    }
    if (!settings.registry.flush(&error))
        return fail(kStoreError, error);
    return kOk;
}

// ---- collections tree commands (end)

// `put` runs beside a `capture` of the same store in another process, so the
// ignore flag cannot reach it: the content carries a marker target instead.
class MarkedClipboard final : public platform::Clipboard {
public:
    explicit MarkedClipboard(platform::Clipboard& inner) : m_inner(inner) {}
    bool open() override { return m_inner.open(); }
    void close() override {
        if (m_cleared)
            m_inner.setData(mime::OwnWrite, QByteArrayLiteral("1"));
        m_cleared = false;
        m_inner.close();
    }
    bool isOpen() const override { return m_inner.isOpen(); }
    QStringList formats() override { return m_inner.formats(); }
    std::optional<QByteArray> data(const QString& format, qsizetype maxBytes) override {
        std::optional<QByteArray> bytes = m_inner.data(format, maxBytes);
        setLastReadTooLarge(m_inner.lastReadTooLarge());
        return bytes;
    }
    bool clear() override { return m_cleared = m_inner.clear(); }
    bool setData(const QString& format, const QByteArray& bytes) override {
        return m_inner.setData(format, bytes);
    }

private:
    platform::Clipboard& m_inner;
    bool m_cleared = false;
};

int g_signalPipe[2] = {-1, -1};
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Ends the event loop cleanly on SIGINT and SIGTERM.
void quitOnSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

// Until the main window exists, capture hosts the system-wide shortcuts. Having
// no window of its own, it pastes into the window that has the focus when the
// key is pressed, and the commands that show or hide a window do nothing.
// "NAME=SHORTCUT"; an exit code.
int addHotKey(TShortcutsList& list, const QString& binding) {
    const qsizetype eq = binding.indexOf(QLatin1Char('='));
    TTSOShortCut* command = eq > 0 ? list.Find(binding.left(eq)) : nullptr;
    if (!command)
        return fail(kUsage, QStringLiteral("--hotkey %1: expected NAME=SHORTCUT with one of "
                                           "the command names (see --help)")
                                .arg(binding));
    const QString keys = binding.mid(eq + 1).trimmed();
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    const std::optional<quint16> value =
        sequence.count() == 1 ? platform::shortcutFromQt(sequence[0]) : std::nullopt;
    if (!value)
        return fail(
            kUsage,
            QStringLiteral("--hotkey %1: %2 is not a shortcut").arg(command->CommandName(), keys));
    if (!command->SetShortCut(*value))
        return fail(kHotKeyRefused,
                    QStringLiteral("--hotkey %1: %2 is refused (another program holds it)")
                        .arg(command->CommandName(), keys));
    std::fprintf(stderr, "tessaro-cli: %s on %s\n", qPrintable(command->CommandName()),
                 qPrintable(sequence.toString(QKeySequence::PortableText)));
    return kOk;
}

// ---- Stall probe (TESSARO_STALL_LOG=FILE) ----
// For the flood and hostile-owner tests: a 10 ms timer notes the longest gap
// between two of its ticks, that is how long the event loop was kept from
// turning, and at exit FILE gets "longest_gap_ms N" and "peak_rss_kb N".
class StallProbe {
public:
    explicit StallProbe(QString file) : m_file(std::move(file)) {
        if (m_file.isEmpty())
            return;
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = qMax(m_longest, m_clock.restart()); });
        m_clock.start();
        m_timer.start(10);
    }
    ~StallProbe() {
        if (m_file.isEmpty())
            return;
        QByteArray peak = "0";
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    peak = line.mid(6).trimmed().split(' ').value(0);
        QFile out(m_file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write("longest_gap_ms " + QByteArray::number(m_longest) + "\npeak_rss_kb " + peak +
                      '\n');
    }

private:
    QString m_file;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};
// ---- end of stall probe ----

int cmdCapture(QGuiApplication& app, platform::Desktop& desktop, Settings& settings, int maxClips,
               const QStringList& hotKeys) {
    Store store(*settings.config);
    if (!store.makeDataFolder())
        return fail(kStoreError, store.error);
    // Two captures of one clipboard would store every copy twice. The lock is
    // taken before looking for the program, which looks for the lock after it
    // listens: of a capture and a program starting together one always sees
    // the other.
    platform::FileLock capturing(store.folders.CaptureLockPath());
    if (!capturing.lock(0))
        return fail(
            kStoreError,
            QStringLiteral("another tessaro-cli capture runs on %1").arg(store.folders.Data));
    if (cli::ProgramRuns())
        return fail(kStoreError, QStringLiteral("tessaro runs and captures the clipboard itself"));
    if (!desktop.clipboardConnected())
        return fail(kStoreError, noClipboardText(QStringLiteral("capture")));
    store.services.Clipboard = desktop.clipboard.get();
    TClipGroup* history = store.open(QStringLiteral("Clipboard"), true);
    if (!history)
        return fail(kStoreError, store.error);
    history->MaxClips = quint16(qBound(1, maxClips, 65535));
    platform::FileLock lock(store.lockPath());
    QByteArray seenVersion;
    // Each change of the history holds the lock and first rereads the index when
    // another program rewrote it since our last look.
    const auto guarded = [&](const std::function<void()>& change) {
        QString error;
        if (!lock.lock(kLockTimeoutMs, &error)) {
            fail(kStoreError, error);
            return;
        }
        if (platform::fileVersion(history->IndexPath()) != seenVersion)
            history->Unload();
        store.error.clear();
        change();
        if (!store.error.isEmpty())
            fail(kStoreError, store.error);
        seenVersion = platform::fileVersion(history->IndexPath());
        lock.unlock();
    };
    // The capture and the system-wide commands, wired as the program wires them.
    TDesktopCommands commands(desktop.roles(), {}, guarded);
    TDesktopCommands::TWindowHooks hooks;
    hooks.ShowMessage = [](const QString& caption, const QString& text) {
        std::fprintf(stderr, "tessaro-cli: %s: %s\n", qPrintable(caption), qPrintable(text));
    };
    commands.SetWindowHooks(std::move(hooks));
    commands.SetHistory(history);
    if (!hotKeys.isEmpty()) {
        if (!desktop.keyboardConnected())
            return fail(kStoreError,
                        g_wayland ? QStringLiteral("Wayland gives programs no system-wide hot "
                                                   "keys: bind tessaro-cli paste N or toggle "
                                                   "in the compositor instead")
                                  : QStringLiteral("no XTEST or XKB on the display: hot keys "
                                                   "need both"));
        for (const QString& binding : hotKeys)
            if (const int code = addHotKey(commands.Shortcuts(), binding); code != kOk)
                return code;
    }
    quitOnSignals(app);
    std::fprintf(stderr, "tessaro-cli: capturing into %s\n", qPrintable(history->Folder()));
    StallProbe probe(qEnvironmentVariable("TESSARO_STALL_LOG")); // stall probe
    app.exec();
    commands.SetHistory(nullptr);
    QString error;
    if (!settings.registry.flush(&error))
        return fail(kStoreError, error);
    return kOk;
}

int cmdPut(QGuiApplication& app, platform::Desktop& desktop, const TConfig& config,
           const QStringList& args, int timeoutSec) {
    QString name;
    int index = 0;
    if (!collectionAndIndex(args, name, index))
        return fail(kUsage, QStringLiteral("usage: put [COLLECTION] INDEX [--timeout S]"));
    // The running program serves the clip itself, as when the user pastes it.
    if (const std::optional<int> routed =
            cli::RouteToProgram({cli::PutCommand, name, QString::number(index)})) {
        if (*routed == kOk) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
        return *routed;
    }
    Store store(config);
    platform::Clipboard& clipboard = *desktop.clipboard;
    if (!desktop.clipboardConnected())
        return fail(kStoreError, noClipboardText(QStringLiteral("put")));
    MarkedClipboard marked(clipboard);
    store.services.Clipboard = &marked;
    TClipGroup* group = store.open(name, false);
    if (!group)
        return fail(kNotFound, QStringLiteral("no collection %1").arg(name));
    group->EnsureLoaded(true);
    if (!group->Clip(index))
        return fail(kNotFound, QStringLiteral("no clip %1 in %2").arg(index).arg(name));
    group->PutOnClipboard(index);
    // Our own change was announced inside the write; the next notice is another owner.
    QObject::connect(&clipboard, &platform::Clipboard::changed, &app, [&app] {
        if (!IgnoreClipboardChange)
            app.quit();
    });
    QTimer::singleShot(qMax(1, timeoutSec) * 1000, &app, &QCoreApplication::quit);
    quitOnSignals(app);
    std::printf("ready\n");
    std::fflush(stdout);
    app.exec();
    return kOk;
}

} // namespace

int main(int argc, char** argv) {
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (command.isEmpty() || command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        std::fputs(kHelp, command.isEmpty() ? stderr : stdout);
        return command.isEmpty() ? kUsage : kOk;
    }
    const bool needsDisplay =
        command == QLatin1String("capture") || command == QLatin1String("put");
    QStringList rawArgs;
    for (int i = 2; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    g_wayland =
        ChooseDesktopSession(rawArgs, qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), QByteArray())
            .Session == TDesktopSession::Wayland;
#if !defined(TESSARO_HAVE_WAYLAND)
    if (needsDisplay && g_wayland)
        return fail(kStoreError, QStringLiteral("this build has no Wayland support: %1 needs "
                                                "an X11 session (--platform-x11)")
                                     .arg(command));
#endif
    if (needsDisplay && g_wayland && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return fail(kStoreError, QStringLiteral("no Wayland compositor (WAYLAND_DISPLAY is not "
                                                "set): %1 needs one")
                                     .arg(command));
    if (needsDisplay && !g_wayland && qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail(kStoreError, QStringLiteral("no X display (DISPLAY is not set): %1 needs an "
                                                "X11 session")
                                     .arg(command));
    // On Wayland the clipboard goes through a connection of our own; the tool
    // shows no window, so Qt needs no display there.
    if (needsDisplay && !g_wayland)
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The running program answers the queries: without the GUI application the
    // tool starts and ends in a fraction of the time (no platform plugin, no fonts).
    if (cli::IsQueryCommand(command)) {
        std::optional<int> answered;
        {
            QCoreApplication core(argc, argv);
            answered = askProgramFirst(command, core.arguments());
        }
        if (answered)
            return *answered;
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("command"), QString());
    QCommandLineOption maxOpt(QStringLiteral("max"), QString(), QStringLiteral("N"));
    QCommandLineOption pngOpt(QStringLiteral("png"));
    QCommandLineOption timeoutOpt(QStringLiteral("timeout"), QString(), QStringLiteral("S"));
    QCommandLineOption hotKeyOpt(QStringLiteral("hotkey"), QString(),
                                 QStringLiteral("NAME=SHORTCUT"));
    QCommandLineOption allOpt(QStringLiteral("all"));
    QCommandLineOption regexOpt(QStringLiteral("regex"));
    QCommandLineOption linesOpt(QStringLiteral("lines"));
    QCommandLineOption nulOpt(QStringLiteral("0"));
    QCommandLineOption waylandOpt(kPlatformWaylandSwitch.mid(2));
    QCommandLineOption x11Opt(kPlatformX11Switch.mid(2));
    parser.addOptions({maxOpt, pngOpt, timeoutOpt, hotKeyOpt, allOpt, regexOpt, linesOpt, nulOpt,
                       waylandOpt, x11Opt});
    if (!parser.parse(app.arguments()))
        return fail(kUsage, parser.errorText());
    QStringList args = parser.positionalArguments();
    args.removeFirst();
    const QStringList commands{QStringLiteral("capture"),
                               QStringLiteral("list"),
                               QStringLiteral("search"),
                               QStringLiteral("get"),
                               QStringLiteral("add"),
                               QStringLiteral("put"),
                               QStringLiteral("collections"),
                               QStringLiteral("new-collection"),
                               QStringLiteral("delete-collection")};
    if (cli::IsProgramCommand(command))
        return cli::RunProgramCommand(command, args);
    if (!commands.contains(command))
        return fail(kUsage, QStringLiteral("unknown command %1 (see --help)").arg(command));
    Settings settings;
    if (!settings.load())
        return kStoreError;
    const TConfig& config = *settings.config;
    if (command == QLatin1String("capture")) {
        bool ok = true;
        const int max =
            parser.isSet(maxOpt) ? parser.value(maxOpt).toInt(&ok) : settings.historySize();
        if (!ok || max < 1 || !args.isEmpty())
            return fail(kUsage, QStringLiteral("usage: capture [--max N] (N >= 1) "
                                               "[--hotkey NAME=SHORTCUT]..."));
        return cmdCapture(app, *makeDesktop(), settings, max, parser.values(hotKeyOpt));
    }
    if (command == QLatin1String("list"))
        return cmdList(config, args);
    if (command == QLatin1String("search"))
        return cmdSearch(config, args, parser.isSet(allOpt), parser.isSet(regexOpt));
    if (command == QLatin1String("get"))
        return cmdGet(config, args, parser.isSet(pngOpt));
    if (command == QLatin1String("add")) {
        if (parser.isSet(linesOpt) && parser.isSet(nulOpt))
            return fail(kUsage, QStringLiteral("add takes --lines or -0, not both"));
        return cmdAdd(config, args,
                      parser.isSet(linesOpt) ? TAddSplit::Lines
                      : parser.isSet(nulOpt) ? TAddSplit::Nul
                                             : TAddSplit::Whole);
    }
    if (command == QLatin1String("collections"))
        return cmdCollections(config, args);
    if (command == QLatin1String("new-collection") || command == QLatin1String("delete-collection"))
        return cmdChangeTree(settings, command, args);
    bool ok = true;
    const int timeout = parser.isSet(timeoutOpt) ? parser.value(timeoutOpt).toInt(&ok) : 60;
    if (!ok || timeout < 1)
        return fail(kUsage, QStringLiteral("--timeout needs a number of seconds"));
    return cmdPut(app, *makeDesktop(), config, args, timeout);
}
