/*
 * Paints and sizes Qt menu items in one fixed look by overriding two hooks of a proxy style.
 * drawControl paints CE_MenuItem options and sizeFromContents measures CT_MenuItem options; every
 * other element goes to the base style. Both split the item text at its first tab into caption and
 * shortcut, so the width measured fits what is drawn. Instance() hands out one shared object
 * parented to the application.
 */
#include "customization/ui/cstmenudrawing.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <qdrawutil.h>

namespace tessaro {

namespace {

constexpr int kArrowWidth = 12; // room for a sub menu's arrow
// Space between a caption and its shortcut; it is added to the width only when the item has a
// shortcut.
constexpr int kShortcutGap = 12;

// Two one-pixel lines, dark above light, one pixel above the vertical middle and inset 4 pixels at
// each side; for a row 8 pixels high with top 0, y is 3 and the light line is at 4.
void drawSeparator(const QStyleOptionMenuItem& o, QPainter* p) {
    const QRect r = o.rect;
    const int y = r.top() + r.height() / 2 - 1;
    p->setPen(o.palette.color(QPalette::Dark));
    p->drawLine(r.left() + 4, y, r.right() - 4, y);
    p->setPen(o.palette.color(QPalette::Light));
    p->drawLine(r.left() + 4, y + 1, r.right() - 4, y + 1);
}

// The mark keeps a fixed size around the box centre whatever the box size: a 5x5 dot for a radio
// item, otherwise a 2-pixel tick from (-4,0) down to (-1,3) and up to (4,-3). save/restore keeps
// the caller's pen, brush and hints.
void drawCheckMark(const QRect& box, bool radio, const QColor& color, QPainter* p) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    const QPoint c = box.center();
    if (radio) {
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        p->drawEllipse(QRect(c.x() - 2, c.y() - 2, 5, 5));
    } else {
        p->setPen(QPen(color, 2));
        const QPoint points[] = {
            {c.x() - 4, c.y()}, {c.x() - 1, c.y() + 3}, {c.x() + 4, c.y() - 3}};
        p->drawPolyline(points, 3);
    }
    p->restore();
}

} // namespace

// Everything but the items follows the application's style.
TCSTMenuItemStyle::TCSTMenuItemStyle() {
    setObjectName(QStringLiteral("CSTMenuItemStyle"));
}

TCSTMenuItemStyle* TCSTMenuItemStyle::Instance() {
    // The QPointer turns null if the style is deleted, so a later call makes a new one instead of
    // handing back a dangling pointer.
    static QPointer<TCSTMenuItemStyle> style;
    if (!style) {
        style = new TCSTMenuItemStyle;
        style->setParent(qApp);
    }
    return style;
}

void TCSTMenuItemStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                                    const QWidget* widget) const {
    const auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Options of another type, or any element but a menu item, are drawn by the base style.
    if (element != CE_MenuItem || !o) {
        QProxyStyle::drawControl(element, option, p, widget);
        return;
    }
    p->save();
    const QPalette& pal = o->palette;
    const QRect r = o->rect;
    // The whole row gets the window colour first; only the text area below takes the highlight, so
    // the picture box column never does.
    p->fillRect(r, pal.color(QPalette::Window));
    if (o->menuItemType == QStyleOptionMenuItem::Separator) {
        drawSeparator(*o, p);
        p->restore();
        return;
    }
    const bool enabled = o->state & State_Enabled;
    // A selected but disabled item is not drawn highlighted.
    const bool highlighted = enabled && (o->state & State_Selected);
    const bool checked = o->checkType != QStyleOptionMenuItem::NotCheckable && o->checked;
    const bool hasImage = !o->icon.isNull();

    // The picture box.
    const QRect box(r.left(), r.top() + (r.height() - BoxSize) / 2, BoxSize, BoxSize);
    // A checked item gets a light, sunken box; an unchecked highlighted item with a picture gets a
    // raised one. A picture wins over the check mark: a checked item with an icon shows the icon
    // in the sunken box and no tick.
    if (hasImage || checked) {
        if (checked) {
            p->fillRect(box.adjusted(1, 1, -1, -1), pal.color(QPalette::Light));
            qDrawShadePanel(p, box.adjusted(1, 1, -1, -1), pal, true, 1);
        } else if (highlighted && hasImage) {
            qDrawShadePanel(p, box.adjusted(1, 1, -1, -1), pal, false, 1);
        }
        if (hasImage) {
            // Icons are drawn at 16x16 centred in the 22-pixel box, so the offset is (22 - 16) / 2
            // = 3 on each axis.
            const QPixmap pm = o->icon.pixmap(16, 16, enabled ? QIcon::Normal : QIcon::Disabled);
            p->drawPixmap(box.left() + (BoxSize - 16) / 2, box.top() + (BoxSize - 16) / 2, pm);
        } else {
            drawCheckMark(box, o->checkType == QStyleOptionMenuItem::Exclusive,
                          pal.color(enabled ? QPalette::WindowText : QPalette::Dark), p);
        }
    }

    // The text area: the caption at its left, the shortcut at its right.
    const QRect area(r.left() + TextLeft, r.top(), r.width() - TextLeft - RightGap, r.height());
    p->fillRect(area, pal.color(highlighted ? QPalette::Highlight : QPalette::Window));
    QString caption = o->text;
    QString shortcut;
    // Qt carries the shortcut after a tab in the item text: "&Open\tCtrl+O" gives caption "&Open"
    // and shortcut "Ctrl+O".
    if (const qsizetype tab = caption.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = caption.mid(tab + 1);
        caption.truncate(tab);
    }
    p->setFont(o->font);
    // A sub menu item keeps the last kArrowWidth pixels free, so a right-aligned shortcut does not
    // run under the arrow.
    const QRect text = area.adjusted(
        TextIndent, 0, o->menuItemType == QStyleOptionMenuItem::SubMenu ? -kArrowWidth : 0, 0);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    const auto drawTexts = [&](const QRect& at, const QColor& color) {
        p->setPen(color);
        p->drawText(at, flags | Qt::AlignLeft, caption);
        if (!shortcut.isEmpty())
            p->drawText(at, flags | Qt::AlignRight, shortcut);
    };
    if (enabled) {
        drawTexts(text, pal.color(highlighted ? QPalette::HighlightedText : QPalette::WindowText));
    } else {
        // Embossed: a light copy one pixel down and right under the shadow.
        drawTexts(text.translated(1, 1), pal.color(QPalette::Light));
        drawTexts(text, pal.color(QPalette::Dark));
    }
    if (o->menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption arrow = *o;
        // The arrow takes the last 10 pixels of the text area; it is drawn with ButtonText, so
        // that role gets the caption's colour. Going through proxy() lets a style above this one
        // take part.
        arrow.rect = QRect(area.right() - kArrowWidth + 2, r.top(), kArrowWidth - 2, r.height());
        arrow.palette.setColor(
            QPalette::ButtonText,
            pal.color(highlighted ? QPalette::HighlightedText : QPalette::WindowText));
        proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, p, widget);
    }
    p->restore();
}

QSize TCSTMenuItemStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                          const QSize& size, const QWidget* widget) const {
    const auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !o)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // Separators keep the width Qt proposed and a fixed height of 8.
    if (o->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(size.width(), SeparatorHeight);
    const QFontMetrics fm(o->font);
    QString caption = o->text;
    QString shortcut;
    if (const qsizetype tab = caption.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = caption.mid(tab + 1);
        caption.truncate(tab);
    }
    // The '&' of the mnemonic is removed before measuring because it is not drawn. Example:
    // caption 60 and shortcut 40 pixels give 23 + 2 + 60 + 4 + 12 + 40 = 141, plus 12 for a sub
    // menu.
    int width = TextLeft + TextIndent +
                fm.horizontalAdvance(QString(caption).remove(QLatin1Char('&'))) + RightGap;
    if (!shortcut.isEmpty())
        width += kShortcutGap + fm.horizontalAdvance(shortcut);
    if (o->menuItemType == QStyleOptionMenuItem::SubMenu)
        width += kArrowWidth;
    // Rows are as tall as the 22-pixel box, or the font height plus 4 when that is more.
    return QSize(width, qMax(BoxSize, fm.height() + 4));
}

} // namespace tessaro
