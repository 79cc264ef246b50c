/*
 * Checks openClipboardRetry against a fake clipboard. Refused opens are retried until one
 * succeeds. A clipboard that stays busy makes it fail after several attempts, well within 200 ms,
 * and leaves the clipboard closed.
 */
#include "platform/fake/fakeclipboard.h"

#include <QElapsedTimer>
#include <QTest>

using tessaro::platform::FakeClipboard;

class TestOpenClipboardRetry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedOpensAreRetried() {
        FakeClipboard cb;
        cb.refuseOpens(3);
        QVERIFY(tessaro::platform::openClipboardRetry(cb));
        QVERIFY(cb.isOpen());
        // Three refusals plus the successful attempt make four opens.
        QCOMPARE(cb.openCount(), 4);
    }

    void busyClipboardGivesUpWithinATick() {
        FakeClipboard cb;
        cb.setBusy(true);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!tessaro::platform::openClipboardRetry(cb));
        QVERIFY(!cb.isOpen());
        QVERIFY(cb.openCount() > 1);
        QVERIFY2(timer.elapsed() < 200, "the retry must end once the tick has moved on");
    }
};

QTEST_GUILESS_MAIN(TestOpenClipboardRetry)
#include "tst_openclipboardretry.moc"
