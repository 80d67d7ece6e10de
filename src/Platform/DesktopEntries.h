#pragma once

// Finds installed applications by desktop entry id ("firefox.desktop") in the XDG data
// dirs' applications folders, the user's own first. The first folder that holds the id
// decides, as the Desktop Entry rules say: an entry there marked Hidden=true, or whose
// TryExec program is missing or not executable, hides the application from every later
// folder too. Nothing is cached; every call looks at the disk again.

#include <QString>

#include <optional>

namespace Platform::DesktopEntries {

// The path of the entry that stands for `desktopId`, absent when the application is not
// installed.
std::optional<QString> locate(const QString &desktopId);

inline bool isInstalled(const QString &desktopId)
{
    return locate(desktopId).has_value();
}

} // namespace Platform::DesktopEntries
