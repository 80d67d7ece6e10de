/*
 * Summarizes repeated measurements as quartiles, turns them and the load's settings into JSON, and
 * checks what the machine allows. spreadOf() sorts its own copy of the values and takes the
 * quartiles from quantile(), which expects ascending input. The functions share no state, but
 * raiseDescriptorLimit() changes the limit of the whole process, and children started later
 * inherit it.
 */
#include "BenchSupport.h"

#include "SyntheticLoad.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

double quantile(const std::vector<double> &sorted, double q)
{
    if (sorted.empty())
        return 0;
    // q must lie between 0 and 1. The rank may fall between two values: for 1, 2, 3, 4 and q =
    // 0.25 it is 0.75, which gives 1 + (2 - 1) * 0.75 = 1.75.
    const double at = q * double(sorted.size() - 1);
    const size_t low = size_t(at);
    // With q = 1, low is already the last index, so high must not go past it.
    const size_t high = std::min(low + 1, sorted.size() - 1);
    return sorted[low] + (sorted[high] - sorted[low]) * (at - double(low));
}

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75), values.front(),
            values.back()};
}

QJsonObject toJson(const Spread &spread)
{
    return {{u"median"_s, spread.median},
            {u"q1"_s, spread.q1},
            {u"q3"_s, spread.q3},
            {u"min"_s, spread.min},
            {u"max"_s, spread.max}};
}

QJsonObject toJson(const LoadConfig &load, size_t sockets)
{
    return {{u"shape"_s, QString::fromStdString(load.shape)},
            {u"processes"_s, load.processes},
            {u"descriptors"_s, load.descriptors},
            {u"crowded"_s, load.crowded},
            {u"listeners"_s, qint64(sockets)}};
}

bool hasIPv6()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    // The socket alone proves too little, as a kernel with IPv6 may still lack the ::1 address.
    // Port 0 lets the kernel pick a free port.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

void raiseDescriptorLimit(int descriptors)
{
    rlimit limit = {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t wanted = rlim_t(descriptors) + 64;
    if (limit.rlim_cur >= wanted)
        return;
    // The 64 spare descriptors are optional: for 200 descriptors a hard limit of 230 is accepted,
    // while one of 150 throws.
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < rlim_t(descriptors))
        throw std::runtime_error("the descriptor limit (ulimit -n) is below --descriptors");
}

std::string format(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}
