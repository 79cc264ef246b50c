#pragma once
// How the customizable context menus draw their items, the same on every
// desktop theme: a 22-pixel picture box at the left (sunken when the item is
// checked, raised under the pointer), the caption from 23 pixels on filled
// with the highlight when the item is under the pointer, a shortcut at the
// right, a check mark or radio dot for a checked item without a picture,
// embossed text for a disabled item, and a two-line etched separator. The
// default item is bold through its own font.

#include <QProxyStyle>

namespace tessaro {

class TCSTMenuItemStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int BoxSize = 22;
    static constexpr int TextLeft = 23;
    static constexpr int TextIndent = 2;
    static constexpr int RightGap = 4;
    static constexpr int SeparatorHeight = 8;

    // The one style the menus share; it lives as long as the application.
    static TCSTMenuItemStyle* Instance();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;

private:
    TCSTMenuItemStyle();
};

} // namespace tessaro
