#pragma once

// The store's sense of time: the current date for ages and uptimes, and one-shot wake-ups
// for its periodic work (the poll loop, the toast's dismissal, the statistics loop and the
// like). Everything that waits goes through a Clock, so that tests drive time by hand with
// a clock of their own instead of sleeping.

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>

namespace TideWarden {

// One pending wake-up: a child of the context object it was started for, so it goes with
// that object. Clocks create these; users hold a Clock::Timer.
class ClockWake : public QObject
{
public:
    ClockWake(QObject *context, std::function<void()> wake);

    bool isPending() const { return bool(m_wake); }
    // Drops the callback; the object deletes itself later.
    void cancel();
    // Runs the callback once, at most; later calls do nothing.
    void fire();

private:
    std::function<void()> m_wake;
};

class Clock
{
public:
    // A handle on a started wake-up. Copies share it; dropping every copy does not cancel.
    class Timer
    {
    public:
        Timer() = default;
        explicit Timer(ClockWake *wake) : m_wake(wake) {}

        // Does nothing once the wake-up ran, was cancelled or its context went.
        void cancel();
        bool isActive() const { return m_wake && m_wake->isPending(); }

    private:
        QPointer<ClockWake> m_wake;
    };

    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // Calls `wake` on the context's thread once `seconds` have passed, unless the timer is
    // cancelled or `context` is destroyed first. Must be called on the context's thread.
    virtual Timer start(double seconds, QObject *context, std::function<void()> wake) = 0;

    // The clock of the running program: wall-clock dates, and waits that go on counting
    // while the machine is suspended, so a 90-second wait across a night's sleep ends at
    // the wake-up rather than 90 seconds after it.
    static Clock &system();
};

} // namespace TideWarden
