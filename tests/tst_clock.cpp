/*
 * Tests the system clock with short real waits and the fake clock with time that moves only on
 * advance(). The QTRY macros keep the event loop running, which lets the real wakes arrive.
 */
#include "Clock.h"
#include "FakeClock.h"

#include <QTest>

#include <ctime>

using namespace TideWarden;
using namespace Qt::StringLiterals;

namespace {

// This clock also counts time spent suspended. Cutting both readings to whole milliseconds cannot
// make a true wait of 150 ms look like 149.
qint64 bootTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

} // namespace

class ClockTest : public QObject
{
    Q_OBJECT

private slots:
    void aSystemWaitEndsNoEarlierThanAsked()
    {
        QObject context;
        const qint64 started = bootTimeMs();
        // Zero stands for "not woken yet".
        qint64 woke = 0;
        // Waits are given in seconds, so 0.15 matches the 150 ms checked below.
        Clock::Timer timer = Clock::system().start(0.15, &context, [&] { woke = bootTimeMs(); });
        QVERIFY(timer.isActive());
        QTRY_VERIFY(woke != 0);
        QVERIFY2(woke - started >= 150, qPrintable(QString::number(woke - started)));
        QVERIFY(!timer.isActive());
    }

    // A later wait that does run shows that the earlier ones had their chance.
    void aCancelledWaitOrOneWithoutItsContextNeverRuns()
    {
        QObject context;
        auto doomed = std::make_unique<QObject>();
        bool cancelledRan = false;
        bool orphanRan = false;
        bool markerRan = false;
        Clock::Timer cancelled =
            Clock::system().start(0.01, &context, [&] { cancelledRan = true; });
        // The returned timer is dropped, which does not end the wait, as the marker below shows;
        // only the loss of its context may stop this one.
        Clock::system().start(0.01, doomed.get(), [&] { orphanRan = true; });
        // Copies refer to the same wait, so cancelling one ends the other as well.
        Clock::Timer copy = cancelled;
        copy.cancel();
        QVERIFY(!cancelled.isActive());
        doomed.reset();
        Clock::system().start(0.1, &context, [&] { markerRan = true; });
        QTRY_VERIFY(markerRan);
        QVERIFY(!cancelledRan);
        QVERIFY(!orphanRan);
        cancelled.cancel(); // no longer pending: nothing happens
    }

    void aWakeMayCancelItselfOrStartAnother()
    {
        QObject context;
        Clock::Timer timer;
        int runs = 0;
        // The wake replaces the very timer it was started from, so `timer` is declared beforehand
        // and captured by reference.
        timer = Clock::system().start(0.01, &context, [&] {
            ++runs;
            timer.cancel();
            timer = Clock::system().start(0.01, &context, [&] { ++runs; });
        });
        QTRY_COMPARE(runs, 2);
    }

    void fakeWakesRunInDeadlineOrderAtTheirOwnTime()
    {
        FakeClock clock;
        QObject context;
        const QDateTime start = clock.now();
        QStringList log;
        const auto note = [&](const QString &name) {
            log.append(name + u'@' + QString::number(start.msecsTo(clock.now())));
        };
        clock.start(2, &context, [&] { note(u"b"_s); });
        clock.start(1, &context, [&] {
            note(u"a"_s);
            // Started at 1000 ms, so due at 1500 ms and ahead of "b", although "b" was started
            // first.
            clock.start(0.5, &context, [&] { note(u"a2"_s); }); // due within this advance
        });
        clock.start(2, &context, [&] { note(u"c"_s); }); // same deadline: start order
        clock.start(5, &context, [&] { note(u"late"_s); });
        // "a2" is not among them yet, since "a" starts it only when it runs.
        QCOMPARE(clock.pendingCount(), 4);

        clock.advance(3);
        QCOMPARE(log, (QStringList{u"a@1000"_s, u"a2@1500"_s, u"b@2000"_s, u"c@2000"_s}));
        QCOMPARE(start.msecsTo(clock.now()), 3000);
        QCOMPARE(clock.pendingCount(), 1);
        // "late" is due at 5000 ms and the clock stands at 3000.
        QCOMPARE(clock.msecsToNextWake(), 2000);
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "tst_clock.moc"
