#pragma once
// A form with an action list, a picture list, a context menu and a toolbar
// whose item lists the tests fill entry by entry.

#include "customization/cstactionlist.h"
#include "customization/cstbars.h"

#include <QPixmap>
#include <QWidget>

namespace tessaro::test {

struct ItemForm {
    QWidget form;
    TCSTActionList* list = new TCSTActionList(&form);
    TCSTImageList* images = new TCSTImageList(&form);
    TCSTContextMenu* menu = new TCSTContextMenu(QStringLiteral("cpmTest"), &form);
    TCSTToolbar* bar = new TCSTToolbar(QStringLiteral("ctbTest"), &form);

    ItemForm() {
        form.setObjectName(QStringLiteral("frTest"));
        for (Qt::GlobalColor c : {Qt::red, Qt::green, Qt::blue, Qt::yellow}) {
            QPixmap p(16, 16);
            p.fill(c);
            images->Add(QIcon(p));
        }
        list->SetImages(images);
        list->OnSubstituteMacros = [](TCSTActionList*, QString& text) {
            if (text == QLatin1String("%21"))
                text = QStringLiteral("Tools");
        };
        ContextMenusOf(*list).Add(QStringLiteral("Test context menu"), menu);
        bar->SetCaption(QStringLiteral("Test toolbar"));
        ToolbarsOf(*list).Add(bar);
    }

    TCSTAction* add(const QString& name, const QString& caption, int image = -1,
                    const QString& keys = {}) {
        auto* a = new TCSTAction(list, name);
        a->setParent(list);
        a->SetCaption(caption);
        a->SetHint(caption + QStringLiteral(" hint"));
        a->SetImageIndex(image);
        a->Shortcuts().SetDefAsText(keys);
        a->Shortcuts().RestoreDefaults();
        return a;
    }
    TCSTAction* separator() {
        if (TCSTAction* sep = list->SeparatorAction())
            return sep;
        TCSTAction* sep = add(QStringLiteral("_acSep"), QStringLiteral("----------"));
        sep->SetKind(akSeparator);
        sep->SetOptions({aoCanBeOnToolbar, aoCanBeInContextMenu});
        list->SetSeparatorAction(sep);
        return sep;
    }
    static TCSTItem* entry(TCSTItemList& l, TCSTAction* a, int style = -1) {
        TCSTItem* item = l.Add();
        item->SetCSTAction(a);
        item->SetDefaultStyle(style < 0);
        if (style >= 0)
            item->SetStyle(TCSTActionStyle(style));
        return item;
    }
};

} // namespace tessaro::test
