#pragma once
// The tray icon through which a hidden program is reached: hint "Tessaro",
// the "System tray menu" of the customization data on the right button, and
// show/hide on a double-click. It shows exactly while minimizing to the tray
// is switched on AND the desktop has a tray to show it in: without a tray the
// program must not hide into nowhere, so the main window asks CanHideToTray()
// before it drops its taskbar entry.

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QMenu;
class QTimer;

namespace tessaro {

class TConfig;
class TCSTActionList;
class TCSTPersistence;

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    // `store` loads the tray menu's items from the registry on first use.
    TTrayIcon(TCSTActionList& actions, TCSTPersistence* store = nullptr, QObject* parent = nullptr);
    ~TTrayIcon() override;

    // MinimizeToTray: asked for on or off. While asked for and no tray exists
    // the icon stays off, the log says so once, and the desktop is asked again
    // now and then (a panel may start after the program).
    void SetActive(bool active);
    void ApplyConfig(const TConfig& config);
    // Asked for (the setting).
    bool Wanted() const { return m_wanted; }
    // The icon shows.
    bool Active() const;
    // Hiding the taskbar entry leaves a way back.
    bool CanHideToTray() const { return Active(); }

    // Whether the desktop offers a tray; tests put their own answer in.
    void SetAvailabilityProbe(std::function<bool()> probe);
    // A StatusNotifier host (the session bus's tray) reports no double-click:
    // its click on the icon, a Trigger, is what shows and hides the window.
    // An XEmbed tray reports every press as a Trigger, so there only the
    // double-click does. Set from the desktop at construction.
    void SetClickShowsHides(bool on) { m_clickShowsHides = on; }
    bool ClickShowsHides() const { return m_clickShowsHides; }
    bool TrayAvailable() const;

    // Incognito: the icon greys out and its hint says that nothing is captured.
    void SetCapturePaused(bool paused);
    bool CapturePaused() const { return m_paused; }

    // Fills the menu from the tray's item list again (after customization).
    void RebuildMenu();

    QSystemTrayIcon* Icon() const { return m_icon.get(); }
    QMenu* Menu() const { return m_menu; }

    // How often a missing tray is looked for again.
    static constexpr int RetryMs = 5000;
    void SetRetryInterval(int ms);

Q_SIGNALS:
    // Double-click on the icon: the main window runs its show/hide action.
    void showHideRequested();
    // The icon appeared or went (tray found late, or the setting changed).
    void activeChanged(bool active);

private:
    void update();
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    TCSTActionList& m_actions;
    TCSTPersistence* m_store;
    QPointer<QMenu> m_menu;
    std::unique_ptr<QMenu> m_ownMenu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QTimer* m_retry;
    std::function<bool()> m_probe;
    bool m_wanted = false;
    bool m_reported = false;
    bool m_clickShowsHides = false;
    bool m_paused = false;
    QIcon m_picture;
};

} // namespace tessaro
