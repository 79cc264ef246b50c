#pragma once
// The hot-key field: a line that shows and records one key combination, used
// wherever the user assigns a system-wide shortcut.

#include <QLineEdit>

namespace tessaro {

// A stored shortcut as the user reads it ("Ctrl+Alt+V"); empty for none.
QString ShortCutText(quint16 shortcut);

// A key without modifier, or with Shift alone, cannot be a hot key of its own:
// Ctrl+Alt is added. Backspace or Delete alone clears it. For the program's
// own shortcuts (SetPlainKeysAllowed) every key is taken as pressed: F5 or
// Delete alone are shortcuts there.
class THotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit THotKeyEdit(QWidget* parent = nullptr);
    quint16 ShortCut() const { return m_shortcut; }
    void SetShortCut(quint16 shortcut);
    void SetPlainKeysAllowed(bool allowed) { m_plainKeys = allowed; }

Q_SIGNALS:
    void shortCutEdited();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    quint16 m_shortcut = 0;
    bool m_plainKeys = false;
};

} // namespace tessaro
