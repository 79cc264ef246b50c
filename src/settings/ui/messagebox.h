#pragma once
// Message boxes with the system's flag and result values, so that callers keep
// one vocabulary whatever draws the box.

#include <QString>
#include <QVariantList>

class QWidget;

namespace tessaro {

// Buttons (low four bits), icon, default button.
enum TMessageBoxFlags : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};

enum TMessageBoxResult {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// Modal; owned by `owner`, or by the application window when there is none.
int ShowMessageBox(const QString& text, const QString& caption, unsigned flags = MB_OK,
                   QWidget* owner = nullptr);
// The text is `format` applied to `args` (the language files' format directives).
int ShowMessageBoxFmt(const QString& format, const QVariantList& args, QWidget* owner = nullptr,
                      unsigned flags = MB_OK, const QString& caption = QString());

} // namespace tessaro
