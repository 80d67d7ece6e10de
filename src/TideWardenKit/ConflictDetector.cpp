/*
 * Matches young processes of the current user against the listeners that hold the ports they ask
 * for. attempts() builds a port-to-holder map first and returns at once when it is empty, before
 * it walks the process list. For each process it drops what it can by pid, owner and age, then
 * reads the arguments and environment, and describes the process once a port it asks for is found
 * held. The map points into the caller's listener list, so that list must stay unchanged during
 * the call.
 */
#include "ConflictDetector.h"

#include "PortNumber.h"
#include "ProcFs.h"
#include "ProjectResolver.h"

#include <QDateTime>
#include <QDir>

#include <unistd.h>

namespace TideWardenKit {

using namespace Qt::StringLiterals;

namespace ConflictDetector {

namespace {

// A command line writes port 0 as "-0" too.
std::optional<Port> portText(QStringView text)
{
    return PortNumber::parse(text, {.minusBeforeZero = true});
}

// Looks at one argument and, for a detached option, the one after it. A form whose number does not
// parse falls through to the next form, so "-p" before a word gives no port here.
std::optional<Port> portOfArgument(const QStringList &args, qsizetype index)
{
    const QString &arg = args[index];
    if (arg == "-p"_L1 || arg == "--port"_L1 || arg == "-P"_L1) {
        if (index + 1 < args.size()) {
            if (const auto port = portText(args[index + 1]))
                return port;
        }
    }
    if (arg.startsWith("--port="_L1)) {
        // 7 is the length of "--port=".
        if (const auto port = portText(QStringView(arg).mid(7)))
            return port;
    }
    if (arg.startsWith("-p"_L1) && arg.size() > 2) {
        if (const auto port = portText(QStringView(arg).mid(2)))
            return port;
    }
    const qsizetype colon = arg.lastIndexOf(u':');
    if (colon >= 0 && (arg.startsWith("127."_L1) || arg.startsWith("0.0.0.0"_L1) ||
                       arg.startsWith("localhost"_L1)))
        return portText(QStringView(arg).mid(colon + 1));
    return std::nullopt;
}

// For each watched port, the first listener that holds it.
QHash<Port, const ListeningPort *> holdersOf(const QSet<Port> &watched,
                                             const QList<ListeningPort> &listeners)
{
    QHash<Port, const ListeningPort *> holders;
    for (const ListeningPort &listener : listeners) {
        if (watched.contains(listener.port) && !holders.contains(listener.port))
            holders.insert(listener.port, &listener);
    }
    return holders;
}

// A start time of 0 never counts as young. With `within` 10 and a start at 1000, the process is
// young at 1009.5 but not at 1010.
bool isYoung(const BsdInfo &info, double now, double within)
{
    return info.startSeconds != 0 && now - double(info.startSeconds) < within;
}

// The newcomer's side of its conflicts, read once it has one.
struct Challenger
{
    std::optional<Project> project;
    QString name;
};

Challenger describe(const ProcFs::ProcessDir &dir, const ProcArgs &args)
{
    Challenger challenger;
    challenger.project =
        ProjectResolver::project(dir.workingDirectory(), ProjectResolver::enabledDefaultMarkers(),
                                 {}, QDir::homePath(), false);
    // Without a project the process name is used; value(0) gives an empty string when there are no
    // arguments.
    challenger.name = challenger.project ? challenger.project->name
                                         : ProcFs::completeName(dir.comm(), dir.executablePath(),
                                                                args.arguments.value(0));
    return challenger;
}

// Roots are compared, not names. Two absent projects are not the same one, so servers outside any
// project still conflict with each other.
bool sameProject(const std::optional<Project> &a, const std::optional<Project> &b)
{
    return a && b && a->root == b->root;
}

} // namespace

QList<PortConflict> attempts(const QSet<Port> &watched, const QList<ListeningPort> &listeners,
                             double within)
{
    QList<PortConflict> conflicts;
    const auto holders = holdersOf(watched, listeners);
    if (holders.isEmpty())
        return conflicts;
    // A process that already listens on some port is left out, even if it also asks for another
    // one that is held.
    QSet<Pid> listening;
    for (const ListeningPort &listener : listeners)
        listening.insert(listener.pid);

    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const Uid user = ::getuid();
    for (const Pid pid : ProcessInspector::allPIDs()) {
        if (listening.contains(pid))
            continue;
        // Every read of this process goes through one folder, so a reused pid cannot mix
        // two processes' facts.
        const ProcFs::ProcessDir dir(pid);
        const auto info = dir.bsdInfo();
        if (!info || info->uid != user || !isYoung(*info, now, within))
            continue;
        const auto args = dir.procArgs();
        if (!args)
            continue;
        // Filled at the first held port and reused for the rest, so the project lookup runs at
        // most once per process.
        std::optional<Challenger> challenger;
        for (const Port port : requestedPorts(args->arguments, args->environment)) {
            const ListeningPort *holder = holders.value(port);
            if (!holder)
                continue;
            if (!challenger)
                challenger = describe(dir, *args);
            if (sameProject(challenger->project, holder->project))
                continue;
            // One process can add several entries, one for each held port it asks for.
            conflicts.append(PortConflict{port, holder->processName, holder->pid,
                                          holder->project ? std::optional(holder->project->root)
                                                          : holder->workingDirectory,
                                          challenger->name, pid});
        }
    }
    return conflicts;
}

// PORT and the arguments have equal weight: PORT=3000 with "-p 4000" gives both ports, and a port
// named twice appears once.
QSet<Port> requestedPorts(const QStringList &args, const QHash<QString, QString> &env)
{
    QSet<Port> ports;
    if (const auto port = portText(env.value(u"PORT"_s)))
        ports.insert(*port);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (const auto port = portOfArgument(args, i))
            ports.insert(*port);
    }
    return ports;
}

} // namespace ConflictDetector
} // namespace TideWardenKit
