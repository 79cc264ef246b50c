// The paste commands against the fake desktop: what goes on the clipboard and
// the PRIMARY selection, how the history is reordered, whether we step aside and
// what is typed into which window.

#include "clips/capturehook.h"
#include "clips/clipformats.h"
#include "clips/clipgroup.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/fake/fakewindowtracker.h"
#include "shell/paste.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tessaro;
using platform::FakeClipboard;
using platform::FakeKeyInjector;
using platform::FakeWindowTracker;

namespace {

constexpr platform::WindowId kOwn = 10;
constexpr platform::WindowId kTarget = 20;
constexpr platform::WindowId kOther = 30;
constexpr qint64 kOwnPid = 1;

const QList<FakeKeyInjector::Event> kShiftInsert{
    FakeKeyInjector::vkDown(16), FakeKeyInjector::vkDown(45), FakeKeyInjector::vkUp(45),
    FakeKeyInjector::vkUp(16)};

QByteArray clipText(TClipGroup& group, int index) {
    QFile f(group.Clip(index)->ClipPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QByteArray textOf(const FakeClipboard& cb) {
    for (const auto& f : cb.content())
        if (f.first == mime::Text)
            return f.second;
    return {};
}

struct Fixture {
    QTemporaryDir dir;
    FakeClipboard clipboard;
    FakeClipboard primary;
    FakeKeyInjector keys;
    FakeWindowTracker windows{kOwnPid};
    TClipServices services;
    std::unique_ptr<TClipGroup> history;
    std::unique_ptr<TPasteService> paste;
    int hides = 0;
    int keysBeforeHide = -1;
    bool minimized = false;
    QStringList messages;

    // The history holds A (top), B, C, ... as given. Without `typing` the
    // desktop has no way to type into other programs.
    explicit Fixture(const QList<QByteArray>& clips = {"A", "B", "C"}, bool typing = true) {
        services.Clipboard = &clipboard;
        history = group(gtClipboard, QStringLiteral("Clipboard"));
        history->MaxClips = 20;
        for (qsizetype i = clips.size() - 1; i >= 0; --i)
            history->AddText(0, clips[i]);
        windows.setStack({{kOwn, true, kOwnPid}, {kTarget, true, 2}, {kOther, true, 3}});
        windows.setForeground(kOwn);

        TPasteService::TDependencies d;
        d.Clipboard = &clipboard;
        d.Primary = &primary;
        d.Keys = typing ? &keys : nullptr;
        d.Windows = &windows;
        d.History = history.get();
        d.ShowMessage = [this](const QString& caption, const QString& text) {
            messages << caption + QLatin1Char(':') + text;
        };
        d.Hide = [this] {
            ++hides;
            if (keysBeforeHide < 0)
                keysBeforeHide = int(keys.events().size());
            minimized = true;
            // The window manager gives the focus to the window below ours, when
            // ours had it.
            if (windows.foregroundWindow() == kOwn)
                windows.setForeground(windows.windowBelow(kOwn));
        };
        d.IsMinimized = [this] { return minimized; };
        d.OwnWindow = [] { return kOwn; };
        paste = std::make_unique<TPasteService>(std::move(d));
    }

    std::unique_ptr<TClipGroup> group(TGroupType type, const QString& name) {
        auto g = TClipGroup::CreateNoFolder(type, services);
        g->Name = name;
        g->SetFolder(dir.path() + QLatin1Char('/') + name);
        return g;
    }

    QByteArrayList order() {
        QByteArrayList out;
        for (int i = 0; i < history->Count(); ++i)
            out << clipText(*history, i);
        return out;
    }
};

} // namespace

class TestPaste : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trackTarget();
    void pasteFromHistory_data();
    void pasteFromHistory();
    void pasteWithoutTarget();
    void pasteWhereNothingCanBeTyped();
    void targetNeverInFront();
    void focusedWindowAtThePress();
    void pasteWaitsWithoutBlocking_data();
    void pasteWaitsWithoutBlocking();
    void exchange_data();
    void exchange();
    void copySelected();
    void pasteFragment();
    void insertDate();
    void insertCancelled();
    void dateAndTimeChoices();
};

void TestPaste::trackTarget() {
    Fixture f;
    // Below our window: a hidden window and one of our own are passed over.
    f.windows.setStack({{kOwn, true, kOwnPid},
                        {5, false, 7},
                        {6, true, kOwnPid},
                        {kTarget, true, 2},
                        {kOther, true, 3}});
    f.paste->TrackTargetWindow();
    QCOMPARE(f.paste->TargetWindow(), kTarget);
    // Minimized, the walk starts at the window in front.
    f.minimized = true;
    f.windows.setForeground(kTarget);
    f.paste->TrackTargetWindow();
    QCOMPARE(f.paste->TargetWindow(), kOther);
    // Nothing below: no target.
    f.windows.setForeground(kOther);
    f.paste->TrackTargetWindow();
    QCOMPARE(f.paste->TargetWindow(), platform::WindowId(0));
}

void TestPaste::pasteFromHistory_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArrayList>("order");
    QTest::addColumn<bool>("acts");
    QTest::newRow("PasteLast") << 1 << QByteArrayList{"B", "A", "C", "D"} << true;
    QTest::newRow("Paste4") << 3 << QByteArrayList{"D", "A", "B", "C"} << true;
    QTest::newRow("too few clips") << 4 << QByteArrayList{"A", "B", "C", "D"} << false;
}

void TestPaste::pasteFromHistory() {
    QFETCH(int, n);
    QFETCH(QByteArrayList, order);
    QFETCH(bool, acts);
    Fixture f({"A", "B", "C", "D"});
    f.paste->TrackTargetWindow();
    QCOMPARE(f.paste->PasteFromHistory(n), acts);
    QCOMPARE(f.order(), order);
    if (!acts) {
        QCOMPARE(f.hides, 0);
        QVERIFY(f.keys.events().isEmpty());
        return;
    }
    QCOMPARE(textOf(f.clipboard), order.first());
    QCOMPARE(textOf(f.primary), order.first());
    QVERIFY(f.hides >= 1);
    QCOMPARE(f.keysBeforeHide, 0); // we step aside before typing
    QCOMPARE(f.keys.events(), kShiftInsert);
    QCOMPARE(f.windows.foregroundWindow(), kTarget);
}

void TestPaste::pasteWithoutTarget() {
    // Before we were ever activated there is no target: the history is reordered
    // and the clipboard set, nothing is typed, and we hide all the same.
    Fixture f;
    QCOMPARE(f.paste->PasteFromHistory(1), true);
    QCOMPARE(f.order(), (QByteArrayList{"B", "A", "C"}));
    QCOMPARE(textOf(f.clipboard), QByteArray("B"));
    QVERIFY(f.keys.events().isEmpty());
    QCOMPARE(f.hides, 1);
}

void TestPaste::pasteWhereNothingCanBeTyped() {
    // A desktop without typing (Wayland without a virtual keyboard): each paste
    // still puts its clip on the clipboard, and the user is told once how to
    // finish it.
    Fixture f({"A", "B", "C"}, false);
    f.paste->TrackTargetWindow();
    f.paste->PasteFromHistory(1);
    QCOMPARE(textOf(f.clipboard), QByteArray("B"));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].startsWith(QStringLiteral("Paste:")));
    QVERIFY(f.messages[0].contains(QStringLiteral("Ctrl+V")));
    f.paste->PasteFromHistory(1);
    QCOMPARE(textOf(f.clipboard), QByteArray("A"));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.keys.events().isEmpty());
}

void TestPaste::targetNeverInFront() {
    // A target that went away is not typed into (the keys would go elsewhere).
    Fixture f;
    f.paste->SetTargetWindow(99);
    QVERIFY(!f.paste->SendPaste());
    QVERIFY(f.keys.events().isEmpty());
    QCOMPARE(f.hides, 1);
}

void TestPaste::focusedWindowAtThePress() {
    Fixture f;
    // We were last active above the target; the user has gone on to another window.
    f.paste->TrackTargetWindow();
    QCOMPARE(f.paste->TargetWindow(), kTarget);
    f.windows.setForeground(kOther);
    f.paste->TargetFocusedWindow();
    QCOMPARE(f.paste->TargetWindow(), kOther);
    // Pressed while one of our own windows has the focus: the window the user
    // came from stays the target.
    f.paste->SetTargetWindow(kTarget);
    f.windows.setForeground(kOwn);
    f.paste->TargetFocusedWindow();
    QCOMPARE(f.paste->TargetWindow(), kTarget);
    // No window has the focus: nothing to type into.
    f.windows.setForeground(0);
    f.paste->TargetFocusedWindow();
    QCOMPARE(f.paste->TargetWindow(), platform::WindowId(0));
    // The focused window is typed into without being activated again.
    f.windows.setForeground(kOther);
    f.paste->TargetFocusedWindow();
    f.paste->SendPaste();
    QTRY_COMPARE(f.keys.events(), kShiftInsert);
    QVERIFY(f.windows.activations().isEmpty());
}

void TestPaste::pasteWaitsWithoutBlocking_data() {
    QTest::addColumn<bool>("targetComes");
    QTest::addColumn<bool>("handLetsGo");
    QTest::addColumn<bool>("typed");
    QTest::newRow("target late, hand lets go") << true << true << true;
    QTest::newRow("hand stays on the keys") << true << false << true;
    QTest::newRow("target never comes") << false << true << false;
}

void TestPaste::pasteWaitsWithoutBlocking() {
    // SendPaste returns at once; the event loop turns while it waits for the
    // target and for the user's hand, and the keys go out after both.
    QFETCH(bool, targetComes);
    QFETCH(bool, handLetsGo);
    QFETCH(bool, typed);
    Fixture f;
    f.paste->SetTargetWindow(kTarget);
    f.keys.setUserModifiersHeld(true);
    // The window manager leaves the focus where it was when we step aside.
    TPasteService::TDependencies d;
    d.Clipboard = &f.clipboard;
    d.Primary = &f.primary;
    d.Keys = &f.keys;
    d.Windows = &f.windows;
    d.History = f.history.get();
    d.Hide = [&f] { ++f.hides; };
    TPasteService paste(std::move(d));
    paste.SetTargetWindow(kTarget);
    f.windows.setForeground(kOther);
    // The activation request is honoured only later, or never.
    f.windows.setActivationHonoured(false);
    QVERIFY(paste.PasteFromHistory(1));
    QCOMPARE(f.windows.activations(), QList<platform::WindowId>{kTarget});
    QVERIFY(paste.PastePending());
    QVERIFY(f.keys.events().isEmpty());

    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(1);
    QTRY_VERIFY(turns >= 20);
    QVERIFY(f.keys.events().isEmpty());
    if (targetComes)
        f.windows.setForeground(kTarget);
    QTest::qWait(20);
    QVERIFY(f.keys.events().isEmpty()); // the hand is still on the modifiers
    if (handLetsGo)
        f.keys.setUserModifiersHeld(false);
    QTRY_VERIFY_WITH_TIMEOUT(!paste.PastePending(), 5000);
    QCOMPARE(f.keys.events(), typed ? kShiftInsert : QList<FakeKeyInjector::Event>{});
    QCOMPARE(f.keys.userReleases(), typed && !handLetsGo ? 1 : 0);
    QCOMPARE(textOf(f.clipboard), QByteArray("B"));
    QCOMPARE(textOf(f.primary), typed ? QByteArray("B") : QByteArray());
}

void TestPaste::exchange_data() {
    QTest::addColumn<QByteArrayList>("before");
    QTest::addColumn<QByteArrayList>("after");
    QTest::newRow("three") << QByteArrayList{"A", "B", "C"} << QByteArrayList{"B", "A", "C"};
    QTest::newRow("one") << QByteArrayList{"A"} << QByteArrayList{"A"};
}

void TestPaste::exchange() {
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArrayList, after);
    Fixture f(before);
    f.paste->TrackTargetWindow();
    const QByteArray onClipboard = textOf(f.clipboard);
    QCOMPARE(f.paste->Exchange(), before.size() > 1);
    QCOMPARE(f.order(), after);
    QCOMPARE(textOf(f.clipboard), before.size() > 1 ? after.first() : onClipboard);
    QVERIFY(f.keys.events().isEmpty());
    QCOMPARE(f.hides, 0);
}

void TestPaste::copySelected() {
    Fixture f;
    // From another collection: copied to the top of the history.
    auto user = f.group(gtUser, QStringLiteral("coll1"));
    user->AddText(0, "U");
    f.paste->CopySelected(*user, 0);
    QCOMPARE(f.order(), (QByteArrayList{"U", "A", "B", "C"}));
    QCOMPARE(user->Count(), 1);
    QCOMPARE(textOf(f.clipboard), QByteArray("U"));
    // From within the history: moved to the top.
    f.paste->CopySelected(*f.history, 3);
    QCOMPARE(f.order(), (QByteArrayList{"C", "U", "A", "B"}));
    QCOMPARE(textOf(f.clipboard), QByteArray("C"));
    QVERIFY(f.keys.events().isEmpty());
    // No such clip: nothing changes.
    f.paste->CopySelected(*user, 5);
    QCOMPARE(f.history->Count(), 4);
}

void TestPaste::pasteFragment() {
    Fixture f;
    f.paste->TrackTargetWindow();
    QVERIFY(f.paste->PasteFragment(*f.history, 2));
    QCOMPARE(f.order(), (QByteArrayList{"C", "A", "B"}));
    QCOMPARE(textOf(f.primary), QByteArray("C"));
    QCOMPARE(f.keys.events(), kShiftInsert);
}

void TestPaste::insertDate() {
    Fixture f;
    // The capture takes our write like any other copy.
    TCaptureHook hook(f.clipboard, f.history.get());
    QStringList offered;
    int prompt = 0;
    TPasteService::TDependencies d;
    d.Clipboard = &f.clipboard;
    d.Keys = &f.keys;
    d.Windows = &f.windows;
    d.History = f.history.get();
    d.Hide = [&f] {
        ++f.hides;
        f.windows.setForeground(kTarget);
    };
    d.Choose = [&](int p, const QStringList& items) -> std::optional<QString> {
        prompt = p;
        offered = items;
        return items.value(3, items.first());
    };
    TPasteService paste(std::move(d));
    paste.SetTargetWindow(kTarget);
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    QVERIFY(paste.InsertDate(when, QLocale(QLocale::English, QLocale::UnitedStates)));
    QCOMPARE(prompt, kInsertDatePrompt);
    QCOMPARE(offered.size(), 8);
    QCOMPARE(textOf(f.clipboard), QByteArray("Tuesday"));
    QCOMPARE(f.order().first(), QByteArray("Tuesday"));
    QCOMPARE(f.history->Count(), 4);
    QCOMPARE(f.keys.events(), kShiftInsert);

    QVERIFY(paste.InsertTime(when, QLocale(QLocale::English, QLocale::UnitedStates)));
    QCOMPARE(prompt, kInsertTimePrompt);
    QCOMPARE(offered.size(), 2);
}

void TestPaste::insertCancelled() {
    Fixture f;
    TPasteService::TDependencies d;
    d.Clipboard = &f.clipboard;
    d.Keys = &f.keys;
    d.Windows = &f.windows;
    d.Choose = [](int, const QStringList&) -> std::optional<QString> { return std::nullopt; };
    TPasteService paste(std::move(d));
    paste.SetTargetWindow(kTarget);
    const int opens = f.clipboard.openCount();
    QVERIFY(!paste.InsertTime());
    QCOMPARE(f.clipboard.openCount(), opens);
    QVERIFY(f.keys.events().isEmpty());
}

void TestPaste::dateAndTimeChoices() {
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QStringList dates = DateChoices(when, us);
    QCOMPARE(dates.mid(2),
             (QStringList{QStringLiteral("Tue"), QStringLiteral("Tuesday"), QStringLiteral("Mar"),
                          QStringLiteral("March"), QStringLiteral("24"), QStringLiteral("2024")}));
    QCOMPARE(dates.at(0), us.toString(when.date(), us.dateFormat(QLocale::ShortFormat)));
    QCOMPARE(dates.at(1), us.toString(when.date(), us.dateFormat(QLocale::LongFormat)));
    // The user's locale names days and months in its own language.
    const QStringList german = DateChoices(when, QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(german.at(3), QStringLiteral("Dienstag"));
    QCOMPARE(german.at(5), QStringLiteral("März"));
    const QStringList times = TimeChoices(when, QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(times.at(0), QStringLiteral("14:07"));
    QCOMPARE(times.at(1).left(8), QStringLiteral("14:07:09"));
}

QTEST_GUILESS_MAIN(TestPaste)
#include "tst_paste.moc"
