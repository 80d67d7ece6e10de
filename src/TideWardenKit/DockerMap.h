#pragma once

// Which Docker container publishes which host port. A published port is held on the host
// by the container runtime's forwarding process, so the process facts cannot name the
// container; the docker tool can. Every query starts a child process, so the answer is
// cached for a few seconds behind a lock that is never held while docker runs.

#include "Models.h"

#include <QHash>

namespace TideWardenKit {

struct DockerContainer
{
    QString name;
    QString image;
    std::optional<QString> composeProject;
    std::optional<QString> workingDirectory; // the Compose project's folder, as docker says

    friend bool operator==(const DockerContainer &, const DockerContainer &) = default;
};

using ContainerMap = QHash<Port, DockerContainer>;

namespace DockerMap {

// Host port to container. Served from the cache while it is younger than `maxAge`
// seconds, else docker is asked. Every failure gives the empty map, which is cached too.
ContainerMap containers(double maxAge);

} // namespace DockerMap
} // namespace TideWardenKit
