/*
 * Exercises TLocalTimer, which keeps callbacks under integer handles. AddTimer takes an interval,
 * a repeat flag, a callback and optionally an owner object, and returns a nonzero handle. Restart
 * starts or restarts the countdown, while Stop and RemoveTimer end it. Callbacks only run while Qt
 * processes events, so every test waits with qWait or a QTRY_ macro. The tests cover one-shot
 * against repeating timers, the previous-interval result of SetInterval, SetClosing muting
 * everything, and removal from inside a callback or by a destroyed owner.
 */
#include "settings/localtimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tessaro;

class TestLocalTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addedTimerStaysQuietUntilRestarted() {
        TLocalTimer timers;
        int calls = 0;
        const int h = timers.AddTimer(10, true, [&] { ++calls; });
        QVERIFY(h != 0);
        QVERIFY(!timers.IsActive(h));
        // A new timer is inactive until Restart; 80 ms spans eight 10 ms intervals, so any early
        // firing would show in calls.
        QTest::qWait(80);
        QCOMPARE(calls, 0);
    }

    void oneShotFiresOnceRepeatingKeepsFiring() {
        TLocalTimer timers;
        int once = 0, again = 0;
        // The boolean chooses repetition: a is one-shot, b repeats.
        const int a = timers.AddTimer(10, false, [&] { ++once; });
        const int b = timers.AddTimer(10, true, [&] { ++again; });
        timers.Restart(a);
        timers.Restart(b);
        // Waiting for three repeats of b gives the one-shot a the same time to fire again, yet it
        // must still count 1 and be inactive.
        QTRY_VERIFY_WITH_TIMEOUT(again >= 3, 2000);
        QCOMPARE(once, 1);
        QVERIFY(!timers.IsActive(a));
        timers.Stop(b);
        // After Stop, the 60 ms wait spans six more intervals, none of which may add a call.
        const int stoppedAt = again;
        QTest::qWait(60);
        QCOMPARE(again, stoppedAt);
    }

    // Restarting half way through makes the next call a full interval later.
    void restartBeginsTheIntervalAnew() {
        TLocalTimer timers;
        QElapsedTimer clock;
        // -1 means not fired yet, and the lambda records only the first firing.
        qint64 firedAt = -1;
        const int h = timers.AddTimer(200, true, [&] {
            if (firedAt < 0)
                firedAt = clock.elapsed();
        });
        timers.Restart(h);
        QTest::qWait(100);
        // The clock starts at the second Restart. If the first countdown were kept, the call would
        // come about 100 ms after this point; a fresh one gives about 200, and 190 allows for
        // timer slack.
        clock.start();
        timers.Restart(h);
        QTRY_VERIFY_WITH_TIMEOUT(firedAt >= 0, 2000);
        QVERIFY2(firedAt >= 190, qPrintable(QString::number(firedAt)));
    }

    void setIntervalReportsThePreviousOne() {
        TLocalTimer timers;
        const int h = timers.AddTimer(500, false, [] {});
        QCOMPARE(timers.SetInterval(h, 750), 500);
        QCOMPARE(timers.SetInterval(h, 20), 750);
        timers.RemoveTimer(h);
        // A removed handle and a never-issued one both get -1, and Count confirms the removal.
        QCOMPARE(timers.SetInterval(h, 20), -1);
        QCOMPARE(timers.SetInterval(12345, 20), -1);
        QCOMPARE(timers.Count(), 0);
    }

    void closingSilencesEverything() {
        TLocalTimer timers;
        int calls = 0;
        const int h = timers.AddTimer(10, true, [&] { ++calls; });
        timers.Restart(h);
        // The timer is already running when closing is set, yet it must not call back; a new
        // AddTimer returns handle 0 and the count stays at 1.
        timers.SetClosing(true);
        QCOMPARE(timers.AddTimer(10, true, [&] { ++calls; }), 0);
        QCOMPARE(timers.Count(), 1);
        QCOMPARE(timers.SetInterval(h, 20), -1);
        QTest::qWait(60);
        QCOMPARE(calls, 0);
    }

    // A frame removes its own timer from the callback; a destroyed owner is never called.
    void removeInsideCallbackAndDeadOwner() {
        TLocalTimer timers;
        int calls = 0;
        int self = 0;
        // self is captured by reference, so the callback sees the handle that is assigned only
        // after AddTimer returns.
        self = timers.AddTimer(5, true, [&] {
            ++calls;
            timers.RemoveTimer(self);
        });
        timers.Restart(self);
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 2000);
        // The extra 50 ms shows that a repeating timer that removed itself never fires again.
        QTest::qWait(50);
        QCOMPARE(calls, 1);
        QCOMPARE(timers.Count(), 0);

        auto owner = std::make_unique<QObject>();
        int ownerCalls = 0;
        const int h = timers.AddTimer(
            5, true, [&] { ++ownerCalls; }, owner.get());
        // The owner is destroyed while its handle is still valid; Restart must then run nothing.
        owner.reset();
        timers.Restart(h);
        QTest::qWait(50);
        QCOMPARE(ownerCalls, 0);
    }
};

QTEST_GUILESS_MAIN(TestLocalTimer)
#include "tst_localtimer.moc"
