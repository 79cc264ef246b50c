#pragma once
// Hands every clipboard change to the clipboard history, except the changes the
// program makes itself. Disabled while no one shows the history.

#include <QObject>

#include <functional>

namespace tessaro {

class TClipGroup;
namespace platform {
class Clipboard;
}

class TCaptureHook : public QObject {
    Q_OBJECT
public:
    TCaptureHook(platform::Clipboard& clipboard, TClipGroup* history, QObject* parent = nullptr);
    void setHistory(TClipGroup* history) { m_history = history; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Runs each capture; empty: the capture runs as it is. A second writer of
    // the same folder holds its lock there.
    using TGuard = std::function<void(const std::function<void()>&)>;
    void setGuard(TGuard guard) { m_guard = std::move(guard); }

Q_SIGNALS:
    void failed(const QString& message);

private:
    void onChanged();
    TClipGroup* m_history;
    bool m_enabled = true;
    TGuard m_guard;
};

} // namespace tessaro
