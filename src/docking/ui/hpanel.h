#pragma once
// The main window's dock panel: the site its frames dock into, arranged by a
// THDockTree, and the hooks through which the host reacts to the headers.

#include "docking/ui/hdocktree.h"

#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tessaro {

using THDockClientEvent = std::function<void(THPanel* sender, QWidget* client)>;
using THCreatePagesBeddingEvent = std::function<void(THPanel* sender, QWidget* bedding)>;
using TNotifyEvent = std::function<void(THPanel* sender)>;

class THPanel : public QWidget {
    Q_OBJECT
public:
    explicit THPanel(QWidget* parent = nullptr);
    ~THPanel() override;

    THDockTree* DockTree() const { return m_tree; }

    THDockTreeHeaderStyle HeaderStyle() const { return m_headerStyle; }
    // Restyles the tree and repaints.
    void SetHeaderStyle(THDockTreeHeaderStyle style);
    // Tiles of the owner-drawn style's active and inactive headers (copied).
    const QPixmap& HeaderBG() const { return m_headerBG; }
    void SetHeaderBG(const QPixmap& tile);
    const QPixmap& HeaderBGGray() const { return m_headerBGGray; }
    void SetHeaderBGGray(const QPixmap& tile);
    // Button images of the owner-drawn style: 0/1 close pushed/normal,
    // 2/3 maximize, 4/5 restore. Without them that style has no buttons.
    const QList<QPixmap>& BtnsImages() const { return m_btnsImages; }
    void SetBtnsImages(const QList<QPixmap>& images);
    // Shown on a right click in a header; forgotten when the menu is deleted.
    QMenu* CaptionPopupMenu() const { return m_captionPopupMenu; }
    void SetCaptionPopupMenu(QMenu* menu) { m_captionPopupMenu = menu; }
    // The control whose header opened the caption menu last.
    QWidget* PopupClient() const { return m_popupClient; }

    // Offered to the frames: nothing without a tree or a control.
    void RepaintHeader(QWidget* control, bool remember);

    THDockClientEvent OnHMaximizeClient;
    THDockClientEvent OnHRestoreClient;
    // The close button of a client; unassigned, the client is closed.
    THDockClientEvent OnHCloseClient;
    THCreatePagesBeddingEvent OnHCreatePagesBedding;
    TNotifyEvent OnHSwitchToMaxState;
    TNotifyEvent OnHSwitchFromMaxState;

protected:
    void changeEvent(QEvent* e) override;

private:
    friend class THDockTree;
    THDockTree* m_tree;
    THDockTreeHeaderStyle m_headerStyle = hsGradient;
    QPixmap m_headerBG;
    QPixmap m_headerBGGray;
    QList<QPixmap> m_btnsImages;
    QPointer<QMenu> m_captionPopupMenu;
    QPointer<QWidget> m_popupClient;
};

} // namespace tessaro
