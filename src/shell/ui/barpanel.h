#pragma once
// The bar of large buttons at the left of the main window: "Clipboard",
// "Archive", "Browser", "Viewer", and the program's picture at the bottom.

#include <QFrame>

class QToolButton;

namespace tessaro {

class TBarPanel : public QFrame {
    Q_OBJECT
public:
    enum Button : int { bbClipboard = 0, bbArchive, bbBrowser, bbViewer, bbPicture, bbCount };

    explicit TBarPanel(QWidget* parent = nullptr);

    QToolButton* ButtonAt(Button button) const { return m_buttons[button]; }
    // Captions of the four large buttons in their order.
    void SetCaptions(const QStringList& captions);

Q_SIGNALS:
    void buttonClicked(int button);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* m_buttons[bbCount] = {};
    bool m_iconsSet = false;
};

} // namespace tessaro
