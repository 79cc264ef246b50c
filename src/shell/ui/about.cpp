/*
 * Builds the About dialog. Static helpers format the version, Qt and system lines from numbered
 * language strings, using English text when a string is empty. The constructor lays out the logo,
 * the labels and an OK button. Link clicks go to the opener passed in, and the labels built at run
 * time are marked before the whole form is translated.
 */
#include "shell/ui/about.h"

#include "localization/localizator.h"
#include "platform/sysinfo.h"
#include "settings/ui/dialogservices.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>

namespace tessaro {

namespace {

QString linkText(const QString& address, const QString& shown) {
    // Both the address and the shown text are HTML-escaped, so a quote or an ampersand in either
    // cannot break the anchor.
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(address.toHtmlEscaped(), shown.toHtmlEscaped());
}

// "mailto:someone@example.com?subject=x" shows as "someone@example.com".
QString mailShown(const QString& address) {
    QString shown = address;
    // The "mailto:" prefix is matched without regard to case and its seven characters are removed.
    // Everything from the first "?" on is then cut.
    if (shown.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        shown.remove(0, 7);
    const qsizetype query = shown.indexOf(QLatin1Char('?'));
    return query < 0 ? shown : shown.left(query);
}

// Language string n as a format; the English text while there is no language.
QString formatted(int n, const char* english, const QVariantList& args) {
    const QString format = GetString(n);
    // An empty string selects the English text, which goes through FormatText with the same
    // arguments.
    return FormatText(format.isEmpty() ? QString::fromUtf8(english) : format, args);
}

constexpr int kVersionString = 200;
constexpr int kQtString = 201;
constexpr int kMemoryString = 202;
constexpr int kLinksString = 203;

} // namespace

QString TAboutBox::VersionText() {
    return formatted(kVersionString, "Version %s", {QStringLiteral(TESSARO_VERSION)});
}

QString TAboutBox::QtText() {
    return formatted(kQtString, "Built with Qt %s, running on Qt %s",
                     {QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion())});
}

QString TAboutBox::SystemText(qint64 availableMemory) {
    QString text = QtText() + QLatin1String("<br>") +
                   QSysInfo::prettyProductName().toHtmlEscaped() +
                   QStringLiteral(" (%1)").arg(QSysInfo::currentCpuArchitecture());
    // A negative value leaves out the memory line. Bytes are divided down to whole mebibytes, so
    // 3,221,225,472 shows as 3072, grouped by the current locale.
    if (availableMemory >= 0)
        text += QLatin1String("<br>") +
                formatted(kMemoryString, "Available memory: %s MB",
                          {QLocale().toString(availableMemory / (1024 * 1024))});
    return text;
}

TAboutBox::TAboutBox(const TMakerAddresses& addresses, TShellOpener opener, QWidget* parent)
    : QDialog(parent), m_opener(std::move(opener)) {
    setObjectName(QStringLiteral("frAbout"));
    setWindowTitle(QStringLiteral("About Tessaro"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imLogo"));
    QIcon icon = windowIcon();
    // A dialog with no window icon, whether its own or the application's, falls back to the
    // style's desktop icon.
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
    m_links = new QLabel(formatted(kLinksString, "Web site: %s<br>Mail: %s",
                                   {linkText(addresses.WebSite, addresses.WebSite),
                                    linkText(addresses.Feedback, mailShown(addresses.Feedback))}),
                         this);
    m_links->setObjectName(QStringLiteral("lbLinks"));
    m_links->setTextFormat(Qt::RichText);
    // The desktop opens the address; the label never starts anything itself.
    m_links->setOpenExternalLinks(false);
    m_links->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With an empty opener, a click does nothing.
    connect(m_links, &QLabel::linkActivated, this, [this](const QString& link) {
        if (m_opener)
            m_opener(link);
    });

    auto* text = new QVBoxLayout;
    // Every text label wraps, so long texts grow the box downward instead of widening it.
    for (QLabel* l : {m_product, m_version, copyright, m_system, m_links}) {
        l->setWordWrap(true);
        text->addWidget(l);
    }
    text->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("bbButtons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The texts made at run time come from numbered strings, not the form's section.
    for (QLabel* l : {m_version, m_system, m_links})
        MarkRunTimeText(l);
    // Translation runs after every child exists and the run-time labels are marked, so it sees the
    // finished form.
    TranslateDialogForm(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

} // namespace tessaro
