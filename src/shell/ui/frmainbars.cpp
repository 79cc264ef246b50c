// The main window's side of the bars: the user's own toolbars and the switch
// of every bar and the status line into customization mode and back.

#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/ui/cstpanelwindow.h"
#include "customization/ui/csttoolbarwindow.h"
#include "shell/ui/frmain.h"
#include "shell/ui/frmain_p.h"
#include "shell/ui/tray.h"

namespace tessaro {

TCSTToolbarWindow* TfrMain::NewToolbar(const QString& caption) {
    TCSTToolbar* model = NewUserToolbar(this, *m_actions, caption);
    model->SetHost(QString());
    model->FloatingPos = QPoint(100, 80);
    model->Visible = true;
    ToolbarsOf(*m_actions).Add(model);
    Action(QStringLiteral("acVWToolbars"))->SetMAItemCount(qMax(1, ToolbarsOf(*m_actions).Count()));
    rebuildBars();
    return BarWindow(model->objectName());
}

void TfrMain::SetToolbarCaption(TCSTToolbar* toolbar, const QString& caption) {
    if (!toolbar || !toolbar->HasOption(ctoCanChangeProps))
        return;
    toolbar->SetCaption(caption);
    if (TCSTToolbarWindow* w = BarWindow(toolbar->objectName()))
        w->ApplyModel();
    if (p->Tray)
        p->Tray->RebuildMenu();
}

bool TfrMain::DeleteToolbar(TCSTToolbar* toolbar) {
    if (!DeleteUserToolbar(*m_actions, toolbar))
        return false;
    Action(QStringLiteral("acVWToolbars"))->SetMAItemCount(qMax(1, ToolbarsOf(*m_actions).Count()));
    if (p->Tray)
        p->Tray->RebuildMenu();
    return true;
}

void TfrMain::switchBarsCustomization(bool on) {
    const QList<TCSTDockSite*> docks = findChildren<TCSTDockSite*>();
    for (TCSTDockSite* dock : docks)
        dock->setUpdatesEnabled(false);
    for (const auto& w : m_barWindows) {
        if (!w)
            continue;
        if (on)
            w->EnterCustomization();
        else
            w->LeaveCustomization();
    }
    if (p->StatusPanel) {
        if (on)
            p->StatusPanel->EnterCustomization();
        else
            p->StatusPanel->LeaveCustomization();
    }
    for (TCSTDockSite* dock : docks) {
        dock->Realign();
        dock->setUpdatesEnabled(true);
    }
}

} // namespace tessaro
