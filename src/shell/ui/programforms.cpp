#include "shell/ui/programforms.h"

#include "browser/fileopengine.h"
#include "browser/ui/browserprops.h"
#include "browser/ui/fileopdialogs.h"
#include "browser/ui/frbrowser.h"
#include "browser/ui/newfolderdialog.h"
#include "clips/clipgroup.h"
#include "clips/ui/frclp.h"
#include "clips/ui/frcollprops.h"
#include "customization/cstactionlist.h"
#include "customization/cstbars.h"
#include "customization/cstpersistence.h"
#include "customization/ui/frcstsetup.h"
#include "localization/localizator.h"
#include "platform/registry.h"
#include "settings/exregistry.h"
#include "settings/ui/fontdialog.h"
#include "settings/ui/frconf.h"
#include "settings/ui/frparams.h"
#include "settings/ui/inputdialog.h"
#include "shell/ui/about.h"
#include "shell/ui/frmain.h"
#include "shell/ui/helpwindow.h"
#include "viewer/ui/frviewer.h"

#include <QFont>
#include <QTemporaryDir>

#include <memory>

namespace tessaro {

namespace {

// What the frames and the collection dialog are made over; nothing is loaded.
struct Shared {
    TfrMainDeps MainDeps;
    std::unique_ptr<TfrMain> Main; // the frames' services, made once
    TClipServices Clips;
    std::unique_ptr<TClipGroup> History;
    // The customization dialog works on a list of its own: a bare one has
    // every control the dialog has.
    TCSTActionList Actions;
    platform::Registry CstRegistry;
    TExRegistry CstExRegistry{CstRegistry};
    TCSTPersistence CstStore{Actions, CstExRegistry};
    TCSTToolbar Toolbar{QStringLiteral("ctbForms")};

    // The window the frames report to is only their services' stand-in: it
    // is made bare, as for the update, even when the frames are made to be shown.
    TfrMain* main() {
        if (!Main) {
            const bool updating = LanguageUpdateMode();
            SetLanguageUpdateMode(true);
            Main = std::make_unique<TfrMain>(MainDeps);
            SetLanguageUpdateMode(updating);
        }
        return Main.get();
    }
};

} // namespace

QList<std::function<QWidget*()>> ProgramForms(const TProgramFormsDeps& deps) {
    auto shared = std::make_shared<Shared>();
    shared->MainDeps.Registry = deps.Registry;
    shared->MainDeps.Config = deps.Config;
    shared->MainDeps.Lang = deps.Lang;
    using Make = std::function<QWidget*()>;
    return {
        Make([shared] { return new TfrMain(shared->MainDeps); }),
        Make([shared] {
            TfrClpDeps cd;
            cd.Main = shared->main();
            cd.Clips = &shared->Clips;
            cd.Registry = shared->MainDeps.Registry;
            return new TfrClp(cd);
        }),
        Make([shared] {
            TfrBrowserDeps bd;
            bd.Main = shared->main();
            return new TfrBrowser(bd);
        }),
        Make([shared] {
            TfrViewerDeps vd;
            vd.Main = shared->main();
            return new TfrViewer(vd);
        }),
        Make([shared] {
            // The history: the dialog shows its size page too.
            if (!shared->History)
                shared->History = TClipGroup::CreateNoFolder(gtClipboard, shared->Clips);
            return new TfrCollProps(*shared->History);
        }),
        Make([] { return new TfrConf; }),
        Make([] {
            TfrParamsDeps params;
            params.FormOnly = true;
            return new TfrParams(params);
        }),
        Make([] { return new TFontDialog(QFont(), 0, nullptr, true); }),
        Make([] { return new TfrExInputQuery; }),
        Make([] { return new TAboutBox(TMakerAddresses{}, {}); }),
        Make([] { return new THelpWindow(QString()); }),
        Make([] {
            // A folder shows every line the dialog has.
            const QTemporaryDir folder;
            return new TBrowserPropsDialog({folder.path()},
                                           [](qint64 size) { return QString::number(size); });
        }),
        Make([] { return new TFileOpProgressDialog; }),
        Make([] { return new TConflictDialog(TConflict{}); }),
        Make([] { return new TNewFolderInputForm(QString(), QString(), nullptr); }),
        Make([shared] {
            return new TfrCSTSetup(shared->Actions, shared->CstStore,
                                   TfrCSTSetup::pmToolbars | TfrCSTSetup::pmToolbarsCustomization |
                                       TfrCSTSetup::pmContextMenus | TfrCSTSetup::pmKeyboard |
                                       TfrCSTSetup::pmStatusLine,
                                   nullptr);
        }),
        Make([shared] { return new TfrTBProp(shared->Toolbar); }),
        Make([] { return new TfrCSTSubmenuProps(QString(), -1, nullptr); }),
    };
}

} // namespace tessaro
