#pragma once
// Runs the scriptable clipboard owner (tests/tools/clipowner) as a foreign X
// client. Its command line:
//   clipowner [--offer TARGET=@FILE | --offer TARGET=TEXT]... [--never-answer]
//             [--garbage] [--secret] [--exit-on-loss] [--timeout SEC]

#include <QProcess>
#include <QStringList>

namespace tessaro::test {

class ClipOwnerProcess {
public:
    ClipOwnerProcess() = default;
    ~ClipOwnerProcess();
    ClipOwnerProcess(const ClipOwnerProcess&) = delete;
    ClipOwnerProcess& operator=(const ClipOwnerProcess&) = delete;

    // Starts the owner and waits until it holds the selection; false when it
    // could not be started or did not get there within `timeoutMs`.
    bool start(const QStringList& arguments, int timeoutMs = 5000);
    // Ends the owner (it gives the selection up by exiting).
    void stop();
    QProcess& process() { return m_process; }

    static QString program();

private:
    QProcess m_process;
};

} // namespace tessaro::test
