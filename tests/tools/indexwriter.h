#pragma once
// The clip texts that the indexwriter helper stores and tst_crashsafety expects.

#include <QByteArray>

namespace tessaro::crashtest {

// Four lines, so that the thumbnail is a part of the text and the clip is stored
// as not complete.
inline QByteArray clipText(int n) {
    const QByteArray num = QByteArray::number(n);
    return "clip " + num + "\r\nsecond\r\nthird\r\nlast of " + num;
}

// The number of a text made by clipText, or -1.
inline int clipNumber(const QByteArray& text) {
    if (!text.startsWith("clip "))
        return -1;
    bool ok = false;
    const int n = text.mid(5, text.indexOf('\r') - 5).toInt(&ok);
    return ok && n >= 0 && text == clipText(n) ? n : -1;
}

} // namespace tessaro::crashtest
