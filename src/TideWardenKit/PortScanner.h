#pragma once

// Turns the process table into the list of listening TCP endpoints that everything else
// shows and acts on. A scan is one synchronous call without state: it asks the kernel
// once for every listening socket, finds the processes that hold them through their fd
// links, and reads the remaining facts only for those processes, once each. On a machine
// with many descriptors the fd links are read on a few helper threads, which are done
// before the call returns.

#include "DockerMap.h"
#include "Models.h"
#include "ProjectResolver.h"

namespace TideWardenKit {

struct ScanOptions
{
    bool currentUserOnly = true;
    QStringList projectFolders;
    QStringList markers = ProjectResolver::enabledDefaultMarkers(); // in priority order
    bool detectFromWorkingDirectory = true;
    bool mergeSockets = true;
    bool gitBranch = true;
    bool dockerCompose = true;

    friend bool operator==(const ScanOptions &, const ScanOptions &) = default;
};

namespace PortScanner {

// Every listener, sorted by port, then pid, then address.
QList<ListeningPort> scan(const ScanOptions &options);
QList<ListeningPort> scan(bool currentUserOnly);

// Who listens on a port just now, read afresh from the kernel's socket table rather than
// from a scan that may be seconds old.
struct PortHolding
{
    bool held = false;      // some process listens on the port, on any address
    bool byProcess = false; // the process asked about holds one of those sockets
};
// `pid` 0 asks about nobody in particular. With `startTicks`, a process under `pid` that
// started at another time is not the one asked about.
PortHolding holding(Port port, Pid pid = 0, std::optional<quint64> startTicks = std::nullopt);

// The socket that stands for its port when sockets are merged: all interfaces before a
// specific address before loopback, then IPv4 before IPv6, then by address text.
// `group` must not be empty.
SocketInfo representative(const QList<SocketInfo> &group);

// The listeners of one process: `prototype` carries the process facts, `sockets` its
// listening sockets in any order.
QList<ListeningPort> listenersOf(const ListeningPort &prototype, QList<SocketInfo> sockets,
                                 bool mergeSockets);

// Names the Docker-like listeners on a port of `containers` after their container:
// framework "Docker", the container's name, and its Compose project as the project.
void attachContainers(QList<ListeningPort> &listeners, const ContainerMap &containers);

// Stable sort by port, then pid, then address text.
void sortListeners(QList<ListeningPort> &listeners);

} // namespace PortScanner
} // namespace TideWardenKit
