/*
 * Shows the user side of a TShFileOperator run. Attach wires the operator's progress, conflict and
 * done signals to one TFileOpDialogs, whose progress dialog is shown only if the run lasts past
 * kProgressDelayMs. Conflicts reach ask() through a blocking queued call, and ask() shows a
 * TConflictDialog and returns its answer plus the "apply to all" flag. When the run is done,
 * errors become a report text, and RunFileOperation deletes the helper after Finished.
 */
#include "browser/ui/fileopdialogs.h"

#include "browser/shfileoperator.h"
#include "localization/localizator.h"
#include "settings/ui/dialogservices.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

constexpr int kConflictString = 204;      // "%s already exists. Replace it with %s?"
constexpr int kReportString = 205;        // "These files could not be processed:"
constexpr int kFileOperationString = 206; // "File operation"

// Language string n; the English text while there is no language.
QString text(int n, const char* english) {
    const QString s = GetString(n);
    return s.isEmpty() ? QString::fromUtf8(english) : s;
}

} // namespace

TFileOpProgressDialog::TFileOpProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frFileOpProgress"));
    setWindowTitle(QStringLiteral("File operation"));
    auto* layout = new QVBoxLayout(this);
    m_current = new QLabel(this);
    m_current->setObjectName(QStringLiteral("lbCurrent"));
    MarkRunTimeText(m_current);
    m_current->setTextFormat(Qt::PlainText);
    m_current->setMinimumWidth(360);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pbProgress"));
    // A range of 0 to 1000 gives progress in tenths of a percent.
    m_bar->setRange(0, 1000);
    m_cancel = new QPushButton(QStringLiteral("%21"), this);
    m_cancel->setObjectName(QStringLiteral("btCancel"));
    layout->addWidget(m_current);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The button disables itself so cancel is sent once; Attach enables it again for the next
        // run.
        m_cancel->setEnabled(false);
        Q_EMIT CancelRequested();
    });
    TranslateDialogForm(this);
    ResolveStringRef(m_cancel);
}

void TFileOpProgressDialog::SetProgress(const TFileOpProgress& p) {
    // Long paths are shortened in the middle to fit the label, keeping the start and the file
    // name.
    m_current->setText(fontMetrics().elidedText(p.Current, Qt::ElideMiddle, m_current->width()));
    double part = 0;
    // Bytes are used when known, otherwise items: 250 of 1000 bytes sets 250, and 1 of 4 items
    // with no byte total sets 250.
    if (p.TotalBytes > 0)
        part = double(p.DoneBytes) / double(p.TotalBytes);
    else if (p.TotalItems > 0)
        part = double(p.DoneItems) / double(p.TotalItems);
    m_bar->setValue(int(qBound(0.0, part, 1.0) * 1000));
}

TConflictDialog::TConflictDialog(const TConflict& c, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frConflict"));
    setWindowTitle(QStringLiteral("Name conflict"));
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(this);
    question->setObjectName(QStringLiteral("lbQuestion"));
    MarkRunTimeText(question);
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    question->setText(FormatText(text(kConflictString, "%s already exists.\nReplace it with %s?"),
                                 {c.Target, c.Source}));
    layout->addWidget(question);
    m_all = new QCheckBox(QStringLiteral("Apply to &all"), this);
    m_all->setObjectName(QStringLiteral("cbApplyToAll"));
    layout->addWidget(m_all);
    auto* box = new QDialogButtonBox(this);
    box->setObjectName(QStringLiteral("bbAnswers"));
    // The button index is cast to TConflictAnswer, so these four entries must stay in the order of
    // that enumeration; only Cancel rejects the dialog.
    const char* captions[4] = {"&Replace", "&Skip", "&Keep both", "%21"};
    const char* names[4] = {"btReplace", "btSkip", "btKeepBoth", "btCancel"};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] =
            box->addButton(QString::fromLatin1(captions[i]),
                           i == 3 ? QDialogButtonBox::RejectRole : QDialogButtonBox::ActionRole);
        m_buttons[i]->setObjectName(QLatin1String(names[i]));
        const auto answer = TConflictAnswer(i);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            if (answer == TConflictAnswer::Cancel)
                reject();
            else
                accept();
        });
    }
    // Skip is the default button, so pressing Enter never replaces a file.
    m_buttons[int(TConflictAnswer::Skip)]->setDefault(true);
    layout->addWidget(box);
    TranslateDialogForm(this);
    ResolveStringRef(m_buttons[3]);
}

TConflictReply TConflictDialog::Reply() const {
    return {m_answer, m_all->isChecked()};
}

QPushButton* TConflictDialog::Button(TConflictAnswer answer) const {
    return m_buttons[int(answer)];
}

TFileOpDialogs::TFileOpDialogs(QWidget* owner) : m_owner(owner) {
    m_delay.setSingleShot(true);
    // The progress dialog shows only if the run is still going when this single-shot timer fires,
    // so short runs never show it.
    m_delay.setInterval(kProgressDelayMs);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        if (m_running && m_progress)
            m_progress->show();
    });
}

TFileOpDialogs::~TFileOpDialogs() {
    // m_progress is a guarded pointer parented to the owner; if the owner already deleted it, it
    // is null here and nothing is deleted.
    delete m_progress;
}

QString TFileOpDialogs::ReportText(const QStringList& errors) {
    QString text =
        tessaro::text(kReportString, "These files could not be processed:") + QLatin1Char('\n');
    for (const QString& e : errors)
        text += QLatin1Char('\n') + e;
    return text;
}

TConflictReply TFileOpDialogs::ask(const TConflict& conflict) {
    // The question is parented to the progress dialog while that is visible, so it appears above
    // it.
    TConflictDialog dialog(conflict, m_progress && m_progress->isVisible()
                                         ? static_cast<QWidget*>(m_progress.data())
                                         : m_owner.data());
    // The delay is stopped during the question so the progress dialog cannot pop up over it, then
    // restarted if the run continues with the dialog still hidden.
    m_delay.stop();
    dialog.exec();
    if (m_running && m_progress && !m_progress->isVisible())
        m_delay.start();
    return dialog.Reply();
}

void TFileOpDialogs::Attach(TShFileOperator* op) {
    m_op = op;
    m_running = true;
    if (!m_progress) {
        m_progress = new TFileOpProgressDialog(m_owner);
        connect(m_progress, &TFileOpProgressDialog::CancelRequested, this, [this] {
            if (m_op)
                m_op->Cancel();
        });
    }
    // The progress dialog is reused between runs, so its bar and Cancel button are reset on each
    // attach.
    m_progress->SetProgress({});
    m_progress->CancelButton()->setEnabled(true);
    QPointer<TFileOpDialogs> self(this);
    op->OnConflict = [self](const TConflict& c) {
        // If the helper is gone, the conflict is answered Cancel without "apply to all".
        TConflictReply reply{TConflictAnswer::Cancel, false};
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [&] { reply = self->ask(c); }, Qt::BlockingQueuedConnection);
        return reply;
    };
    connect(op, &TShFileOperator::ProgressChanged, this, [this](const TFileOpProgress& p) {
        if (m_progress)
            m_progress->SetProgress(p);
    });
    connect(op, &TShFileOperator::Done, this, [this](quint8, const QStringList& errors) {
        // The run is marked over before hiding, so a pending timer or a later ask() does not show
        // the dialog again.
        m_running = false;
        m_delay.stop();
        if (m_progress)
            m_progress->hide();
        if (!errors.isEmpty()) {
            const QString text = ReportText(errors);
            Q_EMIT Reported(text);
            // Reported is always emitted for errors; the message box appears only when ShowReport
            // is set.
            if (ShowReport)
                QMessageBox::warning(m_owner, tessaro::text(kFileOperationString, "File operation"),
                                     text);
        }
        Q_EMIT Finished();
    });
    m_delay.start();
}

void RunFileOperation(TShFileOperator* op, quint8 operation, QWidget* owner) {
    auto* dialogs = new TFileOpDialogs(owner);
    // The signals are connected before the operation starts, so no early progress or result is
    // missed.
    dialogs->Attach(op);
    QObject::connect(dialogs, &TFileOpDialogs::Finished, dialogs, &QObject::deleteLater);
    switch (operation) {
    case TShFileOperator::opMove:
        op->StartMove();
        break;
    case TShFileOperator::opLinks:
        op->StartLinks();
        break;
    case TShFileOperator::opDelete:
        op->StartDelete();
        break;
    case TShFileOperator::opDirectDelete:
        op->StartDirectDelete();
        break;
    // Any other operation code runs a copy.
    default:
        op->StartCopy();
        break;
    }
}

} // namespace tessaro
