#pragma once

// The login item: an XDG autostart entry, $XDG_CONFIG_HOME/autostart/tidewarden.desktop,
// which the desktop reads at login to start the program.

#include <QString>

namespace TideWarden::Platform::Autostart {

// $XDG_CONFIG_HOME/autostart/tidewarden.desktop (~/.config when the variable is unset).
QString entryPath();

// One argument of an Exec line, quoted as the Desktop Entry rules say: in double quotes
// when it holds a reserved character, with '"', '`', '$' and '\' escaped inside them,
// '%' doubled, and then escaped once more as a string value.
QString execArgument(const QString &argument);

// True when the entry is there and starts the program at login: desktops turn it off in
// the same file, with Hidden=true (Xfce) or X-GNOME-Autostart-enabled=false (GNOME).
bool isEnabled();

// Writes the entry (atomically) so that `executable` starts at login, or removes it.
// False when the entry could not be written or removed; a missing entry counts as
// removed.
bool setEnabled(bool enabled, const QString &executable);

} // namespace TideWarden::Platform::Autostart
