#include "browser/ui/fileopdialogs.h"

#include "browser/shfileoperator.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaro {

TFileOpProgressDialog::TFileOpProgressDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("File operation"));
    auto* layout = new QVBoxLayout(this);
    m_current = new QLabel(this);
    m_current->setTextFormat(Qt::PlainText);
    m_current->setMinimumWidth(360);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1000);
    m_cancel = new QPushButton(tr("Cancel"), this);
    layout->addWidget(m_current);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancel->setEnabled(false);
        Q_EMIT CancelRequested();
    });
}

void TFileOpProgressDialog::SetProgress(const TFileOpProgress& p) {
    m_current->setText(fontMetrics().elidedText(p.Current, Qt::ElideMiddle, m_current->width()));
    double part = 0;
    if (p.TotalBytes > 0)
        part = double(p.DoneBytes) / double(p.TotalBytes);
    else if (p.TotalItems > 0)
        part = double(p.DoneItems) / double(p.TotalItems);
    m_bar->setValue(int(qBound(0.0, part, 1.0) * 1000));
}

TConflictDialog::TConflictDialog(const TConflict& c, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Name conflict"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setText(
        QStringLiteral("%1 already exists.\nReplace it with %2?").arg(c.Target, c.Source));
    layout->addWidget(text);
    m_all = new QCheckBox(tr("Apply to &all"), this);
    layout->addWidget(m_all);
    auto* box = new QDialogButtonBox(this);
    const char* captions[4] = {"&Replace", "&Skip", "&Keep both", "Cancel"};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = box->addButton(tr(captions[i]), i == 3 ? QDialogButtonBox::RejectRole
                                                              : QDialogButtonBox::ActionRole);
        const auto answer = TConflictAnswer(i);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            if (answer == TConflictAnswer::Cancel)
                reject();
            else
                accept();
        });
    }
    m_buttons[int(TConflictAnswer::Skip)]->setDefault(true);
    layout->addWidget(box);
}

TConflictReply TConflictDialog::Reply() const {
    return {m_answer, m_all->isChecked()};
}

QPushButton* TConflictDialog::Button(TConflictAnswer answer) const {
    return m_buttons[int(answer)];
}

TFileOpDialogs::TFileOpDialogs(QWidget* owner) : m_owner(owner) {
    m_delay.setSingleShot(true);
    m_delay.setInterval(kProgressDelayMs);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        if (m_running && m_progress)
            m_progress->show();
    });
}

TFileOpDialogs::~TFileOpDialogs() {
    delete m_progress;
}

QString TFileOpDialogs::ReportText(const QStringList& errors) {
    QString text = QStringLiteral("These files could not be processed:\n");
    for (const QString& e : errors)
        text += QLatin1Char('\n') + e;
    return text;
}

TConflictReply TFileOpDialogs::ask(const TConflict& conflict) {
    TConflictDialog dialog(conflict, m_progress && m_progress->isVisible()
                                         ? static_cast<QWidget*>(m_progress.data())
                                         : m_owner.data());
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
    m_progress->SetProgress({});
    m_progress->CancelButton()->setEnabled(true);
    QPointer<TFileOpDialogs> self(this);
    op->OnConflict = [self](const TConflict& c) {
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
        m_running = false;
        m_delay.stop();
        if (m_progress)
            m_progress->hide();
        if (!errors.isEmpty()) {
            const QString text = ReportText(errors);
            Q_EMIT Reported(text);
            if (ShowReport)
                QMessageBox::warning(m_owner, tr("File operation"), text);
        }
        Q_EMIT Finished();
    });
    m_delay.start();
}

void RunFileOperation(TShFileOperator* op, quint8 operation, QWidget* owner) {
    auto* dialogs = new TFileOpDialogs(owner);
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
    default:
        op->StartCopy();
        break;
    }
}

} // namespace tessaro
