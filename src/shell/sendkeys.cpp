#include "shell/sendkeys.h"

#include "platform/keyinjector.h"

#include <array>

namespace tessaro {

namespace {

struct KeyName {
    const char* name;
    int vk;
};

constexpr std::array kKeyNames{
    KeyName{"BKSP", 8},      KeyName{"BS", 8},        KeyName{"BACKSPACE", 8},
    KeyName{"BREAK", 3},     KeyName{"CAPSLOCK", 20}, KeyName{"CLEAR", 12},
    KeyName{"DEL", 46},      KeyName{"DELETE", 46},   KeyName{"DOWN", 40},
    KeyName{"END", 35},      KeyName{"ENTER", 13},    KeyName{"ESC", 27},
    KeyName{"ESCAPE", 27},   KeyName{"F1", 112},      KeyName{"F2", 113},
    KeyName{"F3", 114},      KeyName{"F4", 115},      KeyName{"F5", 116},
    KeyName{"F6", 117},      KeyName{"F7", 118},      KeyName{"F8", 119},
    KeyName{"F9", 120},      KeyName{"F10", 121},     KeyName{"F11", 122},
    KeyName{"F12", 123},     KeyName{"F13", 124},     KeyName{"F14", 125},
    KeyName{"F15", 126},     KeyName{"F16", 127},     KeyName{"HELP", 47},
    KeyName{"HOME", 36},     KeyName{"INS", 45},      KeyName{"LEFT", 37},
    KeyName{"NUMLOCK", 144}, KeyName{"PGDN", 34},     KeyName{"PGUP", 33},
    KeyName{"PRTSC", 42},    KeyName{"RIGHT", 39},    KeyName{"SCROLLLOCK", 145},
    KeyName{"TAB", 9},       KeyName{"UP", 38},
};
static_assert(kKeyNames.size() == 41);

class Parser {
public:
    explicit Parser(const QString& text) : m_text(text.toUcs4()) {}

    TParsedKeys run() {
        if (m_text.isEmpty())
            return std::move(m_out);
        const qsizetype n = m_text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char32_t c = char32_t(m_text[i]);
            switch (c) {
            case U'+':
                hold(m_shift, vk::kShift);
                break;
            case U'^':
                hold(m_ctrl, vk::kCtrl);
                break;
            case U'%':
                hold(m_alt, vk::kAlt);
                break;
            case U'(':
                m_group = true;
                break;
            case U')':
                m_group = false;
                releasePending();
                break;
            case U'~':
                tap(vk::kEnter, 1);
                afterKey();
                break;
            case U'{':
                if (!braced(i))
                    return std::move(m_out);
                break;
            default:
                m_out.strokes << TKeyStroke::character(c);
                afterKey();
                break;
            }
        }
        releasePending();
        m_out.ok = true;
        return std::move(m_out);
    }

private:
    void hold(bool& pending, int key) {
        m_out.strokes << TKeyStroke::keyDown(key);
        pending = true;
    }

    void tap(int key, int count) {
        for (int k = 0; k < count; ++k)
            m_out.strokes << TKeyStroke::keyDown(key) << TKeyStroke::keyUp(key);
    }

    void releasePending() {
        const auto release = [this](bool& pending, int key) {
            if (pending)
                m_out.strokes << TKeyStroke::keyUp(key);
            pending = false;
        };
        release(m_shift, vk::kShift);
        release(m_ctrl, vk::kCtrl);
        release(m_alt, vk::kAlt);
    }

    void afterKey() {
        if (!m_group)
            releasePending();
    }

    void message(const QString& text) {
        m_out.messages << TSendKeysMessage{kSendKeysCaption, text, int(m_out.strokes.size())};
    }

    // Reads "{...}" starting at `i`, leaves `i` on its closing brace. False when the
    // brace is never closed: nothing after it is read.
    bool braced(qsizetype& i) {
        const qsizetype n = m_text.size();
        const qsizetype start = i + 1;
        // "{}}" (and "{} 3}") name the closing brace itself.
        const bool braceName = start + 1 < n && m_text[start] == U'}' &&
                               (m_text[start + 1] == U'}' || m_text[start + 1] == U' ');
        qsizetype close = braceName ? start + 1 : start;
        while (close < n && m_text[close] != U'}')
            ++close;
        if (close >= n) {
            message(kNoCloseMessage);
            // Modifiers held so far must not stay down in the whole desktop.
            releasePending();
            return false;
        }
        i = close;

        QList<char32_t> name;
        for (qsizetype k = start; k < close && name.size() < kMaxKeyName; ++k)
            name << char32_t(QChar::toUpper(m_text[k]));
        int count = 1;
        const qsizetype blank = name.indexOf(U' ');
        if (blank >= 0) {
            bool ok = false;
            count = QString::fromUcs4(name.constData() + blank + 1, name.size() - blank - 1)
                        .trimmed()
                        .toInt(&ok);
            name.resize(blank);
            if (!ok || count < 0 || count > kMaxKeyRepeat) {
                message(kInvalidKeyNameMessage);
                afterKey();
                return true;
            }
        }

        if (name.size() == 1) {
            if (count > 0)
                m_out.strokes << TKeyStroke::character(name.first(), count);
        } else {
            const int key = VirtualKeyForName(QString::fromUcs4(name.constData(), name.size()));
            if (key == 0)
                message(kInvalidKeyNameMessage);
            else if (key == vk::kNumLock)
                for (int k = 0; k < count; ++k)
                    m_out.strokes << TKeyStroke::numLock();
            else
                tap(key, count);
        }
        afterKey();
        return true;
    }

    QList<uint> m_text;
    TParsedKeys m_out;
    bool m_shift = false;
    bool m_ctrl = false;
    bool m_alt = false;
    bool m_group = false;
};

// Puts the injector's "handle own events" flag back however the send ends.
class ProcessOwnEventsScope {
public:
    ProcessOwnEventsScope(platform::KeyInjector& keys, bool on)
        : m_keys(keys), m_previous(keys.processOwnEvents()) {
        keys.setProcessOwnEvents(on);
    }
    ~ProcessOwnEventsScope() { m_keys.setProcessOwnEvents(m_previous); }
    ProcessOwnEventsScope(const ProcessOwnEventsScope&) = delete;
    ProcessOwnEventsScope& operator=(const ProcessOwnEventsScope&) = delete;

private:
    platform::KeyInjector& m_keys;
    bool m_previous;
};

} // namespace

int VirtualKeyForName(const QString& upperName) {
    for (const KeyName& k : kKeyNames)
        if (upperName == QLatin1String(k.name))
            return k.vk;
    return 0;
}

TParsedKeys ParseKeys(const QString& text) {
    return Parser(text).run();
}

bool SendKeyStrokes(platform::KeyInjector& keys, const TParsedKeys& parsed, bool wait,
                    const TSendKeysMessageSink& show) {
    ProcessOwnEventsScope scope(keys, wait);
    qsizetype nextMessage = 0;
    const auto showUpTo = [&](int position) {
        for (; nextMessage < parsed.messages.size() &&
               parsed.messages[nextMessage].before <= position;
             ++nextMessage)
            if (show)
                show(parsed.messages[nextMessage].caption, parsed.messages[nextMessage].text);
    };
    for (int i = 0; i < parsed.strokes.size(); ++i) {
        showUpTo(i);
        const TKeyStroke& s = parsed.strokes[i];
        switch (s.kind) {
        case TKeyStroke::ksVirtualKey:
            keys.sendVirtualKey(int(s.code), s.down);
            break;
        case TKeyStroke::ksCharacter:
            if (!keys.sendCharacter(s.code, s.count) && show)
                show(kSendKeysCaption, kInvalidCharMessage);
            break;
        case TKeyStroke::ksNumLock:
            keys.toggleNumLock();
            break;
        }
    }
    showUpTo(int(parsed.strokes.size()));
    return parsed.ok;
}

bool SendKeys(platform::KeyInjector& keys, const QString& text, bool wait,
              const TSendKeysMessageSink& show) {
    return SendKeyStrokes(keys, ParseKeys(text), wait, show);
}

} // namespace tessaro
