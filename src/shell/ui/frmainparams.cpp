// The Preferences dialog as the main window opens it: the configuration, the
// change groups applied to the window and its frames, and the system-wide
// shortcuts assigned at once.
#include "settings/ui/frparams.h"
#include "shell/sysshortcuts.h"
#include "shell/ui/frmain.h"
#include "shell/ui/frmain_p.h"
#include "shell/ui/helpsystem.h"

namespace tessaro {

void TfrMain::ShowPreferences(int page) {
    if (!d.Config)
        return;
    // One dialog at a time: a second command brings it forward on its page.
    TfrParams* dialog = findChild<TfrParams*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        TfrParamsDeps deps;
        deps.Config = d.Config;
        deps.ApplyConfig = [this](quint8 changes) { ApplyConfiguration(changes); };
        if (m_sysShortcuts) {
            TShortcutsList* list = m_sysShortcuts;
            deps.Shortcuts.Count = [list] { return list->Count(); };
            deps.Shortcuts.Description = [list](int row) { return list->Item(row)->Description(); };
            deps.Shortcuts.ShortCut = [list](int row) { return list->Item(row)->ShortCut(); };
            deps.Shortcuts.Offered = [list] { return list->HotKeysOffered(); };
            deps.Shortcuts.SetShortCut = [list](int row, quint16 shortcut) {
                TTSOShortCut* command = list->Item(row);
                const quint16 old = command->ShortCut();
                if (command->SetShortCut(shortcut))
                    return true;
                // Refused: the command keeps the key it had rather than none.
                if (old)
                    command->SetShortCut(old);
                return false;
            };
        }
        if (THelpSystem* help = p->Help)
            deps.ShowHelp = [help](const QString& topic) { help->ShowTopic(topic); };
        dialog = new TfrParams(deps, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->ShowPage(TfrParams::TPage(page));
    // Modal for the program; the window's event loop goes on, so hot keys and
    // the clipboard keep working while it is open.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace tessaro
