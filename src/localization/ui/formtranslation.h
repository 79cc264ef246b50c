#pragma once
// Translating Qt forms from the language file, and collecting their English
// texts for the language-file update.
//
// A form's section is named after its class (without namespace); a form that is
// a stock Qt class (QDialog, QWidget) uses its object name instead. Components
// are the form's named descendants (widgets and actions) in creation order; the
// keys follow the component kinds:
//   QAction, QMenu                     name.Caption, name.Hint (status tip)
//   QTreeWidget / QTableWidget header  name.Column.N
//   QTreeWidget without header         name.Item.N (every item, depth first)
//   QComboBox, QListWidget             name.Item.N
//   QGroupBox holding radio buttons    name.Caption, name.RadioButton.N
//   other labels, buttons, group boxes name.Caption (text/title), name.Hint (tool tip)
//   a tab page                         name.Caption (its tab's text)
// Tool buttons showing an action take their texts from the action.

#include "localization/langupdate.h"

#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

class QWidget;

namespace tessaro {

// A caption that starts with "%" but is no number.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& text); // "'%s' is not a valid integer value"
};

QString FormSectionName(const QWidget* form);

// Every component caption of the form of the shape "%N" becomes language string
// N; the number stays with the component, so that after a language switch the
// caption follows the new table. Throws EConvertError for "%" followed by
// something other than a number.
void ReplaceStringRefs(QWidget* form);

// ReplaceStringRefs, then, when a language was chosen explicitly, the form's
// texts from its section of the language file. Keys that name no component are
// ignored. Does nothing while the language-file update runs.
void TranslateForm(QWidget* form);

// The form's caption and every text under its key, for the update.
TFormTexts FormTextsOf(const QWidget* form);

// The update run over widgets: each factory creates its form while the update
// mode is set; the form's texts are written and the form is deleted.
bool UpdateLanguageFile(const QString& path, bool markNew, bool markObsolete,
                        const QList<std::function<QWidget*()>>& forms, QString* error = nullptr);

} // namespace tessaro
