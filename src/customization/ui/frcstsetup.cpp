/*
 * Builds the customization dialog and runs its toolbars page, its file import and export, and the
 * small toolbar properties dialog. The constructor builds every page and drops the tabs outside
 * the page mask. It then puts the action list into customization mode and fills the lists. Closing
 * commits the context menu edit, saves the shortcuts and toolbars to the registry, and ends the
 * mode. The toolbar list is rebuilt from the action list on each use, so rows match toolbars by
 * index, and m_refilling keeps the code's own check and tooltip changes from reaching the owner's
 * std::function hooks.
 */
#include "customization/ui/frcstsetup.h"
#include "customization/ui/frcstwidgets.h"

#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/cstpersistence.h"
#include "customization/cstshortcuts.h"
#include "settings/ui/dialogservices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

// The values index the filter, extension and folder arrays below, so their order must match those
// arrays: 0 shortcuts, 1 context menus, 2 toolbars.
enum FileKind { fkShortcuts, fkContextMenus, fkToolbars };
// Filters "Keyboard shortcuts (*.%s)|*.%s" and its two neighbours.
constexpr int kFilterStrings[] = {133, 134, 135};

// Removes every '&', so a caption's accelerator marker does not show in the list; "&Standard"
// becomes "Standard".
QString noAmpersand(QString text) {
    return text.remove(QLatin1Char('&'));
}

using cstdialog::label;
using cstdialog::named;

// The text is used as given; the dialog's constructor later runs ResolveStringRef over every
// button it holds.
QPushButton* button(const char* name, const char* text) {
    return named(new QPushButton(QString::fromUtf8(text)), name);
}

// "Keyboard shortcuts (*.NVShortcuts)|*.NVShortcuts" as a Qt filter.
QString qtFilter(const QString& format, const QString& ext) {
    QString text = format;
    // Every "%s" gets the extension, and only the part before the first '|' is kept because Qt
    // reads the patterns from the parentheses; the example becomes "Keyboard shortcuts
    // (*.NVShortcuts)". A format without a bar is returned whole.
    text.replace(QLatin1String("%s"), ext);
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    return bar < 0 ? text : text.left(bar);
}

// `kind` must be a FileKind value, since it indexes the array directly.
QString fileExtension(const TCSTActionList& list, int kind) {
    const QString exts[] = {list.ShortcutsFileExt, list.CtxMenusFileExt, list.ToolbarsFileExt};
    return exts[kind];
}

// The file a load or save of that kind names: its filter and starting folder
// are the list's settings for the kind.
QString askFile(const TCSTActionList& list, int kind, bool save,
                const std::function<QString(bool, const QString&, const QString&)>& ask) {
    // The folder for the kind is passed to `ask` as the starting directory.
    const QString dirs[] = {list.ShortcutsFileDir, list.CtxMenusFileDir, list.ToolbarsFileDir};
    return ask(save, qtFilter(DialogString(kFilterStrings[kind]), fileExtension(list, kind)),
               dirs[kind]);
}

} // namespace

// Order matters here. Every page is built before the mask removes tabs, because removal finds tabs
// by their page widget. Translation runs once all widgets exist. m_listAlive is set before
// customization begins, so closeEvent and the destructor can tell whether the list still exists.
TfrCSTSetup::TfrCSTSetup(TCSTActionList& list, TCSTPersistence& store, int pageMask, QWidget* owner)
    : QDialog(owner), m_list(list), m_store(store) {
    setObjectName(QStringLiteral("frCSTSetup"));
    setWindowTitle(QStringLiteral("Customizations"));
    // The dialog frees itself once closeEvent accepts, so a caller must not use its pointer after
    // the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(480, 341);
    // This default prompt opens a save dialog for saves and an open dialog for loads; the owner
    // may replace it.
    AskFileName = [this](bool save, const QString& filter, const QString& folder) {
        return save ? QFileDialog::getSaveFileName(this, QString(), folder, filter)
                    : QFileDialog::getOpenFileName(this, QString(), folder, filter);
    };
    // This default only sets the flag; an owner whose windows must follow the flag replaces it.
    ShowToolbar = [](TCSTToolbar* bar, bool visible) { bar->Visible = visible; };

    pcPages = named(new QTabWidget, "pcPages");
    buildToolbarsPage();
    buildObjectMenu();
    buildCommandsPage();
    buildCtxMenusPage();
    buildKeyboardPage();
    buildStatusLinePage();
    // Pages outside the mask are not shown at all; the first shown is active.
    const QList<QPair<int, QWidget*>> pages = {{pmToolbars, tsToolbars},
                                               {pmToolbarsCustomization, tsCommands},
                                               {pmContextMenus, tsCtxMenus},
                                               {pmKeyboard, tsKeyboard},
                                               {pmStatusLine, tsStatusLine}};
    // Tabs are removed by their widget and not by position, because positions shift as tabs go.
    // With mask 9 (pmToolbars | pmKeyboard), the commands, context menu and status line tabs are
    // removed.
    for (const auto& [bit, page] : pages)
        if (!(pageMask & bit))
            pcPages->removeTab(pcPages->indexOf(page));
    // Index 0 is the first tab that the mask left.
    pcPages->setCurrentIndex(0);

    btClose = button("btClose", "%64");
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcPages);
    layout->addLayout(buttons);

    TranslateDialogForm(this);
    for (QPushButton* b : findChildren<QPushButton*>())
        ResolveStringRef(b);
    // The QPointer becomes null if the list object is destroyed first; closeEvent and the
    // destructor check it before touching m_list.
    m_listAlive = &m_list;
    // While customizing, the list gets the object menu to use for the bars.
    m_list.BeginCustomization(pmToolObject);
    m_customizing = true;
    fillCategories();
    RefillToolbars();
}

// Ends the mode only when closeEvent has not already ended it and the list still exists. A dialog
// destroyed without being closed therefore still leaves customization mode.
TfrCSTSetup::~TfrCSTSetup() {
    if (m_customizing && m_listAlive)
        m_list.EndCustomization();
}

void TfrCSTSetup::closeEvent(QCloseEvent* e) {
    // When the list is gone, nothing is committed or saved, because every later step uses it.
    if (!m_listAlive) {
        e->accept();
        return;
    }
    // The menu being edited is kept first; then what the user changed, even
    // when the program ends abnormally later.
    closeCtxMenuEditor(true);
    // A failed save is reported but does not stop the close, and customization still ends.
    try {
        m_store.SaveShortcutsToRegistry();
        m_store.SaveToolbarsToRegistry();
    } catch (const std::exception& error) {
        report(QString::fromUtf8(error.what()));
    }
    // The flag is cleared first, so the destructor, which runs after the accepted close, does not
    // end the mode a second time.
    if (m_customizing) {
        m_customizing = false;
        m_list.EndCustomization();
    }
    e->accept();
}

void TfrCSTSetup::report(const QString& message) {
    // Without a ShowError hook, the message goes only to Qt's warning log.
    if (ShowError)
        ShowError(message);
    else
        qWarning("Exception: %s", qPrintable(message));
}

// ---- Toolbars page ----

void TfrCSTSetup::buildToolbarsPage() {
    tsToolbars = named(new QWidget, "tsToolbars");
    clbToolbars = named(new QListWidget, "clbToolbars");
    lbToolbars = label("lbToolbars", "&Available toolbars", clbToolbars);
    btTBNew = button("btTBNew", "&New toolbar ...");
    btTBProps = button("btTBProps", "%77");
    // Enter opens the properties of the selected toolbar.
    btTBProps->setDefault(true);
    btTBDelete = button("btTBDelete", "%61");
    btTBLoad = button("btTBLoad", "%87");
    btTBSave = button("btTBSave", "%88");
    cbShowTooltips = named(new QCheckBox(QStringLiteral("Show &tooltips")), "cbShowTooltips");
    cbShortcutsInTooltips = named(new QCheckBox(QStringLiteral("Show shortc&uts in tooltips")),
                                  "cbShortcutsInTooltips");

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btTBNew, btTBProps, btTBDelete, btTBLoad, btTBSave})
        side->addWidget(b);
    side->addStretch();
    auto* grid = new QGridLayout(tsToolbars);
    grid->addWidget(lbToolbars, 0, 0);
    grid->addWidget(clbToolbars, 1, 0);
    grid->addLayout(side, 1, 1);
    grid->addWidget(cbShowTooltips, 2, 0, 1, 2);
    grid->addWidget(cbShortcutsInTooltips, 3, 0, 1, 2);
    pcPages->addTab(tsToolbars, QStringLiteral("Toolbars"));

    // itemChanged also fires when RefillToolbars sets the check states; toolbarChecked ignores
    // those calls while m_refilling is set.
    connect(clbToolbars, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { toolbarChecked(clbToolbars->row(item)); });
    connect(clbToolbars, &QListWidget::currentRowChanged, this, &TfrCSTSetup::updateToolbarButtons);
    connect(btTBNew, &QPushButton::clicked, this, &TfrCSTSetup::tbNewClicked);
    connect(btTBDelete, &QPushButton::clicked, this, &TfrCSTSetup::tbDeleteClicked);
    connect(clbToolbars, &QListWidget::itemDoubleClicked, this, &TfrCSTSetup::tbPropsClicked);
    connect(btTBProps, &QPushButton::clicked, this, &TfrCSTSetup::tbPropsClicked);
    connect(btTBLoad, &QPushButton::clicked, this, [this] { loadFile(fkToolbars); });
    connect(btTBSave, &QPushButton::clicked, this, [this] { saveFile(fkToolbars); });
    // Both boxes share one handler, so the program always receives both flags together. The second
    // box is enabled only while tooltips are on, and m_refilling keeps SetTooltipFlags from
    // echoing its values back to the program.
    const auto tooltips = [this] {
        cbShortcutsInTooltips->setEnabled(cbShowTooltips->isChecked());
        if (OnTooltipsChanged && !m_refilling)
            OnTooltipsChanged(cbShowTooltips->isChecked(), cbShortcutsInTooltips->isChecked());
    };
    connect(cbShowTooltips, &QCheckBox::toggled, this, tooltips);
    connect(cbShortcutsInTooltips, &QCheckBox::toggled, this, tooltips);
}

// Built fresh on each call, skipping items without a toolbar. When Toolbars() is not a
// TCSTToolbarItemList, the result is empty. Row i of clbToolbars is toolbar i only because
// RefillToolbars fills the rows from this same list.
QList<TCSTToolbar*> TfrCSTSetup::toolbars() const {
    QList<TCSTToolbar*> out;
    if (auto* bars = qobject_cast<TCSTToolbarItemList*>(m_list.Toolbars()))
        for (int i = 0; i < bars->Count(); ++i)
            if (TCSTToolbar* bar = bars->Items(i).Toolbar)
                out.append(bar);
    return out;
}

// Sets the boxes from the program's values without calling OnTooltipsChanged.
void TfrCSTSetup::SetTooltipFlags(bool tooltips, bool shortcutsInTooltips) {
    m_refilling = true;
    cbShowTooltips->setChecked(tooltips);
    cbShortcutsInTooltips->setChecked(shortcutsInTooltips);
    cbShortcutsInTooltips->setEnabled(tooltips);
    m_refilling = false;
}

void TfrCSTSetup::RefillToolbars() {
    m_refilling = true;
    const int row = clbToolbars->currentRow();
    clbToolbars->clear();
    for (TCSTToolbar* bar : toolbars()) {
        auto* item =
            new QListWidgetItem(noAmpersand(m_list.SubstituteMacros(bar->Caption())), clbToolbars);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(bar->Visible ? Qt::Checked : Qt::Unchecked);
    }
    // The old row is clamped to the new list. For example, row 4 with 3 toolbars left becomes row
    // 2, and no selection (-1) becomes row 0.
    clbToolbars->setCurrentRow(qBound(0, row, clbToolbars->count() - 1));
    m_refilling = false;
    updateToolbarButtons();
}

void TfrCSTSetup::toolbarChecked(int row) {
    const QList<TCSTToolbar*> bars = toolbars();
    // Ignores the check changes made while refilling, and rows with no matching toolbar.
    if (m_refilling || row < 0 || row >= bars.size())
        return;
    const bool visible = clbToolbars->item(row)->checkState() == Qt::Checked;
    // The hook is called only when the state really differs, so a check that matches the bar does
    // nothing.
    if (bars[row]->Visible != visible && ShowToolbar)
        ShowToolbar(bars[row], visible);
}

void TfrCSTSetup::updateToolbarButtons() {
    const QList<TCSTToolbar*> bars = toolbars();
    const int row = clbToolbars->currentRow();
    TCSTToolbar* bar = row >= 0 && row < bars.size() ? bars[row] : nullptr;
    // Properties needs ctoCanChangeProps, Delete needs a non-permanent bar and a DeleteToolbar
    // hook, and New needs only the NewToolbar hook.
    btTBProps->setEnabled(bar && bar->HasOption(ctoCanChangeProps));
    btTBDelete->setEnabled(bar && !bar->HasOption(ctoPermanent) && DeleteToolbar);
    btTBNew->setEnabled(bool(NewToolbar));
}

bool TfrCSTSetup::askToolbarProperties(TCSTToolbar* toolbar) {
    // An owner hook replaces the built-in TfrTBProp dialog.
    if (EditToolbarProperties)
        return EditToolbarProperties(toolbar);
    TfrTBProp props(*toolbar, this);
    return props.exec() == QDialog::Accepted;
}

void TfrCSTSetup::tbPropsClicked() {
    const QList<TCSTToolbar*> bars = toolbars();
    const int row = clbToolbars->currentRow();
    // The button's conditions are checked again, because a double-click reaches this slot even
    // while the button is disabled.
    if (row < 0 || row >= bars.size() || !bars[row]->HasOption(ctoCanChangeProps))
        return;
    if (askToolbarProperties(bars[row])) {
        // The controls are rebuilt and the list refilled, so a changed caption shows at once.
        bars[row]->RebuildControls();
        RefillToolbars();
    }
}

void TfrCSTSetup::tbNewClicked() {
    TCSTToolbar* bar = NewToolbar ? NewToolbar() : nullptr;
    if (!bar)
        return;
    // A new toolbar the user did not confirm is not wanted.
    if (!askToolbarProperties(bar)) {
        // Without a DeleteToolbar hook, the unconfirmed bar stays.
        if (DeleteToolbar)
            DeleteToolbar(bar);
    } else {
        bar->RebuildControls();
    }
    RefillToolbars();
    const QList<TCSTToolbar*> bars = toolbars();
    // A bar that was deleted is not found, so the selection stays where RefillToolbars put it.
    if (const qsizetype row = bars.indexOf(bar); row >= 0)
        clbToolbars->setCurrentRow(int(row));
}

void TfrCSTSetup::tbDeleteClicked() {
    const QList<TCSTToolbar*> bars = toolbars();
    const int row = clbToolbars->currentRow();
    if (row < 0 || row >= bars.size() || bars[row]->HasOption(ctoPermanent) || !DeleteToolbar)
        return;
    // The list is refilled only when the hook reports the bar deleted.
    if (DeleteToolbar(bars[row]))
        RefillToolbars();
}

// ---- Files ----

void TfrCSTSetup::loadFile(int kind) {
    const QString file = askFile(m_list, kind, false, AskFileName);
    // An empty name means the user cancelled.
    if (file.isEmpty())
        return;
    try {
        switch (kind) {
        case fkShortcuts:
            m_store.LoadShortcutsFromFile(file);
            refreshCurrentShortcuts();
            break;
        case fkContextMenus:
            // The file replaces every menu: the edit in progress is dropped.
            closeCtxMenuEditor(false);
            m_store.LoadContextMenusFromFile(file);
            break;
        case fkToolbars:
            m_store.LoadToolbarsFromFile(file);
            // The hook runs before the refill, so the list shows whatever the program did with the
            // loaded bars.
            if (OnToolbarsLoaded)
                OnToolbarsLoaded();
            RefillToolbars();
            break;
        }
    } catch (const std::exception& e) {
        // A failure is reported and the dialog stays open.
        report(QString::fromUtf8(e.what()));
    }
}

void TfrCSTSetup::saveFile(int kind) {
    QString file = askFile(m_list, kind, true, AskFileName);
    if (file.isEmpty())
        return;
    // A name without an extension gets the page's own, so the file is found
    // again under the filter it was saved with.
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + fileExtension(m_list, kind);
    try {
        switch (kind) {
        case fkShortcuts:
            m_store.SaveShortcutsToFile(file);
            break;
        case fkContextMenus:
            // The pending menu edit is committed first, so the file includes it.
            closeCtxMenuEditor(true);
            m_store.SaveContextMenusToFile(file);
            break;
        case fkToolbars:
            m_store.SaveToolbarsToFile(file);
            break;
        }
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    }
}

// ---- Toolbar properties ----

TfrTBProp::TfrTBProp(TCSTToolbar& toolbar, QWidget* parent) : QDialog(parent), m_toolbar(toolbar) {
    setObjectName(QStringLiteral("frTBProp"));
    setWindowTitle(QStringLiteral("Properties"));
    edCaption = named(new QLineEdit(toolbar.Caption()), "edCaption");
    lbCaption = label("lbCaption", "&Toolbar caption:", edCaption);
    cbFullSize = named(new QCheckBox(QStringLiteral("Align to fill the &full size of window")),
                       "cbFullSize");
    cbFullSize->setChecked(toolbar.FullSize);
    btOk = button("btOk", "Ok");
    btOk->setDefault(true);
    btCancel = button("btCancel", "%21");
    connect(btOk, &QPushButton::clicked, this, [this] {
        // Apply runs before accept, so when exec returns Accepted the toolbar already holds the
        // new values.
        Apply();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbCaption);
    layout->addWidget(edCaption);
    layout->addWidget(cbFullSize);
    layout->addLayout(buttons);
    TranslateDialogForm(this);
    ResolveStringRef(btCancel);
}

void TfrTBProp::Apply() {
    // The caption keeps any '&'; the toolbar list strips it only for display.
    m_toolbar.SetCaption(edCaption->text());
    m_toolbar.FullSize = cbFullSize->isChecked();
}

} // namespace tessaro
