#include "shell/ui/statusline.h"

#include "settings/ui/dialogservices.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>

namespace tessaro {

namespace {

struct PanelSpec {
    int width;
    Qt::Alignment align;
};

// Widths of the panels in their order; the last one takes the rest.
constexpr PanelSpec kPanels[TStatusLine::spCount] = {
    {25, Qt::AlignCenter},  {140, Qt::AlignLeft},  {85, Qt::AlignCenter}, {60, Qt::AlignLeft},
    {150, Qt::AlignCenter}, {45, Qt::AlignCenter}, {45, Qt::AlignCenter}, {50, Qt::AlignLeft},
};

QLabel* panelLabel(QWidget* parent, const PanelSpec& spec, bool bevel) {
    auto* l = new QLabel(parent);
    l->setAlignment(spec.align | Qt::AlignVCenter);
    if (bevel)
        l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    l->setMinimumWidth(spec.width);
    return l;
}

} // namespace

TStatusLine::TStatusLine(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("esb"));
    setSizeGripEnabled(true);
    for (int i = 0; i < spCount; ++i) {
        const PanelSpec& spec = kPanels[i];
        QWidget* w = nullptr;
        if (i == spProgress) {
            // Text and bar share the panel: the bar is shown only while loading.
            w = new QFrame(this);
            static_cast<QFrame*>(w)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            auto* lay = new QHBoxLayout(w);
            lay->setContentsMargins(2, 0, 2, 0);
            lay->setSpacing(4);
            m_progressText = new QLabel(w);
            m_progressBar = new QProgressBar(w);
            m_progressBar->setRange(0, 100);
            m_progressBar->setTextVisible(false);
            m_progressBar->setMaximumHeight(12);
            m_progressBar->hide();
            lay->addWidget(m_progressText);
            lay->addWidget(m_progressBar, 1);
            w->setFixedWidth(spec.width);
        } else {
            QLabel* l = panelLabel(this, spec, i != spBusy);
            if (i != spMessage)
                l->setFixedWidth(spec.width);
            m_labels[i] = l;
            w = l;
        }
        w->setObjectName(QStringLiteral("esbPanel%1").arg(i));
        // Every panel shows what the program sets: no language file keys.
        MarkRunTimeText(w);
        for (QWidget* part : w->findChildren<QWidget*>())
            MarkRunTimeText(part);
        m_panels[i] = w;
        addWidget(w, i == spMessage ? 1 : 0);
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TStatusLine::Refresh);
    m_timer->start();
    Refresh();
}

void TStatusLine::SetProgress(int percent, const QString& text, const QString& defaultText) {
    if (percent == 0 || percent == 100) {
        m_progressText->clear();
        m_progressBar->hide();
        m_progressBar->setValue(0);
        return;
    }
    m_progressText->setText(text.isEmpty() ? defaultText : text);
    m_progressBar->setValue(qBound(0, percent, 100));
    m_progressBar->show();
}

QString TStatusLine::ProgressText() const {
    return m_progressText->text();
}

int TStatusLine::ProgressValue() const {
    return m_progressBar->isHidden() ? -1 : m_progressBar->value();
}

namespace {

// An open ring with an arrow head, drawn here: the style's "reload" picture
// goes through the icon theme, whose lookup costs every start that loads a
// collection (the busy mark shows while it loads).
QPixmap busyPicture(const QColor& colour) {
    const int side = 16;
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(3, 3, side - 6, side - 6);
    p.drawArc(ring, 90 * 16, 270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const QPointF top(ring.center().x(), ring.top());
    p.drawPolygon(QPolygonF{top + QPointF(-1, -3.5), top + QPointF(4, 0), top + QPointF(-1, 3.5)});
    return picture;
}

} // namespace

void TStatusLine::SetBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    QLabel* l = m_labels[spBusy];
    if (busy) {
        l->setPixmap(busyPicture(l->palette().color(QPalette::WindowText)));
    } else {
        l->setPixmap(QPixmap());
    }
}

void TStatusLine::SetPanelText(Panel panel, const QString& text) {
    if (panel == spProgress) {
        m_progressText->setText(text);
        return;
    }
    if (QLabel* l = m_labels[panel])
        l->setText(text);
}

QString TStatusLine::PanelText(Panel panel) const {
    if (panel == spProgress)
        return m_progressText->text();
    QLabel* l = m_labels[panel];
    return l ? l->text() : QString();
}

void TStatusLine::Refresh() {
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
    if (QLabel* l = m_labels[spDate]; l->text() != date) {
        l->setText(date);
        // Long day and month names of some languages do not fit the default width.
        l->setFixedWidth(
            qMax(kPanels[spDate].width, l->fontMetrics().horizontalAdvance(date) + 12));
    }
    auto lockText = [](const std::function<std::optional<bool>()>& state, const char* name) {
        const std::optional<bool> on = state ? state() : std::nullopt;
        return on.value_or(false) ? QString::fromLatin1(name) : QString();
    };
    const QString caps = lockText(CapsLockState, "CAPS");
    if (m_labels[spCapsLock]->text() != caps)
        m_labels[spCapsLock]->setText(caps);
    const QString num = lockText(NumLockState, "NUM");
    if (m_labels[spNumLock]->text() != num)
        m_labels[spNumLock]->setText(num);
}

} // namespace tessaro
