#pragma once

// Stops a process, by default with its whole tree of descendants: sends the chosen
// signal, then SIGCONT to every target that got it (a stopped process acts on the signal
// only once it runs), polls until every target has gone and escalates to SIGKILL at the
// deadline.
//
// The pid a caller hands over may come from a scan seconds ago. Every target is therefore
// pinned when the termination starts: a pidfd carries all signals, so a pid that the
// kernel reuses in the meantime is never hit, and answers every liveness test for exactly
// that process. A process counts as gone when its whole thread group has exited, not
// when its first thread has.

#include "Models.h"

#include <QFuture>

#include <csignal>
#include <optional>

namespace TideWardenKit {

struct KillOptions
{
    int signal = SIGTERM;
    // Seconds until the survivors get SIGKILL; absent: no escalation (unless `signal` is
    // already SIGKILL) and a wait of `waitWithoutEscalation`.
    std::optional<double> forceAfter = 5.0;
    bool includeChildren = true;

    static constexpr double waitWithoutEscalation = 10.0;
    // SIGKILL at once, waited for up to 10 s and then sent again to the survivors.
    static const KillOptions force;

    friend bool operator==(const KillOptions &, const KillOptions &) = default;
};

inline const KillOptions KillOptions::force{SIGKILL, std::nullopt, true};

// What a termination achieved.
struct KillOutcome
{
    enum class Kind { terminated, forceKilled, refused, failed, stillRunning };

    Kind kind = Kind::stillRunning;
    double seconds = 0; // terminated, forceKilled: from the start until every target was gone
    QString message;    // refused, failed

    static KillOutcome terminated(double seconds) { return {Kind::terminated, seconds, {}}; }
    static KillOutcome forceKilled(double seconds) { return {Kind::forceKilled, seconds, {}}; }
    static KillOutcome refused();
    static KillOutcome failed(const QString &message) { return {Kind::failed, 0, message}; }
    static KillOutcome stillRunning() { return {Kind::stillRunning, 0, {}}; }

    bool isSuccess() const { return kind == Kind::terminated || kind == Kind::forceKilled; }
    // Nothing was sent: the process had gone before the termination began.
    bool wasAlreadyGone() const { return kind == Kind::terminated && seconds == 0; }

    friend bool operator==(const KillOutcome &, const KillOutcome &) = default;
};

namespace ProcessKiller {

inline constexpr int pollMilliseconds = 60;
inline constexpr int afterKillMilliseconds = 150;

// Runs on a thread pool of the killer's own, so that many long waits at once do not hold
// up other background work. The future always gets an outcome; nothing is thrown.
// `startTicks` is the exact start time the caller saw (a listener's `startTicks`): a
// process that no longer has it took over the pid since, so the one meant has gone and
// nothing is sent.
QFuture<KillOutcome> terminate(Pid pid, const KillOptions &options = {},
                               std::optional<quint64> startTicks = std::nullopt);

// Blocks until every termination begun so far has sent all it will send: it has ended,
// sent its SIGKILL at the deadline, or, without escalation, sent its first signal. At most
// the longest escalation delay among them. For the program's exit, so that quitting does
// not drop a kill that the user asked for.
void finishPending();

} // namespace ProcessKiller
} // namespace TideWardenKit
