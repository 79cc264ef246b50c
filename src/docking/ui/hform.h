#pragma once
// A dockable frame: split mode, header hooks, language, activation, parameters
// and configuration, and the docking behaviour every frame shares. Frames live
// docked in a THPanel (never shown on their own); the panel's tree draws their
// headers and moves them around.

#include "docking/ui/appform.h"

#include <QRect>

#include <optional>

class QPainter;

namespace tessaro {

namespace platform {
class Registry;
}

class TRegIniStorage;
class THPanel;
class THPageControl;

// Where a dragged frame goes relative to the frame it is dropped on.
enum class TDockAlign { None, Top, Bottom, Left, Right, Client };

// Setting groups that ApplyConfig receives as a bit set.
enum TConfigChange : quint8 {
    ccGeneral = 1,
    ccConfirmations = 2,
    ccInterfaceElements = 4,
    ccHighlight = 8,
    ccPreview = 16,
    ccCapture = 32,
    ccAll = 63,
};

struct TDockTarget {
    QRect Rect; // in the coordinates of the rectangle passed in; empty for none
    TDockAlign Align = TDockAlign::None;
};

// The drop zone under `pos` in a frame's client rectangle `r`: the inner
// rectangle (a quarter of the width and height in from each side) docks onto
// the frame itself; the bands around it dock to that side. Rectangles include
// their left and top edges only; a point outside `r` selects nothing.
TDockTarget DockTargetAt(const QRect& r, const QPoint& pos);

class THForm : public TApplicationForm {
    Q_OBJECT
public:
    explicit THForm(QWidget* parent = nullptr);

    // 0: parts side by side with a vertical splitter; 1: stacked.
    quint8 SplitMode() const { return m_splitMode; }
    // ApplySplitMode, then store, only when the mode changes.
    void SetSplitMode(quint8 mode);

    // BeforeDock, dock into `site` beside `dropControl` (the whole tree when
    // null), AfterDock. Client, onto the middle of `dropControl`, makes both
    // pages of a page control (a new one in that frame's zone, or the one
    // `dropControl` is or belongs to). False when the site refuses.
    bool DockTo(THPanel* site, QWidget* dropControl = nullptr, TDockAlign align = TDockAlign::None);
    // The page control this frame is a page of, or null.
    THPageControl* PageControl() const;
    // Sets the caption and repaints this frame's header in its panel.
    void SetFrameCaption(const QString& text);
    // The panel the frame is docked in, or null.
    THPanel* HostPanel() const;

    virtual void ApplySplitMode(quint8 mode) { Q_UNUSED(mode) }
    virtual bool CanSplit() { return false; }
    // Hooks of the owner-drawn header style: PrepareHeader may switch the
    // caption off; PaintHeader draws over the background and caption.
    virtual void PaintHeader(QPainter& canvas, const QRect& rect, bool active);
    virtual void PrepareHeader(QPainter& canvas, const QRect& rect, bool& drawCaption, bool active);
    virtual void LocalizeContents() {}
    // Notifies, takes the focus when it can, and answers true.
    virtual bool ActivateFrame();
    virtual void ActivationNotify(bool flag) { Q_UNUSED(flag) }
    virtual void SaveParams(TRegIniStorage& storage) { Q_UNUSED(storage) }
    virtual void LoadParams(TRegIniStorage& storage) { Q_UNUSED(storage) }
    virtual void CollectParams() {}
    virtual void BeforeDock() {}
    virtual void AfterDock() {}
    virtual void ApplyConfig(quint8 changes) { Q_UNUSED(changes) }

protected:
    bool event(QEvent* e) override;

private:
    void repaintOwnHeader();
    bool dockAsPage(THPanel* site, QWidget* dropControl);
    void leavePageControl();

    quint8 m_splitMode = 0;
};

// Where a frame keeps its parameters: "Software\Norvane\Tessaro\1.x\Frames\"
// and its frame key ("Clipboard", "Browser", "Viewer").
QString FrameParamsKey(const QString& frameKey);
// Opens the frame's key without creating it and calls LoadParams only when it
// exists; without the key the frame keeps the state it was created in.
bool LoadFrameParams(THForm& frame, platform::Registry& registry, const QString& frameKey);
// Opens the frame's key, creating it, and calls SaveParams. A frame that wants
// its values on disk at once passes lazyWrite false.
void SaveFrameParams(THForm& frame, platform::Registry& registry, const QString& frameKey,
                     bool lazyWrite = true);
// The first part's share in per cent as the frames restore it: 30 when nothing
// was stored, at least 20 otherwise.
int RestoredSplitPercent(std::optional<int> stored);

} // namespace tessaro
