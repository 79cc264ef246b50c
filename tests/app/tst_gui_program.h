#pragma once
// The whole program in the test's process, started as `main` starts it, over
// folders of its own below a test's temporary folder.

#include "tst_gui_support.h"

#include "shell/ui/program.h"

#include <memory>

namespace tessaro::test {

// The program in this process, as `main` starts it, over folders of its own.
class InProcessProgram {
public:
    explicit InProcessProgram(const QString& root) : m_folders(root) {}
    ~InProcessProgram() { stop(); }

    // -1 when the program runs (its window shown or minimized), else the exit code.
    int start(const QStringList& arguments = {}) {
        TProgramOptions o;
        o.Arguments = arguments;
        o.ExecutablePath = QStringLiteral(TESSARO_BIN_DIR "/tessaro");
        o.DataHome = m_folders.path("data");
        o.ConfigHome = m_folders.path("config");
        o.StateHome = m_folders.path("state");
        o.RuntimeDir = m_folders.path("runtime");
        o.MessageBox = [this](const QString& text, const QString& caption, unsigned) {
            m_messages << caption + QStringLiteral(": ") + text;
            return int(IDYES);
        };
        m_program = std::make_unique<TProgram>(std::move(o));
        return m_program->Start();
    }
    // Quits as the session's end does (no confirmation) and frees everything.
    void stop() {
        if (!m_program)
            return;
        if (m_program->Running())
            m_program->Quit(true);
        m_program->Shutdown();
        m_program.reset();
    }

    TProgram* get() const { return m_program.get(); }
    const QStringList& messages() const { return m_messages; }

private:
    ProgramFolders m_folders;
    std::unique_ptr<TProgram> m_program;
    QStringList m_messages;
};

} // namespace tessaro::test
