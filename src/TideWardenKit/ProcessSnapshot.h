#pragma once

// What it takes to start a stopped process again: its executable, command line,
// environment and folder, captured before it is stopped. The environment may hold
// secrets; it stays in memory and is never logged, shown or written anywhere.

#include "Models.h"

#include <QHash>

namespace TideWardenKit {

// The relaunched process, or the system's description of why it could not start.
struct LaunchResult
{
    std::optional<Pid> pid;
    QString error; // set when `pid` is absent
};

struct ProcessSnapshot
{
    QString name;          // as the caller passed it, for display
    QString executable;    // never empty
    QStringList arguments; // argv, argv[0] included
    QHash<QString, QString> environment;
    std::optional<QString> workingDirectory; // as the caller passed it

    // Absent when the process's command line cannot be read or its executable is unknown.
    static std::optional<ProcessSnapshot> capture(Pid pid, const QString &name,
                                                  const std::optional<QString> &workingDirectory);

    // Starts the executable without a shell, with the arguments after argv[0], exactly the
    // captured environment, the captured folder (else the current one) and stdio on
    // /dev/null, in a session of its own. It is not waited for; a thread of its own reaps
    // it when it exits, so that no zombie remains.
    LaunchResult relaunch() const;
};

} // namespace TideWardenKit
