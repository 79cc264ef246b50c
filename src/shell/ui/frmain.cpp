#include "shell/ui/frmain.h"
#include "browser/shfileoperator.h"
#include "browser/ui/frbrowser.h"

#include "clips/ui/frclp.h"
#include "customization/actiontable.h"
#include "customization/cstactionlist.h"
#include "customization/shortcutdispatcher.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenubar.h"
#include "customization/ui/cstmenus.h"
#include "customization/ui/cstpanelwindow.h"
#include "customization/ui/csttoolbarwindow.h"
#include "customization/ui/frcstsetup.h"
#include "docking/ui/docklayoutstore.h"
#include "docking/ui/hpagecontrol.h"
#include "docking/ui/hpanel.h"
#include "localization/localizator.h"
#include "localization/ui/formtranslation.h"
#include "localization/ui/qttranslations.h"
#include "platform/hotkeys.h"
#include "platform/keyinjector.h"
#include "platform/registry.h"
#include "platform/windowtracker.h"
#include "settings/config.h"
#include "settings/exregistry.h"
#include "settings/localtimer.h"
#include "settings/reginistorage.h"
#include "settings/tracemark.h"
#include "settings/ui/frconf.h"
#include "settings/ui/messagebox.h"
#include "shell/desktopcommands.h"
#include "shell/paste.h"
#include "shell/startup/log.h"
#include "shell/sysshortcuts.h"
#include "shell/ui/barpanel.h"
#include "shell/ui/frameheaders.h"
#include "shell/ui/frmain_p.h"
#include "shell/ui/help.h"
#include "shell/ui/helpsystem.h"
#include "shell/ui/statusline.h"
#include "shell/ui/tips.h"
#include "shell/ui/tray.h"
#include "viewer/ui/frviewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>

namespace tessaro {

namespace {

// The frame header's menu as a screen reader names it.
constexpr int kFrameMenuName = 161;

QString productKey(const char* sub) {
    return TConfig::ProductKey + QLatin1Char('\\') + QLatin1String(sub);
}

// Registry failures while storing must not stop the rest of the shutdown.
template <typename F> void guarded(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("Exception: %s", e.what());
    }
}

} // namespace

QString FrameKindKey(TFrameKind kind) {
    switch (kind) {
    case TFrameKind::Clipboard:
        return QStringLiteral("Clipboard");
    case TFrameKind::Browser:
        return QStringLiteral("Browser");
    case TFrameKind::Viewer:
        return QStringLiteral("Viewer");
    }
    return {};
}

std::optional<TFrameKind> FrameKindFromKey(const QString& key) {
    for (TFrameKind k : {TFrameKind::Clipboard, TFrameKind::Browser, TFrameKind::Viewer})
        if (FrameKindKey(k) == key)
            return k;
    return std::nullopt;
}

TfrMain::TfrMain(const TfrMainDeps& deps, QWidget* parent)
    : QMainWindow(parent), p(std::make_unique<Private>()), d(deps) {
    setObjectName(QStringLiteral("frMain"));
    setWindowTitle(QStringLiteral("Tessaro"));
    resize(692, 470);
    setMinimumSize(600, 400);

    m_actions = new TCSTActionList(this);
    m_actions->setObjectName(QStringLiteral("CSTActionList"));
    CreateActions(*m_actions);
    setupActionList();
    // Customization mode switches every bar and the status line, each dock
    // repainting once for the whole switch.
    connect(m_actions, &TCSTActionList::customizationBegun, this,
            [this] { switchBarsCustomization(true); });
    connect(m_actions, &TCSTActionList::customizationEnded, this,
            [this] { switchBarsCustomization(false); });

    // The dock panel with the bar at its left and the tips below both.
    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_barPanel = new TBarPanel(client);
    m_hpMain = new THPanel(client);
    m_hpMain->setObjectName(QStringLiteral("hpMain"));
    row->addWidget(m_barPanel);
    row->addWidget(m_hpMain, 1);
    column->addLayout(row, 1);
    if (d.Config) {
        p->Tips = new TTipsPanel(*d.Config, d.Lang, client);
        p->Tips->setObjectName(QStringLiteral("pnDTip"));
        p->Tips->hide();
        column->addWidget(p->Tips);
    }
    // The four toolbar docks around the client area.
    auto* frame = new QWidget(this);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(new TCSTDockSite(QStringLiteral("CSTDock2"), TDockEdge::Top, frame), 0, 0, 1,
                    3);
    grid->addWidget(new TCSTDockSite(QStringLiteral("CSTDock4"), TDockEdge::Left, frame), 1, 0);
    grid->addWidget(client, 1, 1);
    grid->addWidget(new TCSTDockSite(QStringLiteral("CSTDock3"), TDockEdge::Right, frame), 1, 2);
    grid->addWidget(new TCSTDockSite(QStringLiteral("CSTDock1"), TDockEdge::Bottom, frame), 2, 0, 1,
                    3);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    for (TCSTDockSite* dock : frame->findChildren<TCSTDockSite*>()) {
        dock->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(dock, &QWidget::customContextMenuRequested, this, [this, dock](const QPoint& at) {
            if (QMenu* menu = createPopupMenu())
                menu->popup(dock->mapToGlobal(at));
        });
    }
    setCentralWidget(frame);

    m_statusLine = new TStatusLine(this);
    setStatusBar(m_statusLine);
    m_statusLine->CapsLockState = d.CapsLockOn;
    m_statusLine->NumLockState = d.NumLockOn;
    if (platform::KeyInjector* keys = d.Keys) {
        if (!m_statusLine->NumLockState)
            m_statusLine->NumLockState = [keys]() -> std::optional<bool> {
                return keys->numLockOn();
            };
        if (!m_statusLine->CapsLockState)
            m_statusLine->CapsLockState = [keys]() -> std::optional<bool> {
                return keys->capsLockOn();
            };
    }
    m_statusLine->Refresh();

    p->MenuBar = new TCSTMenuBarBehaviour(this);
    p->ActColl = new QMenu(this);
    p->ActColl->setObjectName(QStringLiteral("pmActColl"));
    createTabPositionMenu();

    bindActions();

    // The language-file update only collects the window's texts.
    if (LanguageUpdateMode())
        return;

    m_commands = d.Commands;
    if (!m_commands) {
        m_ownCommands = std::make_unique<TDesktopCommands>(
            platform::DesktopRoles{d.Clipboard, d.Primary, d.Keys, d.Windows, d.HotKeys},
            [](int n) { return GetString(n); });
        m_commands = m_ownCommands.get();
    }
    m_sysShortcuts = &m_commands->Shortcuts();
    m_paste = &m_commands->Paste();
    bindSysShortcuts();

    p->ClipServices = std::make_unique<TClipServices>();
    TClipServices& cs = *p->ClipServices;
    cs.Clipboard = d.Clipboard;
    cs.HotKeys = d.HotKeys;
    if (d.Config)
        cs.Config = d.Config->Capture();
    cs.SyncClipboardOnLoad = true;
    cs.GroupChanged = [this](TClipGroup* g) { GroupChanged(g); };
    cs.LoadStarted = [this] { LoadStarted(); };
    cs.LoadEnded = [this] { LoadEnded(); };
    // Language string 31: "Loading %s ..." with the collection's name.
    cs.ShowProgress = [this](int percent, const QString& collection) {
        ShowProgress(percent, FormatString(31, collection));
    };
    cs.LanguageString = [](int n) { return GetString(n); };
    cs.DeleteFolder = [](const QString& folder) { TShFileOperator::DeleteInBackground({folder}); };
    cs.ShowWarning = [this](int caption, const QString& message) {
        ShowMessageBox(message, LangString(caption), MB_OK | MB_ICONWARNING, this);
    };
    cs.LogLine = [](const QString& line) {
        if (TLog* log = Log())
            log->Add(line);
    };
    cs.IndexRecovered = [this](TClipGroup*, const QString& message) {
        if (TLog* log = Log())
            log->Add(message);
        // Told from the event loop, not inside the load: that may run in the
        // middle of a capture.
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                ShowMessageBox(message, LangString(kIndexErrorCaption), MB_OK | MB_ICONWARNING,
                               this);
            },
            Qt::QueuedConnection);
    };
    rebuildPasteService();

    m_hpMain->OnHCloseClient = [this](THPanel*, QWidget* client) { CloseFrame(client); };
    m_hpMain->OnHSwitchToMaxState = [this](THPanel*) { maxStateChanged(); };
    m_hpMain->OnHSwitchFromMaxState = [this](THPanel*) { maxStateChanged(); };
    // The "Large, textured" header style's background and buttons, and the
    // menu of a right click on any frame's header: what the frame commands
    // do to the frame whose header was clicked (the click made it active).
    rebuildHeaderPictures();
    auto* headerMenu = new QMenu(this);
    headerMenu->setObjectName(QStringLiteral("pmFrameHeader"));
    // Named again at each opening: the language may have changed since.
    const auto nameHeaderMenu = [headerMenu] {
        headerMenu->setAccessibleName(LangText(kFrameMenuName, "Frame menu"));
    };
    nameHeaderMenu();
    connect(headerMenu, &QMenu::aboutToShow, this, nameHeaderMenu);
    for (const char* name : {"acVWMax", "acVWHSplit", "acVWVSplit", "acVWRefresh"}) {
        TCSTAction* action = Action(QLatin1String(name));
        if (!action)
            continue;
        QAction* item = headerMenu->addAction(action->icon(), action->Caption());
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, [action] {
            action->Update();
            if (action->isEnabled())
                action->Execute();
        });
        connect(headerMenu, &QMenu::aboutToShow, item, [action, item] {
            action->Update();
            item->setText(action->Caption());
            item->setEnabled(action->isEnabled());
        });
    }
    m_hpMain->SetCaptionPopupMenu(headerMenu);
    setupPageControls();

    connect(m_barPanel, &TBarPanel::buttonClicked, this, &TfrMain::barButtonClicked);

    if (d.Config) {
        p->Tray = new TTrayIcon(*m_actions, p->Store.get(), this);
        connect(p->Tray, &TTrayIcon::showHideRequested, this,
                [this] { executeAction("acGNShowHide"); });
        // The tray tells at a glance that nothing is captured now.
        p->Tray->SetCapturePaused(m_commands->CapturePaused());
        connect(m_commands, &TDesktopCommands::capturePausedChanged, this, [this](bool paused) {
            if (p->Tray)
                p->Tray->SetCapturePaused(paused);
            UpdateActions();
        });
        p->Help = new THelpSystem(HelpFolder(*d.Config), TMakerAddresses::Read(*d.Config),
                                  DefaultShellOpener(), this);
        connect(p->Tips, &TTipsPanel::tipsShownChanged, this, [this] { UpdateActions(); });
    }
    // What context help explains where no control has help of its own.
    THelpSystem::SetHelpContext(this, hcMainWindow);
    THelpSystem::SetHelpContext(m_statusLine, hcStatusLine);

    m_dispatcher = new TShortcutDispatcher(m_actions, nullptr, this);
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TfrMain::focusChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    ApplicationActivated();
                UpdateShowHideCaption();
            });
    // The activation can be reported before the window manager has raised us
    // above the window the user came from: the window below ours is looked up
    // again whenever the desktop reports a new stacking while we are in front.
    if (d.Windows)
        connect(d.Windows, &platform::WindowTracker::stackingChanged, this, [this] {
            if (qApp->applicationState() == Qt::ApplicationActive && !m_minimized && !m_closing)
                ApplicationActivated();
        });
    // The enabling queries also run while the program idles, so that buttons
    // follow selection changes that no event reports to the window.
    p->IdleTimer = new QTimer(this);
    p->IdleTimer->setInterval(400);
    connect(p->IdleTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && !m_closing)
            UpdateActions();
    });
    p->IdleTimer->start();

    guarded([this] { TranslateForm(this); });
    for (THPageControl* pc : findChildren<THPageControl*>())
        pc->LocalizeNames();
    if (d.Lang) {
        TCSTAction* lang = Action(QStringLiteral("acVWLang"));
        lang->SetMAItemCount(qMax(1, d.Lang->LanguageCount()));
    }
    UpdateShowHideCaption();
}

TfrMain::~TfrMain() {
    m_closing = true;
    // Customization ends while the window is whole: the bars switch back
    // through it, and the list's own end (with the window's children) must
    // find nobody listening.
    delete m_cstSetup.data();
    if (m_actions && m_actions->IsCustomizing())
        m_actions->EndCustomization();
    disconnect(m_actions, nullptr, this, nullptr);
    // The parts that hold the action list go before it.
    delete p->Tray;
    p->Tray = nullptr;
    // The shared commands outlive us: they forget the window and the history.
    if (m_commands) {
        m_commands->SetWindowHooks({});
        m_commands->SetHistory(nullptr);
    }
    // Frames go before the services they were given.
    for (auto& f : m_frames)
        delete f.data();
}

void TfrMain::setupActionList() {
    TCSTActionList& list = *m_actions;
    CreateMainCustomization(list, *this);
    if (d.Config) {
        list.ShortcutsFileDir = d.Config->ShortcutsFolder();
        list.ToolbarsFileDir = d.Config->ToolbarsFolder();
        list.CtxMenusFileDir = d.Config->CtxMenusFolder();
    }
    list.OnSubstituteMacros = [](TCSTActionList*, QString& text) {
        text = SubstituteLanguageMacro(text, [](int n) { return GetString(n); });
    };
    p->Images = new TCSTImageList(this);
    p->Images->setObjectName(QStringLiteral("ilMain"));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        FillActionImages(*p->Images);
    list.SetImages(p->Images);
    list.SetImagesDisabled(p->Images);
    list.SetVImages(p->Images);
    list.SetVImagesDisabled(p->Images);

    if (d.Config)
        p->Store = std::make_unique<TCSTPersistence>(list, d.Config->Registry());
}

QString SubstituteLanguageMacro(const QString& text, const std::function<QString(int)>& strings) {
    const qsizetype percent = text.indexOf(QLatin1Char('%'));
    bool ok = false;
    const int n = text.mid(percent + 1).toInt(&ok);
    return ok ? strings(n) : text;
}

// --- services of the frames

void TfrMain::ShowProgress(int percent, const QString& text) {
    m_statusLine->SetProgress(percent, text, LangString(30));
}

void TfrMain::LoadStarted() {
    ++m_busyCount;
    m_statusLine->SetBusy(m_busyCount > 0);
}

void TfrMain::LoadEnded() {
    --m_busyCount;
    m_statusLine->SetBusy(m_busyCount > 0);
}

void TfrMain::ShowStatusText(const QString& text) {
    m_statusLine->SetPanelText(TStatusLine::spMessage, text);
}

void TfrMain::ShowClipPosition(const QString& text) {
    m_statusLine->SetPanelText(TStatusLine::spClipPosition, text);
}

void TfrMain::ShowPreviewInfo(const QString& text) {
    m_statusLine->SetPanelText(TStatusLine::spPreview, text);
}

void TfrMain::GroupChanged(TClipGroup* collection) {
    if (TfrClp* clp = ClpFrame())
        clp->GroupChanged(collection);
    if (THForm* viewer = Frame(TFrameKind::Viewer))
        viewer->RefreshContents();
}

void TfrMain::GroupPropsChanged(TClipGroup* collection) {
    if (TfrClp* clp = ClpFrame())
        clp->GroupPropsChanged(collection);
}

// Automatic previews go only to an open preview frame; an explicit view opens
// one. `convert` asks for the format and reloads an unchanged file.
void TfrMain::PreviewClipLater(TClip* clip) {
    if (TfrViewer* viewer = ViewerFrame())
        viewer->PreviewClipLater(clip);
}

void TfrMain::PreviewFileLater(const QString& fileName) {
    if (TfrViewer* viewer = ViewerFrame())
        viewer->PreviewFileLater(fileName, QFileInfo(fileName).size());
}

TfrViewer* TfrMain::viewerForExplicitView(bool forgetLoaded) {
    TfrViewer* viewer = ViewerFrame();
    if (!viewer)
        viewer = qobject_cast<TfrViewer*>(OpenFrame(TFrameKind::Viewer));
    if (viewer && forgetLoaded)
        viewer->ForgetLoaded();
    return viewer;
}

void TfrMain::ShowClip(TClip* clip, bool convert) {
    if (TfrViewer* viewer = viewerForExplicitView(convert))
        viewer->ShowClip(clip, convert);
}

void TfrMain::ShowFile(const QString& fileName, bool convert) {
    if (TfrViewer* viewer = viewerForExplicitView(convert))
        viewer->ShowFile(fileName, convert);
}

void TfrMain::BrowseFolder(const QString& folder) {
    if (auto* browser = qobject_cast<TfrBrowser*>(ShowFrame(TFrameKind::Browser))) {
        SetActiveFrame(browser);
        browser->GoToPathSelecting(folder);
    }
}

void TfrMain::SendPaste() {
    if (m_paste)
        m_paste->SendPaste();
}

TCSTActionList& TfrMain::Actions() {
    return *m_actions;
}

void TfrMain::PopupContextMenu(const QString& menuName, const QPoint& globalPos,
                               THForm* executingForm) {
    TCSTContextPopup* menu = ContextPopupOf(*m_actions, menuName, p->Store.get(), this);
    if (!menu)
        return;
    p->MenuForm = executingForm;
    UpdateActions();
    if (!menu->property("tessaroFormReset").toBool()) {
        menu->setProperty("tessaroFormReset", true);
        // A click runs its command before the menu's hide is done with; from
        // then on commands address the active frame again.
        connect(menu, &QMenu::aboutToHide, this, [this, menu] {
            // Deferred like a deletion: the clicked item's command runs first.
            QPointer<QMenu> shown(menu);
            auto* token = new QObject;
            connect(token, &QObject::destroyed, this, [this, shown] {
                if (!shown || !shown->isVisible())
                    p->MenuForm = nullptr;
            });
            token->deleteLater();
        });
    }
    // The items report the frame as their executing form.
    menu->Popup(globalPos, executingForm);
}

void TfrMain::UpdateActions() {
    for (const QPointer<QAction>& a : m_actions->Actions())
        if (auto* cst = qobject_cast<TCSTAction*>(a.data()))
            cst->Update();
}

// --- start-up and shutdown

void TfrMain::LoadWindowLayout() {
    HoldLayout();
    // Split sizes are stored in pixels of the panel as it was: the panel gets
    // the size of the saved placement before the zones are laid out (a window
    // not yet shown lays nothing out by itself).
    if (d.Config)
        if (const std::optional<TPlacement> placed = d.Config->RestorePlacement(objectName())) {
            const QSize size(placed->Right - placed->Left, placed->Bottom - placed->Top);
            if (size.width() >= minimumWidth() && size.height() >= minimumHeight())
                resize(size);
        }
    for (QWidget* w : {static_cast<QWidget*>(this), centralWidget(), m_hpMain->parentWidget(),
                       static_cast<QWidget*>(m_hpMain)})
        if (w && w->layout()) {
            w->layout()->invalidate();
            w->layout()->activate();
        }
    if (d.Config) {
        guarded([this] {
            TRegIniStorage storage(*registry(), TRegIniStorage::skRegistry);
            if (storage.OpenKey(TShortcutsList::StorageKey(), false)) {
                m_sysShortcuts->Load(storage);
                storage.CloseKey();
            }
        });
        guarded([this] {
            const QString key = productKey("Layout");
            // Never stored (a first start): the user meets the clipboard history.
            // A stored layout without frames stays empty.
            if (!registry()->keyExists(platform::RegRoot::CurrentUser, key)) {
                OpenFrame(TFrameKind::Clipboard);
                return;
            }
            TRegIniStorage storage(*registry(), TRegIniStorage::skRegistry);
            RestoreDockLayout(storage, QLatin1Char('\\') + key, m_hpMain, layoutHost());
        });
        guarded([this] {
            QStringList errors;
            p->Store->LoadCustomization(d.Config->FirstStart, &errors);
            reportDefaultFileErrors(errors);
        });
    }
    TCSTAction* bars = Action(QStringLiteral("acVWToolbars"));
    bars->SetMAItemCount(qMax(1, ToolbarsOf(*m_actions).Count()));
    rebuildBars();
    ReleaseLayout();
    maxStateChanged();
    Q_EMIT framesChanged();
    UpdateActions();
}

void TfrMain::StoreLayout() {
    if (!d.Config)
        return;
    guarded([this] {
        TRegIniStorage storage(*registry(), TRegIniStorage::skRegistry);
        if (storage.OpenKey(TShortcutsList::StorageKey(), true)) {
            m_sysShortcuts->Save(storage);
            storage.CloseKey();
        }
    });
    guarded([this] {
        TRegIniStorage storage(*registry(), TRegIniStorage::skRegistry);
        SaveDockLayout(storage, QLatin1Char('\\') + productKey("Layout"), m_hpMain,
                       m_shownOnce || isVisible(), layoutHost());
    });
    guarded([this] { p->Store->SaveCustomization(); });
}

void TfrMain::SaveState() {
    if (!d.Config)
        return;
    d.Config->Params.StartHidden = m_minimized;
    StoreLayout();
    if (m_shownOnce)
        d.Config->StorePlacement(objectName(), currentPlacement());
    guarded([this] { d.Config->Save(); });
}

void TfrMain::ApplyConfiguration(quint8 changes) {
    if (d.Config) {
        const TParams& params = d.Config->Params;
        if (changes & ccGeneral) {
            if (p->Tray)
                p->Tray->SetActive(params.MinimizeToTray);
            m_hintShortcuts = params.HintShortcuts;
            TCSTButton::SetShortcutsInTooltips(params.HintShortcuts);
            m_showHints = params.ShowHints;
            const int style = qBound(0, int(params.HeaderStyle), int(hsOwnerDraw));
            m_hpMain->SetHeaderStyle(THDockTreeHeaderStyle(style));
            updateHints();
        }
        if ((changes & ccCapture) && p->ClipServices)
            p->ClipServices->Config = d.Config->Capture();
        for (auto& f : m_frames)
            if (f)
                f->ApplyConfig(changes);
        m_barPanel->setVisible(params.ShowBar);
        if (p->Tips) {
            p->Tips->ApplyConfig();
            // The panel never comes up empty: the first tip when it first shows.
            if (p->Tips->TipsShown() && p->Tips->TipText().isEmpty())
                p->Tips->ShowNextTip();
        }
    }
    UpdateActions();
}

void TfrMain::ActivateFirstFrame() {
    for (TFrameKind k : {TFrameKind::Clipboard, TFrameKind::Browser, TFrameKind::Viewer})
        if (THForm* f = Frame(k)) {
            SetActiveFrame(f);
            return;
        }
}

void TfrMain::ShowMainWindow() {
    show();
    if (d.Config) {
        if (const std::optional<TPlacement> placed = d.Config->RestorePlacement(objectName()))
            applyPlacement(*placed);
        if (d.Config->FirstStart)
            if (QScreen* screen = this->screen())
                setGeometry(screen->availableGeometry().adjusted(80, 60, -80, -60));
    }
    // The split sizes were read while the window had no size of its own; now
    // that it has, the zones take the stored sizes again.
    if (!m_shownOnce) {
        if (layout())
            layout()->activate();
        m_hpMain->DockTree()->ResetBounds();
    }
    m_shownOnce = true;
}

void TfrMain::MinimizeApplication() {
    // Hidden to the tray only when the tray can give the window back.
    if (d.Config && d.Config->Params.MinimizeToTray && p->Tray && p->Tray->CanHideToTray())
        hide();
    else
        showMinimized();
    ApplicationMinimized();
}

void TfrMain::RestoreApplication() {
    if (!m_shownOnce) {
        ShowMainWindow();
        if (TfrClp* clp = ClpFrame())
            clp->ShowSelectedCollection();
    } else {
        show();
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    raise();
    activateWindow();
    ApplicationRestored();
}

void TfrMain::UpdateShowHideCaption() {
    TCSTAction* a = Action(QStringLiteral("acGNShowHide"));
    const bool shown = isVisible() && !isMinimized() && !m_minimized;
    a->SetCaption(LangString(shown ? 13 : 12));
}

bool TfrMain::CanClose() {
    if (m_forcedClose)
        return true;
    return Confirm(LangString(23), 0, this) == IDYES;
}

void TfrMain::CloseStep() {
    m_closing = true;
    if (d.Timer)
        d.Timer->SetClosing(true);
    p->IdleTimer->stop();
    SaveState();
    m_activeFrame = nullptr;
    for (TFrameKind k : {TFrameKind::Browser, TFrameKind::Viewer, TFrameKind::Clipboard})
        if (THForm* f = Frame(k))
            closeFrameNow(f);
}

void TfrMain::ApplicationMinimized() {
    m_minimized = true;
    Action(QStringLiteral("acGNShowHide"))->SetCaption(LangString(12));
    if (d.Config && d.Config->Params.MinimizeToTray && p->Tray && p->Tray->CanHideToTray())
        hide();
}

void TfrMain::ApplicationRestored() {
    if (!m_shownOnce) {
        ShowMainWindow();
        if (TfrClp* clp = ClpFrame())
            clp->ShowSelectedCollection();
    }
    Action(QStringLiteral("acGNShowHide"))->SetCaption(LangString(13));
    m_minimized = false;
    if (d.Config && d.Config->Params.MinimizeToTray && !isVisible())
        show();
}

void TfrMain::ApplicationActivated() {
    if (m_paste)
        m_paste->TrackTargetWindow();
}

TTrayIcon* TfrMain::TrayIcon() const {
    return p->Tray;
}

TTipsPanel* TfrMain::TipsPanel() const {
    return p->Tips;
}

THelpSystem* TfrMain::HelpSystem() const {
    return p->Help;
}

QString TfrMain::LangString(int n) const {
    if (d.Lang)
        return d.Lang->String(n);
    return GetString(n);
}

void TfrMain::HoldLayout() {
    if (m_holdCount++ == 0)
        setUpdatesEnabled(false);
}

void TfrMain::ReleaseLayout() {
    if (m_holdCount == 0)
        return;
    if (--m_holdCount == 0) {
        setUpdatesEnabled(true);
        m_hpMain->DockTree()->ResetBounds();
    }
}

void TfrMain::SwitchLanguage(int index) {
    if (!d.Lang || index < 0 || index >= d.Lang->LanguageCount())
        return;
    d.Lang->SelectLanguage(index);
    ApplyQtTranslations(*d.Lang);
    guarded([this] { TranslateForm(this); });
    for (auto& f : m_frames)
        if (f) {
            guarded([&f] { TranslateForm(f); });
            f->LocalizeContents();
        }
    if (m_sysShortcuts)
        m_sysShortcuts->RebuildDescriptions([](int n) { return GetString(n); });
    if (d.Config)
        d.Config->Elements.LocalizeElements([](int n) { return GetString(n); });
    if (p->Tips)
        p->Tips->Retranslate();
    // The date panel is written in the language's own way at once.
    m_statusLine->Refresh();
    // Captions that follow a state, not a fixed string.
    UpdateShowHideCaption();
    if (m_minimized)
        Action(QStringLiteral("acGNShowHide"))->SetCaption(LangString(12));
    maxStateChanged();
    rebuildBars();
    UpdateActions();
}

QMenu* TfrMain::createPopupMenu() {
    p->MenuForm = nullptr;
    UpdateActions();
    return BuildContextMenu(*m_actions, QStringLiteral("cpmToolbars"), this, p->Store.get());
}

TCSTToolbarWindow* TfrMain::BarWindow(const QString& toolbarName) const {
    for (const auto& w : m_barWindows)
        if (w && w->Model() && w->Model()->objectName() == toolbarName)
            return w;
    return nullptr;
}

TCSTMenuBarBehaviour* TfrMain::MenuBarBehaviour() const {
    return p->MenuBar;
}

TCSTPanelWindow* TfrMain::StatusPanel() const {
    return p->StatusPanel;
}

TCSTDockSite* TfrMain::DockSite(const QString& name) const {
    return FindDockSite(const_cast<TfrMain*>(this), name);
}

void TfrMain::rebuildBars() {
    // Each stored toolbar gets its window once; a bar hidden in an earlier run
    // stays hidden (the bars' context menu and the tray menu bring it back).
    TCSTToolbarItemList& bars = ToolbarsOf(*m_actions);
    for (int i = 0; i < bars.Count(); ++i) {
        TCSTToolbar* model = bars.Items(i).Toolbar;
        if (!model)
            continue;
        TCSTToolbarWindow* w = BarWindow(model->objectName());
        if (!w) {
            w = new TCSTToolbarWindow(*model, *m_actions, this);
            w->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
                // While customizing, the menu the customization was begun with.
                if (m_actions->IsCustomizing()) {
                    if (auto* menu = qobject_cast<QMenu*>(m_actions->CustomizationMenu()))
                        menu->popup(w->mapToGlobal(at));
                    return;
                }
                if (QMenu* menu = createPopupMenu())
                    menu->popup(w->mapToGlobal(at));
            });
            connect(w, &TCSTToolbarWindow::menuButtonPressed, this, [this, w](TCSTButton* b) {
                if (p->MenuBar->Bar() == w)
                    p->MenuBar->DropDown(b);
            });
            m_barWindows << w;
        }
        w->ApplyModel();
        w->BuildControls();
        if (m_actions->IsCustomizing())
            w->EnterCustomization();
        if (model->HasOption(ctoMainMenu))
            p->MenuBar->SetBar(w);
    }
    // The status line's own entries, before its typed panels; shown or
    // hidden as stored.
    if (TCSTPanel* panel = StatusLineOf(*m_actions)) {
        if (!p->StatusPanel) {
            p->StatusPanel = new TCSTPanelWindow(*panel, m_statusLine);
            m_statusLine->insertWidget(0, p->StatusPanel);
        }
        p->StatusPanel->BuildControls();
        if (m_actions->IsCustomizing())
            p->StatusPanel->EnterCustomization();
        m_statusLine->setVisible(panel->Visible);
    }
    if (p->Tray)
        p->Tray->RebuildMenu();
}

// --- events

void TfrMain::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    if (!CanClose()) {
        event->ignore();
        return;
    }
    CloseStep();
    event->accept();
    if (OnCloseAccepted)
        OnCloseAccepted();
}

void TfrMain::rebuildHeaderPictures() {
    if (!m_hpMain)
        return;
    m_hpMain->SetHeaderBG(FrameHeaderTile(palette(), true));
    m_hpMain->SetHeaderBGGray(FrameHeaderTile(palette(), false));
    m_hpMain->SetBtnsImages(FrameHeaderButtons(palette()));
}

void TfrMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The header pictures are drawn from the desktop's colours: a new colour
    // scheme draws them again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        rebuildHeaderPictures();
    if (event->type() == QEvent::WindowStateChange && !m_closing) {
        if (isMinimized() && !m_minimized)
            ApplicationMinimized();
        else if (!isMinimized() && m_minimized && isVisible())
            ApplicationRestored();
    }
}

void TfrMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_dispatcher && windowHandle())
        m_dispatcher->SetWindow(windowHandle());
    if (!m_traceShown) {
        m_traceShown = true;
        TraceMark("window-shown");
    }
}

bool TfrMain::event(QEvent* e) {
    // The long part of every hint goes to the message panel.
    if (e->type() == QEvent::StatusTip) {
        ShowStatusText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

} // namespace tessaro
