#pragma once
// The start-up log "Quorrin.log": the lines of the current run only, each
// stamped with the system tick count. The program writes one kind of line into
// it, "Exception: %s", from the last-chance handler of the event loop.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <functional>

namespace tessaro {

class TLog {
public:
    // Milliseconds of a clock that counts from the machine's start.
    using TTickSource = std::function<qint64()>;

    // The log file in the user's state folder: $XDG_STATE_HOME/tessaro/Log/.
    TLog();
    // The log file at `logFilePath`; `ticks` stands in for the system clock.
    explicit TLog(const QString& logFilePath, TTickSource ticks = {});
    // Saves once more, so that a run without any line leaves an empty file.
    ~TLog();
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    // Appends "<seconds>.<milliseconds> sec: <text>" and rewrites the file. A
    // line added while the log is saving (an error inside the save) is dropped.
    void Add(const QString& text);
    // The text is `format` applied to `args` (the language files' directives).
    void AddFmt(const QString& format, const QVariantList& args);

    const QStringList& Lines() const { return m_lines; }
    QString FilePath() const { return m_path; }

    // $XDG_STATE_HOME/tessaro/Log/Quorrin.log, with the XDG default for the state folder.
    static QString DefaultFilePath();
    // The system tick count: milliseconds of the monotonic clock.
    static qint64 SystemTicks();

    // Keeps a handler that throws in every paint from growing the log forever.
    static constexpr int MaxLines = 1000;

private:
    void Save();

    QStringList m_lines;
    QString m_path;
    TTickSource m_ticks;
    bool m_saving = false;
};

// The process's log, reachable from everywhere; null before start-up creates it.
TLog* Log();
void SetLog(TLog* log);

// Adds "Exception: <message>" for an error nobody handled; with no log, nothing.
void LogException(TLog* log, const std::exception& e);
void LogUnknownException(TLog* log);

} // namespace tessaro
