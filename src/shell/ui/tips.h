#pragma once
// The "Did you know ..." panel at the bottom of the main window: one tip of
// the current language at a time, "Next >>" for the next one and a close
// button. Which tip comes next is stored with the configuration (NextTip), so
// the tips go on where the last run stopped; whether the panel shows is the
// configuration's ShowTips.

#include <QFrame>

class QLabel;
class QToolButton;

namespace tessaro {

class TConfig;
class TLocalizator;

class TTipsPanel : public QFrame {
    Q_OBJECT
public:
    // `localizator` null: the process's language service, asked at each tip,
    // so that a language switch needs no call here.
    TTipsPanel(TConfig& config, const TLocalizator* localizator = nullptr,
               QWidget* parent = nullptr);

    // The index of the tip to show for `count` tips, advancing `nextTip` past
    // it (wrapping to the first); -1 and `nextTip` unchanged without tips. A
    // stored index beyond the tips (a language with fewer of them) shows the
    // last; a negative one (a damaged store) starts again at the first.
    static int TakeNextTip(qint32& nextTip, int count);

    // Only while ShowTips is on: the next tip into the panel.
    void ShowNextTip();
    // Shows the tip on screen again, in the language now in use.
    void Retranslate();
    // "Display Tips and Tricks": show or hide the panel, store it in ShowTips,
    // and a fresh tip when it appears.
    void Toggle();
    // Visible per ShowTips (the main window's ApplyConfiguration).
    void ApplyConfig();
    // The panel is meant to show: the action's check mark.
    bool TipsShown() const;

    QString TipText() const;
    QLabel* TitleLabel() const { return m_title; }
    QLabel* TipLabel() const { return m_tip; }
    QLabel* NextLink() const { return m_next; }
    QToolButton* CloseButton() const { return m_close; }

Q_SIGNALS:
    // The panel was shown or hidden by its own controls or by Toggle.
    void tipsShownChanged(bool shown);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTip();
    void closePanel();
    const TLocalizator* localizator() const;

    TConfig& m_config;
    const TLocalizator* m_localizator;
    QLabel* m_picture;
    QLabel* m_title;
    QLabel* m_tip;
    int m_shownTip = -1;
    QLabel* m_next;
    QToolButton* m_close;
    bool m_picturesSet = false;
};

} // namespace tessaro
