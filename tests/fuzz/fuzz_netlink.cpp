// One received batch of NETLINK_SOCK_DIAG dump replies, read as the dump reads it. The
// first byte is the request's sequence number (the dump uses the address family).

#include "FuzzInput.h"
#include "SocketDiag.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>

#include <vector>

using namespace TideWardenKit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArrayView input = Fuzz::bytes(data, size);
    const quint32 sequence = Fuzz::take<quint8>(input);
    // Received into a buffer aligned for the headers, as the dump receives.
    std::vector<nlmsghdr> buffer(size_t(input.size()) / sizeof(nlmsghdr) + 1);
    std::memcpy(buffer.data(), input.data(), size_t(input.size()));
    SocketDiag::ListeningSockets sockets;
    SocketDiag::readDumpReplies(buffer.data(), size_t(input.size()), sequence, sockets);
    // Every socket came from one whole reply message.
    FUZZ_REQUIRE(size_t(sockets.size()) * NLMSG_LENGTH(sizeof(inet_diag_msg)) <=
                 size_t(input.size()));
    for (auto socket = sockets.begin(); socket != sockets.end(); ++socket)
        FUZZ_REQUIRE(socket.key() != 0 && socket->port != 0 && !socket->address.isEmpty());
    return 0;
}
