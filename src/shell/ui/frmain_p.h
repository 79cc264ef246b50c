#pragma once
// What the main window's implementation files share.

#include "clips/clipgroup.h"
#include "customization/cstpersistence.h"
#include "shell/ui/frmain.h"

#include <QPointer>

#include <memory>

class QMenu;
class QTimer;
class QVBoxLayout;

namespace tessaro {

class TCSTImageList;
class TCSTMenuBarBehaviour;
class TCSTPanelWindow;
class TExRegistry;
class THelpSystem;
class TTipsPanel;
class TTrayIcon;

struct TfrMain::Private {
    std::unique_ptr<TClipServices> ClipServices;
    std::unique_ptr<TCSTPersistence> Store;
    TCSTImageList* Images = nullptr;
    TTrayIcon* Tray = nullptr;
    TTipsPanel* Tips = nullptr;
    THelpSystem* Help = nullptr;
    QMenu* ActColl = nullptr;     // pmActColl
    QMenu* TabPosition = nullptr; // pmPC: made with the window, so that its texts are translated
    QTimer* IdleTimer = nullptr;
    // The frame that opened the context menu being shown: its commands
    // address that frame until another menu opens or the focus moves.
    QPointer<THForm> MenuForm;
    bool MenuBarBuilt = false;
    TCSTMenuBarBehaviour* MenuBar = nullptr;
    QPointer<TCSTPanelWindow> StatusPanel; // the status line's customizable entries
};

} // namespace tessaro
