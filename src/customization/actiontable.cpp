#include "customization/actiontable.h"

#include "customization/actionicons.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "settings/config.h"

#include <QGuiApplication>

#include <cstring>

namespace tessaro {

namespace {

constexpr TCSTActionOptions kBarsOnly{aoCanBeOnToolbar, aoCanBeInContextMenu};

// Rows that differ from a plain command in more than the texts.
constexpr TActionDef Separator(TActionDef d) {
    d.Kind = akSeparator;
    d.Options = kBarsOnly;
    return d;
}
constexpr TActionDef MenuKind(TActionDef d) {
    d.Kind = akMenu;
    d.Options = kBarsOnly;
    return d;
}
constexpr TActionDef Items(TActionDef d, TCSTMultiItemRelation relation, int group, bool upAll) {
    d.MARelation = relation;
    d.GroupIndex = group;
    d.AllowUpAll = upAll;
    return d;
}
constexpr TActionDef Group(TActionDef d, int group) {
    d.GroupIndex = group;
    return d;
}
constexpr TActionDef Tagged(TActionDef d, int tag) {
    d.Tag = tag;
    return d;
}
constexpr TActionDef BarsOnly(TActionDef d) {
    d.Options = kBarsOnly;
    return d;
}

// clang-format off
constexpr TActionDef kActions[] = {
    {"acEDPaste", "Edit", "Paste fragment", "Paste fragment into last active application", 6, "", false},
    {"acEDCopy", "Edit", "Copy", "Place selection to clipboard", 11, "Ctrl+Ins;Ctrl+C", true},
    Separator({"_acSep", "", "----------", "", -1, "", false}),
    {"acGNShellOpen", "Clip", "Open", "Open using registered application", 10, "Shift+Enter", true},
    {"acGNProp", "Clip", "Properties ...", "Change properties of selected object", 9, "Alt+Enter", true},
    {"acGrNew", "Collection", "New Collection ...", "Create a new favorites collection", -1, "Shift+Ctrl+N", true},
    {"acDelete", "Edit", "Delete", "Delete selected object", 7, "Ctrl+Del", true},
    {"acHLPContents", "Help", "Help contents ...", "Call help contents", -1, "F1", true},
    {"acHLPWebSite", "Help", "Tessaro in Internet", "You are welcome on Norvane Software Web site", -1, "", false},
    {"acHLPFeddback", "Help", "Send a feedback ...", "Please send us your feedback ...", -1, "", false},
    {"acHLPSupport", "Help", "Support service ...", "Feel free to ask any questions about using of Tessaro", -1, "", false},
    {"acHLPAbout", "Help", "About ...", "Version information about Tessaro", -1, "", false},
    {"acGNShowHide", "View", "%12", "Restore or Minimize Tessaro", 20, "", false},
    Items({"acVWBrowser", "View", "Display Files Browser", "Display Files Browser window", -1, "", false}, mirCheckItems, 1, true),
    {"acVWBrShowTree", "View", "Show folders tree", "Show folders tree in Files Browser", -1, "", false},
    Group({"acVWClp", "View", "Display Clipboard Browser", "Display Clips Collections window", -1, "", false}, 2),
    {"acVWClpShowTree", "View", "Show collections tree", "Show collections tree in Clips Collections frame", -1, "", false},
    Group({"acVWPreview", "View", "Display Preview Window", "Display viewer window", -1, "", false}, 3),
    {"acVWFixViewer", "View", "View automatically", "Automatically preview selected objects", -1, "", false},
    {"acBRGoUp", "Files browser", "One level up", "Browse parent folder", 16, "Ctrl+PgUp", true},
    {"acBRGoRoot", "Files browser", "Go to root folder", "Browse root folder in active disk", 15, "Ctrl+/;Alt+/", true},
    {"acBRGoTo", "Files browser", "Browse folder ...", "Open any folder in Browser", -1, "Ctrl+G", true},
    Tagged({"acVWHSplit", "View", "Split frame horizontally", "Split active frame horizontally", -1, "", false}, 1),
    Tagged({"acVWVSplit", "View", "Split frame vertically", "Split active frame vertically", -1, "", false}, 0),
    {"acINSDate", "Edit", "Insert date ...", "Paste current date", 26, "Ctrl+D", true},
    {"acINSTime", "Edit", "Insert time ...", "Paste current time", 25, "Ctrl+T", true},
    {"acEDSelectAll", "Edit", "Select All", "Select all", -1, "Ctrl+A", true},
    {"acEDDeselect", "Edit", "Deselect", "Remove selection", -1, "", true},
    {"acVWRefresh", "View", "Refresh", "Refresh contents of active frame", 12, "Ctrl+R;F5", true},
    // The zoom keys start empty; the first load of the customization restores them.
    {"acZoomIn", "View", "Zoom in", "Zoom in viewing image", 13, "Ctrl++", false},
    {"acZoomOut", "View", "Zoom out", "Zoom out viewing image", 14, "Ctrl+_", false},
    {"acVWBar", "View", "Display Tessaro bar", "Display Tessaro bar at the left of window", -1, "", false},
    {"acRename", "Edit", "Rename", "Rename selected object", 8, "F2", true},
    BarsOnly(Items({"acVWToolbars", "View", "< toolbars list >", "Click to switch toolbar visibility", -1, "", false}, mirCheckItems, 15, false)),
    {"acGNPrint", "Clip", "Print", "Print clip or file", 27, "", false},
    {"acGNPrnsetup", "Clip", "Printer setup ...", "Setup printer", -1, "", false},
    {"acGNView", "Clip", "View", "View selected object", -1, "F4", true},
    {"acGNViewAs", "Clip", "View as ...", "View selected object with format conversion", -1, "Shift+F4", true},
    {"acGNSaveAs", "Clip", "Save as ...", "Save viewing clip into a file", 28, "", false},
    {"acEDCase", "Clip", "Change case ...", "Change case for selected clip", -1, "", false},
    {"acCLClear", "Collection", "Clear collection", "Clear selected collection", -1, "", false},
    {"acEDRestore", "Clip", "%136", "Move the clip back to the collection it was deleted from", 22, "", false},
    {"acEDBrowseFiles", "Clip", "Browse files", "Open files in Browser", -1, "", false},
    {"acEDCopyFiles", "Clip", "Copy files to ...", "Copy files to some folder", -1, "", false},
    {"acEDMoveFiles", "Clip", "Move files to ...", "Move files to some folder", -1, "", false},
    {"acGNParams", "Clip", "Preferences ...", "Setup preferences of Tessaro", -1, "", false},
    {"acGNShortcuts", "Clip", "Tessaro shortcuts ...", "Adjust Tessaro system shortcuts", -1, "", false},
    {"acGNCustomize", "Clip", "Customize ...", "Change menu, toolbars, shortcuts", -1, "", false},
    MenuKind({"acCLList", "Collection", "Active collection", "Collection list", -1, "", false}),
    {"acGNExit", "Clip", "E&xit", "Close Tessaro", 5, "Alt+X", true},
    {"acVWDTip", "View", "Display Tips and Tricks", "", -1, "", false},
    {"acVWMax", "View", "Maximize frame", "Maximize frame to full screen", -1, "Ctrl+F5", true},
    {"acVWLang", "View", "< languages list >", "", -1, "", false},
    {"acHLPContext", "Help", "What's this?", "Click a control to see its help", -1, "Shift+F1", true},
    {"acGNPause", "Clip", "Pause capturing", "Stop capturing the clipboard until switched on again (incognito)", -1, "", false},
};
// clang-format on

} // namespace

std::span<const TActionDef> ActionTable() {
    return kActions;
}

const TActionDef* FindActionDef(const char* name) {
    for (const TActionDef& d : kActions)
        if (std::strcmp(d.Name, name) == 0)
            return &d;
    return nullptr;
}

void CreateActions(TCSTActionList& list) {
    const bool withIcons = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    for (const TActionDef& d : kActions) {
        auto* a = new TCSTAction(&list, QString::fromLatin1(d.Name));
        a->SetCategory(QString::fromUtf8(d.Category));
        a->SetCaption(QString::fromUtf8(d.Caption));
        a->SetHint(QString::fromUtf8(d.Hint));
        a->SetKind(d.Kind);
        a->SetOptions(d.Options);
        a->SetMARelation(d.MARelation);
        a->SetGroupIndex(d.GroupIndex);
        a->SetAllowUpAll(d.AllowUpAll);
        a->SetTag(d.Tag);
        a->SetImageIndex(d.ImageIndex);
        if (withIcons && d.ImageIndex >= 0)
            a->setIcon(ActionIcon(d.ImageIndex));
        a->Shortcuts().SetDefAsText(QString::fromLatin1(d.DefShortcuts));
        if (d.ShortcutsAtStart)
            a->Shortcuts().SetAsText(QString::fromLatin1(d.DefShortcuts));
    }
    list.SetSeparatorAction(list.FindCSTAction(QStringLiteral("_acSep")));
    list.SetCustomizeAction(list.FindCSTAction(QStringLiteral("acGNCustomize")));
}

namespace {

const char* const kContextMenus[][3] = {
    {"cpmCLPGroups", "Groups context menu", "acGNProp"},
    {"cpmCLPText", "Text clips context menu", "acEDPaste"},
    {"cpmCLPBinary", "Binary clips context menu", "acEDPaste"},
    {"cpmCLPFiles", "Files clips context menu", "acEDPaste"},
    {"cpmCLPGr", "Graphics clips context menu", "acEDPaste"},
    {"cpmCLPRTF", "RTF clips context menu", "acEDPaste"},
    {"cpmPRRtf", "RTF viewer context menu", "acEDPaste"},
    {"cpmPRASCII", "ASCII viewer context menu", "acEDPaste"},
    {"cpmPRGr", "Graphics viewer context menu", "acEDPaste"},
    {"cpmTray", "System tray menu", "acGNShowHide"},
    {"cpmToolbars", "Toolbars context menu", "acGNCustomize"},
};

QString productKey(const char* sub) {
    return TConfig::ProductKey + QLatin1Char('\\') + QLatin1String(sub);
}

} // namespace

void CreateMainCustomization(TCSTActionList& list, QObject& owner) {
    list.RegKeyShortcuts = productKey("Shortcuts");
    list.RegKeyToolbars = productKey("Toolbars");
    list.RegKeyContextMenus = productKey("CtxMenus");
    list.RegKeyStatusLine = productKey("StatusLine");
    list.ShortcutsFileExt = QStringLiteral("NVShortcuts");
    list.ToolbarsFileExt = QStringLiteral("NVToolbars");
    list.CtxMenusFileExt = QStringLiteral("NVCtxMenus");

    for (const char* dock : {"CSTDock1", "CSTDock2", "CSTDock3", "CSTDock4"})
        new TCSTDock(QString::fromLatin1(dock), &owner);
    for (const auto& m : kContextMenus) {
        auto* menu = new TCSTContextMenu(QString::fromLatin1(m[0]), &owner);
        ContextMenusOf(list).Add(QString::fromLatin1(m[1]), menu);
        menu->SetDefaultAction(list.FindCSTAction(QString::fromLatin1(m[2])));
    }
    list.SetToolbarCtxMenu(owner.findChild<TCSTContextMenu*>(QStringLiteral("cpmToolbars")));
    const TCTBOptions permanent = ctoBit(ctoCustomizeable) | ctoBit(ctoStoreInReg) |
                                  ctoBit(ctoPermanent) | ctoBit(ctoCanChangeProps);
    auto* menuBar = new TCSTToolbar(QStringLiteral("ctbMenu"), &owner);
    menuBar->SetCaption(QStringLiteral("Main menu"));
    menuBar->SetOptions(permanent | ctoBit(ctoMainMenu));
    menuBar->SetDefStyle(asText);
    menuBar->SetHost(QStringLiteral("CSTDock2"));
    auto* mainBar = new TCSTToolbar(QStringLiteral("ctbMain"), &owner);
    mainBar->SetCaption(QStringLiteral("Main toolbar"));
    mainBar->SetOptions(permanent);
    mainBar->SetHost(QStringLiteral("CSTDock2"));
    mainBar->DockRow = 1;
    ToolbarsOf(list).Add(menuBar);
    ToolbarsOf(list).Add(mainBar);
    // The window's status line: it takes the entries of actions meant for it.
    auto* statusLine = new TCSTPanel(QStringLiteral("CSTStatusLine"), &owner);
    statusLine->SetCSTActionList(&list);
    statusLine->StatusLine = true;
    list.SetStatusLine(statusLine);
}

} // namespace tessaro
