#include "platform/clipboard.h"

#include <QElapsedTimer>
#include <QThread>

namespace tessaro::platform {

namespace {
// The tick that the retry waits out; a coarse system tick, so that an opener that
// is about to close gets the chance to do it.
constexpr qint64 kTickMs = 16;
} // namespace

bool openClipboardRetry(Clipboard& clipboard) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (clipboard.open())
            return true;
        if (timer.elapsed() >= kTickMs)
            return false;
        QThread::yieldCurrentThread();
    }
}

} // namespace tessaro::platform
