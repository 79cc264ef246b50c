#include "docking/ui/hpanel.h"

#include "docking/ui/hpagecontrol.h"

#include <QEvent>
#include <QMenu>

namespace tessaro {

THPanel::THPanel(QWidget* parent) : QWidget(parent) {
    m_tree = new THDockTree(this);
    m_tree->SetHeaderStyle(m_headerStyle);
}

THPanel::~THPanel() = default;

void THPanel::SetHeaderStyle(THDockTreeHeaderStyle style) {
    m_headerStyle = style;
    m_tree->SetHeaderStyle(style);
    update();
}

void THPanel::SetHeaderBG(const QPixmap& tile) {
    m_headerBG = tile.copy();
    update();
}

void THPanel::SetHeaderBGGray(const QPixmap& tile) {
    m_headerBGGray = tile.copy();
    update();
}

void THPanel::SetBtnsImages(const QList<QPixmap>& images) {
    m_btnsImages = images;
    m_tree->SetHeaderStyle(m_headerStyle);
}

void THPanel::RepaintHeader(QWidget* control, bool remember) {
    // A page's header is its page control's.
    if (auto* form = qobject_cast<THForm*>(control); form && form->PageControl())
        control = form->PageControl();
    if (m_tree && control)
        m_tree->RepaintHeader(control, remember);
}

void THPanel::changeEvent(QEvent* e) {
    // Colours and metrics of the headers follow the system's.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange ||
        e->type() == QEvent::FontChange) {
        m_tree->UpdateMetrics();
        m_tree->SetHeaderStyle(m_headerStyle);
    }
    QWidget::changeEvent(e);
}

} // namespace tessaro
