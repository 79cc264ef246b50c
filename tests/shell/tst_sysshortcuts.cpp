// System-wide shortcuts: the twelve commands, their ids and descriptions,
// registration and its refusals, storage, and the collections' own hot keys.

#include "clips/clipgroup.h"
#include "platform/fake/fakehotkeys.h"
#include "platform/keyinjector.h"
#include "platform/registry.h"
#include "settings/reginistorage.h"
#include "shell/sysshortcuts.h"

#include <QTest>

using namespace tessaro;
using platform::FakeHotKeys;
namespace sc = platform::shortcut;

namespace {

constexpr quint16 kCtrlAltV = sc::kCtrl | sc::kAlt | 'V';
constexpr quint16 kCtrlAltB = sc::kCtrl | sc::kAlt | 'B';
constexpr quint16 kShiftF5 = sc::kShift | 116;

const QStringList kNames{"ShowRest",    "Exchange",       "PasteLast", "Paste3",
                         "Paste4",      "Paste5",         "Paste6",    "ActivateBr",
                         "ActivateClp", "ActivateClpAlt", "InsDate",   "InsTime"};

QString languageString(int n) {
    switch (n) {
    case 53:
        return QStringLiteral("date");
    case 54:
        return QStringLiteral("time");
    case 109:
        return QStringLiteral("Paste clip %d");
    case 112:
        return QStringLiteral("Insert %s");
    default:
        return QStringLiteral("S%1").arg(n);
    }
}

} // namespace

class TestSysShortcuts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandsInOrder();
    void descriptions();
    void registration();
    void refusalKeepsNothing();
    void pressReachesHandler();
    void storageRoundTrip();
    void storedValueNotANumber();
    void collectionHotKeys();
};

void TestSysShortcuts::commandsInOrder() {
    FakeHotKeys keys;
    TShortcutsList list(&keys);
    QCOMPARE(list.Count(), 12);
    // The first list of the process takes ids from 1000 on.
    for (int i = 0; i < list.Count(); ++i) {
        QCOMPARE(list.Item(i)->CommandName(), kNames[i]);
        QCOMPARE(list.Item(i)->HotKeyId(), 1000 + i);
        QCOMPARE(list.Item(i)->ShortCut(), quint16(0));
    }
    QVERIFY(keys.registered().isEmpty());
    // Ids are never reused, not even by a second list.
    TShortcutsList second(&keys);
    QCOMPARE(second.Item(0)->HotKeyId(), 1012);
    QCOMPARE(list.Find(QStringLiteral("pastelast")), list.Item(2));
    QCOMPARE(list.Find(QStringLiteral("Paste7")), nullptr);
}

void TestSysShortcuts::descriptions() {
    FakeHotKeys keys;
    TShortcutsList list(&keys, languageString);
    QCOMPARE(list.Find(QStringLiteral("ShowRest"))->Description(), QStringLiteral("S107"));
    QCOMPARE(list.Find(QStringLiteral("Paste3"))->Description(), QStringLiteral("Paste clip 3"));
    QCOMPARE(list.Find(QStringLiteral("Paste6"))->Description(), QStringLiteral("Paste clip 6"));
    QCOMPARE(list.Find(QStringLiteral("InsDate"))->Description(), QStringLiteral("Insert date"));
    QCOMPARE(list.Find(QStringLiteral("InsTime"))->Description(), QStringLiteral("Insert time"));
    QCOMPARE(list.Find(QStringLiteral("ActivateClpAlt"))->Description(), QStringLiteral("S132"));
    list.RebuildDescriptions(
        [](int n) { return n == 112 ? QStringLiteral("%s einfügen") : QStringLiteral("Datum"); });
    QCOMPARE(list.Find(QStringLiteral("InsDate"))->Description(), QStringLiteral("Datum einfügen"));
    QCOMPARE(FormatLanguageString(QStringLiteral("100%% %s"), QStringLiteral("x")),
             QStringLiteral("100%% x"));
}

void TestSysShortcuts::registration() {
    FakeHotKeys keys;
    TShortcutsList list(&keys);
    TTSOShortCut* last = list.Find(QStringLiteral("PasteLast"));
    QVERIFY(last->SetShortCut(kCtrlAltV));
    QCOMPARE(keys.registered(), (QMap<int, quint16>{{last->HotKeyId(), kCtrlAltV}}));
    // A new key releases the old one, so the old key is free for another command.
    QVERIFY(last->SetShortCut(kCtrlAltB));
    QCOMPARE(keys.registered(), (QMap<int, quint16>{{last->HotKeyId(), kCtrlAltB}}));
    QVERIFY(list.Find(QStringLiteral("Exchange"))->SetShortCut(kCtrlAltV));
    // Zero releases and keeps nothing.
    QVERIFY(last->SetShortCut(0));
    QCOMPARE(last->ShortCut(), quint16(0));
    QCOMPARE(keys.registered().size(), 1);
    {
        TShortcutsList other(&keys);
        QVERIFY(other.Item(0)->SetShortCut(kShiftF5));
        QCOMPARE(keys.registered().size(), 2);
    }
    // Gone with its command.
    QCOMPARE(keys.registered().size(), 1);
}

void TestSysShortcuts::refusalKeepsNothing() {
    FakeHotKeys keys;
    TShortcutsList list(&keys);
    TTSOShortCut* date = list.Find(QStringLiteral("InsDate"));
    QVERIFY(date->SetShortCut(kShiftF5));
    // Refused (held elsewhere): the old key is released all the same and 0 kept.
    keys.refuseNext();
    QVERIFY(!date->SetShortCut(kCtrlAltV));
    QCOMPARE(date->ShortCut(), quint16(0));
    QVERIFY(keys.registered().isEmpty());
    // Two commands given one key: the second keeps none.
    QVERIFY(list.Item(0)->SetShortCut(kCtrlAltV));
    QVERIFY(!list.Item(1)->SetShortCut(kCtrlAltV));
    QCOMPARE(list.Item(1)->ShortCut(), quint16(0));
    // Without a hot-key service nothing can be registered.
    TShortcutsList none(nullptr);
    QVERIFY(!none.Item(0)->SetShortCut(kCtrlAltB));
    QCOMPARE(none.Item(0)->ShortCut(), quint16(0));
}

void TestSysShortcuts::pressReachesHandler() {
    FakeHotKeys keys;
    TShortcutsList list(&keys);
    QStringList called;
    for (int i = 0; i < list.Count(); ++i)
        list.Item(i)->Handler = [&called](TTSOShortCut& c) { called << c.CommandName(); };
    QObject::connect(&keys, &platform::GlobalHotKeys::pressed, &keys,
                     [&list](int id) { list.FindById(id); });
    list.Find(QStringLiteral("Paste4"))->SetShortCut(kCtrlAltV);
    keys.press(kCtrlAltV);
    QCOMPARE(called, QStringList{QStringLiteral("Paste4")});
    // After a change the old key no longer acts.
    list.Find(QStringLiteral("Paste4"))->SetShortCut(kCtrlAltB);
    keys.press(kCtrlAltV);
    keys.press(kCtrlAltB);
    QCOMPARE(called, (QStringList{QStringLiteral("Paste4"), QStringLiteral("Paste4")}));
    QVERIFY(!list.FindById(1));
}

void TestSysShortcuts::storageRoundTrip() {
    platform::Registry store;
    {
        FakeHotKeys keys;
        TShortcutsList list(&keys);
        list.Find(QStringLiteral("PasteLast"))->SetShortCut(kCtrlAltV);
        list.Find(QStringLiteral("InsTime"))->SetShortCut(kShiftF5);
        keys.refuseNext();
        list.Find(QStringLiteral("ShowRest"))->SetShortCut(kCtrlAltB);
        TRegIniStorage storage(store, TRegIniStorage::skRegistry);
        list.Save(storage);
    }
    TRegIniStorage storage(store, TRegIniStorage::skRegistry);
    QVERIFY(
        storage.OpenKey(QStringLiteral("\\Software\\Norvane\\Tessaro\\1.x\\SysShortcuts"), false));
    QStringList values;
    storage.GetValueNames(values);
    QCOMPARE(values.size(), 12);
    QCOMPARE(storage.ReadInteger(QStringLiteral("PasteLast")), int(kCtrlAltV));
    QCOMPARE(storage.ReadInteger(QStringLiteral("ShowRest")), 0); // refused: not stored
    storage.CloseKey();

    FakeHotKeys keys;
    TShortcutsList list(&keys);
    keys.refuseNext(); // ShowRest's 0 registers nothing; PasteLast is refused now
    list.Load(storage);
    QCOMPARE(list.Find(QStringLiteral("PasteLast"))->ShortCut(), quint16(0));
    QCOMPARE(list.Find(QStringLiteral("InsTime"))->ShortCut(), kShiftF5);
    QCOMPARE(keys.registered().size(), 1);
    // A store without the key changes nothing.
    platform::Registry empty;
    TRegIniStorage emptyStorage(empty, TRegIniStorage::skRegistry);
    list.Load(emptyStorage);
    QCOMPARE(list.Find(QStringLiteral("InsTime"))->ShortCut(), kShiftF5);
}

void TestSysShortcuts::storedValueNotANumber() {
    platform::Registry store;
    TRegIniStorage storage(store, TRegIniStorage::skRegistry);
    QVERIFY(storage.OpenKey(QLatin1Char('\\') + TShortcutsList::StorageKey(), true));
    storage.WriteString(QStringLiteral("Exchange"), QStringLiteral("Ctrl+E"));
    storage.CloseKey();
    FakeHotKeys keys;
    TShortcutsList list(&keys);
    QVERIFY_THROWS_EXCEPTION(std::exception, list.Load(storage));
    QVERIFY(keys.registered().isEmpty());
}

void TestSysShortcuts::collectionHotKeys() {
    FakeHotKeys keys;
    TClipServices services;
    services.HotKeys = &keys;
    auto a = TClipGroup::CreateNoFolder(gtUser, services);
    auto b = TClipGroup::CreateNoFolder(gtUser, services);
    QCOMPARE(b->HotKeyId, a->HotKeyId + 1);
    QVERIFY(a->SetShortCut(kCtrlAltV));
    QCOMPARE(a->ShortCut, quint32(kCtrlAltV));
    QVERIFY(!b->SetShortCut(kCtrlAltV)); // held by a
    QCOMPARE(b->ShortCut, 0u);
    QVERIFY(a->SetShortCut(kCtrlAltB));
    QVERIFY(b->SetShortCut(kCtrlAltV)); // released by a's change
    QVERIFY(!b->SetShortCut(0x12345));  // not a shortcut value; the old one is gone too
    QCOMPARE(b->ShortCut, 0u);
    QCOMPARE(keys.registered(), (QMap<int, quint16>{{a->HotKeyId, kCtrlAltB}}));
    a.reset();
    QVERIFY(keys.registered().isEmpty());
    TClipServices noHotKeys;
    auto c = TClipGroup::CreateNoFolder(gtUser, noHotKeys);
    QVERIFY(!c->SetShortCut(kCtrlAltV));
    QCOMPARE(c->ShortCut, 0u);
}

QTEST_GUILESS_MAIN(TestSysShortcuts)
#include "tst_sysshortcuts.moc"
