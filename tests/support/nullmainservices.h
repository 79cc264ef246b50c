#pragma once
// A main window that offers nothing: frames built on their own (unit tests,
// benchmarks) get their actions list from it, and every report goes nowhere.
// Tests that want to see a report override that one call.

#include "customization/cstactionlist.h"
#include "docking/ui/mainservices.h"

namespace tessaro::test {

class NullMainServices : public TMainServices {
public:
    void ShowProgress(int, const QString&) override {}
    void LoadStarted() override {}
    void LoadEnded() override {}
    void ShowStatusText(const QString&) override {}
    void ShowClipPosition(const QString&) override {}
    void ShowPreviewInfo(const QString&) override {}
    void GroupChanged(TClipGroup*) override {}
    void GroupPropsChanged(TClipGroup*) override {}
    void PreviewClipLater(TClip*) override {}
    void PreviewFileLater(const QString&) override {}
    void ShowClip(TClip*, bool) override {}
    void ShowFile(const QString&, bool) override {}
    void BrowseFolder(const QString&) override {}
    void SendPaste() override {}
    TCSTActionList& Actions() override { return List; }
    void PopupContextMenu(const QString&, const QPoint&, THForm*) override {}
    void UpdateActions() override {}
    QWidget* DialogParent() override { return nullptr; }

    TCSTActionList List;
};

} // namespace tessaro::test
