#include "shell/ui/tips.h"

#include "localization/localizator.h"
#include "settings/config.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaro {

TTipsPanel::TTipsPanel(TConfig& config, const TLocalizator* localizator, QWidget* parent)
    : QFrame(parent), m_config(config), m_localizator(localizator) {
    setObjectName(QStringLiteral("pnDTip"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("imDTip"));
    m_picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_title = new QLabel(QStringLiteral("Did you know ..."), this);
    m_title->setObjectName(QStringLiteral("lbTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);

    m_next = new QLabel(QStringLiteral("<a href=\"next\">Next &gt;&gt;</a>"), this);
    m_next->setObjectName(QStringLiteral("lbNext"));
    m_next->setTextFormat(Qt::RichText);
    m_next->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_next->setToolTip(QStringLiteral("Display the next Tip or Trick"));
    m_next->setStatusTip(m_next->toolTip());
    connect(m_next, &QLabel::linkActivated, this, [this] { ShowNextTip(); });

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("sbClose"));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("Close Tip of the day window"));
    m_close->setStatusTip(m_close->toolTip());
    m_close->setAccessibleName(m_close->toolTip());
    connect(m_close, &QToolButton::clicked, this, &TTipsPanel::closePanel);

    m_tip = new QLabel(this);
    m_tip->setObjectName(QStringLiteral("lbDTip"));
    // Tips come from language files: shown as text, never as markup.
    m_tip->setTextFormat(Qt::PlainText);
    m_tip->setWordWrap(true);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(m_title);
    titleRow->addStretch();
    titleRow->addWidget(m_next);
    titleRow->addWidget(m_close);

    auto* text = new QVBoxLayout;
    text->addLayout(titleRow);
    text->addWidget(m_tip);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 4, 6);
    layout->addWidget(m_picture);
    layout->addLayout(text, 1);

    // Hidden until the configuration says otherwise.
    setVisible(false);
}

int TTipsPanel::TakeNextTip(qint32& nextTip, int count) {
    if (count <= 0)
        return -1;
    if (nextTip < 0)
        nextTip = 0;
    if (nextTip >= count)
        nextTip = count - 1;
    const int shown = nextTip;
    nextTip = shown + 1 >= count ? 0 : shown + 1;
    return shown;
}

const TLocalizator* TTipsPanel::localizator() const {
    return m_localizator ? m_localizator : Localizator();
}

void TTipsPanel::showEvent(QShowEvent* event) {
    // The style's pictures go through the icon theme, whose first lookup reads
    // its whole folder index: not at a start where the panel stays hidden.
    if (!m_picturesSet) {
        m_picturesSet = true;
        m_picture->setPixmap(
            style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
        m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    }
    QWidget::showEvent(event);
}

void TTipsPanel::ShowNextTip() {
    if (!m_config.Params.ShowTips)
        return;
    const TLocalizator* lang = localizator();
    if (!lang)
        return;
    const int index = TakeNextTip(m_config.Params.NextTip, lang->TipCount());
    if (index < 0)
        return;
    m_shownTip = index;
    showTip();
}

void TTipsPanel::Retranslate() {
    if (m_shownTip >= 0)
        showTip();
}

void TTipsPanel::showTip() {
    const TLocalizator* lang = localizator();
    if (!lang || m_shownTip < 0 || m_shownTip >= lang->TipCount())
        return;
    QString text = lang->Tip(m_shownTip);
    // The language files' line breaks are carriage returns.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_tip->setText(text);
}

void TTipsPanel::Toggle() {
    const bool show = !m_config.Params.ShowTips;
    m_config.Params.ShowTips = show;
    setVisible(show);
    if (show)
        ShowNextTip();
    Q_EMIT tipsShownChanged(show);
}

void TTipsPanel::ApplyConfig() {
    // The start-up shows the first tip itself; here only the visibility follows.
    setVisible(m_config.Params.ShowTips);
}

bool TTipsPanel::TipsShown() const {
    return m_config.Params.ShowTips;
}

QString TTipsPanel::TipText() const {
    return m_tip->text();
}

void TTipsPanel::closePanel() {
    setVisible(false);
    m_config.Params.ShowTips = false;
    Q_EMIT tipsShownChanged(false);
}

} // namespace tessaro
