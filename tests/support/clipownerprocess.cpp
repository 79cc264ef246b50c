/*
 * Runs the clipboard owner helper as a child process: start waits for its first output line to
 * read "ready", and stop, also called by start and the destructor, terminates it, then kills it
 * after three seconds.
 */
#include "clipownerprocess.h"

#include <QDeadlineTimer>

namespace tessaro::test {

ClipOwnerProcess::~ClipOwnerProcess() {
    stop();
}

QString ClipOwnerProcess::program() {
    return QStringLiteral(TESSARO_CLIPOWNER);
}

bool ClipOwnerProcess::start(const QStringList& arguments, int timeoutMs) {
    stop();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program(), arguments);
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        // One deadline spans all reads after the start.
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return m_process.readLine().trimmed() == "ready";
}

void ClipOwnerProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

} // namespace tessaro::test
