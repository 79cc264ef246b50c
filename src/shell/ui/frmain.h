#pragma once
// The program's only top-level window: the action list with every command, the
// dock panel holding the frames, the status line, the bar of large buttons, the
// tips panel and the tray icon. It routes each command to the frame it concerns
// and offers the frames the services of TMainServices.
//
// For the start-up code: create the window from TfrMainDeps, then
//   LoadWindowLayout();  ApplyConfiguration(ccAll);  ActivateFirstFrame();
//   ShowMainWindow() or MinimizeApplication();  UpdateShowHideCaption();
// and on the way out: closing the window asks CanClose() (Confirm unless
// ForcedClose), then runs CloseStep() (SaveState(), then the frames close,
// each saving its parameters) and calls OnCloseAccepted.
//
// For the frames: a frame is closed by the window as SaveFrameParams() under
// its frame key, then close(), then delete; toggling a frame off from the View
// menu deletes it without saving.

#include "docking/ui/hform.h"
#include "docking/ui/mainservices.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace tessaro {

namespace platform {
class Registry;
class Clipboard;
class KeyInjector;
class WindowTracker;
class GlobalHotKeys;
} // namespace platform

class TConfig;
class TDesktopCommands;
class TLocalizator;
class TLocalTimer;
class TPasteService;
class TShortcutsList;
class TShortcutDispatcher;
class TCSTAction;
class TfrCSTSetup;
class THPanel;
class TfrClp;
class TfrBrowser;
class TfrViewer;
class TStatusLine;
class TBarPanel;
class TCSTToolbar;
class TCSTToolbarWindow;
class TCSTDockSite;
class TCSTMenuBarBehaviour;
class TCSTPanelWindow;
class TTrayIcon;
class TTipsPanel;
class THelpSystem;
struct TDockLayoutHost;
struct TPlacement;

// The frames the window can hold, one of each at most. Their keys name them in
// the layout store and below "Frames".
enum class TFrameKind { Clipboard, Browser, Viewer };
QString FrameKindKey(TFrameKind kind); // "Clipboard", "Browser", "Viewer"
std::optional<TFrameKind> FrameKindFromKey(const QString& key);

// A caption of the form "%62" (or "text%62") is language string 62: the text
// after the first "%" (all of it without one) read as a number; a text that
// is no number stays as it is.
QString SubstituteLanguageMacro(const QString& text, const std::function<QString(int)>& strings);

struct TfrMainDeps {
    platform::Registry* Registry = nullptr;
    TConfig* Config = nullptr;
    TLocalizator* Lang = nullptr;
    TLocalTimer* Timer = nullptr;
    platform::Clipboard* Clipboard = nullptr; // the CLIPBOARD selection
    platform::Clipboard* Primary = nullptr;   // the PRIMARY selection; may be null
    platform::KeyInjector* Keys = nullptr;
    platform::WindowTracker* Windows = nullptr;
    platform::GlobalHotKeys* HotKeys = nullptr;
    // The capture, the system-wide commands and the paste service over the
    // roles above, shared with the rest of the program; the window adds its
    // show and hide hooks. Null: the window makes its own.
    TDesktopCommands* Commands = nullptr;
    // The lock keys' state for the status line; nullopt (or unassigned) leaves
    // the panel empty. Num Lock falls back to the key injector.
    std::function<std::optional<bool>()> CapsLockOn;
    std::function<std::optional<bool>()> NumLockOn;
    // Our own top-level window id for the paste service; unassigned: winId().
    std::function<quint64()> OwnWindow;
    // Frames of the kinds the window does not build itself yet (the files
    // browser and the preview); unassigned, those kinds are never created and
    // their commands stay disabled.
    std::function<THForm*(TFrameKind kind, QWidget* owner)> CreateOtherFrame;
};

class TfrMain : public QMainWindow, public TMainServices {
    Q_OBJECT
public:
    explicit TfrMain(const TfrMainDeps& deps, QWidget* parent = nullptr);
    ~TfrMain() override;

    // --- TMainServices
    void ShowProgress(int percent, const QString& text) override;
    void LoadStarted() override;
    void LoadEnded() override;
    void ShowStatusText(const QString& text) override;
    void ShowClipPosition(const QString& text) override;
    void ShowPreviewInfo(const QString& text) override;
    void GroupChanged(TClipGroup* collection) override;
    void GroupPropsChanged(TClipGroup* collection) override;
    void PreviewClipLater(TClip* clip) override;
    void PreviewFileLater(const QString& fileName) override;
    void ShowClip(TClip* clip, bool forgetLoaded) override;
    void ShowFile(const QString& fileName, bool forgetLoaded) override;
    void BrowseFolder(const QString& folder) override;
    void SendPaste() override;
    TCSTActionList& Actions() override;
    void PopupContextMenu(const QString& menuName, const QPoint& globalPos,
                          THForm* executingForm) override;
    void UpdateActions() override;
    QWidget* DialogParent() override { return this; }

    // --- start-up and shutdown
    // System shortcuts, the frames from the saved layout, the customization.
    void LoadWindowLayout();
    // The layout-storing part of SaveState: system shortcuts, frame layout,
    // customization.
    void StoreLayout();
    // The minimized state into StartHidden, StoreLayout, the window placement
    // when the window was shown once, then the whole configuration.
    void SaveState();
    // `changes`: a TConfigChange bit set; ccAll at start-up.
    void ApplyConfiguration(quint8 changes);
    // The collections frame, else the files browser, else the preview.
    void ActivateFirstFrame();
    // Shows the window at its saved placement (the work area less 80 and 60
    // pixels on a first start) and marks it shown once.
    void ShowMainWindow();
    void MinimizeApplication();
    void RestoreApplication();
    // Language string 13 while we are active and shown, else 12.
    void UpdateShowHideCaption();
    // Unless ForcedClose, asks the exit confirmation; true when we may close.
    bool CanClose();
    // Saves the state and closes the frames; sets Closing.
    void CloseStep();
    std::function<void()> OnCloseAccepted;

    bool Minimized() const { return m_minimized; }
    bool ShownOnce() const { return m_shownOnce; }
    bool ForcedClose() const { return m_forcedClose; }
    void SetForcedClose(bool on) { m_forcedClose = on; }
    bool Closing() const { return m_closing; }
    void SetClosing(bool on) { m_closing = on; }
    int BusyCount() const { return m_busyCount; }

    // Application events (the program's start-up code may call them too).
    void ApplicationMinimized();
    void ApplicationRestored();
    void ApplicationActivated();

    // --- frames
    THForm* OpenFrame(TFrameKind kind);
    THForm* ShowFrame(TFrameKind kind);
    void SetActiveFrame(THForm* frame);
    THForm* ActiveFrame() const { return m_activeFrame; }
    THForm* Frame(TFrameKind kind) const;
    TfrClp* ClpFrame() const;
    TfrBrowser* BrowserFrame() const;
    TfrViewer* ViewerFrame() const;
    // Toggling from the View menu: destroys an existing frame without saving it.
    void ToggleFrame(TFrameKind kind);
    // The header's close box: restores a maximized layout, saves and closes.
    void CloseFrame(QWidget* client);
    // The frame a "the frame" command addresses: the action's executing form
    // when that is a frame, otherwise the active frame; null for none.
    THForm* ActionTarget(const TCSTAction* action) const;

    // --- parts, for the start-up code and tests
    THPanel* DockPanel() const { return m_hpMain; }
    TStatusLine* StatusLine() const { return m_statusLine; }
    TBarPanel* BarPanel() const { return m_barPanel; }
    // The shown toolbars: "Main toolbar" and the menu bar "Main menu".
    TCSTToolbarWindow* MainToolBar() const { return BarWindow(QStringLiteral("ctbMain")); }
    TCSTToolbarWindow* MenuBarWindow() const { return BarWindow(QStringLiteral("ctbMenu")); }
    // The menu-bar behaviour of the "Main menu" bar (keyboard mode, switching).
    TCSTMenuBarBehaviour* MenuBarBehaviour() const;
    // The status line's customizable entries (the action list's StatusLine).
    TCSTPanelWindow* StatusPanel() const;
    // The customization dialog while it is open; nullptr.
    TfrCSTSetup* CustomizationDialog() const;
    // Opens the customization dialog with the pages of `pageMask`; nothing
    // when it is open already.
    void OpenCustomization(int pageMask);
    // The window showing the stored toolbar of that component name; null.
    TCSTToolbarWindow* BarWindow(const QString& toolbarName) const;
    // The user's own toolbars: a new one floats at (100, 80) on the screen,
    // shown, and takes part in customization when the mode is on; a renamed
    // one shows its caption at once; only toolbars that are not part of the
    // program can be deleted.
    TCSTToolbarWindow* NewToolbar(const QString& caption);
    void SetToolbarCaption(TCSTToolbar* toolbar, const QString& caption);
    bool DeleteToolbar(TCSTToolbar* toolbar);
    // The dock of that component name ("CSTDock1" bottom, "CSTDock2" top,
    // "CSTDock3" right, "CSTDock4" left).
    TCSTDockSite* DockSite(const QString& name) const;
    TCSTAction* Action(const QString& name) const;
    TShortcutsList& SysShortcuts() const { return *m_sysShortcuts; }
    TPasteService& PasteService() const { return *m_paste; }
    TShortcutDispatcher* Dispatcher() const { return m_dispatcher; }
    // The tray icon, tips panel and help (null when created without settings).
    TTrayIcon* TrayIcon() const;
    TTipsPanel* TipsPanel() const;
    THelpSystem* HelpSystem() const;
    // Language string n of the current table (empty without one).
    QString LangString(int n) const;
    // Re-translates everything after the current language changed.
    void SwitchLanguage(int index);
    // The Preferences dialog on page `page` (TfrParams::TPage); an open one
    // comes forward on that page.
    void ShowPreferences(int page);

    // Hold counter of layout work: the first hold stops repainting.
    void HoldLayout();
    void ReleaseLayout();

Q_SIGNALS:
    // A frame came or went (the tray and tips parts may follow).
    void framesChanged();

public:
    // The bars' context menu ("Toolbars context menu"): a right click on the
    // menu bar or a toolbar lists every bar to show or hide, the main menu too.
    QMenu* createPopupMenu() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    platform::Registry* registry() const;
    void setupActionList();
    void rebuildHeaderPictures();
    void bindActions();
    void bindSysShortcuts();
    void rebuildPasteService();
    void rebuildBars();
    void reportDefaultFileErrors(const QStringList& errors);
    void switchBarsCustomization(bool on);
    void updateHints();
    void hotKeyPressed(int id);
    void activateFrameByKey(TFrameKind kind);
    void maxStateChanged();
    void setupPageControls();
    void createTabPositionMenu();
    void barButtonClicked(int button);
    bool executeAction(const char* name);
    void focusChanged(QWidget* old, QWidget* now);
    THForm* createFrame(TFrameKind kind);
    THForm* createBrowser(platform::Registry* reg);
    THForm* createViewer();
    TfrViewer* viewerForExplicitView(bool forgetLoaded);
    void forgetFrame(THForm* frame);
    void closeFrameNow(THForm* frame);
    bool undock(THForm* frame);
    void bringForward(THForm* frame);
    TDockLayoutHost layoutHost();
    TPlacement currentPlacement() const;
    void applyPlacement(const TPlacement& placement);
    void showNotAvailable(const QString& what);
    void browseFolderAsked();

    struct Private;
    friend struct Private;
    std::unique_ptr<Private> p;

    TfrMainDeps d;
    TCSTActionList* m_actions = nullptr;
    TShortcutDispatcher* m_dispatcher = nullptr;
    std::unique_ptr<TDesktopCommands> m_ownCommands;
    TDesktopCommands* m_commands = nullptr;
    TShortcutsList* m_sysShortcuts = nullptr;
    TPasteService* m_paste = nullptr;
    THPanel* m_hpMain = nullptr;
    TStatusLine* m_statusLine = nullptr;
    TBarPanel* m_barPanel = nullptr;
    QList<QPointer<TCSTToolbarWindow>> m_barWindows;
    QPointer<TfrCSTSetup> m_cstSetup;
    QPointer<THForm> m_frames[3];
    QPointer<THForm> m_activeFrame;
    bool m_minimized = false;
    bool m_shownOnce = false;
    bool m_forcedClose = false;
    bool m_closing = false;
    bool m_traceShown = false;
    bool m_showHints = true;
    bool m_hintShortcuts = false;
    bool m_maxCaptionSwitched = false;
    int m_busyCount = 0;
    int m_holdCount = 0;
};

} // namespace tessaro
