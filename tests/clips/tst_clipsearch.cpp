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
    void filterFollowsChangesAndReadsInSlices();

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
    QTest::newRow("sharp s as its capitals")
        << QStringLiteral("GRÜSSE aus") << false << QList<int>{0};
    QTest::newRow("rich text by its words")
        << QStringLiteral("bold words") << false << QList<int>{1};
    QTest::newRow("not by its markup") << QStringLiteral("rtf1") << false << QList<int>{};
    QTest::newRow("file names") << QStringLiteral("report-2024") << false << QList<int>{2};
    QTest::newRow("several") << QStringLiteral("line") << false << QList<int>{0, 1};
    QTest::newRow("regex") << QStringLiteral("^second\\s+LINE$") << true << QList<int>{1};
    QTest::newRow("regex line ends in a clip file's CR LF lines")
        << QStringLiteral("^Grüße.*Küche$") << true << QList<int>{0};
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

// The frame keeps one filter per collection for as long as it lives: the
// first reading may be spread over several calls, a clip rewritten in place
// is read again, and the texts of clips that left do not pile up.
void TestClipSearch::filterFollowsChangesAndReadsInSlices() {
    QTemporaryDir dir;
    TClipServices services;
    auto group = TClipGroup::CreateNoFolder(gtUser, services);
    QVERIFY(group->SetFolder(dir.path()));
    group->MaxClips = 500;
    // Long clips, so that the texts of the ones that leave outweigh the rest.
    const QByteArray filler(20000, 'x');
    for (int i = 0; i < 200; ++i)
        QVERIFY(group->AddText(group->Count(), "clip " + QByteArray::number(i) +
                                                   (i % 50 == 0 ? " needle " : " ") + filler));
    TClipFilter filter(TClipFilter::fsFullText);
    // A deadline that has passed still reads on from where the last call stopped.
    QVERIFY(!filter.Prepare(*group, QDeadlineTimer(0)));
    QVERIFY(filter.Count() < group->Count());
    while (!filter.Prepare(*group, QDeadlineTimer(0)))
        ;
    QCOMPARE(filter.Count(), group->Count());
    const TClipSearch needle(QStringLiteral("needle"), false);
    QCOMPARE(filter.Filter(*group, needle), (QList<int>{0, 50, 100, 150}));

    // Rewritten in place (a case change keeps the file name): read again,
    // also when the pattern typed on would only look among the older finds.
    QCOMPARE(filter.Filter(*group, TClipSearch(QStringLiteral("needl"), false)),
             (QList<int>{0, 50, 100, 150}));
    static_cast<TTextClip*>(group->Clip(0))->SetText("plain now");
    static_cast<TTextClip*>(group->Clip(1))->SetText("a NEEDLE too");
    QCOMPARE(filter.Filter(*group, needle), (QList<int>{1, 50, 100, 150}));

    // Most clips leave: the finds are right and the texts of the gone ones go.
    for (int i = 0; i < 150; ++i)
        group->DeleteClip(group->Count() - 1);
    QCOMPARE(filter.Filter(*group, needle), (QList<int>{1}));
    QCOMPARE(filter.Count(), group->Count());
    QVERIFY(filter.Size() < 50 * (filler.size() + 100));
}

QTEST_GUILESS_MAIN(TestClipSearch)

#include "tst_clipsearch.moc"
