#include "platform/wayland/waylandtoplevels.h"

#include "platform/wayland/waylandconnection.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <wayland-client.h>

#include <algorithm>

namespace tessaro::platform {

struct WaylandToplevelTracker::Window {
    WaylandToplevelTracker* owner = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    WindowId id = 0;
    QString title, appId;
    bool activated = false, minimized = false;
    // Details of the batch not yet closed by done.
    bool pendingActivated = false, pendingMinimized = false;
};

namespace {

using Window = WaylandToplevelTracker::Window;

void onTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    static_cast<Window*>(data)->title = QString::fromUtf8(title);
}
void onAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
    static_cast<Window*>(data)->appId = QString::fromUtf8(appId);
}
void onOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void onState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto* w = static_cast<Window*>(data);
    w->pendingActivated = w->pendingMinimized = false;
    const auto* s = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
        if (s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
            w->pendingActivated = true;
        else if (s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED)
            w->pendingMinimized = true;
    }
}
void onDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* w = static_cast<Window*>(data);
    w->owner->windowDone(w);
}
void onClosed(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* w = static_cast<Window*>(data);
    w->owner->windowClosed(w);
}
void onParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
    onTitle, onAppId, onOutput, onOutput, onState, onDone, onClosed, onParent};

void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                zwlr_foreign_toplevel_handle_v1* handle) {
    static_cast<WaylandToplevelTracker*>(data)->addWindow(handle);
}
void onFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}

const zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {onToplevel, onFinished};

} // namespace

WaylandToplevelTracker::WaylandToplevelTracker(std::shared_ptr<wayland::Connection> connection,
                                               QObject* parent)
    : WindowTracker(parent), m_connection(std::move(connection)) {
    // Qt names our windows after the desktop file, else after the program.
    m_ownAppId = QGuiApplication::desktopFileName();
    if (m_ownAppId.isEmpty())
        m_ownAppId = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    m_manager =
        reinterpret_cast<zwlr_foreign_toplevel_manager_v1*>(m_connection->bindToplevelManager());
    if (!m_manager)
        return;
    zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &kManagerListener, this);
    // The windows there are now, with their details.
    wl_display_roundtrip(m_connection->display());
    wl_display_roundtrip(m_connection->display());
}

WaylandToplevelTracker::~WaylandToplevelTracker() {
    if (!m_connection->isConnected())
        return; // the proxies go with the display
    for (const auto& w : m_windows)
        zwlr_foreign_toplevel_handle_v1_destroy(w->handle);
    if (m_manager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    m_connection->flush();
}

void WaylandToplevelTracker::addWindow(zwlr_foreign_toplevel_handle_v1* handle) {
    auto w = std::make_unique<Window>();
    w->owner = this;
    w->handle = handle;
    w->id = m_nextId++;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, w.get());
    m_windows.push_back(std::move(w)); // at the end: it has not had the focus yet
}

void WaylandToplevelTracker::windowDone(Window* w) {
    const bool nowActive = w->pendingActivated && !w->activated;
    w->activated = w->pendingActivated;
    w->minimized = w->pendingMinimized;
    if (nowActive) {
        const auto it = std::find_if(m_windows.begin(), m_windows.end(),
                                     [w](const auto& p) { return p.get() == w; });
        std::rotate(m_windows.begin(), it, it + 1);
    }
    Q_EMIT stackingChanged();
}

void WaylandToplevelTracker::windowClosed(Window* w) {
    const auto it = std::find_if(m_windows.begin(), m_windows.end(),
                                 [w](const auto& p) { return p.get() == w; });
    if (it == m_windows.end())
        return;
    zwlr_foreign_toplevel_handle_v1_destroy(w->handle);
    m_windows.erase(it);
    m_connection->flush();
    Q_EMIT stackingChanged();
}

WaylandToplevelTracker::Window* WaylandToplevelTracker::find(WindowId id) const {
    for (const auto& w : m_windows)
        if (w->id == id)
            return w.get();
    return nullptr;
}

WindowId WaylandToplevelTracker::foregroundWindow() {
    for (const auto& w : m_windows)
        if (w->activated)
            return w->id;
    return 0;
}

WindowId WaylandToplevelTracker::windowBelow(WindowId from) {
    if (from == 0)
        return 0;
    // A window the list does not name is one of ours as Qt knows it (its
    // native id): the walk starts at the top then.
    const auto it = std::find_if(m_windows.begin(), m_windows.end(),
                                 [from](const auto& p) { return p->id == from; });
    for (auto next = it == m_windows.end() ? m_windows.begin() : it + 1; next != m_windows.end();
         ++next)
        if (!(*next)->minimized && !isOwnWindow((*next)->id))
            return (*next)->id;
    return 0;
}

bool WaylandToplevelTracker::isOwnWindow(WindowId window) {
    const Window* w = find(window);
    return w && !m_ownAppId.isEmpty() && w->appId == m_ownAppId;
}

bool WaylandToplevelTracker::activate(WindowId window) {
    Window* w = find(window);
    if (!w || !m_connection->seat())
        return false;
    zwlr_foreign_toplevel_handle_v1_activate(w->handle, m_connection->seat());
    m_connection->flush();
    return true;
}

QString WaylandToplevelTracker::title(WindowId window) const {
    const Window* w = find(window);
    return w ? w->title : QString();
}

QString WaylandToplevelTracker::appId(WindowId window) const {
    const Window* w = find(window);
    return w ? w->appId : QString();
}

} // namespace tessaro::platform
