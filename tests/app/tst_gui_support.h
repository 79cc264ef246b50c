#pragma once
// Pieces shared by the GUI tests: main() with a private X server, a window
// manager and a widgets application; foreign X clients (xclip, xdotool); an
// answerer for the program's modal confirmations; the program's own folders.

#include "settings/ui/messagebox.h"
#include "support/x11testmain.h"
#include "support/xvfbsession.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

// A generous bound for every wait: a loaded 2-core machine is slow, never stuck.
inline constexpr int kGuiWaitMs = 20000;

#define TESSARO_GUI_TEST_MAIN(TestClass) TESSARO_X11_WIDGETS_TEST_MAIN(TestClass, QApplication)

namespace tessaro::test {

// Pictures of the program for a person to look at, in the build folder.
inline QString screenshotFolder() {
    return QStringLiteral(TESSARO_BIN_DIR "/../screenshots");
}

inline bool saveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(screenshotFolder());
    return widget->grab().save(screenshotFolder() + QLatin1Char('/') + name);
}

// What the screen shows over `window`'s frame, open popup menus included
// (a widget's own picture leaves them out).
inline bool saveScreenArea(QWidget* window, const QString& name) {
    QDir().mkpath(screenshotFolder());
    const QRect area = window->frameGeometry();
    QScreen* screen = window->screen();
    return screen && screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                         .save(screenshotFolder() + QLatin1Char('/') + name);
}

// Runs a foreign program to its end; its standard output in `out`.
inline bool runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                    const QByteArray& input = {}, const QProcessEnvironment& env = {}) {
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(kGuiWaitMs))
        return false;
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    // The event loop runs meanwhile: the program in this process may be the
    // clipboard owner the tool reads from.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, kGuiWaitMs)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A foreign copy: xclip takes the CLIPBOARD with `data` of type `target` and
// stays in the background as its owner until someone else takes it.
inline bool foreignCopy(const QByteArray& data, const QString& target = QString()) {
    QStringList args{QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-i")};
    if (!target.isEmpty())
        args << QStringLiteral("-t") << target;
    return runTool(QStringLiteral("xclip"), args, nullptr, data);
}

// What a foreign reader gets from the CLIPBOARD as text.
inline QByteArray clipboardText() {
    QByteArray out;
    runTool(QStringLiteral("xclip"),
            {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
            &out);
    return out;
}

inline bool xdotool(const QStringList& args, QByteArray* out = nullptr) {
    return runTool(QStringLiteral("xdotool"), args, out);
}

// Answers every modal dialog of the program (its confirmations) with `answer`
// while it lives, and remembers their titles.
class ModalAnswerer {
public:
    explicit ModalAnswerer(int answer = IDYES) : m_answer(answer) {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_titles << dialog->windowTitle();
            dialog->done(m_answer);
        });
        m_timer.start();
    }
    void setAnswer(int answer) { m_answer = answer; }
    const QStringList& titles() const { return m_titles; }

private:
    QTimer m_timer;
    int m_answer;
    QStringList m_titles;
};

// Data, settings, log and runtime folders of one program below `root`, and
// the environment that points a child process at them.
class ProgramFolders {
public:
    explicit ProgramFolders(const QString& root) : m_root(root) {
        QDir().mkpath(root + QStringLiteral("/runtime"));
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString root() const { return m_root; }
    QString path(const char* name) const { return m_root + QLatin1Char('/') + QLatin1String(name); }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_STATE_HOME", path("state"));
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.remove("QT_QPA_PLATFORM");
        return env;
    }

private:
    QString m_root;
};

// Runs `act` (a click or keys that open a modal window and wait in its loop)
// and works the modal window with `work` once it is active, from a timer
// inside that loop, as a user at the screen would. True when `act` and `work`
// succeeded and the window has closed.
inline bool workModal(const std::function<bool()>& act, const std::function<bool(QDialog*)>& work) {
    bool handled = false, ok = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (handled || !modal || !modal->isVisible() || !modal->isActiveWindow())
            return;
        handled = true;
        ok = work(modal);
    });
    poll.start();
    if (!act())
        return false;
    return QTest::qWaitFor([&] { return handled && !QApplication::activeModalWidget(); },
                           kGuiWaitMs) &&
           ok;
}

} // namespace tessaro::test
