#pragma once
// The controls an item-list entry turns into: buttons, separators and client
// controls on a bar, menu items in a menu. Each one made for an entry sits in
// the entry's Controls and follows its action through the entry's link; it
// drops out of Controls by itself when it is destroyed.
//
// The bar controls are plain Qt widgets for now (a QToolButton, a QFrame line);
// the framework's own drawing of buttons and bars replaces their looks later,
// not these functions.

#include "customization/cstitems.h"

#include <QAction>
#include <QFrame>
#include <QPointer>
#include <QToolButton>

#include <functional>

class QMenu;
class QPainter;
class QStyleOptionToolButton;
class QRubberBand;

namespace tessaro {

class TCSTImageList;

// A menu item made for an entry (or one item number of a multi-item action).
class TCSTMenuItem : public QAction, public TCSTLinkedControl {
    Q_OBJECT
public:
    explicit TCSTMenuItem(QObject* parent = nullptr);

    TCSTItem* Entry() const { return m_entry; }
    void SetEntry(TCSTItem* entry) { m_entry = entry; }
    int ItemNo() const { return m_itemNo; }
    void SetItemNo(int n) { m_itemNo = n; }
    // Sub list items show their own caption and picture and ignore the action.
    bool FollowsAction() const { return m_followsAction; }
    void SetFollowsAction(bool on) { m_followsAction = on; }

    // The caption without the shortcut column.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    // Shown right-aligned in the shortcut column; Qt's own shortcut map never
    // sees it (the action list's dispatcher owns the keys).
    quint16 ShortCut() const { return m_shortCut; }
    void SetShortCut(quint16 code);
    // -1, or a list without that index, shows no picture.
    void SetImage(TCSTImageList* images, int index);
    int ImageIndex() const { return m_imageIndex; }
    // The entry's style asks for text only: pictures stay off whatever comes.
    void SetShowImage(bool on);
    bool IsDefault() const { return font().bold(); }
    void SetDefault(bool on);

    void LinkCaption(const QString& caption) override;
    void LinkChecked(bool checked) override;
    void LinkEnabled(bool enabled) override;
    void LinkHint(const QString& hint) override;
    void LinkImageIndex(int index) override;
    void LinkShortCut(quint16 code) override;
    void LinkVisible(bool visible) override;

private:
    void updateText();
    void updateIcon();

    TCSTItem* m_entry = nullptr;
    int m_itemNo = 0;
    bool m_followsAction = true;
    QString m_caption;
    quint16 m_shortCut = 0;
    QPointer<TCSTImageList> m_images;
    int m_imageIndex = -1;
    bool m_showImage = true;
};

// The button of a bar. Down = checked; the face shows caption, picture or both.
class TCSTButton : public QToolButton, public TCSTLinkedControl {
    Q_OBJECT
public:
    explicit TCSTButton(QWidget* parent = nullptr);

    TCSTItem* Entry() const { return m_entry; }
    void SetEntry(TCSTItem* entry) { m_entry = entry; }

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    void SetImages(TCSTImageList* images, TCSTImageList* disabled);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    bool HasImage() const;
    // The two face options of the style: no caption / no picture.
    bool NoCaption() const { return m_noCaption; }
    bool NoGlyph() const { return m_noGlyph; }
    void SetFace(bool noCaption, bool noGlyph);
    bool DropDownMark() const { return m_dropDown; }
    bool MenuButton() const { return m_menuButton; }
    // A drop-down mark with a separate arrow, or a face that only opens the menu.
    void SetDropDown(bool mark, bool wholeFaceOpensMenu);
    bool Combo() const { return m_combo; }
    void SetCombo(bool on) { m_combo = on; }
    // The separate arrow part of a button with both a face and an arrow: the
    // last ComboPartSize pixels along it (at the bottom of a vertical one). A
    // press there opens the menu; the face alone clicks. Empty for others.
    QRect ArrowPart() const;
    static constexpr int ComboPartSize = 15;
    Qt::Orientation Orientation() const { return m_orientation; }
    // Turning the button moves the bar's thickness to its other side.
    void SetOrientation(Qt::Orientation o);
    // The bar's own action for the button: visibility goes through it.
    void SetBarAction(QAction* action) { m_barAction = action; }
    // The hot state of a menu-bar button in keyboard mode: drawn raised as if
    // the mouse were over it, and reported as focused to assistive tools.
    bool Selected() const { return m_selected; }
    void SelectButton(bool on);
    // The bar handles Alt+letter for this button; no shortcut of its own.
    void SetBarHandlesMnemonic(bool on);

    // Customization state: the button runs nothing; a press selects it (and
    // unselects the other buttons of its bar) and a move of more than half the
    // drag distance drags its entry; a selected resizable button is resized
    // by dragging either end.
    bool CustomizationState() const { return m_customizing; }
    void SetCustomizationState(bool on);
    bool CanResize() const { return m_canResize; }
    void SetCanResize(bool on) { m_canResize = on; }
    static constexpr int ResizeZone = 7;

    // A colour chooser's button: a 3-pixel strip at the end shows the colour.
    bool ColorSelect() const { return m_colorSelect; }
    void SetColorSelect(bool on);
    QColor SelectedColor() const { return m_selectedColor; }
    // Only a colour-select button takes a colour; colorChanged only when it
    // really changes.
    void SetSelectedColor(const QColor& color);

    // With shortcuts in tooltips on, the tooltip of a button bound to an
    // action that has shortcuts reads "hint (shortcuts)". One setting for the
    // whole program, as the desktop's tooltips are.
    static void SetShortcutsInTooltips(bool on);
    static bool ShortcutsInTooltips();
    QString ToolTipText() const;

    // On a vertical bar the face stands on end: picture above the caption,
    // the caption turned by 90 degrees.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    void LinkCaption(const QString& caption) override;
    void LinkChecked(bool checked) override;
    void LinkEnabled(bool enabled) override;
    void LinkHint(const QString& hint) override;
    void LinkImageIndex(int index) override;
    void LinkShortCut(quint16) override {}
    void LinkVisible(bool visible) override;

Q_SIGNALS:
    void buttonSelected();
    void buttonUnselected();
    // The user dragged an end of the button in customization state: its new
    // length along the bar.
    void resizedByUser(int length);
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void updateFace();
    // -1 at the start, 1 at the end of a selected resizable button, else 0.
    int resizeZoneAt(const QPoint& local) const;
    int along(const QPoint& p) const;
    bool turnedFace() const;
    void paintTurnedFace(QPainter& painter, const QStyleOptionToolButton& option);
    void paintSplit(QPainter& painter);
    void paintColorStrip(QPainter& painter);

    TCSTItem* m_entry = nullptr;
    QString m_caption;
    bool m_selected = false;
    bool m_customizing = false;
    bool m_canResize = false;
    bool m_dragArmed = false;
    bool m_arrowPressed = false;
    int m_resizing = 0;
    QPoint m_pressPoint;
    QRubberBand* m_outline = nullptr;
    bool m_colorSelect = false;
    QColor m_selectedColor;
    bool m_barMnemonic = false;
    QPointer<TCSTImageList> m_images, m_disabledImages;
    int m_imageIndex = -1;
    bool m_noCaption = false;
    bool m_noGlyph = false;
    bool m_dropDown = false;
    bool m_menuButton = false;
    bool m_combo = false;
    Qt::Orientation m_orientation = Qt::Horizontal;
    QPointer<QAction> m_barAction;
};

// The separator of a bar: a line 4 pixels across and the bar size long.
class TCSTBevel : public QFrame {
    Q_OBJECT
public:
    explicit TCSTBevel(QWidget* parent = nullptr);
    void SetBar(int barSize, Qt::Orientation orientation);
};

// Entry operations of a bar. `owner` is the toolbar or status line object
// (TCSTToolbar, TCSTPanel), `parent` the widget the controls go into, the bar
// size its row height. The control of item number n sits at n - FirstItemNo
// in the entry's Controls.

// Makes the control of item number `itemNo`, adds it to the entry's Controls
// and tells OnUserCheckControl (also when nothing was made). True when a
// control was made; it is stored in `control` when given.
bool CreateItemControl(TCSTItem& item, QObject* owner, QWidget* parent, int barSize, int itemNo,
                       QObject** control = nullptr);
// Reuses a button in place, replaces a control of another class, lets a client
// control be swapped by OnUAUpdateClientCtrl; separators stay.
void UpdateItemControl(TCSTItem& item, QObject* owner, QWidget* parent, int barSize,
                       Qt::Orientation orientation, int itemNo);
void ApplyItemStyle(TCSTItem& item, QObject* owner, QWidget* parent, TCSTActionStyle style,
                    int itemNo);
void ApplyItemOrientation(TCSTItem& item, QObject* owner, QWidget* parent, int barSize,
                          Qt::Orientation orientation, int itemNo);
QSize GetItemControlSize(TCSTItem& item, QWidget* bar, int itemNo, int barSize,
                         Qt::Orientation requested, Qt::Orientation current);
bool IsItemControlVisible(TCSTItem& item, int itemNo, bool vertical);

// An action's caption as its controls show it: "%12" through the list's
// macro handler, like the captions of nested lists.
QString ShownCaption(const TCSTAction* action, const QString& caption);

// The chevron a bar shows when its controls do not all fit (hidden until
// then), with `menu` made for the entries left out.
QToolButton* MakeChevron(QWidget* bar, QMenu*& menu);
// Calls `rename` now and again whenever the user switches the language, for
// names set in code rather than by the form's translation.
void FollowLanguage(QWidget* widget, std::function<void()> rename);

// Rebuilds `bar` once from the event loop however often `model` asks before
// then: one customization step changes many entries.
template <class Model, class Bar> void RebuildWhenAsked(Model& model, Bar* bar) {
    QObject::connect(&model, &Model::rebuildRequested, bar, [bar] {
        if (bar->property("tessaroRebuildPending").toBool())
            return;
        bar->setProperty("tessaroRebuildPending", true);
        QMetaObject::invokeMethod(
            bar,
            [bar] {
                bar->setProperty("tessaroRebuildPending", false);
                bar->BuildControls();
            },
            Qt::QueuedConnection);
    });
}

// The drop-down menu of the control's item number (GetItemMenu), as a widget
// menu when it is one; nullptr otherwise.
QObject* ItemDropDownMenu(TCSTItem& item, QObject* control);

} // namespace tessaro
