#pragma once

// Where this build installs its executable, and whether the running program is that
// installed executable. Only an installed program registers itself to start at login
// and posts notifications: a build folder's program must not leave traces in the
// user's desktop.

#include <QString>

namespace TideWarden::Platform::Installation {

// The install prefix's bin folder that the build was configured with.
QString binDir();
// The installed executable's path: binDir() followed by "/tidewarden".
QString installedExecutable();
// True when `executable` lies directly in `folder`, after both are resolved to their
// canonical paths; false when either does not exist.
bool liesIn(const QString &executable, const QString &folder);
// True when this process's executable lies in binDir().
bool runsInstalled();

} // namespace TideWarden::Platform::Installation
