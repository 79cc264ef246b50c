/*
 * Builds the input dialog and drives it. TfrExInputQuery owns the widgets and places them by hand
 * in LayOut. TInputDialog is the caller's handle: it owns the form, switches its mode, fills the
 * combo box from a recent list or the list widget from given items, and reads the answer back.
 * Mode 0 shows the editable combo box and mode 1 the list, so LayOut must run again after the
 * prompt or the mode changes, which the setters and Execute do. OK, or a double click in the list,
 * stores the typed text in the open recent list before the dialog closes.
 */
#include "settings/ui/inputdialog.h"

#include "settings/config.h"
#include "settings/ui/dialogservices.h"

#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace tessaro {

namespace {

constexpr int kMargin = 8;
constexpr int kIconSize = 32;
// The input column starts right of the icon at 8*2 + 32 + 4 = 52 pixels, so the client width is 52
// + 300 + 16 = 368.
constexpr int kInputLeft = kMargin * 2 + kIconSize + 4;
constexpr int kInputWidth = 300;
constexpr int kClientWidth = kInputLeft + kInputWidth + kMargin * 2;
constexpr int kListHeight = 140;

} // namespace

TfrExInputQuery::TfrExInputQuery(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frExInputQuery"));
    bvFrame = new QFrame(this);
    bvFrame->setObjectName(QStringLiteral("bvFrame"));
    bvFrame->setFrameShape(QFrame::Box);
    bvFrame->setFrameShadow(QFrame::Sunken);

    imIcon = new QLabel(this);
    imIcon->setObjectName(QStringLiteral("imIcon"));
    imIcon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(kIconSize, kIconSize));

    lbPrompt = new QLabel(this);
    lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    MarkRunTimeText(lbPrompt);
    lbPrompt->setWordWrap(true);
    lbPrompt->setTextFormat(Qt::PlainText);

    cbInput = new QComboBox(this);
    cbInput->setObjectName(QStringLiteral("cbInput"));
    cbInput->setEditable(true);
    // With NoInsert, Enter leaves the typed text in the edit field without adding it to the
    // drop-down list; the list is only filled from the recent list.
    cbInput->setInsertPolicy(QComboBox::NoInsert);
    cbInput->setMaxVisibleItems(15);
    cbInput->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    cbInput->completer()->setCompletionMode(QCompleter::InlineCompletion);

    lbInput = new QListWidget(this);
    lbInput->setObjectName(QStringLiteral("lbInput"));

    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("%21"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));

    connect(btOk, &QPushButton::clicked, this, &TfrExInputQuery::okClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbInput, &QListWidget::itemDoubleClicked, this, &TfrExInputQuery::okClicked);
    // Translated before LayOut, so the button sizes LayOut takes from sizeHint are those of the
    // translated captions.
    TranslateDialogForm(this);
    ResolveStringRef(btCancel);
    LayOut();
}

void TfrExInputQuery::LayOut() {
    cbInput->setVisible(Mode == 0);
    lbInput->setVisible(Mode == 1);
    const int promptWidth = kInputWidth;
    // The prompt is at least one text line high, and taller when the wrapped text needs more at
    // the 300-pixel width.
    const int promptHeight =
        qMax(lbPrompt->fontMetrics().height(), lbPrompt->heightForWidth(promptWidth));
    lbPrompt->setGeometry(kInputLeft, kMargin * 2, promptWidth, promptHeight);
    imIcon->setGeometry(kMargin * 2, kMargin * 2, kIconSize, kIconSize);
    // The input starts below whichever is lower, the prompt or the icon, plus 4 pixels.
    const int inputTop =
        qMax(lbPrompt->geometry().bottom() + 1, imIcon->geometry().bottom() + 1) + kMargin / 2;
    QWidget* input = Mode == 0 ? static_cast<QWidget*>(cbInput) : lbInput;
    const int inputHeight = Mode == 0 ? cbInput->sizeHint().height() : kListHeight;
    input->setGeometry(kInputLeft, inputTop, kInputWidth, inputHeight);

    const QSize ok = btOk->sizeHint().expandedTo(QSize(80, 0));
    const int inputBottom = inputTop + inputHeight;
    // For example, with inputBottom 120 and a button height of 30, clientHeight is 177 and okTop
    // is 139, which is 19 pixels below the input.
    const int clientHeight = inputBottom + 7 + ok.height() + 20;
    const int okTop = clientHeight - ok.height() - kMargin;
    // The buttons are right-aligned with Cancel rightmost. With 80-pixel buttons, Cancel starts at
    // 368 - 8 - 80 = 280 and OK at 192.
    btCancel->setGeometry(kClientWidth - kMargin - ok.width(), okTop, ok.width(), ok.height());
    btOk->setGeometry(btCancel->x() - kMargin - ok.width(), okTop, ok.width(), ok.height());
    // The frame starts at 4 and is okTop - 10 high, so it ends 6 pixels above the buttons.
    bvFrame->setGeometry(kMargin / 2, kMargin / 2, kClientWidth - kMargin, okTop - 6 - kMargin / 2);
    // A fixed size, so the hand-placed geometry stays valid; nothing here handles a resize.
    setFixedSize(kClientWidth, clientHeight);
}

void TfrExInputQuery::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Mode == 0)
        cbInput->setFocus();
    else
        lbInput->setFocus();
    // Raised and activated so that the modal dialog comes in front of other windows and takes the
    // keys.
    raise();
    activateWindow();
}

void TfrExInputQuery::okClicked() {
    TConfig* config = DialogConfig();
    // A text is remembered only while OpenRecent holds an open list and a config exists. It is
    // saved at once, before the dialog closes.
    if (RecentHandle >= 0 && config) {
        config->Mrus().MruAdd(RecentHandle, cbInput->currentText());
        config->Mrus().MruSave(RecentHandle);
    }
    accept();
}

// Without an owner, the application window becomes the form's parent.
TInputDialog::TInputDialog(QWidget* owner)
    : m_form(std::make_unique<TfrExInputQuery>(owner ? owner : ApplicationWindow())) {}

TInputDialog::~TInputDialog() {
    // Closes the handle that OpenRecent left open.
    if (TConfig* config = DialogConfig(); config && m_form->RecentHandle >= 0)
        config->Mrus().MruClose(m_form->RecentHandle);
}

void TInputDialog::SetCaption(const QString& text) {
    m_form->setWindowTitle(text);
}

void TInputDialog::SetPrompt(const QString& text) {
    m_form->lbPrompt->setText(text);
    m_form->LayOut();
}

void TInputDialog::SetMode(int mode) {
    // Values other than 0 and 1 are ignored, as is the current mode, which saves a relayout.
    if (mode == m_form->Mode || (mode != 0 && mode != 1))
        return;
    m_form->Mode = mode;
    m_form->LayOut();
}

int TInputDialog::Mode() const {
    return m_form->Mode;
}

void TInputDialog::OpenRecent(const QString& key, bool selectFirst) {
    TConfig* config = DialogConfig();
    // In mode 1, or without a config, nothing changes and the combo box keeps its items.
    if (m_form->Mode != 0 || !config)
        return;
    TMruLists& mrus = config->Mrus();
    // The previous list is closed before another is opened, so at most one handle is held.
    if (m_form->RecentHandle >= 0)
        mrus.MruClose(m_form->RecentHandle);
    m_form->RecentHandle = mrus.MruOpen(key);
    // Cleared even when opening fails. Then the box is empty and RecentHandle is -1, so OK stores
    // nothing.
    m_form->cbInput->clear();
    if (m_form->RecentHandle < 0)
        return;
    m_form->cbInput->addItems(mrus.Strings(m_form->RecentHandle));
    // With selectFirst, item 0 fills the edit field. Otherwise the field starts empty while the
    // drop-down still offers the entries.
    if (selectFirst && m_form->cbInput->count() > 0)
        m_form->cbInput->setCurrentIndex(0);
    else
        m_form->cbInput->setEditText(QString());
}

void TInputDialog::SetItems(const QStringList& items) {
    m_form->lbInput->clear();
    m_form->lbInput->addItems(items);
}

QStringList TInputDialog::Items() const {
    QStringList out;
    for (int i = 0; i < m_form->lbInput->count(); ++i)
        out.append(m_form->lbInput->item(i)->text());
    return out;
}

// An index of -1 clears the selection.
void TInputDialog::SetItemIndex(int index) {
    m_form->lbInput->setCurrentRow(index);
}

// Returns -1 when no row is current.
int TInputDialog::ItemIndex() const {
    return m_form->lbInput->currentRow();
}

QString TInputDialog::Text() const {
    return m_form->cbInput->currentText();
}

void TInputDialog::SetText(const QString& text) {
    m_form->cbInput->setEditText(text);
}

bool TInputDialog::Execute() {
    // Laid out once more right before showing, so the geometry matches the current mode and
    // prompt.
    m_form->LayOut();
    return m_form->exec() == QDialog::Accepted;
}

} // namespace tessaro
