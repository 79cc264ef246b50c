// The files browser's stored parameters, its layout (split, filter bar, views)
// and the column sets of the location kinds.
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
#include "settings/reginistorage.h"
#include "settings/shellopen.h"
#include "settings/ui/dialogservices.h"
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

// Folder and unknown locations share slot 0, and each slot is the first of a run of column entries
// in ColumnOrder and ColumnWidths, so a set starting at 23 has room for only one column before the
// bound of 24.
int TBrowserParams::ColumnSlot(TLocationKind kind) {
    // Folder set at byte 24, computer 52, trash 68, archive 72, virtual folder 112,
    // desktop 116 (bytes from the start of the record, 4 per slot from 24).
    switch (kind) {
    case lkFolder:
    case lkUnknown:
        return 0;
    case lkComputer:
        return 7;
    case lkRecycleBin:
        return 11;
    case lkArchive:
        return 12;
    case lkVirtualFolder:
        return 22;
    case lkDesktop:
        return 23;
    }
    return 0;
}

// --- parameters

void TfrBrowser::LoadParams(TRegIniStorage& s) {
    TBrowserParams p;
    try {
        if (s.ValueExists(QStringLiteral("Params"))) {
            quint8 raw[216] = {};
            // The three stored values fill one 216-byte image: Params at most bytes 0 to 5, Order
            // bytes 8 to 119 (sort codes, sort directions, column order) and Size bytes 120 to 215
            // (column widths), matching the offsets SaveParams writes; a missing or short value
            // leaves its bytes zero.
            s.ReadBinaryData(QStringLiteral("Params"), raw,
                             std::min(6, s.GetDataSize(QStringLiteral("Params"))));
            if (s.ValueExists(QStringLiteral("Order")))
                s.ReadBinaryData(QStringLiteral("Order"), raw + 8,
                                 std::min(112, s.GetDataSize(QStringLiteral("Order"))));
            if (s.ValueExists(QStringLiteral("Size")))
                s.ReadBinaryData(QStringLiteral("Size"), raw + 120,
                                 std::min(96, s.GetDataSize(QStringLiteral("Size"))));
            // Little-endian 16-bit split share, so bytes 0x1E, 0x00 give 30.
            p.SplitPercent = qint16(raw[0] | (raw[1] << 8));
            p.LeftPartShown = raw[2];
            // Any view style above 3 falls back to 3, the report view; for example a stored 7
            // becomes 3.
            p.SavedViewStyle = raw[3] <= 3 ? raw[3] : 3;
            p.SavedSplitMode = raw[4] ? 1 : 0;
            std::memcpy(p.SortCodes, raw + 8, 8);
            std::memcpy(p.SortDirections, raw + 16, 8);
            for (int i = 0; i < 24; ++i) {
                auto rd = [&](int off) {
                    // Little-endian 32-bit read; the top byte is widened to quint32 before the
                    // 24-bit shift so a byte of 128 or more does not shift into the sign of an
                    // int.
                    return qint32(raw[off] | (raw[off + 1] << 8) | (raw[off + 2] << 16) |
                                  (quint32(raw[off + 3]) << 24));
                };
                p.ColumnOrder[i] = rd(24 + 4 * i);
                p.ColumnWidths[i] = rd(120 + 4 * i);
            }
            if (s.ValueExists(QStringLiteral("LastPath")))
                p.LastPath = s.ReadString(QStringLiteral("LastPath"));
        }
    } catch (const std::exception&) {
        // Any exception while reading discards everything read so far, not just the failing value.
        p = TBrowserParams();
    }
    // The share always goes through RestoredSplitPercent, also when nothing was stored.
    p.SplitPercent = qint16(RestoredSplitPercent(p.SplitPercent));
    m_params = p;
}

void TfrBrowser::CollectParams() {
    m_params.LeftPartShown =
        m_left->isVisible() || !isVisible() ? (m_left->isHidden() ? 0 : 255) : 0;
    // Only a split the user can see says what the user made of it; a hidden tree or
    // a frame never laid out keeps the stored share instead of a made-up one.
    const QList<int> sizes = m_split->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // The share is recomputed only from a laid-out, visible tree pane; sizes 300 and 700 give 300
    // * 100 / 1000 = 30.
    if (m_left->isVisible() && total > 0 && sizes.value(0) > 0)
        m_params.SplitPercent = qint16(sizes.value(0) * 100 / total);
    m_params.SavedSplitMode = SplitMode();
    m_params.LastPath =
        m_listing->LocationPath().isEmpty() ? m_listing->Location() : m_listing->Location();
}

void TfrBrowser::SaveParams(TRegIniStorage& s) {
    // Both run first so the record holds the current split, tree state, path and the current
    // location kind's columns and sort.
    CollectParams();
    storeColumns();
    quint8 raw[216] = {};
    raw[0] = quint8(m_params.SplitPercent & 0xff);
    raw[1] = quint8((m_params.SplitPercent >> 8) & 0xff);
    raw[2] = m_params.LeftPartShown;
    raw[3] = m_params.SavedViewStyle;
    raw[4] = m_params.SavedSplitMode;
    std::memcpy(raw + 8, m_params.SortCodes, 8);
    std::memcpy(raw + 16, m_params.SortDirections, 8);
    for (int i = 0; i < 24; ++i) {
        auto wr = [&](int off, qint32 v) {
            for (int b = 0; b < 4; ++b)
                raw[off + b] = quint8((quint32(v) >> (8 * b)) & 0xff);
        };
        wr(24 + 4 * i, m_params.ColumnOrder[i]);
        wr(120 + 4 * i, m_params.ColumnWidths[i]);
    }
    // Only bytes 0 to 5 go to Params; Order and Size take the same spans LoadParams reads back.
    s.WriteBinaryData(QStringLiteral("Params"), raw, 6);
    s.WriteBinaryData(QStringLiteral("Order"), raw + 8, 112);
    s.WriteBinaryData(QStringLiteral("Size"), raw + 120, 96);
    s.WriteString(QStringLiteral("LastPath"), m_params.LastPath);
}

void TfrBrowser::PostCreate() {
    if (d.Config) {
        // The stored filter list is kept only if it opened; otherwise an in-memory list of 10
        // entries is used, so m_filterMru is never null after this.
        auto stored = std::make_unique<TStoredRecentEntries>(d.Config->Mrus(),
                                                             QStringLiteral("MRUs\\Filters"));
        if (stored->IsOpen())
            m_filterMru = std::move(stored);
    }
    if (!m_filterMru)
        m_filterMru = std::make_unique<TMemoryRecentEntries>(10);
    const QStringList recent = m_filterMru->Entries();
    m_filter->addItems(recent);
    // The filter starts on the most recent entry, or on "*.*" when there is none.
    m_filter->setEditText(recent.isEmpty() ? QStringLiteral("*.*") : recent.first());
    m_listing->SetMask(m_filter->currentText().isEmpty() ? QStringLiteral("*.*")
                                                         : m_filter->currentText());
    // The split mode is set before ShowTree, because ShowTree(true) re-applies the split with
    // SplitMode().
    SetSplitMode(m_params.SavedSplitMode);
    ApplySplitMode(m_params.SavedSplitMode);
    ShowTree(m_params.LeftPartShown != 0);
    SetViewStyle(m_params.SavedViewStyle);
    QString start = m_params.LastPath;
    // Fallback order: last path, then the configured personal folder (home without a config), then
    // home again if still no location.
    if (start.isEmpty() || !GoToPath(start))
        GoToPath(d.Config ? d.Config->PersonalFolder() : QDir::homePath());
    if (m_listing->Location().isEmpty())
        GoToPath(QDir::homePath());
}

void TfrBrowser::ApplyConfig(quint8 changes) {
    if (!d.Config)
        return;
    // Only general, highlight or interface-element changes touch the views; other flags are
    // ignored here.
    if (changes & (ccGeneral | ccHighlight | ccInterfaceElements)) {
        m_listing->Options = listingOptions();
        m_treeModel->ShowHidden = m_listing->Options.ShowHidden;
        const TInterfaceElement& el = d.Config->Elements[ieBrFiles];
        QPalette pal = m_report->palette();
        pal.setColor(QPalette::Base, ColorFromStored(el.Color, QApplication::palette()));
        // The report, icon and tree views all get the same base colour and, when one is set, the
        // same font.
        for (QAbstractItemView* v :
             {static_cast<QAbstractItemView*>(m_report), static_cast<QAbstractItemView*>(m_icons),
              static_cast<QAbstractItemView*>(m_tree)}) {
            v->setPalette(pal);
            if (el.Font)
                v->setFont(FontFromData(*el.Font));
        }
        m_tree->setAutoScroll(d.Config->Params.TreeAutoscroll);
        // The listing is enumerated again only when a location is already open, so the new options
        // take effect on it.
        if (!m_listing->Location().isEmpty())
            m_listing->EnumerateAsync();
    }
}

bool TfrBrowser::ActivateFrame() {
    QWidget* target = m_views->currentWidget();
    // Focus goes to the current view only if it is visible; the base activation runs in either
    // case.
    if (target && target->isVisible())
        target->setFocus();
    return THForm::ActivateFrame();
}

// --- layout

void TfrBrowser::ApplySplitMode(quint8 mode) {
    m_split->setOrientation(mode == 1 ? Qt::Vertical : Qt::Horizontal);
    m_params.SavedSplitMode = mode;
    // Mode 1 stacks the panes, so the height is divided; with 800 pixels and a share of 25 the
    // sizes become 200 and 600. A splitter not yet laid out (size 0) keeps its sizes.
    const int whole = mode == 1 ? m_split->height() : m_split->width();
    if (whole > 0) {
        const int first = whole * m_params.SplitPercent / 100;
        m_split->setSizes({first, whole - first});
    }
}

void TfrBrowser::resizeEvent(QResizeEvent* event) {
    THForm::resizeEvent(event);
    // Every resize re-divides the splitter by the stored share while the tree is not hidden.
    if (!m_left->isHidden()) {
        const int whole = SplitMode() == 1 ? m_split->height() : m_split->width();
        const int first = whole * m_params.SplitPercent / 100;
        m_split->setSizes({first, whole - first});
    }
    updateFilterLayout();
}

void TfrBrowser::updateFilterLayout() {
    const int w = m_right->width();
    // Below 190 pixels the filter label is hidden; below 270 the apply button shrinks to a
    // 24-pixel icon, otherwise it shows its text at 110 pixels.
    m_filterLabel->setVisible(w >= 190);
    if (w < 270) {
        m_apply->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_apply->setFixedWidth(24);
    } else {
        m_apply->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_apply->setFixedWidth(110);
    }
}

void TfrBrowser::ShowTree(bool show) {
    m_left->setVisible(show);
    // 255 and 0 are the values SaveParams writes; LoadParams and PostCreate treat any non-zero
    // value as shown.
    m_params.LeftPartShown = show ? 255 : 0;
    if (show)
        ApplySplitMode(SplitMode());
}

bool TfrBrowser::TreeShown() const {
    return !m_left->isHidden();
}

void TfrBrowser::SetViewStyle(int style) {
    // Styles outside 0 to 3 are ignored without changing anything.
    if (style < 0 || style > 3)
        return;
    m_params.SavedViewStyle = quint8(style);
    m_model->SetReportStyle(style == 3);
    // Style 3 is the report view; 0 is icon mode with 48-pixel icons on a 96 by 80 grid, 1 a
    // left-to-right list and 2 a top-to-bottom list, both with 16-pixel icons.
    if (style == 3) {
        m_views->setCurrentWidget(m_report);
    } else {
        m_icons->setViewMode(style == 0 ? QListView::IconMode : QListView::ListMode);
        m_icons->setFlow(style == 1
                             ? QListView::LeftToRight
                             : (style == 0 ? QListView::LeftToRight : QListView::TopToBottom));
        m_icons->setWrapping(true);
        m_icons->setResizeMode(QListView::Adjust);
        const int side = style == 0 ? 48 : 16;
        m_icons->setIconSize(QSize(side, side));
        if (style == 0)
            m_icons->setGridSize(QSize(96, 80));
        else
            m_icons->setGridSize(QSize());
        m_views->setCurrentWidget(m_icons);
    }
    // The model is notified after the view switch so the newly shown view is filled.
    m_model->ListingChanged();
}

QAbstractItemView* TfrBrowser::ListView() const {
    // Null if the current page is not an item view.
    return qobject_cast<QAbstractItemView*>(m_views->currentWidget());
}

// --- columns

void TfrBrowser::storeColumns() {
    // Nothing is stored before any column set has been built or for an unknown location, so
    // unknown locations never overwrite the folder columns they share.
    if (m_columnSet < 0 || m_listing->LocationKind() == lkUnknown)
        return;
    const TLocationKind kind = m_listing->LocationKind();
    // Sort code and direction are kept per location kind, indexed by the kind value itself.
    m_params.SortCodes[kind] = m_listing->SortCode();
    m_params.SortDirections[kind] = m_listing->SortAscending() ? 1 : 0;
    const int slot = TBrowserParams::ColumnSlot(kind);
    QHeaderView* h = m_report->header();
    for (int c = 0; c < m_model->columnCount() && slot + c < 24; ++c) {
        // Each logical column's visual position and width go to consecutive entries from the
        // kind's slot, cut off at entry 24.
        m_params.ColumnOrder[slot + c] = h->visualIndex(c);
        m_params.ColumnWidths[slot + c] = h->sectionSize(c);
    }
}

void TfrBrowser::restoreColumns() {
    const TLocationKind kind = m_listing->LocationKind();
    const int slot = TBrowserParams::ColumnSlot(kind);
    QHeaderView* h = m_report->header();
    const int n = m_model->columnCount();
    bool haveOrder = false;
    // An all-zero order run counts as nothing stored and leaves the model's column order as it is.
    for (int c = 0; c < n && slot + c < 24; ++c)
        haveOrder = haveOrder || m_params.ColumnOrder[slot + c] != 0;
    for (int c = 0; c < n && slot + c < 24; ++c) {
        const int width = m_params.ColumnWidths[slot + c];
        // Unstored widths default to 220 pixels for the first column and 90 for the others.
        h->resizeSection(c, width > 0 ? width : (c == 0 ? 220 : 90));
    }
    // Visual positions are filled from 0 upward: with stored order 2, 0, 1, column 1 is moved to
    // position 0, then column 2 to 1, then column 0 to 2.
    if (haveOrder)
        for (int visual = 0; visual < n; ++visual)
            for (int c = 0; c < n && slot + c < 24; ++c)
                if (m_params.ColumnOrder[slot + c] == visual)
                    h->moveSection(h->visualIndex(c), visual);
    // A kind with no stored sort code sorts by code 1 ascending.
    const quint8 code = m_params.SortCodes[kind] ? m_params.SortCodes[kind] : 1;
    m_listing->SetSort(code, m_params.SortCodes[kind] ? m_params.SortDirections[kind] != 0 : true);
    m_model->SortChanged();
}

void TfrBrowser::buildColumns(TLocationKind kind) {
    const int set = TBrowserListModel::ColumnSetIndex(kind);
    // Rebuilding is skipped only when both the column set and the model's kind are unchanged, so
    // stored widths are not re-applied over the user's current ones.
    if (set == m_columnSet && m_model->Kind() == kind)
        return;
    m_columnSet = set;
    m_model->SetKind(kind);
    restoreColumns();
}

void TfrBrowser::SortBy(quint8 code) {
    // Choosing the current sort code flips its direction; a new code always starts ascending.
    if (code == m_listing->SortCode())
        m_listing->SetSortAscending(!m_listing->SortAscending());
    else
        m_listing->SetSort(code, true);
    // The choice is recorded for the current kind at once, so restoreColumns brings it back when
    // the kind is shown again.
    m_params.SortCodes[m_listing->LocationKind()] = m_listing->SortCode();
    m_params.SortDirections[m_listing->LocationKind()] = m_listing->SortAscending() ? 1 : 0;
    m_model->SortChanged();
}

} // namespace tessaro
