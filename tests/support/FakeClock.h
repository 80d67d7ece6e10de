#pragma once

// A clock for tests: time stands still until advance() moves it, and the wake-ups that
// fall due run then, in order, each with now() at its own deadline. Nothing sleeps.

#include "Clock.h"

#include <QList>

class FakeClock : public TideWarden::Clock
{
public:
    // Starts at the current time, in whole seconds, so dates compare sensibly with the
    // machine's boot time.
    FakeClock();

    QDateTime now() const override;
    Timer start(double seconds, QObject *context, std::function<void()> wake) override;

    // Moves time on by `seconds` (counted in whole milliseconds), running every wake-up
    // due by then, also those that the wake-ups start on the way.
    void advance(double seconds);
    // Wake-ups that have not run, been cancelled or lost their context.
    int pendingCount() const;
    // Milliseconds until the next pending wake-up; -1 when there is none.
    qint64 msecsToNextWake() const;

private:
    struct Pending
    {
        QPointer<TideWarden::ClockWake> wake;
        qint64 dueMs = 0;
    };
    const Pending *next() const;

    QDateTime m_start;
    qint64 m_elapsedMs = 0;
    QList<Pending> m_pending; // in start order, so equal deadlines run in start order
};
