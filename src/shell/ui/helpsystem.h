#pragma once
// The help calls of the main window: the help window opened by context number
// or topic, context help (F1 in dialogs, and the mode in which the next click
// names the control to explain), the maker's web pages and mail address, and
// the About box. The help window is made on first use and lives until the
// help system goes.

#include "shell/ui/help.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace tessaro {

class THelpWindow;

class THelpSystem : public QObject {
    Q_OBJECT
public:
    THelpSystem(const QString& helpFolder, const TMakerAddresses& addresses,
                TShellOpener opener = DefaultShellOpener(), QObject* parent = nullptr);
    ~THelpSystem() override;

    QString Folder() const { return m_folder; }
    const TMakerAddresses& Addresses() const { return m_addresses; }

    // "Help contents ...": the contents page.
    bool ShowContents();
    // A topic as the dialogs' help buttons name it ("::src/collections.html").
    bool ShowTopic(const QString& topic);
    // The page of a help context; an unknown number shows the contents and
    // gives false, 0 shows nothing.
    bool ShowContext(int context);
    // The help a control asks for: its own context or its nearest parent's,
    // the contents when none has one.
    bool ShowHelpFor(const QWidget* widget);
    // Null until help was first shown.
    THelpWindow* Window() const;

    // "Tessaro in Internet", "Send a feedback ...", "Support service ...".
    bool OpenWebSite();
    bool SendFeedback();
    bool OpenSupport();
    // "About ...": modal over `parent`.
    void ShowAbout(QWidget* parent);

    // Help contexts ride on the widgets as a property, so that any control and
    // any dialog can carry one without knowing about this class. A tool button
    // without its own context answers its action's.
    static void SetHelpContext(QWidget* widget, int context);
    static int HelpContextOf(const QWidget* widget);

    // Context help mode: the help cursor shows, and the next mouse release picks
    // the control under the mouse and shows its help: its own context, or that
    // of the nearest control around it within its window that has one.
    // Esc or a click on a control without help ends the mode quietly.
    void BeginContextHelp();
    bool InContextHelp() const { return m_contextHelp; }
    // Sends F1 in dialogs (any modal window) to the focused control's help;
    // the main window's F1 is its "Help contents ..." shortcut. The help
    // system does this from its creation on, when a widgets application runs.
    void WatchHelpKey();

Q_SIGNALS:
    // A help page was asked for (context or topic): tests and the log follow.
    void helpShown(const QString& page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool showPage(const QString& page);
    bool open(const QString& address);
    void endContextHelp();

    QString m_folder;
    TMakerAddresses m_addresses;
    TShellOpener m_opener;
    std::unique_ptr<THelpWindow> m_window;
    bool m_contextHelp = false;
    bool m_watchingKey = false;
};

} // namespace tessaro
