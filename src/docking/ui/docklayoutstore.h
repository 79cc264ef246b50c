#pragma once
// The dock panel's layout between runs, under one settings key:
//   "ClientCount"  number of subkeys W0, W1, ... (one per docked frame, in the
//                  panel's order of docked controls)
//   W%d            "Type" (the frame key), "Max" (it was maximized), "ID" (its name);
//                  a page control: "Type" "Host", "Max", "ID", "State" (tab position,
//                  1 byte), "ClientCount" and its own W%d, one per page, W0 the last
//   "DockTree"     the tree's layout stream; only with more than one frame and
//                  once the window has been shown
// Restoring creates the frames first and then arranges them; a layout that is
// only partly readable keeps the frames it could create, docked as created.

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace tessaro {

class THForm;
class THPanel;
class TRegIniStorage;

struct TDockLayoutHost {
    // The frame key of a docked control ("Clipboard", "Browser", "Viewer");
    // controls without one are not saved.
    std::function<QString(QWidget* control)> FrameKey;
    // Creates the frame of that key with its parameters loaded, or null for a
    // key it does not know. The frame is renamed and docked afterwards.
    std::function<THForm*(const QString& frameKey)> CreateFrame;
};

struct TDockRestoreResult {
    QList<THForm*> Frames; // in the order of the W subkeys
    int Failures = 0;      // subkeys that could not be opened or used
    bool TreeLoaded = false;
    QWidget* Maximized = nullptr; // a frame or a page control
};

// `key` is absolute ("\Software\...\Layout"). Leaves the tree restored from a
// maximized state while it writes, then maximizes that control again.
void SaveDockLayout(TRegIniStorage& storage, const QString& key, THPanel* panel, bool shown,
                    const TDockLayoutHost& host);
TDockRestoreResult RestoreDockLayout(TRegIniStorage& storage, const QString& key, THPanel* panel,
                                     const TDockLayoutHost& host);

} // namespace tessaro
