/*
 * Saves and restores the dock panel's layout through the settings storage, keeping at most one key
 * open: each step opens a key, reads or writes its values and closes it before the next key is
 * opened. Saving deletes the old subkeys, writes one W subkey per saved control (a page control
 * also gets nested W subkeys for its pages) and, when there is one, the tree's layout stream.
 * Restoring works in two passes. It first creates and docks every frame in subkey order, and only
 * when every subkey was usable does it load the stream that arranges them and maximize the marked
 * control.
 */
#include "docking/ui/docklayoutstore.h"

#include "docking/ui/hpagecontrol.h"
#include "docking/ui/hpanel.h"
#include "settings/reginistorage.h"

#include <QStringList>

#include <exception>

namespace tessaro {

namespace {

// Path of the i-th subkey: sub(key, 2) is key followed by \W2, and nested calls reach a page, such
// as key\W1\W0 for subkey W0 of the page control stored in W1.
QString sub(const QString& key, int i) {
    return key + QStringLiteral("\\W%1").arg(i);
}

// Values that may be missing or of the wrong kind read as their defaults.
template <typename F> auto readOr(F read, decltype(read()) fallback) -> decltype(read()) {
    // The result type is that of the read call, so one helper serves strings, integers and
    // booleans; only std::exception is caught, and any other thrown type still propagates.
    try {
        return read();
    } catch (const std::exception&) {
        return fallback;
    }
}

// A "Host" entry: the page control, docked into the panel, then its frames from
// the highest subkey down to W0 (the first page first).
THPageControl* restorePageControl(TRegIniStorage& storage, const QString& key, const QString& id,
                                  THPanel* panel, const TDockLayoutHost& host,
                                  TDockRestoreResult& result) {
    // The page control's own values are read and its key closed first, because the pages' subkeys
    // are opened one by one afterwards.
    if (!storage.OpenKey(key, false)) {
        ++result.Failures;
        return nullptr;
    }
    quint8 state = 0;
    // A missing or unreadable State leaves tab position 0.
    try {
        if (storage.ValueExists(QStringLiteral("State")))
            storage.ReadBinaryData(QStringLiteral("State"), &state, 1);
    } catch (const std::exception&) {
        state = 0;
    }
    const int count = readOr([&] { return storage.ReadInteger(QStringLiteral("ClientCount")); }, 0);
    storage.CloseKey();
    // The page control is a child of the panel's window; the stored name is kept only if no child
    // of that window already has it, and an empty or taken name gets a fresh one from NewName.
    QWidget* owner = panel->window();
    auto* pc = new THPageControl(owner);
    const bool taken = !id.isEmpty() && owner->findChild<QObject*>(id);
    pc->setObjectName(id.isEmpty() || taken ? THPageControl::NewName(owner) : id);
    if (panel->OnHCreatePagesBedding)
        panel->OnHCreatePagesBedding(panel, pc);
    pc->SetTabState(state);
    // Docked with no target and no alignment; if the tree refuses it, the subkey counts as one
    // failure and none of its pages are created.
    if (!panel->DockTree()->InsertControl(pc, nullptr, TDockAlign::None)) {
        delete pc;
        ++result.Failures;
        return nullptr;
    }
    pc->show();
    // A page control holds a handful of frames; a larger count is damage.
    for (int j = qMin(count, 16) - 1; j >= 0; --j) {
        // Pages were saved last first, so walking down from the highest subkey docks them first to
        // last: three pages saved as W0 = third, W1 = second, W2 = first are read with j = 2, 1,
        // 0. A negative count runs no iteration.
        if (!storage.OpenKey(sub(key, j), false)) {
            ++result.Failures;
            continue;
        }
        const QString type = readOr([&] { return storage.ReadString(QStringLiteral("Type")); }, {});
        const QString pageId = readOr([&] { return storage.ReadString(QStringLiteral("ID")); }, {});
        storage.CloseKey();
        // A key the host does not know skips the page without counting a failure.
        THForm* frame = host.CreateFrame ? host.CreateFrame(type) : nullptr;
        if (!frame)
            continue;
        if (!pageId.isEmpty() && frame->objectName() != pageId)
            frame->setObjectName(pageId);
        if (!pc->DockFrame(frame)) {
            delete frame;
            ++result.Failures;
            continue;
        }
        result.Frames.append(frame);
    }
    // No page could be docked, so the empty page control is taken back out of the tree and the
    // subkey counts as a failure.
    if (pc->count() == 0) {
        ++result.Failures;
        panel->DockTree()->RemoveControl(pc);
        delete pc;
        return nullptr;
    }
    if (pc->count() == 1) {
        // One frame left of a page control: it stands on its own.
        QWidget* last = pc->widget(0);
        // ReplaceWithClient puts the remaining frame where the page control stood before the page
        // control is deleted; the frame stays in result.Frames, but returning nullptr means no Max
        // mark is applied for this subkey.
        pc->removeTab(0);
        panel->DockTree()->ReplaceWithClient(pc, last);
        delete pc;
        return nullptr;
    }
    // The first page, read from the highest subkey, becomes the current one.
    pc->setCurrentIndex(0);
    return pc;
}

} // namespace

// The storage's open key is closed, then every existing subkey of `key` is deleted so that W
// entries left from a layout with more controls do not remain.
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
    // When the key cannot be created, nothing is written and the maximized state is left as it is.
    if (!storage.OpenKey(key, true))
        return;
    // The split layout is what is saved; the maximized frame is marked.
    QWidget* maximized = tree->MaximizedControl();
    tree->Maximize(nullptr);

    // Page controls are always saved, and any other control only when the host gives it a
    // non-empty frame key; ClientCount counts just these.
    QList<QWidget*> saved;
    for (QWidget* c : tree->DockedControls())
        if (qobject_cast<THPageControl*>(c) || (host.FrameKey && !host.FrameKey(c).isEmpty()))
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
        // A plain control's Type is its frame key; host.FrameKey is set here, because that is the
        // only way a plain control got into `saved`.
        auto* pc = qobject_cast<THPageControl*>(saved[i]);
        storage.WriteString(QStringLiteral("Type"),
                            pc ? QStringLiteral("Host") : host.FrameKey(saved[i]));
        storage.WriteBool(QStringLiteral("Max"), saved[i] == maximized);
        storage.WriteString(QStringLiteral("ID"), saved[i]->objectName());
        if (!pc) {
            storage.CloseKey();
            continue;
        }
        const quint8 state = pc->TabState();
        storage.WriteBinaryData(QStringLiteral("State"), &state, 1);
        // Pages from the last to the first: W0 is the last page.
        QList<QWidget*> pages;
        // Prepending reverses the order: pages A, B, C are written as W0 = C, W1 = B, W2 = A,
        // which restorePageControl reads back from W2 down to W0.
        for (QWidget* page : pc->Pages())
            if (host.FrameKey && !host.FrameKey(page).isEmpty())
                pages.prepend(page);
        storage.WriteInteger(QStringLiteral("ClientCount"), int(pages.size()));
        storage.CloseKey();
        for (int j = 0; j < pages.size(); ++j) {
            if (!storage.OpenKey(sub(sub(key, i), j), true))
                continue;
            storage.WriteString(QStringLiteral("Type"), host.FrameKey(pages[j]));
            storage.WriteBool(QStringLiteral("Max"), false);
            storage.WriteString(QStringLiteral("ID"), pages[j]->objectName());
            storage.CloseKey();
        }
    }
    // The control that was maximized before saving is maximized again once everything is written.
    if (maximized)
        tree->Maximize(maximized);
}

// Returns an empty result when the key cannot be opened.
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
        // A failed size query reads as 0 and leaves the stream empty, and a read that throws
        // clears it, so only a fully read stream reaches the tree.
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
    // A count of zero or less, including one that could not be read, returns before any subkey is
    // opened and reports no failures.
    if (count <= 0)
        return result;

    // Subkeys are probed one past another up to the count; a count far larger
    // than the subkeys present stops at the first run of missing ones.
    int missingInARow = 0;
    // A count of 1000 with only W0 to W2 present probes W3 to W66, counts those 64 as failures and
    // stops.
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
        // restorePageControl reopens this same subkey itself; the key was closed above.
        if (type == QLatin1String("Host")) {
            THPageControl* pc = restorePageControl(storage, sub(key, i), id, panel, host, result);
            if (pc && max)
                result.Maximized = pc;
            continue;
        }
        // An unknown key drops the entry without a failure, so the tree stream may still be loaded
        // afterwards.
        THForm* frame = host.CreateFrame ? host.CreateFrame(type) : nullptr;
        if (!frame)
            continue;
        // Renaming and docking may throw; the frame is then deleted and counted, as when DockTo
        // refuses it.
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
    // Frames are shown only after all of them are docked.
    for (THForm* f : result.Frames)
        f->show();

    // Arranging needs at least two entries and no failures; otherwise the controls stay docked as
    // created and no control is reported as maximized. The bounds are reset only when a stream has
    // loaded.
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
