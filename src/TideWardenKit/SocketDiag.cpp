/*
 * Collects the machine's listening TCP sockets by inode, one address family at a time. Each family
 * is first asked for through a sock_diag netlink dump; when that cannot be completed, its text
 * table under /proc/net is parsed instead. Both routes keep only sockets in the listen state with
 * a nonzero port and inode, and both pass the raw address through the same decoder, so their
 * results have the same form. The two parsers work on plain buffers and open nothing themselves.
 */
#include "SocketDiag.h"

#include "ProcFs.h"

#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TideWardenKit::SocketDiag {

namespace {

constexpr int tcpListenState = TCP_LISTEN;

// `address` must point to 4 bytes in network order for AF_INET and to 16 for any other family,
// which the decoder treats as IPv6; `port` is already in host order.
SocketInfo socketFrom(int family, const void *address, Port port)
{
    const DecodedAddress decoded = decodeAddress(family, address);
    return SocketInfo{port, decoded.text, decoded.isIPv6, decoded.exposure};
}

// Sends one dump request for `family` and collects the replies. False when the kernel
// refuses or answers with an error, so that the caller can fall back.
bool dumpFamily(int fd, int family, ListeningSockets &into)
{
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    // The family doubles as the sequence number. Both dumps share one descriptor, so replies left
    // over from an abandoned IPv4 dump (2) are skipped while IPv6 (10) is read.
    const quint32 sequence = quint32(family);
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = sequence;
    message.request.sdiag_family = quint8(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    // A bit mask with one bit per state: TCP_LISTEN is 10, so this is 0x400 and the kernel filters
    // out connected sockets.
    message.request.idiag_states = 1u << tcpListenState;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel),
                 sizeof kernel) != ssize_t(sizeof message))
        return false;

    // Large enough for many replies per receive; aligned for the headers read from it.
    std::vector<nlmsghdr> buffer(64 * 1024 / sizeof(nlmsghdr));
    const size_t bufferBytes = size_t(buffer.size()) * sizeof(nlmsghdr);
    for (;;) {
        sockaddr_nl sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t received = ::recvfrom(fd, buffer.data(), bufferBytes, 0,
                                            reinterpret_cast<sockaddr *>(&sender), &senderLength);
        if (received < 0 && errno == EINTR)
            continue;
        // Sockets inserted by earlier receives stay in `into`; the caller has to discard them.
        if (received <= 0)
            return false;
        if (sender.nl_pid != 0)
            continue; // only the kernel answers a dump
        switch (readDumpReplies(buffer.data(), size_t(received), sequence, into)) {
        case DumpProgress::more:
            continue;
        case DumpProgress::done:
            return true;
        case DumpProgress::failed:
            return false;
        }
    }
}

// The whole text must be hex digits that fit 32 bits: "0A" gives 10, while an empty text or "0A:"
// fails.
bool parseHexWord(std::string_view hex, quint32 &out)
{
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), out, 16);
    return error == std::errc() && end == hex.data() + hex.size();
}

// One row: "sl local_address rem_address st tx:rx tr:tm retrnsmt uid timeout inode ...".
void parseRow(std::string_view row, bool ipv6, ListeningSockets &into)
{
    // The inode is the tenth field, index 9; a row with fewer fields is dropped.
    std::string_view fields[10];
    int count = 0;
    while (count < 10) {
        const size_t start = row.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return;
        row.remove_prefix(start);
        const size_t end = std::min(row.find(' '), row.size());
        fields[count++] = row.substr(0, end);
        row.remove_prefix(end);
    }
    quint32 state = 0;
    if (!parseHexWord(fields[3], state) || state != quint32(tcpListenState))
        return;
    const std::string_view local = fields[1];
    const size_t colon = local.find(':');
    const size_t addressDigits = ipv6 ? 32 : 8;
    quint32 port = 0;
    quint64 inode = 0;
    // In "0100007F:1F90" the colon stands at 8 and the port is 0x1F90, 8080. Checking the colon's
    // place first guarantees that the address has all its digits.
    if (colon != addressDigits || !parseHexWord(local.substr(colon + 1), port) || port == 0 ||
        port > 0xffff)
        return;
    const auto [end, error] =
        std::from_chars(fields[9].data(), fields[9].data() + fields[9].size(), inode);
    if (error != std::errc() || end != fields[9].data() + fields[9].size() || inode == 0)
        return;
    // The kernel prints each 32-bit word of the address as a host-order number.
    quint32 words[4] = {};
    // Storing each number in host order restores the network bytes: on a little-endian machine
    // "0100007F" becomes 7F 00 00 01, 127.0.0.1. IPv4 takes one round, IPv6 four.
    for (size_t word = 0; word < addressDigits / 8; ++word) {
        if (!parseHexWord(local.substr(word * 8, 8), words[word]))
            return;
    }
    into.insert(inode, socketFrom(ipv6 ? AF_INET6 : AF_INET, words, Port(port)));
}

void readProcNetTcp(bool ipv6, ListeningSockets &into)
{
    const auto table =
        ProcFs::readAll(ProcFs::root(), ipv6 ? "net/tcp6" : "net/tcp", 64 * 1024 * 1024);
    if (table)
        parseProcNetTcp(*table, ipv6, into);
}

} // namespace

ListeningSockets listeningSockets()
{
    ListeningSockets sockets;
    const ProcFs::UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    for (const bool ipv6 : {false, true}) {
        ListeningSockets family;
        if (!fd.isValid() || !dumpFamily(fd.get(), ipv6 ? AF_INET6 : AF_INET, family)) {
            // A dump may fail halfway; its partial results go before the table is read, so the two
            // sources never mix within a family.
            family.clear();
            readProcNetTcp(ipv6, family);
        }
        sockets.insert(family);
    }
    return sockets;
}

DecodedAddress decodeAddress(int family, const void *address)
{
    char text[INET6_ADDRSTRLEN] = {};
    DecodedAddress decoded;
    if (family == AF_INET) {
        ::inet_ntop(AF_INET, address, text, sizeof text);
        decoded.text = QString::fromLatin1(text);
        const auto *bytes = static_cast<const unsigned char *>(address);
        const bool wildcard = bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
        decoded.exposure = wildcard          ? Exposure::allInterfaces()
                           : bytes[0] == 127 ? Exposure::loopback()
                                             : Exposure::specific(decoded.text);
        return decoded;
    }
    ::inet_ntop(AF_INET6, address, text, sizeof text);
    decoded.text = QString::fromLatin1(text);
    decoded.isIPv6 = true;
    // Comparing text works because inet_ntop writes these two addresses in their shortest form.
    decoded.exposure = decoded.text == QLatin1String("::")    ? Exposure::allInterfaces()
                       : decoded.text == QLatin1String("::1") ? Exposure::loopback()
                                                              : Exposure::specific(decoded.text);
    return decoded;
}

DumpProgress readDumpReplies(const void *replies, size_t bytes, quint32 sequence,
                             ListeningSockets &into)
{
    // Signed on purpose: NLMSG_NEXT subtracts the padded length, which can take the count below
    // zero after the last message, and NLMSG_OK must then stop.
    int remaining = int(std::min<size_t>(bytes, std::numeric_limits<int>::max()));
    for (auto *header = static_cast<const nlmsghdr *>(replies); NLMSG_OK(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
        if (header->nlmsg_seq != sequence)
            continue;
        if (header->nlmsg_type == NLMSG_DONE)
            return DumpProgress::done;
        if (header->nlmsg_type == NLMSG_ERROR)
            return DumpProgress::failed;
        // The length is checked before the payload is read as an inet_diag_msg, so a short message
        // is skipped.
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            continue;
        const auto *diag = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
        const Port port = ntohs(diag->id.idiag_sport);
        if (diag->idiag_state != tcpListenState || port == 0 || diag->idiag_inode == 0)
            continue;
        into.insert(diag->idiag_inode, socketFrom(diag->idiag_family, diag->id.idiag_src, port));
    }
    // The buffer ended without a closing message, so the dump continues in the next receive.
    return DumpProgress::more;
}

void parseProcNetTcp(QByteArrayView table, bool ipv6, ListeningSockets &into)
{
    std::string_view rest(table.data(), size_t(table.size()));
    bool header = true;
    while (!rest.empty()) {
        // Clamping handles a last line without a newline; the first line holds column titles and
        // is skipped.
        const size_t end = std::min(rest.find('\n'), rest.size());
        if (!header)
            parseRow(rest.substr(0, end), ipv6, into);
        header = false;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
}

} // namespace TideWardenKit::SocketDiag
