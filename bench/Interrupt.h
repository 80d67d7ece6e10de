#pragma once

// Ctrl-C, SIGTERM, SIGHUP and SIGQUIT must not leave the synthetic load behind. The
// handler kills every registered child at once (kill is async-signal-safe) and records
// the signal; the benchmark notices it at its next check, unwinds through its cleanup
// (reaping the children, removing the temporary folders) and then dies of the same
// signal.
//
// A child is unregistered before it is reaped, so that the handler never signals a pid
// that the kernel may already have handed to somebody else.

#include <stdexcept>
#include <sys/types.h>

namespace Interrupt {

struct Interrupted : std::runtime_error
{
    explicit Interrupted(int signal);
    int signal;
};

// Installs the handlers; room for `capacity` registered children at a time.
void install(size_t capacity);
void registerChild(pid_t pid);
void unregisterChild(pid_t pid);
// Throws Interrupted when a signal has arrived.
void check();
// Restores the default action of `signal` and raises it again.
[[noreturn]] void dieOf(int signal);

} // namespace Interrupt
