#include "settings/ui/fontdialog.h"

#include "settings/interfaceelements.h"
#include "settings/ui/colorselect.h"
#include "settings/ui/dialogservices.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

QIcon swatch(quint32 stored, const QPalette& palette) {
    QPixmap pixmap(16, 16);
    pixmap.fill(ColorFromStored(stored, palette));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

} // namespace

TFontDialog::TFontDialog(const QFont& font, quint32 color, QWidget* parent, bool formOnly)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dlgFont"));
    setWindowTitle(QStringLiteral("Font"));

    // The stock dialog as a plain child: our buttons close the whole dialog.
    fdFont = new QFontDialog(font, this);
    fdFont->setObjectName(QStringLiteral("fdFont"));
    fdFont->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fdFont->setWindowFlags(Qt::Widget);
    fdFont->setSizeGripEnabled(false);
    fdFont->setVisible(true);
    // Escape in the font lists rejects the stock dialog inside: the whole
    // dialog closes with it, instead of leaving an empty frame on screen.
    connect(fdFont, &QDialog::rejected, this, &QDialog::reject);

    cbColor = new QComboBox(this);
    cbColor->setObjectName(QStringLiteral("cbColor"));
    for (const TNamedColor& c : GridColors())
        cbColor->addItem(swatch(c.Value, palette()), QLatin1String(c.Name), c.Value);
    lbColor = new QLabel(QStringLiteral("&Color:"), this);
    lbColor->setObjectName(QStringLiteral("lbColor"));
    lbColor->setBuddy(cbColor);
    cbColor->setAccessibleName(QStringLiteral("Color"));

    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("%21"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(lbColor);
    colorRow->addWidget(cbColor, 1);
    colorRow->addStretch(2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fdFont, 1);
    layout->addLayout(colorRow);
    layout->addLayout(buttons);

    // Translated before the current colour may add its own row: the list's
    // texts are translated by position.
    TranslateDialogForm(this);
    if (!formOnly)
        ResolveStringRef(btCancel);
    SetColor(color);
    cbColor->setAccessibleName(lbColor->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')));
}

QFont TFontDialog::SelectedFont() const {
    return fdFont->currentFont();
}

quint32 TFontDialog::SelectedColor() const {
    return cbColor->currentData().toUInt();
}

void TFontDialog::SetColor(quint32 stored) {
    int row = cbColor->findData(stored);
    if (row < 0) {
        // A system or custom colour stays choosable, so OK without touching
        // the list never changes it.
        cbColor->insertItem(0, swatch(stored, palette()), ColorName(stored), stored);
        row = 0;
    }
    cbColor->setCurrentIndex(row);
}

} // namespace tessaro
