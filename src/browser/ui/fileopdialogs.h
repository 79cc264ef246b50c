#pragma once
// The dialogs of the background file operations: a progress dialog that appears
// only when an operation takes longer than half a second, the question asked on
// a name conflict, and the report that names every file that failed.

#include "browser/fileopengine.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tessaro {

class TShFileOperator;

class TFileOpProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFileOpProgressDialog(QWidget* parent = nullptr);
    void SetProgress(const TFileOpProgress& progress);
    QPushButton* CancelButton() const { return m_cancel; }

Q_SIGNALS:
    void CancelRequested();

private:
    QLabel* m_current;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

class TConflictDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConflictDialog(const TConflict& conflict, QWidget* parent = nullptr);
    TConflictReply Reply() const;
    QPushButton* Button(TConflictAnswer answer) const;
    QCheckBox* ApplyToAll() const { return m_all; }

private:
    QPushButton* m_buttons[4];
    QCheckBox* m_all;
    TConflictAnswer m_answer = TConflictAnswer::Cancel;
};

// Lives on the main thread and gives an operation its dialogs. It must outlive
// the operations attached to it.
class TFileOpDialogs : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressDelayMs = 500;

    explicit TFileOpDialogs(QWidget* owner = nullptr);
    ~TFileOpDialogs() override;

    // Routes the operation's progress, questions and report to this object. Call
    // before starting it.
    void Attach(TShFileOperator* op);

    // Whether the error report is shown as a message box (tests read Reported).
    bool ShowReport = true;
    TFileOpProgressDialog* ProgressDialog() const { return m_progress; }

    // The report text for a list of errors: one line per failed file.
    static QString ReportText(const QStringList& errors);

Q_SIGNALS:
    void Reported(const QString& text);
    void Finished();

private:
    TConflictReply ask(const TConflict& conflict);

    QPointer<QWidget> m_owner;
    QPointer<TFileOpProgressDialog> m_progress;
    QTimer m_delay;
    QPointer<TShFileOperator> m_op;
    bool m_running = false;
};

// Starts `op` (a TShFileOperator::op... code) with dialogs of its own, so that
// several operations can run at once; the dialogs go when the operation ends.
void RunFileOperation(TShFileOperator* op, quint8 operation, QWidget* owner);

} // namespace tessaro
