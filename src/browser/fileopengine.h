#pragma once
// The work behind the background file operations, run synchronously on the
// calling thread: copy and move of files and folder trees (a move across file
// systems is a copy followed by removing the source), and moving to the trash.
// Questions (name conflicts) and progress go through callbacks so that a thread
// can route them to the main thread's dialogs. Links inside trees are copied as
// links, never followed, so a link loop cannot make an operation run forever.

#include "browser/trash.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace tessaro {

enum class TConflictAnswer { Replace, Skip, KeepBoth, Cancel };

struct TConflict {
    QString Source;
    QString Target;
    bool SourceIsFolder = false;
    bool TargetIsFolder = false;
};

struct TConflictReply {
    TConflictAnswer Answer = TConflictAnswer::Skip;
    bool ApplyToAll = false;
};

struct TFileOpProgress {
    qint64 DoneBytes = 0;
    qint64 TotalBytes = 0;
    int DoneItems = 0;
    int TotalItems = 0;
    QString Current; // the entry being worked on
};

// What a finished operation did, enough to take it back.
struct TFileOpUndo {
    enum Kind { None, Copy, Move, Trash } Op = None;
    QList<QByteArray> Created;                  // copy: entries it made
    QList<QPair<QByteArray, QByteArray>> Moved; // move: (from, to)
    QList<TTrashRecord> Trashed;                // trash
    bool isEmpty() const { return Created.isEmpty() && Moved.isEmpty() && Trashed.isEmpty(); }
};

class TFileOpEngine {
public:
    // Asked for every name conflict unless an earlier answer applies to all;
    // without it a conflict is skipped (nothing is ever overwritten unasked).
    std::function<TConflictReply(const TConflict&)> OnConflict;
    std::function<void(const TFileOpProgress&)> OnProgress;
    // Set from any thread to stop after the entry in hand.
    std::atomic<bool> Cancelled{false};

    bool Copy(const QStringList& sources, const QString& targetFolder);
    bool Move(const QStringList& sources, const QString& targetFolder);
    bool MoveToTrash(const QStringList& sources);
    // Takes back a finished operation: copies go to the trash, moved entries go
    // back where they were, trashed entries are restored.
    bool Undo(const TFileOpUndo& undo);

    // Errors, each naming the file; the operation went on past each of them.
    const QStringList& Errors() const { return m_errors; }
    const TFileOpUndo& UndoRecord() const { return m_undo; }
    const TFileOpProgress& Progress() const { return m_progress; }

    // "Copy %d of %s" names (the same pattern as the shortcuts) until one is free.
    static QByteArray FreeName(const QByteArray& folder, const QByteArray& name);

private:
    enum class Mode { Copy, Move };
    bool run(Mode mode, const QStringList& sources, const QString& targetFolder);
    void scan(const QByteArray& path);
    // Copies `from` to the new entry `to`; false when anything below failed.
    bool copyTree(const QByteArray& from, const QByteArray& to);
    // Merges the folder `from` into the existing folder `to`.
    bool mergeInto(Mode mode, const QByteArray& from, const QByteArray& to);
    // One entry to one destination path, asking on a conflict.
    bool transfer(Mode mode, const QByteArray& from, const QByteArray& to, bool top);
    bool moveEntry(const QByteArray& from, const QByteArray& to);
    bool resolve(const QByteArray& from, const QByteArray& to, TConflictAnswer& answer);
    void error(const QString& text);
    bool tick(const QByteArray& current, qint64 bytes, int items);
    bool stopped() const { return m_stop || Cancelled.load(); }

    QStringList m_errors;
    TFileOpUndo m_undo;
    TFileOpProgress m_progress;
    bool m_stop = false;
    bool m_haveAll = false;
    TConflictAnswer m_all = TConflictAnswer::Skip;
    int m_depth = 0;
};

} // namespace tessaro
