#include "clips/ui/frcollprops.h"

#include "clips/clipgroup.h"
#include "localization/localizator.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Language strings of the buttons.
constexpr int kCancelString = 21;
constexpr int kClipUnitString = 137; // "clip|clips"
constexpr int kApplyString = 62;

QString stringOr(int n, const QString& fallback) {
    const QString s = GetString(n);
    return s.isEmpty() ? fallback : s;
}

} // namespace

// ---------------------------------------------------------------- dialog

TfrCollProps::TfrCollProps(TClipGroup& group, QWidget* parent) : QDialog(parent), m_group(group) {
    setObjectName(QStringLiteral("frCollProps"));
    setWindowTitle(tr("Clips collection properties"));

    pcMain = new QTabWidget(this);
    tsGeneral = new QWidget;
    auto* general = new QFormLayout(tsGeneral);
    edName = new QLineEdit;
    edName->setObjectName(QStringLiteral("edName"));
    mmComments = new QPlainTextEdit;
    mmComments->setObjectName(QStringLiteral("mmComments"));
    hkShortcut = new THotKeyEdit;
    hkShortcut->setObjectName(QStringLiteral("hkShortcut"));
    general->addRow(tr("Collection &name"), edName);
    general->addRow(tr("&Comments"), mmComments);
    general->addRow(tr("&Shortcut for quick activation"), hkShortcut);
    pcMain->addTab(tsGeneral, tr("General"));

    tsSize = new QWidget;
    tsSize->setObjectName(QStringLiteral("tsSize"));
    auto* size = new QFormLayout(tsSize);
    udMaxSize = new QSpinBox;
    udMaxSize->setObjectName(QStringLiteral("udMaxSize"));
    udMaxSize->setRange(1, 32000);
    // The unit follows the number: "1 clip", "2 clips".
    const auto unit = [this](int value) {
        udMaxSize->setSuffix(QLatin1Char(' ') +
                             PluralForm(stringOr(kClipUnitString, tr("clip|clips")), value));
    };
    connect(udMaxSize, &QSpinBox::valueChanged, this, unit);
    unit(udMaxSize->value());
    size->addRow(tr("&Maximal collection size"), udMaxSize);
    pcMain->addTab(tsSize, tr("Size restrictions"));

    btOk = new QPushButton(tr("Ok"));
    btOk->setDefault(true);
    btCancel = new QPushButton(stringOr(kCancelString, tr("Cancel")));
    btApply = new QPushButton(stringOr(kApplyString, tr("Apply")));
    btHelp = new QPushButton(tr("Help"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btHelp);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    buttons->addWidget(btApply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcMain);
    layout->addLayout(buttons);

    // Fill first: filling is no edit.
    edName->setText(group.Name);
    edName->setEnabled(group.GroupType == gtUser);
    mmComments->setPlainText(group.Comments);
    hkShortcut->SetShortCut(quint16(group.ShortCut));
    udMaxSize->setValue(qBound(1, int(group.MaxClips), 32000));
    const bool sized = group.GroupType == gtClipboard || group.GroupType == gtTrash;
    if (!sized)
        pcMain->removeTab(pcMain->indexOf(tsSize));
    btApply->setEnabled(false);

    connect(edName, &QLineEdit::textEdited, this, &TfrCollProps::edited);
    connect(mmComments, &QPlainTextEdit::textChanged, this, &TfrCollProps::edited);
    connect(hkShortcut, &THotKeyEdit::shortCutEdited, this, &TfrCollProps::edited);
    connect(udMaxSize, &QSpinBox::valueChanged, this, &TfrCollProps::edited);
    connect(btOk, &QPushButton::clicked, this, &TfrCollProps::okClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btApply, &QPushButton::clicked, this, &TfrCollProps::Apply);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(QStringLiteral("::src/collections.html"));
    });
}

void TfrCollProps::edited() {
    btApply->setEnabled(true);
}

void TfrCollProps::Apply() {
    if (m_group.GroupType == gtUser)
        m_group.Name = edName->text();
    m_group.Comments = mmComments->toPlainText();
    m_group.SetShortCut(hkShortcut->ShortCut());
    if (m_group.GroupType == gtClipboard || m_group.GroupType == gtTrash)
        m_group.MaxClips = quint16(udMaxSize->value());
    if (OnApplied)
        OnApplied(&m_group);
    btApply->setEnabled(false);
}

void TfrCollProps::okClicked() {
    if (btApply->isEnabled())
        Apply();
    accept();
}

} // namespace tessaro
