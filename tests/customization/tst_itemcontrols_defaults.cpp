// The program's shipped default menus, toolbars and context menus built into
// widgets: the first start from the default files, a later start from the
// registry.
#include "customization/actiontable.h"
#include "customization/cstpersistence.h"
#include "customization/ui/cstcontrols.h"
#include "customization/ui/cstmenus.h"
#include "platform/registry.h"
#include "settings/exinifile.h"
#include "settings/exregistry.h"

#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QtTest>

using namespace tessaro;

namespace {

QString prefsDir() {
    return QStringLiteral(TESSARO_SOURCE_DIR "/resources/Prefs/");
}

// The main window's action list with its registered context menus and bars.
struct RealWindow {
    QWidget form;
    TCSTActionList* list = new TCSTActionList(&form);
    TCSTImageList* images = new TCSTImageList(&form);
    TExRegistry exreg;
    TCSTPersistence store{*list, exreg};

    explicit RealWindow(platform::Registry& registry) : exreg(registry) {
        FillActionImages(*images);
        list->SetImages(images);
        CreateActions(*list);
        CreateMainCustomization(*list, form);
        list->ShortcutsFileDir = prefsDir() + QStringLiteral("Shortcuts/");
        list->ToolbarsFileDir = prefsDir() + QStringLiteral("Toolbars/");
        list->CtxMenusFileDir = prefsDir() + QStringLiteral("CtxMenus/");
        // Captions written as "%N" are the default language's string N, as
        // the program's window resolves them.
        list->OnSubstituteMacros = [](TCSTActionList*, QString& text) {
            static const TExIniFile english(
                QStringLiteral(TESSARO_SOURCE_DIR "/resources/LANG/English.NVLanguage"));
            text = english.ReadString(QStringLiteral("Resources"), text.mid(1));
        };
    }
};

// Opens every sub menu below `w` and collects the actions of the items.
void collect(QWidget* w, QSet<QString>& names, QMultiHash<QString, TCSTMenuItem*>& items,
             int depth) {
    QVERIFY(depth < 6);
    for (QAction* a : w->actions()) {
        auto* item = qobject_cast<TCSTMenuItem*>(a);
        if (item && item->FollowsAction() && item->Entry() && item->Entry()->CSTAction()) {
            const QString name = item->Entry()->CSTAction()->Name();
            names.insert(name);
            items.insert(name, item);
        }
        if (QMenu* sub = a->menu<QMenu*>()) {
            Q_EMIT sub->aboutToShow();
            collect(sub, names, items, depth + 1);
        }
    }
}

QSet<QString> tableNames() {
    QSet<QString> out;
    for (const TActionDef& d : ActionTable())
        out.insert(QString::fromLatin1(d.Name));
    return out;
}

} // namespace

class TestItemDefaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuBarReachesEveryAction();
    void laterStartFromRegistry();
};

void TestItemDefaults::menuBarReachesEveryAction() {
    platform::Registry registry;
    RealWindow w(registry);
    QStringList errors;
    w.store.LoadCustomization(true, &errors);
    QCOMPARE(errors, QStringList());

    QMenuBar bar;
    QVERIFY(BuildMenuBar(&bar, *w.list, QStringLiteral("Main menu")));
    QStringList titles;
    for (QAction* a : bar.actions())
        titles << a->text();
    QCOMPARE(titles, QStringList({"&Clip", "&Edit", "&View", "C&ollection", "&Help"}));

    QSet<QString> reached;
    QMultiHash<QString, TCSTMenuItem*> items;
    collect(&bar, reached, items, 0);
    QMenu tray;
    QVERIFY(FillTrayMenu(&tray, *w.list, &w.store));
    collect(&tray, reached, items, 0);
    const QSet<QString> missing = tableNames() - reached;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.values()).join(u' ')));

    // The shortcut column and a click through to the handler.
    QCOMPARE(items.value(QStringLiteral("acEDCopy"))->text(), QStringLiteral("Copy\tCtrl+Ins"));
    int ran = 0;
    w.list->FindCSTAction(QStringLiteral("acINSDate"))->OnExecute = [&](TCSTAction*) { ++ran; };
    items.value(QStringLiteral("acINSDate"))->trigger();
    QCOMPARE(ran, 1);
    // One item per toolbar for the toolbars list, in the View menu and in the
    // tray menu (the way back to a hidden main menu).
    QCOMPARE(items.values(QStringLiteral("acVWToolbars")).size(), 4);

    QToolBar main;
    QVERIFY(BuildToolBar(&main, *w.list, QStringLiteral("ctbMain")));
    QCOMPARE(main.actions().size(), 21);
}

void TestItemDefaults::laterStartFromRegistry() {
    platform::Registry registry;
    {
        RealWindow first(registry);
        first.store.LoadCustomization(true);
        TCSTContextMenu* tray = FindContextMenu(*first.list, QStringLiteral("cpmTray"));
        // The user took "Show/hide" and "Pause capturing" out.
        tray->ItemList()->Delete(0);
        tray->ItemList()->Delete(0);
        first.store.SaveCustomization();
    }
    RealWindow later(registry);
    later.store.LoadCustomization(false);
    TCSTContextMenu* tray = FindContextMenu(*later.list, QStringLiteral("System tray menu"));
    QVERIFY(!tray->Loaded());
    QMenu menu;
    QVERIFY(FillTrayMenu(&menu, *later.list, &later.store));
    QVERIFY(tray->Loaded());
    QCOMPARE(tray->ItemList()->Count(), 10);
    // The leading separator is not shown.
    QVERIFY(menu.actions().first()->isSeparator());
    QVERIFY(!menu.actions().first()->isVisible());
    QMenuBar bar;
    QVERIFY(BuildMenuBar(&bar, *later.list));
    QCOMPARE(bar.actions().size(), 5);
}

QTEST_MAIN(TestItemDefaults)
#include "tst_itemcontrols_defaults.moc"
