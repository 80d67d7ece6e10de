#pragma once

// Whether this program runs as installed: its executable lies in the bin folder of the
// install prefix chosen when the build was configured. A program run from its build folder
// leaves the desktop's notification server and the login items alone.

namespace Platform::Installation {

bool runsInstalled();

} // namespace Platform::Installation
