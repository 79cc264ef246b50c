/*
 * Shows a modal QMessageBox chosen by flag words in the system's message-box style. The low four
 * bits pick the buttons, the next four the icon, and the DEFBUTTON bits the default. The clicked
 * button is mapped back to its ID result. ShowMessageBoxFmt formats the text and passes on.
 */
#include "settings/ui/messagebox.h"

#include "settings/ui/dialogservices.h"

#include <QMessageBox>
#include <QPushButton>

namespace tessaro {

namespace {

struct ButtonDef {
    QMessageBox::StandardButton button;
    int result;
};

QList<ButtonDef> buttonsFor(unsigned flags) {
    // Any low nibble not listed here, MB_OK included, gives a single OK button.
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon iconFor(unsigned flags) {
    // For example, MB_YESNO | MB_ICONQUESTION = 0x24 takes Yes and No from 0x4 and the Question
    // icon from 0x20.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int ShowMessageBox(const QString& text, const QString& caption, unsigned flags, QWidget* owner) {
    QMessageBox box(owner ? owner : ApplicationWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(caption);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(iconFor(flags));
    // The buttons are added in defs order, so index i of buttons matches defs[i] throughout.
    const QList<ButtonDef> defs = buttonsFor(flags);
    QList<QAbstractButton*> buttons;
    for (const ButtonDef& d : defs)
        buttons.append(box.addButton(d.button));
    // DEFBUTTON3 wins when both bits are set. An index past the buttons, as with DEFBUTTON2 on an
    // OK-only box, leaves Qt's own default.
    const int def = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    if (def < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.at(def)));
    // Escape answers Cancel, or OK for a box that has only OK (Qt picks No for Yes/No).
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].result == IDCANCEL || defs.size() == 1)
            box.setEscapeButton(buttons.at(i));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // The clicked button is found by its position and returns its ID.
    for (int i = 0; i < defs.size(); ++i)
        if (buttons.at(i) == clicked)
            return defs[i].result;
    // Closed by the window manager: what Escape would have answered.
    return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
}

int ShowMessageBoxFmt(const QString& format, const QVariantList& args, QWidget* owner,
                      unsigned flags, const QString& caption) {
    // Note the argument order: owner comes before flags here, unlike in ShowMessageBox.
    return ShowMessageBox(FormatDialogText(format, args), caption, flags, owner);
}

} // namespace tessaro
