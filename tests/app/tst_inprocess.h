#pragma once
// The whole program in the test's process, as `main` starts it, over folders
// of its own below a root; for GUI tests that drive its widgets directly.

#include "tst_gui_support.h"

#include "platform/x11/x11desktop.h"
#include "shell/ui/frmain.h"
#include "shell/ui/program.h"

namespace tessaro::test {

class InProcessProgram {
public:
    explicit InProcessProgram(const QString& root) : m_folders(root) {}
    ~InProcessProgram() { stop(); }

    // -1 when the program runs (its window shown or minimized), else the exit code.
    int start(const QStringList& arguments = {}) {
        TProgramOptions o;
        o.MakeDesktop = platform::makeX11Desktop;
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
    // Shows the main window and waits until the window manager has made it
    // the active one, as a user's click would.
    bool bringForward() const {
        TfrMain* window = m_program->MainWindow();
        if (window->Minimized() || !window->isVisible())
            window->RestoreApplication();
        if (!QTest::qWaitForWindowExposed(window, kGuiWaitMs))
            return false;
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                 QString::number(window->winId())});
        return QTest::qWaitFor([&] { return window->isActiveWindow(); }, kGuiWaitMs);
    }
    const QStringList& messages() const { return m_messages; }
    const ProgramFolders& folders() const { return m_folders; }

private:
    ProgramFolders m_folders;
    std::unique_ptr<TProgram> m_program;
    QStringList m_messages;
};

} // namespace tessaro::test
