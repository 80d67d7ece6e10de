#pragma once

// CPU share and resident memory of a process, for a detail view that refreshes every
// second. The share needs two readings, so the sampler keeps the last CPU time of every
// process id it sampled until it is reset.

#include "Models.h"

#include <QHash>
#include <QMutex>

namespace TideWardenKit {

// Samples may run on several threads at once and overlap a reset.
class StatsSampler
{
public:
    StatsSampler() = default;
    Q_DISABLE_COPY_MOVE(StatsSampler)

    // Absent when the process cannot be read (gone, or refused).
    std::optional<ProcessStats> sample(Pid pid);
    void reset();

private:
    struct Reading
    {
        quint64 cpuNs = 0;
        double at = 0; // seconds on the monotonic clock
    };
    // The share since `previous`; absent when there is none, no time has passed, or the
    // CPU time went down (the pid now belongs to another process).
    static std::optional<double> share(const std::optional<Reading> &previous, const Reading &now);

    QMutex m_lock; // guards m_previous only
    QHash<Pid, Reading> m_previous;
};

} // namespace TideWardenKit
