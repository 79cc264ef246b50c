// Every command of the main window bound to its handler and its enabling
// query, in one table. Commands that concern "the frame" go to ActionTarget().
#include "browser/ui/frbrowser.h"
#include "clips/ui/frclp.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/ui/csttoolbarwindow.h"
#include "customization/ui/frcstsetup.h"
#include "docking/ui/hpanel.h"
#include "localization/localizator.h"
#include "settings/config.h"
#include "settings/ui/frparams.h"
#include "settings/ui/inputdialog.h"
#include "settings/ui/messagebox.h"
#include "shell/desktopcommands.h"
#include "shell/paste.h"
#include "shell/startup/log.h"
#include "shell/ui/barpanel.h"
#include "shell/ui/frmain.h"
#include "shell/ui/frmain_p.h"
#include "shell/ui/helpsystem.h"
#include "shell/ui/tips.h"
#include "viewer/ui/frviewer.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#ifdef TESSARO_HAVE_PRINTSUPPORT
#include <QPrintDialog>
#include <QPrinter>
#endif

namespace tessaro {

namespace {

// LangString returns an empty text when the table lacks this entry; showNotAvailable then uses its
// built-in English format, which has the same %s slot.
constexpr int kNotAvailableString = 214; // "%s is not available ..."

using Exec = std::function<void(TCSTAction*)>;
using Query = std::function<void(TCSTAction*)>;

// One row of the command table in bindActions: the action's component name, the handler that
// becomes OnExecute, and the query that becomes OnUpdate. A row whose name is not in the action
// list is skipped.
struct Binding {
    const char* Name;
    Exec Execute;
    // bindActions assigns only a non-empty query, so an empty Update leaves whatever OnUpdate the
    // action already had.
    Query Update; // empty: always enabled
};

} // namespace

// Runs a command by name the way a click would. Update() first refreshes the enabled state through
// the bound query, and Execute() runs only when the action is enabled, because && short-circuits.
// The result is false for an unknown name, for a disabled action, or when Execute itself returns
// false.
bool TfrMain::executeAction(const char* name) {
    TCSTAction* a = Action(QString::fromLatin1(name));
    if (!a)
        return false;
    a->Update();
    return a->isEnabled() && a->Execute();
}

// Shows an information box titled with the program name, with `what` put into the %s of the format
// through FormatText.
void TfrMain::showNotAvailable(const QString& what) {
    const QString format = LangString(kNotAvailableString);
    ShowMessageBox(FormatText(format.isEmpty()
                                  ? QStringLiteral("%s is not available in this version of "
                                                   "Tessaro yet.")
                                  : format,
                              {what}),
                   QStringLiteral("Tessaro"), MB_OK | MB_ICONINFORMATION, this);
}

// Asks for a folder path, with recent entries kept under MRUs\GoTo, and hands the path to
// BrowseFolder. A cancelled dialog, or a text that is blank after trimming, does nothing.
void TfrMain::browseFolderAsked() {
    TInputDialog dialog(this);
    dialog.SetCaption(LangString(82));
    dialog.SetPrompt(LangString(83));
    dialog.SetMode(0);
    dialog.OpenRecent(QStringLiteral("MRUs\\GoTo"), true);
    if (!dialog.Execute() || dialog.Text().trimmed().isEmpty())
        return;
    QString path = dialog.Text().trimmed();
    // Expands a leading tilde to the home folder. "~" becomes homePath, and "~/docs" becomes
    // homePath + "/docs", because mid(1) keeps the slash. A form like "~name" stays as typed.
    if (path.startsWith(QLatin1String("~/")) || path == QLatin1String("~"))
        path = QDir::homePath() + path.mid(1);
    BrowseFolder(path);
}

// Installs handlers and enabling queries on the list's actions by name, then sets help contexts,
// the item providers for the toolbar and language lists, and the collections submenu. The action
// list and p->ActColl must exist first, because both are used directly here.
void TfrMain::bindActions() {
    // A frame operation on the action's target, enabled by the frame's query.
    using Op = void (TApplicationForm::*)();
    using Can = bool (TApplicationForm::*)();
    // op wraps a TApplicationForm member into a handler that calls it on ActionTarget(a); with no
    // target the command does nothing.
    auto op = [this](Op f) -> Exec {
        return [this, f](TCSTAction* a) {
            if (THForm* t = ActionTarget(a))
                (t->*f)();
        };
    };
    // can turns a TApplicationForm query into an OnUpdate. The action is disabled when there is no
    // target, and otherwise it is enabled exactly when the query says so.
    auto can = [this](Can q) -> Query {
        return [this, q](TCSTAction* a) {
            THForm* t = ActionTarget(a);
            a->SetEnabled(t && (t->*q)());
        };
    };
    auto hasTarget = [this](TCSTAction* a) { a->SetEnabled(ActionTarget(a) != nullptr); };
    auto clp = [this] { return ClpFrame(); };
    // This is true only when the collections frame exists and is also the active frame. Commands
    // guarded by it stay disabled while another frame has focus, even with the collections frame
    // open.
    auto clpIsActive = [this] { return ClpFrame() && m_activeFrame == ClpFrame(); };
    // Builds the pair for a View-menu frame toggle. Running it toggles the frame on or off, and
    // the query checks the entry while a frame of that kind exists. The three uses below all pass
    // available = true, so these entries are always enabled.
    auto frameToggle = [this](TFrameKind kind, bool available) -> std::pair<Exec, Query> {
        return {[this, kind](TCSTAction*) { ToggleFrame(kind); },
                [this, kind, available](TCSTAction* a) {
                    a->SetEnabled(available);
                    a->SetChecked(Frame(kind) != nullptr);
                }};
    };
    // Both split commands share this handler. The action's Tag carries the split mode given to the
    // active frame, and splitQuery checks the entry whose Tag equals the frame's current mode, so
    // the two behave as one choice.
    auto split = [this](TCSTAction* a) {
        if (m_activeFrame)
            m_activeFrame->SetSplitMode(quint8(a->Tag()));
    };
    auto splitQuery = [this](TCSTAction* a) {
        THForm* f = m_activeFrame;
        a->SetEnabled(f && f->CanSplit());
        a->SetChecked(f && f->SplitMode() == a->Tag());
    };
    const auto clpToggle = frameToggle(TFrameKind::Clipboard, true);
    const auto browserToggle = frameToggle(TFrameKind::Browser, true);
    auto browser = [this] { return BrowserFrame(); };
    // Yields the browser frame only while it is the active frame, otherwise null. Go Up and Go to
    // Root use it, so they concern the browser only when it has focus.
    auto browserActive = [this] {
        return BrowserFrame() && m_activeFrame == static_cast<THForm*>(BrowserFrame())
                   ? BrowserFrame()
                   : nullptr;
    };
    const auto previewToggle = frameToggle(TFrameKind::Viewer, true);
    auto viewer = [this] { return ViewerFrame(); };
    // zoom(true) and zoom(false) differ only in the step direction. Both are enabled only while
    // the preview exists and shows graphics content (ckGraphics).
    auto zoom = [viewer](bool in) -> std::pair<Exec, Query> {
        return {[viewer, in](TCSTAction*) {
                    if (viewer())
                        viewer()->ZoomStep(in);
                },
                [viewer](TCSTAction* a) {
                    a->SetEnabled(viewer() && viewer()->ContentKind() == ckGraphics);
                }};
    };
    const auto zoomIn = zoom(true);
    const auto zoomOut = zoom(false);

    // The rows are applied in order by the loop below. Their lambdas capture this or the helper
    // lambdas above, which are copied into the actions' handlers.
    const Binding table[] = {
        {"acEDPaste",
         [this](TCSTAction* a) {
             // Pasting from the target takes two steps: the frame's PasteSelected, then SendPaste.
             // It shares CanCopy as its enabling query with acEDCopy.
             if (THForm* t = ActionTarget(a)) {
                 t->PasteSelected();
                 SendPaste();
             }
         },
         can(&TApplicationForm::CanCopy)},
        {"acEDCopy", op(&TApplicationForm::CopySelected), can(&TApplicationForm::CanCopy)},
        {"acGNShellOpen", op(&TApplicationForm::ShellOpenSelected),
         can(&TApplicationForm::CanShellOpen)},
        {"acGNProp", op(&TApplicationForm::ShowProperties),
         can(&TApplicationForm::CanShowProperties)},
        {"acGrNew", [clp](TCSTAction*) { clp()->AddCollection(); },
         [clp](TCSTAction* a) { a->SetEnabled(clp() && clp()->CanAddCollection()); }},
        {"acDelete", op(&TApplicationForm::DeleteSelected), can(&TApplicationForm::CanDelete)},
        {"acHLPContents", [this](TCSTAction*) { p->Help->ShowContents(); },
         [this](TCSTAction* a) { a->SetEnabled(p->Help); }},
        {"acHLPWebSite", [this](TCSTAction*) { p->Help->OpenWebSite(); },
         [this](TCSTAction* a) { a->SetEnabled(p->Help); }},
        {"acHLPFeddback", [this](TCSTAction*) { p->Help->SendFeedback(); },
         [this](TCSTAction* a) { a->SetEnabled(p->Help); }},
        {"acHLPSupport", [this](TCSTAction*) { p->Help->OpenSupport(); },
         [this](TCSTAction* a) { a->SetEnabled(p->Help); }},
        {"acHLPAbout", [this](TCSTAction*) { p->Help->ShowAbout(this); },
         [this](TCSTAction* a) { a->SetEnabled(p->Help); }},
        {"acHLPContext", [this](TCSTAction*) { p->Help->BeginContextHelp(); },
         [this](TCSTAction* a) { a->SetEnabled(p->Help && !p->Help->InContextHelp()); }},
        {"acGNShowHide",
         [this](TCSTAction*) {
             // Minimizes only when the window is visible and not minimized; a hidden or minimized
             // window is restored.
             if (!m_minimized && isVisible())
                 MinimizeApplication();
             else
                 RestoreApplication();
         },
         {}},
        {"acVWBrowser", browserToggle.first, browserToggle.second},
        {"acVWBrShowTree", [browser](TCSTAction*) { browser()->ShowTree(!browser()->TreeShown()); },
         [browser](TCSTAction* a) {
             // Enabled while the browser exists, and checked only if it also shows its tree.
             a->SetEnabled(browser());
             a->SetChecked(browser() && browser()->TreeShown());
         }},
        {"acVWClp", clpToggle.first, clpToggle.second},
        {"acVWClpShowTree", [clp](TCSTAction*) { clp()->ShowTreePanel(!clp()->TreeShown()); },
         [clp](TCSTAction* a) {
             a->SetEnabled(clp());
             a->SetChecked(clp() && clp()->TreeShown());
         }},
        {"acVWPreview", previewToggle.first, previewToggle.second},
        {"acVWFixViewer", [viewer](TCSTAction*) { viewer()->SetFixed(!viewer()->Fixed()); },
         [viewer](TCSTAction* a) {
             a->SetEnabled(viewer());
             // Checked while the preview is not fixed, the inverse of Fixed().
             a->SetChecked(viewer() && !viewer()->Fixed());
         }},
        {"acBRGoUp", [browserActive](TCSTAction*) { browserActive()->GoUp(); },
         [browserActive](TCSTAction* a) {
             a->SetEnabled(browserActive() && browserActive()->CanGoUp());
         }},
        {"acBRGoRoot", [browserActive](TCSTAction*) { browserActive()->GoToRoot(); },
         [browserActive](TCSTAction* a) {
             a->SetEnabled(browserActive() && browserActive()->CanGoToRoot());
         }},
        {"acBRGoTo", [this](TCSTAction*) { browseFolderAsked(); }, {}},
        {"acVWHSplit", split, splitQuery},
        {"acVWVSplit", split, splitQuery},
        {"acINSDate", [this](TCSTAction*) { m_paste->InsertDate(); },
         [this](TCSTAction* a) { a->SetEnabled(m_paste != nullptr); }},
        {"acINSTime", [this](TCSTAction*) { m_paste->InsertTime(); },
         [this](TCSTAction* a) { a->SetEnabled(m_paste != nullptr); }},
        {"acEDSelectAll", op(&TApplicationForm::SelectAll), hasTarget},
        {"acEDDeselect", op(&TApplicationForm::Deselect), hasTarget},
        {"acVWRefresh", op(&TApplicationForm::RefreshContents), can(&TApplicationForm::CanRefresh)},
        {"acZoomIn", zoomIn.first, zoomIn.second},
        {"acZoomOut", zoomOut.first, zoomOut.second},
        {"acVWBar",
         [this](TCSTAction*) {
             // Toggles the bar of large buttons and, when a configuration exists, records the new
             // visibility in Params.ShowBar.
             m_barPanel->setVisible(!m_barPanel->isVisible());
             if (d.Config)
                 d.Config->Params.ShowBar = m_barPanel->isVisible();
         },
         [this](TCSTAction* a) { a->SetChecked(m_barPanel->isVisible()); }},
        {"acRename", op(&TApplicationForm::RenameSelected), can(&TApplicationForm::CanRename)},
        {"acVWToolbars",
         [this](TCSTAction* a) {
             // ExecutingItemNo is the index of the clicked item among the per-toolbar items
             // reported by OnItemGetCount. An index outside the list, or an entry without a
             // toolbar, is ignored.
             TCSTToolbarItemList& bars = ToolbarsOf(*m_actions);
             const int n = a->ExecutingItemNo();
             if (n < 0 || n >= bars.Count() || !bars.Items(n).Toolbar)
                 return;
             TCSTToolbar* bar = bars.Items(n).Toolbar;
             // A toolbar that has a window is switched through that window, so the shown bar
             // follows. Otherwise only the stored Visible flag flips.
             if (TCSTToolbarWindow* w = BarWindow(bar->objectName()))
                 w->SetBarVisible(!bar->Visible);
             else
                 bar->Visible = !bar->Visible;
         },
         {}},
        {"acGNPrint", op(&TApplicationForm::PrintSelected), can(&TApplicationForm::CanPrint)},
        {"acGNPrnsetup",
         [this](TCSTAction*) {
#ifdef TESSARO_HAVE_PRINTSUPPORT
             QPrinter printer;
             QPrintDialog dialog(&printer, this);
             dialog.exec();
#endif
         },
         [](TCSTAction* a) {
#ifdef TESSARO_HAVE_PRINTSUPPORT
             // With print support compiled in the entry is always enabled; without it the entry
             // stays disabled and its handler is empty.
             a->SetEnabled(true);
#else
             a->SetEnabled(false);
#endif
         }},
        {"acGNView",
         [this](TCSTAction* a) {
             // The argument separates plain View (false) from View As (true); both share the
             // CanView query.
             if (THForm* t = ActionTarget(a))
                 t->ViewSelected(false);
         },
         can(&TApplicationForm::CanView)},
        {"acGNViewAs",
         [this](TCSTAction* a) {
             if (THForm* t = ActionTarget(a))
                 t->ViewSelected(true);
         },
         can(&TApplicationForm::CanView)},
        {"acGNSaveAs", op(&TApplicationForm::SaveSelectedAs), can(&TApplicationForm::CanSaveAs)},
        {"acEDCase", [clp](TCSTAction*) { clp()->ChangeClipCase(); },
         [clp](TCSTAction* a) { a->SetEnabled(clp() && clp()->CanChangeClipCase()); }},
        {"acEDRestore", [clp](TCSTAction*) { clp()->RestoreSelected(); },
         [clp, clpIsActive](TCSTAction* a) {
             // Restore and Clear need the collections frame to be the active frame, not just open.
             a->SetEnabled(clpIsActive() && clp()->CanRestore());
         }},
        {"acCLClear", [clp](TCSTAction*) { clp()->ClearCollection(); },
         [clp, clpIsActive](TCSTAction* a) {
             a->SetEnabled(clpIsActive() && clp()->CanClearCollection());
         }},
        {"acEDBrowseFiles", op(&TApplicationForm::BrowseSelectedFiles), hasTarget},
        {"acEDCopyFiles",
         [this](TCSTAction* a) {
             // Copying and moving a clip's files exist only on the collections frame. qobject_cast
             // yields null for any other target, which both disables and skips the command. false
             // copies and true moves.
             if (auto* f = qobject_cast<TfrClp*>(ActionTarget(a)))
                 f->CopyClipFiles(false);
         },
         [this](TCSTAction* a) {
             auto* f = qobject_cast<TfrClp*>(ActionTarget(a));
             a->SetEnabled(f && f->CanCopyClipFiles());
         }},
        {"acEDMoveFiles",
         [this](TCSTAction* a) {
             if (auto* f = qobject_cast<TfrClp*>(ActionTarget(a)))
                 f->CopyClipFiles(true);
         },
         [this](TCSTAction* a) {
             auto* f = qobject_cast<TfrClp*>(ActionTarget(a));
             a->SetEnabled(f && f->CanCopyClipFiles());
         }},
        {"acGNPause",
         [this](TCSTAction*) { m_commands->SetCapturePaused(!m_commands->CapturePaused()); },
         [this](TCSTAction* a) { a->SetChecked(m_commands->CapturePaused()); }},
        {"acGNParams", [this](TCSTAction*) { ShowPreferences(TfrParams::tpGeneral); }, {}},
        {"acGNShortcuts", [this](TCSTAction*) { ShowPreferences(TfrParams::tpShortcuts); }, {}},
        {"acGNCustomize",
         [this](TCSTAction*) {
             // Opens the dialog with all four pages; OpenCustomization ignores the request while a
             // dialog is already open.
             OpenCustomization(TfrCSTSetup::pmToolbars | TfrCSTSetup::pmToolbarsCustomization |
                               TfrCSTSetup::pmContextMenus | TfrCSTSetup::pmKeyboard);
         },
         {}},
        {"acCLList", [](TCSTAction*) {},
         [clpIsActive](TCSTAction* a) { a->SetEnabled(clpIsActive()); }},
        {"acGNExit", [this](TCSTAction*) { close(); }, {}},
        {"acVWDTip",
         [this](TCSTAction*) {
             // The tips panel may be absent, as when the window is made without settings. The
             // query then disables the command, and the handler checks again.
             if (p->Tips)
                 p->Tips->Toggle();
         },
         [this](TCSTAction* a) {
             a->SetEnabled(p->Tips);
             a->SetChecked(p->Tips && p->Tips->TipsShown());
         }},
        {"acVWMax",
         [this](TCSTAction*) {
             // Toggles maximizing. When some control is maximized the layout returns to normal;
             // otherwise the active frame is maximized. maxStateChanged then follows the new
             // state. The query requires at least two visible docks.
             THDockTree* tree = m_hpMain->DockTree();
             if (tree->MaximizedControl())
                 tree->Maximize(nullptr);
             else if (m_activeFrame)
                 tree->Maximize(m_activeFrame);
             maxStateChanged();
         },
         [this](TCSTAction* a) { a->SetEnabled(m_hpMain->DockTree()->VisibleDockCount() > 1); }},
        {"acVWLang", [this](TCSTAction* a) { SwitchLanguage(a->ExecutingItemNo()); },
         [this](TCSTAction* a) { a->SetEnabled(d.Lang && d.Lang->LanguageCount() > 0); }},
    };
    // Actions missing from the list are skipped, so the table may name commands that a given
    // action list lacks.
    for (const Binding& b : table) {
        TCSTAction* a = Action(QString::fromLatin1(b.Name));
        if (!a)
            continue;
        a->OnExecute = b.Execute;
        if (b.Update)
            a->OnUpdate = b.Update;
    }
    // What context help shows for the buttons and menu entries of these actions.
    const std::pair<const char*, int> helpContexts[] = {
        {"acEDPaste", hcPaste},
        {"acINSDate", hcInsertDateTime},
        {"acINSTime", hcInsertDateTime},
        {"acGNParams", hcPreferences},
        {"acGNShortcuts", hcSysShortcuts},
        {"acGNCustomize", hcCustomize},
        {"acHLPContents", hcContents},
        {"acHLPContext", hcContents},
        {"acVWBrowser", hcBrowser},
        {"acVWPreview", hcPreview},
        {"acVWClp", hcCollections},
        {"acVWLang", hcLanguages},
    };
    // As in the binding loop, names not found in the action list are skipped.
    for (const auto& [name, context] : helpContexts)
        if (TCSTAction* a = Action(QString::fromLatin1(name)))
            a->SetHelpContext(context);

    // Multi-item actions: one item per toolbar and per language.
    TCSTAction* bars = Action(QStringLiteral("acVWToolbars"));
    // At least one item is reported even when there are no toolbars. OnItemGetParams leaves the
    // params of an out-of-range item untouched.
    bars->OnItemGetCount = [this](TCSTAction*, int& count) {
        count = qMax(1, ToolbarsOf(*m_actions).Count());
    };
    bars->OnItemGetParams = [this](TCSTAction*, int n, TMultiItemParams& params,
                                   TCSTInterfaceObject) {
        TCSTToolbarItemList& list = ToolbarsOf(*m_actions);
        if (n < 0 || n >= list.Count() || !list.Items(n).Toolbar)
            return;
        TCSTToolbar* bar = list.Items(n).Toolbar;
        // A toolbar without a caption shows its component name. Checked is -1 for a shown toolbar
        // and 0 for a hidden one, the same encoding the language list uses.
        params.Caption = bar->Caption().isEmpty() ? bar->objectName() : bar->Caption();
        params.Checked = bar->Visible ? -1 : 0;
    };
    TCSTAction* langs = Action(QStringLiteral("acVWLang"));
    // mirRadioItems makes the language items one exclusive choice, and the item equal to
    // CurrentLanguage is the checked one.
    langs->SetMARelation(mirRadioItems);
    langs->OnItemGetCount = [this](TCSTAction*, int& count) {
        // Without a localizator, or with no languages, one item is still reported; with no
        // localizator OnItemGetParams leaves it untouched.
        count = d.Lang ? qMax(1, d.Lang->LanguageCount()) : 1;
    };
    langs->OnItemGetParams = [this](TCSTAction*, int n, TMultiItemParams& params,
                                    TCSTInterfaceObject) {
        if (!d.Lang)
            return;
        params.Caption = d.Lang->LanguageName(n);
        params.Checked = n == d.Lang->CurrentLanguage() ? -1 : 0;
    };

    // "Active collection" opens the collections of the tree, rebuilt each time.
    TCSTAction* actColl = Action(QStringLiteral("acCLList"));
    // acCLList's own handler does nothing. The command works through this submenu, which is
    // enabled only while the collections frame is active.
    actColl->SetMenu(p->ActColl);
    // The submenu is cleared and refilled each time it is about to show, so it follows collections
    // added or removed since the last time. With no collections frame it shows empty.
    connect(p->ActColl, &QMenu::aboutToShow, this, [this] {
        p->ActColl->clear();
        if (TfrClp* f = ClpFrame())
            f->FillCollectionsMenu(p->ActColl);
    });
}

namespace {
constexpr int kDefaultFilesError = 235;
constexpr int kNewToolbarCaption = 236;
} // namespace

// The installation's own customization files are ours, so a fault in them is a
// fault of the installation that the user (or whoever packaged it) must see:
// in the log and once in a message, after the window is up.
void TfrMain::reportDefaultFileErrors(const QStringList& errors) {
    // An empty list reports nothing. Otherwise each error goes to qWarning and, when there is a
    // log, to the program log, and then all of them appear together in one message box.
    if (errors.isEmpty())
        return;
    for (const QString& e : errors) {
        qWarning("%s", qPrintable(e));
        if (TLog* log = Log())
            log->Add(e);
    }
    const QString message = FormatString(kDefaultFilesError, errors.join(QLatin1Char('\n')));
    // Queued, so the modal box runs later from the event loop rather than inside the caller's
    // loading.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            ShowMessageBox(message, LangString(kIndexErrorCaption), MB_OK | MB_ICONWARNING, this);
        },
        Qt::QueuedConnection);
}

// m_cstSetup is a QPointer, so this turns null by itself once the dialog object is destroyed.
TfrCSTSetup* TfrMain::CustomizationDialog() const {
    return m_cstSetup;
}

void TfrMain::OpenCustomization(int pageMask) {
    // At most one customization dialog exists at a time. A request while one exists is ignored,
    // and so is any request when no customization store was loaded.
    if (m_cstSetup || !p->Store)
        return;
    // The dialog is parented to the window, so it is destroyed with the window at the latest;
    // m_cstSetup tracks it meanwhile.
    auto* dialog = new TfrCSTSetup(*m_actions, *p->Store, pageMask, this);
    m_cstSetup = dialog;
    dialog->ShowError = [this](const QString& message) {
        ShowMessageBox(message, LangString(kIndexErrorCaption), MB_OK | MB_ICONERROR, this);
    };
    dialog->SetTooltipFlags(m_showHints, m_hintShortcuts);
    // Tooltip settings changed in the dialog go into the window's fields and, when there is a
    // configuration, into Params; then the hints are rebuilt.
    dialog->OnTooltipsChanged = [this](bool tooltips, bool shortcuts) {
        m_showHints = tooltips;
        m_hintShortcuts = shortcuts;
        if (d.Config) {
            d.Config->Params.ShowHints = tooltips;
            d.Config->Params.HintShortcuts = shortcuts;
        }
        updateHints();
    };
    dialog->ShowToolbar = [this](TCSTToolbar* bar, bool visible) {
        if (TCSTToolbarWindow* window = BarWindow(bar->objectName()))
            window->SetBarVisible(visible);
        else
            bar->Visible = visible;
    };
    // After the dialog loads toolbars from the store, the bar windows are rebuilt to match.
    dialog->OnToolbarsLoaded = [this] { rebuildBars(); };
    // A toolbar made from the dialog gets the language's new-toolbar caption, or "New toolbar" by
    // default. The dialog receives the window's model, or null when no window was made.
    dialog->NewToolbar = [this]() -> TCSTToolbar* {
        TCSTToolbarWindow* window = NewToolbar(LangText(kNewToolbarCaption, "New toolbar"));
        return window ? window->Model() : nullptr;
    };
    dialog->DeleteToolbar = [this](TCSTToolbar* bar) { return DeleteToolbar(bar); };
    // Shortcuts changed in the dialog show in the tooltips from then on.
    connect(dialog, &QObject::destroyed, this, [this] { updateHints(); });
    // Beside the window's left edge and above the work area's bottom, where
    // it covers little of the bars the user works on.
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Example: with a work area whose left edge is 0 and bottom is 1039, and a dialog whose
        // frame is 400 pixels high, the dialog's top-left lands at (70, 589), since 1039 - 50 -
        // 400 = 589.
        dialog->move(area.left() + 70, area.bottom() - 50 - dialog->frameGeometry().height());
    }
    dialog->show();
}

} // namespace tessaro
