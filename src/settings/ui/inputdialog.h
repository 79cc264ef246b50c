#pragma once
// The input dialog: a free text with a list of recent entries (mode 0) or a
// choice from a list (mode 1).

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace tessaro {

class TfrExInputQuery : public QDialog {
    Q_OBJECT
public:
    explicit TfrExInputQuery(QWidget* owner = nullptr);

    QLabel* lbPrompt;
    QLabel* imIcon;
    QComboBox* cbInput;
    QListWidget* lbInput;
    QPushButton* btOk;
    QPushButton* btCancel;
    QFrame* bvFrame;

    int Mode = 0;
    int RecentHandle = -1;

    // Places the controls for the current mode and prompt.
    void LayOut();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void okClicked();
};

class TInputDialog {
public:
    TInputDialog(QWidget* owner = nullptr);
    ~TInputDialog(); // closes the recent list
    TInputDialog(const TInputDialog&) = delete;
    TInputDialog& operator=(const TInputDialog&) = delete;

    void SetCaption(const QString& text);
    void SetPrompt(const QString& text);
    // 0: text with recent entries; 1: choice from Items.
    void SetMode(int mode);
    int Mode() const;
    // Mode 0 only: the recent list stored at `key` (below the product key).
    void OpenRecent(const QString& key, bool selectFirst);

    void SetItems(const QStringList& items);
    QStringList Items() const;
    void SetItemIndex(int index);
    int ItemIndex() const;
    QString Text() const;
    void SetText(const QString& text);

    // Modal; true when closed with OK.
    bool Execute();

    TfrExInputQuery* Form() const { return m_form.get(); }

private:
    std::unique_ptr<TfrExInputQuery> m_form;
};

} // namespace tessaro
