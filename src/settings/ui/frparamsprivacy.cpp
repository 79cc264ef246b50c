// The Preferences page "Privacy": the programs whose copies are never
// captured, by the window class their windows carry (WM_CLASS).

#include "settings/ui/frparams.h"
#include "settings/ui/frparams_p.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tessaro {

using namespace params;

namespace {

QPushButton* button(const char* name, const char* text, QWidget* parent) {
    auto* b = new QPushButton(QLatin1String(text), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Case-insensitive linear scan, so "Firefox" and "firefox" count as the same entry.
bool listed(const QListWidget* list, const QString& name) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void TfrParams::buildPrivacy() {
    tsPrivacy = new QWidget;
    tsPrivacy->setObjectName(QStringLiteral("tsPrivacy"));
    lbxIgnoredOwners = new QListWidget(tsPrivacy);
    lbxIgnoredOwners->setObjectName(QStringLiteral("lbxIgnoredOwners"));
    lbIgnoredOwners = label("lbIgnoredOwners",
                            "&Never capture copies from these programs (window class):", tsPrivacy,
                            lbxIgnoredOwners);
    edIgnoredOwner = new QLineEdit(tsPrivacy);
    edIgnoredOwner->setObjectName(QStringLiteral("edIgnoredOwner"));
    edIgnoredOwner->setMaxLength(256);
    btOwnerAdd = button("btOwnerAdd", "&Add", tsPrivacy);
    btOwnerRemove = button("btOwnerRemove", "&Remove", tsPrivacy);
    btOwnerDefaults = button("btOwnerDefaults", "De&faults", tsPrivacy);
    auto* nameLabel = label("lbIgnoredOwner", "&Window class:", tsPrivacy, edIgnoredOwner);

    auto* grid = new QGridLayout(tsPrivacy);
    grid->addWidget(lbIgnoredOwners, 0, 0, 1, 3);
    grid->addWidget(lbxIgnoredOwners, 1, 0, 3, 2);
    grid->addWidget(btOwnerRemove, 1, 2);
    grid->addWidget(btOwnerDefaults, 2, 2);
    grid->addWidget(nameLabel, 4, 0);
    grid->addWidget(edIgnoredOwner, 4, 1);
    grid->addWidget(btOwnerAdd, 4, 2);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    pcParams->addTab(tsPrivacy, QStringLiteral("Privacy"));

    // Recomputes both buttons from the trimmed edit text and the current selection. Each handler
    // below calls it after changing either one.
    const auto updateButtons = [this] {
        const QString name = edIgnoredOwner->text().trimmed();
        // A ";" would split the name in the stored list.
        btOwnerAdd->setEnabled(!name.isEmpty() && !name.contains(QLatin1Char(';')) &&
                               !listed(lbxIgnoredOwners, name));
        btOwnerRemove->setEnabled(lbxIgnoredOwners->currentItem() != nullptr);
    };
    connect(edIgnoredOwner, &QLineEdit::textChanged, this, updateButtons);
    connect(lbxIgnoredOwners, &QListWidget::currentRowChanged, this, updateButtons);
    // Repeats the checks from updateButtons, so an empty name, a name with ";" or a name already
    // listed is never added. The trimmed text is what gets stored.
    connect(btOwnerAdd, &QPushButton::clicked, this, [this, updateButtons] {
        const QString name = edIgnoredOwner->text().trimmed();
        if (name.isEmpty() || name.contains(QLatin1Char(';')) || listed(lbxIgnoredOwners, name))
            return;
        lbxIgnoredOwners->addItem(name);
        lbxIgnoredOwners->setCurrentRow(lbxIgnoredOwners->count() - 1);
        edIgnoredOwner->clear();
        changed(pcCapture);
        updateButtons();
    });
    // Pressing Return in the edit presses Add.
    connect(edIgnoredOwner, &QLineEdit::returnPressed, btOwnerAdd, &QPushButton::click);
    connect(btOwnerRemove, &QPushButton::clicked, this, [this, updateButtons] {
        // Deleting the item removes it from the list; with no current item, delete is given a null
        // pointer and nothing changes.
        delete lbxIgnoredOwners->currentItem();
        changed(pcCapture);
        updateButtons();
    });
    connect(btOwnerDefaults, &QPushButton::clicked, this, [this, updateButtons] {
        // Replaces the whole list, dropping any entries the user added.
        fillPrivacy(TConfig::DefaultIgnoredOwners());
        changed(pcCapture);
        updateButtons();
    });
    updateButtons();
}

// Any previous selection is gone, so Remove stays disabled until a row is chosen.
void TfrParams::fillPrivacy(const QStringList& owners) {
    lbxIgnoredOwners->clear();
    lbxIgnoredOwners->addItems(owners);
    btOwnerRemove->setEnabled(false);
}

// Writes the entries in their shown order; d.Config must be set.
void TfrParams::applyPrivacy() {
    QStringList owners;
    for (int i = 0; i < lbxIgnoredOwners->count(); ++i)
        owners << lbxIgnoredOwners->item(i)->text();
    d.Config->IgnoredOwners = owners;
}

} // namespace tessaro
