#pragma once
// The main window's status line: eight typed panels in a fixed order, each
// with its own width, refreshed by a one-second timer for the date and the
// lock keys.

#include <QStatusBar>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QTimer;

namespace tessaro {

class TStatusLine : public QStatusBar {
    Q_OBJECT
public:
    enum Panel : int {
        spBusy = 0,     // picture while something loads
        spProgress,     // load progress text and bar
        spClipPosition, // position in the clip list
        spPreview,      // the preview frame's position
        spDate,
        spCapsLock,
        spNumLock,
        spMessage, // messages and hints
        spCount
    };

    explicit TStatusLine(QWidget* parent = nullptr);

    // Percent 0 or 100 clears text and bar; otherwise `text` (or
    // `defaultText` when it is empty) and the bar at `percent`.
    void SetProgress(int percent, const QString& text, const QString& defaultText);
    QString ProgressText() const;
    // -1 while the bar is hidden.
    int ProgressValue() const;

    void SetBusy(bool busy);
    bool Busy() const { return m_busy; }

    void SetPanelText(Panel panel, const QString& text);
    QString PanelText(Panel panel) const;
    QWidget* PanelWidget(Panel panel) const { return m_panels[panel]; }

    // Lock states; nullopt or unassigned leaves the panel empty.
    std::function<std::optional<bool>()> CapsLockState;
    std::function<std::optional<bool>()> NumLockState;
    // Dates and lock keys read anew; the timer calls it every second.
    void Refresh();

private:
    std::array<QWidget*, spCount> m_panels{};
    std::array<QLabel*, spCount> m_labels{};
    QLabel* m_progressText = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QTimer* m_timer = nullptr;
    bool m_busy = false;
};

} // namespace tessaro
