#pragma once
// Every command of the main window as data: name, category, caption and hint
// (the English texts; form translation replaces them by "name.Caption" and
// "name.Hint"), image index, default shortcuts and the framework settings.
// The main window creates the actions from this table and binds its handlers
// by name.

#include "customization/cstaction.h"

#include <span>

namespace tessaro {

class TCSTActionList;

struct TActionDef {
    const char* Name;
    const char* Category;     // "" for none
    const char* Caption;      // "%12": language string 12
    const char* Hint;         // "" for none
    int ImageIndex;           // -1 for none
    const char* DefShortcuts; // DefAsText, "" for none
    bool ShortcutsAtStart;    // the current list starts as the default too
    TCSTActionKind Kind = akNormal;
    TCSTActionOptions Options{aoCanBeOnToolbar, aoCanBeInContextMenu, aoCanAdjustShortcuts};
    TCSTMultiItemRelation MARelation = mirNone;
    int GroupIndex = 0;
    bool AllowUpAll = false;
    int Tag = 0;
};

// In list order.
std::span<const TActionDef> ActionTable();
const TActionDef* FindActionDef(const char* name);

// Creates every action of the table in `list` (parented to it), in table
// order, and sets the list's separator and customize actions. With a
// QGuiApplication running the actions also get their icons (ActionIcon).
void CreateActions(TCSTActionList& list);

// The rest of the main window's customization, around the actions created
// above: the registry keys and export-file extensions of the list, the four
// docks, the eleven context menus with their default actions and the toolbars'
// context menu, and the permanent menu bar and main toolbar, all owned by
// `owner`. The export-file folders and the images are the caller's.
void CreateMainCustomization(TCSTActionList& list, QObject& owner);

} // namespace tessaro
