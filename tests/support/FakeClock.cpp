/*
 * Keeps time as a start date plus elapsed milliseconds that only advance() changes. start() lists
 * a wake-up with its deadline, and advance() repeatedly takes the earliest pending one, moves time
 * there and fires it. The list holds weak pointers, so wake-ups deleted elsewhere are passed over.
 */
#include "FakeClock.h"

#include <cmath>

FakeClock::FakeClock()
    : m_start(QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC))
{
}

QDateTime FakeClock::now() const
{
    return m_start.addMSecs(m_elapsedMs);
}

FakeClock::Timer FakeClock::start(double seconds, QObject *context, std::function<void()> wake)
{
    auto *pending = new TideWarden::ClockWake(context, std::move(wake));
    // Negative delays count as zero: at 500 ms elapsed, -1 gives deadline 500 and 0.25 gives 750.
    m_pending.append({pending, m_elapsedMs + std::llround(std::max(0.0, seconds) * 1000)});
    return Timer(pending);
}

const FakeClock::Pending *FakeClock::next() const
{
    const Pending *earliest = nullptr;
    for (const Pending &pending : m_pending) {
        // The strict comparison keeps the earlier entry on equal deadlines.
        if (pending.wake && pending.wake->isPending() &&
            (!earliest || pending.dueMs < earliest->dueMs))
            earliest = &pending;
    }
    return earliest;
}

void FakeClock::advance(double seconds)
{
    const qint64 targetMs = m_elapsedMs + std::llround(seconds * 1000);
    // Looked up afresh each time, as a wake-up may start or cancel others. In advance(10) from
    // zero, one at 3 s that starts another of 4 s has that run at 7 s.
    while (const Pending *due = next()) {
        if (due->dueMs > targetMs)
            break;
        m_elapsedMs = due->dueMs;
        // Copied because removing entries invalidates `due`; the entry goes before firing, so it
        // cannot run twice.
        QPointer<TideWarden::ClockWake> wake = due->wake;
        m_pending.removeIf([&](const Pending &p) { return p.wake == wake || !p.wake; });
        wake->fire();
    }
    m_elapsedMs = targetMs;
}

int FakeClock::pendingCount() const
{
    return int(std::count_if(m_pending.cbegin(), m_pending.cend(),
                             [](const Pending &p) { return p.wake && p.wake->isPending(); }));
}

qint64 FakeClock::msecsToNextWake() const
{
    const Pending *due = next();
    return due ? due->dueMs - m_elapsedMs : -1;
}
