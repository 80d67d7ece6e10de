/*
 * Puts the caller into a new network namespace and switches loopback on there, giving the first
 * failure back as text.
 */
#include "PrivateNetwork.h"

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

QString enterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return u"unshare(CLONE_NEWNET): %1"_s.arg(QString::fromLocal8Bit(strerror(errno)));
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // Reading the flags before adding IFF_UP keeps the others as they are, and && skips the later
    // calls after a failure.
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0)
        ::close(fd);
    return up ? QString() : u"cannot bring the loopback interface up"_s;
}
