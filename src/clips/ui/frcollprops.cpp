/*
 * A dialog that shows and edits one clip group's name, comments, quick-activation shortcut and,
 * for some group types, its maximal size. The constructor builds the tabs and buttons, translates
 * them, fills them from the group and only then connects the edit signals. Any later edit enables
 * Apply. Apply writes the controls back into the group, tells the optional OnApplied callback, and
 * disables itself again. OK applies only when edits are pending, then accepts.
 */
#include "clips/ui/frcollprops.h"

#include "clips/clipgroup.h"
#include "localization/localizator.h"
#include "settings/ui/dialogservices.h"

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

constexpr int kClipUnitString = 137; // "clip|clips"

// Falls back to the given text when the string table returns nothing for n, so the size suffix
// always has a unit to show.
QString stringOr(int n, const QString& fallback) {
    const QString s = GetString(n);
    return s.isEmpty() ? fallback : s;
}

} // namespace

// ---------------------------------------------------------------- dialog

TfrCollProps::TfrCollProps(TClipGroup& group, QWidget* parent) : QDialog(parent), m_group(group) {
    setObjectName(QStringLiteral("frCollProps"));
    setWindowTitle(QStringLiteral("Clips collection properties"));
    // Every text has a named control: the language file translates it.
    const auto label = [](const char* name, const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text));
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsGeneral = new QWidget;
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    auto* general = new QFormLayout(tsGeneral);
    edName = new QLineEdit;
    edName->setObjectName(QStringLiteral("edName"));
    mmComments = new QPlainTextEdit;
    mmComments->setObjectName(QStringLiteral("mmComments"));
    hkShortcut = new THotKeyEdit;
    hkShortcut->setObjectName(QStringLiteral("hkShortcut"));
    general->addRow(label("lbName", "Collection &name", edName), edName);
    general->addRow(label("lbComments", "&Comments", mmComments), mmComments);
    general->addRow(label("lbShortcut", "&Shortcut for quick activation", hkShortcut), hkShortcut);
    pcMain->addTab(tsGeneral, QStringLiteral("General"));

    tsSize = new QWidget;
    tsSize->setObjectName(QStringLiteral("tsSize"));
    auto* size = new QFormLayout(tsSize);
    udMaxSize = new QSpinBox;
    udMaxSize->setObjectName(QStringLiteral("udMaxSize"));
    udMaxSize->setRange(1, 32000);
    // The unit follows the number: "1 clip", "2 clips".
    const auto unit = [this](int value) {
        udMaxSize->setSuffix(
            QLatin1Char(' ') +
            PluralForm(stringOr(kClipUnitString, QStringLiteral("clip|clips")), value));
    };
    connect(udMaxSize, &QSpinBox::valueChanged, this, unit);
    // Sets the suffix once now, because the value may never change before the dialog opens.
    unit(udMaxSize->value());
    size->addRow(label("lbMaxSize", "&Maximal collection size", udMaxSize), udMaxSize);
    pcMain->addTab(tsSize, QStringLiteral("Size restrictions"));

    btOk = new QPushButton(QStringLiteral("Ok"));
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("%21"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btApply = new QPushButton(QStringLiteral("%62"));
    btApply->setObjectName(QStringLiteral("btApply"));
    btHelp = new QPushButton(QStringLiteral("Help"));
    btHelp->setObjectName(QStringLiteral("btHelp"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btHelp);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    buttons->addWidget(btApply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcMain);
    layout->addLayout(buttons);
    // This runs after every named control exists, so each one is reached; the Cancel and Apply
    // texts are resolved as string references afterwards.
    TranslateDialogForm(this);
    for (QPushButton* b : {btCancel, btApply})
        ResolveStringRef(b);

    // Fill first: filling is no edit.
    edName->setText(group.Name);
    edName->setEnabled(group.GroupType == gtUser);
    mmComments->setPlainText(group.Comments);
    hkShortcut->SetShortCut(quint16(group.ShortCut));
    // Clamps the value into the spin box's range, so a stored MaxClips of 0 shows as 1 and 40000
    // shows as 32000.
    udMaxSize->setValue(qBound(1, int(group.MaxClips), 32000));
    // Only clipboard and trash groups keep the size tab. Apply tests the same two types before
    // writing MaxClips, so the two checks must change together.
    const bool sized = group.GroupType == gtClipboard || group.GroupType == gtTrash;
    if (!sized)
        pcMain->removeTab(pcMain->indexOf(tsSize));
    btApply->setEnabled(false);

    // The name box uses textEdited, which fires only on user input. The comments box uses
    // textChanged, which also fires on setPlainText, so these connections must stay after the
    // filling above.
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
    // The name is written back only for user groups, matching the name box being disabled for
    // every other type.
    if (m_group.GroupType == gtUser)
        m_group.Name = edName->text();
    m_group.Comments = mmComments->toPlainText();
    m_group.SetShortCut(hkShortcut->ShortCut());
    if (m_group.GroupType == gtClipboard || m_group.GroupType == gtTrash)
        m_group.MaxClips = quint16(udMaxSize->value());
    // The callback is optional and runs after all fields are written, so it sees the group's new
    // values.
    if (OnApplied)
        OnApplied(&m_group);
    // Disabling Apply here means a following OK does not apply the same values a second time.
    btApply->setEnabled(false);
}

void TfrCollProps::okClicked() {
    // With no pending edit, OK closes the dialog without touching the group.
    if (btApply->isEnabled())
        Apply();
    accept();
}

} // namespace tessaro
