#include "shell/ui/program.h"

#include "browser/shfileoperator.h"
#include "clips/collectionstree.h"
#include "clips/ignoreclipboard.h"
#include "clips/ui/frclp.h"
#include "localization/localizator.h"
#include "localization/ui/formtranslation.h"
#include "localization/ui/qttranslations.h"
#include "platform/desktop.h"
#include "platform/fileio.h"
#include "platform/hotkeys.h"
#include "platform/registry.h"
#include "settings/config.h"
#include "settings/localtimer.h"
#include "settings/reginistorage.h"
#include "settings/shellopen.h"
#include "settings/tracemark.h"
#include "settings/ui/dialogservices.h"
#include "settings/ui/messagebox.h"
#include "shell/desktopcommands.h"
#include "shell/startup/collectioncommands.h"
#include "shell/startup/instance.h"
#include "shell/startup/log.h"
#include "shell/startup/programcommands.h"
#include "shell/ui/frmain.h"
#include "shell/ui/programforms.h"
#include "shell/ui/programicon.h"
#include "shell/ui/splash.h"
#include "viewer/formats/msofficeformats.h"
#include "viewer/formats/qrnformats.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSessionManager>
#include <QTreeView>
#include <QWindow>

#include <csignal>
#include <cstdio>

namespace tessaro {

namespace {

constexpr int kStartedString = 212; // "Started at %d sec."

// Language string n; the English text while the table lacks it.
QString stringOr(int n, const char* english) {
    const QString s = GetString(n);
    return s.isEmpty() ? QString::fromUtf8(english) : s;
}

// A start that is not the only writer of the data folder waits this long for
// a tessaro-cli command working on the folder itself to end.
constexpr int DataLockTimeoutMs = 10000;

int boxOnScreen(const QString& text, const QString& caption, unsigned flags) {
    // Also for a terminal or the session's journal: the box may go unseen.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(stderr, "tessaro: %s: %s\n", qPrintable(caption), qPrintable(line));
    return ShowMessageBox(text, caption, flags);
}

// Collections read for one tessaro-cli request while the collections frame is
// closed. They keep the hot keys stored with them without taking them from
// the desktop: nobody shows these collections.
class KeptHotKeys final : public platform::GlobalHotKeys {
public:
    bool registerHotKey(int, quint16) override { return true; }
    void unregisterHotKey(int) override {}
};

struct StoredTreeParts {
    KeptHotKeys HotKeys;
    TClipServices Services;
    TRegIniStorage Storage;
    explicit StoredTreeParts(platform::Registry& registry)
        : Storage(registry, TRegIniStorage::skRegistry) {}
};

class StoredTree final : private StoredTreeParts, public TCollectionsTree {
public:
    StoredTree(platform::Registry& registry, const TConfig& config, platform::Clipboard* clipboard)
        : StoredTreeParts(registry), TCollectionsTree(prepared(this, config, clipboard),
                                                      TDataFolders{config.DataFolder()}, Storage) {
        SweepOrphans = false;
        LoadParams();
    }

private:
    static TClipServices& prepared(StoredTree* self, const TConfig& config,
                                   platform::Clipboard* clipboard) {
        TClipServices& services = static_cast<StoredTreeParts*>(self)->Services;
        services.HotKeys = &static_cast<StoredTreeParts*>(self)->HotKeys;
        services.Clipboard = clipboard;
        services.Config = config.Capture();
        services.LanguageString = [](int n) { return GetString(n); };
        services.DeleteFolder = [](const QString& folder) {
            TShFileOperator::DeleteInBackground({folder});
        };
        return services;
    }
};

} // namespace

TProgram::TProgram(TProgramOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    if (m_options.ExecutablePath.isEmpty())
        m_options.ExecutablePath = QCoreApplication::applicationFilePath();
    if (!m_options.MessageBox)
        m_options.MessageBox = boxOnScreen;
    m_options.DataHome = folder(m_options.DataHome, "XDG_DATA_HOME", "/.local/share");
    m_options.ConfigHome = folder(m_options.ConfigHome, "XDG_CONFIG_HOME", "/.config");
    m_options.StateHome = folder(m_options.StateHome, "XDG_STATE_HOME", "/.local/state");
    if (m_options.RuntimeDir.isEmpty())
        m_options.RuntimeDir = TInstance::DefaultRuntimeDir();
}

TProgram::~TProgram() {
    Shutdown();
}

QString TProgram::folder(const QString& given, const char* variable, const char* fallback) const {
    if (!given.isEmpty())
        return QDir::cleanPath(given);
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore a relative value.
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1String(fallback);
}

QString TProgram::LogFilePath() const {
    return m_options.StateHome + QStringLiteral("/tessaro/Log/Quorrin.log");
}

QString TProgram::RegistryFilePath() const {
    return m_options.ConfigHome + QStringLiteral("/tessaro/user.reg");
}

QString TProgram::DataFolder() const {
    return m_config ? m_config->DataFolder() : QString();
}

bool TProgram::Running() const {
    return m_mainWindow && !m_closed;
}

TfrMain* TProgram::MainWindow() const {
    return m_mainWindow.data();
}

TfrClp* TProgram::ClipFrame() const {
    return m_mainWindow ? m_mainWindow->ClpFrame() : nullptr;
}

QWidget* TProgram::Splash() const {
    return m_splash.get();
}

QString TProgram::ClipboardJoinFailure(const QString& reason) {
    return FormatText(QStringLiteral("Error registering as clipboard viewer. Error message: %s. "),
                      {reason});
}

int TProgram::showMessage(const QString& text, const QString& caption, unsigned flags) {
    // The splash stays on top and would hide the box.
    if (m_splash)
        m_splash->hide();
    return m_options.MessageBox(text, caption, flags);
}

namespace {

// A start that ends before the window exists has nothing to save: a signal that
// ends the session ends it at once, also while a message box waits.
void endOnSignals() {
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        std::signal(signal, SIG_DFL);
}

} // namespace

int TProgram::fail(const TStartupFailure& failure) {
    const int code = ReportStartupFailure(
        failure, [this](const QString& text, const QString& caption, unsigned flags) {
            return showMessage(text, caption, flags);
        });
    Shutdown();
    return code;
}

int TProgram::Start() {
    // One program per user.
    m_instance =
        std::make_unique<TInstance>(QString::fromLatin1(InstanceName), m_options.RuntimeDir);
    QString instanceError;
    switch (m_instance->Start(&instanceError)) {
    case TInstance::irSecondary: {
        endOnSignals();
        const int code = AnswerSecondStart(
            *m_instance, [this](const QString& text, const QString& caption, unsigned flags) {
                return showMessage(text, caption, flags);
            });
        Shutdown();
        return code;
    }
    case TInstance::irFailed:
        // Without the channel the program still works; a second start cannot find it.
        std::fprintf(stderr, "tessaro: single instance unavailable: %s\n",
                     qPrintable(instanceError));
        break;
    default:
        break;
    }
    TraceMark("instance-ready");
    // The log holds this run only; its clock starts here.
    m_starting = true;
    m_startTime.start();
    m_log = std::make_unique<TLog>(LogFilePath());
    TraceMark("log-open");
    SetLog(m_log.get());
    // The window is shown by the start-up below, never by Qt on its own. The
    // title goes on the windows themselves: a display name would be appended
    // to every message box's caption.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The windows and the tray icon show the program's own picture.
    QApplication::setWindowIcon(ProgramIcon(m_options.ExecutablePath));
    if (m_options.ShowSplash) {
        m_splash = std::make_unique<TSplash>();
        m_splash->ShowNow();
    }
    if (!openSettings())
        return fail(TStartupFailure::ConfigurationUnusable());
    TraceMark("settings-opened");
    // Errors here are not fatal: the join below reports a missing display.
    createShellServices();
    try {
        m_lang = std::make_unique<TLocalizator>(*m_config);
    } catch (const std::exception&) {
        return fail(TStartupFailure::LanguageFileMissing());
    }
    SetLocalizator(m_lang.get());
    m_lang->SetStarting(true);
    // Qt's standard dialogs and buttons speak the chosen language too.
    ApplyQtTranslations(*m_lang);
    // The interface elements are named in the current language.
    m_config->Elements.LocalizeElements([](int n) { return GetString(n); });
    TraceMark("language-loaded");
    // The language-file update ends the program here.
    m_commandLine = TCommandLine::Parse(m_options.Arguments);
    const int commandCode = RunCommandLineAction(
        m_commandLine,
        [this](const QString& text, const QString& caption, unsigned flags) {
            return showMessage(text, caption, flags);
        },
        [this](const QString& path, bool markNew, bool markObsolete, QString* error) {
            TProgramFormsDeps deps;
            deps.Registry = m_registry.get();
            deps.Config = m_config.get();
            deps.Lang = m_lang.get();
            const QList<std::function<QWidget*()>> forms = ProgramForms(deps);
            return UpdateLanguageFile(path, markNew, markObsolete, forms, error);
        });
    if (commandCode >= 0) {
        Shutdown();
        return commandCode;
    }
    // tessaro-cli capture takes its lock before it looks for us, and we listen
    // by now: of the two starting together, one sees the other.
    if (const TDataFolders folders{m_config->DataFolder()};
        !platform::FileLock(folders.CaptureLockPath()).lock(0)) {
        endOnSignals();
        return fail(TStartupFailure::CaptureRuns(folders.Data));
    }
    m_timer = std::make_unique<TLocalTimer>();
    if (!createMainWindow()) {
        Shutdown();
        return 1;
    }
    TraceMark("window-created");
    const QString joinError = joinClipboard();
    TraceMark("clipboard-joined");
    m_mainWindow->ShowStatusText(FormatText(stringOr(kStartedString, "Started at %d sec."),
                                            {int(m_startTime.elapsed() / 1000)}));
    if (!joinError.isEmpty()) {
        showMessage(ClipboardJoinFailure(joinError), QStringLiteral("Error"),
                    MB_OK | MB_ICONWARNING);
        m_mainWindow->SetForcedClose(true);
        Shutdown();
        return ExitClipboardUnavailable;
    }
    m_mainWindow->UpdateActions();
    m_splash.reset();
    m_mainWindow->ActivateFirstFrame();
    if (m_config->Params.StartHidden || m_commandLine.StartMinimized)
        m_mainWindow->MinimizeApplication();
    else
        m_mainWindow->ShowMainWindow();
    m_mainWindow->UpdateShowHideCaption();
    connectSessionEnd();
    m_lang->SetStarting(false);
    m_starting = false;
    return -1;
}

bool TProgram::openSettings() {
    m_registry = std::make_unique<platform::Registry>();
    const platform::RegLoadReport report = m_registry->openUserStore(
        RegistryFilePath(), TConfig::DefaultsFileFor(m_options.ExecutablePath));
    if (report.damaged())
        showMessage(report.message, QStringLiteral("Tessaro"), MB_OK | MB_ICONWARNING);
    // Without a machine store of the administrator's, the installation's own.
    QString machineFile = platform::Registry::defaultMachineFile();
    const QString installFolder = TConfig::InstallFolderFor(m_options.ExecutablePath);
    if (!QFileInfo::exists(machineFile) && qEnvironmentVariableIsEmpty("TESSARO_MACHINE_REG"))
        machineFile = installFolder + QStringLiteral("defaults/machine-defaults.reg");
    const QString machineError = m_registry->openMachineStore(machineFile);
    if (!machineError.isEmpty())
        std::fprintf(stderr, "tessaro: %s\n", qPrintable(machineError));
    TraceMark("stores-read");
    // The text converters the machine store lists join the format registry
    // when it is first needed: building it and trying each converter costs a
    // start that previews nothing a tenth of its time.
    SetConverterModuleName(m_options.ExecutablePath);
    SetFormatsRegistryCompletion(
        [this, base = QDir::cleanPath(installFolder + QStringLiteral("../.."))](
            TQRNFormatsList& formats) {
            DiscoverConverters(
                formats, *m_registry,
                [this](const QString& line) {
                    if (m_log)
                        m_log->Add(line);
                },
                base);
        });
    TConfigEnvironment env = TConfigEnvironment::Standard();
    env.ExecutablePath = m_options.ExecutablePath;
    env.DataHome = m_options.DataHome;
    env.ConfigHome = m_options.ConfigHome;
    try {
        m_config = std::make_unique<TConfig>(*m_registry, env);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TProgram::createShellServices() {
    IgnoreClipboardChange = false;
    if (m_options.MakeDesktop)
        m_desktop = m_options.MakeDesktop();
}

bool TProgram::createMainWindow() {
    // The program is the one writer of the data folder while it runs; a
    // tessaro-cli command that found no program running may still be writing.
    const QString data = m_config->DataFolder();
    QString error;
    if (platform::makePrivateDir(data, &error)) {
        // The same lock tessaro-cli takes for each change it writes itself.
        m_dataLock = std::make_unique<platform::FileLock>(TDataFolders{data}.LockPath());
        if (!m_dataLock->lock(DataLockTimeoutMs, &error)) {
            std::fprintf(stderr, "tessaro: %s\n", qPrintable(error));
            m_dataLock.reset();
        }
    } else {
        std::fprintf(stderr, "tessaro: %s\n", qPrintable(error));
    }

    SetDialogConfig(m_config.get());
    SetFormTranslator([](QWidget* form) { TranslateForm(form); });

    // The program's one wiring of the desktop; the window adds its hooks.
    const platform::DesktopRoles roles = m_desktop ? m_desktop->roles() : platform::DesktopRoles{};
    m_desktopCommands =
        std::make_unique<TDesktopCommands>(roles, [](int n) { return GetString(n); });

    TfrMainDeps deps;
    deps.Registry = m_registry.get();
    deps.Config = m_config.get();
    deps.Lang = m_lang.get();
    deps.Timer = m_timer.get();
    deps.Clipboard = roles.clipboard;
    deps.Primary = roles.primary;
    deps.Keys = roles.keys;
    deps.Windows = roles.windows;
    deps.HotKeys = roles.hotKeys;
    deps.Commands = m_desktopCommands.get();
    m_mainWindow = new TfrMain(deps);
    SetApplicationWindow(m_mainWindow);
    m_mainWindow->OnCloseAccepted = [this] {
        m_closed = true;
        // A file opened with a wait for its program stops waiting, and
        // pictures being decoded stop reporting progress to a closing window.
        SetShellOpenClosing(true);
        SetFormatsApplicationClosing(true);
        Q_EMIT closed();
        // Leaving the loop from inside the close event would cut the event short.
        if (m_inExec)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    connect(m_instance.get(), &TInstance::bringForward, this, &TProgram::bringForward);
    m_commands = std::make_unique<TCollectionCommands>(
        [this]() -> TCollectionsTree* {
            TfrClp* frame = ClipFrame();
            return frame && !m_closed ? frame->Tree() : nullptr;
        },
        [this]() -> std::unique_ptr<TCollectionsTree> {
            return std::make_unique<StoredTree>(*m_registry, *m_config,
                                                m_desktop ? m_desktop->clipboard.get() : nullptr);
        });
    // The frame never keeps showing a collection that goes away under it.
    m_commands->OnBeforeDelete = [this](TCollectionsTree& tree, const QModelIndex& target) {
        TfrClp* frame = ClipFrame();
        if (!frame || frame->Tree() != &tree)
            return;
        const auto below = [&target](QModelIndex index) {
            for (; index.isValid(); index = index.parent())
                if (index == target)
                    return true;
            return false;
        };
        const bool shown = frame->ShownGroup() && below(tree.IndexOf(frame->ShownGroup()));
        if (shown || below(frame->TreeView()->currentIndex()))
            frame->SelectCollectionsRoot();
    };
    m_programCommands = std::make_unique<TProgramCommands>(programHooks());
    m_instance->SetMessageHandler([this](const QStringList& message) {
        const QString command = message.value(0);
        const bool steering = cli::IsProgramCommand(command);
        const bool query = cli::IsQueryCommand(command);
        // A dialog waits for the user, maybe about the very collection a
        // request would change: the tool is told to come back later. Showing,
        // hiding, the pause and the queries change no collection.
        if (!query && (!steering || cli::ProgramCommandChangesHistory(command)) &&
            (QApplication::activeModalWidget() || QApplication::activePopupWidget()))
            return TInstanceReply{cli::ecStoreError,
                                  QStringLiteral("Tessaro is waiting for an answer in a dialog; "
                                                 "try again when it is closed")};
        if (steering)
            return m_programCommands->Handle(message);
        const TInstanceReply reply = m_commands->Handle(message);
        // The tool's readers take the tree from the settings store on disk.
        if (reply.Code == cli::ecOk && !query && m_registry) {
            QString error;
            if (!m_registry->flush(&error))
                std::fprintf(stderr, "tessaro: %s\n", qPrintable(error));
        }
        return reply;
    });

    m_mainWindow->LoadWindowLayout();
    m_mainWindow->ApplyConfiguration(ccAll);
    return true;
}

TProgramCommands::THooks TProgram::programHooks() {
    TProgramCommands::THooks h;
    const auto window = [this]() -> TfrMain* { return m_closed ? nullptr : m_mainWindow.data(); };
    h.Show = [this] { bringForward(); };
    h.Hide = [window] {
        if (TfrMain* w = window(); w && !w->Minimized() && w->isVisible())
            w->MinimizeApplication();
    };
    h.Toggle = [this, window] {
        TfrMain* w = window();
        if (!w)
            return;
        if (!w->Minimized() && w->isVisible())
            w->MinimizeApplication();
        else
            bringForward();
    };
    h.Paste = [this](int position) {
        return m_desktopCommands && m_desktopCommands->PasteFromHistory(position);
    };
    h.Exchange = [this] { return m_desktopCommands && m_desktopCommands->Exchange(); };
    h.SetPaused = [this](bool paused) {
        if (m_desktopCommands)
            m_desktopCommands->SetCapturePaused(paused);
    };
    return h;
}

QString TProgram::joinClipboard() {
    // Joining never captures what the clipboard holds now: the history does
    // that itself once it has been read.
    TIgnoreClipboardScope ignore;
    if (!m_desktop || !m_desktop->clipboardConnected())
        return QStringLiteral("the X display gives no clipboard change notices");
    return QString();
}

void TProgram::connectSessionEnd() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // The session asks first: the state is saved at once, the answer is yes.
    connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (!m_mainWindow || m_closed)
            return;
        m_mainWindow->SetForcedClose(true);
        m_mainWindow->SaveState();
        if (m_registry)
            m_registry->flush();
    });
    // Someone ends the application (the session manager's end, a quit from
    // outside): the window closes that Qt asks to close does not ask the user.
    app->installEventFilter(this);
    // The session really ends (or someone ended the loop): close without asking.
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_mainWindow || m_closed)
            return;
        m_mainWindow->SetForcedClose(true);
        m_mainWindow->close();
    });
}

bool TProgram::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && m_mainWindow &&
        !m_closed)
        m_mainWindow->SetForcedClose(true);
    return QObject::eventFilter(watched, event);
}

void TProgram::bringForward() {
    if (!m_mainWindow || m_closed)
        return;
    if (m_mainWindow->Minimized() || !m_mainWindow->isVisible())
        m_mainWindow->RestoreApplication();
    if (!m_mainWindow->isVisible())
        m_mainWindow->ShowMainWindow();
    m_mainWindow->setWindowState((m_mainWindow->windowState() & ~Qt::WindowMinimized) |
                                 Qt::WindowActive);
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    if (QWindow* window = m_mainWindow->windowHandle())
        window->requestActivate();
}

int TProgram::Exec() {
    if (!m_mainWindow || m_closed) {
        Shutdown();
        return 0;
    }
    m_inExec = true;
    int code = 0;
    try {
        code = QCoreApplication::exec();
    } catch (const std::exception& e) {
        LogException(m_log.get(), e);
    } catch (...) {
        LogUnknownException(m_log.get());
    }
    m_inExec = false;
    // The loop ended without the window closing (an error, or quit from outside).
    if (m_mainWindow && !m_closed) {
        m_mainWindow->SetForcedClose(true);
        m_mainWindow->close();
    }
    Shutdown();
    return code;
}

bool TProgram::Quit(bool forced) {
    if (!m_mainWindow || m_closed)
        return m_closed;
    if (forced)
        m_mainWindow->SetForcedClose(true);
    m_mainWindow->close();
    return m_closed;
}

void TProgram::Shutdown() {
    if (m_shutDown)
        return;
    m_shutDown = true;
    // The registry's completion points at this program's stores.
    SetFormatsRegistryCompletion({});
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_splash.reset();
    // A window that never closed (the start ended early) still keeps its state
    // only when it ran; an early end leaves the stored state as it was.
    if (m_mainWindow && !m_closed && !m_starting) {
        m_mainWindow->SetForcedClose(true);
        m_mainWindow->close();
    }
    // Leaving the clipboard: the capture goes with the collections frame.
    m_commands.reset();
    m_programCommands.reset();
    if (m_instance)
        m_instance->SetMessageHandler({});
    // The main window, the language service, the timer service, the
    // configuration, the log. The window goes before the language service:
    // its frames still report (a collection's loader ending) while they are
    // torn down, and every report asks for a language string.
    SetApplicationWindow(nullptr);
    delete m_mainWindow.data();
    SetLocalizator(nullptr);
    m_lang.reset();
    // The commands release their hot keys before the desktop goes.
    m_desktopCommands.reset();
    m_desktop.reset();
    m_timer.reset();
    SetDialogConfig(nullptr);
    SetFormTranslator({});
    m_config.reset();
    if (m_registry) {
        QString error;
        if (!m_registry->flush(&error))
            std::fprintf(stderr, "tessaro: %s\n", qPrintable(error));
        m_registry.reset();
    }
    m_dataLock.reset();
    SetLog(nullptr);
    m_log.reset();
    // The next start in this process opens files and reports progress again.
    SetShellOpenClosing(false);
    SetFormatsApplicationClosing(false);
    // The next start may run.
    m_instance.reset();
    m_starting = false;
}

} // namespace tessaro
