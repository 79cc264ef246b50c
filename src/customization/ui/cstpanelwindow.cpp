#include "customization/ui/cstpanelwindow.h"

#include "customization/cstaction.h"
#include "customization/customizationtexts.h"
#include "customization/ui/cstcontrols.h"

#include <QMenu>
#include <QToolButton>

namespace tessaro {

TCSTPanelWindow::TCSTPanelWindow(TCSTPanel& model, QWidget* parent)
    : QWidget(parent), m_model(&model) {
    setObjectName(model.objectName() + QStringLiteral("Bar"));
    FollowLanguage(this, [this] { setAccessibleName(LangText(kStatusLineName, "Status line")); });
    m_more = MakeChevron(this, m_overflow);
    RebuildWhenAsked(model, this);
}

TCSTPanelWindow::~TCSTPanelWindow() {
    destroyControls();
}

void TCSTPanelWindow::destroyControls() {
    for (Control& c : m_controls)
        delete c.widget.data();
    m_controls.clear();
    if (m_model)
        for (int i = 0; i < m_model->ItemList()->Count(); ++i)
            m_model->ItemList()->Items(i)->ClearControls(false);
}

void TCSTPanelWindow::BuildControls() {
    if (!m_model)
        return;
    destroyControls();
    TCSTItemList& list = *m_model->ItemList();
    for (int i = 0; i < list.Count(); ++i) {
        TCSTItem& entry = *list.Items(i);
        TCSTAction* a = entry.CSTAction();
        if (entry.HasSubItemList() || !m_model->Accepts(a))
            continue;
        for (int n = entry.FirstItemNo(); n < a->MAItemCount(); ++n) {
            if (!CreateItemControl(entry, m_model, this, RowSize, n))
                continue;
            ApplyItemStyle(entry, m_model, this, entry.EffectiveStyle(), n);
            auto* w = qobject_cast<QWidget*>(entry.Controls().value(n - entry.FirstItemNo()));
            if (!w)
                continue;
            w->show();
            m_controls << Control{&entry, n, w};
        }
    }
    m_more->raise();
    updateGeometry();
    layoutControls();
}

QList<QWidget*> TCSTPanelWindow::Controls() const {
    QList<QWidget*> out;
    for (const Control& c : m_controls)
        if (c.widget)
            out << c.widget;
    return out;
}

int TCSTPanelWindow::naturalLength() const {
    int total = 0;
    for (const Control& c : m_controls)
        if (c.widget && IsItemControlVisible(*c.entry, c.itemNo, false))
            total += GetItemControlSize(*c.entry, const_cast<TCSTPanelWindow*>(this), c.itemNo,
                                        RowSize, Qt::Horizontal, Qt::Horizontal)
                         .width();
    return total;
}

QSize TCSTPanelWindow::sizeHint() const {
    return QSize(naturalLength(), RowSize);
}

QSize TCSTPanelWindow::minimumSizeHint() const {
    return QSize(m_controls.isEmpty() ? 0 : ChevronSize, RowSize);
}

void TCSTPanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void TCSTPanelWindow::layoutControls() {
    int available = width();
    const bool overflow = naturalLength() > available;
    if (overflow)
        available -= ChevronSize;
    m_overflow->clear();
    int x = 0;
    bool hiding = false;
    for (const Control& c : m_controls) {
        if (!c.widget)
            continue;
        if (!IsItemControlVisible(*c.entry, c.itemNo, false)) {
            c.widget->hide();
            continue;
        }
        const int w =
            GetItemControlSize(*c.entry, this, c.itemNo, RowSize, Qt::Horizontal, Qt::Horizontal)
                .width();
        hiding = hiding || x + w > available;
        if (!hiding) {
            c.widget->setGeometry(x, (height() - RowSize) / 2, w, RowSize);
            c.widget->show();
            x += w;
            continue;
        }
        c.widget->hide();
        // The hidden entries, in order, without a leading separator.
        if (qobject_cast<TCSTBevel*>(c.widget)) {
            if (!m_overflow->isEmpty())
                m_overflow->addSeparator();
        } else if (auto* b = qobject_cast<TCSTButton*>(c.widget.data())) {
            QAction* item = m_overflow->addAction(b->icon(), b->Caption());
            item->setEnabled(b->isEnabled());
            connect(item, &QAction::triggered, b, [b] { b->click(); });
        }
    }
    if (overflow) {
        m_more->setGeometry(width() - ChevronSize, (height() - RowSize) / 2, ChevronSize, RowSize);
        m_more->show();
    } else {
        m_more->hide();
    }
}

} // namespace tessaro
