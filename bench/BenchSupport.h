#pragma once

// What both benchmarks share: spreads of repeated measurements, targets, the machine
// checks that size the load, and number formatting.

#include <QJsonObject>

#include <string>
#include <vector>

struct Spread
{
    double median = 0, q1 = 0, q3 = 0, min = 0, max = 0;
};

// Linear interpolation between the nearest ranks of an ascending list.
double quantile(const std::vector<double> &sorted, double q);
Spread spreadOf(std::vector<double> values);
QJsonObject toJson(const Spread &spread);

struct Target
{
    const char *name;
    double value;
    double limit;
    bool measured;
    bool met() const { return measured && value <= limit; }
};

struct LoadConfig;
// The load as the benchmarks' JSON line names it; `sockets` is what it listens on.
QJsonObject toJson(const LoadConfig &load, size_t sockets);

// True when this machine can bind an IPv6 loopback socket.
bool hasIPv6();
// Room for the load's descriptors in every load process.
void raiseDescriptorLimit(int descriptors);

std::string format(double value, int decimals = 2);
// a / b, or 0 where b is not positive.
double ratio(double a, double b);
