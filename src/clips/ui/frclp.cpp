#include "clips/ui/frclp.h"

#include "clips/capturehook.h"
#include "clips/clipsearch.h"
#include "clips/ui/cliplistdelegate.h"
#include "clips/ui/frclpviews.h"
#include "customization/actionicons.h"
#include "docking/ui/mainservices.h"
#include "localization/localizator.h"
#include "settings/config.h"
#include "settings/reginistorage.h"
#include "settings/ui/dialogservices.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Language strings of the clip position panel.
constexpr int lsClipPosition = 32;
constexpr int lsClipCount = 33;
constexpr int lsNoClips = 34;

// The tree's pictures come from the program's image list by the node's index.
class TTreeIconDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->icon = TfrClp::NodeIcon(index, option->state & QStyle::State_Selected);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }
};

} // namespace

QIcon TfrClp::NodeIcon(const QModelIndex& node, bool selected) {
    return ActionIcon(node.data(selected ? TCollectionsTree::SelectedImageIndexRole
                                         : TCollectionsTree::ImageIndexRole)
                          .toInt());
}

TfrClp::TfrClp(const TfrClpDeps& deps, QWidget* parent) : THForm(parent), d(deps) {
    setObjectName(QStringLiteral("frClp"));
    m_store = std::make_unique<TRegIniStorage>(*d.Registry, TRegIniStorage::skRegistry);
    m_tree = std::make_unique<TCollectionsTree>(*d.Clips, d.Folders, *m_store, d.FrameKey);
    buildUi();
    m_dragDrop = std::make_unique<TClpDragDrop>(*this);
    if (d.Clipboard)
        m_hook = std::make_unique<TCaptureHook>(*d.Clipboard, nullptr);
    ApplyConfig(ccAll);
    TranslateDialogForm(this);
    m_tv->setAccessibleName(m_treeLabel->text().remove(QLatin1Char('&')));
}

TfrClp::~TfrClp() {
    m_closing = true;
    if (m_dragDrop)
        m_dragDrop->StopHover();
    if (m_hook)
        m_hook->setHistory(nullptr);
    m_lst->setModel(nullptr);
    m_model->SetGroup(nullptr);
    m_shown = nullptr;
    m_tv->setModel(nullptr);
    m_tree->FreeTree();
}

void TfrClp::buildUi() {
    m_pnLeft = new QWidget;
    m_pnLeft->setObjectName(QStringLiteral("pnLeft"));
    auto* leftLayout = new QVBoxLayout(m_pnLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 2, 2, 2);
    m_treeLabel = new QLabel(QStringLiteral("Clips &collections"));
    m_treeLabel->setObjectName(QStringLiteral("lbCollections"));
    m_qbShowTree = new QToolButton;
    m_qbShowTree->setObjectName(QStringLiteral("qbShowTree"));
    m_qbShowTree->setAutoRaise(true);
    // A sign, not a word: no language changes it.
    m_qbShowTree->setText(QStringLiteral("\u00d7"));
    MarkRunTimeText(m_qbShowTree);
    m_qbShowTree->setToolTip(QStringLiteral("Hide collections tree"));
    m_qbShowTree->setAccessibleName(m_qbShowTree->toolTip());
    header->addWidget(m_treeLabel, 1);
    header->addWidget(m_qbShowTree);
    leftLayout->addLayout(header);
    m_tv = new TCollectionsView(*this, m_pnLeft);
    m_tv->setObjectName(QStringLiteral("tv"));
    m_tv->setItemDelegate(new TTreeIconDelegate(m_tv));
    m_tv->setModel(m_tree.get());
    m_treeLabel->setBuddy(m_tv);
    m_tv->setAccessibleName(m_treeLabel->text().remove(QLatin1Char('&')));
    leftLayout->addWidget(m_tv, 1);

    m_pnRight = new QWidget;
    m_pnRight->setObjectName(QStringLiteral("pnRight"));
    auto* rightLayout = new QVBoxLayout(m_pnRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    m_lst = new TClipListView(*this, m_pnRight);
    m_lst->setObjectName(QStringLiteral("lst"));
    m_model = new TClipListModel(this);
    m_delegate = new TClipListDelegate(*m_model, m_lst);
    m_delegate->SetLook(TClipListLook::Defaults(m_lst->palette(), m_lst->font()));
    m_lst->setItemDelegate(m_delegate);
    m_lst->setModel(m_model);
    rightLayout->addWidget(m_lst);
    buildFilterBar(m_pnRight);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("RxSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_pnLeft);
    m_splitter->addWidget(m_pnRight);
    m_splitter->setStretchFactor(1, 1);
    // The tree keeps its share of the frame, not its pixels, whenever the frame
    // changes size: at start-up the stored share is applied long before the
    // window has its final size.
    m_splitter->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    connect(m_qbShowTree, &QToolButton::clicked, this, [this] {
        ShowTreePanel(false);
        if (d.Main)
            d.Main->UpdateActions();
    });
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { updatePercentFromPanel(); });
    // A name edited in the tree renames the collection the header may show.
    connect(m_tree.get(), &QAbstractItemModel::dataChanged, this, [this] {
        if (m_shown)
            SetFrameCaption(captionFor(m_shown));
    });
    connect(m_tv->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { treeCurrentChanged(); });
    connect(m_lst->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { listCurrentChanged(); });
    connect(m_tv, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!m_tree->CanCollapse(index))
            m_tv->expand(index);
    });
}

// ---------------------------------------------------------------- parameters and tree

void TfrClp::LoadParams(TRegIniStorage&) {
    m_tree->LoadParams();
    ApplySplitMode(m_tree->Params.SplitMode);
    SetSplitMode(m_tree->Params.SplitMode);
    ShowTreePanel(m_tree->Params.PanelShown);
    afterTreeLoaded();
}

void TfrClp::LoadDefaults() {
    m_tree->Params = TClpParams();
    ApplySplitMode(0);
    ShowTreePanel(true);
    m_tree->LoadTree();
    afterTreeLoaded();
}

void TfrClp::afterTreeLoaded() {
    m_tv->expand(m_tree->RootIndex());
    m_tv->expand(m_tree->CollectionsIndex());
    if (m_hook)
        m_hook->setHistory(m_tree->HistoryGroup());
    Q_EMIT treeRebuilt();
    selectGroupNode(m_tree->HistoryIndex(), false);
}

void TfrClp::CollectParams() {
    TClpParams& p = m_tree->Params;
    p.PanelShown = !m_pnLeft->isHidden();
    p.SplitMode = SplitMode();
    updatePercentFromPanel();
}

void TfrClp::SaveParams(TRegIniStorage&) {
    CollectParams();
    m_tree->SaveTree();
}

void TfrClp::updatePercentFromPanel() {
    if (m_inResize || m_pnLeft->isHidden())
        return;
    const QList<int> sizes = m_splitter->sizes();
    const int total =
        m_splitter->orientation() == Qt::Horizontal ? m_splitter->width() : m_splitter->height();
    if (sizes.size() < 2 || total <= 0 || !m_splitter->isVisible())
        return;
    // Rounded, not cut off: resizePanelToPercent gives back exactly this width.
    const int share = qBound(1, int((qint64(sizes[0]) * 10000 + total / 2) / total), 10000);
    m_tree->Params.PanelShare = share;
    m_tree->Params.PanelPercent = qMax<qint16>(1, TCollectionsTree::PercentOfShare(share));
}

bool TfrClp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edFilter &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The box's own keys come before any shortcut of the window.
        if (event->type() == QEvent::ShortcutOverride) {
            if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return ||
                key->key() == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        } else if (filterKeyPressed(key)) {
            return true;
        }
    }
    if (watched == m_splitter && event->type() == QEvent::Resize && !m_pnLeft->isHidden())
        resizePanelToPercent();
    return THForm::eventFilter(watched, event);
}

void TfrClp::resizePanelToPercent() {
    const int total =
        m_splitter->orientation() == Qt::Horizontal ? m_splitter->width() : m_splitter->height();
    if (total <= 0)
        return;
    const TClpParams& p = m_tree->Params;
    // A per cent set on its own (without its finer share) counts as it stands.
    const int share = qBound(100,
                             TCollectionsTree::PercentOfShare(p.PanelShare) == p.PanelPercent
                                 ? int(p.PanelShare)
                                 : p.PanelPercent * 100,
                             9000);
    const int first = int((qint64(total) * share + 5000) / 10000);
    m_inResize = true;
    m_splitter->setSizes({first, qMax(1, total - first - m_splitter->handleWidth())});
    m_inResize = false;
}

void TfrClp::ApplySplitMode(quint8 mode) {
    if (m_closing)
        return;
    m_splitter->setOrientation(mode == 1 ? Qt::Vertical : Qt::Horizontal);
    m_tree->Params.SplitMode = mode == 1 ? 1 : 0;
    resizePanelToPercent();
}

void TfrClp::ShowTreePanel(bool show) {
    m_pnLeft->setVisible(show);
    m_tree->Params.PanelShown = show;
    if (show)
        resizePanelToPercent();
}

bool TfrClp::TreeShown() const {
    return !m_pnLeft->isHidden();
}

// ---------------------------------------------------------------- header, language, config

void TfrClp::PrepareHeader(QPainter&, const QRect&, bool& drawCaption, bool) {
    drawCaption = false;
}

void TfrClp::PaintHeader(QPainter& canvas, const QRect& rect, bool active) {
    constexpr int kPicture = 16;
    int right = rect.right();
    if (rect.width() > kPicture + 120) {
        const QIcon mark = ActionIcon(TCollectionsTree::imCollections);
        canvas.drawPixmap(
            rect.right() - kPicture - 4, rect.top() + (rect.height() - kPicture) / 2,
            mark.pixmap(kPicture, kPicture, active ? QIcon::Normal : QIcon::Disabled));
        right -= kPicture + 4;
    }
    canvas.save();
    canvas.setPen(Qt::white);
    const QRect text(rect.left() + 15, rect.top(), right - rect.left() - 15, rect.height());
    const QString caption =
        canvas.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, text.width());
    canvas.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption);
    canvas.restore();
}

void TfrClp::LocalizeContents() {
    m_tv->setAccessibleName(m_treeLabel->text().remove(QLatin1Char('&')));
    m_edFilter->setAccessibleName(m_lbFilter->text().remove(QLatin1Char('&')));
    m_tree->Retranslate();
    if (m_shown)
        m_lst->setAccessibleName(m_shown->Name);
    UpdateClipStatus();
    if (m_shown)
        SetFrameCaption(captionFor(m_shown));
}

void TfrClp::ApplyConfig(quint8 changes) {
    if (!(changes & (ccGeneral | ccInterfaceElements | ccHighlight)))
        return;
    // System colours resolve against the style's palette: the views' own
    // palettes hold the colours set last time, which a system colour must not
    // inherit.
    const QPalette listBase = QApplication::palette(m_lst);
    TClipListLook look = TClipListLook::Defaults(listBase, m_lst->font());
    if (d.Config) {
        look = TClipListLook::FromConfig(*d.Config, listBase);
        m_lst->setAutoScroll(d.Config->Params.TreeAutoscroll);
        m_tv->setAutoScroll(d.Config->Params.TreeAutoscroll);
        const TInterfaceElement& tree = d.Config->Elements[ieTreeNorm];
        QPalette palette = QApplication::palette(m_tv);
        if (tree.Flags & TInterfaceElement::HasColor)
            palette.setColor(QPalette::Base, ColorFromStored(tree.Color, palette));
        if (tree.Font) {
            m_tv->setFont(FontFromData(*tree.Font));
            palette.setColor(QPalette::Text, ColorFromStored(tree.Font->Color, palette));
        }
        m_tv->setPalette(palette);
        QPalette listPalette = listBase;
        listPalette.setColor(QPalette::Base, look.NormalBack);
        m_lst->setPalette(listPalette);
    }
    m_delegate->SetLook(look);
    if (d.FileNameColour)
        m_delegate->SetFileNameColour([colourOf = d.FileNameColour, listBase](const QString& path) {
            return ColorFromStored(colourOf(path), listBase);
        });
    // Row heights depend on the font: measure again.
    m_lst->doItemsLayout();
    m_lst->viewport()->update();
}

// ---------------------------------------------------------------- showing collections

QString TfrClp::captionFor(TClipGroup* group) const {
    QString text = group->Comments.isEmpty()
                       ? group->Name
                       : FormatText(QStringLiteral("%s (%s)"), {group->Name, group->Comments});
    for (QModelIndex p = m_tree->IndexOf(group).parent(); p.isValid() && m_tree->Level(p) > 0;
         p = p.parent())
        text = FormatText(QStringLiteral("%s - %s"), {p.data().toString(), text});
    return text;
}

void TfrClp::ShowCollection(TClipGroup* collection) {
    if (!collection)
        return;
    m_shown = collection;
    m_lst->MarkRow = -1;
    if (!collection->Loaded())
        collection->EnsureLoaded(false); // rows arrive with the change reports
    m_model->SetGroup(collection);
    if (Filtering())
        applyFilter();
    // A screen reader names the list after the collection it shows.
    m_lst->setAccessibleName(collection->Name);
    UpdateClipStatus();
    SetFrameCaption(captionFor(collection));
}

void TfrClp::rebuildList(bool keepSelection) {
    if (Filtering()) {
        if (!keepSelection)
            m_lst->clearSelection();
        applyFilter();
        return;
    }
    const int selected = keepSelection ? selectedRow() : -1;
    // The rows' old clips, not ClipAt(): that already answers the collection's new list.
    const void* top = m_model->RowIdentity(0);
    const void* selectedClip = selected >= 0 ? m_model->RowIdentity(selected) : nullptr;
    m_model->Refresh();
    TClip* newTop = m_model->ClipAt(0);
    if (m_shown && m_shown->GroupType == gtClipboard && newTop && newTop != top)
        m_model->PendingCapture = newTop;
    if (selected >= 0) {
        const int count = m_model->rowCount();
        // A copy or paste of the selected clip moves it to the top: the selection
        // goes with it. Any other change keeps the position (a capture puts the
        // new clip above it).
        const int row =
            selectedClip && m_model->RowIdentity(0) == selectedClip ? 0 : qMin(selected, count - 1);
        if (count > 0)
            selectRow(row);
    }
}

void TfrClp::GroupChanged(TClipGroup* collection) {
    if (!collection)
        return;
    if (Filtering() && (collection == m_shown || m_cbFilterAll->isChecked())) {
        // Once for a run of changes (a load, a flood of captures): the rows
        // meanwhile hand out no clip that left its place.
        m_filterTimer->start();
    } else if (collection == m_shown) {
        rebuildList(true);
        UpdateClipStatus();
    } else if (!collection->Loaded() && !collection->Loader()) {
        collection->EnsureLoaded(false);
    }
}

void TfrClp::GroupPropsChanged(TClipGroup* collection) {
    m_tree->CollectionPropertiesApplied(collection);
    if (collection == m_shown)
        SetFrameCaption(captionFor(collection));
}

void TfrClp::UpdateClipStatus() {
    if (!d.Main)
        return;
    const int count = m_model->rowCount();
    const int selected = selectedRow();
    QString text;
    if (count == 0)
        text = GetString(lsNoClips);
    else if (selected >= 0)
        text = FormatString(lsClipPosition, selected + 1, count);
    else
        text = FormatPluralString(lsClipCount, count, count);
    d.Main->ShowClipPosition(text);
    d.Main->UpdateActions();
}

void TfrClp::treeCurrentChanged() {
    if (TClipGroup* group = SelectedTreeGroup(); group && group != m_shown)
        ShowCollection(group);
}

void TfrClp::listCurrentChanged() {
    UpdateClipStatus();
}

void TfrClp::selectGroupNode(const QModelIndex& node, bool focusList) {
    if (!node.isValid())
        return;
    m_tv->scrollTo(node);
    m_tv->setCurrentIndex(node);
    if (TClipGroup* group = m_tree->GroupAt(node); group && group != m_shown)
        ShowCollection(group);
    if (focusList)
        FocusList();
}

void TfrClp::FocusList() {
    if (m_lst->isEnabled() && m_lst->isVisibleTo(this)) {
        m_lst->setFocus();
        m_lastFocus = m_lst;
    }
    if (selectedRow() < 0 && m_model->rowCount() > 0)
        selectRow(0);
    UpdateClipStatus();
}

void TfrClp::SelectClipboardHistory() {
    selectGroupNode(m_tree->HistoryIndex(), true);
}

void TfrClp::SelectCollectionsRoot() {
    selectGroupNode(m_tree->CollectionsIndex(), true);
}

void TfrClp::ShowSelectedCollection() {
    if (TClipGroup* group = SelectedTreeGroup())
        ShowCollection(group);
}

// ---------------------------------------------------------------- selection

int TfrClp::selectedRow() const {
    const QModelIndexList rows = m_lst->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TfrClp::selectRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) {
        m_lst->clearSelection();
        return;
    }
    const QModelIndex at = m_model->index(row, 0);
    m_lst->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
    m_lst->scrollTo(at);
}

int TfrClp::SelectedIndex() const {
    const int row = selectedRow();
    if (!m_model->Filtered())
        return m_shown ? row : -1;
    // A found clip that left its place is no clip to act on: its old
    // position may hold another one now.
    return m_model->ClipAt(row) ? m_model->PositionAt(row) : -1;
}

void TfrClp::SetSelectedIndex(int index) {
    selectRow(m_model->RowOf(m_shown, index));
}

TClip* TfrClp::SelectedClip() const {
    if (!m_model->Filtered())
        return m_shown ? m_shown->Clip(SelectedIndex()) : nullptr;
    return m_model->ClipAt(selectedRow());
}

TClipGroup* TfrClp::SelectedGroup() const {
    if (!m_model->Filtered())
        return m_shown;
    const int row = selectedRow();
    return m_model->ClipAt(row) ? m_model->GroupAt(row) : nullptr;
}

TClipGroup* TfrClp::SelectedTreeGroup() const {
    return m_tree->GroupAt(m_tv->currentIndex());
}

QTreeView* TfrClp::TreeView() const {
    return m_tv;
}

QTreeView* TfrClp::ListView() const {
    return m_lst;
}

TClpParams& TfrClp::Params() const {
    return m_tree->Params;
}

TClipGroup* TfrClp::HistoryGroup() const {
    return m_tree->HistoryGroup();
}

TClipGroup* TfrClp::TrashGroup() const {
    return m_tree->TrashGroup();
}

bool TfrClp::listFocused() const {
    return m_lastFocus == m_lst;
}

bool TfrClp::treeFocused() const {
    return m_lastFocus == m_tv;
}

QString TfrClp::personalFolder() const {
    return d.Config ? d.Config->PersonalFolder() : QString();
}

} // namespace tessaro
