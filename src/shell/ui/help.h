#pragma once
// Where help lives and how a request finds its page. The pages are plain HTML
// files in one folder of the installation (share/tessaro/help/); a request
// names either a help context number (what controls and dialogs carry) or a
// topic ("::src/collections.html", the form the dialogs' help buttons use).
// Nothing here touches widgets, so the table can be checked against the
// shipped pages without a screen.

#include <QString>

#include <functional>
#include <span>

namespace tessaro {

class TConfig;
class TExRegistry;

// Help context numbers. 0 means "no help here"; the numbers are stable because
// controls store them.
enum THelpContext : int {
    hcNone = 0,
    hcContents = 1,
    hcHistory = 10,
    hcCaptureFilter = 11,
    hcCollections = 20,
    hcCollectionProps = 21,
    hcTrash = 22,
    hcDragDrop = 23,
    hcPaste = 30,
    hcInsertDateTime = 31,
    hcSysShortcuts = 40,
    hcPreferences = 50,
    hcPrefsGeneral = 51,
    hcPrefsClipboard = 52,
    hcPrefsViewer = 53,
    hcPrefsConfirmations = 54,
    hcPrefsMakeUp = 55,
    hcPrefsHighlight = 56,
    hcPrefsShortcuts = 57,
    hcMainWindow = 60,
    hcFrames = 61,
    hcStatusLine = 62,
    hcPreview = 70,
    hcBrowser = 80,
    hcCustomize = 90,
    hcLanguages = 91,
    hcTray = 100,
    hcTips = 101,
    hcStartup = 110,
};

struct THelpContextEntry {
    int Context;
    const char* Page; // file name in the help folder, optionally with "#anchor"
};

// Every context the program hands out, in number order.
std::span<const THelpContextEntry> HelpContexts();

// The page (with anchor) of a context; empty for 0 and unknown numbers.
QString HelpPageForContext(int context);

// The page of a topic: "::src/name.html", "src/name.html" and "name.html", each
// optionally followed by "#anchor". Anything that would leave the help folder
// (folders, "..", absolute paths, other schemes) gives an empty text.
QString HelpPageForTopic(const QString& topic);

// The topics the dialogs' help buttons ask for.
inline constexpr const char* kContentsTopic = "::src/index.html";
inline constexpr const char* kCollectionsTopic = "::src/collections.html";
inline constexpr const char* kPreferencesTopic = "::src/preferences.html";

// The folder with the pages, with a trailing "/": below the stored RootPath
// when that holds the contents page, else below the installation folder (a
// RootPath written by another copy of the program must not hide ours).
QString HelpFolder(const TConfig& config);

// How the maker is reached: web site, feedback mail and support page. They are
// settings (values "WebSite", "FeedbackMail", "SupportPage" of the product
// key) so that a distribution can point them elsewhere; missing values take
// the defaults.
struct TMakerAddresses {
    QString WebSite;
    QString Feedback; // a mailto: address
    QString Support;

    static TMakerAddresses Defaults();
    // Reads the product key through its own accessor, so that nobody's open key
    // moves. Registry errors give the defaults.
    static TMakerAddresses Read(const TConfig& config);
    static TMakerAddresses Read(TExRegistry& registry);
};

// Asks the desktop to open a web or mail address. Tests put their own in.
using TShellOpener = std::function<bool(const QString& address)>;
// ShellOpen with the verb "open": no shell, no command line is ever built.
TShellOpener DefaultShellOpener();

} // namespace tessaro
