#pragma once

// The plain values that a scan produces and everything after it reads: one listening
// TCP endpoint of one process, its sockets, where it listens, its project folder and
// why it must not be stopped. All are copied freely and compare and hash over every
// stored field, so two scans of an unchanged machine give equal lists.

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace TideWardenKit {

using Pid = qint32;
using Uid = quint32;
using Port = quint16;

template <typename T> size_t qHashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHash(false, seed);
}

// Where a socket listens: loopback only, the wildcard address, or one specific address.
struct Exposure
{
    enum class Kind { loopback, allInterfaces, specific };

    Kind kind = Kind::loopback;
    QString address; // the bound address; set for `specific` only

    static Exposure loopback() { return {Kind::loopback, {}}; }
    static Exposure allInterfaces() { return {Kind::allInterfaces, {}}; }
    static Exposure specific(const QString &address) { return {Kind::specific, address}; }

    QString label() const;
    friend bool operator==(const Exposure &, const Exposure &) = default;
};
size_t qHash(const Exposure &exposure, size_t seed = 0);

struct SocketInfo
{
    Port port = 0;
    QString address;
    bool isIPv6 = false;
    Exposure exposure;

    QString display() const;
    QString family() const;
    friend bool operator==(const SocketInfo &, const SocketInfo &) = default;
};
size_t qHash(const SocketInfo &socket, size_t seed = 0);

struct Project
{
    QString name;
    QString root;
    std::optional<QString> marker;
    std::optional<QString> gitBranch;

    friend bool operator==(const Project &, const Project &) = default;
};
size_t qHash(const Project &project, size_t seed = 0);

class Protection;
namespace ProjectResolver {
std::optional<Protection> protection(const QString &processName, const QString &executablePath,
                                     Port port);
}

// Why a listener must not be stopped. Only the engine's protection table creates these.
class Protection
{
public:
    const QString &title() const { return m_title; }
    const QString &advice() const { return m_advice; }
    friend bool operator==(const Protection &, const Protection &) = default;

private:
    Protection(QString title, QString advice)
        : m_title(std::move(title)), m_advice(std::move(advice))
    {
    }
    friend std::optional<Protection> ProjectResolver::protection(const QString &, const QString &,
                                                                 Port);

    QString m_title;
    QString m_advice;
};
size_t qHash(const Protection &protection, size_t seed = 0);

enum class PortCategory { project, service };

struct ListeningPort
{
    Port port = 0;
    QString address;
    Exposure exposure;
    Pid pid = 0;
    Pid parentPID = 0;
    QString parentName;
    QString userName;
    QString processName;
    QString executablePath;
    QStringList arguments;
    std::optional<QString> workingDirectory;
    std::optional<Project> project;
    std::optional<QString> framework;
    std::optional<QString> frameworkVersion;
    std::optional<QString> detectedBy;
    std::optional<QDateTime> startedAt; // whole seconds, for display
    // The exact start in clock ticks since boot: tells the process from one that took over
    // its pid later, also within the same second.
    std::optional<quint64> startTicks;
    std::optional<Protection> protection;
    QList<SocketInfo> sockets;
    std::optional<QString> containerName;

    // "pid:port:address", the listener's identity in lists and routes (not its equality).
    QString id() const;
    PortCategory category() const
    {
        return project ? PortCategory::project : PortCategory::service;
    }
    bool canKill() const { return !protection.has_value(); }
    bool isInspector() const;
    bool isDocker() const;
    bool isLikelyHTTP() const;
    QList<Port> allPorts() const;

    friend bool operator==(const ListeningPort &, const ListeningPort &) = default;
};
size_t qHash(const ListeningPort &listener, size_t seed = 0);

// A server just started on a port that another project's listener holds.
struct PortConflict
{
    Port port = 0;
    QString holderName;
    Pid holderPID = 0;
    std::optional<QString> holderFolder; // project root, else working directory
    QString challengerName;              // project name, else process name
    Pid challengerPID = 0;

    friend bool operator==(const PortConflict &, const PortConflict &) = default;
};
size_t qHash(const PortConflict &conflict, size_t seed = 0);

// CPU share and resident memory of a process at one sample.
struct ProcessStats
{
    // Percent of one core since the previous sample of the process; absent on the first.
    std::optional<double> cpuPercent;
    quint64 memoryBytes = 0; // resident

    friend bool operator==(const ProcessStats &, const ProcessStats &) = default;
};

} // namespace TideWardenKit
