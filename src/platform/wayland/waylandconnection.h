#pragma once
// A client connection of our own to the Wayland compositor, beside Qt's, for
// the roles a compositor offers to tools without a window: the seat's
// selections through the data-control protocol of wlroots-based compositors
// and KDE, and (where offered) a virtual keyboard.
//
// Events are read and dispatched on the thread that opened the connection (the
// main thread) whenever the display's socket is readable. Offers of foreign
// content may be read from another thread: a read only sends a request and then
// waits on a pipe of its own.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_callback;
struct wl_proxy;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;
struct zwp_virtual_keyboard_manager_v1;

class QSocketNotifier;

namespace tessaro::platform::wayland {

using Format = QPair<QString, QByteArray>;

// Owns the display; the last holder disconnects. Proxies that may outlive the
// connection object (offers held by a reader) keep it alive.
struct DisplayHandle {
    wl_display* display = nullptr;
    explicit DisplayHandle(wl_display* d) : display(d) {}
    ~DisplayHandle();
    DisplayHandle(const DisplayHandle&) = delete;
    DisplayHandle& operator=(const DisplayHandle&) = delete;
};

// The content of one selection as it was announced: a foreign client's offer,
// or what this process put there itself.
class Offer {
public:
    Offer(std::shared_ptr<DisplayHandle> display, zwlr_data_control_offer_v1* proxy);
    explicit Offer(std::shared_ptr<const QList<Format>> own);
    ~Offer();
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;

    // MIME types in the owner's order.
    QStringList mimeTypes() const;
    bool isOwn() const { return m_own != nullptr; }

    // The bytes of `mime`: nullopt when it is not offered, the owner fails, sends
    // nothing for `idleMs`, takes longer than `deadlineMs` in all, or sends more
    // than `maxBytes` (then *tooLarge is set). Any thread, one read at a time.
    std::optional<QByteArray> read(const QString& mime, qsizetype maxBytes, int idleMs,
                                   int deadlineMs, bool* tooLarge) const;

private:
    friend class Connection;
    std::shared_ptr<DisplayHandle> m_display;
    zwlr_data_control_offer_v1* m_proxy = nullptr;
    QStringList m_mimes; // filled while the offer is announced, fixed after
    std::shared_ptr<const QList<Format>> m_own;
};

class Connection : public QObject {
    Q_OBJECT
public:
    enum Selection { Clipboard = 0, Primary = 1 };

    // Connects to `name` (a socket name or path), or to WAYLAND_DISPLAY when
    // empty. Never null: without a compositor, isConnected() is false.
    static std::shared_ptr<Connection> open(const QString& name = QString());
    ~Connection() override;

    bool isConnected() const { return m_display != nullptr && !m_failed; }
    // The compositor lets us watch and set the selection (and PRIMARY).
    bool hasDataControl() const { return isConnected() && m_device != nullptr; }
    bool hasPrimary() const { return hasDataControl() && m_deviceVersion >= 2; }
    bool hasVirtualKeyboard() const { return isConnected() && m_keyboards != nullptr; }
    // The compositor lists the windows of all programs (foreign-toplevel).
    bool hasToplevelList() const { return isConnected() && m_toplevelName != 0; }
    // Binds the window list's manager; the caller sets its listener at once,
    // before events are dispatched again. Null when there is none.
    wl_proxy* bindToplevelManager();

    // What the selection holds now; null when it is empty.
    std::shared_ptr<const Offer> current(Selection which) const { return m_current[which]; }

    // Makes this process the owner of `content` (formats in this order) on the
    // selection. The compositor's echo of it is not reported as a change.
    bool setContent(Selection which, const QList<Format>& content);

    wl_display* display() const { return m_display ? m_display->display : nullptr; }
    wl_seat* seat() const { return m_seat; }
    zwp_virtual_keyboard_manager_v1* keyboards() const { return m_keyboards; }
    // Sends what requests are queued; call after making requests.
    void flush();

    // Serving our own content: a transfer to one reader is given up after this.
    static constexpr int kServeDeadlineMs = 5000;

    // The listener of offers (internal).
    static void onOfferMimeThunk(void* data, zwlr_data_control_offer_v1* offer, const char* mime);

Q_SIGNALS:
    // Another client changed the selection. On the connection's thread.
    void selectionChanged(int which);
    // The compositor went away or ended our device.
    void lost();

private:
    Connection() = default;
    void connectTo(const QString& name);
    void dispatch();
    void fail();
    void serve(zwlr_data_control_source_v1* source, const QString& mime, int fd);

    // wayland listener entry points
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void onDataOffer(void* data, zwlr_data_control_device_v1* device,
                            zwlr_data_control_offer_v1* offer);
    static void onSelection(void* data, zwlr_data_control_device_v1* device,
                            zwlr_data_control_offer_v1* offer);
    static void onPrimarySelection(void* data, zwlr_data_control_device_v1* device,
                                   zwlr_data_control_offer_v1* offer);
    static void onFinished(void* data, zwlr_data_control_device_v1* device);
    static void onSend(void* data, zwlr_data_control_source_v1* source, const char* mime, int fd);
    static void onCancelled(void* data, zwlr_data_control_source_v1* source);
    static void onSyncDone(void* data, wl_callback* callback, uint32_t serial);

    void takeSelection(Selection which, zwlr_data_control_offer_v1* proxy);

    std::shared_ptr<DisplayHandle> m_display;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwlr_data_control_manager_v1* m_manager = nullptr;
    zwlr_data_control_device_v1* m_device = nullptr;
    zwp_virtual_keyboard_manager_v1* m_keyboards = nullptr;
    uint32_t m_deviceVersion = 0;
    uint32_t m_toplevelName = 0;
    uint32_t m_toplevelVersion = 0;
    bool m_failed = false;
    bool m_starting = false;
    QSocketNotifier* m_notifier = nullptr;

    // Offers announced and not yet named by a selection event.
    QList<std::shared_ptr<Offer>> m_incoming;
    std::shared_ptr<const Offer> m_current[2];

    // Our own sources and what they serve; a selection event that names an
    // offer of exactly our formats before the compositor has answered the sync
    // sent after our set is the echo of our own set.
    struct OwnSet {
        wl_callback* sync = nullptr;
        QStringList mimes;
        bool echoed = false;
    };
    std::deque<OwnSet> m_ownSets[2];
    zwlr_data_control_source_v1* m_source[2] = {nullptr, nullptr};
    std::shared_ptr<const QList<Format>> m_sourceContent[2];
};

} // namespace tessaro::platform::wayland
