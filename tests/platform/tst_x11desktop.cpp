// The X11 desktop as the programs make it: every role on the one connection of
// ours, each still getting what is its own, on a private Xvfb with openbox.

#include "platform/x11/x11desktop.h"
#include "support/x11testmain.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace tessaro::platform;

namespace {

constexpr quint16 kCtrlAltV = shortcut::kCtrl | shortcut::kAlt | 'V';
constexpr int kId = 1000;
constexpr int kVkControl = 0x11;
constexpr int kVkMenu = 0x12;

int openSockets() {
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        n += fd.symLinkTarget().contains(QLatin1String("socket:"));
    return n;
}

// Puts `text` on a selection through xclip, which stays the owner until
// another client takes the selection.
bool xclipIn(const char* selection, const QByteArray& text) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {"-i", "-selection", QLatin1String(selection)});
    if (!p.waitForStarted())
        return false;
    p.write(text);
    p.closeWriteChannel();
    return p.waitForFinished() && p.exitCode() == 0;
}

std::optional<QByteArray> readText(Clipboard& cb) {
    if (!cb.open())
        return std::nullopt;
    ClipboardCloser closer(cb);
    cb.formats();
    return cb.data(QStringLiteral("UTF8_STRING"));
}

// Whether another client could take the keyboard now (it lets go at once).
bool keyboardFree() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(
        c,
        xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool free = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_disconnect(c);
    return free;
}

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

} // namespace

class TestX11Desktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { m_desktop.reset(); }
    void oneConnectionForEveryRole();
    void selectionsKeepTheirNoticesApart();
    void ownKeysReachOwnHotKey();
    void hotKeyGrabEndsWhileTheMainThreadIsBusy();
    void trackerSeesANewWindowInFront();

private:
    std::unique_ptr<Desktop> m_desktop;
};

void TestX11Desktop::init() {
    m_desktop = makeX11Desktop();
    QVERIFY(m_desktop->clipboardConnected());
    QVERIFY(m_desktop->keyboardConnected());
}

void TestX11Desktop::oneConnectionForEveryRole() {
    m_desktop.reset();
    const int before = openSockets();
    m_desktop = makeX11Desktop();
    QVERIFY(m_desktop->keyboardConnected());
    QCOMPARE(openSockets() - before, 1);
    m_desktop.reset();
    QCOMPARE(openSockets(), before);
}

void TestX11Desktop::selectionsKeepTheirNoticesApart() {
    QSignalSpy clipboard(m_desktop->clipboard.get(), &Clipboard::changed);
    QSignalSpy primary(m_desktop->primary.get(), &Clipboard::changed);

    QVERIFY(xclipIn("primary", "selected words"));
    QTRY_COMPARE(primary.size(), 1);
    QCOMPARE(readText(*m_desktop->primary), std::optional<QByteArray>("selected words"));

    QVERIFY(xclipIn("clipboard", "copied words"));
    QTRY_COMPARE(clipboard.size(), 1);
    QCOMPARE(readText(*m_desktop->clipboard), std::optional<QByteArray>("copied words"));
    QCOMPARE(readText(*m_desktop->primary), std::optional<QByteArray>("selected words"));
    QTest::qWait(100);
    QCOMPARE(primary.size(), 1);
    QCOMPARE(clipboard.size(), 1);
}

// Keys typed by the injector arrive at the server on the very connection the
// hot key is grabbed on, and still fire it.
void TestX11Desktop::ownKeysReachOwnHotKey() {
    QSignalSpy spy(m_desktop->hotKeys.get(), &GlobalHotKeys::pressed);
    QVERIFY(m_desktop->hotKeys->registerHotKey(kId, kCtrlAltV));
    KeyInjector& keys = *m_desktop->keys;
    QVERIFY(keys.sendVirtualKey(kVkControl, true));
    QVERIFY(keys.sendVirtualKey(kVkMenu, true));
    QVERIFY(keys.sendVirtualKey('V', true));
    QVERIFY(keys.sendVirtualKey('V', false));
    QVERIFY(keys.sendVirtualKey(kVkMenu, false));
    QVERIFY(keys.sendVirtualKey(kVkControl, false));
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), kId);
    QVERIFY(keyboardFree());
}

// The press makes the server grab the whole keyboard for us; the reader ends
// that grab at once, so a main thread that is busy for a while does not leave
// the user's keyboard dead meanwhile.
void TestX11Desktop::hotKeyGrabEndsWhileTheMainThreadIsBusy() {
    QSignalSpy spy(m_desktop->hotKeys.get(), &GlobalHotKeys::pressed);
    QVERIFY(m_desktop->hotKeys->registerHotKey(kId, kCtrlAltV));
    QVERIFY(xdotool({"keydown", "ctrl+alt+v"}));
    bool free = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!free && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // no event loop here
        free = keyboardFree();
    }
    QVERIFY(xdotool({"keyup", "v"}));
    QVERIFY(xdotool({"keyup", "ctrl+alt"}));
    QVERIFY(free);
    QTRY_COMPARE(spy.size(), 1);
}

void TestX11Desktop::trackerSeesANewWindowInFront() {
    QSignalSpy spy(m_desktop->windows.get(), &WindowTracker::stackingChanged);
    QWindow window;
    window.resize(200, 100);
    window.show();
    QTRY_COMPARE(m_desktop->windows->foregroundWindow(), WindowId(window.winId()));
    QTRY_VERIFY(spy.size() > 0);
    QVERIFY(m_desktop->windows->isOwnWindow(window.winId()));
}

TESSARO_X11_TEST_MAIN_WITH_WM(TestX11Desktop)

#include "tst_x11desktop.moc"
