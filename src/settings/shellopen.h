#pragma once
// Opening a document, folder or program the way the desktop would, optionally
// waiting for the started process. Documents go to their default application
// from the freedesktop MIME database and desktop entries, started directly with
// an argument list: no shell ever sees a file name or a parameter.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaro {

// What ShellOpen returns without waiting when something was started.
constexpr int kShellStarted = 42;

// verb: "open" or empty for the default action; other verbs are not offered and fail.
// parameters: arguments for a program target (split like a command line, never
// by a shell); ignored for documents and folders. directory: the working
// directory of the started process (empty: the current one).
// Result: -1 when nothing could be started; with wait, the exit code of the
// started process (-1 when it crashed); without wait, kShellStarted.
int ShellOpen(const QString& target, const QString& verb = QString(),
              const QString& parameters = QString(), const QString& directory = QString(),
              bool wait = false);

// Set once the program begins to close: a waiting ShellOpen stops waiting and
// returns the last exit code it saw (259, still active).
void SetShellOpenClosing(bool closing);
bool ShellOpenClosing();

// The desktop entry that opens a file of `mimeType` by default: mimeapps.list
// defaults and added associations of the user and the system, then any entry
// that lists the type, then the same for the type's parents.
struct TDesktopApplication {
    QString DesktopFile; // full path of the .desktop file
    QString Name;
    QString Icon;
    QString Exec; // with its field codes, string escapes undone
};
std::optional<TDesktopApplication> DefaultApplication(const QString& mimeType);

// Every desktop entry that opens a file of `mimeType` (or of one of its parents),
// for "Open with": the defaults first, then the added associations, then any
// entry that lists the type; none the user removed, each entry once.
QList<TDesktopApplication> ApplicationsFor(const QString& mimeType);
// Starts `app` on one local file, detached, with the argument list of its Exec
// line. False when the line does not parse or the program cannot be started.
bool StartApplication(const TDesktopApplication& app, const QString& file);

// The argument list of an Exec line for one local file (%f %F %u %U %i %c %k
// expanded, deprecated codes dropped); empty when the line does not parse.
// A line without a file code gets the file appended.
QStringList ExecArguments(const TDesktopApplication& app, const QString& file);

} // namespace tessaro
