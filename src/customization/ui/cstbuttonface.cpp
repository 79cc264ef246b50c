// How a bar button looks: the face turned on end on vertical bars, the
// colour strip of a colour chooser, the selection frame while customizing,
// and the tooltip that names the action's shortcuts.

#include "customization/cstaction.h"
#include "customization/ui/cstcontrols.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolTip>

namespace tessaro {

namespace {
// Shared by every TCSTButton, this is one switch for all bars. ToolTipText reads it at each
// tooltip request, so a change set through SetShortcutsInTooltips shows at the next hover without
// touching any button.
bool g_shortcutsInTooltips = false;
// kFaceMargin is the free space in pixels at each end of a turned face; kImageSpacing is the gap
// between its picture and its caption.
constexpr int kFaceMargin = 3;
constexpr int kImageSpacing = 4;
} // namespace

void TCSTButton::SetShortcutsInTooltips(bool on) {
    g_shortcutsInTooltips = on;
}

bool TCSTButton::ShortcutsInTooltips() {
    return g_shortcutsInTooltips;
}

// Builds the tooltip from the hint that LinkHint set. The action's key text is appended only when
// the switch is on, the button stands for an action rather than a sub-item list, and there is a
// hint: "Open" with keys "Ctrl+O" gives "Open (Ctrl+O)", and with no keys the hint stays as it is.
QString TCSTButton::ToolTipText() const {
    const QString hint = toolTip();
    TCSTAction* a = m_entry && !m_entry->HasSubItemList() ? m_entry->CSTAction() : nullptr;
    if (!g_shortcutsInTooltips || !a || hint.isEmpty())
        return hint;
    const QString keys = a->Shortcuts().AsText();
    return keys.isEmpty() ? hint : QStringLiteral("%1 (%2)").arg(hint, keys);
}

bool TCSTButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QString text = ToolTipText();
        // An empty text hides any tooltip on show and ignores the event; returning true on both
        // paths keeps QToolButton from showing its plain toolTip() without the keys.
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, this);
        }
        return true;
    }
    return QToolButton::event(event);
}

void TCSTButton::SetColorSelect(bool on) {
    m_colorSelect = on;
    update();
}

void TCSTButton::SetSelectedColor(const QColor& color) {
    // Changes are taken only while the button is a colour chooser, and an equal colour returns
    // early, so colorChanged is emitted only for a real change.
    if (!m_colorSelect || color == m_selectedColor)
        return;
    m_selectedColor = color;
    update();
    Q_EMIT colorChanged(color);
}

void TCSTButton::SetOrientation(Qt::Orientation o) {
    if (o == m_orientation)
        return;
    // The fixed extent across the bar is read under the old orientation (height when horizontal,
    // width when vertical) before the limits are cleared, then set on the other axis. A maximum of
    // 0 or QWIDGETSIZE_MAX means nothing was fixed, so nothing is carried over; a horizontal
    // button fixed at height 22 becomes fixed at width 22.
    const int across = m_orientation == Qt::Horizontal ? maximumHeight() : maximumWidth();
    m_orientation = o;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (across > 0 && across < QWIDGETSIZE_MAX) {
        if (o == Qt::Vertical)
            setFixedWidth(across);
        else
            setFixedHeight(across);
    }
    updateGeometry();
    update();
}

// Only a vertical button that shows a caption is drawn turned; an icon-only face looks the same on
// either bar.
bool TCSTButton::turnedFace() const {
    return m_orientation == Qt::Vertical && toolButtonStyle() != Qt::ToolButtonIconOnly &&
           !text().isEmpty();
}

// The part that opens the menu on a split button: ComboPartSize pixels at the bottom on vertical
// bars, at the right end on horizontal ones. For other popup modes it is empty, so contains() is
// always false there.
QRect TCSTButton::ArrowPart() const {
    if (popupMode() != QToolButton::MenuButtonPopup)
        return {};
    if (m_orientation == Qt::Vertical)
        return QRect(0, height() - ComboPartSize, width(), ComboPartSize);
    return QRect(width() - ComboPartSize, 0, ComboPartSize, height());
}

bool TCSTButton::hitButton(const QPoint& pos) const {
    // A release over the arrow part is no click of the face.
    return QToolButton::hitButton(pos) && !ArrowPart().contains(pos);
}

QSize TCSTButton::sizeHint() const {
    QSize flat = QToolButton::sizeHint();
    const bool split = popupMode() == QToolButton::MenuButtonPopup;
    // For a split button the arrow part is added along the bar: to the width when horizontal, to
    // the height when vertical with a flat face. A turned face adds it to its length further down
    // instead.
    if (split) {
        // The style's own arrow width gives way to the arrow part's.
        flat.rwidth() -= style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
        if (m_orientation == Qt::Horizontal)
            flat.rwidth() += ComboPartSize;
        else if (!turnedFace())
            flat.rheight() += ComboPartSize;
    }
    if (!turnedFace())
        return flat;
    // Picture above the caption, the caption's length along the bar.
    const QFontMetrics fm(font());
    // Ampersands only mark mnemonics and are not drawn, so they are removed before measuring. The
    // result takes flat.height() as its width, so the button is as thick across a vertical bar as
    // it was high on a horizontal one.
    int length = 2 * kFaceMargin + fm.horizontalAdvance(QString(text()).remove(QLatin1Char('&')));
    if (toolButtonStyle() != Qt::ToolButtonTextOnly && !icon().isNull())
        length += iconSize().height() + kImageSpacing;
    if (split)
        length += ComboPartSize;
    return QSize(flat.height(), length);
}

void TCSTButton::paintTurnedFace(QPainter& painter, const QStyleOptionToolButton& face) {
    QStyleOptionToolButton option = face;
    // The style draws the frame; the content is ours.
    option.text.clear();
    option.icon = QIcon();
    option.toolButtonStyle = Qt::ToolButtonIconOnly;
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
    // A pressed or checked face moves its content one pixel right and down, so it looks sunk.
    const int shift = isDown() || isChecked() ? 1 : 0;
    int at = kFaceMargin;
    if (toolButtonStyle() != Qt::ToolButtonTextOnly && !icon().isNull()) {
        const QPixmap pm = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.drawPixmap((width() - iconSize().width()) / 2 + shift, at + shift, pm);
        at += iconSize().height() + kImageSpacing;
    }
    // Turned clockwise: the caption reads from the top down.
    painter.save();
    // The origin moves to the right edge and the axes turn 90 degrees, so x runs down the button
    // and y runs leftward. The text box is therefore as long as the space left below the picture,
    // and as deep as the button is wide.
    painter.translate(width() + shift, at + shift);
    painter.rotate(90);
    const QRect along(0, 0, face.rect.height() - at - kFaceMargin, width());
    style()->drawItemText(&painter, along, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), text(), QPalette::ButtonText);
    painter.restore();
}

void TCSTButton::paintColorStrip(QPainter& painter) {
    // The last three pixels along the button, one in from its end.
    const QRect strip = m_orientation == Qt::Vertical ? QRect(2, height() - 4, width() - 4, 3)
                                                      : QRect(width() - 4, 2, 3, height() - 4);
    // On a horizontal button 24 by 22, the strip covers x 20 to 22 and y 2 to 19.
    painter.fillRect(strip, m_selectedColor);
}

void TCSTButton::paintSplit(QPainter& painter) {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // A selected button outside customization is drawn hot, as if hovered.
    if (m_selected && !m_customizing)
        option.state |= QStyle::State_MouseOver | QStyle::State_Raised;
    const QRect arrow = ArrowPart();
    // The face: everything but the arrow part, drawn as a plain button.
    QStyleOptionToolButton face = option;
    face.rect = m_orientation == Qt::Vertical ? rect().adjusted(0, 0, 0, -ComboPartSize)
                                              : rect().adjusted(0, 0, -ComboPartSize, 0);
    // Without the menu features, the style draws the face with no arrow of its own; the arrow part
    // is drawn separately below.
    face.features &= ~(QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu);
    face.subControls = QStyle::SC_ToolButton;
    face.activeSubControls &= QStyle::SC_ToolButton;
    // While the arrow part is held down, the face must not look sunk as well.
    if (m_arrowPressed)
        face.state &= ~(QStyle::State_Sunken | QStyle::State_On);
    if (turnedFace())
        paintTurnedFace(painter, face);
    else
        style()->drawComplexControl(QStyle::CC_ToolButton, &face, &painter, this);
    // The arrow part: its own edge when hot or pressed, and a down arrow.
    QStyleOptionToolButton part = option;
    part.rect = arrow;
    part.state &= ~(QStyle::State_Sunken | QStyle::State_On);
    if (m_arrowPressed)
        part.state |= QStyle::State_Sunken;
    // The panel behind the arrow appears only on an enabled button that is pressed or hovered,
    // which keeps the auto-raised look at rest.
    if (isEnabled() && (m_arrowPressed || (part.state & QStyle::State_MouseOver)))
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &part, &painter, this);
    // A 7 by 5 arrow centred in the arrow part, moved one pixel with the press.
    part.rect = QRect(arrow.center() - QPoint(3, 2), QSize(7, 5));
    if (m_arrowPressed)
        part.rect.translate(1, 1);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &part, &painter, this);
}

void TCSTButton::paintEvent(QPaintEvent* event) {
    if (popupMode() == QToolButton::MenuButtonPopup) {
        QPainter painter(this);
        paintSplit(painter);
    } else if (turnedFace()) {
        QPainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        if (m_selected && !m_customizing)
            option.state |= QStyle::State_MouseOver | QStyle::State_Raised;
        paintTurnedFace(painter, option);
    } else if (m_selected && !m_customizing) {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.state |= QStyle::State_MouseOver | QStyle::State_Raised | QStyle::State_HasFocus;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    } else {
        QToolButton::paintEvent(event);
    }
    // Each branch's painter lives only inside its branch, so it has ended before this one opens on
    // the same widget for the overlays.
    QPainter painter(this);
    if (m_colorSelect)
        paintColorStrip(painter);
    // In customization, a selected button gets a 3-pixel black frame instead of the hot look.
    if (m_customizing && m_selected) {
        painter.setPen(QPen(Qt::black, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

} // namespace tessaro
