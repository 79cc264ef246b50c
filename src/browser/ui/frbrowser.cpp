/*
 * A files browser frame: a folder tree on the left, and on the right a file list shown as a report
 * or as icons over one model and one shared selection, with a filter bar below. The TFileListing
 * supplies the rows. GoTo presets the sort and sets the location, possibly in a worker, and the
 * listing's OnListed runs listed. listed restarts folder monitoring, rebuilds the columns, applies
 * any selection queued in m_selectAfterListing and updates the status text. TDirMon changes come
 * back through dirChanged, which refreshes in place or lists again in a worker. The event filter
 * routes keys, slow-click rename, drag hover and tree drops to the frame's operations. m_syncing
 * keeps tree moves made by syncTree from navigating back.
 */
#include "browser/ui/frbrowser.h"

#include "browser/dirmon.h"
#include "browser/shfileoperator.h"
#include "browser/trash.h"
#include "browser/ui/browsermodel.h"
#include "browser/ui/browserprops.h"
#include "browser/ui/fileopdialogs.h"
#include "browser/ui/foldertree.h"
#include "browser/ui/newfolderdialog.h"
#include "docking/ui/mainservices.h"
#include "localization/localizator.h"
#include "settings/config.h"
#include "settings/interfaceelements.h"
#include "settings/localtimer.h"
#include "settings/reginistorage.h"
#include "settings/shellopen.h"
#include "settings/ui/dialogservices.h"
#include "settings/ui/messagebox.h"
#include "viewer/formats/qrnformats.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSplitter>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace tessaro {

namespace {
// String ids looked up through GetString; when a lookup returns empty, showStatus and
// LocalizeContents fall back to English text.
constexpr int kFilesName = 231; // the file list, for a screen reader
constexpr int kSelectedObjects = 232;
constexpr int kObjects = 233;
constexpr int kFreeSpace = 234;
} // namespace

TfrBrowser::TfrBrowser(const TfrBrowserDeps& deps, QWidget* parent) : THForm(parent), d(deps) {
    setObjectName(QStringLiteral("frBrowser"));
    setWindowTitle(QStringLiteral("Files Browser"));
    setAccessibleName(QStringLiteral("Files Browser"));
    m_listing = new TFileListing(this);
    m_listing->ShowUpEntry = true;
    m_listing->ListNonFileItems = false;
    m_listing->Options = listingOptions();
    connect(m_listing, &TFileListing::OnChange, this, &TfrBrowser::listingChanged);
    connect(m_listing, &TFileListing::OnListed, this, &TfrBrowser::listed);
    // The listing asks through this when a drive is not ready. The answer is true only when the
    // user picks Yes in the warning box, which is parented on the main window when there is one.
    m_listing->AskDriveNotReady = [this](const QString& drive) {
        const TListingOptions& o = m_listing->Options;
        return ShowMessageBoxFmt(o.String(38), {drive}, d.Main ? d.Main->DialogParent() : this,
                                 MB_YESNO | MB_ICONWARNING, o.String(37)) == IDYES;
    };
    m_dirmon = new TDirMon(this);
    // Only the listed folder itself is watched, not its subfolders, for name, attribute and size
    // changes.
    m_dirmon->SetNotifyFilter(dmcFileName | dmcDirName | dmcAttributes | dmcSize);
    m_dirmon->SetNested(false);
    connect(m_dirmon, &TDirMon::OnDirChange, this, &TfrBrowser::dirChanged);
    // A timer service from the deps is used when one is given; otherwise the frame owns one of its
    // own.
    m_timers = d.Timer ? d.Timer : new TLocalTimer(this);
    // Three timers call back into the frame: the retry of a directory change, the drag hover delay
    // and the slow-click rename delay.
    m_dirChangedTimer = m_timers->AddTimer(
        kDirChangedRetryMs, false, [this] { dirChanged(); }, this);
    m_dragHoverTimer = m_timers->AddTimer(
        kDragHoverMs, false, [this] { dragHoverElapsed(); }, this);
    m_renameTimer = m_timers->AddTimer(
        kRenameMs, false, [this] { renameElapsed(); }, this);
    buildUi();
    buildMenu();
    buildItemMenu();
    // In language update mode the form is left untranslated here.
    if (!LanguageUpdateMode()) {
        TranslateDialogForm(this);
        LocalizeContents();
    }
}

TfrBrowser::~TfrBrowser() {
    // The timers are removed first because a timer service from the deps can outlive the frame and
    // would otherwise still call back into it.
    m_timers->RemoveTimer(m_renameTimer);
    m_timers->RemoveTimer(m_dragHoverTimer);
    m_timers->RemoveTimer(m_dirChangedTimer);
    // Errors from stopping the monitor are swallowed so the destructor never throws.
    try {
        m_dirmon->StopMonitoring();
    } catch (...) {
    }
}

QString TfrBrowser::str(int n) const {
    return GetString(n);
}

TListingOptions TfrBrowser::listingOptions() const {
    TListingOptions o;
    o.Lang = [](int n) { return GetString(n); };
    o.Matcher = [](const QString& ext, const QString& list) {
        return MatchesExtensionList(ext, list);
    };
    if (const TConfig* c = d.Config) {
        // Bits of ListingFlags: bit 12 shows hidden files, bit 1 sets UpperFolders, bit 2 sets
        // UnsplitFolders. Without a config only the default colour is set.
        o.ShowHidden = c->Params.ListingFlags & (1u << 12);
        o.UpperFolders = c->Params.ListingFlags & (1u << 1);
        o.UnsplitFolders = c->Params.ListingFlags & (1u << 2);
        o.Normalize = c->Params.NormalizeNames;
        o.SizesInKBytes = c->Params.SizesInKBytes;
        o.UseHighlight = c->Params.UseHighlight;
        o.Rules = c->HighlightRules;
        o.DefaultColor = c->Elements[ieBrFiles].Font ? c->Elements[ieBrFiles].Font->Color : 0;
    } else {
        o.DefaultColor = 0x80000008; // the window text colour
    }
    return o;
}

void TfrBrowser::buildUi() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("RxSplitter"));
    m_split->setChildrenCollapsible(false);
    outer->addWidget(m_split);

    m_left = new QWidget(m_split);
    m_left->setObjectName(QStringLiteral("pnLeft"));
    auto* lv = new QVBoxLayout(m_left);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(1);
    auto* head = new QHBoxLayout;
    m_folders = new QLabel(QStringLiteral("&Folders"), m_left);
    m_folders->setObjectName(QStringLiteral("lbFolders"));
    m_closeLeft = new QToolButton(m_left);
    m_closeLeft->setObjectName(QStringLiteral("qbCloseLeftPart"));
    m_closeLeft->setAutoRaise(true);
    // A sign, not a word: no language changes it.
    m_closeLeft->setText(QStringLiteral("×"));
    MarkRunTimeText(m_closeLeft);
    m_closeLeft->setToolTip(QStringLiteral("Hide the folders tree"));
    m_closeLeft->setAccessibleName(QStringLiteral("Hide the folders tree"));
    connect(m_closeLeft, &QToolButton::clicked, this, [this] { ShowTree(false); });
    head->addWidget(m_folders, 1);
    head->addWidget(m_closeLeft);
    lv->addLayout(head);
    m_treeModel = new TFolderTreeModel(this);
    m_tree = new QTreeView(m_left);
    m_tree->setObjectName(QStringLiteral("tv"));
    m_tree->setAccessibleName(QStringLiteral("Folders"));
    m_tree->setModel(m_treeModel);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setIndentation(19);
    m_tree->setUniformRowHeights(true);
    // The tree only takes drops; the drop itself is handled in eventFilter on the tree's viewport.
    m_tree->setDragDropMode(QAbstractItemView::DropOnly);
    m_tree->setAcceptDrops(true);
    // Mouse and drop events reach the filter through the viewport, key presses through the tree
    // itself.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    m_folders->setBuddy(m_tree);
    lv->addWidget(m_tree);
    connect(m_tree, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { m_treeModel->Load(m_treeModel->itemFromIndex(i)); });
    // Collapsing the top node is undone at once.
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (!i.parent().isValid())
            m_tree->expand(i); // the top node stays open
    });
    connect(m_tree, &QTreeView::clicked, this, &TfrBrowser::treeActivated);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) {
                // Moving the current node navigates only while the tree has focus and syncTree is
                // not running, so selection set from code never calls GoTo.
                if (!m_syncing && m_tree->hasFocus())
                    treeActivated(i);
            });
    // The desktop node starts open.
    m_tree->expand(m_treeModel->index(0, 0));

    m_right = new QWidget(m_split);
    m_right->setObjectName(QStringLiteral("pnRight"));
    auto* rv = new QVBoxLayout(m_right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(2);
    m_model = new TBrowserListModel(m_listing, this);
    m_model->SetConfig(d.Config);
    m_model->SetStrings([](int n) { return GetString(n); });
    m_model->OnRename = [this](int row, const QString& name) { return rename(row, name); };
    m_model->OnDrop = [this](int row, const QStringList& paths, Qt::DropAction a) {
        return drop(row, paths, a);
    };
    m_views = new QStackedWidget(m_right);
    m_report = new QTreeView(m_views);
    m_report->setObjectName(QStringLiteral("lvList"));
    m_report->setAccessibleName(QStringLiteral("Files"));
    m_report->setRootIsDecorated(false);
    m_report->setUniformRowHeights(true);
    m_report->setItemsExpandable(false);
    m_report->setAllColumnsShowFocus(true);
    m_report->header()->setSectionsMovable(true);
    m_report->header()->setSectionsClickable(true);
    // The sorted column shows its arrow before the caption (the model's header picture).
    m_report->header()->setSortIndicatorShown(false);
    m_report->setFrameShape(QFrame::NoFrame);
    m_icons = new QListView(m_views);
    m_icons->setObjectName(QStringLiteral("lvIcons"));
    m_icons->setAccessibleName(QStringLiteral("Files"));
    m_icons->setUniformItemSizes(true);
    m_icons->setLayoutMode(QListView::Batched);
    m_icons->setBatchSize(500);
    m_icons->setFrameShape(QFrame::NoFrame);
    m_icons->setModel(m_model);
    m_report->setModel(m_model);
    // The icon view shares the report's selection model, so both views show one selection and
    // SelectedRows only needs to read m_report.
    m_icons->setSelectionModel(m_report->selectionModel());
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(m_report), static_cast<QAbstractItemView*>(m_icons)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setDragDropMode(QAbstractItemView::DragDrop);
        v->setDefaultDropAction(Qt::CopyAction);
        v->setDragEnabled(true);
        v->setAcceptDrops(true);
        v->setDropIndicatorShown(true);
        // A slow second click renames through RenameTimer, not the view's own delay.
        v->setEditTriggers(QAbstractItemView::EditKeyPressed);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
            cancelRename();
            openRow(i.row());
        });
        connect(v, &QWidget::customContextMenuRequested, this, &TfrBrowser::listContextMenu);
    }
    // A header click maps the column to the sort code in the current kind's column set; columns
    // past the set are ignored.
    connect(m_report->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const auto set = TBrowserListModel::ColumnSet(m_listing->LocationKind());
        if (column < set.size())
            SortBy(set[column].SortCode);
    });
    connect(m_report->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { notifySelection(); });
    m_views->addWidget(m_report);
    m_views->addWidget(m_icons);
    rv->addWidget(m_views, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 0, 2, 2);
    m_filterLabel = new QLabel(QStringLiteral("Fil&ter"), m_right);
    m_filterLabel->setObjectName(QStringLiteral("lbFilter"));
    m_filter = new QComboBox(m_right);
    m_filter->setObjectName(QStringLiteral("cbFilter"));
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    m_filter->setEditable(true);
    m_filter->setMaxVisibleItems(15);
    m_filter->setInsertPolicy(QComboBox::NoInsert);
    m_filter->setEditText(QStringLiteral("*.*"));
    // Return in the filter's editor applies the filter through eventFilter.
    m_filter->lineEdit()->installEventFilter(this);
    m_filterLabel->setBuddy(m_filter);
    connect(m_filter, &QComboBox::activated, this, [this] { ApplyFilter(); });
    m_apply = new QToolButton(m_right);
    m_apply->setObjectName(QStringLiteral("sbApplyFL"));
    m_apply->setAutoRaise(true);
    m_apply->setIcon(QIcon::fromTheme(QStringLiteral("view-filter"),
                                      style()->standardIcon(QStyle::SP_DialogApplyButton)));
    m_apply->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_apply->setAccessibleName(QStringLiteral("Apply filter"));
    connect(m_apply, &QToolButton::clicked, this, &TfrBrowser::ApplyFilter);
    bar->addWidget(m_filterLabel);
    bar->addWidget(m_filter, 1);
    bar->addWidget(m_apply);
    rv->addLayout(bar);

    m_split->addWidget(m_left);
    m_split->addWidget(m_right);
    m_split->setStretchFactor(1, 1);
    connect(m_split, &QSplitter::splitterMoved, this, [this] { CollectParams(); });
    // Starts in style 3, the last of the four the View menu offers.
    SetViewStyle(3);
}

void TfrBrowser::buildMenu() {
    m_pmList = new QMenu(this);
    m_pmList->setObjectName(QStringLiteral("pmList"));
    // Captions of the form "%n" are string ids that LocalizeContents replaces with language text.
    QMenu* view = m_pmList->addMenu(QStringLiteral("%66"));
    view->setObjectName(QStringLiteral("miView"));
    // The menu lists the styles by string ids 68, 67, 69 and 70, while entry i always sets style
    // i.
    const int styles[] = {68, 67, 69, 70};
    for (int i = 0; i < 4; ++i) {
        QAction* a = view->addAction(QStringLiteral("%%1").arg(styles[i]));
        a->setObjectName(QStringLiteral("miViewStyle%1").arg(i));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, i] { SetViewStyle(i); });
    }
    // Each time the View menu opens, the entry of the saved style is checked.
    connect(view, &QMenu::aboutToShow, this, [this, view] {
        const auto acts = view->actions();
        for (int i = 0; i < acts.size(); ++i)
            acts[i]->setChecked(i == m_params.SavedViewStyle);
    });
    m_sortMenu = m_pmList->addMenu(QStringLiteral("%71"));
    m_sortMenu->setObjectName(QStringLiteral("miSort"));
    connect(m_sortMenu, &QMenu::aboutToShow, this, &TfrBrowser::fillSortMenu);
    m_pmList->addSeparator();
    QAction* refresh = m_pmList->addAction(QStringLiteral("%73"));
    refresh->setObjectName(QStringLiteral("miRefresh"));
    connect(refresh, &QAction::triggered, this, [this] { m_listing->Enumerate(); });
    m_pmList->addSeparator();
    QAction* paste = m_pmList->addAction(QStringLiteral("%74"));
    paste->setObjectName(QStringLiteral("miPaste"));
    connect(paste, &QAction::triggered, this, [this] { PasteFiles(false); });
    QAction* link = m_pmList->addAction(QStringLiteral("%75"));
    link->setObjectName(QStringLiteral("miPasteLink"));
    connect(link, &QAction::triggered, this, [this] { PasteFiles(true); });
    m_pmList->addSeparator();
    QAction* nf = m_pmList->addAction(QStringLiteral("%76"));
    nf->setObjectName(QStringLiteral("miNewFolder"));
    connect(nf, &QAction::triggered, this, &TfrBrowser::NewFolder);
    QAction* props = m_pmList->addAction(QStringLiteral("%77"));
    props->setObjectName(QStringLiteral("miFolderProps"));
    connect(props, &QAction::triggered, this, [this] {
        if (m_listing->LocationPath().isEmpty())
            return;
        TBrowserPropsDialog dlg(
            {m_listing->LocationPath()},
            [this](qint64 s) { return TConfig::FormatSize(s, m_listing->Options.SizesInKBytes); },
            d.Main ? d.Main->DialogParent() : this);
        dlg.exec();
    });
    // The entries are enabled as the menu opens: both pastes follow CanPasteFiles, and a new
    // folder is possible only in a plain folder.
    connect(m_pmList, &QMenu::aboutToShow, this, [this, paste, link, nf] {
        paste->setEnabled(CanPasteFiles());
        link->setEnabled(CanPasteFiles());
        nf->setEnabled(m_listing->LocationKind() == lkFolder);
    });
}

void TfrBrowser::fillSortMenu() {
    m_sortMenu->clear();
    const auto set = TBrowserListModel::ColumnSet(m_listing->LocationKind());
    // Sort codes from 1 up to SortFieldCount - 1 are offered only when the column set has a column
    // for them. If several columns share a code, the last one names it.
    for (int code = 1; code < TLocalizator::SortFieldCount; ++code) {
        int column = -1;
        for (int i = 0; i < set.size(); ++i)
            if (set[i].SortCode == code)
                column = i;
        if (column < 0)
            continue;
        // Without a language service (tests of the frame alone) the column's
        // own caption names it.
        const QString name = SortFieldName(code);
        QAction* a = m_sortMenu->addAction(name.isEmpty() ? m_model->Caption(column) : name);
        a->setData(code);
        // The active sort gets an up or down arrow that shows its direction.
        if (code == m_listing->SortCode())
            a->setIcon(style()->standardIcon(m_listing->SortAscending() ? QStyle::SP_ArrowUp
                                                                        : QStyle::SP_ArrowDown));
        connect(a, &QAction::triggered, this, [this, code] { SortBy(quint8(code)); });
    }
}

void TfrBrowser::LocalizeContents() {
    const auto retext = [](QMenu* m) {
        for (QAction* a : m->actions()) {
            const QString t = a->property("captionRef").toString();
            if (!t.isEmpty())
                a->setText(GetString(t.toInt()).isEmpty() ? a->text() : GetString(t.toInt()));
        }
    };
    // The first pass saves the id from each "%n" caption as captionRef before any text replaces
    // it. Later calls, after a language change, find the id there although the text no longer
    // starts with "%".
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            QString t = a->text();
            if (a->property("captionRef").isNull() && t.startsWith(QLatin1Char('%')))
                a->setProperty("captionRef", t.mid(1));
            if (a->menu())
                walk(a->menu());
        }
        if (!m->title().isEmpty() && m->title().startsWith(QLatin1Char('%')))
            m->setProperty("captionRef", m->title().mid(1));
        if (!m->property("captionRef").isNull()) {
            const QString s = GetString(m->property("captionRef").toInt());
            if (!s.isEmpty())
                m->setTitle(s);
        }
        retext(m);
    };
    walk(m_pmList);
    const QString apply = str(130);
    m_apply->setText(apply.isEmpty() ? QStringLiteral("Apply filter") : apply);
    m_apply->setToolTip(m_apply->text());
    // What a screen reader reads, in the language of the texts around it.
    const auto spoken = [](const QString& text) {
        // For example, "Fil&ter:" is read as "Filter".
        return QString(text).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed();
    };
    setAccessibleName(windowTitle());
    m_apply->setAccessibleName(spoken(m_apply->text()));
    m_closeLeft->setAccessibleName(m_closeLeft->toolTip());
    m_tree->setAccessibleName(spoken(m_folders->text()));
    if (QLabel* filter = findChild<QLabel*>(QStringLiteral("lbFilter")))
        m_filter->setAccessibleName(spoken(filter->text()));
    const QString files = str(kFilesName);
    m_report->setAccessibleName(files.isEmpty() ? QStringLiteral("Files") : files);
    m_icons->setAccessibleName(m_report->accessibleName());
    m_report->header()->viewport()->update();
    // headerDataChanged makes both views fetch the column captions again in the new language.
    Q_EMIT m_model->headerDataChanged(Qt::Horizontal, 0, std::max(0, m_model->columnCount() - 1));
    updateFilterLayout();
}

// --- navigation

void TfrBrowser::GoTo(const QString& location) {
    m_report->clearSelection();
    QString error;
    m_listing->Options = listingOptions();
    m_listing->Options.Lang = [](int n) { return GetString(n); };
    // The new location is listed with its own stored sort order, in a worker,
    // so that a folder of any size never holds the window up.
    const TLocationKind kind =
        TFileListing::KindOf(location.isEmpty() ? TFileListing::ComputerLocation() : location);
    // Sort preset per location kind: a stored code of 0 means none, which gives code 1 ascending;
    // otherwise the stored code and direction are used.
    m_listing->PresetSort(m_params.SortCodes[kind] ? m_params.SortCodes[kind] : 1,
                          m_params.SortCodes[kind] ? m_params.SortDirections[kind] != 0 : true);
    // On failure nothing else changes here, and the error text, when there is one, goes to the
    // status bar.
    if (!m_listing->SetLocation(location, &error, m_asyncListing)) {
        if (d.Main && !error.isEmpty())
            d.Main->ShowStatusText(error);
        return;
    }
    // The caption is the listing's path, or the requested location string when the listing has no
    // path.
    const QString caption =
        m_listing->LocationPath().isEmpty() ? location : m_listing->LocationPath();
    SetFrameCaption(caption);
}

void TfrBrowser::GoToAndSyncTree(const QString& location) {
    GoTo(location);
    syncTree(m_listing->Location());
}

bool TfrBrowser::GoToPath(const QString& path) {
    if (path.isEmpty())
        return false;
    // Only absolute paths are cleaned and checked to exist; other strings pass unchecked. The
    // result is true only when the listing ended up at exactly that location.
    const QString where = path.startsWith(QLatin1Char('/')) ? QDir::cleanPath(path) : path;
    if (where.startsWith(QLatin1Char('/')) && !QFileInfo::exists(where))
        return false;
    GoToAndSyncTree(where);
    return m_listing->Location() == where;
}

void TfrBrowser::GoToPathSelecting(const QString& pathIn) {
    const QString path = QDir::cleanPath(pathIn);
    if (QFileInfo(path).isDir()) {
        GoToPath(path);
        return;
    }
    QString folder = path;
    QString name;
    // Walks up, dropping the last part, until a directory is found. For "/a/b/c.txt" with "/a/b"
    // present, this gives "/a/b"; for "/x" the slash at 0 gives "/"; for a name with no slash the
    // result is empty, and the method returns.
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const int slash = folder.lastIndexOf(QLatin1Char('/'));
        name = folder.mid(slash + 1);
        folder = slash > 0 ? folder.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
    }
    if (folder.isEmpty())
        return;
    // The requested entry's own name: the one the path ended in.
    name = QFileInfo(path).fileName();
    m_selectAfterListing = name;
    GoToPath(folder);
    // When the listing finished at once, the selection is applied now; otherwise listed applies it
    // when the worker is done.
    if (!m_listing->Listing())
        selectAfterListing();
}

void TfrBrowser::selectAfterListing() {
    const QString name = m_selectAfterListing;
    // The request is cleared before use, so it is applied once only.
    m_selectAfterListing.clear();
    if (name.isEmpty())
        return;
    m_report->clearSelection();
    const int row = m_listing->IndexOfFileName(name);
    if (row >= 0)
        SelectRow(row);
}

void TfrBrowser::GoUp() {
    const QString parent = m_listing->ParentLocation();
    if (!parent.isEmpty()) {
        // Coming back up, the folder we left is the one selected.
        m_selectAfterListing = QFileInfo(m_listing->Location()).fileName();
        GoToAndSyncTree(parent);
        if (!m_listing->Listing())
            selectAfterListing();
    }
}

bool TfrBrowser::CanGoUp() const {
    return !m_listing->ParentLocation().isEmpty();
}

void TfrBrowser::GoToRoot() {
    if (!CanGoToRoot())
        return;
    // Goes to the root of the volume that holds the current path.
    GoToPath(QStorageInfo(m_listing->LocationPath()).rootPath());
}

bool TfrBrowser::CanGoToRoot() const {
    const QString p = m_listing->LocationPath();
    // Never for a location without a path or for the desktop, and false when already at the volume
    // root.
    if (p.isEmpty() || m_listing->LocationKind() == lkDesktop)
        return false;
    return QStorageInfo(p).rootPath() != p;
}

void TfrBrowser::syncTree(const QString& location) {
    // m_syncing stops re-entry here, and treeActivated and currentChanged ignore tree moves while
    // it is nonzero.
    if (m_syncing)
        return;
    ++m_syncing;
    const QModelIndex i = m_treeModel->Find(location);
    if (i.isValid()) {
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
            m_tree->expand(p);
        m_tree->setCurrentIndex(i);
        m_tree->scrollTo(i);
    }
    --m_syncing;
}

void TfrBrowser::treeActivated(const QModelIndex& index) {
    if (m_syncing || !index.isValid())
        return;
    const QString loc = m_treeModel->LocationOf(index);
    // Clicking the location already shown does not list it again.
    if (loc != m_listing->Location())
        GoTo(loc);
    if (d.Main)
        d.Main->UpdateActions();
}

void TfrBrowser::openRow(int row) {
    if (row < 0 || row >= m_listing->Count())
        return;
    TFileObject* o = m_listing->Item(row);
    if (o == m_listing->UpEntry()) {
        GoUp();
        return;
    }
    const QString path = m_listing->ItemFullPath(row);
    // A link to a directory opens that directory; a link to a file shows the file selected in its
    // folder; a broken link does nothing.
    if (m_listing->IsLink(row)) {
        const QFileInfo target(QFileInfo(path).symLinkTarget());
        if (target.isDir())
            GoToPath(target.absoluteFilePath());
        else if (target.exists())
            GoToPathSelecting(target.absoluteFilePath());
        return;
    }
    const QString loc = m_listing->ItemLocation(row);
    // Items with a location of their own are navigated into.
    if (!loc.isEmpty()) {
        GoToAndSyncTree(loc);
        return;
    }
    // An archive opens like a folder; anything else goes to the preview.
    if (m_listing->LocationKind() == lkFolder || m_listing->LocationKind() == lkDesktop) {
        if (TFileListing::KindOf(path) == lkArchive) {
            GoToAndSyncTree(path);
            return;
        }
    }
    if (d.Main && !path.isEmpty())
        d.Main->ShowFile(path, false);
}

// --- listing events

void TfrBrowser::listingChanged() {
    m_model->ListingChanged();
}

void TfrBrowser::listed() {
    // A fresh listing ends any waiting rename and label editing.
    cancelRename();
    m_model->SetEditableRow(-1);
    m_timers->Stop(m_dirChangedTimer); // the new listing is newer than any change waiting
    try {
        m_dirmon->StopMonitoring();
        const TLocationKind k = m_listing->LocationKind();
        if ((k == lkFolder || k == lkDesktop) && !m_listing->LocationPath().isEmpty()) {
            m_dirmon->SetDirectory(m_listing->LocationPath());
            m_dirmon->StartMonitoring();
        }
    } catch (...) {
        // A folder that cannot be watched is still listed.
    }
    // When the location kind brings another column set, the old set's columns are stored first. A
    // negative m_columnSet means no set has been built yet.
    if (m_columnSet >= 0 &&
        TBrowserListModel::ColumnSetIndex(m_listing->LocationKind()) != m_columnSet)
        storeColumns();
    buildColumns(m_listing->LocationKind());
    m_report->clearSelection();
    // The first row is made current, then selectAfterListing may move the selection to a requested
    // name.
    if (m_listing->Count() > 0) {
        const QModelIndex first = m_model->index(0, 0);
        m_report->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
        ListView()->scrollTo(first);
    }
    selectAfterListing();
    showStatus();
    Q_EMIT Listed();
}

void TfrBrowser::dirChanged() {
    // Taking the rows again under a held button would take the pressed row away:
    // the drag or the selection the user is starting would not happen. The
    // refresh waits for the release.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        // Restart tries again after kDirChangedRetryMs.
        m_timers->Restart(m_dirChangedTimer);
        return;
    }
    const QStringList selected = SelectedNames();
    const QString first = selected.value(0);
    // Above kMergeLimit rows, with async listing, the folder is listed again in a worker and
    // listed reselects the name. In both branches only the first selected name survives the
    // refresh.
    if (m_listing->Count() > kMergeLimit && m_asyncListing) {
        // Merging reads the whole folder; a large one is listed in a worker instead.
        m_selectAfterListing = first;
        m_listing->EnumerateAsync();
        return;
    }
    m_report->clearSelection();
    m_listing->Refresh();
    if (!first.isEmpty()) {
        const int row = m_listing->IndexOfFileName(first);
        if (row >= 0)
            SelectRow(row);
    }
    showStatus();
}

// --- selection

QList<int> TfrBrowser::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex& i : m_report->selectionModel()->selectedRows())
        rows << i.row();
    // Rows come in the order they were selected, so they are sorted ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList TfrBrowser::SelectedNames() const {
    QStringList names;
    for (int r : SelectedRows())
        if (r < m_listing->Count() && m_listing->Item(r) != m_listing->UpEntry())
            names << m_listing->ItemFileName(r);
    return names;
}

void TfrBrowser::SelectRow(int row, bool only) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex i = m_model->index(row, 0);
    m_report->selectionModel()->setCurrentIndex(
        i, (only ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
               QItemSelectionModel::Rows);
    ListView()->scrollTo(i);
}

void TfrBrowser::SelectAll() {
    ListView()->selectAll();
    notifySelection();
}

void TfrBrowser::Deselect() {
    m_report->clearSelection();
    notifySelection();
}

void TfrBrowser::notifySelection() {
    const QList<int> rows = SelectedRows();
    // Row 0 is never previewed. A single selected file outside an archive is handed to
    // PreviewFileLater.
    if (rows.size() == 1 && rows.first() > 0 && d.Main) {
        const int r = rows.first();
        const TFileObject* o = m_listing->Item(r);
        if (o != m_listing->UpEntry() && !o->isFolder() && m_listing->LocationKind() != lkArchive) {
            const QString path = m_listing->ItemFullPath(r);
            if (!path.isEmpty())
                d.Main->PreviewFileLater(path);
        }
    }
    showStatus();
    if (d.Main)
        d.Main->UpdateActions();
}

void TfrBrowser::showStatus() {
    if (!d.Main)
        return;
    const QList<int> rows = SelectedRows();
    qint64 bytes = 0;
    int n = 0;
    for (int r : rows) {
        if (r >= m_listing->Count() || m_listing->Item(r) == m_listing->UpEntry())
            continue;
        bytes += m_listing->Item(r)->Size;
        ++n;
    }
    const bool k = m_listing->Options.SizesInKBytes;
    // The object count leaves out the up entry.
    int objects = m_listing->Count() - (m_listing->UpEntry() ? 1 : 0);
    const auto format = [this](int n, const char* english) {
        const QString s = str(n);
        return s.isEmpty() ? QString::fromUtf8(english) : s;
    };
    // For example, 2 of 10 rows summing 3000 bytes gives "2 of 10 objects selected (" +
    // FormatSize(3000) + "bytes)". PluralForm picks a form of "%d object|%d objects" by the count.
    QString text =
        n > 0
            ? FormatText(format(kSelectedObjects, "%d of %d objects selected (%sbytes)"),
                         {n, objects, TConfig::FormatSize(bytes, k)})
            : FormatText(PluralForm(format(kObjects, "%d object|%d objects"), objects), {objects});
    const QString path = m_listing->LocationPath();
    if (!path.isEmpty()) {
        const TDiskSpace space = TConfig::DiskSpace(path);
        // Free space is appended only when the volume reports a nonzero total.
        if (space.Total > 0)
            text += QStringLiteral("; ") + FormatText(format(kFreeSpace, "free: %sbytes"),
                                                      {TConfig::FormatSize(space.Free, k)});
    }
    d.Main->ShowStatusText(text);
}

bool TfrBrowser::listFocused() const {
    QWidget* f = QApplication::focusWidget();
    // True when focus is anywhere but the tree and its children, including when no widget has
    // focus.
    return !(f == m_tree || (f && m_tree->isAncestorOf(f)));
}

QString TfrBrowser::selectedTreePath() const {
    const QString loc = m_treeModel->LocationOf(m_tree->currentIndex());
    // Nodes without a slash path give an empty string.
    return loc.startsWith(QLatin1Char('/')) ? loc : QString();
}

// --- keys and drag hover

bool TfrBrowser::editingLabelIn(QWidget* view) {
    // A label editor is a child of the view holding the focus.
    QWidget* focus = QApplication::focusWidget();
    return focus && focus != view && view->isAncestorOf(focus);
}

bool TfrBrowser::eventFilter(QObject* watched, QEvent* event) {
    // Events arriving during construction, before m_apply exists, are passed on untouched.
    if (!m_apply) // still being built
        return THForm::eventFilter(watched, event);
    const bool inList = watched == m_report || watched == m_icons;
    // While a label is edited its keys belong to the editor. Those it does not take
    // (Return, which ends the edit) travel up to the view and must not act on the row
    // there: Return would open or view the file being renamed.
    if (event->type() == QEvent::KeyPress && (inList || watched == m_tree) &&
        !editingLabelIn(static_cast<QWidget*>(watched))) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Only Shift, Ctrl and Alt count, so other modifier flags, such as the keypad one on
        // Enter, leave a key plain.
        const auto mods =
            k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        auto* view = static_cast<QAbstractItemView*>(watched);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && inList &&
            mods == Qt::NoModifier) {
            openRow(view->currentIndex().row());
            return true;
        }
        // Ctrl+Return is consumed even when no preview handler is given.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && inList &&
            mods == Qt::ControlModifier) {
            if (d.ActivatePreview)
                d.ActivatePreview();
            return true;
        }
        // The clipboard, Delete and Backspace keys work in the tree as well as in the list; F2 and
        // the Return keys work only in the list.
        if ((k->key() == Qt::Key_C && mods == Qt::ControlModifier) ||
            (k->key() == Qt::Key_Insert && mods == Qt::ControlModifier)) {
            CopyOrCut(false);
            return true;
        }
        if ((k->key() == Qt::Key_X && mods == Qt::ControlModifier) ||
            (k->key() == Qt::Key_Delete && mods == Qt::ShiftModifier)) {
            CopyOrCut(true);
            return true;
        }
        if ((k->key() == Qt::Key_V && mods == Qt::ControlModifier) ||
            (k->key() == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
            PasteFiles(false);
            return true;
        }
        if (k->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            DeleteSelected();
            return true;
        }
        if (k->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
            GoUp();
            return true;
        }
        if (k->key() == Qt::Key_F2 && mods == Qt::NoModifier && inList) {
            RenameSelected();
            return true;
        }
        // Escape is consumed only when the deps give a minimize handler; otherwise it goes on.
        if (k->key() == Qt::Key_Escape && mods == Qt::NoModifier && d.Minimize) {
            d.Minimize();
            return true;
        }
    }
    if (watched == m_filter->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            ApplyFilter();
            return true;
        }
    }
    if ((event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick) &&
        (watched == m_report->viewport() || watched == m_icons->viewport())) {
        // A press remembers its row; a second press on that row, still the
        // selected one and one that can be renamed, renames it once
        // RenameTimer has run out without a double click in between.
        auto* v = watched == m_report->viewport() ? static_cast<QAbstractItemView*>(m_report)
                                                  : static_cast<QAbstractItemView*>(m_icons);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = v->indexAt(mouse->position().toPoint());
        // Row 0 and empty space never become rename candidates.
        const int row = at.isValid() && at.row() > 0 ? at.row() : -1;
        m_pressAt = mouse->position().toPoint();
        m_timers->Stop(m_renameTimer);
        // A double click or a press of another button drops the candidate. A second left press on
        // the same selected row that can be renamed starts the timer; a press on another row makes
        // that row the candidate.
        if (event->type() == QEvent::MouseButtonDblClick || mouse->button() != Qt::LeftButton) {
            m_renameCandidate = -1;
        } else if (row > 0 && row == m_renameCandidate && v->selectionModel()->isSelected(at) &&
                   m_listing->CanRename(row)) {
            m_timers->Restart(m_renameTimer);
        } else {
            m_renameCandidate = row;
        }
    }
    if (event->type() == QEvent::MouseMove &&
        (watched == m_report->viewport() || watched == m_icons->viewport())) {
        // A press that becomes a drag renames nothing.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Moving by at least startDragDistance (Manhattan length) with the left button held
        // cancels the rename.
        if ((mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - m_pressAt).manhattanLength() >=
                QApplication::startDragDistance())
            cancelRename();
    }
    // Every event also passes through the drag hover handling.
    dragHover(watched, event);
    if (event->type() == QEvent::Drop && watched == m_tree->viewport()) {
        auto* e = static_cast<QDropEvent*>(event);
        const QModelIndex at = m_tree->indexAt(e->position().toPoint());
        const QString target = m_treeModel->LocationOf(at);
        const QStringList paths = LocalPathsOf(e->mimeData());
        // Drops on nodes without a slash path, on nodes that are not directories, or with no local
        // paths are swallowed and do nothing.
        if (!target.startsWith(QLatin1Char('/')) || paths.isEmpty() || !QFileInfo(target).isDir())
            return true;
        auto* op = new TShFileOperator;
        op->Sources = paths;
        op->TargetFolder = target;
        const Qt::DropAction a = e->dropAction();
        // The drop action chooses the operation: move, link, and otherwise copy.
        startOperation(op, a == Qt::MoveAction   ? TShFileOperator::opMove
                           : a == Qt::LinkAction ? TShFileOperator::opLinks
                                                 : TShFileOperator::opCopy);
        e->acceptProposedAction();
        return true;
    }
    // Enter and move are accepted over nodes with a slash path when local paths are dragged, and
    // ignored otherwise. Both are consumed, so the tree's own drag handling never runs.
    if ((event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) &&
        watched == m_tree->viewport()) {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QString target = m_treeModel->LocationOf(m_tree->indexAt(e->position().toPoint()));
        if (target.startsWith(QLatin1Char('/')) && !LocalPathsOf(e->mimeData()).isEmpty()) {
            e->acceptProposedAction();
        } else {
            e->ignore();
        }
        return true;
    }
    return THForm::eventFilter(watched, event);
}

} // namespace tessaro
