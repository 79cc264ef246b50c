// The wiring both programs share, over the fake desktop: the capture and the
// paste commands run inside the guard, a paste goes to the window that has the
// focus at the press, the window's hooks reach their commands, and without a
// history the commands on it do nothing.

#include "clips/clip.h"
#include "clips/clipgroup.h"
#include "platform/fake/fakedesktop.h"
#include "shell/desktopcommands.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;
using Key = platform::FakeKeyInjector;

namespace {

constexpr quint16 kCtrlAltV = 0x4000 | 0x8000 | 'V';
constexpr quint16 kCtrlAltS = 0x4000 | 0x8000 | 'S';
constexpr quint16 kCtrlAltJ = 0x4000 | 0x8000 | 'J';

QByteArray clipText(TClipGroup& group, int index) {
    QFile f(group.Clip(index)->ClipPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDesktopCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captureAndPasteInsideTheGuard();
    void windowHooks();
};

void TestDesktopCommands::captureAndPasteInsideTheGuard() {
    QTemporaryDir dir;
    platform::FakeDesktop desktop;
    TClipServices services;
    services.Clipboard = desktop.clipboard.get();
    auto history = TClipGroup::CreateNoFolder(gtClipboard, services);
    history->SetFolder(dir.path());
    history->MaxClips = 10;
    int guards = 0;
    bool inGuard = false;
    TDesktopCommands commands(desktop.roles(), {}, [&](const std::function<void()>& change) {
        ++guards;
        inGuard = true;
        change();
        inGuard = false;
    });
    // Without a history nothing is captured and the paste keys do nothing.
    QVERIFY(commands.Shortcuts().Find(QStringLiteral("PasteLast"))->SetShortCut(kCtrlAltV));
    desktop.fakeClipboard().setForeignContent({{QStringLiteral("UTF8_STRING"), "lost"}});
    desktop.fakeHotKeys().press(kCtrlAltV);
    QCOMPARE(guards, 0);

    commands.SetHistory(history.get());
    for (const char* text : {"older", "newer"})
        desktop.fakeClipboard().setForeignContent({{QStringLiteral("UTF8_STRING"), text}});
    QCOMPARE(guards, 2);
    QCOMPARE(history->Count(), 2);
    QCOMPARE(clipText(*history, 0), QByteArray("newer"));

    // The user is in another program's window; no window of ours exists.
    desktop.fakeWindows().setStack({{42, true, 2}});
    desktop.fakeWindows().setForeground(42);
    desktop.fakeHotKeys().press(kCtrlAltV);
    QCOMPARE(guards, 3);
    QVERIFY(!inGuard);
    QCOMPARE(clipText(*history, 0), QByteArray("older"));
    QCOMPARE(commands.Paste().TargetWindow(), platform::WindowId(42));
    QTRY_COMPARE(desktop.fakeKeys().events(), (QList<Key::Event>{Key::vkDown(16), Key::vkDown(45),
                                                                 Key::vkUp(45), Key::vkUp(16)}));
    QVERIFY(desktop.fakeWindows().activations().isEmpty());
}

void TestDesktopCommands::windowHooks() {
    platform::FakeDesktop desktop;
    TDesktopCommands commands(desktop.roles());
    QStringList calls;
    TDesktopCommands::TWindowHooks hooks;
    hooks.ShowHide = [&] { calls << QStringLiteral("show/hide"); };
    hooks.ActivateClips = [&] { calls << QStringLiteral("clips"); };
    hooks.OtherHotKey = [&](int id) { calls << QStringLiteral("other %1").arg(id); };
    commands.SetWindowHooks(hooks);
    QVERIFY(commands.Shortcuts().Find(QStringLiteral("ShowRest"))->SetShortCut(kCtrlAltS));
    QVERIFY(commands.Shortcuts().Find(QStringLiteral("ActivateClpAlt"))->SetShortCut(kCtrlAltJ));
    // A collection's hot key, held by no command.
    QVERIFY(desktop.hotKeys->registerHotKey(5, 0x4000 | 0x8000 | 'K'));
    desktop.fakeHotKeys().press(kCtrlAltS);
    desktop.fakeHotKeys().press(kCtrlAltJ);
    desktop.fakeHotKeys().press(0x4000 | 0x8000 | 'K');
    QCOMPARE(calls, (QStringList{"show/hide", "clips", "other 5"}));
    // The window went: its hooks are not called any more.
    commands.SetWindowHooks({});
    desktop.fakeHotKeys().press(kCtrlAltS);
    QCOMPARE(calls.size(), 3);
}

QTEST_GUILESS_MAIN(TestDesktopCommands)
#include "tst_desktopcommands.moc"
