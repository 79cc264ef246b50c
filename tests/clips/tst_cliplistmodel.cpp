// The clip list's rows while a filter is on: each row knows its clip's
// collection and position, a row whose clip has left that place hands out no
// clip (never another one), and new finds come in as rows of their own.

#include "clips/clipgroup.h"
#include "clips/ui/cliplistdelegate.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;

class TestClipListModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foundRowsAddressTheirClips();
};

namespace {

QByteArray textOf(const TClip* clip) {
    return clip ? static_cast<const TTextClip*>(clip)->GetText() : QByteArray("(none)");
}

} // namespace

void TestClipListModel::foundRowsAddressTheirClips() {
    QTemporaryDir dir;
    TClipServices services;
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    QVERIFY(group->SetFolder(dir.path()));
    group->MaxClips = 50;
    for (const char* text : {"a1", "b", "a2", "c", "a3"})
        QVERIFY(group->AddText(group->Count(), text));
    TClipListModel model;
    model.SetGroup(group.get());
    const auto finds = [&](QList<int> positions) {
        std::vector<TClipRow> rows;
        for (int p : positions)
            rows.push_back({group->Clip(p), group.get(), p});
        return rows;
    };
    model.SetFound(finds({0, 2, 4}), false);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(textOf(model.ClipAt(1)), QByteArray("a2"));
    QCOMPARE(model.PositionAt(1), 2);
    QCOMPARE(model.GroupAt(1), group.get());
    QCOMPARE(model.RowOf(group.get(), 4), 2);
    QCOMPARE(model.RowOf(group.get(), 1), -1);

    // A clip comes on top: until the filter runs again, the rows' old
    // positions hold other clips, and the rows say so instead of lying.
    QVERIFY(group->AddText(0, "a0"));
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.ClipAt(row), nullptr);
    // The filter runs again: the new find is a new row, the others stay rows.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.SetFound(finds({0, 1, 3, 5}), false);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(inserted.size(), 1);
    QList<QByteArray> shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << textOf(model.ClipAt(row));
    QCOMPARE(shown, (QList<QByteArray>{"a0", "a1", "a2", "a3"}));
    QCOMPARE(model.PositionAt(3), 5);

    // A found clip deleted: its row hands out nothing, its neighbours stay right.
    group->DeleteClip(3);
    QCOMPARE(model.ClipAt(2), nullptr);
    QCOMPARE(textOf(model.ClipAt(1)), QByteArray("a1"));

    // Back to the whole collection.
    model.ClearFound();
    QVERIFY(!model.Filtered());
    QCOMPARE(model.rowCount(), group->Count());
    QCOMPARE(model.PositionAt(3), 3);
    QCOMPARE(textOf(model.ClipAt(3)), QByteArray("c"));
}

QTEST_MAIN(TestClipListModel)

#include "tst_cliplistmodel.moc"
