#pragma once
// Runs the probe program (a window with a text field, tests/tools/probe.cpp) as
// a foreign client and reads back what its field holds.

#include "platform/keyinjector.h"
#include "platform/windowtracker.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace tessaro::test {

class Probe {
public:
    ~Probe() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts the probe and waits until its window exists.
    bool start(const QString& title, const QStringList& extra = {}) {
        m_out = m_dir.filePath(title + QStringLiteral(".txt"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QStringLiteral(TESSARO_BIN_DIR "/probe"),
            QStringList{QStringLiteral("--out"), m_out, QStringLiteral("--title"), title} + extra);
        if (!m_process.waitForStarted(5000))
            return false;
        const bool lined = QTest::qWaitFor([&] { return m_process.canReadLine(); }, 10000);
        if (!lined)
            return false;
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("window "))
            return false;
        m_window = line.mid(7).toULongLong();
        return m_window != 0;
    }

    platform::WindowId window() const { return m_window; }

    // Presses F12, which makes the probe write its field, and returns the text;
    // a null string when nothing came within a few seconds.
    QString text(platform::KeyInjector& keys) {
        QFile::remove(m_out);
        keys.sendVirtualKey(0x7b, true);
        keys.sendVirtualKey(0x7b, false);
        if (!QTest::qWaitFor([&] { return QFile::exists(m_out); }, 5000))
            return {};
        QFile f(m_out);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_out;
    platform::WindowId m_window = 0;
};

// Switches the server's layout the way a user's setxkbmap does.
inline bool setLayout(const QString& layout) {
    return QProcess::execute(QStringLiteral("setxkbmap"), {layout}) == 0;
}

} // namespace tessaro::test
