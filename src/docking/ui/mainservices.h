#pragma once
// What the main window offers the frames docked in it. Frames receive this
// interface when they are created instead of reaching for the main window, so
// that a frame can be built and tested with a small stand-in.

#include <QString>

class QPoint;
class QWidget;

namespace tessaro {

class TClipGroup;
class TClip;
class TCSTActionList;
class THForm;

class TMainServices {
public:
    virtual ~TMainServices() = default;

    // Status line.
    // Percent 0 or 100 clears the progress panel; otherwise text and bar.
    virtual void ShowProgress(int percent, const QString& text) = 0;
    virtual void LoadStarted() = 0;
    virtual void LoadEnded() = 0;
    virtual void ShowStatusText(const QString& text) = 0;
    virtual void ShowClipPosition(const QString& text) = 0;
    virtual void ShowPreviewInfo(const QString& text) = 0;

    // Change notices that fan out to the other frames.
    virtual void GroupChanged(TClipGroup* collection) = 0;
    virtual void GroupPropsChanged(TClipGroup* collection) = 0;

    // Preview requests; the preview frame may not exist (then the "later"
    // variants do nothing and the others create it).
    virtual void PreviewClipLater(TClip* clip) = 0;
    virtual void PreviewFileLater(const QString& fileName) = 0;
    virtual void ShowClip(TClip* clip, bool forgetLoaded) = 0;
    virtual void ShowFile(const QString& fileName, bool forgetLoaded) = 0;
    virtual void BrowseFolder(const QString& folder) = 0;

    // Sends the paste keystroke to the program the user worked in last.
    virtual void SendPaste() = 0;

    // The program's actions: frames pop their context menus up by the menu's
    // registered name and mark themselves as the executing form.
    virtual TCSTActionList& Actions() = 0;
    virtual void PopupContextMenu(const QString& menuName, const QPoint& globalPos,
                                  THForm* executingForm) = 0;
    // Re-evaluates every action's enabled and checked state.
    virtual void UpdateActions() = 0;

    // Parent for dialogs the frames open.
    virtual QWidget* DialogParent() = 0;
};

} // namespace tessaro
