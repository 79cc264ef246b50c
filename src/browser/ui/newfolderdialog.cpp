/*
 * Recent-entry lists come in two forms, one held in memory and one backed by the program's stored
 * lists, and the new-folder input dialog works through either of them. The dialog loads the list's
 * entries into an editable combo box when it is built, and pressing OK adds the typed text to the
 * list before accepting. The stored form writes its list on every add and closes its handle when
 * the object is destroyed. NewFolderDialog runs the form modally, then passes the text to
 * CreateNewFolders.
 */
#include "browser/ui/newfolderdialog.h"

#include "localization/localizator.h"
#include "settings/mru.h"
#include "settings/ui/dialogservices.h"

#include "browser/newfolder.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tessaro {

void TMemoryRecentEntries::Add(const QString& text) {
    if (text.isEmpty())
        return;
    // Duplicates are moved, not repeated; with capacity 3, [a, b, c] plus b gives [b, a, c], then
    // plus d gives [d, b, a].
    m_entries.removeAll(text);
    m_entries.prepend(text);
    while (m_entries.size() > m_capacity)
        m_entries.removeLast();
}

TStoredRecentEntries::TStoredRecentEntries(TMruLists& lists, const QString& keyPath)
    : m_lists(lists), m_handle(lists.MruOpen(keyPath)) {}

TStoredRecentEntries::~TStoredRecentEntries() {
    m_lists.MruClose(m_handle);
}

QStringList TStoredRecentEntries::Entries() const {
    QStringList out;
    for (const TMruEntry& e : m_lists.Entries(m_handle))
        out << e.Text;
    return out;
}

void TStoredRecentEntries::Add(const QString& text) {
    // Empty text and an unopened list are ignored, and every accepted entry is saved at once.
    if (text.isEmpty() || m_handle < 0)
        return;
    m_lists.MruAdd(m_handle, text);
    m_lists.MruSave(m_handle);
}

TNewFolderInputForm::TNewFolderInputForm(const QString& caption, const QString& prompt,
                                         TRecentEntries* recent, QWidget* parent)
    : QDialog(parent), m_recent(recent) {
    setObjectName(QStringLiteral("frNewFolder"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imQuestion"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    // Caption and prompt are numbered strings (42, 43), given by the caller.
    m_prompt = new QLabel(prompt, this);
    m_prompt->setObjectName(QStringLiteral("lbPrompt"));
    MarkRunTimeText(m_prompt);
    m_prompt->setWordWrap(true);
    m_prompt->setTextFormat(Qt::PlainText);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(m_prompt, 1);
    layout->addLayout(top);
    m_input = new QComboBox(this);
    m_input->setObjectName(QStringLiteral("cbInput"));
    m_input->setEditable(true);
    // Typed text is never added to the combo's items; the recent list changes only through Add on
    // OK.
    m_input->setInsertPolicy(QComboBox::NoInsert);
    m_input->setMaxVisibleItems(15);
    m_input->setMinimumWidth(320);
    if (m_recent)
        m_input->addItems(m_recent->Entries());
    // Clearing the index and text keeps the field empty instead of showing the first recent entry.
    m_input->setCurrentIndex(-1);
    m_input->setEditText(QString());
    m_input->completer()->setCaseSensitivity(Qt::CaseSensitive);
    // Completion fills in the rest of a matching recent name inline, and only when the case
    // matches.
    m_input->completer()->setCompletionMode(QCompleter::InlineCompletion);
    layout->addWidget(m_input);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("btOk"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("%21"), this);
    m_cancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Only OK records the name; Cancel leaves the recent list untouched.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_recent)
            m_recent->Add(Text());
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Mnemonic '&' markers are removed from the prompt before it becomes the accessible name.
    m_input->setAccessibleName(QString(prompt).remove(QLatin1Char('&')));
    TranslateDialogForm(this);
    ResolveStringRef(m_cancel);
}

QString TNewFolderInputForm::Text() const {
    return m_input->currentText();
}

QString NewFolderCaption(const QString& parentFolder) {
    const QString s = FormatString(42, parentFolder);
    // When the language table gives no text, the built-in English caption is used with the parent
    // folder.
    return s.isEmpty() ? QStringLiteral("New folder in %1").arg(parentFolder) : s;
}

QString NewFolderPrompt() {
    const QString s = GetString(43);
    return s.isEmpty() ? QStringLiteral("Folder name (several names divided by semicolons, "
                                        "subfolders with \"/\"):")
                       : s;
}

bool NewFolderDialog(const QString& parentFolder, QString* created, TRecentEntries* recent,
                     QWidget* parent) {
    // Cleared up front, so `created` is empty whenever the user cancels.
    if (created)
        created->clear();
    TNewFolderInputForm form(NewFolderCaption(parentFolder), NewFolderPrompt(), recent, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    // True is returned once OK was pressed, whatever CreateNewFolders managed to create.
    const TNewFolderResult result = CreateNewFolders(parentFolder, form.Text());
    if (created)
        *created = result.Created;
    return true;
}

} // namespace tessaro
