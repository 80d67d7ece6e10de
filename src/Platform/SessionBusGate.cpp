#include "SessionBusGate.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QScopeGuard>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace TideWarden::Platform::SessionBusGate {
namespace {

constexpr const char *addressVariable = "DBUS_SESSION_BUS_ADDRESS";

struct LocalSocket
{
    QByteArray name;
    // In the abstract namespace rather than a path in the file system.
    bool abstract = false;
};

// The local sockets that a bus address list names, in the order a client tries them.
// Without an address, the client looks for "bus" in the user's runtime folder.
std::vector<LocalSocket> sessionSockets()
{
    if (!qEnvironmentVariableIsSet(addressVariable)) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return {};
        return {{runtime + "/bus", false}};
    }
    std::vector<LocalSocket> sockets;
    for (const QByteArray &entry : qgetenv(addressVariable).split(';')) {
        if (!entry.startsWith("unix:"))
            continue;
        for (const QByteArray &pair : entry.mid(5).split(',')) {
            const qsizetype equals = pair.indexOf('=');
            if (equals < 0)
                continue;
            const QByteArray key = pair.left(equals);
            if (key == "path" || key == "abstract")
                sockets.push_back(
                    {QByteArray::fromPercentEncoding(pair.mid(equals + 1)), key == "abstract"});
        }
    }
    return sockets;
}

enum class Answer {
    // Nobody takes connections there: a client fails at once, or tries the next address.
    unreachable,
    // Connected, and nothing came back in time.
    silent,
    awake,
};

Answer ask(const LocalSocket &socket, const QDeadlineTimer &deadline)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::size_t offset = socket.abstract ? 1 : 0;
    const auto nameLength = std::size_t(socket.name.size());
    if (offset + nameLength >= sizeof address.sun_path)
        return Answer::unreachable;
    std::memcpy(address.sun_path + offset, socket.name.constData(), nameLength);
    const auto addressLength = socklen_t(offsetof(sockaddr_un, sun_path) + offset + nameLength);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Answer::unreachable;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), addressLength) != 0)
        // A full backlog: the daemon has stopped taking connections off it.
        return errno == EAGAIN ? Answer::silent : Answer::unreachable;

    // Every client opens with a NUL byte; AUTH without a mechanism asks for the list of
    // mechanisms, which the daemon answers at once with REJECTED and the list.
    static constexpr char opening[] = "\0AUTH\r\n";
    constexpr auto openingLength = sizeof opening - 1;
    if (::send(fd, opening, openingLength, MSG_NOSIGNAL) != ssize_t(openingLength))
        return Answer::unreachable;
    pollfd reply = {fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&reply, 1, int(deadline.remainingTime()));
        // An answer, or a daemon that hung up: either way a client will not wait there.
        if (ready > 0)
            return Answer::awake;
        if (ready == 0)
            return Answer::silent;
        if (errno != EINTR)
            return Answer::unreachable;
    }
}

// Qt makes the process's session connection once and keeps it, also when it failed. Made
// while the address names a socket that refuses every connection, it fails at once and
// stays failed for the run. Then the user's address is put back for the programs this
// one starts.
void closeSessionConnection()
{
    const bool wasSet = qEnvironmentVariableIsSet(addressVariable);
    const QByteArray address = qgetenv(addressVariable);
    qputenv(addressVariable, "unix:path=/dev/null");
    QDBusConnection::sessionBus();
    if (wasSet)
        qputenv(addressVariable, address);
    else
        qunsetenv(addressVariable);
}

} // namespace

bool closeIfSilent(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (const LocalSocket &socket : sessionSockets()) {
        switch (ask(socket, deadline)) {
        case Answer::unreachable:
            continue;
        case Answer::silent:
            closeSessionConnection();
            return true;
        case Answer::awake:
            return false;
        }
    }
    return false;
}

} // namespace TideWarden::Platform::SessionBusGate
