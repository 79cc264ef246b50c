/*
 * Shows and captures one shortcut held as a 16-bit platform code. ShortCutText turns a code into
 * native key text through platform::shortcutToQt. The read-only edit replaces typing with
 * keyPressEvent, which converts each combination back through shortcutFromQt, stores it with
 * SetShortCut and emits shortCutEdited. A code with no text shows the "None" string.
 */
#include "settings/ui/hotkeyedit.h"

#include "settings/ui/dialogservices.h"

#include "platform/keyinjector.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace tessaro {

namespace {
constexpr int kNoneString = 213; // "None": no shortcut
} // namespace

QString ShortCutText(quint16 shortcut) {
    const auto combination = platform::shortcutToQt(shortcut);
    return shortcut && combination ? QKeySequence(*combination).toString(QKeySequence::NativeText)
                                   : QString();
}

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setText(DialogString(kNoneString));
}

void THotKeyEdit::SetShortCut(quint16 shortcut) {
    m_shortcut = shortcut;
    const QString text = ShortCutText(shortcut);
    setText(text.isEmpty() ? DialogString(kNoneString) : text);
}

void THotKeyEdit::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // A lone modifier press is ignored, so the edit waits for the actual key.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
        key == Qt::Key_Meta || key == Qt::Key_unknown)
        return;
    Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Backspace or Delete with no modifier clears the shortcut.
    if (!m_plainKeys && (key == Qt::Key_Backspace || key == Qt::Key_Delete) &&
        mods == Qt::NoModifier) {
        SetShortCut(0);
        Q_EMIT shortCutEdited();
        return;
    }
    // Unless m_plainKeys is set, a bare or Shift-only key gets Ctrl+Alt added; for example, F5
    // becomes Ctrl+Alt+F5.
    if (!m_plainKeys && (mods == Qt::NoModifier || mods == Qt::ShiftModifier))
        mods |= Qt::ControlModifier | Qt::AltModifier;
    if (const auto value = platform::shortcutFromQt(QKeyCombination(mods, Qt::Key(key)))) {
        SetShortCut(*value);
        Q_EMIT shortCutEdited();
    }
}

} // namespace tessaro
