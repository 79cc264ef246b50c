#pragma once
// File operations that may take long, each in a thread of its own that frees
// itself when it ends: copy, move, shortcuts (symbolic links), moving to the
// trash, and the direct delete of a collection folder. Progress, name conflicts
// and the final error report reach the main thread through signals and a
// question callback; src/browser/ui/ turns them into dialogs.

#include "browser/fileopengine.h"

#include <QStringList>
#include <QThread>

#include <functional>

namespace tessaro {

class TShFileOperator : public QThread {
    Q_OBJECT
public:
    enum : quint8 {
        opCopy = 0,
        opMove = 1,
        opLinks = 2,
        opDelete = 3,
        opDirectDelete = 4,
        opUndo = 5
    };

    // Created suspended; it deletes itself once run() has ended.
    explicit TShFileOperator(QObject* parent = nullptr);
    ~TShFileOperator() override;

    QStringList Sources;  // full paths of the entries to work on
    QString TargetFolder; // not needed for deleting
    quint8 Operation = opCopy;

    // Asked on the operation's thread for each name conflict; it may block until
    // the user has answered. Without it conflicts are skipped.
    std::function<TConflictReply(const TConflict&)> OnConflict;

    // Sources becomes folder + "/" + name for each name.
    void AddNames(const QString& folder, const QStringList& names);

    void StartCopy();
    void StartMove();
    void StartLinks();
    void StartDelete();
    void StartDirectDelete();
    // Takes back the last copy, move or trash operation that finished; false
    // (and nothing started, the object freed) when there is none.
    bool StartUndo();

    // Whether a finished copy, move or trash operation can be taken back, and
    // which kind it was (for the menu text of the browser's undo command).
    static bool CanUndo();
    static int UndoOperation(); // opCopy, opMove, opDelete, or -1
    // A direct delete of `sources` on a thread of its own that frees itself
    // (a deleted collection's folder).
    static void DeleteInBackground(const QStringList& sources);
    // Waits until no operation thread is running (program exit).
    static void WaitForAll();

    // Thread-safe; stops after the entry in hand.
    void Cancel();

    // The direct delete on the calling thread: every source, files and folders
    // below it, deepest first; a link is removed, never followed. Returns the
    // number of entries that could not be removed.
    static int DirectDelete(const QStringList& sources);
    // Shortcut creation on the calling thread; false at the first failure.
    static bool CreateLinks(const QStringList& sources, const QString& targetFolder,
                            QString* error = nullptr);

Q_SIGNALS:
    // Emitted from the operation's thread at most every 100 ms.
    void ProgressChanged(const tessaro::TFileOpProgress& progress);
    // Emitted from the operation's thread once, before it ends. `errors` name the
    // files; empty when everything went through.
    void Done(quint8 operation, const QStringList& errors);

protected:
    void run() override;

private:
    void start(quint8 operation);

    TFileOpEngine m_engine;
    TFileOpUndo m_undo; // what StartUndo takes back
};

} // namespace tessaro

Q_DECLARE_METATYPE(tessaro::TFileOpProgress)
