#pragma once
// The collection properties dialog: name, comment, the collection's hot key
// and, for the clipboard history and the trash, the size limit.

#include "settings/ui/hotkeyedit.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tessaro {

class TClipGroup;

class TfrCollProps : public QDialog {
    Q_OBJECT
public:
    TfrCollProps(TClipGroup& group, QWidget* parent = nullptr);

    QTabWidget* pcMain;
    QWidget* tsGeneral;
    QWidget* tsSize;
    QLineEdit* edName;
    QPlainTextEdit* mmComments;
    THotKeyEdit* hkShortcut;
    QSpinBox* udMaxSize;
    QPushButton* btOk;
    QPushButton* btCancel;
    QPushButton* btApply;
    QPushButton* btHelp;

    // After the fields went into the collection (the frame updates the node
    // and saves the tree).
    std::function<void(TClipGroup*)> OnApplied;
    // The help button; the topic names the help page.
    std::function<void(const QString& topic)> OnHelp;

    // Writes the fields into the collection and disables "Apply".
    void Apply();

private:
    void okClicked();
    void edited();

    TClipGroup& m_group;
};

} // namespace tessaro
