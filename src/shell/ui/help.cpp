#include "shell/ui/help.h"

#include "settings/config.h"
#include "settings/exregistry.h"
#include "settings/shellopen.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tessaro {

namespace {

// clang-format off
constexpr THelpContextEntry kContexts[] = {
    {hcContents, "index.html"},
    {hcHistory, "history.html"},
    {hcCaptureFilter, "history.html#filter"},
    {hcCollections, "collections.html"},
    {hcCollectionProps, "collections.html#properties"},
    {hcTrash, "collections.html#trash"},
    {hcDragDrop, "collections.html#dragdrop"},
    {hcPaste, "paste.html"},
    {hcInsertDateTime, "paste.html#datetime"},
    {hcSysShortcuts, "shortcuts.html"},
    {hcPreferences, "preferences.html"},
    {hcPrefsGeneral, "preferences.html#general"},
    {hcPrefsClipboard, "preferences.html#clipboard"},
    {hcPrefsViewer, "preferences.html#viewer"},
    {hcPrefsConfirmations, "preferences.html#confirmations"},
    {hcPrefsMakeUp, "preferences.html#makeup"},
    {hcPrefsHighlight, "preferences.html#highlight"},
    {hcPrefsShortcuts, "preferences.html#shortcuts"},
    {hcMainWindow, "window.html"},
    {hcFrames, "window.html#frames"},
    {hcStatusLine, "window.html#statusline"},
    {hcPreview, "preview.html"},
    {hcBrowser, "browser.html"},
    {hcCustomize, "customize.html"},
    {hcLanguages, "customize.html#languages"},
    {hcTray, "tray.html"},
    {hcTips, "tray.html#tips"},
    {hcStartup, "startup.html"},
};
// clang-format on

const QString kDefaultWebSite = QStringLiteral("https://www.norvane.com/tessaro/");
const QString kDefaultFeedback =
    QStringLiteral("mailto:tessaro-dev@norvane.com?subject=Tessaro%20feedback");
const QString kDefaultSupport = QStringLiteral("https://www.norvane.com/tessaro/support/");

} // namespace

std::span<const THelpContextEntry> HelpContexts() {
    return kContexts;
}

QString HelpPageForContext(int context) {
    for (const THelpContextEntry& e : kContexts)
        if (e.Context == context)
            return QString::fromLatin1(e.Page);
    return QString();
}

QString HelpPageForTopic(const QString& topic) {
    QString t = topic.trimmed();
    if (t.startsWith(QLatin1String("::")))
        t.remove(0, 2);
    if (t.startsWith(QLatin1Char('/')))
        t.remove(0, 1);
    // The pages were once kept in a "src" folder of the help file; topics still say so.
    if (t.startsWith(QLatin1String("src/"), Qt::CaseInsensitive))
        t.remove(0, 4);
    // One file of the folder, nothing else: no folders, no "..", no scheme.
    static const QRegularExpression page(
        QStringLiteral("^[A-Za-z0-9_-]+\\.html?(#[A-Za-z0-9_.:-]*)?$"));
    if (!page.match(t).hasMatch())
        return QString();
    if (t.endsWith(QLatin1Char('#')))
        t.chop(1);
    return t;
}

QString HelpFolder(const TConfig& config) {
    const QString contents = QString::fromLatin1(kContexts[0].Page);
    if (!config.RootPath.isEmpty()) {
        const QString folder = config.RootPath + QLatin1String("help/");
        if (QFileInfo(folder + contents).isFile())
            return folder;
    }
    return config.InstallFolder() + QLatin1String("help/");
}

TMakerAddresses TMakerAddresses::Defaults() {
    return {kDefaultWebSite, kDefaultFeedback, kDefaultSupport};
}

TMakerAddresses TMakerAddresses::Read(const TConfig& config) {
    TExRegistry reg(config.Registry().Registry());
    return Read(reg);
}

TMakerAddresses TMakerAddresses::Read(TExRegistry& reg) {
    TMakerAddresses a = Defaults();
    try {
        if (!reg.OpenKeyReadOnly(QLatin1Char('\\') + TConfig::ProductKey))
            return a;
        const auto take = [&reg](const char* name, QString& value) {
            const QString stored = reg.ReadString(QLatin1String(name)).trimmed();
            if (!stored.isEmpty())
                value = stored;
        };
        take("WebSite", a.WebSite);
        take("FeedbackMail", a.Feedback);
        take("SupportPage", a.Support);
        reg.CloseKey();
    } catch (const ERegistryException&) {
        reg.CloseKey();
        return Defaults();
    }
    // A bare mail address is what people type; the desktop needs the scheme.
    if (!a.Feedback.contains(QLatin1Char(':')) && a.Feedback.contains(QLatin1Char('@')))
        a.Feedback.prepend(QLatin1String("mailto:"));
    return a;
}

TShellOpener DefaultShellOpener() {
    return [](const QString& address) { return ShellOpen(address, QStringLiteral("open")) != -1; };
}

} // namespace tessaro
