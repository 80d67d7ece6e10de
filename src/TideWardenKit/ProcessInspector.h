#pragma once

// Read-only queries over the machine's process table, answered from /proc. Every query
// reads the kernel afresh and never fails loudly: a process that has gone, belongs to
// another user or refuses a read gives an empty or absent value, so a pass over hundreds
// of processes simply goes on. Safe to call from any thread.

#include "Models.h"

#include <QHash>

namespace TideWardenKit {

// The facts of a process's stat and status files that the engine uses.
struct BsdInfo
{
    bool isZombie = false;
    Pid parentPID = 0;
    Uid uid = 0;             // effective user id
    qint64 startSeconds = 0; // start time in whole seconds since 1970; 0 when unknown
    quint64 startTicks = 0;  // start time in clock ticks since boot, exact for identity checks

    friend bool operator==(const BsdInfo &, const BsdInfo &) = default;
};

// A process's command line and environment.
struct ProcArgs
{
    QString executable;    // the exe link
    QStringList arguments; // argv, argv[0] included
    QHash<QString, QString> environment;

    friend bool operator==(const ProcArgs &, const ProcArgs &) = default;
};

namespace ProcessInspector {

QList<Pid> allPIDs();
std::optional<BsdInfo> bsdInfo(Pid pid);
QString name(Pid pid);
QString executablePath(Pid pid);
std::optional<QString> workingDirectory(Pid pid);
std::optional<ProcArgs> procArgs(Pid pid);
QStringList arguments(Pid pid);
QString userName(Uid uid);
// Every descendant, breadth-first, without duplicates, `pid` itself excluded.
QList<Pid> descendants(Pid pid);
// False when the process is gone or a zombie.
bool isAlive(Pid pid);

} // namespace ProcessInspector
} // namespace TideWardenKit
