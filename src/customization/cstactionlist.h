#pragma once
// The hub of the customization framework: the program's actions in their order,
// the shortcut dispatch over them, customization mode, and the settings the
// persistence and the bars read (registry keys, export folders, image lists).

#include "customization/actionicons.h"
#include "customization/cstaction.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace tessaro {

// Set while any action list is in customization mode. UI thread only.
bool CustomizationActive();
void SetCustomizationActive(bool active);

class TCSTActionList : public QObject {
    Q_OBJECT
public:
    explicit TCSTActionList(QObject* parent = nullptr);
    ~TCSTActionList() override;

    // Actions in list order: TCSTActions and plain QActions (a plain action is
    // matched by its own single shortcut). The list does not take ownership.
    void AddAction(QAction* action);
    void RemoveAction(QAction* action);
    int ActionCount() const { return int(m_actions.size()); }
    QAction* ActionAt(int index) const; // nullptr outside the range
    const QList<QPointer<QAction>>& Actions() const { return m_actions; }

    // First action whose object name equals `name` exactly; nullptr.
    QAction* FindAction(const QString& name) const;
    TCSTAction* FindCSTAction(const QString& name) const;
    // First action in list order holding `code`. A TCSTAction is skipped when
    // `groupIndex` and its Shortcuts().GroupIndex() are both not -1 and differ.
    QAction* FindActionByShortcut(quint16 code, int groupIndex = -1) const;

    // The dispatcher: offers `code` to the actions in list order; the first one
    // that holds it, is enabled after its update and executes takes it. False
    // while customizing, with DontProcessKeys, or when nobody took the key.
    bool IsShortCut(quint16 code);

    // Nested; only the outermost call switches the mode.
    void BeginCustomization(QObject* menu = nullptr);
    void EndCustomization();
    bool IsCustomizing() const { return m_customizing > 0; }
    QObject* CustomizationMenu() const { return m_customizationMenu; }

    // Captions starting with "%" through OnSubstituteMacros.
    QString SubstituteMacros(const QString& text);

    // Published settings.
    TCSTImageList* Images() const { return m_images; }
    void SetImages(TCSTImageList* list) { m_images = list; }
    TCSTImageList* ImagesDisabled() const { return m_imagesDisabled; }
    void SetImagesDisabled(TCSTImageList* list) { m_imagesDisabled = list; }
    TCSTImageList* VImages() const { return m_vImages; }
    void SetVImages(TCSTImageList* list) { m_vImages = list; }
    TCSTImageList* VImagesDisabled() const { return m_vImagesDisabled; }
    void SetVImagesDisabled(TCSTImageList* list) { m_vImagesDisabled = list; }
    TCSTAction* CustomizeAction() const { return m_customizeAction; }
    void SetCustomizeAction(TCSTAction* action) { m_customizeAction = action; }
    TCSTAction* SeparatorAction() const { return m_separatorAction; }
    void SetSeparatorAction(TCSTAction* action) { m_separatorAction = action; }
    QObject* ToolbarCtxMenu() const { return m_toolbarCtxMenu; }
    void SetToolbarCtxMenu(QObject* menu) { m_toolbarCtxMenu = menu; }
    bool DontProcessKeys() const { return m_dontProcessKeys; }
    void SetDontProcessKeys(bool on) { m_dontProcessKeys = on; }

    // The item-list collections and the status line live with the bars; the
    // list owns the two collections (deleted with it) and forgets the status
    // line when it goes away.
    QObject* ContextMenus() const { return m_contextMenus.get(); }
    void SetContextMenus(std::unique_ptr<QObject> menus);
    QObject* Toolbars() const { return m_toolbars.get(); }
    void SetToolbars(std::unique_ptr<QObject> toolbars);
    QObject* StatusLine() const { return m_statusLine; }
    void SetStatusLine(QObject* statusLine) { m_statusLine = statusLine; }

    QString RegKeyShortcuts, RegKeyToolbars, RegKeyContextMenus, RegKeyStatusLine;
    QString ShortcutsFileExt, ToolbarsFileExt, CtxMenusFileExt; // without the dot
    QString ShortcutsFileDir, ToolbarsFileDir, CtxMenusFileDir; // with trailing separator

    std::function<void(TCSTActionList*)> OnBeginCustomization;
    std::function<void(TCSTActionList*)> OnEndCustomization;
    std::function<void(TCSTActionList*, QString& text)> OnSubstituteMacros;

Q_SIGNALS:
    // After the mode was switched on / off: bars and the status line follow
    // (the menu is CustomizationMenu()). Dock updates around the switch are
    // the listeners' business.
    void customizationBegun(QObject* menu);
    void customizationEnded();

private:
    QList<QPointer<QAction>> m_actions;
    int m_customizing = 0;
    QPointer<QObject> m_customizationMenu;
    int m_savedDragDistance = -1;
    QPointer<TCSTImageList> m_images, m_imagesDisabled, m_vImages, m_vImagesDisabled;
    QPointer<TCSTAction> m_customizeAction, m_separatorAction;
    QPointer<QObject> m_toolbarCtxMenu;
    QPointer<QObject> m_statusLine;
    std::unique_ptr<QObject> m_contextMenus, m_toolbars;
    bool m_dontProcessKeys = false;
};

} // namespace tessaro
