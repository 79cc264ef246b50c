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

class TMruLists;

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

// A stored recent-entry list ("MRUs\NewFolder" and the like) opened for as long
// as the object lives. A list the installation did not set up has no entries and
// keeps none, as the stored lists do.
class TStoredRecentEntries : public TRecentEntries {
public:
    TStoredRecentEntries(TMruLists& lists, const QString& keyPath);
    ~TStoredRecentEntries() override;
    QStringList Entries() const override;
    // Records the use and writes the list at once, when the user confirms.
    void Add(const QString& text) override;
    bool IsOpen() const { return m_handle >= 0; }

private:
    TMruLists& m_lists;
    int m_handle;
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
