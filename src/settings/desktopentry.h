#pragma once
// Values of freedesktop desktop entries (autostart entries, application entries).

#include <QString>

namespace tessaro {

// Undoes the escapes of a string value: \s \n \t \r and \\.
QString UnescapeDesktopValue(const QString& s);

} // namespace tessaro
