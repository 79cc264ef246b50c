/*
 * Carries out copies, moves and trash moves of file-system entries, and takes them back again.
 * Copy and Move go through run, which checks the target, counts the work for progress and then
 * sends each source through transfer. transfer settles name conflicts through resolve and the
 * OnConflict callback, then moves with moveEntry or copies with copyTree, merging folders with
 * mergeInto. Recursion is bounded by kMaxDepth through m_depth, errors collect in a capped list,
 * and progress goes out from tick through OnProgress. Each operation resets the errors, the
 * progress and the undo record, which keeps the top-level results that Undo reverses.
 */
#include "browser/fileopengine.h"

#include "platform/fsops.h"

#include <QDir>
#include <QFile>

#include <cerrno>

namespace tessaro {

namespace {

using platform::FsInfo;
using platform::FsType;

// Folder trees deeper than this are refused rather than walked: real trees are
// far shallower, and the limit keeps a hostile tree from exhausting the stack.
constexpr int kMaxDepth = 256;

// Cleans the path ("a//b/../c" becomes "a/c") and encodes it into the local 8-bit form the
// platform calls take.
QByteArray encode(const QString& path) {
    QString p = QDir::cleanPath(path);
    return QFile::encodeName(p);
}

// Returns everything after the last '/'; a path without one is returned whole.
QByteArray baseName(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// Gives the parent folder, with "/" for entries directly under the root: "/etc" gives "/".
QByteArray folderOf(const QByteArray& path) {
    const int slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// Avoids a double slash when the folder is "/".
QByteArray join(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// True when `folder` is `tree` or lies inside it (after resolving links, so a
// link to the source folder counts as the source folder).
bool inside(const QByteArray& folder, const QByteArray& tree) {
    const QByteArray f = platform::realPath(folder);
    const QByteArray t = platform::realPath(tree);
    // The added '/' keeps a sibling with a longer name out: "/a/bc" is not inside "/a/b".
    return f == t || f.startsWith(t.endsWith('/') ? t : t + '/');
}

QString show(const QByteArray& path) {
    return QFile::decodeName(path);
}

} // namespace

// Tries "Copy 1 of name", "Copy 2 of name" and so on, and returns the first that does not exist;
// past 100000 the candidate is returned whether it exists or not.
QByteArray TFileOpEngine::FreeName(const QByteArray& folder, const QByteArray& name) {
    for (int n = 1;; ++n) {
        const QByteArray candidate = "Copy " + QByteArray::number(n) + " of " + name;
        if (!platform::fsInfo(join(folder, candidate)).exists() || n > 100000)
            return join(folder, candidate);
    }
}

// Messages past the first 1000 are dropped, but the list is already non-empty by then, so the
// operation still reports failure.
void TFileOpEngine::error(const QString& text) {
    if (m_errors.size() < 1000)
        m_errors.append(text);
}

// Adds to the done figures, names the current entry only when one is given, and reports. The
// return value lets copyFileData's byte callback abort a file midway once a stop is requested.
bool TFileOpEngine::tick(const QByteArray& current, qint64 bytes, int items) {
    m_progress.DoneBytes += bytes;
    m_progress.DoneItems += items;
    if (!current.isEmpty())
        m_progress.Current = show(current);
    if (OnProgress)
        OnProgress(m_progress);
    return !stopped();
}

// Counts each entry as one item and each regular file's size as bytes, walking folders depth
// first. Links are not descended, since fsInfo reports them as their own type; unreadable folders,
// depth kMaxDepth and more than 10 million items end the walk without an error.
void TFileOpEngine::scan(const QByteArray& path) {
    const FsInfo info = platform::fsInfo(path);
    ++m_progress.TotalItems;
    if (info.type == FsType::File)
        m_progress.TotalBytes += info.size;
    if (info.type != FsType::Dir || m_depth >= kMaxDepth || m_progress.TotalItems > 10000000)
        return;
    QList<QByteArray> names;
    if (!platform::listDir(path, names, nullptr))
        return;
    ++m_depth;
    for (const QByteArray& n : names)
        scan(join(path, n));
    --m_depth;
}

// Copies one entry and, for a folder, everything below it. It returns false on any failure or on a
// stop, while the remaining entries go on being copied.
bool TFileOpEngine::copyTree(const QByteArray& from, const QByteArray& to) {
    if (stopped())
        return false;
    const FsInfo info = platform::fsInfo(from);
    QString err;
    switch (info.type) {
    case FsType::File: {
        const bool ok = platform::copyFileData(
            from, to, [this](qint64 n) { return tick({}, n, 0); }, &err);
        // A failure caused by a stop is not recorded as an error.
        if (!ok && !stopped())
            error(err);
        // The item counts as done even when the copy failed, so progress still advances.
        tick(from, 0, 1);
        return ok;
    }
    case FsType::Symlink:
        // The link itself is copied, not what it points to.
        if (!platform::copySymlink(from, to, &err)) {
            error(err);
            return false;
        }
        tick(from, 0, 1);
        return true;
    case FsType::Dir: {
        if (m_depth >= kMaxDepth) {
            error(platform::fsError(from, ELOOP));
            return false;
        }
        QList<QByteArray> names;
        // The source is listed before the copy is created, so an unreadable folder leaves no empty
        // copy behind.
        if (!platform::listDir(from, names, &err)) {
            error(err);
            return false;
        }
        // Writable for us while we fill it; its own bits once it is full.
        if (!platform::makeDir(to, info.mode | 0700, &err)) {
            error(err);
            return false;
        }
        tick(from, 0, 1);
        bool ok = true;
        ++m_depth;
        for (const QByteArray& n : names) {
            if (stopped())
                break;
            // copyTree is called before ok is tested, so one failed child does not keep its
            // siblings from being copied.
            ok = copyTree(join(from, n), join(to, n)) && ok;
        }
        --m_depth;
        platform::setMode(to, info.mode);
        // The times are copied last, because writing the children changes the copied folder's
        // modification time.
        platform::copyTimes(from, to);
        return ok && !stopped();
    }
    case FsType::Other:
        error(QStringLiteral("%1: not a regular file, folder or link; skipped").arg(show(from)));
        return false;
    case FsType::Missing:
        error(platform::fsError(from, info.error ? info.error : ENOENT));
        return false;
    }
    return false;
}

// Once an apply-to-all answer is stored, the callback is not asked again. Cancel is never stored,
// and without OnConflict a default reply is used.
bool TFileOpEngine::resolve(const QByteArray& from, const QByteArray& to, TConflictAnswer& answer) {
    if (m_haveAll) {
        answer = m_all;
        return true;
    }
    TConflict c;
    c.Source = show(from);
    c.Target = show(to);
    c.SourceIsFolder = platform::fsInfo(from).type == FsType::Dir;
    c.TargetIsFolder = platform::fsInfo(to).type == FsType::Dir;
    const TConflictReply reply = OnConflict ? OnConflict(c) : TConflictReply{};
    answer = reply.Answer;
    if (reply.ApplyToAll && answer != TConflictAnswer::Cancel) {
        m_haveAll = true;
        m_all = answer;
    }
    return true;
}

bool TFileOpEngine::moveEntry(const QByteArray& from, const QByteArray& to) {
    QString err;
    switch (platform::renameNoReplace(from, to, &err)) {
    case platform::RenameResult::Done: {
        const FsInfo info = platform::fsInfo(to);
        ++m_depth;
        scan(to); // counts what went along, for the progress figures
        --m_depth;
        // scan added the moved entry itself to TotalItems as well; one is taken off again, and
        // tick then marks the entry as one done item, with a file's size as bytes.
        m_progress.TotalItems -= 1;
        tick(to, info.type == FsType::File ? info.size : 0, 1);
        return true;
    }
    case platform::RenameResult::CrossDevice: {
        // Another file system: copy whole, and only then remove the source.
        if (!copyTree(from, to)) {
            // A partial copy is removed only when the user stopped; after any other failure it
            // stays. In both cases the source is untouched.
            if (stopped())
                platform::removeTree(to);
            return false;
        }
        int failures = 0;
        // Problems removing the source after a full copy are reported, yet the move still counts
        // as done, since the whole copy now exists at the target.
        platform::removeTree(from, &failures);
        if (failures > 0)
            error(QStringLiteral("%1: copied, but %2 entries of the source could not be removed")
                      .arg(show(from))
                      .arg(failures));
        return true;
    }
    case platform::RenameResult::Exists:
        error(platform::fsError(to, EEXIST));
        return false;
    case platform::RenameResult::Failed:
        error(err);
        return false;
    }
    return false;
}

// Puts the children of `from` into the existing folder `to` one by one through transfer, so each
// child meets its own conflict check. top is false, so no child enters the undo record.
bool TFileOpEngine::mergeInto(Mode mode, const QByteArray& from, const QByteArray& to) {
    if (m_depth >= kMaxDepth) {
        error(platform::fsError(from, ELOOP));
        return false;
    }
    QList<QByteArray> names;
    QString err;
    if (!platform::listDir(from, names, &err)) {
        error(err);
        return false;
    }
    bool ok = true;
    ++m_depth;
    for (const QByteArray& n : names) {
        if (stopped())
            break;
        ok = transfer(mode, join(from, n), join(to, n), false) && ok;
    }
    --m_depth;
    // The source folder is removed only after every child succeeded and no stop came; a failure to
    // remove it is ignored.
    if (mode == Mode::Move && ok && !stopped())
        platform::removeEntry(from, nullptr); // empty now unless something was skipped
    return ok;
}

// `top` marks a source the caller named, as opposed to a child reached through mergeInto.
bool TFileOpEngine::transfer(Mode mode, const QByteArray& from, const QByteArray& to, bool top) {
    QByteArray dest = to;
    const FsInfo target = platform::fsInfo(dest);
    if (target.exists()) {
        TConflictAnswer answer;
        resolve(from, dest, answer);
        const FsInfo source = platform::fsInfo(from);
        switch (answer) {
        case TConflictAnswer::Cancel:
            // Cancel sets the stop flag and fails this entry.
            m_stop = true;
            return false;
        // Skip is not an error: the entry is left as it is and counts as a success.
        case TConflictAnswer::Skip:
            return true;
        // The new entry goes next to the existing one as "Copy N of name" and then follows the
        // normal path below, which also records it for undo under that name.
        case TConflictAnswer::KeepBoth:
            dest = FreeName(folderOf(dest), baseName(dest));
            break;
        case TConflictAnswer::Replace:
            // Two folders merge; a folder and a file are refused rather than replacing each other.
            if (source.type == FsType::Dir && target.type == FsType::Dir)
                return mergeInto(mode, from, dest);
            if (source.type == FsType::Dir || target.type == FsType::Dir) {
                error(QStringLiteral("%1: a folder and a file of the same name cannot replace "
                                     "each other; skipped")
                          .arg(show(dest)));
                return false;
            }
            // The new content goes in under a temporary name first and then takes
            // the old name in one step, so a failure leaves the old file whole.
            const QByteArray temp = FreeName(folderOf(dest), "." + baseName(dest) + ".part");
            bool ok = mode == Mode::Move ? moveEntry(from, temp) : copyTree(from, temp);
            QString err;
            if (ok && !platform::renameReplace(temp, dest, &err)) {
                error(err);
                ok = false;
            }
            if (!ok)
                platform::removeTree(temp);
            return ok;
        }
    }
    const bool ok = mode == Mode::Move ? moveEntry(from, dest) : copyTree(from, dest);
    // Only top-level entries are recorded, and only when something now exists at the target, so
    // even a partly failed copy can be taken back.
    if (top && platform::fsInfo(dest).exists()) {
        if (mode == Mode::Move)
            m_undo.Moved.append({from, dest});
        else
            m_undo.Created.append(dest);
    }
    return ok;
}

// Returns true only when no error was recorded and no stop came.
bool TFileOpEngine::run(Mode mode, const QStringList& sources, const QString& targetFolder) {
    m_errors.clear();
    m_undo = {};
    m_undo.Op = mode == Mode::Move ? TFileOpUndo::Move : TFileOpUndo::Copy;
    m_progress = {};
    const QByteArray target = encode(targetFolder);
    // fsInfoFollow is used, so a link to a folder is accepted as the target.
    if (platform::fsInfoFollow(target).type != FsType::Dir) {
        error(QStringLiteral("%1: the target folder does not exist").arg(targetFolder));
        return false;
    }
    QList<QByteArray> items;
    for (const QString& s : sources) {
        if (s.isEmpty())
            continue;
        const QByteArray path = encode(s);
        const FsInfo info = platform::fsInfo(path);
        if (!info.exists()) {
            error(platform::fsError(path, info.error ? info.error : ENOENT));
            continue;
        }
        // A folder is refused when the target is that folder itself or lies inside it, after links
        // are resolved.
        if (info.type == FsType::Dir && inside(target, path)) {
            error(QStringLiteral("%1: a folder cannot be %2 into itself")
                      .arg(s, mode == Mode::Move ? QStringLiteral("moved")
                                                 : QStringLiteral("copied")));
            continue;
        }
        items.append(path);
        // Copies and moves to another device go through every byte, so the whole tree is counted;
        // a move on the same device is counted as one item.
        if (mode == Mode::Copy || platform::deviceOf(path) != platform::deviceOf(target))
            scan(path);
        else
            ++m_progress.TotalItems;
    }
    // Reports the totals once, before any work starts.
    tick({}, 0, 0);
    for (const QByteArray& from : items) {
        if (stopped())
            break;
        const QByteArray dest = join(target, baseName(from));
        // Example: copying /a/f into /a yields /a/Copy 1 of f, which is recorded for undo even
        // when the copy failed partway but left something behind.
        if (platform::realPath(folderOf(from)) == platform::realPath(target)) {
            // Onto its own folder: a move has nothing to do, a copy makes a second one.
            if (mode == Mode::Copy) {
                const QByteArray second = FreeName(target, baseName(from));
                if (copyTree(from, second) || platform::fsInfo(second).exists())
                    m_undo.Created.append(second);
            }
            continue;
        }
        transfer(mode, from, dest, true);
    }
    return m_errors.isEmpty() && !stopped();
}

bool TFileOpEngine::Copy(const QStringList& sources, const QString& targetFolder) {
    return run(Mode::Copy, sources, targetFolder);
}

bool TFileOpEngine::Move(const QStringList& sources, const QString& targetFolder) {
    return run(Mode::Move, sources, targetFolder);
}

bool TFileOpEngine::MoveToTrash(const QStringList& sources) {
    m_errors.clear();
    m_undo = {};
    m_undo.Op = TFileOpUndo::Trash;
    m_progress = {};
    // TotalItems counts every given string, empty ones included, while only non-empty ones reach
    // tick.
    m_progress.TotalItems = int(sources.size());
    for (const QString& s : sources) {
        if (stopped())
            break;
        if (s.isEmpty())
            continue;
        const QByteArray path = encode(s);
        TTrashRecord record;
        QString err;
        if (TTrash::Move(path, &record, &err))
            m_undo.Trashed.append(record);
        else
            error(err);
        tick(path, 0, 1);
    }
    return m_errors.isEmpty() && !stopped();
}

// Reverses a record from an earlier operation. Errors and progress start afresh, and the engine's
// own undo record is emptied at the end.
bool TFileOpEngine::Undo(const TFileOpUndo& undo) {
    m_errors.clear();
    m_progress = {};
    switch (undo.Op) {
    case TFileOpUndo::None:
        break;
    case TFileOpUndo::Copy: {
        // Trashing rather than unlinking: even taking back a copy stays restorable.
        for (const QByteArray& p : undo.Created) {
            QString err;
            if (!TTrash::Move(p, nullptr, &err))
                error(err);
        }
        break;
    }
    case TFileOpUndo::Move:
        // Moves are taken back in reverse order; one whose original path is occupied again stays
        // where it is, with an EEXIST error.
        for (auto it = undo.Moved.crbegin(); it != undo.Moved.crend(); ++it) {
            if (platform::fsInfo(it->first).exists()) {
                error(platform::fsError(it->first, EEXIST));
                continue;
            }
            // moveEntry copies and then removes across devices, just as the forward move did.
            moveEntry(it->second, it->first);
        }
        break;
    case TFileOpUndo::Trash:
        // Each trashed entry is restored from its record; failures are collected and the remaining
        // entries are still restored.
        for (const TTrashRecord& r : undo.Trashed) {
            QString err;
            if (!TTrash::Restore(r, &err))
                error(err);
        }
        break;
    }
    m_undo = {};
    return m_errors.isEmpty();
}

} // namespace tessaro
