#include "shell/ui/tray.h"

#include "customization/actionicons.h"
#include "customization/cstactionlist.h"
#include "customization/ui/cstmenus.h"
#include "localization/localizator.h"
#include "settings/config.h"
#include "shell/startup/log.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMenu>
#include <QTimer>

namespace tessaro {

// The tooltip of the greyed icon (docs/language-strings.md).
constexpr int kCapturingPaused = 194;

namespace {

const QString kTrayMenu = QStringLiteral("cpmTray");
const QString kShowHide = QStringLiteral("acGNShowHide");

// Qt shows tray icons through the StatusNotifier host of the session bus when
// one is registered as the first icon is made, and in the XEmbed tray
// otherwise; this asks the same question, once, as Qt does.
bool statusNotifierHostRegistered() {
    static const bool registered = [] {
        const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface() ||
            !bus.interface()->isServiceRegistered(watcher))
            return false;
        QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
        return host.property("IsStatusNotifierHostRegistered").toBool();
    }();
    return registered;
}

} // namespace

TTrayIcon::TTrayIcon(TCSTActionList& actions, TCSTPersistence* store, QObject* parent)
    : QObject(parent), m_actions(actions), m_store(store),
      m_probe([] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
    // The tray's default entry shows bold; a store without one still gets it.
    if (TCSTContextMenu* tray = FindContextMenu(m_actions, kTrayMenu))
        if (!tray->DefaultAction())
            tray->SetDefaultAction(m_actions.FindCSTAction(kShowHide));
    // The tray menu's own popup: built when it first opens, again only after
    // its list changed. Without such a menu the tray shows an empty one.
    m_menu = ContextPopupOf(m_actions, kTrayMenu, m_store);
    if (!m_menu) {
        m_ownMenu = std::make_unique<QMenu>();
        m_ownMenu->setObjectName(kTrayMenu);
        m_menu = m_ownMenu.get();
    }

    m_icon = std::make_unique<QSystemTrayIcon>();
    m_icon->setObjectName(QStringLiteral("RxTrayIcon"));
    m_icon->setToolTip(QStringLiteral("Tessaro"));
    QIcon picture = QApplication::windowIcon();
    if (picture.isNull())
        picture = ActionIcon(0);
    m_picture = picture;
    m_icon->setIcon(picture);
    m_icon->setContextMenu(m_menu);
    m_clickShowsHides = statusNotifierHostRegistered();
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &TTrayIcon::onActivated);

    m_retry = new QTimer(this);
    m_retry->setInterval(RetryMs);
    connect(m_retry, &QTimer::timeout, this, &TTrayIcon::update);

    RebuildMenu();
}

TTrayIcon::~TTrayIcon() {
    // The icon goes before its menu.
    m_icon.reset();
}

void TTrayIcon::RebuildMenu() {
    if (auto* popup = qobject_cast<TCSTContextPopup*>(m_menu.data())) {
        popup->Rebuild();
        popup->PreparePopup();
    }
}

void TTrayIcon::SetCapturePaused(bool paused) {
    m_paused = paused;
    if (!paused) {
        m_icon->setIcon(m_picture);
        m_icon->setToolTip(QStringLiteral("Tessaro"));
        return;
    }
    // The program's picture as the desktop shows a switched-off control.
    QIcon grey;
    for (const QSize& size : m_picture.availableSizes())
        grey.addPixmap(m_picture.pixmap(size, QIcon::Disabled));
    if (grey.isNull())
        grey.addPixmap(m_picture.pixmap(QSize(32, 32), QIcon::Disabled));
    m_icon->setIcon(grey);
    m_icon->setToolTip(LangText(kCapturingPaused, "Tessaro (capturing paused)"));
}

void TTrayIcon::SetAvailabilityProbe(std::function<bool()> probe) {
    m_probe = std::move(probe);
    update();
}

void TTrayIcon::SetRetryInterval(int ms) {
    m_retry->setInterval(ms);
}

bool TTrayIcon::TrayAvailable() const {
    return m_probe && m_probe();
}

bool TTrayIcon::Active() const {
    return m_icon->isVisible();
}

void TTrayIcon::SetActive(bool active) {
    if (m_wanted != active)
        m_reported = false;
    m_wanted = active;
    update();
}

void TTrayIcon::ApplyConfig(const TConfig& config) {
    SetActive(config.Params.MinimizeToTray);
}

void TTrayIcon::update() {
    const bool was = Active();
    const bool available = m_wanted && TrayAvailable();
    if (m_wanted && !available) {
        if (!m_reported) {
            m_reported = true;
            const QString text = QStringLiteral(
                "No system tray on this desktop: Tessaro keeps its taskbar entry when minimized");
            qWarning("%s", qPrintable(text));
            if (TLog* log = Log())
                log->Add(text);
        }
        if (!m_retry->isActive())
            m_retry->start();
    } else {
        m_retry->stop();
    }
    m_icon->setVisible(available);
    if (was != Active())
        Q_EMIT activeChanged(Active());
}

void TTrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick ||
        (reason == QSystemTrayIcon::Trigger && m_clickShowsHides))
        Q_EMIT showHideRequested();
    // The right button opens the menu by itself; the middle one should too.
    else if (reason == QSystemTrayIcon::MiddleClick)
        m_menu->popup(QCursor::pos());
}

} // namespace tessaro
