// The customization dialog's Context Menus page: a context menu chosen in
// the combo box is edited in the editor beside the dialog, actions of the
// page's list are dragged into it, and all menus are loaded from and saved
// to a file.
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/cstpersistence.h"
#include "customization/ui/cstactiondraglist.h"
#include "customization/ui/cstctxmenueditor.h"
#include "customization/ui/frcstsetup.h"
#include "customization/ui/frcstwidgets.h"
#include "settings/ui/dialogservices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessaro {

namespace {

using cstdialog::label;
using cstdialog::named;

} // namespace

// Builds the Context Menus page and drives the floating context menu editor from it. The combo box
// lists the menus of ContextMenusOf(m_list) in their list order, and activating an entry calls
// ctxMenuChosen, which commits what the editor holds, points it at the menu at that index and
// places it beside the dialog. The category list refills the action list through showCMCategory,
// whose rows carry their action under TCSTActionDragList::ActionRole for dragging into the editor.
// Switching to another tab commits and closes the editor, and switching back reopens the chosen
// menu.
void TfrCSTSetup::buildCtxMenusPage() {
    tsCtxMenus = named(new QWidget, "tsCtxMenus");
    cbCtxMenus = named(new QComboBox, "cbCtxMenus");
    cbCtxMenus->setMaxVisibleItems(15);
    lbCtxMenu = label("lbCtxMenu", "Context &Menu", cbCtxMenus);
    btCMLoad = named(new QPushButton(QStringLiteral("%87")), "btCMLoad");
    btCMSave = named(new QPushButton(QStringLiteral("%88")), "btCMSave");
    lbxCMCategories = named(new QListWidget, "lbxCMCategories");
    lbCMCategories = label("lbCMCategories", "%89", lbxCMCategories);
    lbxCMActions = named(new TCSTActionDragList, "lbxCMActions");
    lbCMActions = label("lbCMActions", "%91", lbxCMActions);
    gbCMDescription = named(new QGroupBox(QStringLiteral("%90")), "gbCMDescription");
    lbCMDescription = named(new QLabel, "lbCMDescription");
    lbCMDescription->setWordWrap(true);
    MarkRunTimeText(lbCMDescription);
    (new QVBoxLayout(gbCMDescription))->addWidget(lbCMDescription);

    auto* top = new QHBoxLayout;
    top->addWidget(lbCtxMenu);
    top->addWidget(cbCtxMenus, 1);
    top->addWidget(btCMLoad);
    top->addWidget(btCMSave);
    auto* grid = new QGridLayout(tsCtxMenus);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(lbCMCategories, 1, 0);
    grid->addWidget(lbxCMCategories, 2, 0);
    grid->addWidget(lbCMActions, 1, 1);
    grid->addWidget(lbxCMActions, 2, 1);
    grid->addWidget(gbCMDescription, 3, 0, 1, 2);
    pcPages->addTab(tsCtxMenus, QStringLiteral("Context Menus"));

    // The editor starts hidden, with the dialog as parent, and is given the dialog's action list
    // and store. pmToolObject is read at this point, so the object menu has to be built before
    // this page for the editor to receive it.
    CtxMenuEditor = new TCSTCtxMenuEditor(m_list, m_store, this);
    CtxMenuEditor->SetCustomizeMenu(pmToolObject);
    CtxMenuEditor->hide();

    connect(cbCtxMenus, &QComboBox::activated, this, &TfrCSTSetup::ctxMenuChosen);
    connect(lbxCMCategories, &QListWidget::currentRowChanged, this, &TfrCSTSetup::showCMCategory);
    // The description is the hint, or the caption without its & marks when there is no hint. It is
    // empty when the row carries no action, as when clearing the list reports a null current item.
    connect(lbxCMActions, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        TCSTAction* a = TCSTActionDragList::ActionOf(item);
        lbCMDescription->setText(!a                    ? QString()
                                 : a->Hint().isEmpty() ? QString(a->Caption()).remove(u'&')
                                                       : a->Hint());
    });
    connect(btCMLoad, &QPushButton::clicked, this, [this] { loadFile(1); });
    connect(btCMSave, &QPushButton::clicked, this, [this] { saveFile(1); });
    // Leaving the page ends the edit; coming back shows the chosen menu again.
    connect(pcPages, &QTabWidget::currentChanged, this, [this] {
        if (pcPages->currentWidget() == tsCtxMenus) {
            // Runs only when a menu is chosen and the dialog is showing. Index -1, which
            // fillCategories leaves, keeps the editor closed.
            if (cbCtxMenus->currentIndex() >= 0 && isVisible())
                ctxMenuChosen();
        } else {
            closeCtxMenuEditor(true);
        }
    });
}

// Lists only TCSTActions that may stand in a context menu and are adjustable, and whose category
// after SubstituteMacros equals the selected category's text exactly. They keep the order of
// m_list.
void TfrCSTSetup::showCMCategory() {
    const QListWidgetItem* item = lbxCMCategories->currentItem();
    const QString category = item ? item->text() : QString();
    lbxCMActions->clear();
    for (const QPointer<QAction>& a : m_list.Actions()) {
        auto* cst = qobject_cast<TCSTAction*>(a.data());
        if (!cst || !cst->Options().Has(aoCanBeInContextMenu) ||
            cst->Options().Has(aoNonAdjustable) ||
            m_list.SubstituteMacros(cst->Category()) != category)
            continue;
        auto* row = new QListWidgetItem(QString(cst->Caption()).remove(u'&'), lbxCMActions);
        if (TCSTImageList* images = cst->GetImageList(false, false))
            row->setIcon(images->Icon(cst->ImageIndex()));
        // The action pointer stored under ActionRole is what TCSTActionDragList::ActionOf reads
        // back, both for the description and for dragging.
        row->setData(TCSTActionDragList::ActionRole, QVariant::fromValue<QObject*>(cst));
    }
    // Selecting row 0 emits currentItemChanged, so the description follows the first action. On an
    // empty list no row exists, and clear() has already blanked the description.
    lbxCMActions->setCurrentRow(0);
}

void TfrCSTSetup::ctxMenuChosen() {
    TCSTCtxMenuItemList& menus = ContextMenusOf(m_list);
    const int index = cbCtxMenus->currentIndex();
    TCSTContextMenu* menu =
        index >= 0 && index < menus.Count() ? menus.Items(index).Menu.data() : nullptr;
    // The edits of the menu shown so far are committed before switching, even when the new choice
    // is empty. A failure is reported and does not stop the switch.
    try {
        CtxMenuEditor->CommitEdits();
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    }
    if (!menu) {
        // No commit here, since the edits were committed just above.
        closeCtxMenuEditor(false);
        return;
    }
    CtxMenuEditor->EditMenu(menu);
    // Read out and titled by the menu it edits.
    CtxMenuEditor->setAccessibleName(cbCtxMenus->currentText());
    CtxMenuEditor->setWindowTitle(cbCtxMenus->currentText());
    // Beside the dialog's right edge, its top with the dialog's unless that
    // would take it below the work area.
    const QRect frame = frameGeometry();
    int top = frame.top();
    // The top is capped so the editor's bottom stays 20 pixels inside the work area. For example,
    // with the frame's top at 600, a work area whose bottom is 1079 and a 500-pixel editor, top
    // becomes min(600, 1079 - 500 - 20) = 559. qMax keeps it at 0 or more when the editor is
    // taller than the work area.
    if (QScreen* s = screen())
        top = qMin(top, s->availableGeometry().bottom() - CtxMenuEditor->height() - 20);
    CtxMenuEditor->SetAnchor(QPoint(frame.right() + 20, qMax(0, top)));
    CtxMenuEditor->ArrangeEditor();
    CtxMenuEditor->show();
    // raise brings the editor in front of the dialog, which keeps focus from the combo box.
    CtxMenuEditor->raise();
}

// commit is true when leaving the page and false when ctxMenuChosen has just committed itself.
// CloseEditor runs in both cases, even after a commit failure.
void TfrCSTSetup::closeCtxMenuEditor(bool commit) {
    if (commit) {
        try {
            CtxMenuEditor->CommitEdits();
        } catch (const std::exception& e) {
            report(QString::fromUtf8(e.what()));
        }
    }
    CtxMenuEditor->CloseEditor();
}

} // namespace tessaro
