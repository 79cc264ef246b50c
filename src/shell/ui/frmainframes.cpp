// The main window's frames: creating, docking, bringing forward, closing, the
// active frame, the layout store's hooks, system hot keys and the bar panel.
#include "browser/ui/frbrowser.h"
#include "clips/ui/frclp.h"
#include "customization/cstactionlist.h"
#include "docking/ui/docklayoutstore.h"
#include "docking/ui/hpagecontrol.h"
#include "docking/ui/hpanel.h"
#include "localization/localizator.h"
#include "platform/hotkeys.h"
#include "settings/config.h"
#include "settings/exregistry.h"
#include "settings/ui/inputdialog.h"
#include "settings/ui/messagebox.h"
#include "shell/desktopcommands.h"
#include "shell/paste.h"
#include "shell/sysshortcuts.h"
#include "shell/ui/barpanel.h"
#include "shell/ui/frmain.h"
#include "shell/ui/frmain_p.h"
#include "shell/ui/helpsystem.h"
#include "viewer/formats/qrnformats.h"
#include "viewer/ui/frviewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

namespace tessaro {

platform::Registry* TfrMain::registry() const {
    if (d.Registry)
        return d.Registry;
    return d.Config ? &d.Config->Registry().Registry() : nullptr;
}

THForm* TfrMain::Frame(TFrameKind kind) const {
    return m_frames[int(kind)];
}

TfrClp* TfrMain::ClpFrame() const {
    return qobject_cast<TfrClp*>(Frame(TFrameKind::Clipboard));
}

THForm* TfrMain::createFrame(TFrameKind kind) {
    platform::Registry* reg = registry();
    if (Frame(kind) || !reg || LanguageUpdateMode())
        return nullptr;
    THForm* frame = nullptr;
    if (kind == TFrameKind::Clipboard) {
        if (!p->ClipServices)
            return nullptr;
        TfrClpDeps cd;
        cd.Main = this;
        cd.Clips = p->ClipServices.get();
        cd.Folders = d.Config ? TDataFolders{d.Config->DataFolder()} : TDataFolders::standard();
        cd.Registry = reg;
        // The capture runs in the desktop commands, on the history set below.
        cd.Config = d.Config;
        cd.Timer = d.Timer;
        if (const TConfig* config = d.Config)
            cd.FileNameColour = [config](const QString& path) {
                // A file-list clip reads nothing from disk for its entries: the
                // name's extension chooses the rule, with no attributes.
                const QString name = QFileInfo(path).fileName();
                const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                return config->HighlightColour(dot > 0 ? name.mid(dot + 1) : QString(), 0,
                                               [](const QString& ext, const QString& list) {
                                                   return MatchesExtensionList(ext, list);
                                               });
            };
        cd.Minimize = [this] { MinimizeApplication(); };
        cd.Restore = [this] { RestoreApplication(); };
        cd.IsMinimized = [this] { return m_minimized; };
        cd.Activate = [this] { SetActiveFrame(ClpFrame()); };
        cd.IsActiveFrame = [this] { return m_activeFrame && m_activeFrame == ClpFrame(); };
        if (THelpSystem* help = p->Help)
            cd.ShowHelp = [help](const QString& topic) { help->ShowTopic(topic); };
        auto* clp = new TfrClp(cd, this);
        clp->setObjectName(QStringLiteral("frClp"));
        if (!LoadFrameParams(*clp, *reg, FrameKindKey(kind)))
            clp->LoadDefaults();
        connect(clp, &TfrClp::treeRebuilt, this, &TfrMain::rebuildPasteService);
        frame = clp;
    } else if (kind == TFrameKind::Browser) {
        frame = createBrowser(reg);
    } else {
        // A frame the start-up code (or a test) supplies comes first; the
        // preview frame is built here otherwise.
        if (d.CreateOtherFrame)
            frame = d.CreateOtherFrame(kind, this);
        if (!frame && kind == TFrameKind::Viewer)
            frame = createViewer();
        if (!frame)
            return nullptr;
        LoadFrameParams(*frame, *reg, FrameKindKey(kind));
    }
    m_frames[int(kind)] = frame;
    static constexpr int kFrameHelp[] = {hcCollections, hcBrowser, hcPreview};
    if (!THelpSystem::HelpContextOf(frame))
        THelpSystem::SetHelpContext(frame, kFrameHelp[int(kind)]);
    connect(frame, &QObject::destroyed, this, [this, kind] {
        m_frames[int(kind)] = nullptr;
        // Nothing is captured into, or pasted from, a history that is gone.
        if (kind == TFrameKind::Clipboard && m_commands)
            m_commands->SetHistory(nullptr);
        if (!m_closing) {
            rebuildPasteService();
            Q_EMIT framesChanged();
        }
    });
    rebuildPasteService();
    return frame;
}

THForm* TfrMain::createBrowser(platform::Registry* reg) {
    TfrBrowserDeps bd;
    bd.Main = this;
    bd.Config = d.Config;
    bd.Minimize = [this] { MinimizeApplication(); };
    bd.Timer = d.Timer;
    bd.ActivatePreview = [this] { SetActiveFrame(ShowFrame(TFrameKind::Viewer)); };
    auto* browser = new TfrBrowser(bd, this);
    LoadFrameParams(*browser, *reg, FrameKindKey(TFrameKind::Browser));
    browser->ApplyConfig(ccAll);
    browser->PostCreate();
    return browser;
}

TfrBrowser* TfrMain::BrowserFrame() const {
    return qobject_cast<TfrBrowser*>(Frame(TFrameKind::Browser));
}

THForm* TfrMain::createViewer() {
    TfrViewerDeps vd;
    vd.Main = this;
    vd.Config = d.Config;
    vd.Timer = d.Timer;
    vd.Minimize = [this] { MinimizeApplication(); };
    auto* viewer = new TfrViewer(vd, this);
    // The configured delay from the start, not only after the next Preferences.
    viewer->ApplyConfig(ccPreview | ccInterfaceElements);
    return viewer;
}

TfrViewer* TfrMain::ViewerFrame() const {
    return qobject_cast<TfrViewer*>(Frame(TFrameKind::Viewer));
}

THForm* TfrMain::OpenFrame(TFrameKind kind) {
    if (THForm* existing = Frame(kind))
        return existing;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    THForm* frame = createFrame(kind);
    if (frame) {
        frame->DockTo(m_hpMain);
        frame->show();
        frame->ActivateFrame();
        maxStateChanged();
        Q_EMIT framesChanged();
    }
    QGuiApplication::restoreOverrideCursor();
    return frame;
}

void TfrMain::bringForward(THForm* frame) {
    THDockTree* tree = m_hpMain->DockTree();
    THPageControl* pc = frame->PageControl();
    if (pc)
        pc->setCurrentWidget(frame);
    QWidget* zone = pc ? static_cast<QWidget*>(pc) : frame;
    if (QWidget* max = tree->MaximizedControl(); max && max != zone)
        tree->Maximize(zone);
    frame->ActivationNotify(true);
    frame->ActivateFrame();
}

THForm* TfrMain::ShowFrame(TFrameKind kind) {
    THForm* frame = Frame(kind);
    if (!frame)
        frame = OpenFrame(kind);
    if (frame)
        bringForward(frame);
    return frame;
}

void TfrMain::SetActiveFrame(THForm* frame) {
    if (frame)
        bringForward(frame);
    m_activeFrame = frame;
    if (!m_closing)
        UpdateActions();
}

void TfrMain::focusChanged(QWidget*, QWidget* now) {
    if (!now || m_closing)
        return;
    for (QWidget* w = now; w; w = w->parentWidget()) {
        auto* frame = qobject_cast<THForm*>(w);
        if (!frame)
            continue;
        for (auto& f : m_frames)
            if (f == frame) {
                m_activeFrame = frame;
                // A click elsewhere ends what a context menu addressed.
                p->MenuForm = nullptr;
                UpdateActions();
                return;
            }
    }
}

THForm* TfrMain::ActionTarget(const TCSTAction* action) const {
    if (action)
        if (auto* form = qobject_cast<THForm*>(action->ExecutingForm()))
            return form;
    if (p->MenuForm)
        return p->MenuForm;
    return m_activeFrame;
}

void TfrMain::ToggleFrame(TFrameKind kind) {
    if (THForm* frame = Frame(kind)) {
        if (m_activeFrame == frame)
            m_activeFrame = nullptr;
        // Toggled off, the frame keeps the parameters it had at its last close.
        forgetFrame(frame);
        undock(frame);
        delete frame;
        maxStateChanged();
        UpdateActions();
        return;
    }
    OpenFrame(kind);
    UpdateActions();
}

void TfrMain::forgetFrame(THForm* frame) {
    for (auto& f : m_frames)
        if (f == frame)
            f = nullptr;
    if (m_activeFrame == frame)
        m_activeFrame = nullptr;
    if (p->MenuForm == frame)
        p->MenuForm = nullptr;
    rebuildPasteService();
    Q_EMIT framesChanged();
}

void TfrMain::closeFrameNow(THForm* frame) {
    QString key;
    for (int i = 0; i < 3; ++i)
        if (m_frames[i] == frame)
            key = FrameKindKey(TFrameKind(i));
    forgetFrame(frame);
    if (platform::Registry* reg = registry(); reg && !key.isEmpty())
        SaveFrameParams(*frame, *reg, key, false);
    QPointer<THForm> guard(frame);
    if (undock(frame))
        frame->close();
    delete guard.data();
}

bool TfrMain::undock(THForm* frame) {
    // A page leaves its page control, which may dissolve into the other frame.
    if (THPageControl* pc = frame->PageControl())
        return pc->UndockFrame(frame);
    // The last frame stays in the tree until it is destroyed: the tree lets go
    // of a destroyed control by itself, and taking out its only zone by hand
    // would leave it without a root.
    THDockTree* tree = m_hpMain->DockTree();
    if (!tree->IsDocked(frame) || tree->DockedControls().size() < 2)
        return false;
    tree->RemoveControl(frame);
    return true;
}

void TfrMain::CloseFrame(QWidget* client) {
    // A page control's close box closes the frame on its active page.
    if (auto* pc = qobject_cast<THPageControl*>(client))
        client = pc->currentWidget();
    auto* frame = qobject_cast<THForm*>(client);
    bool ours = false;
    for (auto& f : m_frames)
        ours = ours || (frame && f == frame);
    if (!ours) {
        // Not one of our frames: it just leaves the panel.
        if (m_hpMain->DockTree()->DockedControls().size() > 1)
            m_hpMain->DockTree()->RemoveControl(client);
        return;
    }
    HoldLayout();
    THDockTree* tree = m_hpMain->DockTree();
    if (tree->MaximizedControl())
        tree->Maximize(nullptr);
    closeFrameNow(frame);
    ReleaseLayout();
    maxStateChanged();
    UpdateActions();
}

TDockLayoutHost TfrMain::layoutHost() {
    TDockLayoutHost host;
    host.FrameKey = [this](QWidget* control) -> QString {
        for (int i = 0; i < 3; ++i)
            if (m_frames[i] && m_frames[i] == control)
                return FrameKindKey(TFrameKind(i));
        return {};
    };
    host.CreateFrame = [this](const QString& key) -> THForm* {
        const std::optional<TFrameKind> kind = FrameKindFromKey(key);
        return kind ? createFrame(*kind) : nullptr;
    };
    return host;
}

void TfrMain::createTabPositionMenu() {
    // pmPC: the tab position of the page control whose tab opened it.
    auto* menu = new QMenu(this);
    p->TabPosition = menu;
    menu->setObjectName(QStringLiteral("pmPC"));
    menu->setTitle(QStringLiteral("Tab position"));
    menu->setAccessibleName(menu->title());
    const struct {
        const char* Name;
        const char* Caption;
        QTabWidget::TabPosition Position;
    } items[] = {{"miPCTop", "&Top", QTabWidget::North},
                 {"miPCLeft", "&Left", QTabWidget::West},
                 {"miPCBottom", "&Bottom", QTabWidget::South},
                 {"miPCRight", "&Right", QTabWidget::East}};
    for (const auto& item : items) {
        QAction* a = menu->addAction(QString::fromUtf8(item.Caption));
        a->setObjectName(QString::fromLatin1(item.Name));
        const QTabWidget::TabPosition position = item.Position;
        connect(a, &QAction::triggered, this, [this, position] {
            for (THPageControl* pc : findChildren<THPageControl*>())
                if (pc->PopupPage() && pc->isAncestorOf(pc->PopupPage()) &&
                    pc->currentWidget() == pc->PopupPage())
                    pc->setTabPosition(position);
        });
    }
}

void TfrMain::setupPageControls() {
    QMenu* menu = p->TabPosition;
    m_hpMain->OnHCreatePagesBedding = [this, menu](THPanel*, QWidget* bedding) {
        if (auto* pc = qobject_cast<THPageControl*>(bedding)) {
            pc->setTabPosition(QTabWidget::South);
            pc->SetTabCtxMenu(menu);
            pc->SetDockingLocked(m_hpMain->DockTree()->MaximizedControl() != nullptr);
        }
    };
}

void TfrMain::maxStateChanged() {
    TCSTAction* a = Action(QStringLiteral("acVWMax"));
    const bool maximized = m_hpMain->DockTree()->MaximizedControl() != nullptr;
    // While a frame fills the panel nothing docks into or leaves a page control.
    for (THPageControl* pc : findChildren<THPageControl*>())
        pc->SetDockingLocked(maximized);
    // Before any switch the caption is the action's own.
    if (maximized || m_maxCaptionSwitched) {
        a->SetCaption(LangString(maximized ? 105 : 104));
        m_maxCaptionSwitched = true;
    }
}

// --- system hot keys

void TfrMain::bindSysShortcuts() {
    // The commands are the program's; the window adds what only it can do.
    TDesktopCommands::TWindowHooks h;
    h.Hide = [this] { MinimizeApplication(); };
    h.IsMinimized = [this] { return m_minimized; };
    h.OwnWindow = [this]() -> platform::WindowId {
        if (d.OwnWindow)
            return d.OwnWindow();
        return windowHandle() ? platform::WindowId(windowHandle()->winId()) : 0;
    };
    h.ShowMessage = [this](const QString& caption, const QString& text) {
        ShowMessageBox(text, caption, MB_OK, this);
    };
    // The program's own input dialog in list mode, captioned with the command
    // that asked (Insert date or Insert time) and the first item chosen.
    h.Choose = [this](int prompt, const QStringList& items) -> std::optional<QString> {
        const TCSTAction* asking =
            Action(prompt == kInsertDatePrompt ? QStringLiteral("acINSDate")
                                               : QStringLiteral("acINSTime"));
        TInputDialog dialog(this);
        dialog.SetCaption(asking ? QString(asking->Caption()).remove(QLatin1Char('&'))
                                 : windowTitle());
        dialog.SetPrompt(LangString(prompt));
        dialog.SetMode(1);
        dialog.SetItems(items);
        dialog.SetItemIndex(0);
        if (!dialog.Execute() || dialog.ItemIndex() < 0)
            return std::nullopt;
        return items.value(dialog.ItemIndex());
    };
    h.Restore = [this] {
        if (m_minimized || !isVisible())
            RestoreApplication();
    };
    const auto unlessClosing = [this](std::function<void()> f) {
        return [this, f = std::move(f)] {
            if (!m_closing)
                f();
        };
    };
    h.ShowHide = unlessClosing([this] { executeAction("acGNShowHide"); });
    h.ActivateBrowser = unlessClosing([this] { activateFrameByKey(TFrameKind::Browser); });
    h.ActivateClips = unlessClosing([this] { activateFrameByKey(TFrameKind::Clipboard); });
    h.InsertDate = unlessClosing([this] { executeAction("acINSDate"); });
    h.InsertTime = unlessClosing([this] { executeAction("acINSTime"); });
    h.OtherHotKey = [this](int id) { hotKeyPressed(id); };
    m_commands->SetWindowHooks(std::move(h));
}

void TfrMain::activateFrameByKey(TFrameKind kind) {
    // The same key brings the frame up and, pressed again, hides the program.
    if (m_minimized || !isVisible()) {
        RestoreApplication();
        SetActiveFrame(ShowFrame(kind));
    } else if (m_activeFrame && m_activeFrame == Frame(kind)) {
        MinimizeApplication();
    } else {
        SetActiveFrame(ShowFrame(kind));
    }
}

void TfrMain::hotKeyPressed(int id) {
    // A collection's hot key: no system-wide command owns it.
    if (m_closing)
        return;
    if (TfrClp* clp = ClpFrame())
        clp->ActivateCollectionByHotKey(id);
}

void TfrMain::rebuildPasteService() {
    if (LanguageUpdateMode() || !m_commands)
        return;
    // The commands stay: a paste that waits for its target goes on when the
    // frame (and the history with it) comes or goes.
    TfrClp* clp = m_closing ? nullptr : ClpFrame();
    m_commands->SetHistory(clp ? clp->HistoryGroup() : nullptr);
}

// --- the bar panel

void TfrMain::barButtonClicked(int button) {
    switch (button) {
    case TBarPanel::bbClipboard:
    case TBarPanel::bbArchive:
        if (auto* clp = qobject_cast<TfrClp*>(ShowFrame(TFrameKind::Clipboard))) {
            SetActiveFrame(clp);
            if (button == TBarPanel::bbClipboard)
                clp->SelectClipboardHistory();
            else
                clp->SelectCollectionsRoot();
        }
        break;
    case TBarPanel::bbBrowser:
        SetActiveFrame(ShowFrame(TFrameKind::Browser));
        break;
    case TBarPanel::bbViewer:
        SetActiveFrame(ShowFrame(TFrameKind::Viewer));
        break;
    case TBarPanel::bbPicture:
        executeAction("acHLPAbout");
        break;
    default:
        break;
    }
}

// --- placement

TPlacement TfrMain::currentPlacement() const {
    TPlacement pl;
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    pl.Left = r.left();
    pl.Top = r.top();
    pl.Right = r.left() + r.width();
    pl.Bottom = r.top() + r.height();
    pl.ShowCmd = isMaximized() ? 3 : 1;
    pl.WindowState = isMaximized() ? 2 : 0;
    return pl;
}

void TfrMain::applyPlacement(const TPlacement& pl) {
    const QRect r(pl.Left, pl.Top, pl.Right - pl.Left, pl.Bottom - pl.Top);
    // A placement off every screen (a monitor gone since) is not restored.
    bool onScreen = false;
    for (QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(r);
    if (r.width() >= minimumWidth() && r.height() >= minimumHeight() && onScreen)
        setGeometry(r);
    if (pl.WindowState == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
}

TCSTAction* TfrMain::Action(const QString& name) const {
    return m_actions->FindCSTAction(name);
}

// --- hints

void TfrMain::updateHints() {
    for (const QPointer<QAction>& a : m_actions->Actions()) {
        auto* cst = qobject_cast<TCSTAction*>(a.data());
        if (!cst)
            continue;
        QString tip = cst->Hint().isEmpty() ? cst->text() : cst->Hint();
        tip.remove(QLatin1Char('&'));
        const QString keys = cst->Shortcuts().AsText();
        if (m_hintShortcuts && !keys.isEmpty())
            tip += QStringLiteral(" (%1)").arg(keys.section(QLatin1Char(';'), 0, 0));
        cst->setToolTip(tip);
    }
}

bool TfrMain::eventFilter(QObject* watched, QEvent* event) {
    // Hints switched off: no tool tips over the window's controls.
    if (event->type() == QEvent::ToolTip && !m_showHints) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tessaro
