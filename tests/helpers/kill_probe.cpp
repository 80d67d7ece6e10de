// Runs one termination the way an unprivileged user would. When started as root it first
// drops to the user "nobody" (uid and gid 65534), so that a target the test started as
// root belongs to another user. Usage: tw_kill_probe PID
// Prints the outcome as "KIND message", KIND being the outcome's case number.
#include "ProcessKiller.h"

#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    constexpr uid_t nobody = 65534;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
        std::perror("dropping privileges");
        return 2;
    }
    const auto outcome = TideWardenKit::ProcessKiller::terminate(std::atoi(argv[1]), {}).result();
    std::printf("%d %s\n", int(outcome.kind), outcome.message.toUtf8().constData());
    return 0;
}
