/*
 * Turns an escaped desktop-entry string value back into plain text in one left-to-right pass.
 */
#include "settings/desktopentry.h"

namespace tessaro {

QString UnescapeDesktopValue(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept.
        if (s.at(i) != QLatin1Char('\\') || i + 1 == s.size()) {
            out += s.at(i);
            continue;
        }
        switch (s.at(++i).unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            out += s.at(i);
        }
    }
    return out;
}

} // namespace tessaro
