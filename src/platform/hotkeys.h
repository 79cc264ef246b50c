#pragma once
// System-wide hot keys: key combinations that reach this program whichever
// program has the focus.

#include <QObject>

namespace tessaro::platform {

class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~GlobalHotKeys() override = default;

    // Registers `shortcut` (a stored 16-bit value, see keyinjector.h) under `id`;
    // false when the system refuses it, e.g. another client holds the combination,
    // or the value names no key. A refused registration leaves nothing behind. An
    // id that is already registered is released first.
    virtual bool registerHotKey(int id, quint16 shortcut) = 0;
    // Releases the combination; unknown ids are ignored.
    virtual void unregisterHotKey(int id) = 0;

Q_SIGNALS:
    // Always delivered on the main thread.
    void pressed(int id);
};

} // namespace tessaro::platform
