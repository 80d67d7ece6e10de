#include "Clock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace TideWarden {

ClockWake::ClockWake(QObject *context, std::function<void()> wake)
    : QObject(context), m_wake(std::move(wake))
{
}

void ClockWake::cancel()
{
    m_wake = nullptr;
    deleteLater();
}

void ClockWake::fire()
{
    // Taken out first: the callback may cancel this wake-up or destroy its context.
    auto wake = std::exchange(m_wake, nullptr);
    deleteLater();
    if (wake)
        wake();
}

void Clock::Timer::cancel()
{
    if (m_wake)
        m_wake->cancel();
}

namespace {

qint64 bootTimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A QTimer runs on the monotonic clock, which stands still while the machine is
// suspended. The deadline is therefore kept on CLOCK_BOOTTIME and checked again at least
// once a second, so a wait that spans a suspension ends within a second of the resume.
class BootClockWake : public ClockWake
{
public:
    static constexpr qint64 recheckMs = 1000;

    BootClockWake(double seconds, QObject *context, std::function<void()> wake)
        : ClockWake(context, std::move(wake)),
          m_deadlineNs(bootTimeNs() + qint64(std::max(0.0, seconds) * 1e9))
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        schedule();
    }

private:
    void check()
    {
        if (!isPending())
            return;
        if (m_deadlineNs <= bootTimeNs())
            fire();
        else
            schedule();
    }

    void schedule()
    {
        const qint64 remainingNs = m_deadlineNs - bootTimeNs();
        const qint64 remainingMs = qint64(std::ceil(double(remainingNs) / 1e6));
        m_timer.start(int(std::clamp<qint64>(remainingMs, 0, recheckMs)));
    }

    const qint64 m_deadlineNs;
    QTimer m_timer;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }

    Timer start(double seconds, QObject *context, std::function<void()> wake) override
    {
        return Timer(new BootClockWake(seconds, context, std::move(wake)));
    }
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace TideWarden
