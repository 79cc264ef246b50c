#include "platform/keyinjector.h"

#include <QCoreApplication>

#include <array>

namespace tessaro::platform {

namespace {

struct VkQt {
    int vk;
    Qt::Key key;
};

// Keys whose virtual-key code is not their own character. For a Qt key listed
// twice, the first row wins the way back, so the key a shortcut editor on the
// other system would have stored comes first.
constexpr std::array kVkQt{
    VkQt{0x03, Qt::Key_Cancel},     VkQt{0x08, Qt::Key_Backspace},
    VkQt{0x09, Qt::Key_Tab},        VkQt{0x0c, Qt::Key_Clear},
    VkQt{0x0d, Qt::Key_Return},     VkQt{0x10, Qt::Key_Shift},
    VkQt{0x11, Qt::Key_Control},    VkQt{0x12, Qt::Key_Alt},
    VkQt{0x13, Qt::Key_Pause},      VkQt{0x14, Qt::Key_CapsLock},
    VkQt{0x1b, Qt::Key_Escape},     VkQt{0x20, Qt::Key_Space},
    VkQt{0x21, Qt::Key_PageUp},     VkQt{0x22, Qt::Key_PageDown},
    VkQt{0x23, Qt::Key_End},        VkQt{0x24, Qt::Key_Home},
    VkQt{0x25, Qt::Key_Left},       VkQt{0x26, Qt::Key_Up},
    VkQt{0x27, Qt::Key_Right},      VkQt{0x28, Qt::Key_Down},
    VkQt{0x29, Qt::Key_Select},     VkQt{0x2b, Qt::Key_Execute},
    VkQt{0x2c, Qt::Key_Print},      VkQt{0x2a, Qt::Key_Print},
    VkQt{0x2d, Qt::Key_Insert},     VkQt{0x2e, Qt::Key_Delete},
    VkQt{0x2f, Qt::Key_Help},       VkQt{0x5b, Qt::Key_Meta},
    VkQt{0x5c, Qt::Key_Meta},       VkQt{0x5d, Qt::Key_Menu},
    VkQt{0x5f, Qt::Key_Sleep},      VkQt{0x6a, Qt::Key_Asterisk},
    VkQt{0x6b, Qt::Key_Plus},       VkQt{0x6d, Qt::Key_Minus},
    VkQt{0x6e, Qt::Key_Period},     VkQt{0x6f, Qt::Key_Slash},
    VkQt{0x90, Qt::Key_NumLock},    VkQt{0x91, Qt::Key_ScrollLock},
    VkQt{0xa0, Qt::Key_Shift},      VkQt{0xa1, Qt::Key_Shift},
    VkQt{0xa2, Qt::Key_Control},    VkQt{0xa3, Qt::Key_Control},
    VkQt{0xa4, Qt::Key_Alt},        VkQt{0xa5, Qt::Key_AltGr},
    VkQt{0xba, Qt::Key_Semicolon},  VkQt{0xbb, Qt::Key_Equal},
    VkQt{0xbc, Qt::Key_Comma},      VkQt{0xbd, Qt::Key_Minus},
    VkQt{0xbe, Qt::Key_Period},     VkQt{0xbf, Qt::Key_Slash},
    VkQt{0xc0, Qt::Key_QuoteLeft},  VkQt{0xdb, Qt::Key_BracketLeft},
    VkQt{0xdc, Qt::Key_Backslash},  VkQt{0xdd, Qt::Key_BracketRight},
    VkQt{0xde, Qt::Key_Apostrophe}, VkQt{0xe2, Qt::Key_Less},
};

// Keys that have no code of their own but a natural one to stand for them.
constexpr std::array kQtOnly{
    VkQt{0x0d, Qt::Key_Enter},
    VkQt{0x09, Qt::Key_Backtab},
};

} // namespace

ShortcutParts splitShortcut(quint16 value) {
    ShortcutParts p;
    p.vk = quint8(value & shortcut::kKeyMask);
    p.shift = value & shortcut::kShift;
    p.ctrl = value & shortcut::kCtrl;
    p.alt = value & shortcut::kAlt;
    return p;
}

quint16 joinShortcut(const ShortcutParts& parts) {
    quint16 v = parts.vk;
    if (parts.shift)
        v |= shortcut::kShift;
    if (parts.ctrl)
        v |= shortcut::kCtrl;
    if (parts.alt)
        v |= shortcut::kAlt;
    return v;
}

Qt::Key qtKeyForVirtualKey(int vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return Qt::Key(vk);
    if (vk >= 0x60 && vk <= 0x69) // number pad digits
        return Qt::Key(Qt::Key_0 + (vk - 0x60));
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key(Qt::Key_F1 + (vk - 0x70));
    for (const VkQt& e : kVkQt)
        if (e.vk == vk)
            return e.key;
    return Qt::Key_unknown;
}

int virtualKeyForQtKey(int qtKey) {
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    if (qtKey >= 'a' && qtKey <= 'z')
        return qtKey - 'a' + 'A';
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    for (const VkQt& e : kVkQt)
        if (e.key == qtKey)
            return e.vk;
    for (const VkQt& e : kQtOnly)
        if (e.key == qtKey)
            return e.vk;
    return 0;
}

std::optional<QKeyCombination> shortcutToQt(quint16 value) {
    const ShortcutParts p = splitShortcut(value);
    const Qt::Key key = qtKeyForVirtualKey(p.vk);
    if (key == Qt::Key_unknown)
        return std::nullopt;
    Qt::KeyboardModifiers mods;
    if (p.shift)
        mods |= Qt::ShiftModifier;
    if (p.ctrl)
        mods |= Qt::ControlModifier;
    if (p.alt)
        mods |= Qt::AltModifier;
    if (p.vk >= 0x60 && p.vk <= 0x6f)
        mods |= Qt::KeypadModifier;
    return QKeyCombination(mods, key);
}

std::optional<quint16> shortcutFromQt(QKeyCombination combination) {
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    if (mods & Qt::MetaModifier)
        return std::nullopt;
    const int key = combination.key();
    int vk = 0;
    if (mods & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            vk = 0x60 + (key - Qt::Key_0);
        else if (key == Qt::Key_Asterisk)
            vk = 0x6a;
        else if (key == Qt::Key_Plus)
            vk = 0x6b;
        else if (key == Qt::Key_Minus)
            vk = 0x6d;
        else if (key == Qt::Key_Period || key == Qt::Key_Comma)
            vk = 0x6e;
        else if (key == Qt::Key_Slash)
            vk = 0x6f;
    }
    if (vk == 0) {
        // The main keyboard's keys for these characters are the OEM ones.
        switch (key) {
        case Qt::Key_Plus:
            vk = 0xbb;
            break;
        case Qt::Key_Minus:
            vk = 0xbd;
            break;
        case Qt::Key_Period:
            vk = 0xbe;
            break;
        case Qt::Key_Slash:
            vk = 0xbf;
            break;
        case Qt::Key_Asterisk:
            return std::nullopt;
        default:
            vk = virtualKeyForQtKey(key);
        }
    }
    if (vk == 0)
        return std::nullopt;
    ShortcutParts p;
    p.vk = quint8(vk);
    p.shift = mods & Qt::ShiftModifier;
    p.ctrl = mods & Qt::ControlModifier;
    p.alt = mods & Qt::AltModifier;
    return joinShortcut(p);
}

void KeyInjector::afterEvent() {
    if (m_processOwnEvents && QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace tessaro::platform
