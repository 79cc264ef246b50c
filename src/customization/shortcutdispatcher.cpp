#include "customization/shortcutdispatcher.h"

#include "customization/cstactionlist.h"
#include "platform/keyinjector.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace tessaro {

TShortcutDispatcher::TShortcutDispatcher(TCSTActionList* list, QWindow* window, QObject* parent)
    : QObject(parent), m_list(list), m_window(window) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TShortcutDispatcher::~TShortcutDispatcher() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

namespace {

// Characters a US layout types with Shift, as the key that carries them: the
// key event names the character, the stored shortcut names the key.
constexpr struct {
    int key;
    int vk;
} kShiftedKeys[] = {
    {Qt::Key_Underscore, 0xbd}, {Qt::Key_Question, 0xbf}, {Qt::Key_Colon, 0xba},
    {Qt::Key_Greater, 0xbe},    {Qt::Key_QuoteDbl, 0xde}, {Qt::Key_AsciiTilde, 0xc0},
    {Qt::Key_BraceLeft, 0xdb},  {Qt::Key_Bar, 0xdc},      {Qt::Key_BraceRight, 0xdd},
    {Qt::Key_Exclam, '1'},      {Qt::Key_At, '2'},        {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},      {Qt::Key_Percent, '5'},   {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},   {Qt::Key_Asterisk, '8'},  {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

} // namespace

quint16 TShortcutDispatcher::ShortcutOfKeyEvent(const QKeyEvent& event) {
    const int key = event.key();
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_unknown:
    case 0:
        return 0;
    default:
        break;
    }
    const Qt::KeyboardModifiers mods =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                             Qt::MetaModifier | Qt::KeypadModifier);
    if (const auto code = platform::shortcutFromQt(QKeyCombination(mods, Qt::Key(key))))
        return *code;
    if (mods & (Qt::MetaModifier | Qt::KeypadModifier))
        return 0;
    for (const auto& k : kShiftedKeys) {
        if (k.key != key)
            continue;
        platform::ShortcutParts p;
        p.vk = quint8(k.vk);
        p.shift = mods & Qt::ShiftModifier;
        p.ctrl = mods & Qt::ControlModifier;
        p.alt = mods & Qt::AltModifier;
        return platform::joinShortcut(p);
    }
    return 0;
}

bool TShortcutDispatcher::ForUs() const {
    if (!m_list)
        return false;
    if (!m_window)
        return true;
    return QGuiApplication::focusWindow() == m_window;
}

bool TShortcutDispatcher::Dispatch(QKeyEvent& event) {
    if (!ForUs())
        return false;
    const quint16 code = ShortcutOfKeyEvent(event);
    return code != 0 && m_list->IsShortCut(code);
}

bool TShortcutDispatcher::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // Qt hands one key event to the window, the focus widget and its parents,
    // each time through this filter; the focus object's turn is the one that
    // counts (a bare window is its own focus object).
    const QObject* focus = QGuiApplication::focusObject();
    if (focus ? watched != focus : !watched->isWindowType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    bool taken = false;
    if (type == QEvent::ShortcutOverride) {
        taken = Dispatch(*key);
        m_hasPending = true;
        m_pendingKey = key->key();
        m_pendingModifiers = int(key->modifiers());
        m_pendingTaken = taken;
    } else if (m_hasPending && key->key() == m_pendingKey &&
               int(key->modifiers()) == m_pendingModifiers) {
        // The press behind an override we answered: taken keys stop here.
        m_hasPending = false;
        taken = m_pendingTaken;
    } else {
        // A press nobody asked us about first (sent straight to a widget).
        m_hasPending = false;
        taken = Dispatch(*key);
    }
    if (taken)
        event->accept();
    return taken;
}

} // namespace tessaro
