#pragma once
// The program's own icon, for its windows and its tray icon.

#include <QIcon>
#include <QString>

namespace tessaro {

// "tessaro" of the icon theme when the desktop finds it there (a StatusNotifier
// host then gets the name as well as the pictures); otherwise the hicolor
// pictures of the installation `executablePath` belongs to
// (<prefix>/share/icons/hicolor/NxN/apps/tessaro.png, the build tree included),
// for a program installed outside the desktop's data folders. Null when
// neither exists.
QIcon ProgramIcon(const QString& executablePath);

} // namespace tessaro
