#pragma once
// The customization dialog: the toolbars (shown, their properties, import and
// export), the actions by category, the keyboard shortcuts (assign, remove,
// defaults, import and export) and the status line's elements. While it is
// open the action list is in customization mode; closing it stores the
// shortcuts and the bars and ends the mode.

#include "settings/ui/hotkeyedit.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace tessaro {

class TCSTAction;
class TCSTActionList;
class TCSTButton;
class TCSTCtxMenuEditor;
class TCSTEditableBar;
class TCSTItem;
class TCSTImageList;
class TCSTPersistence;
class TCSTToolbar;

class TfrCSTSetup : public QDialog {
    Q_OBJECT
public:
    // The pages to show, as a mask.
    enum : int {
        pmToolbars = 1,
        pmToolbarsCustomization = 2,
        pmContextMenus = 4,
        pmKeyboard = 8,
        pmStatusLine = 16,
    };
    // Begins customization mode on `list`; the dialog deletes itself on close.
    TfrCSTSetup(TCSTActionList& list, TCSTPersistence& store, int pageMask, QWidget* owner);
    ~TfrCSTSetup() override;

    // Asks for a file to load (`save` false: it must exist) or to save (asks
    // before overwriting). Empty: cancelled. Tests answer it themselves.
    std::function<QString(bool save, const QString& filter, const QString& folder)> AskFileName;
    // The program's error display (a load that fails, an eighth shortcut).
    std::function<void(const QString& message)> ShowError;
    // The two tooltip switches changed: the program applies them at once.
    std::function<void(bool tooltips, bool shortcutsInTooltips)> OnTooltipsChanged;
    // Asks the properties of a toolbar (caption, full size); false: cancelled.
    std::function<bool(TCSTToolbar* toolbar)> EditToolbarProperties;
    // Makes a user toolbar (shown, floating) and returns it; nullptr.
    std::function<TCSTToolbar*()> NewToolbar;
    // Deletes a user toolbar with its window; false when it may not go.
    std::function<bool(TCSTToolbar* toolbar)> DeleteToolbar;
    // Shows or hides a bar (the window showing it follows).
    std::function<void(TCSTToolbar* toolbar, bool visible)> ShowToolbar;
    // After the toolbars and the status line were loaded from a file.
    std::function<void()> OnToolbarsLoaded;
    void SetTooltipFlags(bool tooltips, bool shortcutsInTooltips);

    // The toolbars page refills itself after imports; the program calls this
    // after it showed or hid a bar by other means.
    void RefillToolbars();

    QPushButton* btClose;
    QTabWidget* pcPages;

    QWidget* tsToolbars;
    QLabel* lbToolbars;
    QListWidget* clbToolbars;
    QPushButton* btTBNew;
    QPushButton* btTBProps;
    QPushButton* btTBDelete;
    QPushButton* btTBLoad;
    QPushButton* btTBSave;
    QCheckBox* cbShowTooltips;
    QCheckBox* cbShortcutsInTooltips;

    QWidget* tsCommands;
    QLabel* lbTBCategories;
    QListWidget* lbxTBCategories;
    QLabel* lbTBActions;
    QListWidget* lbxTBActions;
    QGroupBox* gbTBDescription;
    QLabel* lbTBDescription;

    QWidget* tsCtxMenus;
    QLabel* lbCtxMenu;
    QComboBox* cbCtxMenus;
    QPushButton* btCMLoad;
    QPushButton* btCMSave;
    QLabel* lbCMCategories;
    QListWidget* lbxCMCategories;
    QLabel* lbCMActions;
    QListWidget* lbxCMActions;
    QGroupBox* gbCMDescription;
    QLabel* lbCMDescription;
    // Shows the menu chosen in the combo box for editing, beside the dialog.
    TCSTCtxMenuEditor* CtxMenuEditor;

    QWidget* tsKeyboard;
    QLabel* lbKBCategories;
    QComboBox* cbKBCategories;
    QLabel* lbKBActions;
    QListWidget* lbxKBActions;
    QGroupBox* gbKBDescription;
    QLabel* lbKBDescription;
    QLabel* lbNewShortcut;
    THotKeyEdit* hkNewShortcut;
    QLabel* lbAssignedTo;
    QLabel* lbAssignedName;
    QLabel* lbCurrentShortcuts;
    QListWidget* lbxCurrentShortcuts;
    QPushButton* btAssign;
    QPushButton* btRemove;
    QPushButton* btSetDefault;
    QPushButton* btKBLoad;
    QPushButton* btKBSave;

    QWidget* tsStatusLine;
    QLabel* lbElements;
    QTreeWidget* lvElements;

    // The object menu of a bar, and of a button on it, while customizing.
    QMenu* pmToolObject;
    QAction* miNewSubmenu;
    QAction* miSubmenuProps;
    QAction* miDelete;
    QAction* miStyleDefault;
    QAction* miStyleIcon;
    QAction* miStyleText;
    QAction* miStyleBoth;
    QAction* miStartGroup;
    QMenu* miDefStyle;
    QAction* miDefStyleIcon;
    QAction* miDefStyleText;
    QAction* miDefStyleBoth;
    QAction* miProperties;
    // The button the object menu was opened on; none on a bar's free area.
    QPointer<TCSTButton> TargetButton;
    // Finds the bar and button at `globalPos` and sets the menu's items for
    // them (what is enabled, visible and checked). Runs before every popup.
    void PrepareObjectMenu(const QPoint& globalPos);

    // The action chosen on the keyboard page; nullptr.
    TCSTAction* SelectedKeyboardAction() const;
    // What "&Assign" does with the typed shortcut; false when nothing changed.
    bool AssignShortcut();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildToolbarsPage();
    void buildCommandsPage();
    void buildCtxMenusPage();
    void showCMCategory();
    // Commits the edit of the menu chosen so far and edits the chosen one.
    void ctxMenuChosen();
    // Commits (when asked) and hides the context menu editor.
    void closeCtxMenuEditor(bool commit);
    void buildKeyboardPage();
    void buildStatusLinePage();
    void buildObjectMenu();
    // The entry of the object menu's target button; nullptr when it is gone.
    TCSTItem* targetEntry() const;
    void setTargetStyle(int style);
    void setOwnerDefStyle(int style);
    void deleteTarget();
    void toggleTargetGroup();
    void targetBarProperties();
    void newSubmenu();
    void submenuProperties();
    void keepAboveEditor(QDialog& dialog) const;
    void fillCategories();
    void showTBCategory();
    void showKBCategory();
    void kbActionChosen();
    void refreshCurrentShortcuts();
    void shortcutTyped();
    void updateKeyboardButtons();
    void removeShortcut();
    void setDefaultShortcuts();
    void tbPropsClicked();
    void tbNewClicked();
    void tbDeleteClicked();
    void updateToolbarButtons();
    // The toolbar's properties asked; true when confirmed.
    bool askToolbarProperties(TCSTToolbar* toolbar);
    void toolbarChecked(int row);
    // Load / save of one kind of file (0 shortcuts, 2 toolbars), with the
    // extension appended to a name that has none.
    void loadFile(int kind);
    void saveFile(int kind);
    QList<TCSTToolbar*> toolbars() const;
    void report(const QString& message);

    TCSTActionList& m_list;
    TCSTPersistence& m_store;
    // The list may go first when the program ends with the dialog open.
    QPointer<QObject> m_listAlive;
    bool m_customizing = false;
    bool m_refilling = false;
    // The bar the object menu was opened on.
    QPointer<QWidget> m_objectBar;
    TCSTEditableBar* m_objectEdit = nullptr;
};

// The toolbar properties dialog: its caption and whether it fills its row.
class TfrTBProp : public QDialog {
    Q_OBJECT
public:
    explicit TfrTBProp(TCSTToolbar& toolbar, QWidget* parent = nullptr);
    QLabel* lbCaption;
    QLineEdit* edCaption;
    QCheckBox* cbFullSize;
    QPushButton* btOk;
    QPushButton* btCancel;
    // Writes the fields into the toolbar.
    void Apply();

private:
    TCSTToolbar& m_toolbar;
};

// The properties of a sub menu entry: its caption and its icon from the
// program's pictures (none chosen: no icon).
class TfrCSTSubmenuProps : public QDialog {
    Q_OBJECT
public:
    TfrCSTSubmenuProps(const QString& caption, int imageIndex, TCSTImageList* images,
                       QWidget* parent = nullptr);
    QLabel* lbCaption;
    QLineEdit* edCaption;
    QLabel* lbIcons;
    QListWidget* lvIcons;
    QPushButton* btOk;
    QPushButton* btCancel;
    QString Caption() const;
    // The chosen picture's index; -1 for none.
    int ImageIndex() const;
};

} // namespace tessaro
