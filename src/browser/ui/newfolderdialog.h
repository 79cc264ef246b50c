#pragma once
// The new-folder command: an input dialog with an editable combo box over the
// recent names, then CreateNewFolders. The recent names sit behind
// TRecentEntries so that the stored recent-entry lists ("MRUs\NewFolder") can
// take over without the dialog changing.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

namespace tessaro {

// A most-recent-first list of entries kept somewhere.
class TRecentEntries {
public:
    virtual ~TRecentEntries() = default;
    virtual QStringList Entries() const = 0;
    // Records that `text` was used (moves it to the front) and keeps it.
    virtual void Add(const QString& text) = 0;
};

// Kept in memory only, at most `capacity` entries.
class TMemoryRecentEntries : public TRecentEntries {
public:
    explicit TMemoryRecentEntries(int capacity = 26) : m_capacity(capacity) {}
    QStringList Entries() const override { return m_entries; }
    void Add(const QString& text) override;

private:
    int m_capacity;
    QStringList m_entries;
};

// The input form in combo-box mode: caption, prompt, cbInput, btOk, btCancel.
class TNewFolderInputForm : public QDialog {
    Q_OBJECT
public:
    TNewFolderInputForm(const QString& caption, const QString& prompt, TRecentEntries* recent,
                        QWidget* parent = nullptr);
    QString Text() const;
    QComboBox* Input() const { return m_input; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    QLabel* m_prompt;
    QComboBox* m_input;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    TRecentEntries* m_recent;
};

// Default texts of the form until the language table provides them.
QString NewFolderCaption(const QString& parentFolder);
QString NewFolderPrompt();

// Asks for folder names below `parentFolder` and creates them. Returns whether OK
// was pressed (the caller lists the folder again even when nothing was made);
// `created` gets the first complete new folder, or stays empty.
bool NewFolderDialog(const QString& parentFolder, QString* created,
                     TRecentEntries* recent = nullptr, QWidget* parent = nullptr);

} // namespace tessaro
