// The collections frame's filter box: finding clips by their text as the user
// types, in the shown collection or in all of them.

#include "clips/clipsearch.h"
#include "clips/ui/cliplistdelegate.h"
#include "clips/ui/frclp.h"
#include "clips/ui/frclpviews.h"
#include "settings/ui/dialogservices.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <unordered_set>

namespace tessaro {

namespace {

// How long one turn of the event loop may spend reading clip files for the
// first search: short enough that typing and drawing stay smooth.
constexpr int kReadSliceMs = 30;
// Longest pattern taken: a paste of a whole document into the box is no search.
constexpr int kMaxPattern = 1000;

QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

} // namespace

void TfrClp::buildFilterBar(QWidget* parent) {
    m_pnFilter = new QWidget(parent);
    m_pnFilter->setObjectName(QStringLiteral("pnFilter"));
    auto* row = new QHBoxLayout(m_pnFilter);
    row->setContentsMargins(4, 2, 2, 2);
    m_lbFilter = new QLabel(QStringLiteral("F&ind:"), m_pnFilter);
    m_lbFilter->setObjectName(QStringLiteral("lbFilter"));
    m_edFilter = new QLineEdit(m_pnFilter);
    m_edFilter->setObjectName(QStringLiteral("edFilter"));
    m_edFilter->setMaxLength(kMaxPattern);
    m_edFilter->setToolTip(
        QStringLiteral("Shows only the clips holding this text. Enter pastes the first, Esc "
                       "clears"));
    m_lbFilter->setBuddy(m_edFilter);
    m_edFilter->setAccessibleName(plain(m_lbFilter->text()));
    m_cbFilterRegex = new QCheckBox(QStringLiteral("Regular e&xpression"), m_pnFilter);
    m_cbFilterRegex->setObjectName(QStringLiteral("cbFilterRegex"));
    m_cbFilterRegex->setAccessibleName(plain(m_cbFilterRegex->text()));
    m_cbFilterAll = new QCheckBox(QStringLiteral("&All collections"), m_pnFilter);
    m_cbFilterAll->setObjectName(QStringLiteral("cbFilterAll"));
    m_cbFilterAll->setAccessibleName(plain(m_cbFilterAll->text()));
    m_qbFilterClose = new QToolButton(m_pnFilter);
    m_qbFilterClose->setObjectName(QStringLiteral("qbFilterClose"));
    m_qbFilterClose->setAutoRaise(true);
    // A sign, not a word: no language changes it.
    m_qbFilterClose->setText(QStringLiteral("\u00d7"));
    MarkRunTimeText(m_qbFilterClose);
    m_qbFilterClose->setToolTip(QStringLiteral("Close the filter"));
    m_qbFilterClose->setAccessibleName(m_qbFilterClose->toolTip());
    row->addWidget(m_lbFilter);
    row->addWidget(m_edFilter, 1);
    row->addWidget(m_cbFilterRegex);
    row->addWidget(m_cbFilterAll);
    row->addWidget(m_qbFilterClose);

    // What the filter is doing, one line below the box; only one shows at a time.
    auto* states = new QHBoxLayout;
    states->setContentsMargins(4, 0, 2, 0);
    const auto stateLabel = [&](const char* name, const char* text) {
        auto* label = new QLabel(QString::fromLatin1(text), parent);
        label->setObjectName(QString::fromLatin1(name));
        label->setAccessibleName(label->text());
        label->hide();
        states->addWidget(label);
        return label;
    };
    m_lbFilterReading = stateLabel("lbFilterReading", "Reading the clips ...");
    m_lbFilterNone = stateLabel("lbFilterNone", "No clip holds this text");
    m_lbFilterError = stateLabel("lbFilterError", "This is no valid regular expression");
    auto* outer = qobject_cast<QVBoxLayout*>(parent->layout());
    outer->insertWidget(0, m_pnFilter);
    outer->insertLayout(1, states);
    m_pnFilter->hide();

    m_filterTimer = new QTimer(this);
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(0);
    connect(m_filterTimer, &QTimer::timeout, this, [this] { applyFilter(); });
    connect(m_edFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(m_cbFilterRegex, &QCheckBox::toggled, this, [this] { applyFilter(); });
    connect(m_cbFilterAll, &QCheckBox::toggled, this, [this] { applyFilter(); });
    connect(m_qbFilterClose, &QToolButton::clicked, this, [this] { CloseFilter(); });
    m_edFilter->installEventFilter(this);
    auto* find = new QShortcut(QKeySequence::Find, this, [this] { OpenFilter(); });
    find->setContext(Qt::WidgetWithChildrenShortcut);
    // Collections that leave the tree leave the rows first, and their texts after.
    const auto leaving = [this] {
        if (m_model->Across())
            m_model->SetFound({}, true);
    };
    connect(m_tree.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this, leaving);
    connect(m_tree.get(), &QAbstractItemModel::modelAboutToBeReset, this, leaving);
    connect(m_tree.get(), &QAbstractItemModel::rowsRemoved, this, [this] { forgetFilterGroups(); });
    connect(m_tree.get(), &QAbstractItemModel::modelReset, this, [this] { forgetFilterGroups(); });
}

void TfrClp::OpenFilter(const QString& typed) {
    // The clear button's picture comes through the icon theme, whose first
    // lookup reads its whole folder index: when the box is first opened, not at
    // every start.
    m_edFilter->setClearButtonEnabled(true);
    m_pnFilter->show();
    m_edFilter->setFocus(Qt::ShortcutFocusReason);
    if (typed.isEmpty())
        m_edFilter->selectAll();
    else
        m_edFilter->insert(typed);
}

void TfrClp::CloseFilter() {
    m_edFilter->clear();
    m_pnFilter->hide();
    showFilterState();
    FocusList();
}

bool TfrClp::Filtering() const {
    return !m_edFilter->text().isEmpty();
}

bool TfrClp::FilterReading() const {
    return m_filterTimer->isActive() && !m_lbFilterReading->isHidden();
}

std::vector<TClipGroup*> TfrClp::filterScope() const {
    std::vector<TClipGroup*> scope;
    if (!m_cbFilterAll->isChecked()) {
        if (m_shown)
            scope.push_back(m_shown);
        return scope;
    }
    // In the tree's order: the history, the collections, the trash.
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int i = 0; i < m_tree->rowCount(parent); ++i) {
            const QModelIndex child = m_tree->index(i, 0, parent);
            if (TClipGroup* group = m_tree->GroupAt(child)) {
                // Clips arrive with the change reports of the load.
                if (!group->Loaded())
                    group->EnsureLoaded(false);
                scope.push_back(group);
            }
            walk(child);
        }
    };
    walk(QModelIndex());
    return scope;
}

TClipFilter& TfrClp::filterOf(TClipGroup* group) {
    auto& filter = m_filters[group];
    if (!filter)
        filter = std::make_unique<TClipFilter>(TClipFilter::fsFullText);
    return *filter;
}

void TfrClp::applyFilter() {
    if (m_closing)
        return;
    m_filterTimer->stop();
    m_lbFilterReading->hide();
    const QString pattern = m_edFilter->text();
    if (pattern.isEmpty()) {
        m_delegate->SetMark(std::nullopt);
        if (m_model->Filtered()) {
            // The clip selected among the finds stays selected in the whole list.
            TClipGroup* group = SelectedGroup();
            const int position = SelectedIndex();
            m_model->ClearFound();
            if (group == m_shown && position >= 0)
                SetSelectedIndex(position);
        }
        showFilterState();
        UpdateClipStatus();
        return;
    }
    const TClipSearch search(pattern, m_cbFilterRegex->isChecked());
    if (!search.IsValid()) {
        // The finds of the last valid pattern stay while the user types on.
        showFilterState();
        return;
    }
    const std::vector<TClipGroup*> scope = filterScope();
    // The first search reads every clip file once; a turn of the event loop
    // between slices keeps the window alive on a large history.
    const QDeadlineTimer deadline(kReadSliceMs);
    for (TClipGroup* group : scope) {
        if (!filterOf(group).Prepare(*group, deadline)) {
            m_lbFilterReading->show();
            m_filterTimer->start();
            showFilterState();
            return;
        }
    }
    std::vector<TClipRow> rows;
    for (TClipGroup* group : scope)
        for (int position : filterOf(group).Filter(*group, search))
            rows.push_back({group->Clip(position), group, position});
    const int oldRow = selectedRow();
    const void* selected = m_model->RowIdentity(oldRow);
    const bool wasAcross = m_model->Across();
    m_model->SetFound(std::move(rows), m_cbFilterAll->isChecked());
    m_delegate->SetMark(search);
    if (wasAcross != m_model->Across())
        m_lst->doItemsLayout(); // rows naming their collection are taller
    // The selected clip stays selected while it is found.
    int row = -1;
    for (int i = 0; selected && i < m_model->rowCount() && row < 0; ++i)
        if (m_model->RowIdentity(i) == selected)
            row = i;
    if (row >= 0)
        selectRow(row);
    else
        m_lst->clearSelection();
    m_lst->viewport()->update();
    showFilterState();
    UpdateClipStatus();
}

void TfrClp::showFilterState() {
    const bool reading = !m_lbFilterReading->isHidden();
    const bool invalid = Filtering() && m_cbFilterRegex->isChecked() &&
                         !TClipSearch(m_edFilter->text(), true).IsValid();
    m_lbFilterError->setVisible(invalid);
    m_lbFilterNone->setVisible(Filtering() && !invalid && !reading && m_model->Filtered() &&
                               m_model->rowCount() == 0);
}

void TfrClp::forgetFilterGroups() {
    // The texts of collections no longer in the tree only take room. Their
    // groups are gone: known by address alone, never looked at.
    std::unordered_set<const TClipGroup*> present;
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int i = 0; i < m_tree->rowCount(parent); ++i) {
            const QModelIndex child = m_tree->index(i, 0, parent);
            present.insert(m_tree->GroupAt(child));
            walk(child);
        }
    };
    walk(QModelIndex());
    std::erase_if(m_filters, [&](const auto& entry) { return !present.contains(entry.first); });
    if (!m_closing && Filtering())
        m_filterTimer->start();
}

bool TfrClp::filterKeyPressed(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
        CloseFilter();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The first clip found is pasted as a double-click on it would.
        if (m_model->rowCount() > 0 && !FilterReading()) {
            FocusList();
            selectRow(0);
            listDoubleClicked(e->modifiers() & Qt::ControlModifier);
        }
        return true;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        FocusList();
        return true;
    default:
        return false;
    }
}

} // namespace tessaro
