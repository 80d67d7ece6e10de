#pragma once

// The listening TCP sockets of this network namespace, by socket inode: one
// NETLINK_SOCK_DIAG dump per address family, or /proc/net/tcp and tcp6 where netlink
// is refused.

#include "Models.h"

#include <QByteArrayView>
#include <QHash>

namespace TideWardenKit::SocketDiag {

using ListeningSockets = QHash<quint64, SocketInfo>;

ListeningSockets listeningSockets();

struct DecodedAddress
{
    QString text;
    Exposure exposure;
    bool isIPv6 = false;
};
// `address` points at 4 (AF_INET) or 16 (AF_INET6) bytes in network byte order.
DecodedAddress decodeAddress(int family, const void *address);

// What one received batch of dump replies says about the dump.
enum class DumpProgress { more, done, failed };
// Adds the listening sockets of the replies to the dump request `sequence` in one
// received batch of `bytes` bytes to `into`. `replies` must be aligned like a netlink
// message header.
DumpProgress readDumpReplies(const void *replies, size_t bytes, quint32 sequence,
                             ListeningSockets &into);

// Parses the LISTEN rows of /proc/net/tcp (or tcp6 when `ipv6` is set) into `into`.
void parseProcNetTcp(QByteArrayView table, bool ipv6, ListeningSockets &into);

} // namespace TideWardenKit::SocketDiag
