#include "shell/ui/about.h"

#include "platform/sysinfo.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>

namespace tessaro {

namespace {

QString linkText(const QString& address, const QString& shown) {
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(address.toHtmlEscaped(), shown.toHtmlEscaped());
}

// "mailto:someone@example.com?subject=x" shows as "someone@example.com".
QString mailShown(const QString& address) {
    QString shown = address;
    if (shown.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        shown.remove(0, 7);
    const qsizetype query = shown.indexOf(QLatin1Char('?'));
    return query < 0 ? shown : shown.left(query);
}

} // namespace

QString TAboutBox::VersionText() {
    return QStringLiteral("Version %1").arg(QStringLiteral(TESSARO_VERSION));
}

QString TAboutBox::QtText() {
    return QStringLiteral("Built with Qt %1, running on Qt %2")
        .arg(QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()));
}

QString TAboutBox::SystemText(qint64 availableMemory) {
    QString text = QtText() + QLatin1String("<br>") +
                   QSysInfo::prettyProductName().toHtmlEscaped() +
                   QStringLiteral(" (%1)").arg(QSysInfo::currentCpuArchitecture());
    if (availableMemory >= 0)
        text += QStringLiteral("<br>Available memory: %1 MB")
                    .arg(QLocale().toString(availableMemory / (1024 * 1024)));
    return text;
}

TAboutBox::TAboutBox(const TMakerAddresses& addresses, TShellOpener opener, QWidget* parent)
    : QDialog(parent), m_opener(std::move(opener)) {
    setObjectName(QStringLiteral("frAbout"));
    setWindowTitle(QStringLiteral("About Tessaro"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imLogo"));
    QIcon icon = windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_DesktopIcon);
    picture->setPixmap(icon.pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);

    m_product = new QLabel(QStringLiteral("<b><big>Tessaro</big></b><br>Clipboard extender"), this);
    m_product->setObjectName(QStringLiteral("lbProduct"));
    m_version = new QLabel(VersionText(), this);
    m_version->setObjectName(QStringLiteral("lbVersion"));
    auto* copyright =
        new QLabel(QStringLiteral("Copyright \u00A9 Norvane Software. All rights reserved."), this);
    copyright->setObjectName(QStringLiteral("lbCopyright"));
    m_system = new QLabel(SystemText(platform::availableMemory()), this);
    m_system->setObjectName(QStringLiteral("lbSystem"));
    m_links = new QLabel(QStringLiteral("Web site: %1<br>Mail: %2")
                             .arg(linkText(addresses.WebSite, addresses.WebSite),
                                  linkText(addresses.Feedback, mailShown(addresses.Feedback))),
                         this);
    m_links->setObjectName(QStringLiteral("lbLinks"));
    m_links->setTextFormat(Qt::RichText);
    // The desktop opens the address; the label never starts anything itself.
    m_links->setOpenExternalLinks(false);
    m_links->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_links, &QLabel::linkActivated, this, [this](const QString& link) {
        if (m_opener)
            m_opener(link);
    });

    auto* text = new QVBoxLayout;
    for (QLabel* l : {m_product, m_version, copyright, m_system, m_links}) {
        l->setWordWrap(true);
        text->addWidget(l);
    }
    text->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

} // namespace tessaro
