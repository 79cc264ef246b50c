/*
 * Makes and keeps up to date the controls that stand for bar entries and menu items: buttons for
 * button kinds and sub-item lists, sunken bevels for separators, and controls from an action's
 * client callbacks for custom kinds. CreateItemControl makes a control and adds it to the item.
 * UpdateItemControl, ApplyItemStyle and ApplyItemOrientation find a control at the item number
 * minus the item's first number, then rebind, restyle or replace it. The Link methods carry
 * changes in action state onto menu items and buttons, and menu items follow them only while
 * m_followsAction is set. Each button keeps its action and item number as dynamic properties, its
 * click and press handlers hold the action through a QPointer, and MakeChevron builds the overflow
 * button whose texts are read again at each language change.
 */
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenubar.h"
#include "customization/ui/csttoolbarwindow.h"

#include "customization/actionicons.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/customizationtexts.h"

#include <QAccessible>
#include <QKeySequence>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace tessaro {

// ---- TCSTMenuItem ----

TCSTMenuItem::TCSTMenuItem(QObject* parent) : QAction(parent) {}

void TCSTMenuItem::SetCaption(const QString& caption) {
    m_caption = caption;
    updateText();
}

void TCSTMenuItem::SetShortCut(quint16 code) {
    m_shortCut = code;
    updateText();
}

// Caption and key text are joined by a tab, so "&Save" with keys "Ctrl+S" becomes "&Save\tCtrl+S".
// An empty key text leaves the caption alone, and a separator keeps no text.
void TCSTMenuItem::updateText() {
    if (isSeparator())
        return;
    const QString keys = ShortCutToText(m_shortCut);
    // QMenu draws what follows the tab in the shortcut column.
    setText(keys.isEmpty() ? m_caption : m_caption + QLatin1Char('\t') + keys);
}

void TCSTMenuItem::SetImage(TCSTImageList* images, int index) {
    m_images = images;
    m_imageIndex = index;
    updateIcon();
}

void TCSTMenuItem::SetShowImage(bool on) {
    m_showImage = on;
    updateIcon();
}

void TCSTMenuItem::updateIcon() {
    // Any missing condition clears the icon, so turning pictures off or losing the list leaves no
    // stale icon behind.
    if (m_showImage && m_images && m_imageIndex >= 0)
        setIcon(m_images->Icon(m_imageIndex));
    else
        setIcon(QIcon());
}

void TCSTMenuItem::SetDefault(bool on) {
    QFont f = font();
    // A default item is shown in bold; turning it off only clears the bold flag.
    f.setBold(on);
    setFont(f);
}

void TCSTMenuItem::LinkCaption(const QString& caption) {
    if (m_followsAction && !isSeparator())
        SetCaption(ShownCaption(m_entry ? m_entry->CSTAction() : nullptr, caption));
}

// The item is made checkable on the first checked state and never made uncheckable again, so once
// checked it keeps its check mark space.
void TCSTMenuItem::LinkChecked(bool checked) {
    if (!m_followsAction || isSeparator())
        return;
    if (checked && !isCheckable())
        setCheckable(true);
    setChecked(checked);
}

void TCSTMenuItem::LinkEnabled(bool enabled) {
    if (m_followsAction)
        setEnabled(enabled);
}

void TCSTMenuItem::LinkHint(const QString& hint) {
    if (m_followsAction && !isSeparator())
        setStatusTip(hint);
}

void TCSTMenuItem::LinkImageIndex(int index) {
    if (m_followsAction && !isSeparator()) {
        // The index is stored even without an image list; updateIcon decides whether anything is
        // shown.
        m_imageIndex = index;
        updateIcon();
    }
}

void TCSTMenuItem::LinkShortCut(quint16 code) {
    // Only the entry's first item shows the action's keys; a menu item with a
    // sub menu never does.
    if (m_followsAction && !isSeparator() && !menu() && m_entry &&
        m_entry->IndexOfControl(this) == 0)
        SetShortCut(code);
}

void TCSTMenuItem::LinkVisible(bool visible) {
    if (!m_followsAction)
        return;
    // Separators around it are sorted out again when its menu opens.
    setVisible(visible);
}

// ---- TCSTButton ----

TCSTButton::TCSTButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

void TCSTButton::SetCaption(const QString& caption) {
    m_caption = caption;
    setText(caption);
    // The accessible name leaves out the mnemonic marks. While the bar handles mnemonics, the
    // button has no shortcut of its own.
    setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    if (m_barMnemonic)
        setShortcut(QKeySequence());
    updateFace();
}

void TCSTButton::SetBarHandlesMnemonic(bool on) {
    m_barMnemonic = on;
    // QKeySequence::mnemonic gives Alt plus the letter after an ampersand, so "&Open" yields
    // Alt+O.
    setShortcut(on ? QKeySequence() : QKeySequence::mnemonic(text()));
}

void TCSTButton::SetImages(TCSTImageList* images, TCSTImageList* disabled) {
    m_images = images;
    m_disabledImages = disabled;
    SetImageIndex(m_imageIndex);
}

void TCSTButton::SetImageIndex(int index) {
    m_imageIndex = index;
    // QIcon's own disabled mode serves when no separate disabled list exists.
    setIcon(HasImage() ? m_images->Icon(index) : QIcon());
    updateFace();
}

bool TCSTButton::HasImage() const {
    return m_images && m_imageIndex >= 0 && m_imageIndex < m_images->Count();
}

void TCSTButton::SetFace(bool noCaption, bool noGlyph) {
    m_noCaption = noCaption;
    m_noGlyph = noGlyph;
    updateFace();
}

void TCSTButton::updateFace() {
    const bool glyph = HasImage() && !m_noGlyph;
    const bool caption = !m_caption.isEmpty() && !m_noCaption;
    // A picture with a caption puts the text beside the icon, and a picture alone shows only the
    // icon. Every other case, including neither, falls back to text only.
    if (glyph && caption)
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    else if (glyph)
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    else
        setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void TCSTButton::SetDropDown(bool mark, bool wholeFaceOpensMenu) {
    m_dropDown = mark;
    m_menuButton = wholeFaceOpensMenu;
    // Without a mark the button pops nothing on a click. With a mark, a whole-face menu opens at
    // once; otherwise the button is split and only ArrowPart opens the menu.
    if (!mark)
        setPopupMode(QToolButton::DelayedPopup);
    else
        setPopupMode(wholeFaceOpensMenu ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
}

void TCSTButton::LinkCaption(const QString& caption) {
    SetCaption(ShownCaption(m_entry ? m_entry->CSTAction() : nullptr, caption));
}

void TCSTButton::LinkChecked(bool checked) {
    if (checked && !isCheckable())
        setCheckable(true);
    setChecked(checked);
}

void TCSTButton::LinkEnabled(bool) {
    // The action's state outside customization, else its adjustability.
    if (m_entry && m_entry->CSTAction())
        setEnabled(TCSTActionLink::ButtonEnabled(*m_entry->CSTAction()));
}

void TCSTButton::LinkHint(const QString& hint) {
    setToolTip(hint);
    setStatusTip(hint);
}

void TCSTButton::LinkImageIndex(int index) {
    SetImageIndex(index);
}

void TCSTButton::LinkVisible(bool visible) {
    // A button placed on a bar through m_barAction is shown and hidden through that action rather
    // than directly.
    if (m_barAction)
        m_barAction->setVisible(visible);
    else
        setVisible(visible);
}

// ---- TCSTBevel ----

TCSTBevel::TCSTBevel(QWidget* parent) : QFrame(parent) {
    setFrameShadow(QFrame::Sunken);
    SetBar(22, Qt::Horizontal);
}

void TCSTBevel::SetBar(int barSize, Qt::Orientation orientation) {
    // A line across the bar: 4 wide on a horizontal bar, 4 high on a vertical one.
    if (orientation == Qt::Horizontal) {
        // The constructor's default is a 22-pixel horizontal bar, until the bar calls SetBar with
        // its own size.
        setFrameShape(QFrame::VLine);
        setFixedSize(4, barSize);
    } else {
        setFrameShape(QFrame::HLine);
        setFixedSize(barSize, 4);
    }
}

// ---- Bar entry operations ----

namespace {

bool buttonKind(TCSTActionKind k) {
    // This test depends on the enum's order: every kind from akNormal through akCombo counts as a
    // button.
    return k >= akNormal && k <= akCombo;
}

QWidget* asWidget(QObject* o) {
    return o && o->isWidgetType() ? static_cast<QWidget*>(o) : nullptr;
}

TCSTActionList* ownerList(const TCSTItem& item) {
    TCSTItemListOwner* owner = item.Owner();
    // Null when the item has no owner.
    return owner ? owner->OwnerActionList() : nullptr;
}

// A click runs the action for the item number the button was made for, and a
// drop-down request asks for that item's menu. The button holds on to neither
// its entry nor the action: either may go first, or the entry may list another
// widget's controls by now.
// Down states as the action reports them after a click: Qt toggled the
// clicked button on its own, and radio items of the action may have moved.
void syncDownStates(QWidget* bar, TCSTAction* a) {
    // Only direct, checkable buttons whose "tessaroAction" property is this action are updated,
    // each from the Checked value for its own "tessaroItemNo".
    const QList<TCSTButton*> buttons = bar->findChildren<TCSTButton*>(Qt::FindDirectChildrenOnly);
    for (TCSTButton* b : buttons) {
        if (!b->isCheckable() || qvariant_cast<QObject*>(b->property("tessaroAction")) != a)
            continue;
        TMultiItemParams p;
        a->GetItemParams(b->property("tessaroItemNo").toInt(), p, ioToolbar);
        b->setChecked(p.Checked != 0);
    }
}

void routeClicks(TCSTButton* b, TCSTAction* action, int itemNo) {
    // Both the action and the bar are checked again after ExecuteItem. If the running item removed
    // either, the down states are not synced. Using b as the connection context ends the
    // connection along with the button.
    QPointer<TCSTAction> a(action);
    QObject::connect(b, &QToolButton::clicked, b, [a, b, itemNo] {
        if (!a)
            return;
        QPointer<QWidget> bar(b->parentWidget());
        a->ExecuteItem(itemNo, b->window(), b);
        if (a && bar)
            syncDownStates(bar, a);
    });
}

void routeDropDown(TCSTButton* b, TCSTAction* action, int itemNo) {
    // Qt opens the menu before it reports the press: the menu known now is
    // set at once, a later one at the next press.
    if (auto* m = qobject_cast<QMenu*>(action->GetItemMenu(itemNo)))
        b->setMenu(m);
    QPointer<TCSTAction> a(action);
    QObject::connect(b, &QToolButton::pressed, b, [a, b, itemNo] {
        // A press does nothing once the action is gone or DropDownMark() is false. Otherwise it
        // fetches the menu again, which covers a menu made after binding.
        if (!a || !b->DropDownMark())
            return;
        if (auto* m = qobject_cast<QMenu*>(a->GetItemMenu(itemNo)))
            b->setMenu(m);
    });
}

void registerClientControl(TCSTAction* a, QObject* control) {
    QList<QPointer<QObject>>* clients = a->ClientControls();
    // Without a client list, or without a control, nothing is registered. A control already in the
    // list is not added twice, so repeated replacement does not connect destroyed twice.
    if (!clients || !control)
        return;
    for (const QPointer<QObject>& c : *clients)
        if (c == control)
            return;
    clients->append(control);
    // The entry's link hears of the control's end through the action.
    QObject::connect(control, &QObject::destroyed, a,
                     [a](QObject* gone) { a->NotifyComponentRemoved(gone); });
}

// Sets up `b` for the entry's action and item number.
void bindButton(TCSTButton* b, TCSTItem& item, int itemNo, int barSize) {
    // The item's action must be set, since it is dereferenced at once. Image lists are picked by
    // orientation, one list for enabled pictures and one for disabled.
    TCSTAction* a = item.CSTAction();
    b->SetEntry(&item);
    TMultiItemParams p;
    a->GetItemParams(itemNo, p, ioToolbar);
    const Qt::Orientation o = b->Orientation();
    b->SetImages(a->GetImageList(o == Qt::Vertical, false),
                 a->GetImageList(o == Qt::Vertical, true));
    b->SetCaption(ShownCaption(a, p.Caption));
    b->LinkHint(p.Hint);
    b->SetImageIndex(p.ImageIndex);
    b->setVisible(a->Visible());
    b->LinkEnabled(a->Enabled());
    const TCSTActionKind k = a->Kind();
    const bool combo = k == akComboAsNormal || k == akCombo;
    b->SetDropDown(k != akNormal, k == akMenu);
    b->SetCombo(combo);
    // Check and radio relations always make the button checkable. With no relation it is checkable
    // only while the item is currently checked.
    switch (a->MARelation()) {
    case mirCheckItems:
    case mirRadioItems:
        b->setCheckable(true);
        break;
    case mirNone:
        b->setCheckable(p.Checked != 0);
        break;
    }
    b->setChecked(p.Checked != 0);
    // syncDownStates reads these properties to match buttons to an action and an item number.
    b->setProperty("tessaroAction", QVariant::fromValue<QObject*>(a));
    b->setProperty("tessaroItemNo", itemNo);
    b->setProperty("tessaroGroupIndex", a->GroupIndex());
    b->setProperty("tessaroAllowUpAll", a->AllowUpAll());
    if (o == Qt::Horizontal)
        b->setFixedHeight(barSize);
    else
        b->setFixedWidth(barSize);
}

void routeButton(TCSTButton* b, TCSTItem& item, int itemNo) {
    // All earlier handlers are dropped first, so rebinding the same button does not stack click or
    // press handlers.
    QObject::disconnect(b, &QToolButton::clicked, nullptr, nullptr);
    QObject::disconnect(b, &QToolButton::pressed, nullptr, nullptr);
    const TCSTActionKind k = item.CSTAction()->Kind();
    // Normal and combo kinds run on click, and every kind except akNormal routes drop-downs. A
    // menu kind only opens its menu, while combo kinds do both.
    if (k == akNormal || k == akComboAsNormal || k == akCombo)
        routeClicks(b, item.CSTAction(), itemNo);
    if (k != akNormal)
        routeDropDown(b, item.CSTAction(), itemNo);
}

TCSTButton* newButton(TCSTItem& item, QWidget* parent, int itemNo, int barSize) {
    auto* b = new TCSTButton(parent);
    b->SetEntry(&item);
    // A sub-item list button takes its pictures from the owner list and always opens its menu from
    // the whole face.
    if (item.HasSubItemList()) {
        b->SetCaption(item.SubItemListCaption());
        if (TCSTActionList* list = ownerList(item))
            b->SetImages(list->Images(), list->ImagesDisabled());
        b->SetImageIndex(item.SubItemListImageIndex());
        b->SetDropDown(true, true);
        b->setFixedHeight(barSize);
        return b;
    }
    bindButton(b, item, itemNo, barSize);
    routeButton(b, item, itemNo);
    return b;
}

} // namespace

bool CreateItemControl(TCSTItem& item, QObject* owner, QWidget* parent, int barSize, int itemNo,
                       QObject** control) {
    // Returns whether a control was made, and stores it in *control even when it is null. A custom
    // kind without a create callback makes nothing, and the check callback still runs, with a null
    // control.
    QObject* made = nullptr;
    TCSTAction* a = item.CSTAction();
    if (item.HasSubItemList()) {
        made = newButton(item, parent, itemNo, barSize);
    } else if (a) {
        const TCSTActionKind k = a->Kind();
        if (buttonKind(k)) {
            made = newButton(item, parent, itemNo, barSize);
        } else if (k == akSeparator) {
            auto* bevel = new TCSTBevel(parent);
            // The bevel starts out horizontal; ApplyItemOrientation turns it for a vertical bar.
            bevel->SetBar(barSize, Qt::Horizontal);
            made = bevel;
        } else if (k == akCustom && a->OnUACreateClientCtrl) {
            a->OnUACreateClientCtrl(a, owner, parent, itemNo, barSize, made);
            registerClientControl(a, made);
            if (QWidget* w = asWidget(made))
                w->setProperty("tessaroHelpContext", a->HelpContext());
        }
    }
    if (made)
        item.AddControl(made);
    if (a && a->OnUserCheckControl)
        a->OnUserCheckControl(a, itemNo, made);
    if (control)
        *control = made;
    return made != nullptr;
}

void UpdateItemControl(TCSTItem& item, QObject* owner, QWidget* parent, int barSize,
                       Qt::Orientation orientation, int itemNo) {
    TCSTAction* a = item.CSTAction();
    // With FirstItemNo 3 and itemNo 5 the index is 2, which must be below ControlCount, or nothing
    // is updated.
    const int index = itemNo - item.FirstItemNo();
    if (index < 0 || index >= item.ControlCount())
        return;
    QObject* old = item.Controls().at(index);
    if (item.HasSubItemList() || (a && buttonKind(a->Kind()))) {
        // A button already in place is rebound in place. Any other control is replaced by a fresh
        // button that is given the bar's orientation first.
        if (auto* b = qobject_cast<TCSTButton*>(old)) {
            if (item.HasSubItemList()) {
                b->SetCaption(item.SubItemListCaption());
                b->SetImageIndex(item.SubItemListImageIndex());
            } else {
                bindButton(b, item, itemNo, barSize);
                routeButton(b, item, itemNo);
            }
        } else {
            TCSTButton* fresh = newButton(item, parent, itemNo, barSize);
            fresh->SetOrientation(orientation);
            item.ReplaceControl(index, fresh, true);
        }
    } else if (a && a->Kind() == akCustom && a->OnUAUpdateClientCtrl) {
        QObject* control = old;
        a->OnUAUpdateClientCtrl(a, owner, parent, itemNo, barSize, control);
        // The callback may hand back a different control through its reference argument. Only a
        // new, non-null one is registered and put in place of the old.
        if (control && control != old) {
            registerClientControl(a, control);
            item.ReplaceControl(index, control, true);
        }
    }
    if (a && a->OnUserCheckControl)
        a->OnUserCheckControl(a, itemNo, item.Controls().value(index));
}

void ApplyItemStyle(TCSTItem& item, QObject* owner, QWidget* parent, TCSTActionStyle style,
                    int itemNo) {
    const int index = itemNo - item.FirstItemNo();
    if (index < 0 || index >= item.ControlCount())
        return;
    QObject* control = item.Controls().at(index);
    TCSTAction* a = item.CSTAction();
    // An icon-only style is applied only when there is a picture, and a text-only style only when
    // there is a caption, so a face never goes blank. A control that is not a TCSTButton is left
    // as it is.
    if (item.HasSubItemList() || (a && buttonKind(a->Kind()))) {
        auto* b = qobject_cast<TCSTButton*>(control);
        if (!b)
            return;
        switch (style) {
        case asIcon:
            // Without a picture the caption is all there is to show.
            if (b->HasImage())
                b->SetFace(true, false);
            break;
        case asText:
            if (!b->Caption().isEmpty())
                b->SetFace(false, true);
            break;
        case asBoth:
            b->SetFace(false, false);
            break;
        }
    } else if (a && a->Kind() == akCustom && a->OnUAChangeClientCtrlStyle) {
        QObject* replaced = control;
        a->OnUAChangeClientCtrlStyle(a, owner, parent, itemNo, replaced, style);
        if (replaced && replaced != control) {
            registerClientControl(a, replaced);
            item.ReplaceControl(index, replaced, true);
        }
    }
}

void ApplyItemOrientation(TCSTItem& item, QObject* owner, QWidget* parent, int barSize,
                          Qt::Orientation orientation, int itemNo) {
    const int index = itemNo - item.FirstItemNo();
    if (index < 0 || index >= item.ControlCount())
        return;
    QObject* control = item.Controls().at(index);
    TCSTAction* a = item.CSTAction();
    if (auto* b = qobject_cast<TCSTButton*>(control)) {
        const Qt::Orientation old = b->Orientation();
        b->SetOrientation(orientation);
        // Image lists are swapped only for a button bound to an action whose orientation has
        // really changed; sub-item list buttons keep the owner list's pictures.
        if (a && !item.HasSubItemList() && old != orientation)
            b->SetImages(a->GetImageList(orientation == Qt::Vertical, false),
                         a->GetImageList(orientation == Qt::Vertical, true));
    } else if (auto* bevel = qobject_cast<TCSTBevel*>(control)) {
        bevel->SetBar(barSize, orientation);
    } else if (a && a->Kind() == akCustom && a->OnUACheckClientCtrlOrientation) {
        // A custom control's current orientation lives in its "tessaroVertical" property, and
        // horizontal is assumed until that property is set.
        const Qt::Orientation old = control && control->property("tessaroVertical").toBool()
                                        ? Qt::Vertical
                                        : Qt::Horizontal;
        QObject* replaced = control;
        a->OnUACheckClientCtrlOrientation(a, owner, parent, itemNo, old, orientation, replaced);
        if (replaced && replaced != control) {
            registerClientControl(a, replaced);
            item.ReplaceControl(index, replaced, true);
        }
        if (replaced)
            replaced->setProperty("tessaroVertical", orientation == Qt::Vertical);
    }
}

QSize GetItemControlSize(TCSTItem& item, QWidget* bar, int itemNo, int barSize,
                         Qt::Orientation requested, Qt::Orientation current) {
    TCSTAction* a = item.CSTAction();
    // A custom kind's size callback takes priority over every other rule.
    if (a && !item.HasSubItemList() && a->Kind() == akCustom && a->OnUAGetClientCtrlSize) {
        int w = 0, h = 0;
        a->OnUAGetClientCtrlSize(a, bar, itemNo, current, requested, barSize, w, h);
        return {w, h};
    }
    QSize size;
    const int index = itemNo - item.FirstItemNo();
    QObject* control =
        index >= 0 && index < item.ControlCount() ? item.Controls().at(index) : nullptr;
    // A separator is 4 by barSize. Any other widget uses its size hint, never smaller than its
    // minimum, and a missing control gives an invalid QSize.
    if (a && !item.HasSubItemList() && a->Kind() == akSeparator)
        size = QSize(4, barSize);
    else if (QWidget* w = asWidget(control))
        size = w->sizeHint().expandedTo(w->minimumSize());
    // A size asked for the other orientation is transposed, so 40 by 22 becomes 22 by 40.
    if (requested != current)
        size.transpose();
    return size;
}

bool IsItemControlVisible(TCSTItem& item, int itemNo, bool vertical) {
    // A sub-item list is always visible and an entry without an action never is. The action's
    // visibility can be changed by its visibility callback.
    if (item.HasSubItemList())
        return true;
    TCSTAction* a = item.CSTAction();
    if (!a)
        return false;
    bool visible = a->Visible();
    if (a->OnUAGetClientCtrlVisible)
        a->OnUAGetClientCtrlVisible(a, itemNo, vertical, visible);
    return visible;
}

QString ShownCaption(const TCSTAction* action, const QString& caption) {
    return TCSTItem::ResolveCaption(action ? action->ActionList() : nullptr, caption);
}

QObject* ItemDropDownMenu(TCSTItem& item, QObject* control) {
    // Returns null when the control is not among the item's controls, when there is no action, or
    // when the action's menu is not a QMenu.
    const int index = item.IndexOfControl(control);
    if (index < 0 || !item.CSTAction())
        return nullptr;
    QObject* menu = item.CSTAction()->GetItemMenu(index);
    return qobject_cast<QMenu*>(menu);
}

namespace {

// Runs `rename` whenever the language is switched: installing the new
// language's Qt translations sends every widget a LanguageChange.
class TRenameOnLanguageChange final : public QObject {
public:
    // Parented to the widget, so it is destroyed with it. It renames once at once, so the first
    // texts are set before any language change arrives.
    TRenameOnLanguageChange(QWidget* widget, std::function<void()> rename)
        : QObject(widget), FRename(std::move(rename)) {
        FRename();
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LanguageChange)
            FRename();
        // Returning false lets the widget handle its LanguageChange as well.
        return false;
    }

private:
    std::function<void()> FRename;
};

} // namespace

void FollowLanguage(QWidget* widget, std::function<void()> rename) {
    // The helper object belongs to the widget and needs no other owner.
    new TRenameOnLanguageChange(widget, std::move(rename));
}

QToolButton* MakeChevron(QWidget* bar, QMenu*& menu) {
    // Before the button exists: it is read through the bars' own interfaces.
    InstallMenuBarAccessibility();
    // The chevron starts hidden and opens its menu on a click. The style sheet removes the menu
    // indicator, because the » glyph already marks it. The caller receives the new menu through
    // the reference argument.
    auto* more = new QToolButton(bar);
    more->setObjectName(QStringLiteral("MoreButton"));
    more->setAutoRaise(true);
    more->setFocusPolicy(Qt::NoFocus);
    more->setText(QStringLiteral("\u00BB"));
    FollowLanguage(more, [more] {
        const QString name = LangText(kMoreButtons, "More buttons");
        more->setAccessibleName(name);
        more->setToolTip(name);
    });
    menu = new QMenu(bar);
    menu->setObjectName(QStringLiteral("OverflowMenu"));
    more->setMenu(menu);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    more->hide();
    return more;
}

} // namespace tessaro
