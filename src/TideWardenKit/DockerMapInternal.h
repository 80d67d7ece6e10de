#pragma once

// The parts of DockerMap below its cache, for the engine's tests.

#include "DockerMap.h"

#include <QByteArrayView>
#include <QStringList>

namespace TideWardenKit::DockerMap::internal {

// The fixed places where the docker tool is looked for, in order; there is no PATH search.
QStringList defaultLocations();
// Makes `containers` look for docker at `locations` instead, and forgets the cache.
void setLocations(const QStringList &locations);

// One run of the first executable in `locations`, without the cache.
ContainerMap query(const QStringList &locations);
// The output of `docker ps` with the five-field template.
ContainerMap parse(QByteArrayView output);

inline constexpr int timeoutMilliseconds = 2500;
// Output beyond this is not a container listing; the query then gives nothing.
inline constexpr qsizetype outputLimit = 8 * 1024 * 1024;

} // namespace TideWardenKit::DockerMap::internal
