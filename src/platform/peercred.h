#pragma once
// Who is at the other end of a local socket, and whether a folder is private to
// this user: the instance channel only talks to the user who runs the program.

#include <QString>
#include <QtGlobal>

namespace tessaro::platform {

// True when the process connected to the local socket `fd` runs as this
// process's user; false when it does not or the kernel cannot tell.
bool peerIsSameUser(qintptr fd);

// True when `path` is a folder (not a link) owned by this user that nobody
// else may enter or write to.
bool isPrivateDir(const QString& path);

} // namespace tessaro::platform
