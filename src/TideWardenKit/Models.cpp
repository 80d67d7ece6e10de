/*
 * Turns scanned listeners into display text, judges from port, process name and arguments what
 * kind of server each one is, and hashes the value types. The judgements read stored fields alone
 * and ask nothing of the system. Each hash passes its seed from field to field and takes in just
 * what the defaulted equality compares, so equal values hash equally.
 */
#include "Models.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace TideWardenKit {

namespace {

constexpr auto inspectorSwitch = QLatin1String("--inspect");
constexpr Port inspectorPort = 9229;

// Ports whose usual servers speak something other than HTTP.
constexpr std::array<Port, 11> nonHTTPPorts = {3306, 5432, 6379, 27017, 11211, 9042,
                                               5672, 1433, 2181, 9092,  1025};

bool hasInspectorArgument(const QStringList &arguments)
{
    // A prefix match, so "--inspect=9230" and "--inspect-brk" count too.
    return std::any_of(arguments.begin(), arguments.end(), [](const QString &argument) {
        return argument.startsWith(inspectorSwitch);
    });
}

bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    return std::any_of(needles.begin(), needles.end(),
                       [&](const char *needle) { return text.contains(QLatin1String(needle)); });
}

} // namespace

QString Exposure::label() const
{
    switch (kind) {
    case Kind::loopback:
        return u"localhost"_s;
    case Kind::allInterfaces:
        return u"all interfaces"_s;
    case Kind::specific:
        break;
    }
    return address;
}

size_t qHash(const Exposure &exposure, size_t seed)
{
    return qHashMulti(seed, int(exposure.kind), exposure.address);
}

QString SocketInfo::display() const
{
    const QString portText = QString::number(port);
    return isIPv6 ? u'[' + address + u"]:"_s + portText : address + u':' + portText;
}

QString SocketInfo::family() const
{
    return isIPv6 ? u"TCP · IPv6"_s : u"TCP · IPv4"_s;
}

size_t qHash(const SocketInfo &socket, size_t seed)
{
    return qHashMulti(seed, socket.port, socket.address, socket.isIPv6, socket.exposure);
}

size_t qHash(const Project &project, size_t seed)
{
    seed = qHashMulti(seed, project.name, project.root);
    // Presence is hashed as well, so an absent marker and an empty one feed in differently.
    seed = qHashOptional(project.marker, seed);
    return qHashOptional(project.gitBranch, seed);
}

size_t qHash(const Protection &protection, size_t seed)
{
    return qHashMulti(seed, protection.title(), protection.advice());
}

QString ListeningPort::id() const
{
    // An IPv6 address adds colons of its own, as in "412:3000:::1", so only the first two separate
    // fields.
    return QString::number(pid) + u':' + QString::number(port) + u':' + address;
}

bool ListeningPort::isInspector() const
{
    // The arguments belong to the whole process, so with the switch every port it listens on
    // counts, not 9229 alone.
    return port == inspectorPort || hasInspectorArgument(arguments);
}

bool ListeningPort::isDocker() const
{
    const QString name = processName.toLower();
    // The name is lower-cased, so the texts compared with it must be lower-case too.
    return name.startsWith(QLatin1String("com.docker")) ||
           containsAny(name, {"orbstack", "vpnkit"}) ||
           // Linux holds published container ports in these helpers.
           name == QLatin1String("docker-proxy") || name == QLatin1String("rootlesskit") ||
           name == QLatin1String("rootlessport");
}

bool ListeningPort::isLikelyHTTP() const
{
    if (isInspector())
        return false;
    if (std::find(nonHTTPPorts.begin(), nonHTTPPorts.end(), port) != nonHTTPPorts.end())
        return false;
    // An unknown server counts as HTTP. The name catches a database on an unlisted port:
    // "postgres" on 6000 passes the port list and is refused here.
    return !containsAny(processName.toLower(),
                        {"postgres", "mysqld", "mongod", "redis-server", "memcached", "beam.smp"});
}

QList<Port> ListeningPort::allPorts() const
{
    QList<Port> ports{port};
    for (const SocketInfo &socket : sockets)
        ports.append(socket.port);
    // Sorting first brings equal ports together, as unique drops only neighbours: port 3000 with
    // sockets on 3000, 3000 and 9229 gives {3000, 9229}.
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

size_t qHash(const ListeningPort &l, size_t seed)
{
    seed = qHashMulti(seed, l.port, l.address, l.exposure, l.pid, l.parentPID, l.parentName,
                      l.userName, l.processName, l.executablePath, l.arguments);
    for (const auto *optionalText :
         {&l.workingDirectory, &l.framework, &l.frameworkVersion, &l.detectedBy, &l.containerName})
        seed = qHashOptional(*optionalText, seed);
    seed = qHashOptional(l.project, seed);
    seed = qHashOptional(l.startedAt, seed);
    seed = qHashOptional(l.startTicks, seed);
    seed = qHashOptional(l.protection, seed);
    return qHashMulti(seed, l.sockets);
}

size_t qHash(const PortConflict &c, size_t seed)
{
    seed = qHashMulti(seed, c.port, c.holderName, c.holderPID);
    seed = qHashOptional(c.holderFolder, seed);
    return qHashMulti(seed, c.challengerName, c.challengerPID);
}

} // namespace TideWardenKit
