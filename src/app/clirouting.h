#pragma once
// tessaro-cli and the running program. While tessaro runs it is the one
// writer of the store: the commands that change a collection are its to
// perform, so that the window shows the change and no update is lost between
// two writers. When it does not run, a command works on the folder itself; a
// program starting meanwhile waits for the folder's lock before it reads
// anything.

#include <QString>
#include <QStringList>

#include <optional>

namespace tessaro::cli {

// The running program's socket in this user's runtime folder.
QString ProgramSocket();
// Whether a program listens on it now.
bool ProgramRuns();
// The running program performs `message`; its exit code (failures told on
// standard error, `output` gets the reply's text on success). Nothing when no
// program runs: the caller does the work itself.
std::optional<int> RouteToProgram(const QStringList& message, QString* output = nullptr,
                                  QByteArray* data = nullptr);

} // namespace tessaro::cli
