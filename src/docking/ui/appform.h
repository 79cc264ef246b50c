#pragma once
// The form every frame derives from. The main window's commands do not know
// which frame they act on: each calls one of these on the active frame, and the
// command's update handler asks the matching query. A frame overrides what it
// supports; the base does nothing and answers false.

#include <QWidget>

namespace tessaro {

class TApplicationForm : public QWidget {
    Q_OBJECT
public:
    explicit TApplicationForm(QWidget* parent = nullptr) : QWidget(parent) {}

    virtual void SelectAll() {}
    virtual void Deselect() {}
    virtual void RefreshContents() {}
    virtual bool CanRefresh() { return false; }
    virtual void RenameSelected() {}
    virtual bool CanRename() { return false; }
    virtual void ShowProperties() {}
    virtual bool CanShowProperties() { return false; }
    virtual void ShellOpenSelected() {}
    virtual bool CanShellOpen() { return false; }
    virtual void CopySelected() {}
    // Answers for copy and paste alike.
    virtual bool CanCopy() { return false; }
    virtual void DeleteSelected() {}
    virtual bool CanDelete() { return false; }
    virtual void PasteSelected() {}
    virtual void ViewSelected(bool convert) { Q_UNUSED(convert) }
    virtual bool CanView() { return false; }
    virtual void BrowseSelectedFiles() {}
    virtual void PrintSelected() {}
    virtual bool CanPrint() { return false; }
    virtual void SaveSelectedAs() {}
    virtual bool CanSaveAs() { return false; }
};

} // namespace tessaro
