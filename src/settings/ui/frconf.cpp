/*
 * Builds and runs the yes/no confirmation dialog. The constructor lays out a single stacked page
 * with a question icon, the message, Yes and No buttons and the "don't ask" check box, translates
 * the form, then resolves the buttons' string references. Prepare must run before exec: it stores
 * the confirmation index, sets the text and sizes the dialog to it. Confirm skips the dialog and
 * answers IDYES when the configuration has that confirmation switched off; otherwise it shows the
 * dialog with a beep. While the dialog is open, the check box writes straight into the
 * configuration's Confirmations.Ask array.
 */
#include "settings/ui/frconf.h"

#include "settings/config.h"
#include "settings/ui/dialogservices.h"
#include "settings/ui/messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace tessaro {

TfrConf::TfrConf(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frConf"));
    setWindowTitle(QStringLiteral("Confirmation"));
    // The page control has room for more kinds of question; only yes/no is shown.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pcConf"));
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("tsYesNo"));
    m_pages->addWidget(page);

    auto* icon = new QLabel(page);
    icon->setObjectName(QStringLiteral("imQuestion"));
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);

    m_message = new QLabel(page);
    m_message->setObjectName(QStringLiteral("lbMessage"));
    MarkRunTimeText(m_message);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_message->setMinimumWidth(280);

    // Captions "%17", "%18" and "%16" are string references that ResolveStringRef replaces after
    // TranslateDialogForm, so the translation pass sees the references rather than the final
    // texts.
    m_yes = new QPushButton(QStringLiteral("%17"), page);
    m_yes->setObjectName(QStringLiteral("btYes"));
    m_yes->setDefault(true);
    m_no = new QPushButton(QStringLiteral("%18"), page);
    m_no->setObjectName(QStringLiteral("btNo"));
    m_dontAsk = new QCheckBox(QStringLiteral("%16"), page);
    m_dontAsk->setObjectName(QStringLiteral("cbDontAsk"));

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(m_message, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_dontAsk);
    buttons->addStretch(1);
    buttons->addWidget(m_yes);
    buttons->addWidget(m_no);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(top, 1);
    pageLayout->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    setTabOrder(m_yes, m_no);
    setTabOrder(m_no, m_dontAsk);

    // done(IDYES) makes exec return IDYES, which is the only result Confirm passes on as Yes.
    connect(m_yes, &QPushButton::clicked, this, [this]() { done(IDYES); });
    // Escape rejects, which answers No as well.
    connect(m_no, &QPushButton::clicked, this, [this]() { done(IDNO); });
    connect(m_dontAsk, &QCheckBox::clicked, this, &TfrConf::dontAskClicked);
    TranslateDialogForm(this);
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(m_yes), static_cast<QAbstractButton*>(m_no),
          static_cast<QAbstractButton*>(m_dontAsk)})
        ResolveStringRef(b);
}

void TfrConf::Prepare(const QString& text, int index) {
    m_index = index;
    // Resetting to page 0 on every Prepare keeps a reused dialog on the yes/no page.
    m_pages->setCurrentIndex(0);
    m_message->setText(text);
    // The dialog keeps its shape for every question; one that is always
    // asked shows the switch greyed out, and it switches nothing.
    m_dontAsk->setVisible(true);
    m_dontAsk->setEnabled(index >= 0);
    // adjustSize lets the word-wrapped message (at least 280 pixels wide) set the dialog's height
    // for this text.
    adjustSize();
}

void TfrConf::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus goes to Yes after the base show, so Enter answers Yes; raise and activateWindow bring
    // the dialog in front of its owner.
    m_yes->setFocus();
    raise();
    activateWindow();
}

void TfrConf::dontAskClicked(bool checked) {
    TConfig* config = DialogConfig();
    // A negative index, a missing configuration or an index past the Ask array leaves the click
    // unstored; the box still shows the tick. For example, index 3 with Size 5 stores Ask[3] =
    // false when ticked.
    if (m_index < 0 || !config || m_index >= TConfirmations::Size)
        return;
    // The configuration writes the switch at exit.
    config->Confirmations.Ask[m_index] = !checked;
    if (checked)
        ShowMessageBox(DialogString(24), DialogString(25), MB_ICONINFORMATION, this);
}

int Confirm(const QString& text, int index, QWidget* owner) {
    // Without a configuration the question is always asked.
    if (TConfig* config = DialogConfig(); config && !config->ConfirmationEnabled(index))
        return IDYES;
    // With no owner given, the application window owns the dialog.
    TfrConf dialog(owner ? owner : ApplicationWindow());
    dialog.Prepare(text, index);
    QApplication::beep();
    const int result = dialog.exec();
    // exec returns 0 when the dialog is rejected (Escape or the close box), so every result other
    // than IDYES becomes IDNO.
    return result == IDYES ? IDYES : IDNO;
}

int ConfirmFmt(const QString& format, const QVariantList& args, QWidget* owner, int index) {
    return Confirm(FormatDialogText(format, args), index, owner);
}

} // namespace tessaro
