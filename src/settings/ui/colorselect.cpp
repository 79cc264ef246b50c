#include "settings/ui/colorselect.h"

#include "settings/interfaceelements.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace tessaro {

namespace {

constexpr quint32 kSystemBase = 0x80000000u;

QPixmap swatch(const QColor& color, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.drawRect(0, 0, size - 1, size - 1);
    return pixmap;
}

} // namespace

const QList<TNamedColor>& GridColors() {
    static const QList<TNamedColor> colors{
        {0x000000, "Black"},  {0x000080, "Maroon"},  {0x008000, "Green"}, {0x008080, "Olive"},
        {0x800000, "Navy"},   {0x800080, "Purple"},  {0x808000, "Teal"},  {0x808080, "Gray"},
        {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},     {0x00FF00, "Lime"},  {0x00FFFF, "Yellow"},
        {0xFF0000, "Blue"},   {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"},  {0xFFFFFF, "White"},
    };
    return colors;
}

const QList<TNamedColor>& SystemColors() {
    static const char* const names[] = {
        "ScrollBar",    "Background",     "ActiveCaption", "InactiveCaption", "Menu",
        "Window",       "WindowFrame",    "MenuText",      "WindowText",      "CaptionText",
        "ActiveBorder", "InactiveBorder", "AppWorkSpace",  "Highlight",       "HighlightText",
        "BtnFace",      "BtnShadow",      "GrayText",      "BtnText",         "InactiveCaptionText",
        "BtnHighlight", "3DDkShadow",     "3DLight",       "InfoText",        "InfoBk",
    };
    static const QList<TNamedColor> colors = [] {
        QList<TNamedColor> out;
        quint32 index = 0;
        for (const char* name : names)
            out.append({kSystemBase + index++, name});
        return out;
    }();
    return colors;
}

QString ColorName(quint32 stored) {
    for (const QList<TNamedColor>* list : {&GridColors(), &SystemColors()})
        for (const TNamedColor& c : *list)
            if (c.Value == stored)
                return QLatin1String(c.Name);
    return QStringLiteral("$%1").arg(stored, 8, 16, QLatin1Char('0')).toUpper();
}

quint32 StoredFromColor(const QColor& color) {
    return quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
}

// ---------------------------------------------------------------- grid

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const QList<TNamedColor>& colors = GridColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto* cell = new QToolButton(this);
        const quint32 value = colors[i].Value;
        cell->setCheckable(true);
        cell->setAutoRaise(true);
        cell->setIcon(swatch(ColorFromStored(value, palette()), 14));
        cell->setIconSize(QSize(14, 14));
        cell->setAccessibleName(QLatin1String(colors[i].Name));
        cell->setToolTip(QLatin1String(colors[i].Name));
        cell->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(cell, i / 4, i % 4);
        m_cells.append(cell);
        connect(cell, &QToolButton::clicked, this, [this, value] {
            SetColor(value);
            Q_EMIT colorChosen(value);
        });
    }
}

void TColorGrid::SetColor(quint32 stored) {
    const QList<TNamedColor>& colors = GridColors();
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setChecked(colors[i].Value == stored);
}

QToolButton* TColorGrid::Cell(int index) const {
    return m_cells.value(index);
}

// ---------------------------------------------------------------- button

TColorSelectButton::TColorSelectButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmColors"));
    m_other = menu->addAction(QStringLiteral("Other >>"));
    m_other->setObjectName(QStringLiteral("miOtherColor"));
    connect(m_other, &QAction::triggered, this, &TColorSelectButton::chooseOther);
    m_system = menu->addMenu(QStringLiteral("System >>"));
    m_system->setObjectName(QStringLiteral("miSystemColors"));
    for (const TNamedColor& c : SystemColors()) {
        QAction* a = m_system->addAction(QLatin1String(c.Name));
        const quint32 value = c.Value;
        connect(a, &QAction::triggered, this, [this, value] { choose(value); });
    }
    setMenu(menu);
    paintSwatch();
}

void TColorSelectButton::SetColor(quint32 stored) {
    m_color = stored;
    paintSwatch();
}

void TColorSelectButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSwatch();
}

void TColorSelectButton::choose(quint32 stored) {
    SetColor(stored);
    Q_EMIT colorChosen(stored);
}

void TColorSelectButton::chooseOther() {
    const QColor color =
        QColorDialog::getColor(ColorFromStored(m_color, palette()), window(), text());
    if (color.isValid())
        choose(StoredFromColor(color));
}

void TColorSelectButton::paintSwatch() {
    setIcon(swatch(ColorFromStored(m_color, palette()), 14));
    setAccessibleDescription(ColorName(m_color));
}

} // namespace tessaro
