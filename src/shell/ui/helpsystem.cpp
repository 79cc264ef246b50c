#include "shell/ui/helpsystem.h"

#include "customization/cstaction.h"
#include "localization/localizator.h"
#include "settings/ui/messagebox.h"
#include "shell/ui/about.h"
#include "shell/ui/helpwindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidget>

namespace tessaro {

namespace {
constexpr int kNoProgramString = 215; // "No program could be started to open %s. ..."
} // namespace

namespace {

const char* const kHelpContextProperty = "tessaroHelpContext";

} // namespace

THelpSystem::THelpSystem(const QString& helpFolder, const TMakerAddresses& addresses,
                         TShellOpener opener, QObject* parent)
    : QObject(parent), m_folder(helpFolder), m_addresses(addresses), m_opener(std::move(opener)) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        WatchHelpKey();
}

THelpSystem::~THelpSystem() {
    if (m_contextHelp)
        endContextHelp();
}

THelpWindow* THelpSystem::Window() const {
    return m_window.get();
}

bool THelpSystem::showPage(const QString& page) {
    if (!m_window)
        m_window = std::make_unique<THelpWindow>(m_folder, m_opener);
    const bool shown = m_window->OpenPage(page);
    Q_EMIT helpShown(m_window->CurrentPage());
    return shown;
}

bool THelpSystem::ShowContents() {
    return ShowTopic(QString::fromLatin1(kContentsTopic));
}

bool THelpSystem::ShowTopic(const QString& topic) {
    return showPage(topic);
}

bool THelpSystem::ShowContext(int context) {
    if (context == hcNone)
        return false;
    const QString page = HelpPageForContext(context);
    if (page.isEmpty()) {
        // A control with a number we never gave out: the contents help more than nothing.
        ShowContents();
        return false;
    }
    return showPage(page);
}

bool THelpSystem::ShowHelpFor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const int context = HelpContextOf(w);
        if (context != hcNone)
            return ShowContext(context);
    }
    return ShowContents();
}

bool THelpSystem::open(const QString& address) {
    if (address.isEmpty() || !m_opener)
        return false;
    if (m_opener(address))
        return true;
    // Without a web browser (or mail program) nothing would show on the screen.
    const QString format = GetString(kNoProgramString);
    ShowMessageBox(FormatText(format.isEmpty()
                                  ? QStringLiteral("No program could be started to open %s.\n"
                                                   "Install a web browser, or choose one as the "
                                                   "desktop's default.")
                                  : format,
                              {address}),
                   QStringLiteral("Tessaro"), MB_OK | MB_ICONWARNING);
    return false;
}

bool THelpSystem::OpenWebSite() {
    return open(m_addresses.WebSite);
}

bool THelpSystem::SendFeedback() {
    return open(m_addresses.Feedback);
}

bool THelpSystem::OpenSupport() {
    return open(m_addresses.Support);
}

void THelpSystem::ShowAbout(QWidget* parent) {
    TAboutBox box(m_addresses, m_opener, parent);
    box.exec();
}

void THelpSystem::SetHelpContext(QWidget* widget, int context) {
    if (widget)
        widget->setProperty(kHelpContextProperty, context);
}

int THelpSystem::HelpContextOf(const QWidget* widget) {
    if (!widget)
        return hcNone;
    const QVariant own = widget->property(kHelpContextProperty);
    if (own.isValid() && own.toInt() != hcNone)
        return own.toInt();
    // Buttons of the toolbars and the status line stand for their action.
    if (const auto* button = qobject_cast<const QToolButton*>(widget))
        if (const auto* action = qobject_cast<const TCSTAction*>(button->defaultAction()))
            return action->HelpContext();
    return hcNone;
}

void THelpSystem::BeginContextHelp() {
    if (m_contextHelp || !qApp)
        return;
    m_contextHelp = true;
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    qApp->installEventFilter(this);
}

void THelpSystem::endContextHelp() {
    m_contextHelp = false;
    QApplication::restoreOverrideCursor();
    if (!m_watchingKey && qApp)
        qApp->removeEventFilter(this);
}

void THelpSystem::WatchHelpKey() {
    if (m_watchingKey || !qApp)
        return;
    m_watchingKey = true;
    if (!m_contextHelp)
        qApp->installEventFilter(this);
}

bool THelpSystem::eventFilter(QObject* watched, QEvent* event) {
    if (m_contextHelp) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The click belongs to the help mode, not to the control under it.
            return watched->isWidgetType();
        case QEvent::MouseButtonRelease:
            if (watched->isWidgetType()) {
                // Mouse events arrive at the deepest widget under the mouse
                // first: a list's viewport, a frame's inner control. The help
                // is that of the nearest one up to its window that has some.
                int context = hcNone;
                for (auto* w = static_cast<QWidget*>(watched); w && context == hcNone;
                     w = w->isWindow() ? nullptr : w->parentWidget())
                    context = HelpContextOf(w);
                endContextHelp();
                if (context != hcNone)
                    ShowContext(context);
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                endContextHelp();
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (m_watchingKey && event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier &&
            QApplication::activeModalWidget()) {
            QWidget* focus = QApplication::focusWidget();
            ShowHelpFor(focus ? focus : QApplication::activeModalWidget());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessaro
