// Finding clips by their text, on real clip files: the text of text clips,
// the plain text of rich text (not its markup), the names of file lists; any
// case; plain patterns and regular expressions.

#include "clips/clipgroup.h"
#include "clips/clipsearch.h"
#include "platform/fake/fakeclipboard.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaro;

class TestClipSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void find_data();
    void find();
    void badExpression();
    void filterNarrowsAsYouType();

private:
    QTemporaryDir m_dir;
    platform::FakeClipboard m_clipboard;
    TClipServices m_services;
    std::unique_ptr<TClipGroup> m_group;
};

void TestClipSearch::initTestCase() {
    m_services.Clipboard = &m_clipboard;
    m_group = TClipGroup::CreateNoFolder(gtUser, m_services);
    QVERIFY(m_group->SetFolder(m_dir.path()));
    m_group->MaxClips = 50;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // From the bottom up: 3 picture, 2 files, 1 rich text, 0 plain text.
    QVERIFY(m_group->AddBitmap(0, picture));
    QVERIFY(m_group->AddFiles(
        0, {QStringLiteral("/home/u/Report-2024.pdf"), QStringLiteral("/home/u/notes.txt")}));
    QVERIFY(m_group->AddRTF(0, "{\\rtf1\\ansi {\\b Bold} words\\par second line}"));
    QVERIFY(m_group->AddText(0, "first line\r\nGrüße aus der Küche\r\nthird"));
}

void TestClipSearch::find_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QList<int>>("found");
    QTest::newRow("umlauts, any case") << QStringLiteral("KÜCHE") << false << QList<int>{0};
    QTest::newRow("rich text by its words")
        << QStringLiteral("bold words") << false << QList<int>{1};
    QTest::newRow("not by its markup") << QStringLiteral("rtf1") << false << QList<int>{};
    QTest::newRow("file names") << QStringLiteral("report-2024") << false << QList<int>{2};
    QTest::newRow("several") << QStringLiteral("line") << false << QList<int>{0, 1};
    QTest::newRow("regex") << QStringLiteral("^second\\s+LINE$") << true << QList<int>{1};
    QTest::newRow("regex across file names")
        << QStringLiteral("\\.(pdf|doc)$") << true << QList<int>{2};
    QTest::newRow("regex text is literal without the switch")
        << QStringLiteral("\\.(pdf|doc)$") << false << QList<int>{};
    QTest::newRow("empty pattern") << QString() << false << QList<int>{};
    QTest::newRow("regex matching only emptiness") << QStringLiteral("q*") << true << QList<int>{};
}

void TestClipSearch::find() {
    QFETCH(QString, pattern);
    QFETCH(bool, regex);
    QFETCH(QList<int>, found);
    const TClipSearch search(pattern, regex);
    QVERIFY(search.IsValid());
    QList<int> got;
    for (int i = 0; i < m_group->Count(); ++i)
        if (search.Matches(TClipSearch::FullText(*m_group->Clip(i))))
            got << i;
    QCOMPARE(got, found);
}

void TestClipSearch::badExpression() {
    const TClipSearch search(QStringLiteral("(unclosed"), true);
    QVERIFY(!search.IsValid());
    QVERIFY(!search.ErrorString().isEmpty());
    QVERIFY(!search.Matches(QStringLiteral("(unclosed")));
    // The match's place, for the highlight.
    const TClipSearch plain(QStringLiteral("AUS"), false);
    const auto at = plain.Find(QStringLiteral("Grüße aus der Küche"));
    QVERIFY(at);
    QCOMPARE(*at, std::make_pair(qsizetype(6), qsizetype(3)));
}

// Typing on looks only among the clips found before, and finds the same as a
// search from scratch; the thumbnail scope sees only the thumbnail's lines;
// a collection that changed between two keys is searched anew.
void TestClipSearch::filterNarrowsAsYouType() {
    QTemporaryDir dir;
    TClipServices services;
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    QVERIFY(group->SetFolder(dir.path()));
    group->MaxClips = 50;
    for (const char* text :
         {"apple pie", "Apricot\r\nsecond\r\nthird\r\nfourth APPLE", "banana", "APPLESAUCE"})
        QVERIFY(group->AddText(group->Count(), text));
    TClipFilter full(TClipFilter::fsFullText);
    TClipFilter thumbnails(TClipFilter::fsThumbnail);
    const QString typed = QStringLiteral("apple");
    for (int n = 1; n <= typed.size(); ++n) {
        const TClipSearch search(typed.left(n), false);
        QList<int> scratch;
        for (int i = 0; i < group->Count(); ++i)
            if (search.Matches(TClipSearch::FullText(*group->Clip(i))))
                scratch << i;
        QCOMPARE(full.Filter(*group, search), scratch);
    }
    QCOMPARE(full.Filter(*group, TClipSearch(QStringLiteral("apples"), false)), QList<int>{3});
    QCOMPARE(thumbnails.Filter(*group, TClipSearch(typed, false)), (QList<int>{0, 3}));
    // Each clip's file was read once.
    QCOMPARE(full.Count(), 4);

    // A clip comes on top between two keys: positions moved, the new one counts.
    QVERIFY(group->AddText(0, "apples and pears"));
    QCOMPARE(full.Filter(*group, TClipSearch(QStringLiteral("apples "), false)), QList<int>{0});
    // A regex after plain patterns narrows nothing.
    QCOMPARE(full.Filter(*group, TClipSearch(QStringLiteral("^ban"), true)), QList<int>{3});
}

QTEST_GUILESS_MAIN(TestClipSearch)

#include "tst_clipsearch.moc"
