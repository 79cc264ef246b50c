/*
 * Runs each file operation on a low-priority thread of its own. A Start method records the kind of
 * operation, adds one to a process-wide running count and starts the thread. run() connects the
 * engine's callbacks and does the work. For copy, move and trash it stores the undo record, then
 * emits Done and lowers the count. One mutex guards both the count that WaitForAll waits on and
 * the single last undo record, which StartUndo takes out and CanUndo and UndoOperation read. Each
 * operator deletes itself once its thread has finished.
 */
#include "browser/shfileoperator.h"

#include "browser/shelllink.h"
#include "platform/fsops.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QWaitCondition>

namespace tessaro {

namespace {

// The last operation that can be taken back, and the count of running threads,
// shared by all operators of the process.
struct Shared {
    QMutex mutex;
    QWaitCondition idle;
    int running = 0;
    TFileOpUndo last;
};

Shared& shared() {
    // A function-local static is built on first use, and C++ makes that first use thread-safe.
    static Shared s;
    return s;
}

} // namespace

TShFileOperator::TShFileOperator(QObject* parent) : QThread(parent) {
    qRegisterMetaType<tessaro::TFileOpProgress>();
    // deleteLater needs an event loop in the object's thread. By then run() has ended, so the
    // wait() in the destructor returns at once.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TShFileOperator::~TShFileOperator() {
    wait();
}

void TShFileOperator::AddNames(const QString& folder, const QStringList& names) {
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // The list is replaced, not added to.
    Sources.clear();
    for (const QString& n : names)
        Sources.append(prefix + n);
}

void TShFileOperator::start(quint8 operation) {
    Operation = operation;
    {
        QMutexLocker lock(&shared().mutex);
        // Counted before the thread starts, so a WaitForAll right after a start cannot miss it.
        ++shared().running;
    }
    QThread::start(QThread::LowPriority);
}

void TShFileOperator::StartCopy() {
    start(opCopy);
}
void TShFileOperator::StartMove() {
    start(opMove);
}
void TShFileOperator::StartLinks() {
    start(opLinks);
}
void TShFileOperator::StartDelete() {
    start(opDelete);
}
void TShFileOperator::StartDirectDelete() {
    start(opDirectDelete);
}

void TShFileOperator::DeleteInBackground(const QStringList& sources) {
    auto* op = new TShFileOperator;
    op->Sources = sources;
    op->StartDirectDelete();
}

bool TShFileOperator::StartUndo() {
    {
        QMutexLocker lock(&shared().mutex);
        // Taken out under the lock, so two undo requests cannot both get the same record. The
        // record is gone even if the undo then fails.
        m_undo = shared().last;
        shared().last = {};
    }
    if (m_undo.Op == TFileOpUndo::None || m_undo.isEmpty()) {
        // The thread never starts here, so finished is never emitted and the object has to free
        // itself now.
        deleteLater();
        return false;
    }
    start(opUndo);
    return true;
}

bool TShFileOperator::CanUndo() {
    return UndoOperation() >= 0;
}

int TShFileOperator::UndoOperation() {
    QMutexLocker lock(&shared().mutex);
    // Emptiness is checked first: a record with a kind but no entries counts as nothing to undo.
    if (shared().last.isEmpty())
        return -1;
    switch (shared().last.Op) {
    case TFileOpUndo::Copy:
        return opCopy;
    case TFileOpUndo::Move:
        return opMove;
    case TFileOpUndo::Trash:
        return opDelete;
    case TFileOpUndo::None:
        break;
    }
    return -1;
}

void TShFileOperator::WaitForAll() {
    QMutexLocker lock(&shared().mutex);
    while (shared().running > 0)
        shared().idle.wait(&shared().mutex);
}

void TShFileOperator::Cancel() {
    // Only the engine reads this flag; link creation and the direct delete run to their end.
    m_engine.Cancelled = true;
}

int TShFileOperator::DirectDelete(const QStringList& sources) {
    int failures = 0;
    for (const QString& s : sources) {
        // Empty entries are skipped rather than passed on as a path. removeTree adds its own
        // failures to the count.
        if (!s.isEmpty())
            platform::removeTree(QFile::encodeName(s), &failures);
    }
    return failures;
}

bool TShFileOperator::CreateLinks(const QStringList& sources, const QString& targetFolder,
                                  QString* error) {
    ForceFolders(targetFolder);
    const QString folder =
        targetFolder.endsWith(QLatin1Char('/')) ? targetFolder : targetFolder + QLatin1Char('/');
    for (const QString& path : sources) {
        TShellLink link;
        link.Description = ShortcutName(path);
        link.LinkFile = folder + link.Description;
        // A dangling link of that name counts as taken too.
        for (int n = 1; QFileInfo(link.LinkFile).exists() || QFileInfo(link.LinkFile).isSymLink();
             ++n)
            link.LinkFile =
                QStringLiteral("%1Copy %2 of %3").arg(folder).arg(n).arg(link.Description);
        link.SetTargetPath(path);
        // Links made before a failure stay where they are.
        try {
            link.SaveLink();
        } catch (const EAbort& e) {
            if (error)
                *error = QString::fromStdString(e.what());
            return false;
        }
    }
    return true;
}

void TShFileOperator::run() {
    QElapsedTimer since;
    since.start();
    m_engine.OnConflict = OnConflict;
    // `since` is a local of run(), so this callback is only usable while run() is going. The last
    // item always gets through, so the final count is shown.
    m_engine.OnProgress = [this, &since](const TFileOpProgress& p) {
        if (since.elapsed() >= 100 || p.DoneItems == p.TotalItems) {
            since.restart();
            Q_EMIT ProgressChanged(p);
        }
    };
    QStringList errors;
    switch (Operation) {
    case opCopy:
        m_engine.Copy(Sources, TargetFolder);
        break;
    case opMove:
        m_engine.Move(Sources, TargetFolder);
        break;
    case opDelete:
        m_engine.MoveToTrash(Sources);
        break;
    case opUndo:
        m_engine.Undo(m_undo);
        break;
    case opLinks: {
        QString error;
        if (!CreateLinks(Sources, TargetFolder, &error))
            errors.append(error);
        break;
    }
    case opDirectDelete:
        DirectDelete(Sources);
        break;
    }
    errors += m_engine.Errors();
    // Only these three kinds leave an undo record. An empty record does not overwrite the one kept
    // from an earlier operation.
    if (Operation == opCopy || Operation == opMove || Operation == opDelete) {
        const TFileOpUndo& undo = m_engine.UndoRecord();
        QMutexLocker lock(&shared().mutex);
        if (!undo.isEmpty())
            shared().last = undo;
    }
    // Done comes before the count drops, so WaitForAll returns only after every Done has been
    // emitted.
    Q_EMIT Done(Operation, errors);
    QMutexLocker lock(&shared().mutex);
    if (--shared().running == 0)
        shared().idle.wakeAll();
}

} // namespace tessaro
