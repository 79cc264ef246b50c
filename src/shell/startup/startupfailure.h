#pragma once
// The ways the start can end before the main window runs, each with the text
// and caption the user sees and the exit code the program ends with.

#include "settings/ui/messagebox.h"

#include <QString>

#include <functional>

namespace tessaro {

struct TStartupFailure {
    QString Text;
    QString Caption;
    unsigned Flags = MB_OK;
    int ExitCode = 0;

    static TStartupFailure AlreadyStarted();
    static TStartupFailure ConfigurationUnusable();
    static TStartupFailure LanguageFileMissing();
    static TStartupFailure LanguagePathAbsent();
    // `tessaro-cli capture` captures into the data folder `folder`.
    static TStartupFailure CaptureRuns(const QString& folder);
    // No X display: written to standard error, as no window can be shown.
    static TStartupFailure NoXDisplay();
    // DISPLAY names a display that nobody serves (a session that ended).
    static TStartupFailure XDisplayUnreachable(const QString& display);
};

// Shows a message box and answers with its result (IDYES, IDOK, ...). The
// program passes ShowMessageBox; tests answer without a window.
using TMessageBoxFunction =
    std::function<int(const QString& text, const QString& caption, unsigned flags)>;

// Shows the failure's message and returns its exit code.
int ReportStartupFailure(const TStartupFailure& failure, const TMessageBoxFunction& messageBox);

// Decides before the application object exists whether the program can reach
// an X display, once the X11 session was chosen (desktopsession.h). Global hot
// keys need X11; a Wayland session with XWayland keeps this path, so the xcb
// platform is chosen when nobody chose one. Returns false when there is no
// display; the test platforms (offscreen, minimal) are let through.
bool PrepareX11Platform();

// False only when DISPLAY names a display of this machine (":N", "unix:N")
// whose server socket nobody listens on; the platform would end the process
// without a word. Other forms are left to the platform to try.
bool LocalXDisplayReachable(const QString& display);

} // namespace tessaro
