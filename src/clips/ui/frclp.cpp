#include "clips/ui/frclp.h"

#include "clips/capturehook.h"
#include "docking/ui/mainservices.h"
#include "settings/reginistorage.h"

#include <QTreeView>

namespace tessaro {

class TClpDragDrop {};

TfrClp::TfrClp(const TfrClpDeps& deps, QWidget* parent) : THForm(parent), d(deps) {
    m_store = std::make_unique<TRegIniStorage>(*d.Registry, TRegIniStorage::skRegistry);
    m_tree = std::make_unique<TCollectionsTree>(*d.Clips, d.Folders, *m_store, d.FrameKey);
}
TfrClp::~TfrClp() = default;

void TfrClp::RenameSelected() {}
bool TfrClp::CanRename() {
    return false;
}
void TfrClp::ShowProperties() {}
bool TfrClp::CanShowProperties() {
    return false;
}
void TfrClp::ShellOpenSelected() {}
bool TfrClp::CanShellOpen() {
    return false;
}
void TfrClp::CopySelected() {}
bool TfrClp::CanCopy() {
    return false;
}
void TfrClp::PasteSelected() {}
void TfrClp::DeleteSelected() {}
bool TfrClp::CanDelete() {
    return false;
}
void TfrClp::ViewSelected(bool) {}
bool TfrClp::CanView() {
    return false;
}
void TfrClp::BrowseSelectedFiles() {}
void TfrClp::PrintSelected() {}
bool TfrClp::CanPrint() {
    return false;
}
void TfrClp::SaveSelectedAs() {}
bool TfrClp::CanSaveAs() {
    return false;
}
void TfrClp::ApplySplitMode(quint8) {}
void TfrClp::PaintHeader(QPainter&, const QRect&, bool) {}
void TfrClp::PrepareHeader(QPainter&, const QRect&, bool& drawCaption, bool) {
    drawCaption = false;
}
void TfrClp::LocalizeContents() {}
void TfrClp::SaveParams(TRegIniStorage&) {
    m_tree->SaveTree();
}
void TfrClp::LoadParams(TRegIniStorage&) {
    m_tree->LoadParams();
}
void TfrClp::CollectParams() {}
void TfrClp::ApplyConfig(quint8) {}
void TfrClp::LoadDefaults() {
    m_tree->LoadTree();
}
void TfrClp::AddCollection() {}
bool TfrClp::CanAddCollection() const {
    return false;
}
void TfrClp::ShowTreePanel(bool) {}
bool TfrClp::TreeShown() const {
    return true;
}
void TfrClp::ChangeClipCase() {}
bool TfrClp::CanChangeClipCase() const {
    return false;
}
void TfrClp::ClearCollection() {}
bool TfrClp::CanClearCollection() const {
    return false;
}
void TfrClp::CopyClipFiles(bool) {}
bool TfrClp::CanCopyClipFiles() const {
    return false;
}
void TfrClp::FillCollectionsMenu(QMenu*) {}
bool TfrClp::ActivateCollectionByHotKey(int) {
    return false;
}
void TfrClp::SelectClipboardHistory() {}
void TfrClp::SelectCollectionsRoot() {}
void TfrClp::ShowSelectedCollection() {}
void TfrClp::ShowCollection(TClipGroup*) {}
void TfrClp::GroupChanged(TClipGroup*) {}
void TfrClp::GroupPropsChanged(TClipGroup*) {}
bool TfrClp::ShowCollectionProperties(TClipGroup*) {
    return false;
}
void TfrClp::UpdateClipStatus() {}
void TfrClp::FocusList() {}
TClipGroup* TfrClp::HistoryGroup() const {
    return m_tree->HistoryGroup();
}
TClipGroup* TfrClp::TrashGroup() const {
    return m_tree->TrashGroup();
}
int TfrClp::SelectedIndex() const {
    return -1;
}
void TfrClp::SetSelectedIndex(int) {}
TClip* TfrClp::SelectedClip() const {
    return nullptr;
}
TClipGroup* TfrClp::SelectedTreeGroup() const {
    return nullptr;
}
QTreeView* TfrClp::TreeView() const {
    return nullptr;
}
QTreeView* TfrClp::ListView() const {
    return nullptr;
}
TClpParams& TfrClp::Params() const {
    return m_tree->Params;
}

} // namespace tessaro
