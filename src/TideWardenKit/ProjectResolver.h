#pragma once

// What stands behind a listener's process: the protection rule that keeps system
// listeners from being stopped.

#include "Models.h"

namespace TideWardenKit::ProjectResolver {

// The port does not change the result; it is taken so that callers pass the whole listener.
std::optional<Protection> protection(const QString &processName, const QString &executablePath,
                                     Port port);

} // namespace TideWardenKit::ProjectResolver
