/*
 * Shares a fixed table of child pids between normal code and a signal handler. The handler may
 * neither lock nor allocate, so the slots are atomics that install() allocates, with 0 for a free
 * slot. install() must therefore run before the first registerChild(). The pending signal is not
 * cleared, so each later check() throws again.
 */
#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

namespace Interrupt {

namespace {

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<int> pendingSignal{0};
std::unique_ptr<std::atomic<pid_t>[]> slots;
size_t slotCount = 0;

void onSignal(int signal)
{
    // A child that is started but not yet registered escapes the loop below; the stored signal
    // makes the next check() throw, and the unwinding ends that child.
    pendingSignal.store(signal);
    for (size_t i = 0; i < slotCount; ++i) {
        const pid_t pid = slots[i].load();
        if (pid > 0)
            ::kill(pid, SIGKILL);
    }
}

} // namespace

Interrupted::Interrupted(int signal)
    : std::runtime_error("interrupted by signal " + std::to_string(signal)), signal(signal)
{
}

void install(size_t capacity)
{
    // The table must be complete before sigaction() lets the handler read it.
    slots = std::make_unique<std::atomic<pid_t>[]>(capacity);
    slotCount = capacity;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: blocking waits return EINTR and look at the flag
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

void registerChild(pid_t pid)
{
    for (size_t i = 0; i < slotCount; ++i) {
        // Set anew for each slot, because a failed exchange overwrites it with the slot's value.
        pid_t empty = 0;
        if (slots[i].compare_exchange_strong(empty, pid))
            return;
    }
    // Every slot taken: the child cannot be guarded, so it must not live on.
    ::kill(pid, SIGKILL);
    throw std::runtime_error("too many children to guard");
}

void unregisterChild(pid_t pid)
{
    for (size_t i = 0; i < slotCount; ++i) {
        pid_t expected = pid;
        if (slots[i].compare_exchange_strong(expected, 0))
            return;
    }
}

void check()
{
    if (const int signal = pendingSignal.load())
        throw Interrupted(signal);
}

void dieOf(int signal)
{
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    // Reached only if raise() returns, for instance because the signal is blocked; SIGINT then
    // gives 130.
    std::_Exit(128 + signal);
}

} // namespace Interrupt
