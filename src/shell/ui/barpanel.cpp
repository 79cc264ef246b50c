/*
 * Builds the bar at the left: four captioned tool buttons stacked from the top and the program's
 * picture pinned to the bottom. Each click is passed on as buttonClicked with the button's index.
 * The bar starts hidden, and its icons are loaded the first time it is shown.
 */
#include "shell/ui/barpanel.h"

#include <QApplication>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// The tables are indexed by the Button values. kNames and kIcons have a fifth entry for the
// picture; kCaptions covers only the four large buttons.
constexpr const char* kCaptions[] = {"Clipboard", "Archive", "Browser", "Viewer"};
constexpr const char* kNames[] = {"sbClipboard", "sbArchive", "sbBrowser", "sbViewer", "imgBar"};
constexpr QStyle::StandardPixmap kIcons[] = {
    QStyle::SP_FileDialogContentsView, QStyle::SP_DirHomeIcon, QStyle::SP_DirOpenIcon,
    QStyle::SP_FileDialogInfoView, QStyle::SP_MessageBoxInformation};

} // namespace

TBarPanel::TBarPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pnBar"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // A mid-grey background, which is painted because autoFillBackground is on.
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 8, 4, 8);
    lay->setSpacing(10);
    for (int i = 0; i < bbCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kNames[i]));
        b->setAutoRaise(true);
        // Indexes below bbPicture are the four large buttons; only the picture takes the else
        // branch.
        if (i < bbPicture) {
            b->setText(QString::fromLatin1(kCaptions[i]));
            b->setIconSize(QSize(32, 32));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setMinimumWidth(64);
            lay->addWidget(b, 0, Qt::AlignHCenter);
        } else {
            // The picture sits at the bottom and answers with the About box.
            b->setIconSize(QSize(48, 48));
            b->setToolTip(QStringLiteral("About Tessaro"));
            b->setAccessibleName(b->toolTip());
            // The stretch before the picture pushes it to the bottom at any height.
            lay->addStretch(1);
            lay->addWidget(b, 0, Qt::AlignHCenter);
        }
        // i is captured by value, so each button emits its own index, which equals its Button
        // value.
        connect(b, &QToolButton::clicked, this, [this, i] { Q_EMIT buttonClicked(i); });
        m_buttons[i] = b;
    }
    hide();
}

void TBarPanel::showEvent(QShowEvent* event) {
    // The bar starts hidden and most users never show it; the style's pictures
    // are read (with every picture plugin of Qt) only when it first is.
    if (!m_iconsSet) {
        // The flag is set before the loop, so later shows skip loading the icons.
        m_iconsSet = true;
        for (int i = 0; i < bbCount; ++i)
            m_buttons[i]->setIcon(style()->standardIcon(kIcons[i]));
    }
    QFrame::showEvent(event);
}

void TBarPanel::SetCaptions(const QStringList& captions) {
    // Extra captions are ignored, and buttons with no caption given keep their text; the picture
    // never gets text.
    for (int i = 0; i < bbPicture && i < captions.size(); ++i)
        m_buttons[i]->setText(captions[i]);
}

} // namespace tessaro
