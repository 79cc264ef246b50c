#pragma once
// The font dialog of the Make-up page. An element's font carries a colour of
// its own, and Qt's font dialog has no colour field, so the stock dialog is
// embedded here beside a colour list of the sixteen grid colours (plus the
// element's current colour when it is none of them).

#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;
class QLabel;
class QPushButton;

namespace tessaro {

class TFontDialog : public QDialog {
    Q_OBJECT
public:
    // `formOnly`: made for the language-file update, captions left as they are.
    TFontDialog(const QFont& font, quint32 color, QWidget* parent = nullptr, bool formOnly = false);

    QFont SelectedFont() const;
    // A stored colour (0x00BBGGRR or a system-colour code), see colorselect.h.
    quint32 SelectedColor() const;
    void SetColor(quint32 stored);

    QFontDialog* fdFont;
    QLabel* lbColor;
    QComboBox* cbColor;
    QPushButton* btOk;
    QPushButton* btCancel;
};

} // namespace tessaro
