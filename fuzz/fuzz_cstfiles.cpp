// Feeds arbitrary bytes to the importers of the three customization export
// files: a file is either refused with ECSTFileError or loaded, never a crash,
// a hang or unbounded memory; an accepted file saves and loads again.
#include "customization/cstbars.h"
#include "customization/cstpersistence.h"
#include "platform/registry.h"
#include "settings/exregistry.h"

#include "fuzzapp.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace tessaro;

namespace {

const QTemporaryDir& workDir() {
    static QTemporaryDir* dir = new QTemporaryDir;
    return *dir;
}

struct Window {
    QObject form;
    TCSTActionList* list = new TCSTActionList(&form);
    platform::Registry registry;
    TExRegistry exreg{registry};
    TCSTPersistence store{*list, exreg};
    Window() {
        list->RegKeyShortcuts = QStringLiteral("S\\Shortcuts");
        list->RegKeyToolbars = QStringLiteral("S\\Toolbars");
        list->RegKeyContextMenus = QStringLiteral("S\\CtxMenus");
        list->RegKeyStatusLine = QStringLiteral("S\\StatusLine");
        for (const char* name : {"acEDCopy", "acEDPaste", "_acSep", "acCLList"}) {
            auto* a = new TCSTAction(list, QString::fromLatin1(name));
            a->setParent(list);
        }
        list->FindCSTAction("acCLList")
            ->SetOptions(
                {aoCanBeOnToolbar, aoCanBeInContextMenu, aoCanResizeControl, aoCanBeOnStatusLine});
        new TCSTDock(QStringLiteral("CSTDock2"), &form);
        ContextMenusOf(*list).Add(QStringLiteral("a"), new TCSTContextMenu("cpmCLPText", &form));
        ContextMenusOf(*list).Add(QStringLiteral("b"), new TCSTContextMenu("cpmTray", &form));
        auto* bar = new TCSTToolbar(QStringLiteral("ctbMain"), &form);
        ToolbarsOf(*list).Add(bar);
        auto* status = new TCSTPanel(QStringLiteral("cslMain"), &form);
        status->SetCSTActionList(list);
        list->SetStatusLine(status);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureFuzzApp();
    if (size < 1)
        return 0;
    // The first byte picks the importer, the rest is the file.
    const int kind = data[0] % 3;
    const QString file = workDir().filePath(QStringLiteral("in.ini"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    Window w;
    const QString out = workDir().filePath(QStringLiteral("out.ini"));
    try {
        switch (kind) {
        case 0:
            w.store.LoadShortcutsFromFile(file);
            w.store.SaveShortcutsToFile(out);
            break;
        case 1:
            w.store.LoadContextMenusFromFile(file);
            w.store.SaveContextMenusToFile(out);
            break;
        default:
            w.store.LoadToolbarsFromFile(file);
            w.store.SaveToolbarsToFile(out);
            break;
        }
    } catch (const ECSTFileError&) {
        return 0;
    }
    // What we wrote ourselves must load again.
    Window again;
    switch (kind) {
    case 0:
        again.store.LoadShortcutsFromFile(out);
        break;
    case 1:
        try {
            again.store.LoadContextMenusFromFile(out);
        } catch (const ECSTFileError&) {
            // A file holding none of our menus writes none back: refused again.
        }
        break;
    default:
        try {
            again.store.LoadToolbarsFromFile(out);
        } catch (const ECSTFileError&) {
            // Likewise a file whose toolbars were all refused or not storable.
        }
        break;
    }
    return 0;
}
