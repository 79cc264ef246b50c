#pragma once
// tessaro-cli's commands that only the running program can do: show, hide,
// toggle, paste N, exchange, pause, resume.

#include <QString>
#include <QStringList>

namespace tessaro::cli {

// Hands the command to the running program; its exit code (ecNotFound when
// no program runs).
int RunProgramCommand(const QString& command, const QStringList& args);

} // namespace tessaro::cli
