#pragma once

// The snapshot mode renders the application's screens into PNG files and ends, without
// starting the tray application. It is chosen on the command line: "--snapshot FOLDER".

#include <QString>
#include <QStringList>

#include <optional>

namespace TideWarden::Snapshot {

// The argument that follows the first one exactly equal to "--snapshot", taken as it
// stands (also when it begins with "--"); absent when no argument is "--snapshot" or it
// is the last one. `arguments` starts with the program's path, as argv does.
std::optional<QString> outputDirectory(const QStringList &arguments);

} // namespace TideWarden::Snapshot
