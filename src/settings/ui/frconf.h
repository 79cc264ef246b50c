#pragma once
// The confirmation dialog: a yes/no question that the user can switch off one
// by one with the check box under it (the configuration's Confirmations).

#include <QDialog>
#include <QVariantList>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tessaro {

class TfrConf : public QDialog {
    Q_OBJECT
public:
    explicit TfrConf(QWidget* owner = nullptr);

    // Asks `text` for confirmation `index` (negative: cannot be switched off).
    void Prepare(const QString& text, int index);
    int ConfirmationIndex() const { return m_index; }

    QStackedWidget* Pages() const { return m_pages; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void dontAskClicked(bool checked);

    QStackedWidget* m_pages;
    QLabel* m_message;
    QPushButton* m_yes;
    QPushButton* m_no;
    QCheckBox* m_dontAsk;
    int m_index = -1;
};

// 6 (yes) without asking when confirmation `index` is off; otherwise 6 for Yes,
// 7 for No or Escape.
int Confirm(const QString& text, int index, QWidget* owner = nullptr);
int ConfirmFmt(const QString& format, const QVariantList& args, QWidget* owner = nullptr,
               int index = -1);

} // namespace tessaro
