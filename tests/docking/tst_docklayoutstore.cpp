// The panel layout kept under its settings key between runs: written from a
// split, maximized layout and read back into new frames, and the partly
// unreadable layouts that keep the frames docked as created.

#include "docking/docklayout.h"
#include "docking/ui/docklayoutstore.h"
#include "docking/ui/hpagecontrol.h"
#include "docking/ui/hpanel.h"
#include "platform/registry.h"
#include "settings/reginistorage.h"

#include <QTest>
#include <QVBoxLayout>

using namespace tessaro;

namespace {

// Every layout test stores under this one key, with one W subkey for each saved client.
const QString kKey = QStringLiteral("\\Software\\Norvane\\Tessaro\\1.x\\Layout");

// Window is a shown 600 by 400 top widget filled edge to edge by one THPanel, so dock zone
// geometry can be checked in pixels.
struct Window {
    QWidget top;
    THPanel* panel;
    QStringList created; // frame keys in creation order
    TDockLayoutHost host;

    Window() {
        top.resize(600, 400);
        auto* box = new QVBoxLayout(&top);
        box->setContentsMargins(0, 0, 0, 0);
        panel = new THPanel(&top);
        box->addWidget(panel);
        // host tells the store how to name a frame, by its frameKey property, and how to recreate
        // one. Only Clipboard, Browser and Viewer are known; any other key yields nullptr, and
        // each created key is appended to created in order.
        host.FrameKey = [](QWidget* w) { return w->property("frameKey").toString(); };
        host.CreateFrame = [this](const QString& key) -> THForm* {
            static const QStringList known{"Clipboard", "Browser", "Viewer"};
            if (!known.contains(key))
                return nullptr;
            created << key;
            // A created frame is named fr followed by its key, for example frBrowser for Browser.
            return frame(key, "fr" + key);
        };
        top.show();
    }
    THForm* frame(const QString& key, const QString& name) {
        auto* f = new THForm(&top);
        f->setObjectName(name);
        f->setWindowTitle(name);
        f->setProperty("frameKey", key);
        return f;
    }
    THDockTree* tree() const { return panel->DockTree(); }
    QWidget* named(const QString& name) const { return top.findChild<QWidget*>(name); }
};

// One W subkey as the main window writes it.
void writeEntry(TRegIniStorage& s, int i, const QString& type, bool max, const QString& id) {
    QVERIFY(s.OpenKey(kKey + QStringLiteral("\\W%1").arg(i), true));
    s.WriteString("Type", type);
    s.WriteBool("Max", max);
    s.WriteString("ID", id);
    s.CloseKey();
}

class ParamsFrame : public THForm {
public:
    // Records the stored Params value, or defaults when the key lacks it, so a test can see which
    // branch each load took.
    void LoadParams(TRegIniStorage& s) override {
        Loaded << (s.ValueExists("Params") ? s.ReadString("Params") : QStringLiteral("defaults"));
    }
    // Saving first collects and then writes a fixed Params text, which the next load reads back.
    void SaveParams(TRegIniStorage& s) override {
        CollectParams();
        s.WriteString("Params", "split 40");
    }
    void CollectParams() override { ++Collected; }
    QStringList Loaded;
    int Collected = 0;
};

} // namespace

class TestDockLayoutStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveAndRestore();
    void pageControlRoundTrip();
    void frameParams();
    void splitPercent_data();
    void splitPercent();
    void damaged_data();
    void damaged();
};

void TestDockLayoutStore::saveAndRestore() {
    platform::Registry registry;
    TRegIniStorage storage(registry, TRegIniStorage::skRegistry);
    QByteArray split;
    {
        Window w;
        THForm* a = w.frame("Clipboard", "frClp");
        THForm* b = w.frame("Browser", "frBrowser");
        THForm* c = w.frame("Viewer", "frViewer");
        QVERIFY(a->DockTo(w.panel));
        QVERIFY(b->DockTo(w.panel, a, TDockAlign::Bottom));
        QVERIFY(c->DockTo(w.panel, a, TDockAlign::Right));
        // split is taken before b is maximized, and the saved DockTree must equal it, so the
        // stored tree is the layout without the maximize.
        split = w.tree()->SaveToStream();
        w.tree()->Maximize(b);
        // A stale subkey from an older layout goes.
        writeEntry(storage, 7, "Viewer", false, "old");
        SaveDockLayout(storage, kKey, w.panel, true, w.host);
        // Saving leaves b maximized in the live window.
        QCOMPARE(w.tree()->MaximizedControl(), b);
    }
    QVERIFY(storage.OpenKey(kKey, false));
    QCOMPARE(storage.ReadInteger("ClientCount"), 3);
    QStringList keys;
    storage.GetKeyNames(keys);
    QCOMPARE(keys, (QStringList{"W0", "W1", "W2"}));
    QByteArray stored(storage.GetDataSize("DockTree"), '\0');
    storage.ReadBinaryData("DockTree", stored.data(), int(stored.size()));
    QCOMPARE(stored, split);
    // W1 is the second client in saving order; its Max flag carries the maximize, which the tree
    // stream does not.
    QVERIFY(storage.OpenKey(kKey + "\\W1", false));
    QCOMPARE(storage.ReadString("Type"), "Browser");
    QCOMPARE(storage.ReadString("ID"), "frBrowser");
    QVERIFY(storage.ReadBool("Max"));
    storage.CloseKey();

    Window w;
    const TDockRestoreResult r = RestoreDockLayout(storage, kKey, w.panel, w.host);
    QCOMPARE(w.created, (QStringList{"Clipboard", "Browser", "Viewer"}));
    QCOMPARE(r.Failures, 0);
    QVERIFY(r.TreeLoaded);
    QCOMPARE(w.tree()->MaximizedControl(), w.named("frBrowser"));
    // The restored tree is unmaximized before the comparison, because split was taken with nothing
    // maximized.
    w.tree()->Maximize(nullptr);
    QCOMPARE(w.tree()->SaveToStream(), split);
}

void TestDockLayoutStore::pageControlRoundTrip() {
    platform::Registry registry;
    TRegIniStorage storage(registry, TRegIniStorage::skRegistry);
    QByteArray split;
    {
        Window w;
        THForm* a = w.frame("Clipboard", "frClp");
        THForm* b = w.frame("Browser", "frBrowser");
        THForm* c = w.frame("Viewer", "frViewer");
        QVERIFY(a->DockTo(w.panel));
        QVERIFY(b->DockTo(w.panel, a, TDockAlign::Right));
        // The preview onto the middle of the collections: two tabs.
        QVERIFY(c->DockTo(w.panel, a, TDockAlign::Client));
        auto* pc = w.top.findChild<THPageControl*>("HostPC_0");
        QVERIFY(pc);
        // The tab state 3 set here must appear in the page control entry's one-byte State value
        // and must also come back after restore.
        pc->SetTabState(3);
        split = w.tree()->SaveToStream();
        SaveDockLayout(storage, kKey, w.panel, true, w.host);
    }
    // The page control is saved as a Host entry under W0, with its own ClientCount of 2 and its
    // pages as nested W subkeys.
    QVERIFY(storage.OpenKey(kKey + "\\W0", false));
    QCOMPARE(storage.ReadString("Type"), "Host");
    QCOMPARE(storage.ReadString("ID"), "HostPC_0");
    QCOMPARE(storage.ReadInteger("ClientCount"), 2);
    quint8 state = 0;
    storage.ReadBinaryData("State", &state, 1);
    QCOMPARE(state, quint8(3));
    storage.CloseKey();
    // W0 of the page control is its last page.
    QVERIFY(storage.OpenKey(kKey + "\\W0\\W0", false));
    QCOMPARE(storage.ReadString("Type"), "Viewer");
    storage.CloseKey();

    Window w;
    const TDockRestoreResult r = RestoreDockLayout(storage, kKey, w.panel, w.host);
    QCOMPARE(r.Failures, 0);
    // Restore goes through the page control's pages before the Browser frame, so Viewer is created
    // second.
    QCOMPARE(w.created, (QStringList{"Clipboard", "Viewer", "Browser"}));
    auto* pc = w.top.findChild<THPageControl*>("HostPC_0");
    QVERIFY(pc);
    QCOMPARE(pc->Pages(), (QList<QWidget*>{w.named("frClp"), w.named("frViewer")}));
    QCOMPARE(pc->TabState(), quint8(3));
    QVERIFY(r.TreeLoaded);
    QCOMPARE(w.tree()->SaveToStream(), split);
}

void TestDockLayoutStore::frameParams() {
    platform::Registry registry;
    ParamsFrame frame;
    // No key: the frame keeps its created state.
    QVERIFY(!LoadFrameParams(frame, registry, "Browser"));
    QVERIFY(frame.Loaded.isEmpty());
    QVERIFY(!registry.keyExists(platform::RegRoot::CurrentUser,
                                "Software\\Norvane\\Tessaro\\1.x\\Frames\\Browser"));
    // A key without "Params" is the frame's to default.
    registry.createKey(platform::RegRoot::CurrentUser,
                       "Software\\Norvane\\Tessaro\\1.x\\Frames\\Browser");
    // Now that the key exists, load returns true and ParamsFrame records defaults. The save
    // collects once and writes split 40, which the second load returns.
    QVERIFY(LoadFrameParams(frame, registry, "Browser"));
    SaveFrameParams(frame, registry, "Browser");
    QCOMPARE(frame.Collected, 1);
    QVERIFY(LoadFrameParams(frame, registry, "Browser"));
    QCOMPARE(frame.Loaded, (QStringList{"defaults", "split 40"}));
}

void TestDockLayoutStore::splitPercent_data() {
    QTest::addColumn<int>("stored"); // -1: nothing stored
    QTest::addColumn<int>("percent");
    // Nothing stored gives 30. Any stored value below 20, negative values included, is raised to
    // 20, while 20 and 65 pass unchanged.
    QTest::newRow("nothing stored") << -1 << 30;
    QTest::newRow("below the minimum") << 5 << 20;
    QTest::newRow("negative") << -40 << 20;
    QTest::newRow("minimum") << 20 << 20;
    QTest::newRow("kept") << 65 << 65;
}

void TestDockLayoutStore::splitPercent() {
    QFETCH(int, stored);
    QFETCH(int, percent);
    QCOMPARE(RestoredSplitPercent(stored == -1 ? std::nullopt : std::optional<int>(stored)),
             percent);
}

void TestDockLayoutStore::damaged_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("frames"); // frames created, in order
    QTest::addColumn<bool>("treeLoaded");
    QTest::addColumn<QString>("maximized");
    const QStringList all{"frClipboard", "frBrowser", "frViewer"};
    // Each row damages one part of the stored layout and lists the frames that must still be
    // created, in order, whether the tree stream is applied, and which frame ends maximized.
    QTest::newRow("intact") << "" << all << true << "frViewer";
    QTest::newRow("no layout key") << "nokey" << QStringList() << false << "";
    QTest::newRow("count 0") << "count0" << QStringList() << false << "";
    // Without W1 the viewer is still created, but neither the tree nor the viewer's Max flag is
    // applied.
    QTest::newRow("middle subkey missing")
        << "dropW1" << QStringList{"frClipboard", "frViewer"} << false << "";
    // Chopping three bytes loses most of the end mark, so the tree is refused while the frames and
    // the viewer's maximize still come back.
    QTest::newRow("tree stream cut short") << "cut" << all << false << "frViewer";
    QTest::newRow("unknown frame type: its zone is skipped")
        << "unknown" << QStringList{"frClipboard", "frViewer"} << true << "frViewer";
    // A Host entry written without nested pages yields no frame, and it also stops both the tree
    // and the maximize from being applied.
    QTest::newRow("page control entry")
        << "host" << QStringList{"frClipboard", "frViewer"} << false << "";
    // A ClientCount of 1000000 with only three subkeys still creates all three frames but applies
    // neither the tree nor the maximize.
    QTest::newRow("count far past the subkeys") << "huge" << all << false << "";
}

void TestDockLayoutStore::damaged() {
    QFETCH(QString, damage);
    QFETCH(QStringList, frames);
    QFETCH(bool, treeLoaded);
    QFETCH(QString, maximized);
    platform::Registry registry;
    TRegIniStorage storage(registry, TRegIniStorage::skRegistry);
    // Clipboard beside Browser above Viewer, the viewer maximized.
    TDockLayout layout;
    // The zones give the clipboard a limit of 200, beside a container that holds the browser at
    // 150 and the viewer at 400; the damaged test then expects the second frame to start at x =
    // 200 when the tree loads.
    layout.TopLimit = 400;
    layout.Zones = {{0, doVertical, 600, {}},
                    {1, doNone, 200, "frClipboard"},
                    {1, doHorizontal, 600, {}},
                    {2, doNone, 150, "frBrowser"},
                    {2, doNone, 400, "frViewer"}};
    QByteArray stream = WriteDockLayout(layout);
    if (damage == "cut")
        stream.chop(3);
    if (damage != "nokey") {
        QVERIFY(storage.OpenKey(kKey, true));
        // count0 writes a ClientCount of 0 and huge writes 1000000; every other row writes 3, the
        // number of clients it actually stores.
        const int count = damage == "count0" ? 0 : damage == "huge" ? 1000000 : 3;
        storage.WriteInteger("ClientCount", count);
        storage.WriteBinaryData("DockTree", stream.constData(), int(stream.size()));
        storage.CloseKey();
        writeEntry(storage, 0, "Clipboard", false, "frClipboard");
        if (damage != "dropW1")
            writeEntry(storage, 1,
                       damage == "unknown" ? "Printer"
                       : damage == "host"  ? "Host"
                                           : "Browser",
                       false, "frBrowser");
        writeEntry(storage, 2, "Viewer", true, "frViewer");
    }
    Window w;
    const TDockRestoreResult r = RestoreDockLayout(storage, kKey, w.panel, w.host);
    QStringList names;
    for (THForm* f : r.Frames)
        names << f->objectName();
    QCOMPARE(names, frames);
    QCOMPARE(r.TreeLoaded, treeLoaded);
    QCOMPARE(w.tree()->MaximizedControl() ? w.tree()->MaximizedControl()->objectName() : QString(),
             maximized);
    w.tree()->Maximize(nullptr);
    // Whatever was damaged, every created frame must be visible once the maximize is cleared.
    for (THForm* f : r.Frames)
        QVERIFY(f->isVisible());
    // The geometry checks need two frames, so rows with fewer end here.
    if (frames.size() < 2)
        return;
    const QRect first = w.tree()->ZoneRect(r.Frames[0]);
    const QRect second = w.tree()->ZoneRect(r.Frames[1]);
    if (treeLoaded) {
        // As the stream says: the clipboard frame 200 wide on the left.
        QCOMPARE(second.left(), 200);
        QVERIFY(first.right() < second.left());
    } else {
        // Docked as created: side by side in creation order, full height.
        QVERIFY(first.right() < second.left());
        // 400 is the Window's height, since the panel fills it with no margins.
        QCOMPARE(second.height(), 400);
    }
}

QTEST_MAIN(TestDockLayoutStore)
#include "tst_docklayoutstore.moc"
