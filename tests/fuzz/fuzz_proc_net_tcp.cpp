// /proc/net/tcp and tcp6 tables. The first byte picks the table (odd: tcp6).

#include "FuzzInput.h"
#include "SocketDiag.h"

#include <arpa/inet.h>

using namespace TideWardenKit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArrayView table = Fuzz::bytes(data, size);
    const bool ipv6 = Fuzz::take<quint8>(table) % 2 == 1;
    SocketDiag::ListeningSockets sockets;
    SocketDiag::parseProcNetTcp(table, ipv6, sockets);
    // At most one socket per row, the header row excluded.
    FUZZ_REQUIRE(sockets.size() <= table.count('\n'));
    for (auto socket = sockets.begin(); socket != sockets.end(); ++socket) {
        FUZZ_REQUIRE(socket.key() != 0 && socket->port != 0);
        FUZZ_REQUIRE(socket->isIPv6 == ipv6);
        unsigned char address[16];
        FUZZ_REQUIRE(::inet_pton(ipv6 ? AF_INET6 : AF_INET, socket->address.toLatin1().constData(),
                                 address) == 1);
    }
    return 0;
}
