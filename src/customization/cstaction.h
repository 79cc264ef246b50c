#pragma once
// The customizable action: a QAction (text = Caption, status tip = Hint, icon,
// enabled, checked, visible) plus what bars, menus and shortcut lists need.
//
// Handlers are plain function members named after their events, so that the
// main window can bind them to actions it finds by name. Menus and controls
// are passed as QObject* here: this library stays free of Qt Widgets, the
// widget side casts them.

#include "customization/cstshortcuts.h"

#include <QAction>
#include <QList>
#include <QPointer>

#include <functional>

namespace tessaro {

class TCSTActionList;
class TCSTAction;
class TCSTImageList;

// Ordinals are stored and compared; keep the order.
enum TCSTActionKind {
    akCustom,        // the application builds the control (OnUA... events)
    akNormal,        // push button / menu item
    akMenu,          // button that only opens Menu
    akDropDown,      // button with a drop-down arrow for Menu
    akComboAsNormal, // combo-style button whose face executes
    akCombo,         // combo-style button
    akSeparator,
};

enum TCSTActionOption {
    aoCanBeOnToolbar,
    aoCanBeInContextMenu,
    aoCanAdjustShortcuts,
    aoCanResizeControl,
    aoClientAlignedCtrl,
    aoCanBeOnStatusLine,
    aoNonAdjustable, // listed nowhere in the customization dialog, disabled while customizing
};
// A set of TCSTActionOption as bits (1 << option).
class TCSTActionOptions {
public:
    constexpr TCSTActionOptions() = default;
    constexpr TCSTActionOptions(std::initializer_list<TCSTActionOption> options) {
        for (TCSTActionOption o : options)
            m_bits |= 1u << o;
    }
    static constexpr TCSTActionOptions FromBits(quint32 bits) {
        TCSTActionOptions s;
        s.m_bits = bits;
        return s;
    }
    constexpr bool Has(TCSTActionOption o) const { return m_bits & (1u << o); }
    constexpr void Include(TCSTActionOption o) { m_bits |= 1u << o; }
    constexpr void Exclude(TCSTActionOption o) { m_bits &= ~(1u << o); }
    constexpr quint32 Bits() const { return m_bits; }
    friend constexpr bool operator==(TCSTActionOptions, TCSTActionOptions) = default;

private:
    quint32 m_bits = 0;
};

enum TCSTActionStyle { asIcon, asText, asBoth };
class TCSTActionStyles {
public:
    constexpr TCSTActionStyles() = default;
    constexpr TCSTActionStyles(std::initializer_list<TCSTActionStyle> styles) {
        for (TCSTActionStyle s : styles)
            m_bits |= 1u << s;
    }
    constexpr bool Has(TCSTActionStyle s) const { return m_bits & (1u << s); }
    constexpr void Include(TCSTActionStyle s) { m_bits |= 1u << s; }
    constexpr void Exclude(TCSTActionStyle s) { m_bits &= ~(1u << s); }
    constexpr quint32 Bits() const { return m_bits; }
    friend constexpr bool operator==(TCSTActionStyles, TCSTActionStyles) = default;

private:
    quint32 m_bits = 0;
};

enum TCSTMultiItemRelation { mirNone, mirRadioItems, mirCheckItems };

// What an item is built for.
enum TCSTInterfaceObject { ioToolbar, ioMenu };

struct TMultiItemParams {
    QString Hint;
    QString Caption;
    int ImageIndex = -1;
    qint32 Checked = 0; // 0 or -1
};

// The tie between one action and one item-list entry that made controls for it
// (one control per item number). The action calls the Is...Linked question
// before each Set...; the defaults answer the mirroring rules of the framework,
// an entry overrides the setters and ControlCount().
class TCSTActionLink {
public:
    explicit TCSTActionLink(TCSTAction* action = nullptr);
    virtual ~TCSTActionLink();
    TCSTActionLink(const TCSTActionLink&) = delete;
    TCSTActionLink& operator=(const TCSTActionLink&) = delete;

    TCSTAction* Action() const { return m_action; }
    void SetAction(TCSTAction* action);

    // Number of controls the entry made for the action.
    virtual int ControlCount() const { return 1; }

    // The platform link's part.
    virtual bool IsCaptionLinked() const;     // exactly one control
    virtual bool IsCheckedLinked() const;     // one control, list not customizing
    virtual bool IsEnabledLinked() const;     // always
    virtual bool IsHelpContextLinked() const; // always
    virtual bool IsHintLinked() const;        // MAItemCount is 1
    virtual bool IsImageIndexLinked() const;  // always
    virtual bool IsShortCutLinked() const;    // always
    virtual bool IsVisibleLinked() const;     // always
    virtual void SetCaption(const QString&) {}
    virtual void SetChecked(bool) {}
    virtual void SetEnabled(bool) {}
    virtual void SetHelpContext(int) {}
    virtual void SetHint(const QString&) {}
    virtual void SetImageIndex(int) {}
    virtual void SetShortCut(quint16) {} // first shortcut of the current list, 0 for none
    virtual void SetVisible(bool) {}

    // Its own part. The item setters ignore item numbers at or beyond ControlCount().
    virtual void SetItemCaption(int, const QString&) {}
    virtual void SetItemChecked(int, bool) {}
    virtual void SetItemHint(int, const QString&) {}
    virtual void SetItemImageIndex(int, int) {}
    virtual bool IsItemCountLinked() const; // the action's list is not customizing
    virtual bool IsRelationLinked() const;  // always
    virtual void ItemCountChanged() {}      // rebuild the entry
    virtual void ComponentRemoved(QObject*) {}
    virtual void RelationChanged() {} // rebuild the entry

    // Whether a bar button of the action is enabled: the action's state outside
    // customization; while customizing every adjustable action's button is.
    static bool ButtonEnabled(const TCSTAction& action);

private:
    friend class TCSTAction;
    TCSTAction* m_action = nullptr;
};

class TCSTAction : public QAction {
    Q_OBJECT
public:
    // Joins `list` (appended in list order) when given; `name` is the component
    // name FindAction and the stored customization use.
    explicit TCSTAction(TCSTActionList* list = nullptr, const QString& name = {});
    ~TCSTAction() override;

    TCSTActionList* ActionList() const;
    void SetActionList(TCSTActionList* list);
    QString Name() const { return objectName(); }

    // The platform action's published state (QAction underneath; setters that
    // change a value tell every link).
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    QString Hint() const { return statusTip(); }
    void SetHint(const QString& hint);
    // The stored category ("Edit", "Files browser", ...), and its name in the
    // user's language for the customization dialog.
    QString Category() const { return m_category; }
    QString CategoryCaption() const;
    void SetCategory(const QString& category) { m_category = category; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    TCSTActionKind Kind() const { return m_kind; }
    void SetKind(TCSTActionKind kind);
    TCSTActionOptions Options() const { return m_options; }
    void SetOptions(TCSTActionOptions options) { m_options = options; }
    TCSTActionStyles Styles() const { return m_styles; }
    void SetStyles(TCSTActionStyles styles) { m_styles = styles; }

    TCSTShortcuts& Shortcuts() { return m_shortcuts; }
    const TCSTShortcuts& Shortcuts() const { return m_shortcuts; }
    void SetShortcuts(const TCSTShortcuts& shortcuts) { m_shortcuts = shortcuts; }

    QObject* Menu() const { return m_menu; } // a QMenu on the widget side
    void SetMenu(QObject* menu) { m_menu = menu; }
    QObject* CtxMenu() const { return m_ctxMenu; }
    void SetCtxMenu(QObject* menu) { m_ctxMenu = menu; }
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index) { m_groupIndex = index; }
    bool AllowUpAll() const { return m_allowUpAll; }
    void SetAllowUpAll(bool allow) { m_allowUpAll = allow; }
    // Asks OnItemGetCount, which may change the stored count.
    int MAItemCount();
    int StoredMAItemCount() const { return m_maItemCount; }
    void SetMAItemCount(int count); // stays 1 on a separator
    TCSTMultiItemRelation MARelation() const { return m_maRelation; }
    void SetMARelation(TCSTMultiItemRelation relation);
    int MinClientWidth() const { return m_minClientWidth; }
    void SetMinClientWidth(int width) { m_minClientWidth = width; }

    // Run-time state of an execution.
    int ExecutingItemNo() const { return m_executingItemNo; }
    QObject* ExecutingForm() const { return m_executingForm; }
    QObject* ExecutingSender() const { return m_executingSender; }
    // Controls made for an akCustom action; nullptr for any other kind.
    QList<QPointer<QObject>>* ClientControls() { return m_clientControls.get(); }

    // Runs OnExecute, or the triggered() connections when there is no handler;
    // true when something handled it.
    bool Execute();
    // OnUpdate (true when assigned); while customizing only Enabled := true.
    bool Update();
    // Execute() with the item number, form and sender set meanwhile (also when it throws).
    bool ExecuteItem(int itemNo, QObject* form = nullptr, QObject* sender = nullptr);
    void GetItemParams(int itemNo, TMultiItemParams& params, TCSTInterfaceObject destination);
    TCSTImageList* GetImageList(bool vertical, bool disabled);
    QObject* GetItemMenu(int itemNo);
    // OnUAAdjustContextMenu; true when that event is assigned.
    virtual bool AdjustContextMenu(int itemNo, QObject* menuItem);

    // The entries showing this action; Part of the link's own bookkeeping.
    const QList<TCSTActionLink*>& Links() const { return m_links; }
    // Tells every link that a component went away (ComponentRemoved).
    void NotifyComponentRemoved(QObject* component);
    // Tells every link the current first shortcut (after the lists changed).
    void ShortcutsChanged();

    // Events; Sender is the action.
    std::function<void(TCSTAction*)> OnExecute;
    std::function<void(TCSTAction*)> OnUpdate;
    std::function<bool(TCSTAction*, QString& hint)> OnHint;
    std::function<void(TCSTAction*, int& count)> OnItemGetCount;
    std::function<void(TCSTAction*, int itemNo, TMultiItemParams&, TCSTInterfaceObject)>
        OnItemGetParams;
    std::function<void(TCSTAction*, int itemNo, QObject*& menu)> OnItemGetMenu;
    std::function<void(TCSTAction*, bool vertical, bool disabled, TCSTImageList*& list)>
        OnGetImageList;
    std::function<void(TCSTAction*, int itemNo, QObject* control)> OnUserCheckControl;
    std::function<void(TCSTAction*, int itemNo, QObject* menuItem)> OnUAAdjustContextMenu;
    std::function<void(TCSTAction*, QObject* owner, QObject* parent, int itemNo, int barSize,
                       QObject*& control)>
        OnUACreateClientCtrl;
    std::function<void(TCSTAction*, QObject* owner, QObject* parent, int itemNo, int barSize,
                       QObject*& control)>
        OnUAUpdateClientCtrl;
    std::function<void(TCSTAction*, QObject* owner, QObject* parent, int itemNo, QObject*& control,
                       TCSTActionStyle newStyle)>
        OnUAChangeClientCtrlStyle;
    std::function<void(TCSTAction*, int itemNo, bool vertical, bool& visible)>
        OnUAGetClientCtrlVisible;
    std::function<void(TCSTAction*, QObject* owner, QObject* parent, int itemNo,
                       Qt::Orientation oldOrientation, Qt::Orientation newOrientation,
                       QObject*& control)>
        OnUACheckClientCtrlOrientation;
    std::function<void(TCSTAction*, QObject* parent, int itemNo, Qt::Orientation current,
                       Qt::Orientation requested, int barSize, int& width, int& height)>
        OnUAGetClientCtrlSize;

private:
    friend class TCSTActionLink;
    friend class TCSTActionList;
    void AddLink(TCSTActionLink* link);
    void RemoveLink(TCSTActionLink* link);
    void PropagateChanged();

    QPointer<TCSTActionList> m_list; // cleared before the list's children go
    QString m_category;
    int m_imageIndex = -1;
    bool m_checked = false;
    int m_helpContext = 0;
    int m_tag = 0;
    TCSTActionKind m_kind = akNormal;
    TCSTActionOptions m_options{aoCanBeOnToolbar, aoCanBeInContextMenu, aoCanAdjustShortcuts};
    TCSTActionStyles m_styles{asIcon, asText, asBoth};
    TCSTShortcuts m_shortcuts{this};
    QPointer<QObject> m_menu;
    QPointer<QObject> m_ctxMenu;
    int m_groupIndex = 0;
    bool m_allowUpAll = false;
    int m_maItemCount = 1;
    TCSTMultiItemRelation m_maRelation = mirNone;
    int m_minClientWidth = 100;
    int m_executingItemNo = -1;
    QPointer<QObject> m_executingForm;
    QPointer<QObject> m_executingSender;
    std::unique_ptr<QList<QPointer<QObject>>> m_clientControls;
    QList<TCSTActionLink*> m_links;
    // What the links were last told, to tell them only changes.
    QString m_linkedCaption;
    QString m_linkedHint;
    bool m_linkedEnabled = true;
    bool m_linkedVisible = true;
};

} // namespace tessaro
