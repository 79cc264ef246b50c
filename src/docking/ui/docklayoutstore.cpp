#include "docking/ui/docklayoutstore.h"

#include "docking/ui/hpanel.h"
#include "settings/reginistorage.h"

#include <QStringList>

#include <exception>

namespace tessaro {

namespace {

QString sub(const QString& key, int i) {
    return key + QStringLiteral("\\W%1").arg(i);
}

// Values that may be missing or of the wrong kind read as their defaults.
template <typename F> auto readOr(F read, decltype(read()) fallback) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace

void SaveDockLayout(TRegIniStorage& storage, const QString& key, THPanel* panel, bool shown,
                    const TDockLayoutHost& host) {
    THDockTree* tree = panel->DockTree();
    storage.CloseKey();
    if (storage.OpenKey(key, true)) {
        QStringList subkeys;
        storage.GetKeyNames(subkeys);
        storage.CloseKey();
        for (const QString& name : subkeys)
            storage.DeleteKey(key + QLatin1Char('\\') + name);
    }
    if (!storage.OpenKey(key, true))
        return;
    // The split layout is what is saved; the maximized frame is marked.
    QWidget* maximized = tree->MaximizedControl();
    tree->Maximize(nullptr);

    QList<QWidget*> saved;
    for (QWidget* c : tree->DockedControls())
        if (host.FrameKey && !host.FrameKey(c).isEmpty())
            saved.append(c);
    const bool writeTree = tree->DockedControls().size() > 1 && shown;
    const QByteArray stream = writeTree ? tree->SaveToStream() : QByteArray();
    storage.WriteInteger(QStringLiteral("ClientCount"), int(saved.size()));
    if (writeTree)
        storage.WriteBinaryData(QStringLiteral("DockTree"), stream.constData(), int(stream.size()));
    storage.CloseKey();
    for (int i = 0; i < saved.size(); ++i) {
        if (!storage.OpenKey(sub(key, i), true))
            continue;
        storage.WriteString(QStringLiteral("Type"), host.FrameKey(saved[i]));
        storage.WriteBool(QStringLiteral("Max"), saved[i] == maximized);
        storage.WriteString(QStringLiteral("ID"), saved[i]->objectName());
        storage.CloseKey();
    }
    if (maximized)
        tree->Maximize(maximized);
}

TDockRestoreResult RestoreDockLayout(TRegIniStorage& storage, const QString& key, THPanel* panel,
                                     const TDockLayoutHost& host) {
    TDockRestoreResult result;
    storage.CloseKey();
    if (!storage.OpenKey(key, false))
        return result;
    const int count = readOr([&] { return storage.ReadInteger(QStringLiteral("ClientCount")); }, 0);
    QByteArray stream;
    const bool hasTree = storage.ValueExists(QStringLiteral("DockTree"));
    if (hasTree) {
        const int size = readOr([&] { return storage.GetDataSize(QStringLiteral("DockTree")); }, 0);
        // A layout stream is a few hundred bytes; anything huge is damage.
        if (size > 0 && size <= (1 << 20)) {
            stream.resize(size);
            try {
                storage.ReadBinaryData(QStringLiteral("DockTree"), stream.data(), size);
            } catch (const std::exception&) {
                stream.clear();
            }
        }
    }
    storage.CloseKey();
    if (count <= 0)
        return result;

    // Subkeys are probed one past another up to the count; a count far larger
    // than the subkeys present stops at the first run of missing ones.
    int missingInARow = 0;
    for (int i = 0; i < count && missingInARow < 64; ++i) {
        if (!storage.OpenKey(sub(key, i), false)) {
            ++result.Failures;
            ++missingInARow;
            continue;
        }
        missingInARow = 0;
        const QString type = readOr([&] { return storage.ReadString(QStringLiteral("Type")); }, {});
        const bool max = readOr([&] { return storage.ReadBool(QStringLiteral("Max")); }, false);
        const QString id = readOr([&] { return storage.ReadString(QStringLiteral("ID")); }, {});
        storage.CloseKey();
        if (type == QLatin1String("Host")) {
            // Frames sharing a page control are not offered yet; such an entry
            // keeps nothing of the tree.
            ++result.Failures;
            continue;
        }
        THForm* frame = host.CreateFrame ? host.CreateFrame(type) : nullptr;
        if (!frame)
            continue;
        try {
            if (!id.isEmpty() && frame->objectName() != id)
                frame->setObjectName(id);
            if (!frame->DockTo(panel)) {
                delete frame;
                ++result.Failures;
                continue;
            }
        } catch (const std::exception&) {
            delete frame;
            ++result.Failures;
            continue;
        }
        result.Frames.append(frame);
        if (max)
            result.Maximized = frame;
    }
    for (THForm* f : result.Frames)
        f->show();

    if (count > 1 && result.Failures == 0) {
        if (!stream.isEmpty()) {
            result.TreeLoaded = panel->DockTree()->LoadFromStream(stream);
            if (result.TreeLoaded)
                panel->DockTree()->ResetBounds();
        }
        if (result.Maximized)
            panel->DockTree()->Maximize(result.Maximized);
    } else {
        result.Maximized = nullptr;
    }
    return result;
}

} // namespace tessaro
