/*
 * Turns successive readings of a process's CPU ticks into a percentage and pairs it with resident
 * memory in bytes. A sample reads stat and statm through one process folder, stamps the CPU total
 * with a monotonic time, swaps that reading into the shared map under the lock and computes the
 * share after unlocking. The first sample of a pid, or the first after a reset, therefore has
 * memory but no share.
 */
#include "StatsSampler.h"

#include "ProcFs.h"

#include <charconv>
#include <chrono>
#include <string_view>

namespace TideWardenKit {

namespace {

constexpr quint64 nanosecondsPerSecond = 1'000'000'000;

quint64 ticksToNanoseconds(quint64 ticks)
{
    // At 100 ticks a second, 250 ticks give 2 whole seconds plus 50 * 1e9 / 100, so 2'500'000'000
    // ns.
    const auto hertz = quint64(ProcFs::clockTicksPerSecond());
    // Split so that the product cannot overflow for any realistic CPU time.
    return ticks / hertz * nanosecondsPerSecond + ticks % hertz * nanosecondsPerSecond / hertz;
}

// The second field of statm: resident pages.
std::optional<quint64> residentPages(const ProcFs::ProcessDir &dir)
{
    char buffer[256];
    const qsizetype length = ProcFs::readInto(dir.fd(), "statm", buffer, sizeof buffer);
    if (length <= 0)
        return std::nullopt;
    const std::string_view text(buffer, size_t(length));
    const size_t space = text.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    quint64 pages = 0;
    const char *begin = text.data() + space + 1;
    // Parsing stops at the first non-digit, so later fields need no cutting: "12 34 5" gives 34. A
    // number too large for 64 bits sets the error.
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), pages);
    if (error != std::errc() || end == begin)
        return std::nullopt;
    return pages;
}

double monotonicSeconds()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

} // namespace

std::optional<ProcessStats> StatsSampler::sample(Pid pid)
{
    const ProcFs::ProcessDir dir(pid);
    const auto fields = dir.stat();
    const auto pages = residentPages(dir);
    // Checked before the map is touched, so a failed sample keeps the pid's last reading.
    if (!fields || !pages)
        return std::nullopt;
    const Reading now{ticksToNanoseconds(fields->userTicks + fields->systemTicks),
                      monotonicSeconds()};
    // Copied out because the insert overwrites the entry. Lookup and insert share one lock, so
    // overlapping samples of a pid cannot start from the same reading.
    std::optional<Reading> previous;
    {
        const QMutexLocker locker(&m_lock);
        if (const auto it = m_previous.constFind(pid); it != m_previous.constEnd())
            previous = *it;
        m_previous.insert(pid, now);
    }
    return ProcessStats{share(previous, now), *pages * quint64(ProcFs::pageSize())};
}

void StatsSampler::reset()
{
    const QMutexLocker locker(&m_lock);
    m_previous.clear();
}

std::optional<double> StatsSampler::share(const std::optional<Reading> &previous,
                                          const Reading &now)
{
    // Overlapping samples can store their readings out of order, so the previous one may be the
    // later. The CPU check also keeps the unsigned subtraction below from wrapping.
    if (!previous || previous->at >= now.at || previous->cpuNs > now.cpuNs)
        return std::nullopt;
    const double used = double(now.cpuNs - previous->cpuNs);
    // 100 means one core fully used: 1.5e9 ns of CPU time within one second gives 150.
    return used / ((now.at - previous->at) * double(nanosecondsPerSecond)) * 100.0;
}

} // namespace TideWardenKit
