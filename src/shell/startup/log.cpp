#include "shell/startup/log.h"

#include "localization/localizator.h"
#include "platform/fileio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace tessaro {

namespace {
TLog* g_log = nullptr;
}

TLog::TLog() : TLog(DefaultFilePath()) {}

TLog::TLog(const QString& logFilePath, TTickSource ticks)
    : m_path(logFilePath), m_ticks(ticks ? std::move(ticks) : TTickSource(&TLog::SystemTicks)) {}

TLog::~TLog() {
    Save();
}

void TLog::Add(const QString& text) {
    if (m_saving)
        return;
    const qint64 ticks = m_ticks();
    if (m_lines.size() >= MaxLines)
        m_lines.removeFirst();
    m_lines.append(QStringLiteral("%1.%2 sec: %3").arg(ticks / 1000).arg(ticks % 1000).arg(text));
    Save();
}

void TLog::AddFmt(const QString& format, const QVariantList& args) {
    Add(FormatText(format, args));
}

void TLog::Save() {
    if (m_saving || m_path.isEmpty())
        return;
    m_saving = true;
    // Errors are ignored: the log must never be the reason the program stops.
    if (platform::makePrivateDir(QFileInfo(m_path).absolutePath())) {
        QByteArray data;
        for (const QString& line : std::as_const(m_lines))
            data += line.toUtf8() + '\n';
        // Replaced in place without a sync: an error storm must not turn into a
        // storm of disk flushes, and a crashed process leaves its write behind.
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(data);
    }
    m_saving = false;
}

QString TLog::DefaultFilePath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rules ignore a relative value.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tessaro/Log/Quorrin.log");
}

qint64 TLog::SystemTicks() {
    // The monotonic clock starts near boot, as the tick count the log's readers know.
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

TLog* Log() {
    return g_log;
}

void SetLog(TLog* log) {
    g_log = log;
}

void LogException(TLog* log, const std::exception& e) {
    if (log)
        log->AddFmt(QStringLiteral("Exception: %s"), {QString::fromLocal8Bit(e.what())});
}

void LogUnknownException(TLog* log) {
    if (log)
        log->Add(QStringLiteral("Exception: unknown error"));
}

} // namespace tessaro
