// Reproduces a pid taken over within the same second, in a pid namespace of its own where
// the next pid can be chosen. Runs as that namespace's first process, as root:
//   unshare --pid --fork --mount-proc tw_pid_reuse
// A process "A" is started and its start time read as a scan would, then it is stopped
// and reaped; a newcomer "B" takes A's pid in the same second (but a later clock tick),
// and A's pid is terminated with A's start time. Prints "OUTCOME KIND SECONDS", KIND being
// the outcome's case number, and "NEWCOMER alive" or "NEWCOMER signalled". Exits 77 with
// the reason on stderr when the situation cannot be set up here.
#include "ProcessInspector.h"
#include "ProcessKiller.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr pid_t chosen = 100;

// A child that waits for a signal, started under the pid `chosen`; -1 when it got another.
pid_t startAtChosenPid()
{
    FILE *last = std::fopen("/proc/sys/kernel/ns_last_pid", "w");
    if (!last || std::fprintf(last, "%d", chosen - 1) < 0 || std::fclose(last) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;)
            ::pause();
    }
    if (child == chosen)
        return child;
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return -1;
}

void stop(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

int main()
{
    using namespace TideWardenKit;
    if (::getpid() != 1) {
        std::fprintf(stderr, "not the first process of a pid namespace\n");
        return 77;
    }
    // Start times are whole clock ticks; one second has many of them, so a few tries
    // find A and B in the same second but on different ticks.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const pid_t first = startAtChosenPid();
        const auto scanned = first > 0 ? ProcessInspector::bsdInfo(first) : std::nullopt;
        if (!scanned) {
            std::fprintf(stderr, "cannot choose the next pid (ns_last_pid)\n");
            return 77;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stop(first);
        const pid_t newcomer = startAtChosenPid();
        const auto info = newcomer > 0 ? ProcessInspector::bsdInfo(newcomer) : std::nullopt;
        if (!info) {
            std::fprintf(stderr, "the newcomer did not get the pid\n");
            return 77;
        }
        if (info->startSeconds != scanned->startSeconds ||
            info->startTicks == scanned->startTicks) {
            stop(newcomer);
            continue;
        }
        const KillOutcome outcome =
            ProcessKiller::terminate(chosen, {}, scanned->startTicks).result();
        std::printf("OUTCOME %d %.1f\n", int(outcome.kind), outcome.seconds);
        int status = 0;
        const bool signalled = ::waitpid(newcomer, &status, WNOHANG) == newcomer;
        std::printf("NEWCOMER %s\n", signalled ? "signalled" : "alive");
        if (!signalled)
            stop(newcomer);
        return 0;
    }
    std::fprintf(stderr, "no two starts within one second\n");
    return 77;
}
