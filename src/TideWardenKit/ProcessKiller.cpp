#include "ProcessKiller.h"

#include "ProcFs.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace TideWardenKit {

KillOutcome KillOutcome::refused()
{
    return {Kind::refused, 0, u"Refusing to kill this process."_s};
}

namespace ProcessKiller {

namespace {

// One process of the tree as it was pinned: its start time, and a pidfd that carries
// every signal to it and tells when it has gone, whoever takes its pid next.
struct Target
{
    Pid pid = 0;
    Pid parentPID = 0;
    quint64 startTicks = 0;
    ProcFs::UniqueFd pidfd;
};

struct Pinned
{
    std::optional<Target> target; // absent: the process has gone, or `error` is set
    int error = 0;                // errno of a pidfd that could not be opened for a live process
};

// True once the whole thread group has exited: reaped, or a zombie that its parent has
// not collected yet. A leader that ended with pthread_exit shows as a zombie in /proc
// while its other threads run on; its pidfd turns readable only when the last has gone.
bool hasExited(const ProcFs::UniqueFd &pidfd)
{
    pollfd entry{pidfd.get(), POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLIN | POLLHUP)) != 0;
}

// The /proc folder is opened before the pidfd, and its stat is read again afterwards:
// while the folder still reads with the same start time, the pid was never free, so
// the pidfd refers to this process and not to a successor.
Pinned pin(Pid pid)
{
    ProcFs::ProcessDir dir(pid);
    const auto before = dir.stat();
    if (!before)
        return {};
    ProcFs::UniqueFd pidfd(int(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd.isValid())
        return {std::nullopt, errno == ESRCH ? 0 : errno};
    const auto after = dir.stat();
    if (!after || after->startTicks != before->startTicks || hasExited(pidfd))
        return {};
    return {Target{pid, before->parentPID, before->startTicks, std::move(pidfd)}, 0};
}

bool isAlive(const Target &target)
{
    return !hasExited(target.pidfd);
}

bool anyAlive(const std::vector<Target> &targets)
{
    return std::any_of(targets.begin(), targets.end(), isAlive);
}

// 0, or the errno of the failed send.
int send(const Target &target, int signal)
{
    if (::syscall(SYS_pidfd_send_signal, target.pidfd.get(), signal, nullptr, 0) == 0)
        return 0;
    return errno;
}

// The descendants as they are now, each pinned; one whose parent is no longer in the
// tree when it is pinned is a stranger that took a listed pid, and is left out.
void appendDescendants(std::vector<Target> &targets)
{
    for (const Pid pid : ProcessInspector::descendants(targets.front().pid)) {
        Pinned pinned = pin(pid);
        if (!pinned.target)
            continue;
        const Pid parent = pinned.target->parentPID;
        if (std::any_of(targets.begin(), targets.end(),
                        [parent](const Target &t) { return t.pid == parent; }))
            targets.push_back(std::move(*pinned.target));
    }
}

void sleepFor(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

double secondsSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// The number of terminations that may still send a signal, for finishPending().
std::atomic<int> unsent{0};

// Counts one termination among those that may still send a signal, from its start until
// release() or the token's end.
class SendingToken
{
public:
    SendingToken() { unsent.fetch_add(1); }
    ~SendingToken() { release(); }
    SendingToken(const SendingToken &) = delete;
    SendingToken &operator=(const SendingToken &) = delete;

    void release()
    {
        if (std::exchange(m_counted, false) && unsent.fetch_sub(1) == 1)
            unsent.notify_all();
    }

private:
    bool m_counted = true;
};

KillOutcome run(Pid pid, const KillOptions &options, std::optional<quint64> startTicks,
                SendingToken &sending)
{
    if (pid < 2 || pid == ::getpid())
        return KillOutcome::refused();
    Pinned root = pin(pid);
    if (root.error != 0)
        return KillOutcome::failed(qt_error_string(root.error));
    if (!root.target || (startTicks && *startTicks != root.target->startTicks))
        return KillOutcome::terminated(0);

    // Elapsed time and deadline on the monotonic clock, so that a wall-clock jump
    // neither cuts the wait short nor stretches it.
    QElapsedTimer clock;
    clock.start();
    std::vector<Target> targets;
    targets.push_back(std::move(*root.target));
    if (options.includeChildren)
        appendDescendants(targets);

    // ESRCH: the process exited after it was pinned; the wait below then finds it gone.
    if (const int error = send(targets.front(), options.signal); error != 0 && error != ESRCH)
        return KillOutcome::failed(qt_error_string(error));
    std::vector<const Target *> signalled{&targets.front()};
    for (auto it = targets.begin() + 1; it != targets.end(); ++it) {
        if (send(*it, options.signal) == 0) // a child may already have gone
            signalled.push_back(&*it);
    }
    // A stopped process (Ctrl+Z, a debugger) keeps its signal pending until it runs
    // again; woken, it can act on it before the deadline.
    for (const Target *target : signalled)
        send(*target, SIGCONT);
    // Without escalation nothing more is sent. A forced kill's second SIGKILL round, for a
    // process that outlived the first, cannot do more than the first and is not waited for.
    if (!options.forceAfter)
        sending.release();

    const double deadline = options.forceAfter.value_or(KillOptions::waitWithoutEscalation);
    while (secondsSince(clock) < deadline) {
        if (!anyAlive(targets))
            return KillOutcome::terminated(secondsSince(clock));
        sleepFor(pollMilliseconds);
    }
    if (!options.forceAfter && options.signal != SIGKILL)
        return KillOutcome::stillRunning();
    for (const Target &target : targets) {
        if (isAlive(target))
            send(target, SIGKILL);
    }
    sending.release();
    sleepFor(afterKillMilliseconds);
    if (anyAlive(targets))
        return KillOutcome::failed(u"The process did not exit."_s);
    return KillOutcome::forceKilled(secondsSince(clock));
}

QThreadPool &pool()
{
    // Never destroyed: a termination that has sent all it will send must not hold up the
    // program's exit.
    static QThreadPool *const instance = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(32);
        return threads;
    }();
    return *instance;
}

} // namespace

QFuture<KillOutcome> terminate(Pid pid, const KillOptions &options,
                               std::optional<quint64> startTicks)
{
    // std::function needs a copyable callable; the promise and the token are move-only.
    auto promise = std::make_shared<QPromise<KillOutcome>>();
    auto sending = std::make_shared<SendingToken>(); // counted from now, before it runs
    QFuture<KillOutcome> future = promise->future();
    promise->start();
    pool().start([promise, sending, pid, options, startTicks] {
        promise->addResult(run(pid, options, startTicks, *sending));
        sending->release();
        promise->finish();
    });
    return future;
}

void finishPending()
{
    for (int count = unsent.load(); count != 0; count = unsent.load())
        unsent.wait(count);
}

} // namespace ProcessKiller
} // namespace TideWardenKit
