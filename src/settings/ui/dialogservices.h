#pragma once
// What the small dialogs need from the rest of the program: the language
// strings of their captions, the configuration (confirmation switches, recent
// lists), the main window that owns them, and the form translation. Start-up
// sets these once; tests put in their own.

#include <QString>
#include <QVariantList>

#include <functional>

class QAbstractButton;
class QWidget;

namespace tessaro {

class TConfig;

// Language string n. The default asks the language service; an empty answer
// (no service yet, or a file without the string) gives the built-in English text.
using TDialogStringSource = QString (*)(int n);
void SetDialogStrings(TDialogStringSource source); // nullptr restores the default
QString DialogString(int n);

// `format` applied to `args` with the language files' format directives.
QString FormatDialogText(const QString& format, const QVariantList& args);

void SetDialogConfig(TConfig* config);
TConfig* DialogConfig();

// The owner of dialogs and message boxes that are given none.
void SetApplicationWindow(QWidget* window);
QWidget* ApplicationWindow();

// Applied to every dialog form when it is created (the language file's texts).
void SetFormTranslator(std::function<void(QWidget*)> translate);
void TranslateDialogForm(QWidget* form);
// A button whose caption is still a language string number ("%21") after the
// translation, as in a form made without a translator, shows that string.
// The number is kept beside the text, so that the language-file update still
// keeps the caption out of the form's section.
void ResolveStringRef(QAbstractButton* button);
// A control whose text the program sets while it runs (a file name, a count,
// a version): the form's section holds no key for its caption, only its hint.
void MarkRunTimeText(QWidget* control);

} // namespace tessaro
