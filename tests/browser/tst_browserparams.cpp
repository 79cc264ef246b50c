// The files browser's stored parameters: what SaveParams writes (the binary
// "Params", "Order" and "Size" values and "LastPath"), that a new frame loading
// them comes back the same, and what loading makes of missing or odd values.
#include "browser/ui/frbrowser.h"
#include "customization/cstactionlist.h"
#include "docking/ui/mainservices.h"
#include "platform/registry.h"
#include "settings/reginistorage.h"
#include "support/nullmainservices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;

namespace {

const QString kKey = QStringLiteral("Software\\Norvane\\Tessaro\\1.x\\Frames\\Browser");

using FakeMain = test::NullMainServices;

} // namespace

class TestBrowserParams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savedAndLoadedBack();
    void loadingOddValues_data();
    void loadingOddValues();

private:
    // A frame as the main window makes it: parameters loaded, then its start.
    std::unique_ptr<TfrBrowser> open(platform::Registry& registry) {
        TfrBrowserDeps d;
        d.Main = &m_main;
        auto frame = std::make_unique<TfrBrowser>(d);
        frame->SetAsyncListing(false);
        TRegIniStorage s(registry, TRegIniStorage::skRegistry);
        s.OpenKey(kKey, false);
        frame->LoadParams(s);
        frame->PostCreate();
        frame->resize(640, 400);
        frame->show();
        return frame;
    }
    void save(TfrBrowser& frame, platform::Registry& registry) {
        TRegIniStorage s(registry, TRegIniStorage::skRegistry);
        QVERIFY(s.OpenKey(kKey, true));
        frame.SaveParams(s);
    }
    QByteArray bytes(platform::Registry& r, const QString& name) {
        const auto v = r.value(platform::RegRoot::CurrentUser, kKey, name);
        return v ? v->bytes : QByteArray();
    }

    FakeMain m_main;
    QTemporaryDir m_dir;
};

void TestBrowserParams::savedAndLoadedBack() {
    QVERIFY(QDir().mkpath(m_dir.filePath("place/sub")));
    QFile(m_dir.filePath("place/a.txt")).open(QIODevice::WriteOnly);
    platform::Registry registry;
    {
        auto frame = open(registry);
        // Nothing stored: the report view with the tree shown.
        QCOMPARE(frame->ViewStyle(), 3);
        QVERIFY(frame->TreeShown());
        QVERIFY(frame->GoToPath(m_dir.filePath("place")));
        frame->SortBy(4); // size, ascending
        frame->SortBy(4); // descending
        frame->SetViewStyle(1);
        frame->ShowTree(false);
        save(*frame, registry);
    }
    // The record's parts, little-endian, in their sizes.
    const QByteArray params = bytes(registry, "Params");
    QCOMPARE(params.size(), 6);
    QCOMPARE(quint8(params[0]), quint8(30)); // the split's share, untouched while hidden
    QCOMPARE(quint8(params[1]), quint8(0));
    QCOMPARE(quint8(params[2]), quint8(0)); // tree hidden
    QCOMPARE(quint8(params[3]), quint8(1)); // small icons
    const QByteArray order = bytes(registry, "Order");
    QCOMPARE(order.size(), 112);
    QCOMPARE(quint8(order[lkFolder]), quint8(4));     // the folder kind's sort code
    QCOMPARE(quint8(order[8 + lkFolder]), quint8(0)); // descending
    QCOMPARE(bytes(registry, "Size").size(), 96);
    const auto last = registry.value(platform::RegRoot::CurrentUser, kKey, "LastPath");
    QVERIFY(last);
    QCOMPARE(last->string, m_dir.filePath("place"));

    // A new frame comes back as the old one was left.
    auto again = open(registry);
    QCOMPARE(again->ViewStyle(), 1);
    QVERIFY(!again->TreeShown());
    QCOMPARE(again->Listing()->Location(), m_dir.filePath("place"));
    QCOMPARE(again->Listing()->SortCode(), quint8(4));
    QVERIFY(!again->Listing()->SortAscending());
    // And saving it unchanged writes the same record.
    const QByteArray before = params + order + bytes(registry, "Size");
    save(*again, registry);
    QCOMPARE(bytes(registry, "Params") + bytes(registry, "Order") + bytes(registry, "Size"),
             before);
}

void TestBrowserParams::loadingOddValues_data() {
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("lastPath");
    QTest::addColumn<int>("viewStyle");
    QTest::addColumn<bool>("treeShown");
    QTest::addColumn<bool>("home"); // listed: the home folder instead of lastPath
    // Split 5% is raised to 20; the view style 9 is not one of the four.
    QTest::newRow("out of range") << QByteArray("\x05\x00\xff\x09\x00\x00", 6) << "place" << 3
                                  << true << false;
    // A short record is read as far as it goes, the rest as zeros.
    QTest::newRow("short") << QByteArray("\x1e\x00\x00", 3) << "place" << 0 << false << false;
    QTest::newRow("folder gone") << QByteArray("\x1e\x00\xff\x02\x00\x00", 6) << "gone" << 2 << true
                                 << true;
}

void TestBrowserParams::loadingOddValues() {
    QFETCH(QByteArray, params);
    QFETCH(QString, lastPath);
    QFETCH(int, viewStyle);
    QFETCH(bool, treeShown);
    QFETCH(bool, home);
    QVERIFY(QDir().mkpath(m_dir.filePath("place")));
    platform::Registry registry;
    QVERIFY(registry.createKey(platform::RegRoot::CurrentUser, kKey));
    registry.setValue(platform::RegRoot::CurrentUser, kKey, "Params",
                      platform::RegValue::fromBinary(params));
    registry.setValue(platform::RegRoot::CurrentUser, kKey, "LastPath",
                      platform::RegValue::fromString(m_dir.filePath(lastPath)));
    auto frame = open(registry);
    QCOMPARE(frame->ViewStyle(), viewStyle);
    QCOMPARE(frame->TreeShown(), treeShown);
    QCOMPARE(frame->Listing()->Location(), home ? QDir::homePath() : m_dir.filePath(lastPath));
    save(*frame, registry);
    const QByteArray stored = bytes(registry, "Params");
    QVERIFY(qint16(quint8(stored[0]) | (quint8(stored[1]) << 8)) >= 20);
}

QTEST_MAIN(TestBrowserParams)
#include "tst_browserparams.moc"
