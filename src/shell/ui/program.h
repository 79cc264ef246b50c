#pragma once
// The program's entry and exit: the single instance, the global services in
// their fixed order, the command line, the main window, the clipboard, the
// minimized start, and on the way out the saved state and the services freed
// in the reverse order. `main` creates one TProgram over the QApplication and
// runs it; a test creates one the same way with folders of its own and drives
// the window it shows.
//
//   TProgram program(options);
//   const int code = program.Start();   // -1: running; else the exit code
//   if (code >= 0) return code;
//   return program.Exec();               // the event loop, then the shutdown

#include "shell/startup/commandline.h"
#include "shell/startup/programcommands.h"
#include "shell/startup/startupfailure.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tessaro {

namespace platform {
class Desktop;
class Registry;
class FileLock;
} // namespace platform

class TDesktopCommands;
class TCollectionCommands;
class TConfig;
class TInstance;
class TLocalizator;
class TLocalTimer;
class TLog;
class TSplash;
class TfrMain;
class TfrClp;

struct TProgramOptions {
    // The command line without the program's name.
    QStringList Arguments;
    // The running program; the installation (languages, help, defaults) is
    // found from it. Empty: the application's own file.
    QString ExecutablePath;
    // The XDG folders; empty: the environment's. The data folder is below
    // DataHome, the settings store below ConfigHome, the log below StateHome,
    // the instance's lock and socket in RuntimeDir.
    QString DataHome;
    QString ConfigHome;
    QString StateHome;
    QString RuntimeDir;
    // Shows a message box and gives its answer; empty: a modal box that is
    // also written to standard error.
    TMessageBoxFunction MessageBox;
    bool ShowSplash = true;
    // Makes the desktop the program works on (platform::makeX11Desktop for an
    // X session); called once, early in the start. Empty: no desktop, and the
    // start ends as it does when the clipboard cannot be joined.
    std::function<std::unique_ptr<platform::Desktop>()> MakeDesktop;
};

class TProgram : public QObject {
    Q_OBJECT
public:
    // Exit code of a run that could not join the clipboard.
    static constexpr int ExitClipboardUnavailable = 2;

    explicit TProgram(TProgramOptions options, QObject* parent = nullptr);
    // Runs the shutdown when Exec() did not.
    ~TProgram() override;

    // The start-up up to the running program: -1 when the main window runs,
    // otherwise the exit code (second start, fatal error, language-file update).
    // Whatever was created before an early end is freed by Shutdown().
    int Start();
    // Runs the event loop until the main window has closed, then Shutdown().
    int Exec();
    // Asks the main window to close, as its close box does (with the exit
    // confirmation unless `forced`). True when it closed.
    bool Quit(bool forced = false);
    // After the main window closed or the start ended early: the services are
    // freed in the fixed order, the data folder and the instance released.
    // Safe to call more than once.
    void Shutdown();

    // The state of the run.
    bool Starting() const { return m_starting; }
    bool Running() const;
    bool Closed() const { return m_closed; }

    // The parts, for tests: null when not (or no longer) there.
    TfrMain* MainWindow() const;
    TfrClp* ClipFrame() const;
    // The one timer service the frames register their timers with.
    TLocalTimer* Timers() const { return m_timer.get(); }
    TConfig* Config() const { return m_config.get(); }
    TInstance* Instance() const { return m_instance.get(); }
    TDesktopCommands* DesktopCommands() const { return m_desktopCommands.get(); }
    TLog* Log() const { return m_log.get(); }
    platform::Registry* Registry() const { return m_registry.get(); }
    QWidget* Splash() const;
    const TProgramOptions& Options() const { return m_options; }
    // The log file, the settings store and the data folder of this run.
    QString LogFilePath() const;
    QString RegistryFilePath() const;
    QString DataFolder() const;

    // The message a run shows when the clipboard cannot be joined.
    static QString ClipboardJoinFailure(const QString& reason);

Q_SIGNALS:
    // The main window has closed (its state is saved); the loop may end.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int fail(const TStartupFailure& failure);
    int showMessage(const QString& text, const QString& caption, unsigned flags);
    bool openSettings();
    void createShellServices();
    bool createMainWindow();
    QString joinClipboard();
    void connectSessionEnd();
    void bringForward();
    TProgramCommands::THooks programHooks();
    QString folder(const QString& given, const char* variable, const char* fallback) const;

    TProgramOptions m_options;
    TCommandLine m_commandLine;
    QElapsedTimer m_startTime;
    bool m_starting = false;
    bool m_closed = false;
    bool m_inExec = false;
    bool m_shutDown = false;

    std::unique_ptr<TInstance> m_instance;
    std::unique_ptr<TLog> m_log;
    std::unique_ptr<TSplash> m_splash;
    std::unique_ptr<platform::Registry> m_registry;
    std::unique_ptr<TConfig> m_config;
    std::unique_ptr<platform::Desktop> m_desktop;
    std::unique_ptr<TDesktopCommands> m_desktopCommands;
    std::unique_ptr<TLocalizator> m_lang;
    std::unique_ptr<TLocalTimer> m_timer;
    std::unique_ptr<platform::FileLock> m_dataLock;
    std::unique_ptr<TCollectionCommands> m_commands;
    std::unique_ptr<TProgramCommands> m_programCommands;
    QPointer<TfrMain> m_mainWindow;
};

} // namespace tessaro
