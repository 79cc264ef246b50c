#include "shell/ui/frmain.h"

#include "customization/actiontable.h"
#include "customization/cstactionlist.h"
#include "customization/shortcutdispatcher.h"
#include "docking/ui/hpanel.h"
#include "localization/localizator.h"
#include "settings/config.h"
#include "shell/paste.h"
#include "shell/sysshortcuts.h"
#include "shell/ui/barpanel.h"
#include "shell/ui/statusline.h"

#include <QCloseEvent>
#include <QToolBar>

namespace tessaro {

struct TfrMain::Private {};

QString FrameKindKey(TFrameKind kind) {
    switch (kind) {
    case TFrameKind::Clipboard:
        return QStringLiteral("Clipboard");
    case TFrameKind::Browser:
        return QStringLiteral("Browser");
    case TFrameKind::Viewer:
        return QStringLiteral("Viewer");
    }
    return {};
}

std::optional<TFrameKind> FrameKindFromKey(const QString& key) {
    for (TFrameKind k : {TFrameKind::Clipboard, TFrameKind::Browser, TFrameKind::Viewer})
        if (FrameKindKey(k) == key)
            return k;
    return std::nullopt;
}

TfrMain::TfrMain(const TfrMainDeps& deps, QWidget* parent)
    : QMainWindow(parent), p(std::make_unique<Private>()), d(deps) {
    setObjectName(QStringLiteral("frMain"));
    m_actions = new TCSTActionList(this);
    CreateActions(*m_actions);
    m_sysShortcuts = std::make_unique<TShortcutsList>(d.HotKeys);
    m_paste = std::make_unique<TPasteService>(TPasteService::TDependencies{});
    m_hpMain = new THPanel(this);
    setCentralWidget(m_hpMain);
    m_statusLine = new TStatusLine(this);
    setStatusBar(m_statusLine);
    m_barPanel = new TBarPanel(this);
    m_ctbMain = addToolBar(QStringLiteral("Main toolbar"));
}

TfrMain::~TfrMain() = default;

void TfrMain::ShowProgress(int percent, const QString& text) {
    m_statusLine->SetProgress(percent, text, LangString(30));
}
void TfrMain::LoadStarted() {
    m_statusLine->SetBusy(++m_busyCount > 0);
}
void TfrMain::LoadEnded() {
    m_statusLine->SetBusy(--m_busyCount > 0);
}
void TfrMain::ShowStatusText(const QString& text) {
    m_statusLine->SetPanelText(TStatusLine::spMessage, text);
}
void TfrMain::ShowClipPosition(const QString& text) {
    m_statusLine->SetPanelText(TStatusLine::spClipPosition, text);
}
void TfrMain::ShowPreviewInfo(const QString& text) {
    m_statusLine->SetPanelText(TStatusLine::spPreview, text);
}
void TfrMain::GroupChanged(TClipGroup*) {}
void TfrMain::GroupPropsChanged(TClipGroup*) {}
void TfrMain::PreviewClipLater(TClip*) {}
void TfrMain::PreviewFileLater(const QString&) {}
void TfrMain::ShowClip(TClip*, bool) {}
void TfrMain::ShowFile(const QString&, bool) {}
void TfrMain::BrowseFolder(const QString&) {}
void TfrMain::SendPaste() {
    m_paste->SendPaste();
}
TCSTActionList& TfrMain::Actions() {
    return *m_actions;
}
void TfrMain::PopupContextMenu(const QString&, const QPoint&, THForm*) {}
void TfrMain::UpdateActions() {}
void TfrMain::LoadWindowLayout() {}
void TfrMain::StoreLayout() {}
void TfrMain::SaveState() {}
void TfrMain::ApplyConfiguration(quint8) {}
void TfrMain::ActivateFirstFrame() {}
void TfrMain::ShowMainWindow() {
    show();
    m_shownOnce = true;
}
void TfrMain::MinimizeApplication() {}
void TfrMain::RestoreApplication() {}
void TfrMain::UpdateShowHideCaption() {}
bool TfrMain::CanClose() {
    return true;
}
void TfrMain::CloseStep() {
    m_closing = true;
}
void TfrMain::ApplicationMinimized() {}
void TfrMain::ApplicationRestored() {}
void TfrMain::ApplicationActivated() {}
THForm* TfrMain::OpenFrame(TFrameKind) {
    return nullptr;
}
THForm* TfrMain::ShowFrame(TFrameKind) {
    return nullptr;
}
void TfrMain::SetActiveFrame(THForm* frame) {
    m_activeFrame = frame;
}
THForm* TfrMain::Frame(TFrameKind kind) const {
    return m_frames[int(kind)];
}
TfrClp* TfrMain::ClpFrame() const {
    return nullptr;
}
void TfrMain::ToggleFrame(TFrameKind) {}
void TfrMain::CloseFrame(QWidget*) {}
THForm* TfrMain::ActionTarget(const TCSTAction*) const {
    return m_activeFrame;
}
TCSTAction* TfrMain::Action(const QString& name) const {
    return m_actions->FindCSTAction(name);
}
QString TfrMain::LangString(int n) const {
    return d.Lang ? d.Lang->String(n) : QString();
}
void TfrMain::SwitchLanguage(int) {}
void TfrMain::HoldLayout() {}
void TfrMain::ReleaseLayout() {}
void TfrMain::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
}
void TfrMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
}
void TfrMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
}

} // namespace tessaro
