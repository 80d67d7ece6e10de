#pragma once

// Finds installed applications by desktop entry id ("firefox.desktop") in the XDG data
// dirs' applications folders, the user's own first. The first folder that holds the id
// decides, as the Desktop Entry rules say: an entry there marked Hidden=true, or whose
// TryExec program is missing or not executable, hides the application from every later
// folder too. Nothing is cached; every call looks at the disk again.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace TideWarden::Platform::DesktopEntries {

// An installed application's entry: its file and the keys of its [Desktop Entry] group,
// with the string escapes (\s, \n, \t, \r, \\) already resolved.
struct Entry
{
    QString path;
    QHash<QString, QString> keys;
};

// The [Desktop Entry] group of the file at `path`, whatever its keys say; absent when the
// file cannot be read or has no such group.
std::optional<Entry> read(const QString &path);

// The entry that stands for `desktopId`, absent when the application is not installed.
std::optional<Entry> find(const QString &desktopId);

inline std::optional<QString> locate(const QString &desktopId)
{
    const auto entry = find(desktopId);
    return entry ? std::optional(entry->path) : std::nullopt;
}

inline bool isInstalled(const QString &desktopId)
{
    return locate(desktopId).has_value();
}

// The desktops the session names in XDG_CURRENT_DESKTOP, in its order ("ubuntu", "GNOME").
QStringList currentDesktops();

// The entry of the desktop's own notification settings: of the common desktops' entries
// that are installed, the current desktop's, else the first; absent when none is.
std::optional<QString> notificationSettings();

} // namespace TideWarden::Platform::DesktopEntries
