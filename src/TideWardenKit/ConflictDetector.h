#pragma once

// Finds servers that were just started on a port another project already holds: the
// young processes of the current user, the ports their command line and environment ask
// for, and the listener of a different project that holds such a port. Stateless: a
// process is reported again on every call while it stays young.

#include "Models.h"

#include <QHash>
#include <QSet>

namespace TideWardenKit {

namespace ConflictDetector {

// The conflicts of processes younger than `within` seconds over the `watched` ports that
// `listeners` (a scan's result, in scan order) hold; in process-list order.
QList<PortConflict> attempts(const QSet<Port> &watched, const QList<ListeningPort> &listeners,
                             double within);

// The ports that a command line (argv[0] included) and an environment ask for: PORT=n,
// -p n, --port n, -P n, --port=n, -pn, and localhost:n, 127.x:n or 0.0.0.0:n.
QSet<Port> requestedPorts(const QStringList &args, const QHash<QString, QString> &env);

} // namespace ConflictDetector
} // namespace TideWardenKit
